/*
 * Tests the scaling of RGB primaries to a white point, the choice of white and black among
 * samples, the search for the best mixing weight of two spectra, and a display luminance curve.
 * The primaries are scaled in place, so the tests keep copies or compare with known luminances and
 * check that the sum gives the requested white. For the weight search, a recording colour
 * difference stands in for the real one and exposes which candidates are tried and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLWhitePointTools.h"
#include "HLColor/HLMixSpectra.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

namespace {

// A constant distance for every candidate, so that the search walks every weight; records them.
class RecordingDifference : public HLColorDifference
{
public:
    double Distance(const HLVector& first, const HLVector& second) const override
    {
        seen.push_back(second);
        return 1;
    }
    // Mutable because Distance is const in the base class and still has to record its candidates.
    mutable std::vector<HLVector> seen;
};

}  // namespace

TEST(HLScalePrimariesToWhite, SimpleRGBPrimariesAreAlreadyScaledToD50)
{
    HLMatrix m = HLRGBToXYZMatrix();
    HLVector r = m.GetCol(0), g = m.GetCol(1), b = m.GetCol(2);
    // The matrix columns are marked as XYZ explicitly before they are scaled and added as colours.
    for (HLVector* p : {&r, &g, &b})
        p->SetColorType(HLColorTypes::kXYZ);
    HLVector r0 = r, g0 = g, b0 = b;
    HLScalePrimariesToWhite(r, g, b, HLMakeD50White());
    HLVector sum = r + g + b;
    ExpectColor(sum, HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-6);
    EXPECT_NEAR(r.At(0), r0.At(0), 0.05);
    EXPECT_NEAR(b.At(2), b0.At(2), 0.05);
}

TEST(HLScalePrimariesToWhite, YxyPrimariesKeepTheirChromaticities)
{
    // The components are Y, x, y in that order. The luminance of 1 is only a placeholder that the
    // scaling replaces; the chromaticities must survive.
    HLVector r(3, HLColorTypes::kYxy, 1, 0.64, 0.33);
    HLVector g(3, HLColorTypes::kYxy, 1, 0.30, 0.60);
    HLVector b(3, HLColorTypes::kYxy, 1, 0.15, 0.06);
    HLScalePrimariesToWhite(r, g, b, HLMakeD65White());
    EXPECT_EQ(r.GetColorType(), HLColorTypes::kYxy);
    EXPECT_NEAR(r.At(1), 0.64, 1e-12);
    EXPECT_NEAR(g.At(2), 0.60, 1e-12);
    // The sRGB luminances of the primaries.
    EXPECT_NEAR(r.At(0), 21.26, 0.01);
    EXPECT_NEAR(g.At(0), 71.52, 0.01);
    // The three luminances add up to 21.26 + 71.52 + 7.22 = 100, the Y of the white.
    EXPECT_NEAR(b.At(0), 7.22, 0.01);
    HLVector sum = HLColorConvert(HLColorTypes::kXYZ, r) + HLColorConvert(HLColorTypes::kXYZ, g) +
                   HLColorConvert(HLColorTypes::kXYZ, b);
    HLVector d65 = HLMakeD65White();
    ExpectColor(sum, HLColorTypes::kXYZ, {d65.At(0), d65.At(1), d65.At(2)}, 1e-9);

    // Here each primary supplies one channel of the white by itself: X goes from 10 to 96.42 and Z
    // from 4 to 82.49.
    HLVector x(3, HLColorTypes::kXYZ, 10, 0, 0), y(3, HLColorTypes::kXYZ, 0, 0, 0), z(3, HLColorTypes::kXYZ, 0, 0, 4);
    HLScalePrimariesToWhitePerChannel(x, y, z, HLMakeD50White());
    ExpectColor(x, HLColorTypes::kXYZ, {96.42, 0, 0}, 1e-12);
    ExpectColor(z, HLColorTypes::kXYZ, {0, 0, 82.49}, 1e-12);
}

TEST(HLFindWhiteAndBlack, PicksLargestSumAndDarkestRelativeColour)
{
    HLMatrix samples(3, 3, HLColorTypes::kLab);
    samples.SetCol(0, HLVector(3, HLColorTypes::kLab, 95, 0, 2));
    samples.SetCol(1, HLVector(3, HLColorTypes::kLab, 20, 0, 0));
    // A dark but strongly coloured sample, which must be taken neither for white nor for black.
    samples.SetCol(2, HLVector(3, HLColorTypes::kLab, 30, 40, 0));
    HLVector black, white;
    HLFindWhiteAndBlack(samples, black, white);
    ExpectColor(white, HLColorTypes::kLab, {95, 0, 2});
    ExpectColor(black, HLColorTypes::kLab, {20, 0, 0});
    HLMatrix empty(3, 0, HLColorTypes::kLab);
    EXPECT_THROW(HLFindWhiteAndBlack(empty, black, white), HLError);
}

TEST(HLFindBestMixWeight, KeepsAnExactMatchAndNeverTriesTheLimits)
{
    HLVector c1 = TwoLevelReflectance(0.2, 0.8), c2 = TwoLevelReflectance(0.9, 0.1);
    HLVector best;
    HLColorDifference lab(kDeltaE76);
    // Weight 1 means pure c1, so a target equal to c1 must return it unchanged.
    EXPECT_DOUBLE_EQ(HLFindBestMixWeight(c1, c1, c2, best, lab), 1);
    EXPECT_EQ(best, c1);

    HLVector target = HLMixSpectra(c1, c2, 0.8, 2);
    double w = HLFindBestMixWeight(target, c1, c2, best, lab);
    EXPECT_NEAR(w, 0.8, 1e-9);

    RecordingDifference recorder;
    HLFindBestMixWeight(target, c1, c2, best, recorder);
    // The start at weight 1 comes first, then 49 weights from 0.99 down to 0.51, then 49 on the
    // other side below 1.5. It is an ASSERT because element 49 is read further down.
    ASSERT_EQ(recorder.seen.size(), 1u + 49 + 49);
    HLVector half = HLMixSpectra(c1, c2, 0.5, 2), oneAndHalf = HLMixSpectra(c1, c2, 1.5, 2);
    for (const HLVector& seen : recorder.seen) {
        EXPECT_GT(seen.MaxDistance(half), 1e-9);
        EXPECT_GT(seen.MaxDistance(oneAndHalf), 1e-9);
    }
    // Element 0 is weight 1 and element k is 1 - k / 100, so element 49 is 0.51, the last step
    // before the excluded limit 0.5.
    EXPECT_LT(recorder.seen[49].MaxDistance(HLMixSpectra(c1, c2, 0.51, 2)), 1e-12);
}

TEST(HLEvalLogRationalCurve, DisplayFunctionValues)
{
    // Below index 1 this curve gives 0, unlike HLGSDFLuminance, which holds the value of index 1.
    EXPECT_EQ(HLEvalLogRationalCurve(0.5), 0);
    EXPECT_NEAR(HLEvalLogRationalCurve(1), 0.04998, 1e-5);
    // The logarithm of 1 is 0, so only the constant term of the numerator is left as the exponent.
    EXPECT_NEAR(HLEvalLogRationalCurve(1), std::pow(10.0, -1.3011877), 1e-15);
    // The standard's table gives about 3993 cd/m^2 at its top index.
    EXPECT_NEAR(HLEvalLogRationalCurve(1023), 3993.4, 1.0);
}
