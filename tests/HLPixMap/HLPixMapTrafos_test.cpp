/*
 * Checks the operations that change a map's pixels in place: whole-colour transforms,
 * single-channel transforms, channel arithmetic and merging with a second map. Small functions are
 * wrapped as transforms and tabulated into links, the maps are filled with predictable codes, and
 * each result is compared with the same calculation done in floating point, give or take the
 * rounding to codes. Since the operations overwrite their input, the samples or colours needed for
 * comparison are taken beforehand. Raw pixel access is closed with Unlock before the map is used
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// Lets a plain function stand as a transform, so that links can be built from known formulas. The
// function receives an output vector already sized for the destination type and only fills in its
// channels.
class PixTrafoFunction : public HLColorTypeTrafo
{
public:
    using Function = std::function<void(const HLVector&, HLVector&)>;
    PixTrafoFunction(HLColorType src, HLColorType dst, Function f) : src_(src), dst_(dst), f_(std::move(f)) {}
    HLColorType GetSrcType() const override { return src_; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(HLColorTypeChannels(dst_), dst_);
        f_(in, out);
        return out;
    }

private:
    HLColorType src_;
    HLColorType dst_;
    Function f_;
};

// A mixing CMYK to CMYK link on a 9-point grid.
HLObjectPtr<HLLinkGenericTrafo> PixTrafoCMYKLink()
{
    // The formulas keep every ink within 0 to 100. Only the last needs a clamp: 95 + 0.1 * 100
    // would be 105. The clamp also puts a bend in the curve, which a grid can only approximate.
    HLObjectPtr<HLTrafo> mix(new PixTrafoFunction(kCMYK, kCMYK,
                                                  [](const HLVector& in, HLVector& out) {
                                                      out[0] = 0.8 * in.At(0) + 0.1 * in.At(1);
                                                      out[1] = 0.9 * in.At(1) + 0.05 * in.At(2);
                                                      out[2] = 100 - in.At(2);
                                                      out[3] = std::min(100.0, in.At(3) + 0.1 * in.At(0));
                                                  }),
                             true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(mix.GetPtr(), 9, 0, nullptr);
    return link;
}

// A one-channel link over the unit range: x -> 1 - x.
HLObjectPtr<HLLinkGenericTrafo> PixTrafoInvertLink()
{
    HLObjectPtr<HLTrafo> f(new PixTrafoFunction(HLNormColorType(1), HLNormColorType(1),
                                               [](const HLVector& in, HLVector& out) { out[0] = 1 - in.At(0); }),
                           true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    const HLVector lo(1, 0, 0.0), hi(1, 0, 1.0);
    // Two grid points are enough, because interpolating between 0 -> 1 and 1 -> 0 reproduces the
    // straight line exactly: 0.25 gives 0.75.
    link->BuildFromTrafoListsInRanges(nullptr, f.GetPtr(), nullptr, lo, hi, lo, hi, 2, 0, nullptr);
    return link;
}

// A map whose samples run through the codes: pixel i, channel c holds (37 i + 61 c) mod 256.
void PixTrafoFill(HLPixMap& map, int32_t width, int32_t height, HLColorType type, int32_t format)
{
    map.Allocate(width, height, type, format, 0, 0);
    uint8_t* bytes = map.GetAllDataWrite();
    // Widening the width first keeps the whole product in 64 bits.
    const int64_t samples = int64_t(width) * height * map.GetChannels();
    for (int64_t i = 0; i < samples; ++i) {
        const int64_t pixel = i / map.GetChannels(), c = i % map.GetChannels();
        // For example, pixel 3 in channel 1 gets 111 + 61 = 172. As 37 is odd, a channel repeats a
        // code only after 256 pixels.
        const uint32_t v = uint32_t((37 * pixel + 61 * c) % 256);
        // Times 257 stretches 0..255 over 0..65535, and the extra 0 to 186 makes the low byte
        // differ from the high one, so code that drops to 8 bits on the way shows up. At v = 255
        // the sum can wrap to a small code, which is just another sample value.
        if (format == 2)
            reinterpret_cast<uint16_t*>(bytes)[i] = uint16_t(v * 257 + (pixel % 7) * 31);
        else
            bytes[i] = uint8_t(v);
    }
    map.Unlock();
}

// Widens the samples of either depth to 32 bits and returns a copy, which stays usable after
// Unlock and after later changes to the map.
std::vector<uint32_t> PixTrafoSamples(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    const int64_t n = map.GetImageBytes() / map.GetSampleBytes();
    std::vector<uint32_t> out(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        out[i] = map.GetSampleBytes() == 2 ? reinterpret_cast<const uint16_t*>(p)[i] : p[i];
    map.Unlock();
    return out;
}

// Keeps every reported fraction, so a test can check both the number of reports and their values.
struct PixTrafoLastProgress : HLProgress
{
    std::vector<double> seen;
    void SetProgress(double f) override { seen.push_back(f); }
};

}  // namespace

TEST(HLPixMapTrafos, ApplyTrafoConvertsPixelsAsTheTransformConvertsColours)
{
    HLObjectPtr<HLLinkGenericTrafo> link = PixTrafoCMYKLink();
    for (int32_t format : {1, 2}) {
        HLPixMap map;
        PixTrafoFill(map, 9, 3, kCMYK, format);
        std::vector<HLVector> before;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x)
                before.push_back(map.GetPixel(x, y));
        map.ApplyTrafo(link.GetPtr());
        // One code in units of ink percentage: about 0.39 for 8 bits and 0.0015 for 16 bits.
        const double step = format == 1 ? 100.0 / 255 : 100.0 / 65535;
        for (int32_t y = 0, i = 0; y < 3; ++y)
            for (int32_t x = 0; x < 9; ++x, ++i) {
                // The reference is the link itself, not the formula behind it, so the grid's
                // interpolation error does not enter the comparison. Only the rounding to codes is
                // left.
                const HLVector want = link->DoTrafo(before[i]);
                const HLVector got = map.GetPixel(x, y);
                for (int32_t c = 0; c < 4; ++c)
                    EXPECT_NEAR(got.At(c), want.At(c), 1.01 * step) << format << " " << x << "," << y << " " << c;
            }
    }
    // A transform with more channels than the map, and formats without values.
    HLPixMap rgb;
    // Three channels cannot feed a transform that takes four.
    rgb.Allocate(2, 2, kRGB, 1, 0, 0);
    HLObjectPtr<HLTrafo> toLab(new PixTrafoFunction(kCMYK, kLab, [](const HLVector&, HLVector&) {}), true);
    EXPECT_EQ(Raised([&] { rgb.ApplyTrafo(toLab.GetPtr()); }).GetCode(), FormatErr);
    HLPixMap odd;
    odd.Allocate(2, 2, kCMYK, 10, 0, 0);
    EXPECT_EQ(Raised([&] { odd.ApplyTrafo(link.GetPtr()); }).GetCode(), FormatErr);
}

TEST(HLPixMapTrafos, ChannelTrafoChangesOnlyItsChannel)
{
    HLObjectPtr<HLLinkGenericTrafo> invert = PixTrafoInvertLink();
    for (int32_t format : {1, 2}) {
        const uint32_t top = format == 1 ? 255 : 65535;
        HLPixMap map;
        PixTrafoFill(map, 5, 2, kCMYK, format);
        const std::vector<uint32_t> before = PixTrafoSamples(map);
        map.ApplyChannelTrafo(invert.GetPtr(), 2);
        std::vector<uint32_t> after = PixTrafoSamples(map);
        // Samples are interleaved, so i % 4 is the channel, and the channels that were not named
        // must match to the code.
        for (size_t i = 0; i < before.size(); ++i) {
            if (i % 4 == 2)
                EXPECT_NEAR(double(after[i]), double(top - before[i]), 1.0) << format << " " << i;
            else
                EXPECT_EQ(after[i], before[i]) << format << " " << i;
        }
        // Channel -1 means all of them. Channel 2 is inverted a second time and returns to its
        // start, 61 -> 194 -> 61, while the others are now inverted once. Two roundings explain
        // the wider tolerance of 2.
        map.ApplyChannelTrafo(invert.GetPtr(), -1);
        after = PixTrafoSamples(map);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(double(after[i]), i % 4 == 2 ? double(before[i]) : double(top - before[i]), 2.0) << i;
    }
    HLPixMap map;
    PixTrafoFill(map, 2, 2, kCMYK, 1);
    // A blend takes two inputs, which does not fit a transform of one channel into itself. Channel
    // 4 is one past the last CMYK channel.
    HLObjectPtr<HLMergeChannelTrafo> two(new HLMergeChannelTrafo(1, 0, 0), true);
    EXPECT_EQ(Raised([&] { map.ApplyChannelTrafo(two.GetPtr(), 0); }).GetCode(), FormatErr);
    EXPECT_EQ(Raised([&] { map.ApplyChannelTrafo(invert.GetPtr(), 4); }).GetCode(), IndexError);
}

TEST(HLPixMapTrafos, ApplyChannelOperations)
{
    // Strength 0 keeps every code; the identity likewise.
    for (int32_t mode : {0, 1, 2, 3}) {
        HLPixMap map;
        // 256 pixels stepping by 37 modulo 256 hit each 8-bit code exactly once, so the whole code
        // range is covered.
        PixTrafoFill(map, 16, 16, kGray, 1);
        const std::vector<uint32_t> before = PixTrafoSamples(map);
        map.ApplyChannel(-1, 0.0, mode, 2.0);
        const std::vector<uint32_t> after = PixTrafoSamples(map);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR(double(after[i]), double(before[i]), 1.0) << mode << " " << i;
    }
    // A power and a clipped sum follow the operation at every 8-bit code, not a straight line.
    struct Case
    {
        int32_t mode;
        double operand;
        std::function<double(double)> f;
    };
    // Mode 3 raises to a power, 2 adds and clips at 1, and 1 multiplies. Code 128 becomes about
    // 64, 192 and 64 respectively; a straight line between the ends of the power curve would leave
    // it at 128.
    const std::vector<Case> cases = {
        {3, 2.0, [](double x) { return x * x; }},
        {2, 0.25, [](double x) { return std::min(1.0, x + 0.25); }},
        {1, 0.5, [](double x) { return 0.5 * x; }},
    };
    for (const Case& c : cases) {
        for (int32_t format : {1, 2}) {
            const double top = format == 1 ? 255 : 65535;
            HLPixMap map;
            // One pixel per 8-bit code. In 16 bits code i is stored as i * 257, the same fraction
            // i / 255 of the range, so one formula serves both depths.
            map.Allocate(256, 1, kGray, format, 0, 0);
            uint8_t* p = map.GetAllDataWrite();
            for (int32_t i = 0; i < 256; ++i) {
                if (format == 1)
                    p[i] = uint8_t(i);
                else
                    reinterpret_cast<uint16_t*>(p)[i] = uint16_t(i * 257);
            }
            map.Unlock();
            map.ApplyChannel(0, 1.0, c.mode, c.operand);
            // The 16-bit tolerance of 40 below is still only about a sixth of an 8-bit step, which
            // is 257.
            const std::vector<uint32_t> out = PixTrafoSamples(map);
            for (int32_t i = 0; i < 256; ++i)
                EXPECT_NEAR(double(out[i]), c.f(i / 255.0) * top, format == 1 ? 1.0 : 40.0)
                    << c.mode << " " << format << " " << i;
        }
    }
    HLPixMap half;
    half.Allocate(1, 1, kGray, 1, 0, 128);
    half.ApplyChannel(0, 1.0, 3, 2.0);
    EXPECT_NEAR(double(PixTrafoSamples(half)[0]), 64.0, 1.0);
}

TEST(HLPixMapTrafos, MergeChannelAndMergeRows)
{
    const int32_t multiply = HLBlendModeFromName("Multiply");
    ASSERT_GE(multiply, 0);
    HLPixMap map, source;
    map.Allocate(3, 2, kRGB, 1, 0, 128);
    source.Allocate(3, 2, kRGB, 1, 0, 128);
    // Multiplies channel 1 of the map by channel 2 of the source: 128 * 128 / 255 is about 64. The
    // other two channels must stay exactly 128, hence their zero tolerance.
    map.MergeChannel(&source, 1, 2, 1.0, multiply, 0);
    const std::vector<uint32_t> out = PixTrafoSamples(map);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(double(out[i]), i % 3 == 1 ? 64.0 : 128.0, i % 3 == 1 ? 1.0 : 0.0) << i;

    // A 16-bit source turns the map into 16 bits; one row reports 1.
    HLObjectPtr<HLMergeChannelTrafo> blend(new HLMergeChannelTrafo(1.0, multiply, 0), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    blend->BuildLink(link.GetPtr());
    HLPixMap wide;
    // The fill value goes into each byte, so a 16-bit sample reads 0x8080, or 32896.
    wide.Allocate(3, 4, kRGB, 2, 0, 0x80);
    PixTrafoLastProgress progress;
    HLPixMap eight;
    eight.Allocate(3, 2, kRGB, 1, 0, 255);
    // The numbers are target channel, source channel, target row, source row and row count: source
    // row 3 is blended into target row 1.
    eight.MergeRows(&wide, link.GetPtr(), 0, 0, 1, 3, 1, &progress);
    EXPECT_EQ(eight.GetFormat(), 2);
    ASSERT_EQ(progress.seen.size(), 1u);
    EXPECT_EQ(progress.seen[0], 1.0);
    // White times 0x8080 in channel 0 of row 1 only.
    const std::vector<uint32_t> merged = PixTrafoSamples(eight);
    EXPECT_EQ(merged[0], 65535u);
    EXPECT_NEAR(double(merged[9]), 32896.0, 40.0);
    EXPECT_EQ(merged[10], 65535u);
    // Rows or channels outside either image.
    EXPECT_EQ(Raised([&] { eight.MergeRows(&wide, link.GetPtr(), 0, 0, 1, 3, 2, nullptr); }).GetCode(), IndexError);
    // Channel 3 does not exist in RGB. In the call before, two rows from target row 1 would need a
    // third row, and two from source row 3 a fifth.
    EXPECT_EQ(Raised([&] { eight.MergeRows(&wide, link.GetPtr(), 3, 0, 0, 0, 1, nullptr); }).GetCode(), IndexError);
    // The temporary link lives until the end of the full expression, so its pointer holds for the
    // whole call. One input is too few for a blend.
    EXPECT_EQ(Raised([&] { eight.MergeRows(&wide, PixTrafoInvertLink().GetPtr(), 0, 0, 0, 0, 1, nullptr); })
                  .GetCode(),
              FormatErr);
}
