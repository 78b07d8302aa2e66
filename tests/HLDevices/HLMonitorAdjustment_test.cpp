/*
 * Checks the colourant set, the white iteration and the display indicators against numbers worked
 * out by hand, the engine's own colour conversion and LittleCMS. The iteration tests form a loop:
 * a device value goes out, a reading comes back through Step or one of its variants, and the next
 * device value follows. Where a real loop is needed, a simulated display supplies the readings.
 * The indicators are fed c0, c1 and c2 readings or measured primaries and then evaluated, so the
 * order of setters, Reset and Evaluate matters within a test.
 */
#include "HLDevices/HLMonitorAdjustment.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kLCh;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// Device values run from 0 to 255 in these tests, where 255 is full drive.
HLVector AdjustRGB(double r, double g, double b)
{
    return HLVector(3, kRGB, r, g, b);
}

// XYZ is on the scale where a white has Y 100, not 1; the LittleCMS comparison at the end has to
// divide by 100 for that reason.
HLVector AdjustXYZ(double x, double y, double z)
{
    return HLVector(3, kXYZ, x, y, z);
}

// A tolerance of 0 demands equal values. The ASSERT on the dimension leaves just this helper,
// which keeps the loop from reading past the shorter vector; the calling test carries on after it.
void ExpectAdjustNear(const HLVector& a, const HLVector& b, double tolerance, const char* what)
{
    ASSERT_EQ(a.GetDim(), b.GetDim()) << what;
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << what << " " << i;
}

// The measuring device's stand-in: a display with primaries, black and tone response of its
// own, read without noise.
class StandInDisplay
{
public:
    StandInDisplay() : display_(0, 0)
    {
        display_.SetPrimaries(AdjustXYZ(45, 23, 2), AdjustXYZ(33, 68, 11), AdjustXYZ(17, 9, 88));
        // The three primaries add up to XYZ (95, 100, 101), so full drive gives a white with Y
        // near 100.
        display_.SetBlack(AdjustXYZ(0.3, 0.3, 0.35));
        display_.SetGamma(2.4);
    }
    HLVector Measure(const HLVector& rgb) { return display_.ConvertTo(kXYZ, rgb); }
    // Patches are stored as columns: column i of the result is the reading of column i of the
    // device matrix. SetFromPatches depends on this pairing.
    HLMatrix MeasureAll(const HLMatrix& device)
    {
        HLMatrix out(3, device.GetWidth(), kXYZ);
        for (int32_t i = 0; i < device.GetWidth(); ++i)
            out.SetCol(i, Measure(device.GetCol(i)));
        return out;
    }

private:
    HLRGBXYZGammaTrafo display_;
};

// Index 0 gives x and index 1 gives y. For XYZ (64, 33, 3) the sum is 100, so x is 0.64. The sum
// must not be 0.
double Chromaticity(const HLVector& xyz, int32_t i)
{
    return xyz.At(i) / xyz.Sum();
}

}  // namespace

// ---- colourants

TEST(HLColorants, DefaultsAndWeights)
{
    HLColorants colorants;
    HLVector r, g, b;
    colorants.GetPrimaries(r, g, b);
    ExpectAdjustNear(r, HLColorConvert(kXYZ, AdjustRGB(255, 0, 0)), 1e-12, "red");
    ExpectAdjustNear(g, HLColorConvert(kXYZ, AdjustRGB(0, 255, 0)), 1e-12, "green");
    ExpectAdjustNear(b, HLColorConvert(kXYZ, AdjustRGB(0, 0, 255)), 1e-12, "blue");
    EXPECT_EQ(r.GetColorType(), kXYZ);
    // The second argument 0 stands where the other vectors carry their colour type: weights are
    // plain factors, not a colour.
    ExpectAdjustNear(colorants.GetWeights(), HLVector(3, 0, 1, 1, 1), 0, "weights");

    // Four weights do not fit three primaries. The setter has to reject them before it stores
    // anything, which the last check confirms by finding the old weights in place.
    const HLError error = Raised([&] { colorants.SetWeights(HLVector(4, 0, 1, 1, 1, 1)); });
    EXPECT_EQ(error.GetCode(), DimMismatch);
    EXPECT_STREQ(error.GetFile(), "MonitorCalibration");
    ExpectAdjustNear(colorants.GetWeights(), HLVector(3, 0, 1, 1, 1), 0, "unchanged by the failure");
}

TEST(HLColorants, ChromaticitiesLuminancesAndWhite)
{
    HLColorants colorants;
    // The Y values 20, 70 and 8 are the luminances that the new chromaticities must take over
    // below.
    colorants.SetPrimaries(AdjustXYZ(40, 20, 2), AdjustXYZ(35, 70, 10), AdjustXYZ(15, 8, 80));

    // New chromaticities at the old luminances, whatever type they come in.
    colorants.SetChromaticities(AdjustXYZ(64, 33, 3), HLColorConvert(HLColorTypes::kYxy, AdjustXYZ(30, 60, 10)),
                                AdjustXYZ(15, 6, 79));
    HLVector r, g, b;
    // Each new colour is scaled by old Y over its own Y. Green (30, 60, 10) has Y 60 and must
    // reach 70, so it is multiplied by 70/60 and becomes about (35, 70, 11.67), still with x 0.30.
    colorants.GetPrimaries(r, g, b);
    EXPECT_EQ(g.GetColorType(), kXYZ);
    EXPECT_NEAR(r.At(1), 20, 1e-9);
    EXPECT_NEAR(g.At(1), 70, 1e-9);
    EXPECT_NEAR(b.At(1), 8, 1e-9);
    EXPECT_NEAR(Chromaticity(r, 0), 0.64, 1e-12);
    EXPECT_NEAR(Chromaticity(g, 0), 0.30, 1e-9);
    EXPECT_NEAR(Chromaticity(b, 1), 0.06, 1e-12);

    // One factor per primary makes the three add up to the white. A common factor on X, Y and Z of
    // a primary cancels in its chromaticity, so x of red stays 0.64.
    colorants.ScaleToWhite(HLMakeD50White());
    colorants.GetPrimaries(r, g, b);
    ExpectAdjustNear(r + g + b, HLMakeD50White(), 1e-9, "sum is the white");
    ExpectAdjustNear(r + g + b, AdjustXYZ(96.42, 100, 82.49), 1e-9, "D50");
    EXPECT_NEAR(Chromaticity(r, 0), 0.64, 1e-12) << "scaling keeps the chromaticities";

    // A weight multiplies the luminance asked for: blue gets 10 * 0.5 = 5, while red and green
    // with weight 1 get their 20 and 70 in full.
    colorants.SetWeights(HLVector(3, 0, 1, 1, 0.5));
    colorants.SetLuminances(HLVector(3, 0, 20, 70, 10));
    colorants.GetPrimaries(r, g, b);
    EXPECT_NEAR(r.At(1), 20, 1e-9);
    EXPECT_NEAR(g.At(1), 70, 1e-9);
    EXPECT_NEAR(b.At(1), 5, 1e-9);
    EXPECT_NEAR(Chromaticity(b, 1), 0.06, 1e-12);
}

TEST(HLColorants, ColoursWithoutLuminanceStayUnscaled)
{
    HLColorants colorants;
    colorants.SetPrimaries(AdjustXYZ(40, 20, 2), AdjustXYZ(35, 70, 10), AdjustXYZ(5, 0, 30));
    // Red goes from Y 20 to 10 by the factor 0.5. Blue has Y 0, so no factor can bring it to 4,
    // and it must stay as it is instead of being divided by 0.
    colorants.SetLuminances(HLVector(3, 0, 10, 35, 4));
    HLVector r, g, b;
    colorants.GetPrimaries(r, g, b);
    EXPECT_NEAR(r.At(1), 10, 1e-12);
    ExpectAdjustNear(b, AdjustXYZ(5, 0, 30), 0, "a primary with Y 0");

    // This builds on the luminances just set. Green's new colour has Y 0 and is taken as given;
    // blue's has Y 6 but the old blue had 0, so its factor is 0/6 and it turns black; red keeps
    // its Y of 10.
    colorants.SetChromaticities(AdjustXYZ(64, 33, 3), AdjustXYZ(4, 0, 9), AdjustXYZ(15, 6, 79));
    colorants.GetPrimaries(r, g, b);
    ExpectAdjustNear(g, AdjustXYZ(4, 0, 9), 0, "a new colour with Y 0");
    ExpectAdjustNear(b, AdjustXYZ(0, 0, 0), 0, "to the old primary's Y 0");
    EXPECT_NEAR(r.At(1), 10, 1e-12);
}

// ---- white iteration

TEST(HLWhiteIteration, StartsFromTheEngineConversionAndTakesAFullFirstStep)
{
    HLWhiteIteration it;
    // Held by reference, so the expected values below come from the very model that the iteration
    // computes with.
    HLRGBXYZGammaTrafo& model = it.GetModel();
    ExpectAdjustNear(model.ConvertTo(kXYZ, AdjustRGB(255, 0, 0)), HLColorConvert(kXYZ, AdjustRGB(255, 0, 0)), 1e-9,
                     "red");
    // The default offset is a tenth of full drive, 255 / 10, in each channel.
    ExpectAdjustNear(model.GetOffset(), HLVector(3, 0, 25.5, 25.5, 25.5), 1e-12, "offset");

    const HLVector target = HLMakeD50White() * 0.5;
    it.Start(target);
    EXPECT_EQ(it.GetCount(), 0);
    const HLVector d0 = it.GetDeviceValue();
    ExpectAdjustNear(d0, model.ConvertTo(kRGB, target), 1e-12, "the model's RGB of the target");

    // A reading at 80 % of the target stands in for a display that is too dark, so the step has to
    // be a real one.
    const HLVector m1 = target * 0.8;
    const HLVector d1 = it.Step(m1, kDeltaXYZ);
    // The step is the difference of two model RGBs, target minus reading, not a difference in XYZ.
    // Errors that the model makes in the same way for both largely cancel, and so the loop can
    // work with an inexact model.
    const HLVector step = model.ConvertTo(kRGB, target) - model.ConvertTo(kRGB, m1);
    ExpectAdjustNear(d1, d0 + step, 1e-9, "full step");
    EXPECT_NEAR(it.GetStepLength(), step.Norm(), 1e-9);
    EXPECT_GT(it.GetStepLength(), 1);
    EXPECT_EQ(it.GetCount(), 1);
    EXPECT_EQ(it.GetStepFactor(), 1.0);
}

TEST(HLWhiteIteration, TheStepFactorFollowsTheProgress)
{
    // The first measurement lies 0.2 |T| from the target (A); the second at B from the target
    // and C from the first.
    const struct {
        // As all readings are multiples of the target, the distances follow from the scales in
        // units of |T|. For 1.15, B is 0.15 and C is 1.15 - 0.8 = 0.35; A 0.2 is less than 2B 0.3,
        // so the factor is multiplied by 0.7.
        double scale;   // second measurement = scale x target
        double factor;  // step factor afterwards
        // True when the second reading is no closer than the first: the step then starts again
        // from the first device value and its reading, with the new factor, and the second pair is
        // dropped.
        bool takenBack;
    } cases[] = {
        {1.25, 0.5, true},       // B 0.25 >= A, overshot (C 0.45 > A): halved
        {0.7, 2.0, true},        // B 0.3 >= A, C 0.1 < A: doubled
        {0.85, 1 / 0.7, false},  // A < 2B, C 0.05 < A
        {1.15, 0.7, false},      // A < 2B, C 0.35 > A
        {0.95, 1.0, false},      // A >= 2B
        {1.05, 1.0, false},
    };
    const HLVector target = HLMakeD50White() * 0.5;
    for (const auto& c : cases) {
        // A fresh iteration per case puts the step factor back to 1 and the count to 0, on which
        // the expected factors and the count of 2 rest.
        HLWhiteIteration it;
        it.Start(target);
        const HLVector d0 = it.GetDeviceValue();
        const HLVector m1 = target * 0.8;
        const HLVector d1 = it.Step(m1, kDeltaXYZ);
        const HLVector m2 = target * c.scale;
        const HLVector d2 = it.Step(m2, kDeltaXYZ);
        EXPECT_NEAR(it.GetStepFactor(), c.factor, 1e-12) << c.scale;
        HLRGBXYZGammaTrafo& model = it.GetModel();
        const HLVector from = c.takenBack ? m1 : m2;
        // Base value and reading have to come from the same measurement: d0 goes with m1, d1 with
        // m2. The formula holds here as long as no channel exceeds 255, since the result would be
        // scaled down otherwise.
        const HLVector expected =
            (c.takenBack ? d0 : d1) + (model.ConvertTo(kRGB, target) - model.ConvertTo(kRGB, from)) * c.factor;
        ExpectAdjustNear(d2, expected, 1e-9, "device value");
        EXPECT_LE(d2.Max(), 255) << c.scale;
        EXPECT_EQ(it.GetCount(), 2);
    }
}

TEST(HLWhiteIteration, DeviceValuesAboveFullDriveAreScaledDown)
{
    HLWhiteIteration it;
    const HLVector target = HLMakeD50White() * 0.5;
    it.Start(target);
    it.SetDeviceValue(AdjustRGB(200, 300, 100));
    // Reading equals target, so the step itself is zero and the result shows the scaling alone:
    // 255 / 300 = 0.85 turns (200, 300, 100) into (170, 255, 85). One factor for all channels
    // keeps their ratios, which clipping green would not.
    const HLVector d = it.Step(target, kDeltaE76);
    ExpectAdjustNear(d, AdjustRGB(170, 255, 85), 1e-9, "scaled");
    // The step length counts the model step, not the change made by scaling down.
    EXPECT_EQ(it.GetStepLength(), 0);
}

TEST(HLWhiteIteration, LowestZeroAndFullWhiteVariants)
{
    const HLVector target = HLMakeD50White() * 0.5;
    {
        HLWhiteIteration it;
        // With a target X of 0 the ratio of measured to target cannot be formed. This variant then
        // returns the current device value and leaves count and target alone.
        it.Start(AdjustXYZ(0, 50, 40));
        const HLVector before = it.GetDeviceValue();
        const HLVector d = it.StepLowestZero(AdjustXYZ(30, 40, 30), kDeltaE76);
        ExpectAdjustNear(d, before, 0, "no step with a target channel 0");
        EXPECT_EQ(it.GetStepLength(), 0);
        EXPECT_EQ(it.GetCount(), 0);
        ExpectAdjustNear(it.GetTarget(), AdjustXYZ(0, 50, 40), 0, "target kept");
    }
    {
        HLWhiteIteration it;
        it.Start(target);
        const HLVector measured = AdjustXYZ(52, 50, 40);
        const HLVector d = it.StepLowestZero(measured, kDeltaE76);
        // The ratios are about 1.079, 1 and 0.970. The largest one lifts the target to about (52,
        // 53.9, 44.5), which is at least the reading in every channel.
        const double raise = std::max({52 / target.At(0), 50 / target.At(1), 40 / target.At(2)});
        ExpectAdjustNear(it.GetTarget(), target * raise, 1e-9, "target raised to cover the measurement");
        // The lowest channel ends at 0 while another stays above it, so the variant does not
        // simply return black.
        EXPECT_NEAR(d.Min(), 0, 1e-12);
        EXPECT_GT(d.Max(), 0);
        EXPECT_EQ(it.GetCount(), 1);
    }
    {
        HLWhiteIteration it;
        it.Start(target);
        const HLVector measured = AdjustXYZ(52, 50, 40);
        const HLVector d = it.StepFullWhite(measured, kDeltaE76);
        // Here the smallest ratio counts, 40 / 41.245 or about 0.970. The target falls to about
        // (46.8, 48.5, 40), which exceeds the reading in no channel.
        const double lower = std::min({52 / target.At(0), 50 / target.At(1), 40 / target.At(2)});
        ExpectAdjustNear(it.GetTarget(), target * lower, 1e-9, "target lowered into the measurement");
        // The largest channel is brought to full drive, up as well as down, unlike a plain Step,
        // which is shown above to scale down from beyond 255.
        EXPECT_NEAR(d.Max(), 255, 1e-9);
    }
    {
        HLWhiteIteration it;
        it.Start(AdjustXYZ(0, 50, 40));
        // The same zero target channel that StepLowestZero passes over is an error in this
        // variant, so callers have to handle the two differently.
        EXPECT_EQ(Raised([&] { it.StepFullWhite(AdjustXYZ(30, 40, 30), kDeltaE76); }).GetCode(), DivZero);
    }
    {
        // A device value without a positive channel has nothing to raise to 255 (no NaN).
        HLWhiteIteration it;
        it.Start(target);
        it.SetDeviceValue(AdjustRGB(0, 0, 0));
        ExpectAdjustNear(it.StepFullWhite(target, kDeltaE76), AdjustRGB(0, 0, 0), 0, "black stays");
    }
}

TEST(HLWhiteIteration, ReachesTheTargetOnAStandInDisplay)
{
    StandInDisplay display;
    HLMatrix device(3, 8, kRGB);
    // The checks below pick patches by column: 0 is red, 2 is blue and 5 is white. Keep those
    // positions when changing the list.
    const double patches[8][3] = {{255, 0, 0}, {0, 255, 0},   {0, 0, 255},     {0, 0, 0},
                                  {128, 128, 128}, {255, 255, 255}, {64, 128, 192}, {250, 5, 3}};
    for (int32_t i = 0; i < 8; ++i)
        device.SetCol(i, AdjustRGB(patches[i][0], patches[i][1], patches[i][2]));
    const HLMatrix measured = display.MeasureAll(device);

    HLWhiteIteration it;
    it.SetFromPatches(device, measured);
    ExpectAdjustNear(it.GetModel().ConvertTo(kXYZ, AdjustRGB(255, 0, 0)), measured.GetCol(0), 0.01, "red");
    ExpectAdjustNear(it.GetModel().ConvertTo(kXYZ, AdjustRGB(0, 0, 255)), measured.GetCol(2), 0.01, "blue");
    // White has to fit to 1e-9, while the single primaries may be off by 0.01.
    ExpectAdjustNear(it.GetModel().ConvertTo(kXYZ, AdjustRGB(255, 255, 255)), measured.GetCol(5), 1e-9, "white");

    // D65 at 60 % of the display's white: the model's gamma and offset differ from the display's
    // tone response, so the loop corrects it.
    const HLVector target = HLMakeD65White() * 0.6;
    it.Start(target);
    const HLColorDifference de(kDeltaE76);
    HLVector shown = it.GetDeviceValue();
    const double first = de.Distance(target, display.Measure(shown));
    // Makes sure that the model's first guess is visibly off; otherwise the check after the loop
    // could pass without any correction.
    EXPECT_GT(first, 1);
    // The reading handed to Step must belong to the device value it returned last, as the
    // iteration pairs the two.
    for (int32_t i = 0; i < 12; ++i)
        shown = it.Step(display.Measure(shown), kDeltaE76);
    EXPECT_LT(de.Distance(target, display.Measure(shown)), 0.05) << "from " << first;

    // The brightest white of D65's chromaticity.
    it.Start(HLMakeD65White());
    shown = it.GetDeviceValue();
    for (int32_t i = 0; i < 12; ++i)
        shown = it.StepFullWhite(display.Measure(shown), kDeltaE76);
    const HLVector white = display.Measure(shown);
    EXPECT_NEAR(shown.Max(), 255, 1e-9);
    const HLVector d65 = HLMakeD65White();
    EXPECT_NEAR(Chromaticity(white, 0), Chromaticity(d65, 0), 0.002);
    EXPECT_NEAR(Chromaticity(white, 1), Chromaticity(d65, 1), 0.002);
}

// ---- indicators

TEST(HLDarkStepIndicator, DarkDeviceValueFromTheReferences)
{
    HLDarkStepIndicator indicator;
    ExpectAdjustNear(indicator.reference, AdjustXYZ(96.42, 100, 82.49), 1e-12, "reference");
    ExpectAdjustNear(indicator.GetDarkDeviceValue(), AdjustRGB(8, 8, 8), 0, "defaults: 4.70 limited to 8");
    // Checks the arithmetic behind the default, not the class: an exponent g of 1.5 gives 4.70,
    // which is below the lower limit of 8.
    EXPECT_NEAR(255 * std::pow(0.0025, 1 / 1.5), 4.70, 0.005);

    const HLVector white = HLMakeD50White();
    const struct {
        // The dark reference acts as the reading at a quarter of the drive, so g is ln(dark Y /
        // white Y) / ln 0.25. A dark of white * 0.25^2.5 therefore gives g 2.5.
        HLVector dark;
        // The result is 255 * 0.0025^(1/g), with g held to 1..3 and the result to 8..30. At g 1
        // the formula gives 0.64, which becomes 8. Readings without a usable logarithm take g 3.
        double value;
    } cases[] = {
        {white * std::pow(0.25, 2.5), 255 * std::pow(0.0025, 0.4)},  // g 2.5: 23.21
        {white * std::pow(0.25, 3), 30},                              // g 3: 34.6 limited
        {white * std::pow(0.25, 4), 30},                              // g clamped to 3
        {white * 0.5, 8},                                             // g clamped to 1
        {white * 1.5, 30},                                            // not darker: g 3
        {AdjustXYZ(0, 0, 0), 30},                                     // no light: g 3
        {AdjustXYZ(-1, -1, -1), 30},
    };
    for (const auto& c : cases) {
        indicator.SetDarkReference(c.dark);
        const HLVector v = indicator.GetDarkDeviceValue();
        EXPECT_EQ(v.GetColorType(), kRGB);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(v.At(i), c.value, 1e-9) << c.dark.At(1);
    }
}

TEST(HLDarkStepIndicator, EvaluateMapsTheBlackStep)
{
    HLDarkStepIndicator indicator;
    EXPECT_EQ(indicator.Evaluate(), 0) << "nothing measured";

    // c1 stays near black; c0 lies d above it in Y.
    const HLVector c1 = AdjustXYZ(0.2, 1, 0.2);
    const struct {
        // Below 0.15 the value runs in a line from -1 at no step to -0.1, so 0.01 gives -0.94. At
        // 0.5 it is 0; from 3 upwards it climbs from 0.1 through 0.55 at 4 to its limit of 1.
        double d;
        double value;
    } cases[] = {{0.5, 0}, {0.15, -0.1}, {0.01, -1 + 0.9 * 0.01 / 0.15}, {3, 0.1}, {4, 0.55}, {6, 1}};
    for (const auto& c : cases) {
        indicator.Reset();
        indicator.SetC0(c1 + AdjustXYZ(0, c.d, 0));
        indicator.SetC1(c1);
        ExpectAdjustNear(indicator.c2, c1, 0, "c2 follows the darkest c1");
        EXPECT_NEAR(indicator.Evaluate(), c.value, 1e-12) << c.d;
    }

    // Reset also clears the darkest reading held in c2, so that the next c1 is not taken for one
    // that has drifted.
    indicator.Reset();
    indicator.SetC0(c1);
    indicator.SetC1(c1 + AdjustXYZ(0, 0.5, 0));
    EXPECT_EQ(indicator.Evaluate(), -1) << "c1 not darker";

    // A c1 that drifted 3 from its darkest reading adds 1; a bright c1 adds a quarter of its
    // length beyond 4.
    indicator.Reset();
    indicator.SetC0(c1 + AdjustXYZ(0, 3.5, 0));
    indicator.SetC1(c1);
    indicator.SetC1(c1 + AdjustXYZ(0, 3, 0));
    ExpectAdjustNear(indicator.c2, c1, 0, "c2 keeps the darker reading");
    // The step itself is 0.5, which counts as 0 in the table above, so the 1 comes from the drift.
    EXPECT_NEAR(indicator.Evaluate(), 1, 1e-12);
    // Without this Reset, c2 would still hold the reading with Y 1, and the new c1 with Y 6 would
    // count as a drift of about 5.
    indicator.Reset();
    indicator.SetC0(AdjustXYZ(0, 6.5, 0));
    indicator.SetC1(AdjustXYZ(0, 6, 0));
    // The step is again 0.5 and adds nothing. What remains is a quarter of 6 - 4, which is 0.5.
    EXPECT_NEAR(indicator.Evaluate(), 0.25 * 6 - 1, 1e-12);
    // By the table a step of 1994 would give 1, so the 0 shows that the range check comes first.
    indicator.SetC0(AdjustXYZ(0, 2000, 0));
    EXPECT_EQ(indicator.Evaluate(), 0) << "c0 beyond the measurable range";
}

TEST(HLWhiteStepIndicator, EvaluateComparesTheLowerDrive)
{
    HLWhiteStepIndicator indicator;
    EXPECT_EQ(indicator.Evaluate(), 1) << "nothing measured";
    const HLVector c0 = AdjustXYZ(90, 95, 80);
    const struct {
        // The values follow 40 * (ratio - 0.96), held to 0..1: 0.98 gives 0.8, 0.965 gives 0.2,
        // 0.95 falls below 0 and 0.99 would be 1.2.
        double c2;  // c2 = c2 x c0
        double value;
    } cases[] = {{0.98, 0.8}, {0.965, 0.2}, {0.95, 0}, {0.99, 1}};
    for (const auto& c : cases) {
        indicator.SetC0(c0);
        indicator.SetC1(c0);
        indicator.SetC2(c0 * c.c2);
        EXPECT_NEAR(indicator.Evaluate(), c.value, 1e-12) << c.c2;
    }
    indicator.SetC1(c0 + AdjustXYZ(0, 2, 0));
    EXPECT_EQ(indicator.Evaluate(), 1) << "the white moved";
    indicator.SetC1(c0);
    indicator.SetC2(c0 * 1.01);
    EXPECT_EQ(indicator.Evaluate(), 1) << "c2 not darker";

    indicator.Reset();
    // Filling both c0 and c1 with the first reading makes the white look steady from the start,
    // instead of comparing it with an empty c1.
    indicator.SetCurrent(c0);
    ExpectAdjustNear(indicator.c1, c0, 0, "the first reading goes to both");
    indicator.SetCurrent(c0 * 1.01);
    ExpectAdjustNear(indicator.c1, c0, 0, "c1 is the previous reading");
    ExpectAdjustNear(indicator.c0, c0 * 1.01, 0, "c0 the new one");
}

TEST(HLWhiteGainIndicator, EvaluateTellsEachGainWhichWay)
{
    HLWhiteGainIndicator indicator;
    ExpectAdjustNear(indicator.targetWhite, HLMakeD50White(), 0, "D50 target");

    // The test looks at the second component whatever the colour type: it must be above 1. Here
    // that is G, and in the Lab vector below it is a, with 1.5.
    indicator.SetTargetIfBright(HLVector(3, kRGB, 50, 1, 50));
    ExpectAdjustNear(indicator.targetWhite, HLMakeD50White(), 0, "second value 1 is ignored");
    indicator.SetTargetIfBright(HLVector(3, HLColorTypes::kLab, 90, 1.5, -3));
    EXPECT_EQ(indicator.targetWhite.GetColorType(), HLColorTypes::kLab) << "taken as given";
    // Puts the D50 target back, on which the results below rest.
    indicator.SetTargetWhite(HLMakeD50White());

    // Measured primaries far apart are taken; the model then maps them to the device primaries.
    StandInDisplay display;
    indicator.SetPrimaries(display.Measure(AdjustRGB(255, 0, 0)), display.Measure(AdjustRGB(0, 255, 0)),
                           display.Measure(AdjustRGB(0, 0, 255)), display.Measure(AdjustRGB(128, 128, 128)));
    ExpectAdjustNear(indicator.model.ConvertTo(kRGB, display.Measure(AdjustRGB(255, 0, 0))), AdjustRGB(255, 0, 0), 1e-3,
                     "measured red");

    // The target is brought to the luminance of the reading first, so a white at 80 % of D50
    // counts as on target and no gain needs to move.
    indicator.SetC1(HLMakeD50White() * 0.8);
    ExpectAdjustNear(indicator.Evaluate(false), AdjustRGB(0, 0, 0), 1e-12, "on target");
    indicator.SetC1(HLMakeD50White() * 0.8 + AdjustXYZ(2, 1, 0));
    // A positive value means too much of that channel, a negative one too little. The added X and
    // Y show as too much red and, in relation, too little blue.
    const HLVector redder = indicator.Evaluate(false);
    EXPECT_GT(redder.At(0), 0.01) << "turn red down";
    EXPECT_LT(redder.At(2), 0);
    indicator.SetC1(HLMakeD50White() * 0.8 + AdjustXYZ(0, 0, 2000));
    EXPECT_EQ(indicator.Evaluate(false).At(2), 1) << "limited";

    // Clipping seen at the lower drive raises every channel by the largest excess.
    indicator.SetC1(HLMakeD50White() * 0.8);
    // The ratios c2 / c1 are 0.98, 0.98 and 0.97. The largest decides for all three channels, so
    // the lower ratio in Z does not reduce the third value.
    indicator.SetC2(ElementProduct(HLMakeD50White() * 0.8, HLVector(3, 0, 0.98, 0.98, 0.97)));
    ExpectAdjustNear(indicator.Evaluate(true), AdjustRGB(0.2, 0.2, 0.2), 1e-9, "0.98 gives 0.2");
    indicator.SetC2(HLMakeD50White() * 0.8);
    ExpectAdjustNear(indicator.Evaluate(true), AdjustRGB(0.5, 0.5, 0.5), 1e-9, "limited to 0.5");

    indicator.SetTargetWhite(AdjustXYZ(0, 0, 0));
    const HLVector dark = indicator.Evaluate(false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(dark.At(i))) << "a target without luminance is left unscaled";
    indicator.Reset();
    // After Reset c1 is zero and the ratio c2 / c1 has no value, which is reported as an error and
    // not returned as a number.
    EXPECT_EQ(Raised([&] { indicator.Evaluate(true); }).GetCode(), DivZero) << "c1 not measured";
}

TEST(HLWhiteGainIndicator, PrimariesTooCloseFallBackToTheDevicePrimaries)
{
    HLWhiteGainIndicator indicator;
    const HLVector red = AdjustXYZ(40, 20, 2);
    // Green lies about 5.2 from red, the length of (3, 3, 3). The set is then refused as a whole:
    // red is replaced as well, although nothing is wrong with it alone.
    indicator.SetPrimaries(red, red + AdjustXYZ(3, 3, 3), AdjustXYZ(15, 8, 80), AdjustXYZ(20, 21, 18));
    HLVector r, g, b;
    indicator.model.GetPrimaries(r, g, b);
    ExpectAdjustNear(r, HLColorConvert(kXYZ, AdjustRGB(255, 0, 0)), 1e-9, "red");
    ExpectAdjustNear(g, HLColorConvert(kXYZ, AdjustRGB(0, 255, 0)), 1e-9, "green");
}

TEST(HLPrimaryHueIndicator, HueAndChromaErrors)
{
    HLPrimaryHueIndicator indicator;
    ExpectAdjustNear(indicator.greenReference, HLColorConvert(kXYZ, AdjustRGB(0, 255, 0)), 1e-12, "green");
    const struct {
        // Reference and measured values in LCh at the same lightness of 50, so they differ in
        // chroma and hue alone.
        double refC, refH, mC, mH;
        // Both errors are the measured value minus the reference, divided by 10 and held to -1..1.
        // Hue differences are first taken the short way round: 5 to 355 is -10 degrees, not 350.
        double chroma, hue;
    } cases[] = {
        {40, 5, 40, 355, 0, -1},  // 350 degrees apart is -10
        {40, 355, 40, 5, 0, 1},
        {40, 10, 45, 5, 0.5, -0.5},
        {40, 100, 65, 100, 1, 0},  // chroma 25 more
        {40, 100, 32, 103, -0.8, 0.3},
    };
    for (const auto& c : cases) {
        const HLVector ref = HLColorConvert(kXYZ, HLVector(3, kLCh, 50, c.refC, c.refH));
        const HLVector m = HLColorConvert(kXYZ, HLVector(3, kLCh, 50, c.mC, c.mH));
        indicator.Compare(ref, m);
        EXPECT_NEAR(indicator.GetHueError(), c.hue, 1e-9) << c.refH << " " << c.mH;
        EXPECT_NEAR(indicator.GetChromaError(), c.chroma, 1e-9) << c.refC << " " << c.mC;
    }

    // The secondaries against sums of the references.
    indicator.CompareCyan(indicator.greenReference + indicator.blueReference);
    EXPECT_NEAR(indicator.GetHueError(), 0, 1e-12);
    EXPECT_NEAR(indicator.GetChromaError(), 0, 1e-12);
    indicator.CompareYellow(HLColorConvert(HLColorTypes::kLab, indicator.redReference + indicator.greenReference));
    EXPECT_NEAR(indicator.GetHueError(), 0, 1e-9) << "the measurement in another type";
    // Magenta is compared with red plus blue, so plain red must show a hue error.
    indicator.CompareMagenta(indicator.redReference);
    EXPECT_NE(indicator.GetHueError(), 0);
}

TEST(HLPrimaryHueIndicator, AgreesWithLittleCMS)
{
    HLPrimaryHueIndicator indicator;
    // The offset is small so that both differences stay under 10, where the indicator's limit of 1
    // would hide the real amount.
    const HLVector measured = indicator.redReference + AdjustXYZ(0.6, 0.4, 0.9);
    indicator.CompareRed(measured);

    // The same difference from LittleCMS's CIELAB and LCh under D50.
    auto lch = [](const HLVector& xyz) {
        const cmsCIEXYZ x{xyz.At(0) / 100, xyz.At(1) / 100, xyz.At(2) / 100};
        cmsCIELab lab;
        // LittleCMS expects XYZ with a white Y of 1, and its D50 is the same white as the (96.42,
        // 100, 82.49) used here, so the two Lab values can be compared.
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &x);
        cmsCIELCh out;
        cmsLab2LCh(&out, &lab);
        return out;
    };
    const cmsCIELCh r = lch(indicator.redReference), m = lch(measured);
    // The plain difference can jump by 360 when the two hues lie on either side of 0 degrees, so
    // it is brought into -180..180 before the comparison.
    double dh = m.h - r.h;
    if (dh > 180)
        dh -= 360;
    if (dh < -180)
        dh += 360;
    ASSERT_LT(std::fabs(dh), 10);
    ASSERT_LT(std::fabs(m.C - r.C), 10);
    EXPECT_NEAR(indicator.GetHueError(), dh / 10, 1e-4);
    EXPECT_NEAR(indicator.GetChromaError(), (m.C - r.C) / 10, 1e-4);
}
