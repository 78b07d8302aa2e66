#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfilerDataProbe.h"

namespace {

using namespace HLColorTypes;

const HLVector kSmallTypesD50(3, kXYZ, 96.42, 100, 82.49);

HLVector SmallTypesApply(const HLMatrix& m, const HLVector& v)
{
    HLVector out(3, kXYZ);
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * v.At(0) + m.Get(r, 1) * v.At(1) + m.Get(r, 2) * v.At(2);
    return out;
}

HLICCLutTag* SmallTypesA2B0(HLICCProfile& profile)
{
    return dynamic_cast<HLICCLutTag*>(profile.FindTag(HLICCSig("A2B0"), false));
}

// The correction matrix of a run with the options.
HLMatrix CorrectionMatrix(std::initializer_list<std::pair<const char*, const char*>> options)
{
    StrandProfilerDataProbe profiler;
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
    profiler.CalcCorrection(nullptr);
    HLICCLutTag* a2b = SmallTypesA2B0(profiler.Result());
    EXPECT_NE(a2b, nullptr);
    return a2b ? a2b->GetMatrix() : HLMatrix();
}

// The colour through the profile's 'A2B0' as LittleCMS evaluates it (XYZ with Y = 100 both ways).
HLVector LcmsThroughAbstract(HLICCProfile& profile, const HLVector& xyz, cmsUInt32Number inFormat,
                             cmsUInt32Number outFormat, double inScale, double outScale)
{
    const HLBytes bytes = HLWriteProfileBytes(profile);
    cmsHPROFILE abst = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    EXPECT_NE(abst, nullptr);
    HLVector out(3, xyz.GetColorType());
    if (!abst)
        return out;
    cmsHPROFILE in = inFormat == TYPE_XYZ_DBL ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr);
    cmsHPROFILE outProfile = inFormat == TYPE_XYZ_DBL ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr);
    cmsHPROFILE chain[3] = {in, abst, outProfile};
    cmsHTRANSFORM t = cmsCreateMultiprofileTransform(chain, 3, inFormat, outFormat, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    EXPECT_NE(t, nullptr);
    if (t) {
        double src[3] = {xyz.At(0) * inScale, xyz.At(1) * inScale, xyz.At(2) * inScale};
        double dst[3] = {0, 0, 0};
        cmsDoTransform(t, src, dst, 1);
        for (int32_t i = 0; i < 3; ++i)
            out[i] = dst[i] * outScale;
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(outProfile);
    cmsCloseProfile(in);
    cmsCloseProfile(abst);
    return out;
}

}  // namespace

TEST(StrandProfilerSmallTypes, CorrectionDefaultsAreTheIdentityAndStored)
{
    StrandProfilerDataProbe profiler;
    profiler.SetOption("ProfileType", "Correction");
    profiler.CalcCorrection(nullptr);
    HLICCProfile& result = profiler.Result();
    EXPECT_EQ(result.GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(result.GetColorSpace(), HLICCSig("XYZ "));
    EXPECT_EQ(result.GetPCS(), HLICCSig("XYZ "));
    ExpectColor(result.GetWhitePoint(false), kXYZ, {96.42, 100, 82.49}, 1e-3);
    HLICCLutTag* a2b = SmallTypesA2B0(result);
    ASSERT_NE(a2b, nullptr);
    EXPECT_EQ(a2b->GetType(), HLICCSig("mft2"));
    EXPECT_EQ(a2b->GetGridPoints(), 2);
    EXPECT_TRUE(a2b->GetMatrix().IsIdentity(1e-6));
    for (const char* key : {"CorrectionTemperature", "CorrectionGreenPurple", "CorrectionRedHue",
                            "CorrectionRedChroma", "CorrectionGreenHue", "CorrectionGreenChroma",
                            "CorrectionBlueHue", "CorrectionBlueChroma"}) {
        EXPECT_TRUE(profiler.GetOptions().Contains(key)) << key;
        EXPECT_EQ(std::string(profiler.GetOptions().GetString(key).GetCString()), "0") << key;
    }
    EXPECT_FALSE(profiler.GetOptions().Contains("CorrectionOptions"));
    EXPECT_FALSE(profiler.GetOptions().Contains("CorrectionXYZMatrix"));
}

TEST(StrandProfilerSmallTypes, CorrectionWhiteShifts)
{
    const HLVector d65 = HLTemperatureToXYZ(6500);
    const HLMatrix warm = CorrectionMatrix({{"CorrectionTemperature", "1500"}});
    ExpectColor(SmallTypesApply(warm, kSmallTypesD50), kXYZ, {d65.At(0), d65.At(1), d65.At(2)}, 0.01);
    // A decimal comma reads as a point.
    const HLMatrix comma = CorrectionMatrix({{"CorrectionTemperature", "1500,0"}});
    EXPECT_NEAR(comma.Get(0, 0), warm.Get(0, 0), 1e-9);
    const HLMatrix back = CorrectionMatrix({{"CorrectionTemperature", "1500"}, {"CorrectionOptions", "1"}});
    ExpectColor(SmallTypesApply(back, d65), kXYZ, {96.42, 100, 82.49}, 0.01);

    const HLMatrix tint = CorrectionMatrix({{"CorrectionGreenPurple", "100"}});
    ExpectColor(SmallTypesApply(tint, kSmallTypesD50), kXYZ, {97.963, 100, 83.810}, 0.01);
}

TEST(StrandProfilerSmallTypes, CorrectionPrimariesKeepTheWhite)
{
    for (const char* key : {"CorrectionRedHue", "CorrectionGreenChroma", "CorrectionBlueHue"}) {
        const HLMatrix m = CorrectionMatrix({{key, "10"}});
        EXPECT_FALSE(m.IsIdentity(1e-3)) << key;
        ExpectColor(SmallTypesApply(m, kSmallTypesD50), kXYZ, {96.42, 100, 82.49}, 0.01);
    }
}

TEST(StrandProfilerSmallTypes, CorrectionExtraMatrix)
{
    const HLMatrix m = CorrectionMatrix({{"CorrectionXYZMatrix", "2 0 0 0 1 0 0 0 1"}});
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), r == c ? (r == 0 ? 2 : 1) : 0, 1e-6) << r << c;

    StrandProfilerDataProbe shortText;
    shortText.SetOption("CorrectionXYZMatrix", "1 2 3");
    EXPECT_EQ(Raised([&] { shortText.CalcCorrection(nullptr); }).GetCode(), FormatErr);
    StrandProfilerDataProbe singular;
    singular.SetOption("CorrectionXYZMatrix", "1 0 0 0 0 0 0 0 1");
    singular.SetOption("CorrectionOptions", "1");
    EXPECT_NE(Raised([&] { singular.CalcCorrection(nullptr); }).GetCode(), 0);
}

TEST(StrandProfilerSmallTypes, CorrectionProfileAsLittleCMSReadsIt)
{
    StrandProfilerDataProbe profiler;
    profiler.SetOption("CorrectionTemperature", "1500");
    profiler.SetOption("CorrectionRedHue", "10");
    profiler.CalcCorrection(nullptr);
    const HLMatrix m = SmallTypesA2B0(profiler.Result())->GetMatrix();
    for (const HLVector& xyz : {kSmallTypesD50, HLVector(3, kXYZ, 40, 30, 20)}) {
        const HLVector expected = SmallTypesApply(m, xyz);
        const HLVector got = LcmsThroughAbstract(profiler.Result(), xyz, TYPE_XYZ_DBL, TYPE_XYZ_DBL, 0.01, 100);
        ExpectColor(got, kXYZ, {expected.At(0), expected.At(1), expected.At(2)}, 0.1);
    }
}

namespace {

// The chroma-correction profile of the options, and Lab colours through it as LittleCMS sees them.
struct ChromaRun
{
    StrandProfilerDataProbe profiler;

    explicit ChromaRun(std::initializer_list<std::pair<const char*, const char*>> options)
    {
        for (const auto& [key, value] : options)
            profiler.SetOption(key, value);
        profiler.CalcChromaCorrection(nullptr);
    }
    HLVector Through(const HLVector& lab)
    {
        return LcmsThroughAbstract(profiler.Result(), lab, TYPE_Lab_DBL, TYPE_Lab_DBL, 1, 1);
    }
    // The Lcs chroma of the colour of Lcs chroma c at the hue after the profile, over c.
    double ChromaRatio(double c, double hueDegrees)
    {
        const double h = hueDegrees * M_PI / 180;
        const HLVector lab = HLColorConvert(kLab, HLVector(3, kLcs, 50, c * std::cos(h), c * std::sin(h)));
        const HLVector out = HLColorConvert(kLcs, HLVector(3, kLab, Through(lab).At(0), Through(lab).At(1), Through(lab).At(2)));
        return std::hypot(out.At(1), out.At(2)) / c;
    }
};

}  // namespace

TEST(StrandProfilerSmallTypes, ChromaCorrectionWithoutChangeIsTheIdentity)
{
    ChromaRun run({});
    HLICCProfile& result = run.profiler.Result();
    EXPECT_EQ(result.GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(result.GetColorSpace(), HLICCSig("Lab "));
    EXPECT_EQ(result.GetPCS(), HLICCSig("Lab "));
    ExpectColor(result.GetWhitePoint(false), kXYZ, {96.42, 100, 82.49}, 1e-3);
    EXPECT_EQ(std::string(run.profiler.GetOptions().GetString("ChromaCompressionMode").GetCString()), "1");
    EXPECT_EQ(std::string(run.profiler.GetOptions().GetString("ChromaCompressionSpace").GetCString()), "Lcs");
    EXPECT_FALSE(run.profiler.GetOptions().Contains("ChromaCompression"));
    for (const HLVector& lab : {HLVector(3, kLab, 50, 0, 0), HLVector(3, kLab, 70, 40, -30),
                                HLVector(3, kLab, 30, -20, 60), HLVector(3, kLab, 95, 2, 3)})
        ExpectColor(run.Through(lab), kLab, {lab.At(0), lab.At(1), lab.At(2)}, 0.02);
}

TEST(StrandProfilerSmallTypes, ChromaCorrectionScalesLcsChroma)
{
    ChromaRun plain({{"ChromaCompression", "-20"}, {"ChromaCompressionMode", "0"}});
    for (double hue : {20.0, 140.0, 260.0})
        for (double c : {20.0, 40.0})
            EXPECT_NEAR(plain.ChromaRatio(c, hue), 100.0 / 120, 0.01) << c << " at " << hue;
    // The default mode fades the factor in with chroma.
    ChromaRun eased({{"ChromaCompression", "-20"}});
    EXPECT_NEAR(eased.ChromaRatio(50, 60), 0.8946, 0.015);
    ChromaRun wider({{"ChromaCompression", "25"}, {"ChromaCompressionMode", "0"}});
    EXPECT_NEAR(wider.ChromaRatio(30, 200), 1.25, 0.01);
}

namespace {

// CMYK (0-100) in and out, each channel squared on its own scale; channel info 1 says so unless
// the transform is to pass as a mixing one.
class SmallTypesSquares : public HLTrafo
{
public:
    SmallTypesSquares(HLColorType type, bool perChannel) : type_(type), perChannel_(perChannel) {}
    int32_t GetSrcDim() const override { return HLColorTypeChannels(type_); }
    int32_t GetDstDim(int32_t) const override { return HLColorTypeChannels(type_); }
    HLColorType GetSrcType() const override { return type_; }
    HLColorType GetDstType(HLColorType) const override { return type_; }
    int32_t GetChannelInfo(int32_t index) override { return index == 1 && perChannel_ ? 1 : 0; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(in.GetDim(), type_);
        for (int32_t i = 0; i < in.GetDim(); ++i)
            out[i] = type_ == HLColorTypes::kLab ? in.At(i) : in.At(i) * in.At(i) / 100;
        return out;
    }

private:
    HLColorType type_;
    bool perChannel_;
};

// The CMYK colour through a device link as LittleCMS evaluates it.
HLVector LcmsThroughLink(HLICCProfile& profile, const HLVector& cmyk)
{
    const HLBytes bytes = HLWriteProfileBytes(profile);
    cmsHPROFILE link = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    EXPECT_NE(link, nullptr);
    HLVector out(4, kCMYK);
    if (!link)
        return out;
    cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                         cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    EXPECT_NE(t, nullptr);
    if (t) {
        double src[4] = {cmyk.At(0), cmyk.At(1), cmyk.At(2), cmyk.At(3)};
        double dst[4] = {0, 0, 0, 0};
        cmsDoTransform(t, src, dst, 1);
        for (int32_t i = 0; i < 4; ++i)
            out[i] = dst[i];
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(link);
    return out;
}

}  // namespace

TEST(StrandProfilerSmallTypes, LinkFromTheCallersTransform)
{
    StrandProfilerDataProbe none;
    EXPECT_EQ(Raised([&] { none.CalcLinkFromTrafo(nullptr); }).GetCode(), ArgErr);

    const HLVector in(4, kCMYK, 30, 50, 70, 10);
    for (bool perChannel : {false, true}) {
        StrandProfilerDataProbe profiler;
        profiler.SetOption("GridA2B0", "9");
        HLObjectPtr<HLTrafo> squares(new SmallTypesSquares(kCMYK, perChannel), true);
        profiler.SetTrafo(squares.Get());
        profiler.CalcLinkFromTrafo(nullptr);
        HLICCProfile& result = profiler.Result();
        EXPECT_EQ(result.GetDeviceClass(), HLICCSig("link"));
        EXPECT_NE(result.FindTag(HLICCSig("pseq"), false), nullptr);
        HLICCLutTag* a2b = SmallTypesA2B0(result);
        ASSERT_NE(a2b, nullptr);
        // Per channel the squares sit in the output curves (0-1): their middle entry is a quarter.
        HLVector mid;
        a2b->GetOutputEntry(mid, (a2b->GetOutputEntries() - 1) / 2, kCMYK, kCMYK);
        if (perChannel)
            EXPECT_NEAR(mid.At(0), 0.25, 0.01) << "output curves";
        const HLVector out = LcmsThroughLink(result, in);
        ExpectColor(out, kCMYK, {9, 25, 49, 1}, perChannel ? 0.2 : 1.5);
    }

    StrandProfilerDataProbe abstract;
    HLObjectPtr<HLTrafo> lab(new SmallTypesSquares(kLab, false), true);
    abstract.SetOption("GridA2B0", "9");
    abstract.SetTrafo(lab.Get());
    abstract.CalcLinkFromTrafo(nullptr);
    EXPECT_EQ(abstract.Result().GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(abstract.Result().GetColorSpace(), HLICCSig("Lab "));
}
