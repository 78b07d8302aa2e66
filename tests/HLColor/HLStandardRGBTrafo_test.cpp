/*
 * Checks the matrix-plus-curve conversions between RGB and XYZ: the numbered standard spaces, the
 * gamma model with its offset, and the curve model with mid value, own curves and fitting. Most
 * tests take one path: build a transform, feed device values from 0 to 255, and compare the colour
 * with hand-computed numbers or with a second transform that serves as the reference. Colours with
 * equal channels isolate the tone curve, and full primaries isolate the matrix. Tests of refused
 * arguments first bring the object into a known state, then check that the failed call left that
 * state alone.
 */
#include "HLColor/HLStandardRGBTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

using HLColorTypes::kLab;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

HLVector StandardRGBTestRGB(double r, double g, double b)
{
    return HLVector(3, kRGB, r, g, b);
}

TEST(HLStandardRGBTrafo, SpaceThreeIsTheWebSpaceOnD50)
{
    HLStandardRGBTrafo srgb(kRGB, kXYZ, 3);
    EXPECT_STREQ(srgb.GetClassName(), "HLCIETrafo");
    // White is held to 1e-9 because the primaries are scaled to sum to it. The red below gets
    // 0.006, since its expected values are rounded to two decimals.
    ExpectColor(srgb.DoTrafo(StandardRGBTestRGB(255, 255, 255)), kXYZ, {96.42, 100, 82.49}, 1e-9);
    // The table's red, rescaled with its green and blue so that the three sum to D50.
    ExpectColor(srgb.DoTrafo(StandardRGBTestRGB(255, 0, 0)), kXYZ, {43.60, 22.25, 1.39}, 0.006);
    // The web decoding of 128/255 is 0.215861; a neutral grey takes the white's chromaticity.
    const double grey = std::pow((128.0 / 255 + 0.055) / 1.055, 2.4);
    EXPECT_NEAR(grey, 0.215861, 1e-6);
    ExpectColor(srgb.DoTrafo(StandardRGBTestRGB(128, 128, 128)), kXYZ, {96.42 * grey, 100 * grey, 82.49 * grey},
                1e-6);
    // The same grey as plain numbers, so a mistake in the formula above cannot hide: 96.42 *
    // 0.215861 = 20.813. The tolerance covers the rounding to three decimals.
    ExpectColor(srgb.DoTrafo(StandardRGBTestRGB(128, 128, 128)), kXYZ, {20.813, 21.586, 17.806}, 6e-4);
    // The dark end is linear.
    EXPECT_NEAR(srgb.DoTrafo(StandardRGBTestRGB(5, 5, 5)).At(1), 100 * 5.0 / 255 / 12.92, 1e-9);
    ExpectColor(srgb.DoTrafo(StandardRGBTestRGB(0, 0, 0)), kXYZ, {0, 0, 0}, 1e-12);
}

TEST(HLStandardRGBTrafo, GreyLuminanceFollowsEachSpacesCurve)
{
    // Y of the grey 128, which is 0.50196 of full scale. For number 1, 100 * 0.50196^1.8 = 28.92;
    // for 2 and 5, 100 * 0.50196^2.2 = 21.95. Number 3 is the value worked out in the test above,
    // and number 4 is checked exactly after the loop.
    const struct
    {
        int32_t number;
        double y;
    } cases[] = {{1, 28.92}, {2, 21.95}, {3, 21.586}, {4, 18.58}, {5, 21.95}};
    for (const auto& c : cases) {
        HLStandardRGBTrafo space(kRGB, kXYZ, c.number);
        EXPECT_NEAR(space.DoTrafo(StandardRGBTestRGB(128, 128, 128)).At(1), c.y, 0.006) << c.number;
        ExpectColor(space.DoTrafo(StandardRGBTestRGB(255, 255, 255)), kXYZ, {96.42, 100, 82.49}, 1e-9);
    }
    // The L* version decodes 128/255 as the lightness 50.196.
    HLStandardRGBTrafo lightness(kRGB, kXYZ, 4);
    EXPECT_NEAR(lightness.DoTrafo(StandardRGBTestRGB(128, 128, 128)).At(1), HLLightnessToY(12800.0 / 255), 1e-9);
}

TEST(HLStandardRGBTrafo, SpacesOneAndFourShareTheirPrimaries)
{
    HLStandardRGBTrafo gamma(kRGB, kXYZ, 1), lightness(kRGB, kXYZ, 4);
    HLVector r1, g1, b1, r4, g4, b4;
    gamma.GetPrimaries(r1, g1, b1);
    lightness.GetPrimaries(r4, g4, b4);
    // Distances cannot be negative, so bounding their sum bounds each of the three.
    EXPECT_LT(r1.Distance(r4) + g1.Distance(g4) + b1.Distance(b4), 1e-12);
    // Full primaries do not see the curve; mid tones do.
    EXPECT_LT(gamma.DoTrafo(StandardRGBTestRGB(0, 255, 0)).Distance(lightness.DoTrafo(StandardRGBTestRGB(0, 255, 0))),
              1e-9);
    // The curves give 0.289 and 0.186 of full green at 128, a gap of about a tenth of that
    // primary.
    EXPECT_GT(gamma.DoTrafo(StandardRGBTestRGB(0, 128, 0)).Distance(lightness.DoTrafo(StandardRGBTestRGB(0, 128, 0))),
              1);
}

TEST(HLStandardRGBTrafo, SpaceZeroReproducesTheSimpleModel)
{
    HLStandardRGBTrafo simple(kRGB, kXYZ, 0);
    // Each primary keeps the simple model's chromaticity; the three are rescaled to D50.
    for (const HLVector& device : {StandardRGBTestRGB(255, 0, 0), StandardRGBTestRGB(0, 255, 0),
                                   StandardRGBTestRGB(0, 0, 255)}) {
        // Only components 1 and 2 are compared. Component 0 is the luminance, which the rescaling
        // to D50 is free to change.
        const HLVector want = HLXYZToYxy(HLColorConvert(kXYZ, device));
        const HLVector got = HLXYZToYxy(simple.DoTrafo(device));
        EXPECT_NEAR(got.At(1), want.At(1), 1e-9);
        EXPECT_NEAR(got.At(2), want.At(2), 1e-9);
    }
    ExpectColor(simple.DoTrafo(StandardRGBTestRGB(255, 255, 255)), kXYZ, {96.42, 100, 82.49}, 1e-9);
    // The curve squares.
    EXPECT_NEAR(simple.DoTrafo(StandardRGBTestRGB(128, 128, 128)).At(1), 100 * (128.0 / 255) * (128.0 / 255), 1e-9);
}

TEST(HLStandardRGBTrafo, RoundTripsAndRefusesUnknownNumbers)
{
    const HLVector samples[] = {XYZ(20, 30, 10), XYZ(50, 40, 60), XYZ(1, 1, 1), XYZ(80, 90, 70)};
    for (int32_t number = 0; number < HLStandardRGBTrafo::kStandardCount; ++number) {
        // Built in the opposite direction to the other tests: DoTrafo goes from XYZ to RGB here,
        // and ConvertTo has to run the model backwards to return.
        HLStandardRGBTrafo space(kXYZ, kRGB, number);
        for (const HLVector& xyz : samples) {
            const HLVector rgb = space.DoTrafo(xyz);
            EXPECT_EQ(rgb.GetColorType(), kRGB);
            EXPECT_LT(space.ConvertTo(kXYZ, rgb).Distance(xyz), 1e-6) << number;
        }
    }
    // 6 and -1 sit just outside the accepted numbers 0 to 5, so both ends of the range check are
    // covered.
    for (int32_t number : {6, -1})
        ExpectError([&] { HLStandardRGBTrafo(kRGB, kXYZ, number); }, ArgErr, 777, "AddRGBTrafo");
    HLStandardRGBTrafo space(kRGB, kXYZ, 2);
    ExpectError([&] { space.SetStandard(6); }, ArgErr, 777, "AddRGBTrafo");
    // Still the 2.2 grey of space 2, so the refused SetStandard did not leave the object half
    // changed.
    EXPECT_NEAR(space.DoTrafo(StandardRGBTestRGB(128, 128, 128)).At(1), 21.95, 0.006);
}

TEST(HLStandardRGBTrafo, ConvertsWithoutAllocating)
{
    HLStandardRGBTrafo space(kRGB, kLab, 2);
    HLVector rgb = StandardRGBTestRGB(30, 150, 220);
    // Both directions run once before counting starts, so that any one-time setup on first use is
    // not charged to the loop.
    double sum = space.DoTrafo(rgb).At(0) + space.ConvertTo(kRGB, space.DoTrafo(rgb)).At(0);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t k = 0; k < 100; ++k) {
        // The green value changes on each pass, from 100 to 199, so a result remembered from the
        // previous pass would not do.
        rgb[1] = 100 + k;
        const HLVector lab = space.DoTrafo(rgb);
        sum += lab.At(1) + space.ConvertTo(kRGB, lab).At(1);
    }
    // Counting stops before the assertions, whose own allocations would otherwise be included.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Reading the sum keeps the loop's results in use and also catches a NaN or infinity from any
    // pass.
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(HLRGBXYZGammaTrafo, GammaAndOffsetShapeTheLinearValues)
{
    HLRGBXYZGammaTrafo trafo(kRGB, kXYZ);
    // The identity matrix model: the simple RGB model's linear values are seen through the
    // base conversion, so compare against it with the tone step undone by hand.
    HLRGBXYZMatrixTrafo linear(kRGB, kXYZ);
    // States that trafo on the device values equals the plain matrix model on values already
    // linearized by hand. Both sides go through the same matrix, so a difference can only come
    // from the tone step.
    const auto expectLinear = [&](const HLVector& rgb, const HLVector& lin) {
        EXPECT_LT(trafo.DoTrafo(rgb).Distance(linear.DoTrafo(lin)), 1e-9)
            << rgb.ToString().GetCString();
    };
    ExpectColor(trafo.GetGamma(), 0, {2, 2, 2});
    for (double g : {1.8, 2.2, 2.0, 3.0}) {
        trafo.SetGamma(g);
        const double x = 100;
        // The curve works on the 0 to 1 scale and is scaled back: for gamma 2, 255 * (100/255)^2 =
        // 39.2. Blue stays 0 under each of these gammas.
        const double lin = 255 * std::pow(x / 255, g);
        expectLinear(StandardRGBTestRGB(x, x, 0), StandardRGBTestRGB(lin, lin, 0));
    }
    // Gamma 2 squares with the sign kept.
    trafo.SetGamma(2);
    // Here -51 becomes -10.2 and 51 becomes 10.2. A plain square would lose the sign of values
    // below zero.
    expectLinear(StandardRGBTestRGB(-51, 51, 0), StandardRGBTestRGB(-51.0 * 51 / 255, 51.0 * 51 / 255, 0));
    // Gamma 1 and gammas below 0 pass the values unchanged both ways.
    for (double g : {1.0, -1.0}) {
        trafo.SetGamma(g);
        expectLinear(StandardRGBTestRGB(40, 90, 200), StandardRGBTestRGB(40, 90, 200));
        ExpectColor(trafo.XYZToRGB(linear.DoTrafo(StandardRGBTestRGB(40, 90, 200))), kRGB, {40, 90, 200}, 1e-9);
    }
    // With an offset the ends stay fixed.
    trafo.SetGamma(2.2);
    trafo.SetOffset(HLVector(3, 0, 25.5, 25.5, 25.5));
    for (int32_t k = 0; k < 3; ++k)
        ExpectColor(trafo.GetOffset(), 0, {25.5, 25.5, 25.5}, 1e-12);
    expectLinear(StandardRGBTestRGB(0, 255, 0), StandardRGBTestRGB(0, 255, 0));
    // The offset 25.5 is 0.1 of full scale. The curve is ((v + o)^2.2 - lo) / (hi - lo), which
    // gives 0 at v = 0 and 1 at v = 1. At one half it is (0.3250 - 0.0063) / (1.2333 - 0.0063) =
    // 0.2598, so mid is about 66.2.
    const double o = 0.1, lo = std::pow(o, 2.2), hi = std::pow(1 + o, 2.2);
    const double mid = (std::pow(o + 0.5, 2.2) - lo) * 255 / (hi - lo);
    expectLinear(StandardRGBTestRGB(127.5, 127.5, 127.5), StandardRGBTestRGB(mid, mid, mid));
    // And the inverse undoes it.
    const HLVector xyz = trafo.DoTrafo(StandardRGBTestRGB(30, 140, 220));
    ExpectColor(trafo.ConvertTo(kRGB, xyz), kRGB, {30, 140, 220}, 1e-9);
}

TEST(HLRGBXYZGammaTrafo, GammaFromGreyNeedsAFiniteGamma)
{
    HLStandardRGBTrafo reference(kRGB, kXYZ, 2);
    const HLVector grey = reference.DoTrafo(StandardRGBTestRGB(127.5, 127.5, 127.5));
    HLRGBXYZGammaTrafo gamma(kRGB, kXYZ);
    HLRGBXYZCurveTrafo curve(kRGB, kXYZ);
    HLVector red, green, blue;
    reference.GetPrimaries(red, green, blue);
    // Both models take over the primaries and white of the reference, so the gamma is the only
    // thing left to find from the grey.
    gamma.SetPrimaries(red, green, blue);
    gamma.SetWhite(HLMakeD50White());
    curve.SetPrimaries(red, green, blue);
    curve.SetWhite(HLMakeD50White());
    // The grey is one half of full scale with the linear value 0.5^2.2 = 0.2176, and log(0.2176) /
    // log(0.5) leads back to 2.2.
    gamma.SetGammaFromGray(grey);
    ExpectColor(gamma.GetGamma(), 0, {2.2, 2.2, 2.2}, 1e-9);
    curve.SetGammaFromGray(grey);
    // A curve holding a single value is a pure gamma, so the list has one entry rather than a
    // table.
    for (int32_t i = 0; i < 3; ++i)
        ExpectColor(curve.GetLinearization().GetCurve(i).GetValues(), 0, {2.2}, 1e-9);
    // Black and white, or a grey beyond the white, give no finite gamma: ArgErr, nothing changes.
    for (const HLVector& bad : {XYZ(0, 0, 0), HLMakeD50White(), XYZ(120, 130, 110)}) {
        ExpectError([&] { gamma.SetGammaFromGray(bad); }, ArgErr, 385, "AddRGBTrafo");
        ExpectError([&] { curve.SetGammaFromGray(bad); }, ArgErr, 420, "AddRGBTrafo");
    }
    ExpectColor(gamma.GetGamma(), 0, {2.2, 2.2, 2.2}, 1e-9);
    EXPECT_NEAR(curve.DoTrafo(StandardRGBTestRGB(127.5, 127.5, 127.5)).Distance(grey), 0, 1e-9);
}

TEST(HLRGBXYZCurveTrafo, MidValueAndLinearizationSetTheCurves)
{
    HLRGBXYZCurveTrafo trafo(kRGB, kXYZ);
    ExpectColor(trafo.GetLinearization().GetCurve(0).GetValues(), 0, {2});
    // The mid value is the linear output at half input, so the gamma is log(mid) / log(0.5): 0.5
    // gives 1, the identity, and 0.25 gives 2.
    trafo.SetMidValue(0.5);
    EXPECT_TRUE(trafo.GetLinearization().GetCurve(1).IsIdentity(0));
    trafo.SetMidValue(0.25);
    for (int32_t i = 0; i < 3; ++i)
        ExpectColor(trafo.GetLinearization().GetCurve(i).GetValues(), 0, {2}, 1e-12);
    // 0 and -0.5 have no logarithm, 1 would give the gamma 0, and NaN fails ordinary comparisons,
    // so it needs its own case.
    for (double bad : {0.0, 1.0, -0.5, std::nan("")})
        ExpectError([&] { trafo.SetMidValue(bad); }, ArgErr, 432, "AddRGBTrafo");
    ExpectColor(trafo.GetLinearization().GetCurve(2).GetValues(), 0, {2}, 1e-12);

    HLColorLinearization curves(kRGB);
    // Only the red curve is replaced, which is why the comparison below drives red alone and
    // leaves green and blue at 0.
    curves.GetCurve(0).SetGamma(HLCurveLinearization::kSRGBDecode);
    trafo.SetLinearization(curves);
    HLStandardRGBTrafo srgb(kRGB, kXYZ, 3);
    HLVector red, green, blue;
    srgb.GetPrimaries(red, green, blue);
    trafo.SetPrimaries(red, green, blue);
    trafo.SetWhite(HLMakeD50White());
    EXPECT_NEAR(trafo.DoTrafo(StandardRGBTestRGB(128, 0, 0)).Distance(srgb.DoTrafo(StandardRGBTestRGB(128, 0, 0))), 0,
                1e-9);
    // Another type or channel count is refused and the curves stay.
    HLColorLinearization four(HLColorTypes::kCMYK), cmy(HLColorTypes::kCMY);
    // The first set has the wrong number of channels. The second has three as required but belongs
    // to another colour type, so a check on the count alone would let it through.
    ExpectError([&] { trafo.SetLinearization(four); }, ArgErr, 453, "AddRGBTrafo");
    ExpectError([&] { trafo.SetLinearization(cmy); }, ArgErr, 453, "AddRGBTrafo");
    EXPECT_EQ(trafo.GetLinearization().GetCurve(0).GetForm(), HLCurveLinearization::kSRGBDecode);
}

}  // namespace

namespace {

TEST(HLRGBXYZCurveTrafo, FitCurvesFollowsTheMeasuredRamps)
{
    // Measurements of a display with gamma 2.2 in red, 1.8 in green and the lightness curve in
    // blue, on the primaries of space 2.
    HLStandardRGBTrafo reference(HLColorTypes::kRGB, HLColorTypes::kXYZ, 2);
    HLColorLinearization curves(HLColorTypes::kRGB);
    curves.GetCurve(0).SetGamma(2.2);
    curves.GetCurve(1).SetGamma(1.8);
    curves.GetCurve(2).SetGamma(HLCurveLinearization::kLightnessDecode);
    // Swaps the curves but keeps the primaries, giving a simulated display whose true curves are
    // known.
    reference.SetLinearization(curves);
    const int32_t steps = 18;
    HLMatrix device(3, steps, HLColorTypes::kRGB);
    // Each column is a grey with all channels equal, 255 / 17 = 15 apart, so one series holds the
    // ramps of all three channels.
    for (int32_t j = 0; j < steps; ++j)
        for (int32_t i = 0; i < 3; ++i)
            device.GetRef(i, j) = 255.0 * j / (steps - 1);
    const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, reference.DoTrafoMatrix(device, nullptr));

    HLStandardRGBTrafo fitted(HLColorTypes::kRGB, HLColorTypes::kXYZ, 2);
    fitted.FitCurves(device, lab);
    // A fitted curve is a table, and its form is then the table size instead of one of the named
    // curves.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(fitted.GetLinearization().GetCurve(i).GetForm(), HLRGBXYZCurveTrafo::kFitTableSize);
    // The probes mix unequal channel values, none of them a multiple of 15, so they test the fit
    // between the samples as well as the separation of the channels.
    for (double v : {20.0, 64.0, 128.0, 200.0}) {
        const HLVector rgb(3, HLColorTypes::kRGB, v, 255 - v, v / 2);
        EXPECT_LT(fitted.DoTrafo(rgb).Distance(reference.DoTrafo(rgb)), 0.3) << v;
    }
    // Fewer device samples than measurements: IndexError, the curves stay.
    HLMatrix shortDevice(3, steps - 1, HLColorTypes::kRGB);
    HLStandardRGBTrafo untouched(HLColorTypes::kRGB, HLColorTypes::kXYZ, 2);
    EXPECT_EQ(Raised([&] { untouched.FitCurves(shortDevice, lab); }).GetCode(), IndexError);
    // The single value 2.2 is the curve space 2 starts with.
    ExpectColor(untouched.GetLinearization().GetCurve(0).GetValues(), 0, {2.2}, 1e-12);
}

}  // namespace
