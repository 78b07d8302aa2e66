/*
 * Checks the calculation of ink linearisation curves against made-up measurements whose right
 * answer is known in closed form. A helper builds paired device and measured matrices, one patch
 * per column, from the chart layout the library itself proposes. The calculators take such a pair
 * and write a curve set through an output pointer, and the tests sample those curves at a few
 * points. Device values are percentages, while the curves map 0 to 1. Variants with ink limits and
 * with a reference device run on the same data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColors.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// Measured colours that move from paper to each ink's solid by the square of the ink amount, so
// every measured tone is the square of the device tone.
void SquareLawChart(int32_t steps, HLMatrix& device, HLMatrix& measured, int32_t keepChannels = 4,
                    double exponent = 2)
{
    // The chart also holds patches that mix inks, so it is filtered before use. The columns in
    // kept index into this chart and stay in chart order.
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(kCMYK, steps);
    std::vector<int32_t> kept;
    for (int32_t j = 0; j < chart.GetWidth(); ++j) {
        // Ends as -1 for paper, as the channel index for a single ink and as 9 for a mixture. With
        // keepChannels 2, the values -1, 0 and 1 pass, while yellow, black and 9 are dropped.
        int32_t inked = -1;
        for (int32_t c = 0; c < 4; ++c)
            if (chart.Get(c, j) > 0)
                inked = inked == -1 ? c : 9;
        if (inked < keepChannels || chart.GetCol(j).Sum() == 0)
            kept.push_back(j);
    }
    const HLVector paper(3, kLab, 95, 0, 0);
    const HLVector solids[4] = {HLVector(3, kLab, 55, -37, -50), HLVector(3, kLab, 48, 74, -3),
                                HLVector(3, kLab, 89, -5, 93), HLVector(3, kLab, 16, 0, 0)};
    device = HLMatrix(4, static_cast<int32_t>(kept.size()), kCMYK);
    measured = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector d = chart.GetCol(kept[j]);
        device.SetCol(j, d);
        HLVector lab = paper;
        for (int32_t c = 0; c < 4; ++c) {
            // Share of the way from paper to solid. Cyan 50 with exponent 2 gives 0.25, so L* is
            // 95 + 0.25 * (55 - 95) = 85. Kept patches hold one ink at most, so the four steps do
            // not interfere and a full tint lands on its solid.
            const double p = std::pow(d.At(c) / 100, exponent);
            HLVector step = solids[c];
            step -= paper;
            step *= p;
            lab += step;
        }
        measured.SetCol(j, lab);
    }
}

}  // namespace

TEST(HLCalcColorLinearization, ChartLayout)
{
    // A step count of 0 selects the built-in tone list. The 105 columns fit five ramps of 21
    // tones: black's solid sits at 3 * 21 + 20 = 83 and the last ramp ends at 104.
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(kCMYK, 0);
    EXPECT_EQ(chart.GetHeight(), 4);
    EXPECT_EQ(chart.GetWidth(), 105);
    EXPECT_EQ(chart.GetColorType(), kCMYK);
    EXPECT_EQ(chart.Get(0, 1), 2);     // cyan 2 %
    EXPECT_EQ(chart.Get(3, 83), 100);  // solid black
    EXPECT_EQ(chart.Get(0, 104), 100); // grey ramp: CMY full, K white
    EXPECT_EQ(chart.Get(3, 104), 0);
    // Eleven even steps are 10 % apart and give 5 * 11 = 55 columns. Magenta starts at column 11,
    // so its fourth patch holds 30 %.
    const HLMatrix even = HLCalcColorLinearization::MakeChart(kCMYK, 11);
    EXPECT_EQ(even.GetWidth(), 55);
    EXPECT_NEAR(even.Get(1, 11 + 3), 30, 1e-12);
}

TEST(HLCalcColorLinearization, CurvesInvertTheTonalResponse)
{
    HLMatrix device, measured;
    SquareLawChart(0, device, measured);
    HLColorLinearization response, linearising;
    // The first calculator gives the response, 0.5 to 0.25, and the second its inverse, 0.25 to
    // 0.5. The end point is held much tighter because full ink must stay full ink.
    HLCalcLinearizationCurves(device, measured).Calculate(&response);
    HLCalcColorLinearization(device, measured).Calculate(&linearising);
    EXPECT_EQ(linearising.GetSrcType(), kCMYK);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(response.GetCurve(c).Apply(0.5), 0.25, 0.02) << c;
        EXPECT_NEAR(linearising.GetCurve(c).Apply(0.25), 0.5, 0.02) << c;
        EXPECT_NEAR(linearising.GetCurve(c).Apply(1), 1, 1e-6) << c;
    }
}

TEST(HLCalcColorLinearization, ShortRampsKeepTheIdentity)
{
    HLMatrix device, measured;
    SquareLawChart(0, device, measured, 2);  // only cyan and magenta ramps
    // Black keeps its solid alone: two patches with the paper.
    HLMatrix withSolid(4, device.GetWidth() + 1, kCMYK), measuredSolid(3, device.GetWidth() + 1, kLab);
    // The old patches keep their columns, which leaves the last one free for the black solid.
    withSolid.SetSubMatrix(0, 0, device);
    measuredSolid.SetSubMatrix(0, 0, measured);
    withSolid.SetCol(device.GetWidth(), HLVector(4, kCMYK, 0, 0, 0, 100));
    measuredSolid.SetCol(device.GetWidth(), HLVector(3, kLab, 16, 0, 0));
    HLColorLinearization set;
    HLCalcColorLinearization(withSolid, measuredSolid).Calculate(&set);
    EXPECT_FALSE(set.GetCurve(0).IsIdentity(0));
    EXPECT_FALSE(set.GetCurve(1).IsIdentity(0));
    EXPECT_TRUE(set.GetCurve(2).IsIdentity(0));
    EXPECT_TRUE(set.GetCurve(3).IsIdentity(0));
    // A null result pointer must be accepted; an exception here would fail the test.
    HLCalcColorLinearization(withSolid, measuredSolid).Calculate(nullptr);
}

TEST(HLCalcColorLinearization, ToneStepsSkipRepeatedTints)
{
    HLMatrix d(4, 4, kCMYK), m(3, 4, kLab);
    // 50.005 lies closer to 50 than the minimum step of 0.01 passed below, so three of the four
    // tones remain.
    const double tints[4] = {0, 50, 50.005, 100};
    for (int32_t j = 0; j < 4; ++j) {
        d.SetCol(j, HLVector(4, kCMYK, tints[j]));
        m.SetCol(j, HLVector(3, kLab, 95 - 0.4 * tints[j]));
    }
    HLCalcColorLinearization calc(d, m);
    HLMatrix rd, rm;
    calc.ExtractRamp(0, d, m, rd, rm);
    HLVector x, y;
    // ExtractRamp has to run first, as it fills rd and rm. L* falls from 95 to 55 over the ramp
    // and is 75 at 50 %, so the measured tone is (95 - 75) / (95 - 55) = 50 %.
    calc.ToneValues(0, rd, rm, x, y, 0.01);
    ASSERT_EQ(x.GetDim(), 3);
    EXPECT_NEAR(x.At(1), 50, 1e-9);
    EXPECT_NEAR(y.At(1), 50, 1e-9);
}

TEST(HLCalcInkLimitColorLinearization, LimitsCompressTheCurve)
{
    HLMatrix device, measured;
    SquareLawChart(0, device, measured);
    HLColorLinearization plain, limited;
    HLCalcColorLinearization(device, measured).Calculate(&plain);
    // Cyan is limited to 80 %, so full input ends at 0.8. Magenta's limit of 100 must leave its
    // curve as the plain calculation has it.
    HLCalcInkLimitColorLinearization(device, measured, HLVector(4, kCMYK, 80, 100, 100, 100)).Calculate(&limited);
    EXPECT_NEAR(limited.GetCurve(0).Apply(1), 0.8, 1e-3);
    EXPECT_NEAR(limited.GetCurve(1).Apply(0.5), plain.GetCurve(1).Apply(0.5), 1e-9);
}

TEST(HLCalcRefColorLinearization, MatchesTheReferenceRamps)
{
    HLMatrix device, measured, refDevice, refMeasured;
    SquareLawChart(0, device, measured);
    // The same device as its own reference needs no correction.
    HLColorLinearization same;
    HLCalcRefColorLinearization(device, measured, device, measured).Calculate(&same);
    EXPECT_EQ(same.GetSrcType(), kCMYK);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(same.GetCurve(c).Apply(0.5), 0.5, 0.01) << c;
    // A linear reference: the square-law device needs sqrt(x) to reach the reference's share.
    SquareLawChart(0, refDevice, refMeasured, 4, 1);
    HLColorLinearization toLinear;
    // The curve solves x * x = reference share: input 0.25 needs 0.5, and input 0.5 needs about
    // 0.707.
    HLCalcRefColorLinearization(device, measured, refDevice, refMeasured).Calculate(&toLinear);
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(toLinear.GetCurve(c).Apply(0.5), std::sqrt(0.5), 0.02) << c;
        EXPECT_NEAR(toLinear.GetCurve(c).Apply(0.25), 0.5, 0.02) << c;
        EXPECT_NEAR(toLinear.GetCurve(c).Apply(1), 1, 1e-6) << c;
    }
    // A reference without ramps for a channel leaves that channel's curve the identity.
    HLMatrix shortDevice, shortMeasured;
    SquareLawChart(0, shortDevice, shortMeasured, 2, 1);
    HLColorLinearization partial;
    HLCalcRefColorLinearization(device, measured, shortDevice, shortMeasured).Calculate(&partial);
    EXPECT_NEAR(partial.GetCurve(0).Apply(0.25), 0.5, 0.02);
    EXPECT_TRUE(partial.GetCurve(3).IsIdentity(1e-9));
}
