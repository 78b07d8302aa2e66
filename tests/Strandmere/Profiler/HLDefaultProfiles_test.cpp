// The built-in, placeholder, Gray and simulation profiles, each written and read back by
// LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCBuiltInProfiles.h"
#include "HLColor/ICC/HLICCLinkProfiles.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLDefaultProfiles.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kGray;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// The flag true makes the pointer take over the reference it is given, the same way it is used for
// objects fresh from new. An unknown name yields a null pointer that IsValid() reports, so callers
// test that before using the profile.
HLObjectPtr<HLICCProfile> DfltBuiltin(const char* name)
{
    return HLObjectPtr<HLICCProfile>(HLGetDefaultProfile(name), true);
}

// The profile as the engine writes it, read back as the engine's reader sees it.
HLObjectPtr<HLICCProfile> DfltReadBack(const HLBytes& bytes)
{
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    uint32_t written = 0;
    buffer->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
    // Writing leaves the position after the last byte, so without this rewind the reader would
    // find nothing to parse.
    buffer->Seek(0, kHLSeekStart);
    HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
    read->Read(buffer.Get(), 2);
    return read;
}

// Plain Euclidean distance over the first three channels, so both vectors must be Lab. For (50,
// 10, 10) and (50, 13, 14) it is sqrt(0 + 9 + 16) = 5.
double DfltDeltaE(const HLVector& a, const HLVector& b)
{
    return std::sqrt((a.At(0) - b.At(0)) * (a.At(0) - b.At(0)) + (a.At(1) - b.At(1)) * (a.At(1) - b.At(1)) +
                     (a.At(2) - b.At(2)) * (a.At(2) - b.At(2)));
}

// A LittleCMS transform through a chain of profiles, doubles in and out.
class DfltLcmsChain
{
public:
    // The channel count for Apply comes out of the LittleCMS format word: 3 for TYPE_Lab_DBL, 1
    // for TYPE_GRAY_DBL. cmsFLAGS_NOOPTIMIZE keeps LittleCMS from folding the chain into a
    // resampled table, which would add its own error to the values under test. The profile handles
    // stay the caller's to close.
    DfltLcmsChain(std::vector<cmsHPROFILE> profiles, cmsUInt32Number in, cmsUInt32Number out, int intent)
        : out_(T_CHANNELS(out))
    {
        handle_ = cmsCreateMultiprofileTransform(profiles.data(), static_cast<cmsUInt32Number>(profiles.size()), in,
                                                 out, intent, cmsFLAGS_NOOPTIMIZE);
    }
    ~DfltLcmsChain()
    {
        // LittleCMS returns a null handle when it refuses a chain, and there is then nothing to
        // delete.
        if (handle_)
            cmsDeleteTransform(handle_);
    }
    explicit operator bool() const { return handle_ != nullptr; }
    // Test the chain with operator bool first, since a null handle must not reach cmsDoTransform.
    // The input may hold at most cmsMAXCHANNELS values; the buffers are that long, so LittleCMS
    // has room whatever the format.
    HLVector Apply(std::vector<double> in) const
    {
        double a[cmsMAXCHANNELS] = {}, b[cmsMAXCHANNELS] = {};
        for (size_t i = 0; i < in.size(); ++i)
            a[i] = in[i];
        cmsDoTransform(handle_, a, b, 1);
        HLVector v(static_cast<int32_t>(out_));
        for (uint32_t i = 0; i < out_; ++i)
            v[static_cast<int32_t>(i)] = b[i];
        return v;
    }

private:
    uint32_t out_;
    cmsHTRANSFORM handle_ = nullptr;
};

// ICC gray runs from black (0) to white (1); engine gray is an ink amount, 0 the paper.
double DfltIccGray(double engineGray)
{
    return 1 - engineGray / 100;
}

// Remembers every fraction reported to it.
class DfltRecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

// The fractions are results of floating-point division, such as 2/7, so they are matched within
// 1e-6 and not by equality.
bool DfltReached(const std::vector<double>& fractions, double value)
{
    for (double f : fractions)
        if (std::fabs(f - value) < 1e-6)
            return true;
    return false;
}

}  // namespace

TEST(HLDefaultProfiles, BuiltInsAreMadeOnceAndNamedExactly)
{
    HLObjectPtr<HLICCProfile> srgb = DfltBuiltin("sRGB");
    ASSERT_TRUE(srgb.IsValid());
    // While srgb holds the first object alive, a second one could not share its address, so equal
    // pointers prove that the profile was not made again.
    EXPECT_EQ(DfltBuiltin("sRGB").Get(), srgb.Get());
    // A lookup has to match the whole name: different case, an empty name or a trailing blank
    // finds nothing.
    EXPECT_FALSE(DfltBuiltin("srgb").IsValid());
    EXPECT_FALSE(DfltBuiltin("").IsValid());
    EXPECT_FALSE(DfltBuiltin("sRGB ").IsValid());
    // The areas below the profiler reach the same objects.
    EXPECT_EQ(HLObjectPtr<HLICCProfile>(HLRequestBuiltInProfile("sRGB"), true).Get(), srgb.Get());
    // The Lab profile answers to "Default Lab Profile"; its colour space alone is no name for it.
    EXPECT_EQ(HLRequestBuiltInProfile("Lab"), nullptr);
    for (const char* name : {"Default Lab Profile", "Adobe RGB", "sRGB", "InkAmountCMYK.icc"}) {
        HLObjectPtr<HLICCProfile> profile = DfltBuiltin(name);
        ASSERT_TRUE(profile.IsValid()) << name;
        HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
        ASSERT_TRUE(lcms) << name;
        // The description written into the profile equals the lookup name, including the .icc
        // ending of the ink profile.
        EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), name);
        EXPECT_EQ(lcms.Text(cmsSigCopyrightTag), HLGetDefaultCopyrightText().GetCString()) << name;
        EXPECT_EQ(profile->GetHeader()->creator, HLICCSig("Hrln")) << name;
    }
}

TEST(HLDefaultProfiles, LabAndInkAmountProfilesAreTwoPointTables)
{
    HLObjectPtr<HLICCProfile> lab = DfltBuiltin("Default Lab Profile");
    EXPECT_EQ(lab->GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(lab->GetColorSpace(), kLab);
    EXPECT_EQ(lab->GetPCS(), kLab);
    // Two points an axis are enough for an identity table: interpolating between the two ends
    // reproduces a linear mapping exactly.
    EXPECT_EQ(lab->GetGridPoints(HLICCSig("A2B0")), 2);
    HLLcmsProfile abstract(HLWriteProfileBytes(*lab));
    ASSERT_TRUE(abstract);
    cmsHPROFILE pcs = cmsCreateLab4Profile(nullptr);
    {
        // An abstract profile maps Lab to Lab and has no device side, so it is placed between two
        // Lab profiles to form a complete chain. The enclosing block destroys the transform before
        // the Lab profile is closed.
        DfltLcmsChain identity({pcs, abstract.Get(), pcs}, TYPE_Lab_DBL, TYPE_Lab_DBL, INTENT_PERCEPTUAL);
        ASSERT_TRUE(identity);
        const HLVector out = identity.Apply({50, 20, -30});
        EXPECT_NEAR(out.At(0), 50, 0.01);
        EXPECT_NEAR(out.At(1), 20, 0.01);
        EXPECT_NEAR(out.At(2), -30, 0.01);
    }
    cmsCloseProfile(pcs);

    HLObjectPtr<HLICCProfile> ink = DfltBuiltin("InkAmountCMYK.icc");
    EXPECT_EQ(ink->GetDeviceClass(), HLICCSig("link"));
    EXPECT_EQ(ink->GetColorSpace(), kCMYK);
    // In a link profile the PCS field names the output space, here gray, and not a connection
    // space.
    EXPECT_EQ(ink->GetPCS(), kGray);
    EXPECT_EQ(ink->GetGridPoints(HLICCSig("A2B0")), 2);
    HLLcmsProfile link(HLWriteProfileBytes(*ink));
    ASSERT_TRUE(link);
    // A device link already joins input and output, so it forms the whole chain by itself.
    DfltLcmsChain amount({link.Get()}, TYPE_CMYK_DBL, TYPE_GRAY_DBL, INTENT_PERCEPTUAL);
    ASSERT_TRUE(amount);
    HLObjectPtr<HLTrafo> engine(ink->CreateDeviceToPCSTrafo(0, -3, nullptr), true);
    // The gray is the mean of the four inks: 100 cyan alone gives 100 / 4 = 25, and (20, 40, 0,
    // 60) gives 120 / 4 = 30. A mean is linear in each ink, so the two-point table gives it
    // without interpolation error, at the corners and between them.
    const struct
    {
        std::vector<double> cmyk;
        double gray;
    } kCases[] = {{{0, 0, 0, 0}, 0}, {{100, 100, 100, 100}, 100}, {{100, 0, 0, 0}, 25}, {{20, 40, 0, 60}, 30}};
    for (const auto& c : kCases) {
        // LittleCMS answers on the ICC scale, so an ink amount of 30 is expected as 0.7, while the
        // engine's own transform below answers with 30 itself.
        EXPECT_NEAR(amount.Apply(c.cmyk).At(0), DfltIccGray(c.gray), 1e-4) << c.gray;
        const HLVector cmyk(4, kCMYK, c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]);
        EXPECT_NEAR(engine->DoTrafo(cmyk).At(0), c.gray, 0.01) << c.gray;
    }
}

TEST(HLDefaultProfiles, DisplayBuiltInsAreTheStandardSpacesAtD50)
{
    // The number selects the matching space in HLStandardRGBTrafo, which supplies the expected
    // colours below. The two must stay paired, or each profile would be compared with the other
    // space.
    for (const auto& [name, number] : {std::pair<const char*, int32_t>{"Adobe RGB", 2}, {"sRGB", 3}}) {
        HLObjectPtr<HLICCProfile> profile = DfltBuiltin(name);
        EXPECT_EQ(profile->GetDeviceClass(), HLICCSig("mntr")) << name;
        for (uint32_t tag : {HLICCSig("rXYZ"), HLICCSig("gXYZ"), HLICCSig("bXYZ"), HLICCSig("bkpt"), HLICCSig("wtpt"),
                             HLICCSig("rTRC"), HLICCSig("gTRC"), HLICCSig("bTRC")})
            EXPECT_NE(profile->FindTag(tag, true), nullptr) << name << " " << std::hex << tag;
        // These two tags must be absent, in contrast to the list above.
        for (uint32_t tag : {HLICCSig("lumi"), HLICCSig("chad")})
            EXPECT_EQ(profile->FindTag(tag, false), nullptr) << name << " " << std::hex << tag;
        HLLcmsProfile lcms(HLWriteProfileBytes(*profile));
        ASSERT_TRUE(lcms) << name;
        // The last argument picks the direction: true runs from device to PCS, false from PCS to
        // device.
        HLLcmsTransform toXYZ(lcms, TYPE_RGB_DBL, false, INTENT_RELATIVE_COLORIMETRIC, true);
        ASSERT_TRUE(toXYZ) << name;
        HLObjectPtr<HLStandardRGBTrafo> space(new HLStandardRGBTrafo(0, 0, number), true);
        for (const HLVector& rgb : {HLVector(3, kRGB, 255, 255, 255), HLVector(3, kRGB, 255, 0, 0),
                                    HLVector(3, kRGB, 30, 200, 90), HLVector(3, kRGB, 128, 128, 128),
                                    HLVector(3, kRGB, 10, 5, 250)}) {
            const HLVector expected = HLColorConvert(kXYZ, space->DoTrafo(rgb));
            // The engine counts RGB from 0 to 255 and LittleCMS from 0 to 1, so 128 goes in as
            // about 0.502. The factor 100 brings the resulting XYZ, where white has Y = 1, to the
            // engine's scale.
            const HLVector got = toXYZ.Apply(rgb * (1.0 / 255), kXYZ) * 100;
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_NEAR(got.At(i), expected.At(i), 0.05) << name << " " << rgb.ToString().GetCString();
        }
    }
    // Adobe RGB's pure gamma is one 8.8 fixed-point value.
    HLLcmsProfile adobe(HLWriteProfileBytes(*DfltBuiltin("Adobe RGB")));
    // The curve belongs to the LittleCMS profile, so adobe must stay open as long as trc is used.
    const cmsToneCurve* trc = static_cast<const cmsToneCurve*>(cmsReadTag(adobe.Get(), cmsSigRedTRCTag));
    ASSERT_NE(trc, nullptr);
    // An 8.8 value counts in steps of 1/256, so 563 stands for 2.19921875. cmsEstimateGamma
    // returns -1 when the curve strays too far from a pure power function, so this also fails for
    // a curve of another shape.
    EXPECT_NEAR(cmsEstimateGamma(trc, 0.001), 563 / 256.0, 1e-3);
}


TEST(HLDefaultProfiles, PlaceholderProfileReplacesWhatLiesAtItsPathInTheTemporaryFolder)
{
    HLScratchFolder scratch;
    std::filesystem::create_directories(scratch.Path("tmp"));
    const std::string target = scratch.Path("elsewhere.txt");
    std::ofstream(target) << "keep me";
    const std::string expected = scratch.Path("tmp/HLDefault-CMYK.icc");
    // A symbolic link lies where the profile will be written. Opening that path for writing in
    // place would follow the link and overwrite elsewhere.txt, so the writer has to replace the
    // link itself.
    std::filesystem::create_symlink(target, expected);

    const HLFileSpec spec = HLWriteDefaultProfile(kCMYK);
    // Both paths are resolved first, because the temporary folder may be reached through links of
    // its own and the same file could then be spelled in two ways.
    EXPECT_EQ(std::filesystem::weakly_canonical(spec.GetPath().GetCString()),
              std::filesystem::weakly_canonical(expected));
    // A regular file now stands where the link was, and the link's former target still has its
    // text.
    EXPECT_FALSE(std::filesystem::is_symlink(expected));
    std::ifstream planted(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(planted), {}), "keep me");

    HLLcmsProfile lcms(expected);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(lcms.Text(cmsSigProfileDescriptionTag), "DefaultProfile");
    HLLcmsTransform toLab(lcms, TYPE_CMYK_DBL, true, INTENT_PERCEPTUAL, true);
    HLLcmsTransform fromLab(lcms, TYPE_CMYK_DBL, true, INTENT_PERCEPTUAL, false);
    ASSERT_TRUE(toLab);
    ASSERT_TRUE(fromLab);
    HLObjectPtr<HLTrafo> conversion(new HLDefaultColorTrafo(kCMYK, kLab), true);
    // The device-to-PCS table has two points an axis, so colours whose inks are 0 or 100 fall on
    // its nodes. They are compared without interpolation error, which could be large between the
    // nodes of so coarse a table.
    for (const HLVector& corner : {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 0, 0),
                                   HLVector(4, kCMYK, 0, 0, 0, 100)})
        EXPECT_LT(DfltDeltaE(toLab.Apply(corner, kLab), conversion->DoTrafo(corner)), 0.5)
            << corner.ToString().GetCString();
    // Paper white must separate to no cyan; this is the only look at the PCS-to-device direction
    // through LittleCMS.
    EXPECT_NEAR(fromLab.Apply(HLVector(3, kLab, 100, 0, 0), kCMYK).At(0), 0, 0.5);

    HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
    read->ReadFromFile(spec, 2);
    EXPECT_EQ(read->GetDeviceClass(), HLICCSig("prtr"));
    EXPECT_EQ(read->GetColorSpace(), kCMYK);
    EXPECT_EQ(read->GetPCS(), kLab);
    EXPECT_EQ(read->GetGridPoints(HLICCSig("A2B0")), 2);
    EXPECT_EQ(read->GetGridPoints(HLICCSig("B2A0")), 3);

    // A second call replaces the file it wrote.
    std::filesystem::last_write_time(expected, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The file was just dated back an hour, so that two writes within one tick of the file clock
    // cannot look alike. The time is read again because the file system may have rounded it.
    const auto before = std::filesystem::last_write_time(expected);
    HLWriteDefaultProfile(kCMYK);
    EXPECT_GT(std::filesystem::last_write_time(expected), before);
    EXPECT_TRUE(HLLcmsProfile(expected));
}

TEST(HLDefaultProfiles, GrayCurveRunsFromTheBlackToThePaper)
{
    // A new profile has no tables from which a transform could be made, so a null transform leaves
    // it unchanged and the call raises no error.
    HLObjectPtr<HLICCProfilePrtr> profile(new HLICCProfilePrtr(), true);
    // Without a transform of its own, a profile gets no curve.
    HLSetGrayTRCFromTrafo(profile.Get(), nullptr);
    EXPECT_EQ(profile->FindTag(HLICCSig("kTRC"), false), nullptr);

    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    HLSetGrayTRCFromTrafo(profile.Get(), printer.Get());
    // The fixture brings device-to-PCS tables, so here the null transform makes the function use
    // the profile's own. The loop below holds both ways of making the curve to the same rules.
    HLObjectPtr<HLICCProfile> fixture = DfltReadBack(HLWriteProfileBytes(*HLMakePrinterFixture()));
    HLSetGrayTRCFromTrafo(fixture.Get(), nullptr);
    for (HLICCProfile* p : {static_cast<HLICCProfile*>(profile.Get()), fixture.Get()}) {
        HLLcmsProfile lcms(HLWriteProfileBytes(*p));
        ASSERT_TRUE(lcms);
        const cmsToneCurve* curve = static_cast<const cmsToneCurve*>(cmsReadTag(lcms.Get(), cmsSigGrayTRCTag));
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(curve), 256u);
        // The ends have to be 0 and 1 even when the printer's black is lighter than L* 0, so the
        // curve is relative to the printer's own black and paper.
        EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 0), 0, 1e-4);
        EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 1), 1, 1e-4);
        // LittleCMS also calls a falling curve monotonic; only together with the two ends above
        // does this prove that the curve rises.
        EXPECT_TRUE(cmsIsToneCurveMonotonic(curve));
    }
}

namespace {

// A transform that fails at its first colour and tells when it is destroyed.
class DfltFailingTrafo : public HLColorTypeTrafo
{
public:
    // The flag is set from the destructor, so what it points to must outlive the transform.
    explicit DfltFailingTrafo(bool* destroyed) : destroyed_(destroyed) {}
    ~DfltFailingTrafo() override { *destroyed_ = true; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    // The error code and the number 1 are what the test expects to see again, which shows that the
    // error passes through unchanged.
    HLVector DoTrafo(const HLVector&) override { HLRaise(DivZero, nullptr, "test", 1); }

private:
    bool* destroyed_;
};

// A profile whose device-to-PCS transforms fail; it records what it was asked for.
class DfltFailingProfile : public HLICCProfile
{
public:
    HLTrafo* CreateDeviceToPCSTrafo(int32_t intent, int32_t gridPoints, int32_t*) override
    {
        askedIntent = intent;
        askedGrid = gridPoints;
        // The caller owns the returned transform and has to release it on the error path too;
        // destroyed tells whether it did.
        return new DfltFailingTrafo(&destroyed);
    }
    // Both fields start at 0 and the expected values are not 0, so a call that never came cannot
    // pass for a correct one.
    int32_t askedIntent = 0;
    int32_t askedGrid = 0;
    bool destroyed = false;
};

}  // namespace

TEST(HLDefaultProfiles, GrayCurveReleasesItsOwnTransformWhenItFails)
{
    HLObjectPtr<DfltFailingProfile> profile(new DfltFailingProfile(), true);
    // The null transform makes the function ask the profile for one, which leads to the override
    // above and from there to DivZero at the first colour.
    ExpectError([&] { HLSetGrayTRCFromTrafo(profile.Get(), nullptr); }, DivZero, 1);
    EXPECT_EQ(profile->askedIntent, 14);
    EXPECT_EQ(profile->askedGrid, -3);
    EXPECT_TRUE(profile->destroyed);
    // The error must not leave a partly made curve in the profile.
    EXPECT_EQ(profile->FindTag(HLICCSig("kTRC"), false), nullptr);
}

TEST(HLDefaultProfiles, GrayProfilePrintsGreyAsBlackInkOfTheProfile)
{
    HLObjectPtr<HLICCProfile> cmyk = DfltReadBack(HLWriteProfileBytes(*HLMakePrinterFixture()));
    // HLMakeGrayProfile changes the profile it is given, so the CMYK state is copied out as bytes
    // first. Without this copy there would be nothing to compare the gray profile with.
    HLLcmsProfile original(HLWriteProfileBytes(*cmyk));
    ASSERT_TRUE(original);
    HLICCProfile* const identity = cmyk.Get();
    HLMakeGrayProfile(cmyk.Get());
    EXPECT_EQ(cmyk.Get(), identity);
    EXPECT_EQ(cmyk->GetDeviceClass(), HLICCSig("prtr"));
    EXPECT_EQ(cmyk->GetColorSpace(), kGray);
    EXPECT_EQ(cmyk->GetDescription(), HLString("printer fixture (Gray)"));
    EXPECT_EQ(cmyk->GetHeader()->creator, HLICCSig("Hrln"));
    for (uint32_t tag : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"), HLICCSig("B2A0"), HLICCSig("B2A1"),
                         HLICCSig("B2A2"), HLICCSig("gamt")})
        EXPECT_EQ(cmyk->GetGridPoints(tag), 17) << std::hex << tag;

    HLLcmsProfile gray(HLWriteProfileBytes(*cmyk));
    ASSERT_TRUE(gray);
    // Absolute colorimetric keeps the colour of the paper in the result, so a shift of the white
    // would show; relative colorimetric would scale it away in both transforms.
    HLLcmsTransform grayToLab(gray, TYPE_GRAY_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    HLLcmsTransform cmykToLab(original, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
    ASSERT_TRUE(grayToLab);
    ASSERT_TRUE(cmykToLab);
    for (double g : {0.0, 35.0, 100.0}) {
        // An engine gray of 35 enters the gray profile as 0.65 and must print like CMYK (0, 0, 0,
        // 35). The values 0 and 100 check bare paper and solid black.
        const HLVector printed = grayToLab.Apply(HLVector(1, 0, DfltIccGray(g)), kLab);
        const HLVector expected = cmykToLab.Apply(HLVector(4, kCMYK, 0, 0, 0, g), kLab);
        EXPECT_LT(DfltDeltaE(printed, expected), 1.0) << g;
    }
}

namespace {

// The grid lists given to DfltExpectGrids follow this order, so the fourth number is for B2A0.
const uint32_t kDfltSimulationTables[] = {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"),
                                      HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")};

// Takes at most six grid sizes, one for each entry of kDfltSimulationTables, and does not check
// the length.
void DfltExpectGrids(HLICCProfile& profile, std::vector<int32_t> grids)
{
    for (size_t k = 0; k < grids.size(); ++k)
        EXPECT_EQ(profile.GetGridPoints(kDfltSimulationTables[k]), grids[k]) << std::hex << kDfltSimulationTables[k];
}

// A profile's colorimetric round trip, B2A then A2B, as LittleCMS evaluates it.
class DfltLcmsRoundTrip
{
public:
    DfltLcmsRoundTrip(const HLBytes& bytes, cmsUInt32Number deviceFormat)
        : lcms_(bytes), fromLab_(lcms_, deviceFormat, true, INTENT_RELATIVE_COLORIMETRIC, false),
          toLab_(lcms_, deviceFormat, true, INTENT_RELATIVE_COLORIMETRIC, true)
    {
    }
    explicit operator bool() const { return fromLab_ && toLab_; }
    // Reads from the inside out: Lab is separated to device values first, then those are turned
    // back into the Lab they print. Test the object with operator bool before calling this.
    HLVector Apply(const HLVector& lab) const { return toLab_.Apply(fromLab_.Apply(lab, 0), kLab); }

private:
    // Members are initialised in the order declared here, and both transforms are built from
    // lcms_, so it has to stay first. It is also destroyed last.
    HLLcmsProfile lcms_;
    HLLcmsTransform fromLab_;
    HLLcmsTransform toLab_;
};

// The worst colour difference between the colours' round trip through the profile and the
// colours themselves, or their round trip through the printer profile when one is given.
double DfltWorstRoundTrip(const HLBytes& bytes, cmsUInt32Number deviceFormat, const std::vector<HLVector>& colors,
                      const HLBytes* printer = nullptr)
{
    DfltLcmsRoundTrip trip(bytes, deviceFormat);
    // An unusable profile counts as infinitely far off, so the callers' EXPECT_LT fails. Returning
    // 0 would let it pass as a perfect round trip.
    if (!trip)
        return HUGE_VAL;
    std::unique_ptr<DfltLcmsRoundTrip> reference;
    // With a printer given, colours outside its gamut can be tested too: both round trips clip
    // them, and only the difference between the two results counts.
    if (printer) {
        reference = std::make_unique<DfltLcmsRoundTrip>(*printer, TYPE_CMYK_DBL);
        if (!*reference)
            return HUGE_VAL;
    }
    double worst = 0;
    for (const HLVector& lab : colors)
        worst = std::max(worst, DfltDeltaE(trip.Apply(lab), reference ? reference->Apply(lab) : lab));
    return worst;
}

// The printer fixture with its black raised to L* 12 in every table, so that its black differs
// from that of the RGB space the simulation shows.
HLObjectPtr<HLICCProfile> DfltRaisedBlackPrinter()
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    // Reading from the inside out, Lab black is separated to CMYK and converted back, which gives
    // the black the default conversion really reaches. That may be lighter than L* 0, and it is
    // the point the scaling has to start from.
    const HLVector deviceBlack =
        HLColorConvert(kXYZ, HLColorConvert(kLab, HLColorConvert(kCMYK, HLVector(3, kLab, 0.0, 0.0, 0.0))));
    const HLVector raised = HLColorConvert(kXYZ, HLVector(3, kLab, 12.0, 0.0, 0.0));
    for (int32_t intent = 0; intent < 3; ++intent) {
        for (bool toPCS : {true, false}) {
            auto* black = new HLXYZLinearBlackWhiteTrafo();
            // Device to PCS moves the device black to the raised one, and PCS to device moves it
            // back, so the two directions stay inverse to each other. White maps to itself, which
            // leaves the paper as it was.
            black->SetReferencePoints(toPCS ? deviceBlack : raised, HLMakeD50White(), toPCS ? raised : deviceBlack,
                                      HLMakeD50White());
            HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
            // The order matters: the scaling is linear in XYZ, so the colour is brought to XYZ
            // before it and to the table's output space after it. The flag true passes each new
            // transform to the list, which then owns it.
            chain->Append(new HLDefaultColorTrafo(toPCS ? kCMYK : kLab, kXYZ), true);
            chain->Append(black, true);
            chain->Append(new HLDefaultColorTrafo(kXYZ, toPCS ? kLab : kCMYK), true);
            // The last character of a signature is its lowest byte, so adding the intent counts up
            // the digit: A2B0 + 2 is A2B2.
            const uint32_t signature = HLICCSig(toPCS ? "A2B0" : "B2A0") + static_cast<uint32_t>(intent);
            if (toPCS)
                HLFixtureAddTable(*profile, signature, 4, 3, 9, kCMYK, kLab, chain.Get());
            else
                HLFixtureAddTable(*profile, signature, 3, 4, 17, kLab, kCMYK, chain.Get());
        }
    }
    return DfltReadBack(HLWriteProfileBytes(*profile));
}

// Moderate colours that the fixture can print, so a good round trip should return them nearly
// unchanged.
const std::vector<HLVector> kDfltInGamut = {HLVector(3, kLab, 50, 10, 10), HLVector(3, kLab, 70, -10, 20),
                                        HLVector(3, kLab, 40, 0, -20), HLVector(3, kLab, 80, 5, 5),
                                        HLVector(3, kLab, 30, 5, 0)};

}  // namespace

TEST(HLDefaultProfiles, ProofProfileOfAPrinterShowsItsPrintInRGB)
{
    HLObjectPtr<HLICCProfile> printer = DfltRaisedBlackPrinter();
    DfltRecordingProgress progress;
    // The result is a new profile owned by the caller, hence the pointer that takes over its
    // reference.
    HLObjectPtr<HLICCProfilePrtr> proof(HLMakeProofProfile(printer.Get(), &progress), true);
    EXPECT_EQ(proof->GetDeviceClass(), HLICCSig("prtr"));
    EXPECT_EQ(proof->GetColorSpace(), kRGB);
    EXPECT_EQ(proof->GetPCS(), kLab);
    EXPECT_NE(proof->FindTag(HLICCSig("bkpt"), true), nullptr);
    EXPECT_NE(proof->FindTag(HLICCSig("wtpt"), true), nullptr);
    // All three device-to-PCS tables have 17 points, and of the PCS-to-device tables the first two
    // have 33 and the last 17.
    DfltExpectGrids(*proof, {17, 17, 17, 33, 33, 17});
    // The six tables end at steps two to seven of seven: k = 0 expects 2/7, about 0.286, and k = 5
    // expects 1. Only these marks are required; fractions in between are allowed.
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_TRUE(DfltReached(progress.fractions, (k + 2) / 7.0)) << k;
    // Progress may repeat a value but must not run backwards.
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
    EXPECT_LT(DfltWorstRoundTrip(HLWriteProfileBytes(*proof), TYPE_RGB_DBL, kDfltInGamut), 2.0);
    // Colours the printer cannot print come back as the printer's own round trip gives them.
    const HLBytes printerBytes = HLWriteProfileBytes(*printer);
    std::vector<HLVector> colors = kDfltInGamut;
    // Three of these are too saturated for the printer, and the last, at L* 5, is darker than its
    // raised black at L* 12. Comparing them with themselves would measure the printer's gamut and
    // not the proof profile.
    colors.insert(colors.end(), {HLVector(3, kLab, 50, 90, 0), HLVector(3, kLab, 60, -80, 60),
                                 HLVector(3, kLab, 90, 0, 100), HLVector(3, kLab, 5, 0, 0)});
    EXPECT_LT(DfltWorstRoundTrip(HLWriteProfileBytes(*proof), TYPE_RGB_DBL, colors, &printerBytes), 1.0);

}

TEST(HLDefaultProfiles, SimulationInCMYKHasElevenPointA2BTables)
{
    HLObjectPtr<HLICCProfile> printer = DfltReadBack(HLWriteProfileBytes(*HLMakePrinterFixture()));
    HLObjectPtr<HLICCProfilePrtr> proof(HLMakeSimulationProfile(printer.Get(), kCMYK, nullptr), true);
    EXPECT_EQ(proof->GetColorSpace(), kCMYK);
    // Four inks at 11 points an axis make 14641 nodes; 17 points, as in the RGB case, would make
    // 83521. The PCS-to-device tables start from Lab, so their sizes are unchanged.
    DfltExpectGrids(*proof, {11, 11, 11, 33, 33, 17});
    EXPECT_LT(DfltWorstRoundTrip(HLWriteProfileBytes(*proof), TYPE_CMYK_DBL, kDfltInGamut), 2.0);
}

namespace {

// A CMYK link that prints half the cyan.
class DfltHalfCyanTrafo : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Input in another colour space is converted first, so that channel 0 is cyan when it is
        // halved.
        HLVector out = HLColorConvert(kCMYK, in);
        out[0] *= 0.5;
        return out;
    }
};

class HLDefaultProfilesLink : public HLProfileListTest
{
protected:
    // Makes the link and, if asked, stores the names of its source and destination profiles in it.
    // Both are the same bare file name, which has to be looked up in the profile list when the
    // link is simulated.
    HLObjectPtr<HLICCProfile> Link(bool namesEnds)
    {
        HLObjectPtr<HLICCProfileLink> link(new HLICCProfileLink(), true);
        DfltHalfCyanTrafo trafo;
        link->SetA2B0FromTrafo(&trafo, 256, 256, 5, nullptr);
        link->SetDescription("Half cyan");
        if (namesEnds) {
            HLDataBase stored;
            stored.SetString("SrcProfile", "printer.icc");
            stored.SetString("DstProfile", "printer.icc");
            // The names must be in the profile before it is written to bytes below, or they would
            // be lost in the profile read back.
            HLWriteProfileInfoTag(link.Get(), stored, false);
        }
        return DfltReadBack(HLWriteProfileBytes(*link));
    }
};

}  // namespace

TEST_F(HLDefaultProfilesLink, LinkSimulationShowsTheLinkPrintedOnItsDestination)
{
    // Puts a profile under the very name that Link(true) stores, so that both ends of the link can
    // be found. It is written before Manager() is called.
    const std::string printerPath =
        HLWriteTestProfile(ColorFolder() + "/printer.icc", HLMakePrinterFixture().Get());
    Manager();
    HLObjectPtr<HLICCProfile> link = Link(true);
    DfltRecordingProgress progress;
    HLObjectPtr<HLICCProfilePrtr> proof(HLMakeProofProfile(link.Get(), &progress), true);
    EXPECT_EQ(proof->GetColorSpace(), kCMYK);
    EXPECT_EQ(proof->GetPCS(), kLab);
    DfltExpectGrids(*proof, {11, 11, 11, 33, 33, 17});
    // Here the six tables are the whole of the progress, ending at 1/6, 2/6 and so on up to 1,
    // unlike the seven steps for a printer profile.
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_TRUE(DfltReached(progress.fractions, (k + 1) / 6.0)) << k;

    HLLcmsProfile simulation(HLWriteProfileBytes(*proof));
    HLLcmsProfile printer(printerPath);
    ASSERT_TRUE(simulation);
    ASSERT_TRUE(printer);
    HLLcmsTransform shown(simulation, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    HLLcmsTransform printed(printer, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(printed);
    for (const HLVector& cmyk : {HLVector(4, kCMYK, 100, 0, 0, 0), HLVector(4, kCMYK, 60, 30, 10, 0),
                                 HLVector(4, kCMYK, 20, 70, 40, 20)}) {
        // The link halves cyan before printing, so (60, 30, 10, 0) in the simulation must look
        // like (30, 30, 10, 0) sent straight to the printer.
        HLVector halved = cmyk;
        halved[0] *= 0.5;
        EXPECT_LT(DfltDeltaE(shown.Apply(cmyk, kLab), printed.Apply(halved, kLab)), 1.0)
            << cmyk.ToString().GetCString();
    }
    // The B2A tables separate as the source profile does.
    HLLcmsTransform separated(simulation, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, false);
    // The link names printer.icc as its source as well as its destination, so the same file serves
    // as the reference here.
    HLLcmsTransform source(printer, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, false);
    ASSERT_TRUE(separated);
    ASSERT_TRUE(source);
    for (const HLVector& lab : kDfltInGamut) {
        const HLVector a = separated.Apply(lab, kCMYK), b = source.Apply(lab, kCMYK);
        // Comparing the inks themselves is stricter than comparing colours: another mix of inks
        // giving the same Lab would fail.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a.At(i), b.At(i), 1.0) << lab.ToString().GetCString() << " channel " << i;
    }
}

TEST_F(HLDefaultProfilesLink, LinkWithoutListedEndProfilesIsNotFound)
{
    Manager();
    // Neither named nor, when named, listed.
    for (bool namesEnds : {false, true}) {
        HLObjectPtr<HLICCProfile> link = Link(namesEnds);
        // The link is a valid profile in itself, so the error below comes from its missing ends
        // and not from a damaged file.
        EXPECT_TRUE(HLLcmsProfile(HLWriteProfileBytes(*link)));
        ExpectError([&] { HLObjectPtr<HLICCProfilePrtr>(HLMakeProofProfile(link.Get(), nullptr), true); },
                    NotFound, 3230);
    }
}
