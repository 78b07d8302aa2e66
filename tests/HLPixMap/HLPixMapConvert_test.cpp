/*
 * Checks the conversion of pixel maps between colour types by three routes: whole planes, single
 * pixels as vectors, and strips passed from a source map to a destination. The early tests use a
 * complement converter whose result can be worked out by hand. The streamed results are then
 * compared with the plane route, which the first test has pinned down. The later tests attach
 * Photoshop resources, a profile and other extras to a map and look at what a conversion uses,
 * keeps or drops. The failure checks expect a particular line number as well as a code.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLPixMapTestClasses.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// 'RGB ' to 'CMY '-like complement: c = 255 - r on every channel; with planes it converts 8-bit
// pixels by the same rule.
class ComplementTrafo : public HLColorTypeTrafo
{
public:
    // With false the converter reports no plane support at either depth and leaves DoTrafo as the
    // one way through it. The tests use this to force the vector route or a refusal.
    explicit ComplementTrafo(bool planes) : planes_(planes) {}
    HLColorType GetSrcType() const override { return kRGB; }
    HLColorType GetDstType(HLColorType) const override { return kRGB; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, kRGB);
        for (int32_t c = 0; c < 3; ++c)
            out.GetRef(c) = 255.0 - in.Get(c);
        return out;
    }
    bool CanConvertPixels8() const override { return planes_; }
    bool CanConvertPixels16() const override { return planes_; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        // Each channel has its own start pointer and step, so one loop serves interleaved and
        // separate planes alike. With interleaved RGB and a step of 3, sample k = 2 of a channel
        // lies 6 entries after that channel's start.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < count; ++k)
                out[c][k * outSteps[c]] = uint8_t(255 - in[c][k * inSteps[c]]);
    }
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress*) override
    {
        // The steps index uint16_t pointers, so they count samples and not bytes.
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t k = 0; k < count; ++k)
                out[c][k * outSteps[c]] = uint16_t(65535 - in[c][k * inSteps[c]]);
    }

private:
    bool planes_;
};

// Fills a 5 x 4 RGB map with bytes that give away a misplaced sample. Since 29 is odd, i * 29 + 3
// modulo 256 repeats only after 256 bytes, so the 60 bytes of an 8-bit map, or the 120 of a 16-bit
// one, all differ. The resolution is set so that a test can see whether it is carried over.
void ConvertPattern(HLPixMap& map, int32_t format)
{
    map.Allocate(5, 4, kRGB, format, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    for (int64_t i = 0; i < map.GetImageBytes(); ++i)
        p[i] = uint8_t(i * 29 + 3);
    map.Unlock();
    map.SetResolutionX(150);
}

TEST(HLPixMapConvert, PlanesVectorsAndCopies)
{
    for (int32_t format : {1, 2}) {
        HLPixMap source;
        ConvertPattern(source, format);
        HLObjectPtr<ComplementTrafo> planes(new ComplementTrafo(true), true);
        HLObjectPtr<ComplementTrafo> vectors(new ComplementTrafo(false), true);
        HLPixMap byPlanes;
        HLPixMapConvertPlanes(byPlanes, source, planes.GetPtr(), nullptr);
        EXPECT_EQ(byPlanes.GetFormat(), format);
        EXPECT_DOUBLE_EQ(byPlanes.GetResolutionX(), 150);
        const uint8_t* in = source.GetAllData();
        std::vector<uint8_t> original(in, in + source.GetImageBytes());
        source.Unlock();
        const uint8_t* out = byPlanes.GetAllData();
        // Comparing bytes is enough for 16-bit samples too, because 65535 - v complements both
        // bytes without a borrow. The first two bytes are 3 and 32, the word 0x2003; its
        // complement is 0xDFFC, the bytes 252 and 223.
        for (size_t i = 0; i < original.size(); ++i)
            ASSERT_EQ(out[i], uint8_t(255 - original[i])) << i;
        byPlanes.Unlock();

        // Without planes the plane conversion refuses, the general one goes by vectors.
        HLError error = Raised([&] { HLPixMapConvertPlanes(byPlanes, source, vectors.GetPtr(), nullptr); });
        EXPECT_EQ(error.GetCode(), ArgErr);
        EXPECT_EQ(error.GetLine(), 97);
        HLPixMap byVectors;
        HLPixMapConvert(byVectors, source, vectors.GetPtr(), nullptr);
        // The vector route ends in 8 bits even for the 16-bit source, while the plane route above
        // and the copy without a converter below keep the source's format.
        EXPECT_EQ(byVectors.GetFormat(), 1);
        // GetPixel gives both depths on the scale 0 to 255. Storing the result in 8 bits can move
        // it by half a level when the 16-bit source lies between two levels, hence a tolerance
        // just above 0.5.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(byVectors.GetPixel(x, y).Get(c), 255.0 - source.GetPixel(x, y).Get(c), 0.51);

        HLPixMap copy;
        HLPixMapConvert(copy, source, nullptr, nullptr);
        EXPECT_EQ(copy.GetFormat(), format);
        EXPECT_EQ(copy.GetImageBytes(), source.GetImageBytes());
    }
}

// Sources of the formats carried by size only go row by row through 8-bit rows: one-byte samples
// as they are, two-byte ones by their high byte; the result is 8-bit, or 16-bit for two bytes.
TEST(HLPixMapConvert, SizeOnlyFormatsRowByRow)
{
    HLObjectPtr<ComplementTrafo> planes(new ComplementTrafo(true), true);
    for (int32_t format : {10, 11}) {
        SCOPED_TRACE(format);
        HLPixMap source;
        source.Allocate(5, 4, kRGB, format, 0, 0);
        uint8_t* p = source.GetAllDataWrite();
        for (int64_t i = 0; i < source.GetImageBytes(); ++i)
            p[i] = uint8_t(i * 29 + 3);
        source.Unlock();
        // The bytes are taken before the conversion and in the source's own layout, so the
        // expected values below can be formed from them directly.
        const std::vector<uint8_t> in = HLPixMapTest::AllBytes(source);
        HLPixMap d;
        HLPixMapConvertPlanes(d, source, planes.GetPtr(), nullptr);
        ASSERT_EQ(d.GetColorType(), kRGB);
        ASSERT_EQ(d.GetFormat(), format == 10 ? 1 : 2);
        const std::vector<uint8_t> out = HLPixMapTest::AllBytes(d);
        // 5 x 4 pixels of 3 channels make 60 samples, one byte each for format 10 and two for
        // format 11.
        for (size_t i = 0; i < 60; ++i) {
            if (format == 10) {
                ASSERT_EQ(out[i], 255 - in[i]) << i;
            } else {
                // Samples are stored low byte first. The first source sample has the bytes 3 and
                // 32: the 3 is dropped, 255 - 32 = 223 is the 8-bit result, and 223 * 257 = 57311
                // widens it to 16 bits by repeating the byte.
                const uint32_t word = out[2 * i] | uint32_t(out[2 * i + 1]) << 8;
                ASSERT_EQ(word, (255u - in[2 * i + 1]) * 257u) << i;
            }
        }
    }
}

// The streamed conversion fetches the source in its strips and hands the destination the same
// strips, and the rows it writes are the rows the plane conversion gives.
TEST(HLPixMapConvert, StreamedBetweenStreamingClasses)
{
    using namespace HLPixMapTest;
    // The test image classes share one state, reached through State(), which holds both the
    // switches and the record of the calls. It has to be set up before the first map is read.
    TestImageClasses reset({});
    State().canStream = true;
    HLObjectPtr<ComplementTrafo> trafo(new ComplementTrafo(true), true);
    TestImageMap whole;
    whole.Read(HLFileSpec("in.tif"), nullptr);
    HLPixMap expected;
    // The expected rows come from a map read as a whole, so the streamed run is measured against a
    // route that involves no strips.
    HLPixMapConvertPlanes(expected, whole, trafo.GetPtr(), nullptr);

    TestImageMap source;
    source.BeginRead(HLFileSpec("in.tif"));
    TestImageMap destination;
    HLPixMapConvertStreamed(HLFileSpec("out.tif"), destination, source, trafo.GetPtr(), nullptr);
    const std::vector<std::pair<int32_t, int32_t>> strips = {{0, 100}, {100, 100}, {200, 50}};
    // The whole record is compared, so an extra fetch, a missing strip or a changed order fails
    // here. The last strip is shortened to the 50 rows left of 250.
    EXPECT_EQ(State().readRows, strips);
    EXPECT_EQ(State().writtenRows, strips);
    EXPECT_EQ(State().beganWrites, 1);
    EXPECT_EQ(destination.GetRowsPerStep(), 100);
    // The streaming destination holds no storage of its own.
    EXPECT_EQ(destination.GetData(), nullptr);
    EXPECT_EQ(destination.GetHeight(), 250);
    EXPECT_TRUE(State().writtenBytes == AllBytes(expected));

    // A file that does not allow streaming is read from the source's storage, one row at a time.
    State() = TestImageState();
    // The new state has dropped the rows and bytes recorded by the first half, and the switches
    // with them. They must therefore be set after the assignment, and before the next read.
    State().canStream = true;
    State().fileAllowsStreaming = false;
    TestImageMap stored;
    stored.Read(HLFileSpec("in.tif"), nullptr);
    TestImageMap again;
    HLPixMapConvertStreamed(HLFileSpec("out.tif"), again, stored, trafo.GetPtr(), nullptr);
    EXPECT_TRUE(State().readRows.empty());
    // One write for each of the 250 rows, yet the bytes put together must equal those of the three
    // strips above.
    EXPECT_EQ(State().writtenRows.size(), 250u);
    EXPECT_EQ(again.GetRowsPerStep(), 1);
    EXPECT_TRUE(State().writtenBytes == AllBytes(expected));
}

// Photoshop maps do not stream: they convert in their storage, keep the depth, and the
// destination of the same class takes the source's compression.
TEST(HLPixMapConvert, StreamedInMemoryAndItsErrors)
{
    HLObjectPtr<ComplementTrafo> planes(new ComplementTrafo(true), true);
    HLObjectPtr<ComplementTrafo> vectors(new ComplementTrafo(false), true);
    for (int32_t format : {1, 2}) {
        HLPixMapPSD source;
        HLPixMapTest::FillPattern(source, 7, 9, kRGB, format);
        source.SetCompression(1);
        source.SetResolutionY(144);
        HLPixMap expected;
        HLPixMapConvertPlanes(expected, source, planes.GetPtr(), nullptr);
        HLPixMapPSD destination;
        HLPixMapConvertStreamed(HLFileSpec("unused.psd"), destination, source, planes.GetPtr(), nullptr);
        EXPECT_EQ(destination.GetFormat(), format);
        EXPECT_EQ(destination.GetCompression(), 1);
        EXPECT_DOUBLE_EQ(destination.GetResolutionY(), 144);
        EXPECT_TRUE(HLPixMapTest::AllBytes(destination) == HLPixMapTest::AllBytes(expected));
        // A plain destination is another class: no compression taken over.
        HLPixMap plain;
        // Without a converter the streamed conversion is a plain copy, so the bytes must equal the
        // source's at either depth.
        HLPixMapConvertStreamed(HLFileSpec("unused.psd"), plain, source, nullptr, nullptr);
        EXPECT_EQ(plain.GetCompression(), 0);
        EXPECT_TRUE(HLPixMapTest::AllBytes(plain) == HLPixMapTest::AllBytes(source));

        // There is no vector fallback here as there is in HLPixMapConvert: a converter without
        // planes is an error.
        ExpectError([&] { HLPixMapConvertStreamed(HLFileSpec("x"), plain, source, vectors.GetPtr(), nullptr); },
                    UndefProc, 269);
        HLPixMap cmyk;
        cmyk.Allocate(2, 2, kCMYK, 1, 0, 0);
        // The destination already has a colour type, and without a converter RGB rows cannot fill
        // a CMYK map. The call must fail and leave that type as it was.
        ExpectError([&] { HLPixMapConvertStreamed(HLFileSpec("x"), cmyk, source, nullptr, nullptr); }, UndefProc,
                    278);
        EXPECT_EQ(cmyk.GetColorType(), kCMYK);
    }
}

// Builds the settings of one spot channel from ink amounts, where 0 is no ink and 65535 is full
// ink.
HLPSChannelSettings SpotSetting(uint16_t c, uint16_t m, uint16_t y, uint16_t k)
{
    HLPSChannelSettings setting;
    setting.color.space = 2;
    // Photoshop's CMYK values are inverted: 65535 is no ink.
    setting.color.values[0] = uint16_t(65535 - c);
    setting.color.values[1] = uint16_t(65535 - m);
    setting.color.values[2] = uint16_t(65535 - y);
    setting.color.values[3] = uint16_t(65535 - k);
    setting.kind = 2;
    return setting;
}

TEST(HLPixMapConvert, ColorTrafoTakesTheInkColoursOfTheLastChannels)
{
    const HLColorType six = HLColorTypeForInks(6);
    HLPixMap map;
    map.Allocate(2, 2, six, 1, 0, 0);
    HLObjectPtr<HLPhotoShopImageResource> resources(new HLPhotoShopImageResource(), true);
    const std::vector<HLPSChannelSettings> settings = {SpotSetting(65535, 30000, 0, 0),
                                                       SpotSetting(0, 65535, 65535, 0)};
    resources->SetChannelSettings(settings);
    map.SetImageResources(resources.GetPtr(), false);
    HLObjectPtr<HLDefaultColorTrafo> trafo(HLPixMapCreateColorTrafo(map, kCMYK), true);
    HLDefaultColorTrafo plain(six, kCMYK);
    // The settings describe the last channels of the map. With six channels and two settings,
    // channel 4 takes settings[0] and channel 5 settings[1], while channels 0 to 3 must keep the
    // converter's own ink colours.
    for (int32_t channel = 0; channel < 6; ++channel) {
        HLDefaultColorTrafo expected(six, kCMYK);
        if (channel >= 4)
            expected.SetInkColor(channel, HLPSColorToVector(settings[size_t(channel - 4)].color));
        const HLVector& got = trafo->GetInkColor(channel);
        ASSERT_EQ(got.GetDim(), expected.GetInkColor(channel).GetDim()) << channel;
        for (int32_t c = 0; c < got.GetDim(); ++c)
            EXPECT_DOUBLE_EQ(got.Get(c), expected.GetInkColor(channel).Get(c)) << channel << " " << c;
    }
    // The settings changed the two spot channels from the plain converter's.
    for (int32_t channel : {4, 5}) {
        ASSERT_EQ(trafo->GetInkColor(channel).GetDim(), 4);
        // The plain converter's ink may have another number of components, so its first value is
        // compared only when there are four. Without this check the loop above could pass with
        // settings that make no difference.
        EXPECT_FALSE(plain.GetInkColor(channel).GetDim() == 4 &&
                     plain.GetInkColor(channel).Get(0) == trafo->GetInkColor(channel).Get(0));
    }
    // Ink vectors run from 0 to 100: the full 65535 of cyan in the first setting, and of magenta
    // in the second, must both arrive as 100.
    EXPECT_NEAR(trafo->GetInkColor(4).Get(0), 100, 0.01);
    EXPECT_NEAR(trafo->GetInkColor(5).Get(1), 100, 0.01);
    // A map that is not multi-colour ignores the settings.
    HLPixMap cmyk;
    cmyk.Allocate(1, 1, kCMYK, 1, 0, 0);
    cmyk.SetImageResources(resources.GetPtr(), false);
    HLObjectPtr<HLDefaultColorTrafo> cmykTrafo(HLPixMapCreateColorTrafo(cmyk, kRGB), true);
    HLDefaultColorTrafo cmykPlain(kCMYK, kRGB);
    // Comparing the dimensions is enough to notice a spot colour that was wrongly set as a
    // four-component ink.
    for (int32_t channel = 0; channel < 6; ++channel)
        EXPECT_EQ(cmykTrafo->GetInkColor(channel).GetDim(), cmykPlain.GetInkColor(channel).GetDim());
}

// Converting the colour type keeps what travels with the image: extras, attributes and image
// resources; the profile goes, and channel blocks go when the channel count changes.
TEST(HLPixMapConvert, ColorTypeKeepsTheSideInformation)
{
    const HLColorType six = HLColorTypeForInks(6);
    HLPixMap map;
    map.Allocate(6, 5, six, 1, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    for (int64_t i = 0; i < map.GetImageBytes(); ++i)
        p[i] = uint8_t((i * 53) % 256);
    map.Unlock();
    map.SetResolutionX(200);
    HLObjectPtr<HLPhotoShopImageResource> resources(new HLPhotoShopImageResource(), true);
    resources->SetChannelSettings({SpotSetting(65535, 30000, 0, 0), SpotSetting(0, 65535, 65535, 0)});
    resources->SetResolution(200, 72);
    HLArray<HLString> names;
    for (const char* name : {"C", "M", "Y", "K", "Orange", "Green"})
        names.Add(HLString(name));
    resources->SetChannelNames(names);
    map.SetImageResources(resources.GetPtr(), false);
    HLObjectPtr<HLObject> extra(new HLObject(), true);
    map.AddExtra(7, extra.GetPtr(), false);
    map.SetAttribute("Note", HLPixMapAttribute(1, "kept", nullptr));
    // The profile's colour space is set to the map's own type, so the profile fits the map until
    // the conversion changes that type.
    auto* profile = new HLICCProfile();
    profile->GetHeader()->deviceClass = HLFourCharCode("prtr");
    profile->GetHeader()->colorSpace = six;
    map.SetProfile(profile, true);

    // The same type: nothing at all.
    HLPixMapData* before = map.GetData();
    // The storage pointer must stay the same, which also rules out a conversion that rebuilds
    // equal pixels. The profile survives here, although a real change of type drops it.
    HLPixMapConvertColorType(map, six, 0, nullptr);
    EXPECT_EQ(map.GetData(), before);
    EXPECT_NE(map.GetProfile(false), nullptr);

    // The reference converter and the original pixels must be taken before the conversion.
    // Afterwards the map is CMYK and has lost the channel settings the converter takes its spot
    // inks from.
    HLObjectPtr<HLDefaultColorTrafo> reference(HLPixMapCreateColorTrafo(map, kCMYK), true);
    std::vector<HLVector> original;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            original.push_back(map.GetPixel(x, y));
    HLPixMapConvertColorType(map, kCMYK, 0, nullptr);
    EXPECT_EQ(map.GetColorType(), kCMYK);
    EXPECT_EQ(map.GetWidth(), 6);
    EXPECT_DOUBLE_EQ(map.GetResolutionX(), 200);
    EXPECT_EQ(map.GetProfile(false), nullptr);
    ASSERT_EQ(map.GetExtraCount(), 1);
    EXPECT_EQ(map.GetExtraObject(0), extra.GetPtr());
    EXPECT_EQ(map.GetExtraKind(0), 7);
    EXPECT_EQ(map.GetAttribute("Note").GetText(), "kept");
    auto* kept = dynamic_cast<HLPhotoShopImageResource*>(map.GetImageResources());
    ASSERT_NE(kept, nullptr);
    // Going from six channels to four leaves the channel blocks describing channels that no longer
    // exist, so none of them may be found; FindBlock answers -1 for a missing block. The
    // resolution block does not depend on channels and must remain.
    for (int32_t id : {1006, 1007, 1045, 1077})
        EXPECT_EQ(kept->FindBlock(id), -1) << id;
    double x = 0;
    EXPECT_TRUE(kept->GetResolution(&x, nullptr));
    EXPECT_DOUBLE_EQ(x, 200);
    // The original resources, which other maps may share, are untouched.
    EXPECT_NE(resources->FindBlock(1006), -1);
    EXPECT_EQ(resources->GetChannelSettings().size(), 2u);
    // The values are the converter's (through its table, so within a few levels).
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x2 = 0; x2 < 6; ++x2) {
            // The originals were collected row by row, so pixel (2, 3) is entry 3 * 6 + 2 = 20.
            const HLVector want = reference->DoTrafo(original[size_t(y * 6 + x2)]);
            const HLVector got = map.GetPixel(x2, y);
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_NEAR(got.Get(c), want.Get(c), 2.5) << x2 << "," << y << " channel " << c;
        }

    // With the channel count unchanged the channel blocks stay.
    HLPixMap rgb;
    rgb.Allocate(2, 2, kRGB, 1, 0, 128);
    rgb.SetImageResources(resources.GetPtr(), false);
    HLPixMapConvertColorType(rgb, kLab, 0, nullptr);
    EXPECT_EQ(rgb.GetColorType(), kLab);
    // RGB and Lab both have three channels. The map must then hold the very same resource object,
    // not an edited copy as after the change from six channels to four.
    EXPECT_EQ(rgb.GetImageResources(), resources.GetPtr());
}

}  // namespace
