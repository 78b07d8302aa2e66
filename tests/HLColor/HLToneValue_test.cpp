/*
 * Tests the tone value functions, the greyscale display curve, the saturation measures and the
 * helpers around them against results that can be worked out by hand. Two synthetic reflectance
 * spectra stand for paper and solid, and a mixing helper prints a known share of the solid, so
 * that share is the tone value to expect. The other tests use small Lab, RGB and CMYK colours.
 * Limits are covered next to normal values: equal paper and solid, zero lightness, indices beyond
 * the curve and a missing transform.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

// A paper and a cyan-like solid as reflectance spectra: the solid absorbs the long wavelengths.
HLVector Paper()
{
    return HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.88);
}

HLVector Cyan()
{
    HLVector r = HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.7);
    // Bands 20 to 35 are the last of the 36 bands, so the low value runs to the end of the
    // spectrum.
    for (int32_t i = 20; i < 36; ++i)
        r[i] = 0.05;
    return r;
}

// With a = 0.5 the first bands give 0.88 * 0.5 + 0.7 * 0.5 = 0.79 and the last ones 0.465; a = 0
// returns the paper and a = 1 the solid.
HLVector Tint(const HLVector& paper, const HLVector& solid, double a)
{
    // Murray-Davies in reflectance: a share a of the area prints the solid.
    return paper * (1 - a) + solid * a;
}

}  // namespace

TEST(HLDensityToneValue, PaperSolidAndMurrayDavies)
{
    HLVector paper = Paper(), solid = Cyan();
    for (int32_t channel : {-1, 0, 3}) {
        // The increase is the measured tone value minus the nominal one: paper measures 0, so 0 -
        // 0.4 = -0.4, and the solid measures 1, so 1 - 0.4 = 0.6.
        EXPECT_NEAR(HLToneValueIncrease(paper, solid, paper, 0.4, channel), -0.4, 1e-12);
        EXPECT_NEAR(HLToneValueIncrease(paper, solid, solid, 0.4, channel), 0.6, 1e-12);
    }
    // Automatic channel: the red-filter density (channel 0) changes most for cyan; a half-area
    // tint gives a tone value of exactly 0.5 there.
    EXPECT_NEAR(HLDensityToneValue(paper, solid, Tint(paper, solid, 0.5), 0, -1), 0.5, 0.02);
    // A neutral black solid uses the visual density.
    HLVector black = HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.03);
    double visual = HLDensityToneValue(paper, black, Tint(paper, black, 0.3), 0, -1);
    // A tolerance of 0 demands that the automatic choice ends in the same computation as asking
    // for channel 3.
    EXPECT_NEAR(visual, HLDensityToneValue(paper, black, Tint(paper, black, 0.3), 0, 3), 0);
    // Both spectra are flat, so the filter does not matter: the tint reflects 0.88 * 0.7 + 0.03 *
    // 0.3 = 0.625, and (0.88 - 0.625) / (0.88 - 0.03) = 0.3.
    EXPECT_NEAR(visual, 0.3, 1e-9);
}

TEST(HLColorimetricToneValue, EqualPaperAndSolidGiveZero)
{
    HLVector paper(3, HLColorTypes::kLab, 95, 0, -2);
    // Paper equal to solid leaves no range to divide by; the result must then be exactly 0,
    // whatever the tint.
    EXPECT_EQ(HLColorimetricToneValue(paper, paper, HLVector(3, HLColorTypes::kLab, 50, 0, 0), 0.7, 1), 0);
    HLVector solid(3, HLColorTypes::kLab, 20, 0, 0);
    EXPECT_NEAR(HLToneValueIncrease(paper, solid, paper, 0.25, 1), -0.25, 1e-12);
    EXPECT_NEAR(HLToneValueIncrease(paper, solid, solid, 0.25, 1), 0.75, 1e-12);
    for (int32_t channel : {-1, 0, 2, 3, 7})
        EXPECT_NEAR(HLColorimetricToneValue(paper, solid, solid, 0, channel), 1, 1e-12) << channel;
}

TEST(HLGSDF, LuminanceAndIndexAreInverse)
{
    EXPECT_NEAR(HLGSDFLuminance(1), 0.04998, 1e-5);
    // Indices outside 1 to 1024 are held at the nearer end, so 0 behaves like 1 and 5000 like
    // 1024.
    EXPECT_DOUBLE_EQ(HLGSDFLuminance(0), HLGSDFLuminance(1));
    EXPECT_DOUBLE_EQ(HLGSDFLuminance(5000), HLGSDFLuminance(1024));
    for (double j : {1.0, 2.5, 100.0, 512.25, 1023.0, 1024.0})
        EXPECT_NEAR(HLGSDFIndex(HLGSDFLuminance(j)), j, 1e-9) << j;
    // The inverse is limited in the same way: luminances below or above the curve give the end
    // indices, not an extrapolation.
    EXPECT_DOUBLE_EQ(HLGSDFIndex(0), 1);
    EXPECT_DOUBLE_EQ(HLGSDFIndex(1e6), 1024);
}

TEST(HLColorSaturation, NeutralIsZeroAndMeasuresDiffer)
{
    HLVector grey(3, HLColorTypes::kLab, 50, 0, 0);
    // The Lcs space's grey axis sits a hair off Lab's.
    for (uint32_t measure : {0u, 1u, 2u, 3u, 4u})
        EXPECT_NEAR(HLColorSaturation(grey, measure), 0, measure % 4 == 0 ? 1e-4 : 1e-9) << measure;
    HLVector red(3, HLColorTypes::kLab, 50, 60, 0);
    // Measure 2 is chroma over lightness, 60 / 50 = 1.2; measure 3 is chroma over the length of
    // the whole Lab vector, 60 / 78.1, about 0.77.
    EXPECT_NEAR(HLColorSaturation(red, 2), 1.2, 1e-12);
    EXPECT_NEAR(HLColorSaturation(red, 3), 60 / std::sqrt(60.0 * 60 + 50 * 50), 1e-12);
    EXPECT_GT(HLColorSaturation(red, 1), 0.5);
    EXPECT_GT(HLColorSaturation(red, 0), 0);
    EXPECT_DOUBLE_EQ(HLColorSaturation(red, 0), HLColorSaturation(red, 4));
    // Lightness 0 would be the divisor in measure 2, so the result is defined as 0 even though the
    // chroma is 10.
    EXPECT_EQ(HLColorSaturation(HLVector(3, HLColorTypes::kLab, 0, 10, 0), 2), 0);
    ExpectError([&] { HLColorSaturation(red, 5); }, UndefProc, 573, "CIETools");
}

TEST(HLToneValueHelpers, SmallFunctions)
{
    EXPECT_EQ(HLMax3(1, 5, 3), 5);
    EXPECT_EQ(HLMax3(7, 5, 3), 7);
    EXPECT_EQ(HLMax3(1, 5, 9), 9);
    EXPECT_EQ(HLSquare(0), 0);
    EXPECT_EQ(HLSquare(-3), 9);
    EXPECT_EQ(HLCopySign(2, -1), -2);
    // A sign source of zero counts as positive.
    EXPECT_EQ(HLCopySign(2, 0), 2);
    HLVector s = HLMakeConstantSpectrum(HLColorTypes::kEmis, 0.5);
    EXPECT_EQ(s.GetDim(), 36);
    EXPECT_EQ(s.GetColorType(), HLColorTypes::kEmis);
    EXPECT_EQ(s.Min(), 0.5);
    EXPECT_EQ(s.Max(), 0.5);

    // Scaling by saturation: strength 0 copies, a reference as saturated as the colour keeps it.
    HLVector lab(3, HLColorTypes::kLab, 60, 30, 10);
    EXPECT_EQ(HLScaleBySaturation(lab, lab, 0), lab);
    ExpectColor(HLScaleBySaturation(lab, lab, 1), HLColorTypes::kLab, {60, 30, 10}, 1e-9);
    // A black reference given in XYZ leaves the Lab colour exactly as it was, even at full
    // strength.
    EXPECT_EQ(HLScaleBySaturation(lab, HLVector(3, HLColorTypes::kXYZ, 0, 0, 0), 1), lab);

    // The density tint: amount 0 is colour2 itself (step 0), larger amounts step up.
    HLVector paper = Paper(), solid = Cyan();
    // Starts at a value no search can return, so the check for 0 also proves that the output
    // argument was written.
    double found = -1;
    HLVector tint = HLFindDensityTint(0, solid, paper, found);
    EXPECT_NEAR(found, 0, 1e-12);
    EXPECT_LT(tint.MaxDistance(paper), 1e-12);
    HLFindDensityTint(0.3, solid, paper, found);
    EXPECT_NEAR(found, 0.3, 0.05);
}

TEST(HLColorReferencePoints, HSVPointsOfAnRGBColour)
{
    HLVector rgb(3, HLColorTypes::kRGB, 200, 100, 50);
    HLVector full, grey, saturated, black;
    HLColorReferencePoints(rgb, full, grey, saturated, black);
    HLVector hsv = HLRGBToHSV(full);
    // The full colour is raised to HSV value 100, from about 78 for a largest channel of 200.
    EXPECT_NEAR(hsv.At(2), 100, 1e-9);
    EXPECT_NEAR(HLRGBToHSV(grey).At(1), 0, 1e-9);
    EXPECT_NEAR(HLRGBToHSV(saturated).At(1), 100, 1e-9);
    EXPECT_EQ(black.GetColorType(), HLColorTypes::kRGB);

    HLVector cmyk(4, HLColorTypes::kCMYK, 20, 40, 60, 30);
    HLColorReferencePoints(cmyk, full, grey, saturated, black);
    EXPECT_EQ(full.GetDim(), 4);
    // For CMYK the full colour drops the black ink, while the grey keeps it at 30 and evens out
    // the chromatic inks.
    EXPECT_EQ(full.At(3), 0);
    EXPECT_EQ(grey.At(3), 30);
    EXPECT_NEAR(grey.At(0), grey.At(2), 1e-9);
}

TEST(HLHueDisplayColor, NeedsATransformAndShowsTheHue)
{
    HLHueDisplayOwner owner;
    ExpectError([&] { HLHueDisplayColor(owner, HLVector(3, HLColorTypes::kRGB, 255, 0, 0)); }, ArgErr, 1756,
                "CIETools");
    // Nothing here deletes the transform; the true passed to SetTrafo leaves that to the owner.
    auto* identity = new HLTrafo;
    owner.SetTrafo(identity, true);
    HLVector shown = HLHueDisplayColor(owner, HLVector(3, HLColorTypes::kRGB, 255, 0, 0));
    EXPECT_EQ(shown.GetColorType(), HLColorTypes::kRGB);
    EXPECT_GT(shown.At(0), shown.At(1));
    EXPECT_GT(shown.At(0), shown.At(2));
}
