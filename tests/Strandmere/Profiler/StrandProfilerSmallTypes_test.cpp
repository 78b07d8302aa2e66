/*
 * Tests the profiler's smaller jobs: XYZ and chroma corrections, links built from a caller's
 * transform, edited and preview profiles, and the best-match report. The tests share one pattern:
 * options, data, role profiles or a transform go into a probe first, then a Calc method runs, and
 * its outcome is read from Result or from the error that Raised hands back. Corrections and links
 * are also written to bytes and evaluated by LittleCMS, so the numbers do not rest on the
 * library's own reader. Best match differs in that its report, and its failure too, come back as
 * the text of an option. Stub classes supply a transform with known answers and a filter that logs
 * its calls.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <string>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixSpectra.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfilerDataProbe.h"

namespace {

using namespace HLColorTypes;

// The white that the corrections start from, with Y = 100. Code that hands XYZ to LittleCMS must
// scale it by 0.01 first.
const HLVector kSmallTypesD50(3, kXYZ, 96.42, 100, 82.49);

// Multiplies the matrix by the colour as a column vector, so each row of m gives one output
// component. For example, a diagonal of 2, 1, 1 turns {40, 30, 20} into {80, 30, 20}. The result
// is typed kXYZ whatever the type of v.
HLVector SmallTypesApply(const HLMatrix& m, const HLVector& v)
{
    HLVector out(3, kXYZ);
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * v.At(0) + m.Get(r, 1) * v.At(1) + m.Get(r, 2) * v.At(2);
    return out;
}

// Gives null both when the tag is absent and when it is present but not a LUT tag, because
// dynamic_cast yields null in either case. Callers that need the table must check before using it.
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
    // A function that returns a value cannot use ASSERT_NE, which needs a void return. The failure
    // is recorded here and the next line falls back to an empty matrix instead of dereferencing
    // null.
    EXPECT_NE(a2b, nullptr);
    // The matrix is returned by value because the profiler that holds the profile is local and
    // ends with this call.
    return a2b ? a2b->GetMatrix() : HLMatrix();
}

// The colour through the profile's 'A2B0' as LittleCMS evaluates it (XYZ with Y = 100 both ways).
HLVector LcmsThroughAbstract(HLICCProfile& profile, const HLVector& xyz, cmsUInt32Number inFormat,
                             cmsUInt32Number outFormat, double inScale, double outScale)
{
    // LittleCMS opens the profile from this buffer, so it must stay alive until the handle is
    // closed at the end of the function.
    const HLBytes bytes = HLWriteProfileBytes(profile);
    cmsHPROFILE abst = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    EXPECT_NE(abst, nullptr);
    HLVector out(3, xyz.GetColorType());
    // This return comes before any other handle is created, so there is nothing to close on this
    // path.
    if (!abst)
        return out;
    // The abstract profile maps one connection space to itself, so the chain needs the same kind
    // of profile at both ends: XYZ for TYPE_XYZ_DBL, otherwise Lab. The null white point makes
    // LittleCMS use D50 for the Lab profiles. The choice looks at inFormat alone, so outFormat has
    // to name the same space.
    cmsHPROFILE in = inFormat == TYPE_XYZ_DBL ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr);
    cmsHPROFILE outProfile = inFormat == TYPE_XYZ_DBL ? cmsCreateXYZProfile() : cmsCreateLab4Profile(nullptr);
    cmsHPROFILE chain[3] = {in, abst, outProfile};
    // Without these flags LittleCMS may replace the pipeline with a resampled one or reuse the
    // last pixel. With them the profile's own stages are evaluated, which the tight tolerances of
    // the callers depend on.
    cmsHTRANSFORM t = cmsCreateMultiprofileTransform(chain, 3, inFormat, outFormat, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    EXPECT_NE(t, nullptr);
    if (t) {
        // LittleCMS takes XYZ doubles with Y = 1 for white, so XYZ callers pass 0.01 in and 100
        // out: 96.42 goes in as 0.9642. Lab doubles are already in their natural range and use a
        // scale of 1.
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
    // The class is abstract and both sides are XYZ. The space matters, since the matrix of an
    // 'mft2' table takes effect only when its input is XYZ.
    EXPECT_EQ(result.GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(result.GetColorSpace(), HLICCSig("XYZ "));
    EXPECT_EQ(result.GetPCS(), HLICCSig("XYZ "));
    ExpectColor(result.GetWhitePoint(false), kXYZ, {96.42, 100, 82.49}, 1e-3);
    HLICCLutTag* a2b = SmallTypesA2B0(result);
    ASSERT_NE(a2b, nullptr);
    EXPECT_EQ(a2b->GetType(), HLICCSig("mft2"));
    // Two nodes per axis are enough for a table that is linear, as the correction itself is
    // carried by the matrix.
    EXPECT_EQ(a2b->GetGridPoints(), 2);
    EXPECT_TRUE(a2b->GetMatrix().IsIdentity(1e-6));
    // The run writes the defaults it used back into the options as the text "0". The two options
    // checked after the loop have no such default and stay absent when the caller did not set
    // them.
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
    // The temperature option is an offset from the 5000 K of the starting white: 5000 + 1500 =
    // 6500, so the D50 white must land on the white computed for 6500 K.
    const HLVector d65 = HLTemperatureToXYZ(6500);
    const HLMatrix warm = CorrectionMatrix({{"CorrectionTemperature", "1500"}});
    ExpectColor(SmallTypesApply(warm, kSmallTypesD50), kXYZ, {d65.At(0), d65.At(1), d65.At(2)}, 0.01);
    // A decimal comma reads as a point.
    const HLMatrix comma = CorrectionMatrix({{"CorrectionTemperature", "1500,0"}});
    EXPECT_NEAR(comma.Get(0, 0), warm.Get(0, 0), 1e-9);
    // With CorrectionOptions at 1 the matrix runs the other way, so the same 1500 now carries the
    // 6500 K white back to D50.
    const HLMatrix back = CorrectionMatrix({{"CorrectionTemperature", "1500"}, {"CorrectionOptions", "1"}});
    ExpectColor(SmallTypesApply(back, d65), kXYZ, {96.42, 100, 82.49}, 0.01);

    // A value of 100 raises X and Z by 1.6 % and leaves Y alone: 96.42 * 1.016 = 97.963 and 82.49
    // * 1.016 = 83.810.
    const HLMatrix tint = CorrectionMatrix({{"CorrectionGreenPurple", "100"}});
    ExpectColor(SmallTypesApply(tint, kSmallTypesD50), kXYZ, {97.963, 100, 83.810}, 0.01);
}

TEST(StrandProfilerSmallTypes, CorrectionPrimariesKeepTheWhite)
{
    for (const char* key : {"CorrectionRedHue", "CorrectionGreenChroma", "CorrectionBlueHue"}) {
        const HLMatrix m = CorrectionMatrix({{key, "10"}});
        // An option that had no effect would give the identity, which also keeps the white. This
        // check rules that out, so the white test below means something.
        EXPECT_FALSE(m.IsIdentity(1e-3)) << key;
        ExpectColor(SmallTypesApply(m, kSmallTypesD50), kXYZ, {96.42, 100, 82.49}, 0.01);
    }
}

TEST(StrandProfilerSmallTypes, CorrectionExtraMatrix)
{
    // The text holds the nine elements of a 3x3 matrix. With the other corrections left at zero,
    // the stored matrix must equal it: 2, 1, 1 on the diagonal and 0 elsewhere.
    const HLMatrix m = CorrectionMatrix({{"CorrectionXYZMatrix", "2 0 0 0 1 0 0 0 1"}});
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), r == c ? (r == 0 ? 2 : 1) : 0, 1e-6) << r << c;

    StrandProfilerDataProbe shortText;
    // Three numbers where nine are needed is a format error, not a matrix padded with defaults.
    shortText.SetOption("CorrectionXYZMatrix", "1 2 3");
    EXPECT_EQ(Raised([&] { shortText.CalcCorrection(nullptr); }).GetCode(), FormatErr);
    StrandProfilerDataProbe singular;
    // The middle row is all zeros, so the determinant is 0 and no inverse exists.
    // CorrectionOptions at 1 asks for the reverse direction, which needs that inverse; the test
    // requires an error but does not fix its code.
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
    // The second colour is not neutral, so an error that happens to cancel out on the white still
    // shows. Agreement with the bare matrix also proves that the curves and grid around it change
    // nothing beyond the tolerance.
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

    // The calculation runs in the constructor, so the options must all be passed in here and
    // Through can be called straight away.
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
        // Through is evaluated once for each component, and each call writes and opens the profile
        // again. That costs time but gives the same colour, since the profile does not change in
        // between.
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
    // The mode and space defaults are stored in the options after the run, while the amount itself
    // stays absent when it was not given.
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
    // A negative amount divides: -20 gives 100 / 120 = 0.833, so chroma 40 becomes about 33.3. A
    // positive amount multiplies, as the 25 further down gives 1.25. In mode 0 the ratio does not
    // depend on hue or chroma, which is why several of both are tried.
    for (double hue : {20.0, 140.0, 260.0})
        for (double c : {20.0, 40.0})
            EXPECT_NEAR(plain.ChromaRatio(c, hue), 100.0 / 120, 0.01) << c << " at " << hue;
    // The default mode fades the factor in with chroma.
    ChromaRun eased({{"ChromaCompression", "-20"}});
    // At chroma 50 the eased ratio lies between no change (1) and the full factor (0.833), because
    // the factor is only partly faded in.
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
    // Only index 1 with perChannel set answers 1. This is how the same squares can be offered once
    // as independent channels and once as a transform that might mix them.
    int32_t GetChannelInfo(int32_t index) override { return index == 1 && perChannel_ ? 1 : 0; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(in.GetDim(), type_);
        // CMYK values are squared on the 0-100 scale, so 50 gives 50 * 50 / 100 = 25. Lab passes
        // through unchanged, which makes the Lab variant an identity.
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
    // A device link already contains both ends of the conversion, so the output profile is null.
    // Ink doubles run from 0 to 100 in LittleCMS, the same range as the colours here, so no
    // scaling is needed.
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
    // No transform has been set, and there is nothing to build a link from, so the run must end in
    // ArgErr.
    EXPECT_EQ(Raised([&] { none.CalcLinkFromTrafo(nullptr); }).GetCode(), ArgErr);

    const HLVector in(4, kCMYK, 30, 50, 70, 10);
    // Both passes use the same arithmetic and expect the same colours. What differs is where the
    // profile may keep the squares: in curves for independent channels, or in the grid otherwise.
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
        // The index is the middle of the curve, rounded down for an even count. With 256 entries
        // it is 127, where the input is 0.498 and the square 0.248, still within 0.01 of a
        // quarter.
        a2b->GetOutputEntry(mid, (a2b->GetOutputEntries() - 1) / 2, kCMYK, kCMYK);
        if (perChannel)
            EXPECT_NEAR(mid.At(0), 0.25, 0.01) << "output curves";
        const HLVector out = LcmsThroughLink(result, in);
        // The squares of 30, 50, 70 and 10 are 9, 25, 49 and 1. The looser limit allows for a
        // curve held in a coarse grid: nine even nodes lie 12.5 apart, and a straight line between
        // 25 and 37.5 gives 9.375 at 30 instead of 9. Curves have far more entries, so 0.2 is
        // enough there.
        ExpectColor(out, kCMYK, {9, 25, 49, 1}, perChannel ? 0.2 : 1.5);
    }

    StrandProfilerDataProbe abstract;
    // Lab on both sides makes the result an abstract profile instead of a device link.
    HLObjectPtr<HLTrafo> lab(new SmallTypesSquares(kLab, false), true);
    abstract.SetOption("GridA2B0", "9");
    abstract.SetTrafo(lab.Get());
    abstract.CalcLinkFromTrafo(nullptr);
    EXPECT_EQ(abstract.Result().GetDeviceClass(), HLICCSig("abst"));
    EXPECT_EQ(abstract.Result().GetColorSpace(), HLICCSig("Lab "));
}

namespace {

// A profiler whose profile filter only records what it is asked to do.
class SmallTypesFilterSpy : public HLFilterICCProfile
{
public:
    // Keeps a reference to the caller's string, so that string has to outlive the spy.
    explicit SmallTypesFilterSpy(std::string& log) : log_(log) {}
    void FilterTagCurves(uint32_t signature, bool inputSide) override
    {
        log_ += "curves " + Name(signature) + (inputSide ? " in; " : " out; ");
    }
    void FilterTagGrid(uint32_t signature, bool throughCurves, HLProgress*) override
    {
        log_ += "grid " + Name(signature) + (throughCurves ? " through; " : "; ");
    }

private:
    static std::string Name(uint32_t s)
    {
        // Spells the signature with its highest byte first, so 0x41324230 becomes "A2B0".
        return {char(s >> 24), char(s >> 16), char(s >> 8), char(s)};
    }
    std::string& log_;
};

// Replaces the profiler's filter through MakeProfileFilter. With spy on, the calls end up in log
// and no table is changed; with spy off, the base class supplies the real filter. Set spy before
// the calculation, as it is read when the filter is made.
class SmallTypesEditProbe : public StrandProfilerDataProbe
{
public:
    std::string log;
    bool spy = true;

protected:
    HLFilterICCProfile* MakeProfileFilter() override
    {
        return spy ? new SmallTypesFilterSpy(log) : StrandProfilerDataProbe::MakeProfileFilter();
    }
};

// Paper, the four solids and a few mixtures of CMYK (0-100).
HLMatrix SmallTypesCMYKChart()
{
    const double values[][4] = {{0, 0, 0, 0},    {100, 0, 0, 0}, {0, 100, 0, 0},  {0, 0, 100, 0},
                                {0, 0, 0, 100},  {50, 50, 0, 0}, {0, 50, 50, 0},  {50, 0, 50, 0},
                                {30, 30, 30, 0}, {0, 0, 0, 50},  {70, 20, 10, 20}, {100, 100, 100, 100}};
    const int32_t n = static_cast<int32_t>(sizeof values / sizeof values[0]);
    HLMatrix device(4, n, kCMYK);
    for (int32_t j = 0; j < n; ++j)
        for (int32_t c = 0; c < 4; ++c)
            device.GetRef(c, j) = values[j][c];
    return device;
}

}  // namespace

TEST(StrandProfilerSmallTypes, EditProfileFiltersTheChosenTables)
{
    SmallTypesEditProbe none;
    EXPECT_EQ(Raised([&] { none.CalcEditProfile(nullptr); }).GetCode(), ArgErr);

    HLObjectPtr<HLICCProfile> source = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> model(new HLDefaultColorTrafo(kCMYK, kLab), true);
    SmallTypesEditProbe profiler;
    ASSERT_EQ(profiler.SetRoleProfile("SrcProfile", source.Get()), 0);
    profiler.SetTrafo(model.Get());
    // Mode 5 leads to an input-side curve pass and a grid pass through the curves, mode 2 to an
    // output-side curve pass only. The log is compared as a whole, so a changed order or a call
    // for a table without a mode fails as well.
    profiler.SetOption("A2B0EditMode", "5");
    profiler.SetOption("B2A1EditMode", "2");
    profiler.CalcEditProfile(nullptr);
    EXPECT_EQ(profiler.log, "curves A2B0 in; grid A2B0 through; curves B2A1 out; ");
    EXPECT_EQ(profiler.Result().GetDescription(), source->GetDescription());

    // The real filter skips the tables a matrix profile lacks.
    SmallTypesEditProbe real;
    real.spy = false;
    HLObjectPtr<HLICCProfile> matrix = HLMakeMatrixFixture(HLICCSig("mntr"));
    real.SetRoleProfile("SrcProfile", matrix.Get());
    HLObjectPtr<HLTrafo> rgb(new HLDefaultColorTrafo(kRGB, kLab), true);
    real.SetTrafo(rgb.Get());
    for (const char* key : {"A2B0EditMode", "A2B1EditMode", "B2A1EditMode"})
        real.SetOption(key, "7");
    EXPECT_NO_THROW(real.CalcEditProfile(nullptr));
    // The missing table is neither created nor reported as an error, and the equal tag count shows
    // that nothing else was added or dropped.
    EXPECT_EQ(SmallTypesA2B0(real.Result()), nullptr);
    EXPECT_EQ(real.Result().GetTagCount(), matrix->GetTagCount());
}

TEST(StrandProfilerSmallTypes, EditProfileRefusesMeasurementsOfAnotherDeviceSpace)
{
    SmallTypesEditProbe profiler;
    profiler.spy = false;
    HLObjectPtr<HLICCProfile> source = HLMakePrinterFixture();
    profiler.SetRoleProfile("SrcProfile", source.Get());
    // The transform takes three RGB channels while the printer profile has four. The run must
    // refuse the pair, and its message has to give both counts so the user can see the mismatch.
    HLObjectPtr<HLTrafo> rgb(new HLDefaultColorTrafo(kRGB, kLab), true);
    profiler.SetTrafo(rgb.Get());
    profiler.SetOption("A2B1EditMode", "4");
    const HLError error = Raised([&] { profiler.CalcEditProfile(nullptr); });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_EQ(error.GetLine(), 1321);
    EXPECT_NE(std::string(error.GetText()).find("3 device channels, the profile to edit 4"), std::string::npos)
        << error.GetText();
}

TEST(StrandProfilerSmallTypes, EditProfileEmbedsPreparedData)
{
    const HLMatrix device = SmallTypesCMYKChart();
    const HLMatrix measured = HLColorConvertMatrix(kLab, device);
    // The 'targ' tag holds the embedded data. Value 4 must produce it and value 1 must not, so the
    // comparison with "4" states the expected presence for both passes.
    for (const char* save : {"4", "1"}) {
        SmallTypesEditProbe profiler;
        profiler.SetRoleProfile("SrcProfile", HLMakePrinterFixture().Get());
        profiler.SetData(device, measured);
        profiler.SetOption("SaveProfilerData", save);
        profiler.CalcEditProfile(nullptr);
        EXPECT_EQ(profiler.Result().FindTag(HLICCSig("targ"), false) != nullptr, std::string(save) == "4") << save;
    }
}

namespace {

// Keeps empty parts, including one after a trailing separator: "a\tb\t" gives "a", "b" and "". The
// column and line counts in the report test depend on that, and an empty text gives one empty
// part.
std::vector<std::string> SmallTypesSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A best-match run against the fixture printer; the measurements are the fixture's own colours,
// spectral when asked, with cyan printed at a strength.
std::string SmallTypesBestMatch(bool withReference, bool spectral, double cyanStrength)
{
    HLObjectPtr<HLICCProfile> fixture = HLMakePrinterFixture();
    HLObjectPtr<HLTrafo> trafo(fixture->CreateDeviceToPCSTrafo(3, -3, nullptr), true);
    const HLMatrix device = SmallTypesCMYKChart();
    HLMatrix measured = trafo->DoTrafoMatrix(device, nullptr);
    if (spectral) {
        // The colours are turned into reflectance spectra first, because the weaker cyan is made
        // by mixing spectra. Only column 1 is replaced: solid cyan is mixed with the paper at
        // cyanStrength, and the other patches keep the fixture's values.
        measured = HLColorConvertMatrix(kRefl, measured);
        const HLVector paper = measured.GetCol(0);
        measured.SetCol(1, HLMixSpectra(measured.GetCol(1), paper, cyanStrength, 2));
    }
    StrandProfilerDataProbe profiler;
    if (withReference)
        profiler.SetRoleProfile("RefProfile", fixture.Get());
    profiler.SetData(device, measured);
    // Asking for this option runs the calculation and returns the report as text, so the data and
    // reference profile must be set before it.
    return profiler.GetOption("CalcBestMatch", "", false).GetCString();
}

}  // namespace

TEST(StrandProfilerSmallTypes, BestMatchReport)
{
    const std::string failed = SmallTypesBestMatch(false, false, 1);
    // Without a reference profile the failure arrives as text, not as an exception. rfind with
    // position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(failed.rfind("Error = Error=20 (", 0), 0u) << failed;

    const std::string report = SmallTypesBestMatch(true, false, 1);
    const std::vector<std::string> lines = SmallTypesSplit(report, '\n');
    // One header and one line for each of the four inks. A trailing newline would add an empty
    // sixth part.
    ASSERT_EQ(lines.size(), 5u) << report;
    EXPECT_NE(report.back(), '\n');
    const std::vector<std::string> header = SmallTypesSplit(lines[0], '\t');
    ASSERT_EQ(header.size(), 15u);
    EXPECT_EQ(header[0], "Channel");
    EXPECT_EQ(header[1], "Reference_L");
    EXPECT_EQ(header[7], "Current_Density");
    EXPECT_EQ(header[9], "BestMatch(%)");
    EXPECT_EQ(header[14], "BestMatch_dE76");
    for (int32_t i = 1; i < 5; ++i) {
        const std::vector<std::string> f = SmallTypesSplit(lines[i], '\t');
        ASSERT_EQ(f.size(), 15u) << lines[i];
        EXPECT_EQ(f[0], std::to_string(i - 1));
        // The measurements are the reference's own: nothing to improve.
        EXPECT_EQ(f[9], "100.00") << lines[i];
        // Columns 1-3 hold the reference colour, 4-6 the current one and 10-12 the best match.
        // They are compared as printed text, so all three must agree to the last digit shown.
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(f[1 + k], f[4 + k]) << lines[i];
            EXPECT_EQ(f[4 + k], f[10 + k]) << lines[i];
        }
        EXPECT_EQ(f[7], f[13]);
        EXPECT_EQ(f[8], "0.00");
    }

    // Cyan printed at 80 % of its strength takes 125 % to match.
    const std::vector<std::string> weak = SmallTypesSplit(SmallTypesBestMatch(true, true, 0.8), '\n');
    ASSERT_EQ(weak.size(), 5u);
    const std::vector<std::string> cyan = SmallTypesSplit(weak[1], '\t');
    ASSERT_EQ(cyan.size(), 15u);
    EXPECT_NEAR(std::stod(cyan[9]), 125, 1) << weak[1];
    EXPECT_LT(std::stod(cyan[14]), std::stod(cyan[8]));
}

TEST(StrandProfilerSmallTypes, PreviewOfAPrinterProfile)
{
    StrandProfilerDataProbe none;
    EXPECT_EQ(Raised([&] { none.CalcPreviewProfile(nullptr); }).GetCode(), ArgErr);

    // The preview of an output profile is an RGB output profile that sends a colour through the
    // printer: its B2A1 and A2B1 round trip gives what the printer's own round trip gives.
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    StrandProfilerDataProbe profiler;
    ASSERT_EQ(profiler.SetRoleProfile("SrcProfile", printer.Get()), 0);
    profiler.CalcPreviewProfile(nullptr);
    const HLICCProfile& preview = profiler.Result();
    // The source has four channels, so an RGB result shows that the preview has a device space of
    // its own and is not a copy of the printer profile.
    EXPECT_EQ(preview.GetColorSpace(), kRGB);
    EXPECT_EQ(preview.GetDeviceClass(), HLICCSig("prtr"));
    EXPECT_NE(preview.FindTag(HLICCSig("A2B1"), false), nullptr);
    EXPECT_NE(preview.FindTag(HLICCSig("B2A1"), false), nullptr);
}
