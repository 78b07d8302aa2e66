/*
 * Drives a profiler's measurement corrections, illuminant adaptation, compression and adaptation
 * profile through a test probe and compares colours before and after. Matrices hold one patch per
 * column and one channel per row, so device and measured columns of equal index belong together.
 * Options are set as text before the call that reads them. The corrections rewrite the measured
 * matrix in place, which is why tests keep an untouched copy to compare with. Small helpers build
 * a four-patch Lab chart, take out one column and apply a returned 3x3 matrix to XYZ, so that
 * expectations are worked out apart from the profiler.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/StrandProfilerDataProbe.h"

namespace {

using namespace HLColorTypes;

// Four CMYK patches: paper, cyan, magenta and black, measured as Lab.
void CorrectionsTestChart(HLMatrix& device, HLMatrix& measured)
{
    // Both tables are listed patch by patch, while the matrices want patches as columns; the loops
    // below therefore swap the indices. Column 0 is the paper and column 3 is black, which later
    // tests rely on.
    const double values[4][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 100}};
    const double labs[4][3] = {{93, 1, -4}, {55, -37, -50}, {48, 74, -3}, {16, 0, 0}};
    device = HLMatrix(4, 4, kCMYK);
    measured = HLMatrix(3, 4, kLab);
    for (int32_t j = 0; j < 4; ++j) {
        for (int32_t i = 0; i < 4; ++i)
            device.GetRef(i, j) = values[j][i];
        for (int32_t i = 0; i < 3; ++i)
            measured.GetRef(i, j) = labs[j][i];
    }
}

// Takes the colour type along with the values, so that HLColorConvert knows what it converts from.
HLVector CorrectionsColumn(const HLMatrix& m, int32_t column)
{
    HLVector v(m.GetHeight(), m.GetColorType());
    for (int32_t i = 0; i < m.GetHeight(); ++i)
        v[i] = m.Get(i, column);
    return v;
}

// The illuminant of a text as XYZ with Y = 100.
HLVector CorrectionsIlluminant(const char* text)
{
    HLVector xyz = HLColorConvert(kXYZ, HLParseColor(kEmis, text, false));
    // Divides by Y, so the text must name an illuminant with luminance; the tests here pass "A".
    const double scale = 100 / xyz.At(1);
    for (int32_t i = 0; i < 3; ++i)
        xyz[i] *= scale;
    return xyz;
}

// Multiplies row by row and labels the result XYZ, so both the matrix and the vector must be meant
// for XYZ, not Lab.
HLVector CorrectionsApply(const HLMatrix& m, const HLVector& v)
{
    HLVector out(3, kXYZ);
    for (int32_t r = 0; r < 3; ++r)
        out[r] = m.Get(r, 0) * v.At(0) + m.Get(r, 1) * v.At(1) + m.Get(r, 2) * v.At(2);
    return out;
}

}  // namespace

TEST(StrandProfilerCorrections, AdaptationMethodFromText)
{
    StrandProfilerDataProbe profiler;
    // Matching ignores case, and "Wrong von Kries" must give 0 although it also contains the name
    // that gives 1. Empty and unknown texts fall back to the second argument, here 2.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"Wrong von Kries", 0}, {"von kries", 1}, {"CAT02", 4}, {"bradford", 2}, {"LMS", 3}, {"", 2}, {"other", 2}};
    for (const auto& [text, code] : cases) {
        profiler.SetOption("AdaptationType", text);
        EXPECT_EQ(profiler.GetAdaptationMethod("AdaptationType", 2), code) << text;
    }
    profiler.SetOption("AdaptationType", "");
    // Bradford is 2 as well, so a fallback of 2 could be mistaken for a match. With 7 the result
    // can come from the argument alone.
    EXPECT_EQ(profiler.GetAdaptationMethod("AdaptationType", 7), 7);
}

TEST(StrandProfilerCorrections, MeasurementCorrectionStepsInOrder)
{
    HLMatrix device, lab;
    CorrectionsTestChart(device, lab);
    // Has the same four patches as the Lab chart but a spectral colour type. Its values are not
    // set, because its cases look at the step log and not at colours.
    const HLMatrix spectra(36, 4, kRefl);
    struct Case
    {
        const char* option;
        const HLMatrix* measured;
        std::string log;
    };
    // The same option can give different steps for Lab and for spectra: "7" logs P between S2 and
    // S3 for Lab but leaves P out for spectra, and "8" on spectra logs nothing. Several numbers in
    // one text, as in "8 16", are combined.
    const std::vector<Case> cases = {{"7", &lab, "S2 P S3 "},  {"7", &spectra, "S2 S3 "}, {"8 16", &lab, "M S3 "},
                                     {"8", &spectra, ""},       {"0", &lab, ""},          {"", &lab, ""}};
    for (const Case& c : cases) {
        // A new probe per case starts with an empty log; the measurements are copied because the
        // cases share one chart.
        StrandProfilerDataProbe profiler;
        profiler.logSteps = true;
        profiler.SetOption("MeasurementCorrection", c.option);
        HLMatrix measured(*c.measured);
        profiler.CorrectMeasurement(device, measured, nullptr);
        EXPECT_EQ(profiler.log, c.log) << c.option;
    }

    // Two passes: the outer progress has reached the first pass's end when the second begins.
    StrandProfilerDataProbe profiler;
    profiler.logSteps = true;
    HLProgressEx outer;
    // The probe gets the same progress object that is passed to CorrectMeasurement, so it can note
    // how far the outer progress is when a step is called.
    profiler.outer = &outer;
    profiler.SetOption("MeasurementCorrection", "1 16");
    HLMatrix measured(lab);
    profiler.CorrectMeasurement(device, measured, &outer);
    EXPECT_EQ(profiler.log, "S2 S3 ");
    // Stops the test here on a wrong count, since the next lines index both entries.
    ASSERT_EQ(profiler.progressAtCall.size(), 2u);
    EXPECT_DOUBLE_EQ(profiler.progressAtCall[0], 0);
    // Two passes share the range equally, so the first covers 0 to 0.5 and the second 0.5 to 1.
    EXPECT_DOUBLE_EQ(profiler.progressAtCall[1], 0.5);
    EXPECT_DOUBLE_EQ(outer.GetProgress(), 1);
}

TEST(StrandProfilerCorrections, HalfSmoothingAveragesWithTheInput)
{
    // A smoothing that moves every L* by +4: half smoothing moves it by +2.
    class ShiftProbe : public StrandProfilerDataProbe
    {
    protected:
        // Stands in for the real smoothing with a known shift. It changes a copy, so the caller
        // still has the input to average with.
        HLMatrix SmoothMeasurements(int32_t, const HLMatrix&, const HLMatrix& measured, HLProgress*) override
        {
            HLMatrix out(measured);
            for (int32_t j = 0; j < out.GetWidth(); ++j)
                out.GetRef(0, j) += 4;
            return out;
        }
    };
    HLMatrix device, measured;
    CorrectionsTestChart(device, measured);
    const HLMatrix before(measured);
    ShiftProbe profiler;
    profiler.SetOption("MeasurementCorrection", "2");
    profiler.CorrectMeasurement(device, measured, nullptr);
    for (int32_t j = 0; j < 4; ++j) {
        // For the paper, smoothing gives 97 from 93, and the mean of both is 95. The b* values are
        // equal in both inputs, so their mean must not move.
        EXPECT_NEAR(measured.Get(0, j), before.Get(0, j) + 2, 1e-9);
        EXPECT_NEAR(measured.Get(2, j), before.Get(2, j), 1e-9);
    }
}

TEST(StrandProfilerCorrections, ChartStepsRunOnAChartWithoutCorners)
{
    HLMatrix device, measured;
    CorrectionsTestChart(device, measured);
    const HLMatrix before = measured;
    StrandProfilerDataProbe profiler;
    profiler.SetOption("MeasurementCorrection", "1");
    // The chart lacks corners: the sample model completes them with a fitted ink model.
    profiler.CorrectMeasurement(device, measured, nullptr);
    // The completed corners must not end up in the result: the measurements still need one column
    // per device patch. Beyond that, the values are only required to be finite.
    ASSERT_EQ(measured.GetWidth(), before.GetWidth());
    EXPECT_EQ(measured.GetColorType(), before.GetColorType());
    for (int32_t j = 0; j < measured.GetWidth(); ++j)
        for (int32_t i = 0; i < measured.GetHeight(); ++i)
            EXPECT_TRUE(std::isfinite(measured.Get(i, j))) << i << " " << j;
}

TEST(StrandProfilerCorrections, WhitePointCorrectionMovesThePaper)
{
    HLMatrix device, original;
    CorrectionsTestChart(device, original);
    {
        StrandProfilerDataProbe profiler;
        profiler.SetOption("WhiteXYZCorrection", "95 2 -3 Lab");
        HLMatrix measured(original);
        // Scaling Y by one factor multiplies L* + 16 by 111/109 when the paper goes from 93 to 95.
        // Black would thus go from 16 to about 16.6, which passes the 0.1 threshold below and
        // stays far from the target.
        profiler.CorrectWhitePoint(device, measured);
        EXPECT_EQ(measured.GetColorType(), kLab);
        ExpectColor(CorrectionsColumn(measured, 0), kLab, {95, 2, -3}, 0.01);
        // The other patches move by the same scaling, not onto the target.
        EXPECT_GT(std::fabs(measured.Get(0, 3) - original.Get(0, 3)), 0.1);
    }
    {
        StrandProfilerDataProbe profiler;
        // Without a colour space name the three numbers are read as XYZ, so the paper is compared
        // in XYZ.
        profiler.SetOption("WhiteXYZCorrection", "90 95 80");
        HLMatrix measured(original);
        profiler.CorrectWhitePoint(device, measured);
        ExpectColor(HLColorConvert(kXYZ, CorrectionsColumn(measured, 0)), kXYZ, {90, 95, 80}, 0.01);
    }
    {
        StrandProfilerDataProbe profiler;
        profiler.SetOption("WhiteXYZCorrection", "95 2 -3 Lab");
        profiler.SetOption("MeasurementScaling", "abc");
        HLMatrix measured(original);
        EXPECT_EQ(Raised([&] { profiler.CorrectWhitePoint(device, measured); }).GetCode(), ArgErr);
        // The same probe and matrix are used again after the error; replacing the bad option is
        // enough for the paper to reach its target.
        profiler.SetOption("MeasurementScaling", "ISO 13655");
        profiler.CorrectWhitePoint(device, measured);
        ExpectColor(CorrectionsColumn(measured, 0), kLab, {95, 2, -3}, 0.05);
    }
}

TEST(StrandProfilerCorrections, ChromaticAdaptationOnTheMatrixPath)
{
    HLMatrix device, original;
    CorrectionsTestChart(device, original);
    StrandProfilerDataProbe profiler;
    profiler.SetOption("SrcIllumination", "D50");
    HLMatrix measured(original);
    HLMatrix adaptation;
    profiler.AdaptIllumination(device, measured, adaptation);
    // A width of 0 tells the caller that no adaptation took place. The colours are unchanged too,
    // so the second call below can start from the same matrix.
    EXPECT_EQ(adaptation.GetWidth(), 0);
    for (int32_t j = 0; j < 4; ++j)
        EXPECT_EQ(measured.Get(0, j), original.Get(0, j));

    profiler.SetOption("SrcIllumination", "A");
    profiler.SetOption("DstIllumination", "D50");
    profiler.SetOption("AdaptationType", "Bradford");
    profiler.AdaptIllumination(device, measured, adaptation);
    ASSERT_EQ(adaptation.GetHeight(), 3);
    ASSERT_EQ(adaptation.GetWidth(), 3);
    // There by Bradford and back by XYZ scaling: the source white stays where it was, and the
    // matrix is no identity.
    const HLVector s = CorrectionsIlluminant("A");
    // An identity matrix would also keep this white in place, so the next check looks at two
    // off-diagonal entries. These are zero for an identity and for plain XYZ scaling, but not once
    // Bradford has mixed the channels.
    ExpectColor(CorrectionsApply(adaptation, s), kXYZ, {s.At(0), s.At(1), s.At(2)}, 1e-6);
    EXPECT_GT(std::fabs(adaptation.Get(0, 2)) + std::fabs(adaptation.Get(2, 0)), 1e-3);
    // The colours went through the same matrix.
    EXPECT_EQ(measured.GetColorType(), kLab);
    for (int32_t j = 0; j < 4; ++j) {
        // The matrix acts on XYZ, so the Lab original is converted first, and both sides are
        // compared there.
        const HLVector expected = CorrectionsApply(adaptation, HLColorConvert(kXYZ, CorrectionsColumn(original, j)));
        const HLVector got = HLColorConvert(kXYZ, CorrectionsColumn(measured, j));
        ExpectColor(got, kXYZ, {expected.At(0), expected.At(1), expected.At(2)}, 1e-6);
    }
}

TEST(StrandProfilerCorrections, IlluminantWithoutLuminanceIsRefused)
{
    HLMatrix device, original;
    CorrectionsTestChart(device, original);
    for (const char* text : {"0 0 0", "not an illuminant"}) {
        // The source is valid, so the error must come from the destination text: one has no
        // luminance to normalise by, the other names no illuminant.
        StrandProfilerDataProbe profiler;
        profiler.SetOption("SrcIllumination", "D50");
        profiler.SetOption("DstIllumination", text);
        HLMatrix measured(original);
        HLMatrix adaptation;
        EXPECT_EQ(Raised([&] { profiler.AdaptIllumination(device, measured, adaptation); }).GetCode(), ArgErr)
            << text;
        // The refusal must come before any colour is written, hence the exact comparison.
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_EQ(measured.Get(i, j), original.Get(i, j));
    }
}

TEST(StrandProfilerCorrections, BrightenerCorrectionNeedsAStrength)
{
    HLMatrix device, original;
    CorrectionsTestChart(device, original);
    StrandProfilerDataProbe profiler;
    HLMatrix measured(original);
    // With no strength set, the call must leave the paper's b* at exactly -4.
    profiler.CorrectBrightener(device, measured);
    EXPECT_EQ(measured.Get(2, 0), original.Get(2, 0));
    profiler.SetOption("BrightenerCorrection", "1");
    profiler.CorrectBrightener(device, measured);
    // The bluish paper moves towards neutral.
    EXPECT_GT(HLColorConvert(kLab, CorrectionsColumn(measured, 0)).At(2), original.Get(2, 0));
}

TEST(StrandProfilerCorrections, MeasurementCompression)
{
    StrandProfilerDataProbe profiler;
    profiler.SetOption("MeasurementCompression", "10");
    HLMatrix twoChannels(2, 2, 0);
    HLMatrix measured(3, 2, kLab);
    measured.GetRef(0, 0) = 50;
    const HLMatrix before(measured);
    // The option is set, so it is the two-channel device data that makes the call return 0 and
    // leave values and colour type alone.
    EXPECT_EQ(profiler.CompressMeasurement(twoChannels, measured), 0);
    EXPECT_EQ(measured.Get(0, 0), before.Get(0, 0));
    EXPECT_EQ(measured.GetColorType(), kLab);

    // RGB cube corners measured as a plain RGB-to-Lab conversion.
    HLMatrix rgb(3, 8, kRGB);
    // The bits of the column number switch the channels: column 1 is red, column 6 (binary 110)
    // has green and blue on, and column 7 is white.
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 3; ++i)
            rgb.GetRef(i, j) = (j >> i) & 1 ? 255 : 0;
    HLMatrix lab = HLColorConvertMatrix(kLab, rgb);
    const HLMatrix original(lab);
    profiler.CompressMeasurement(rgb, lab);
    // Compression changes the colour type of the matrix it is given, so the red patch is converted
    // back to Lab before its chroma is compared.
    EXPECT_EQ(lab.GetColorType(), kLcs);
    ASSERT_EQ(lab.GetWidth(), 8);
    // Red (column 1) loses chroma towards the grey of its mean.
    const HLVector red = HLColorConvert(kLab, CorrectionsColumn(lab, 1));
    const HLVector redBefore = CorrectionsColumn(original, 1);
    EXPECT_LT(std::hypot(red.At(1), red.At(2)), std::hypot(redBefore.At(1), redBefore.At(2)) - 1);
}

TEST(StrandProfilerCorrections, AdaptationProfileType)
{
    const HLVector d50(3, kXYZ, 96.42, 100, 82.49);
    const HLVector d65(3, kXYZ, 95.047, 100, 108.883);
    for (const HLVector* deviceWhite : {&d50, &d65}) {
        StrandProfilerDataProbe profiler;
        HLMatrix device(3, 2, kXYZ), measured(3, 2, kXYZ);
        // Column 1 is the white on both sides. The dark column has Y = 20 for the device but 30
        // measured, so a ratio taken from it would be 1.5 instead of 1.
        for (int32_t i = 0; i < 3; ++i) {
            device.GetRef(i, 0) = deviceWhite->At(i) * 0.2;
            device.GetRef(i, 1) = deviceWhite->At(i);
            measured.GetRef(i, 0) = d50.At(i) * 0.3;
            measured.GetRef(i, 1) = d50.At(i);
        }
        profiler.SetData(device, measured);
        profiler.SetOption("ProfileType", "Adaptation");
        profiler.CalcAdaptation(nullptr);
        HLICCProfile& result = profiler.Result();
        EXPECT_EQ(result.GetDeviceClass(), HLICCSig("abst"));
        EXPECT_EQ(result.GetPCS(), HLICCSig("XYZ "));
        EXPECT_EQ(result.GetColorSpace(), HLICCSig("XYZ "));
        ExpectColor(result.GetWhitePoint(false), kXYZ, {96.42, 100, 82.49}, 0.01);
        // The cast gives null for a missing tag or one of another kind, and the assertion stops
        // the test before it is dereferenced.
        auto* a2b = dynamic_cast<HLICCLutTag*>(result.FindTag(HLICCSig("A2B0"), false));
        ASSERT_NE(a2b, nullptr);
        EXPECT_EQ(a2b->GetType(), HLICCSig("mft2"));
        EXPECT_EQ(a2b->GetGridPoints(), 2);
        const HLMatrix e = a2b->GetMatrix();
        // D50 stays D50 whatever the device white: the chain ends on the measured white.
        ExpectColor(CorrectionsApply(e, d50), kXYZ, {96.42, 100, 82.49}, 0.01);
        // Equal whites leave nothing to adapt, so the matrix is an identity. With a D65 device
        // white it must differ, though it still maps D50 to itself.
        if (deviceWhite == &d50)
            EXPECT_TRUE(e.IsIdentity(1e-4));
        else
            EXPECT_FALSE(e.IsIdentity(1e-3));
    }

    StrandProfilerDataProbe dark;
    // The only patch has no luminance, so there is no white to adapt from and the call must raise
    // an error.
    dark.SetData(HLMatrix(3, 1, kXYZ), HLMatrix(3, 1, kXYZ));
    EXPECT_EQ(Raised([&] { dark.CalcAdaptation(nullptr); }).GetCode(), ArgErr);
}

TEST(StrandProfilerCorrections, ChromaticAdaptationThroughTheAppearanceModel)
{
    HLMatrix device, original;
    CorrectionsTestChart(device, original);
    StrandProfilerDataProbe profiler;
    profiler.SetOption("AdaptationType", "CIECAM02");
    profiler.SetOption("SrcIllumination", "D50");
    profiler.SetOption("DstIllumination", "D50");
    HLMatrix measured(original);
    HLMatrix adaptation;
    profiler.AdaptIllumination(device, measured, adaptation);
    // One illuminant on both sides changes nothing.
    EXPECT_TRUE(adaptation.IsIdentity(1e-9));
    for (int32_t j = 0; j < 4; ++j)
        ExpectColor(CorrectionsColumn(measured, j), kLab,
                    {original.Get(0, j), original.Get(1, j), original.Get(2, j)}, 0.01);

    // Another source: the colours move, the paper white is put back where it was.
    profiler.SetOption("SrcIllumination", "A");
    // The first call has rewritten the colours, if only by rounding, so the second starts again
    // from the original.
    measured = original;
    profiler.AdaptIllumination(device, measured, adaptation);
    ExpectColor(CorrectionsColumn(measured, 0), kLab, {93, 1, -4}, 0.01);
    // Cyan's b* starts at -50 and must move by more than 0.5, which shows that holding the paper
    // in place does not cancel the adaptation.
    EXPECT_GT(std::fabs(measured.Get(2, 1) - original.Get(2, 1)), 0.5);
    const HLVector s = CorrectionsIlluminant("A");
    ExpectColor(CorrectionsApply(adaptation, s), kXYZ, {s.At(0), s.At(1), s.At(2)}, 1e-6);
}

TEST(StrandProfilerCorrections, ChromaticAdaptationOfSpectra)
{
    // A flat reflectance of 0.5 is a neutral of Y = 50 under any illuminant and observer:
    // L* = 116 * 0.5^(1/3) - 16.
    const double lightness = 116 * std::cbrt(0.5) - 16;
    for (const char* dst : {"D65", "D65 10 Degrees"}) {
        HLMatrix device(4, 2, kCMYK);
        device.GetRef(0, 1) = 100;
        HLMatrix measured(kHLSpectralBands, 2, kRefl);
        for (int32_t j = 0; j < 2; ++j)
            for (int32_t i = 0; i < kHLSpectralBands; ++i)
                measured.GetRef(i, j) = 0.5;
        StrandProfilerDataProbe profiler;
        profiler.SetOption("AdaptationType", "auto");
        profiler.SetOption("SrcIllumination", "D50");
        profiler.SetOption("DstIllumination", dst);
        HLMatrix adaptation;
        profiler.AdaptIllumination(device, measured, adaptation);
        // Spectra can be evaluated under the destination illuminant directly, so no matrix is
        // returned, and the measurements come back as Lab.
        EXPECT_EQ(adaptation.GetWidth(), 0) << dst;
        // The paper in column 0 has the same reflectance, so a result relative to the paper would
        // give L* = 100 instead of 76.07.
        ExpectColor(CorrectionsColumn(measured, 1), kLab, {lightness, 0, 0}, 0.05);
    }
}
