/*
 * Pins the patch values, patch order and patch counts of generated and predefined colour charts.
 * The generators are tested first, against closed formulas, against each other and against a
 * random generator seeded in the same way. The predefined charts are then fetched by code and
 * compared with those generators, with single positions and with two published patch sets read
 * from the test data folder. A chart is a matrix with one row per channel and one column per
 * patch, so a patch position is a column index throughout. Most expected positions are built from
 * strides, so a change in the order in which channels vary fails here even if the set of patches
 * stays the same.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLMath/HLColumnTools.h"
#include "HLCore/HLRandom.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

// The columns of part appear in whole, in the same order, and the columns of whole left out all
// satisfy the predicate.
template <typename Skipped>
void ExpectOrderedSubset(const HLMatrix& part, const HLMatrix& whole, Skipped skipped)
{
    ASSERT_EQ(part.GetHeight(), whole.GetHeight());
    // j is the next column of part still to be found. It advances only on a match, so a column
    // that is out of order or not in whole stops it there, and the last check then sees j short of
    // the width.
    int32_t j = 0;
    for (int32_t k = 0; k < whole.GetWidth(); ++k) {
        const HLVector w = whole.GetCol(k);
        if (j < part.GetWidth() && std::fabs((part.GetCol(j) - w).MaxAbs()) < 1e-9)
            ++j;
        else
            EXPECT_TRUE(skipped(w)) << "grid point " << k << " is missing";
    }
    EXPECT_EQ(j, part.GetWidth()) << "columns out of grid order";
}

}  // namespace

TEST(HLGenerateSurfaceGridChart, CountsAndDefaultSteps)
{
    // With n steps an RGB surface has n^3 - (n - 2)^3 points, for 5 steps 125 - 27 = 98. Steps 0
    // and 1 both select the default, which for RGB is 11: 1331 - 729 = 602. The CMYK default
    // agrees with 8 steps: of 4096 points, 6^4 = 1296 have no coordinate at an end and 4 * 2 * 6^3
    // = 1728 have one, which leaves 1072.
    const struct {
        HLColorType type;
        int32_t steps;
        int32_t points;
    } cases[] = {{kRGB, 2, 8},  {kRGB, 5, 98},   {kRGB, 9, 386},   {kRGB, 17, 1538},
                 {kRGB, 0, 602}, {kRGB, 1, 602}, {kCMYK, 0, 1072}, {HLColorTypes::kGray, 0, 11}};
    for (const auto& c : cases) {
        const HLMatrix chart = HLGenerateSurfaceGridChart(c.type, c.steps);
        EXPECT_EQ(chart.GetWidth(), c.points) << c.steps;
        EXPECT_EQ(chart.GetColorType(), c.type);
    }
    // Colour type 0 gives an empty chart and does not raise.
    EXPECT_EQ(HLGenerateSurfaceGridChart(0, 5).GetWidth(), 0);
}

TEST(HLGenerateSurfaceGridChart, KeepsThePointsOnTheFacesInGridOrder)
{
    // Three channels: a point is left out only when all three coordinates are inner levels.
    ExpectOrderedSubset(HLGenerateSurfaceGridChart(kRGB, 5), HLGenerateGridChart(kRGB, 5), [](const HLVector& v) {
        for (int32_t i = 0; i < 3; ++i)
            if (v.At(i) == 0 || v.At(i) == 255)
                return false;
        return true;
    });
    // Four channels: left out when fewer than two coordinates lie at an end.
    ExpectOrderedSubset(HLGenerateSurfaceGridChart(kCMYK, 5), HLGenerateGridChart(kCMYK, 5), [](const HLVector& v) {
        // The comparisons add 0 or 1 per channel. A point such as 0, 25, 50, 100 has two ends and
        // must be in the chart, while 0, 25, 50, 75 has one and may be missing.
        int32_t ends = 0;
        for (int32_t i = 0; i < 4; ++i)
            ends += v.At(i) == 0 || v.At(i) == 100;
        return ends < 2;
    });
    const HLMatrix lab = HLGenerateSurfaceGridChart(kLab, 7);
    EXPECT_EQ(lab.GetWidth(), 7 * 7 * 7 - 5 * 5 * 5);
    // The a* and b* ranges do not start at 0, so the corners are taken from the type's own limits:
    // the first column is the minimum of all three channels and the last the maximum.
    ExpectColor(lab.GetCol(0), kLab, {0, HLColorTypeMin(kLab, 1), HLColorTypeMin(kLab, 2)});
    ExpectColor(lab.GetCol(lab.GetWidth() - 1), kLab, {100, HLColorTypeMax(kLab, 1), HLColorTypeMax(kLab, 2)});
}

TEST(HLGridPointCount, GridsBeyondAMatrixRaiseMemFull)
{
    // 5^15 does not fit in 32 bits; 200^4 does but exceeds a matrix of four rows.
    const HLColorType fifteen = HLNColorTypeForChannels(15);
    EXPECT_EQ(Raised([&] { HLGenerateGridChart(fifteen, 5); }).GetCode(), MemFullErr);
    EXPECT_EQ(Raised([&] { HLGenerateGridChart(kCMYK, 200); }).GetCode(), MemFullErr);
    EXPECT_EQ(Raised([&] { HLGenerateSurfaceGridChart(fifteen, 5); }).GetCode(), MemFullErr);
    EXPECT_EQ(HLGridPointCount(4, 4, 4), 256);
    // No channels means an empty product, so the count is 1 and not 0.
    EXPECT_EQ(HLGridPointCount(HLArray<int32_t>(), 3), 1);
}

TEST(HLGenerateRamp, PositionsEasingAndDroppedEnds)
{
    const HLVector a(3, kLab, 20, -10, 40), b(3, kLab, 80, 30, -20);
    // mix(x) is the colour at share x of the way from a to b, without easing; mix(0.5) is Lab 50,
    // 10, 10. Easing is tested by passing an already eased x.
    auto mix = [&](double x) {
        return std::vector<double>{20 + 60 * x, -10 + 40 * x, 40 - 60 * x};
    };
    // A single colour has no two ends to lie between and is put at x = 0.5. Easing still applies
    // to it: flag 4 moves it to 0.5^1.4, about 0.379.
    const HLMatrix one = HLGenerateRamp(a, b, 1, 0);
    ASSERT_EQ(one.GetWidth(), 1);
    ExpectColor(one.GetCol(0), kLab, mix(0.5), 1e-12);
    ExpectColor(HLGenerateRamp(a, b, 1, 4).GetCol(0), kLab, mix(std::pow(0.5, 1.4)), 1e-12);

    // Flags 1 and 2 each drop one end, and the count given includes the dropped ones. Five colours
    // lie at 0, 0.25, 0.5, 0.75 and 1; with both ends gone the three inner ones keep their
    // positions and are not spread out again.
    const HLMatrix inner = HLGenerateRamp(a, b, 5, 3);
    ASSERT_EQ(inner.GetWidth(), 3);
    for (int32_t i = 0; i < 3; ++i)
        ExpectColor(inner.GetCol(i), kLab, mix(0.25 * (i + 1)), 1e-12);

    const struct {
        // At x = 0.25 flag 4 gives about 0.144 and flag 8 about 0.332. Both together are a curve
        // of their own, (3 - 2x) * x^2 = 0.15625, and not one easing applied after the other.
        int32_t flags;
        double quarter;  // the eased position of x = 0.25
    } easings[] = {{4, std::pow(0.25, 1.4)}, {8, 1 - std::pow(0.75, 1.4)}, {12, (3 - 0.5) * 0.0625}};
    for (const auto& e : easings) {
        const HLMatrix ramp = HLGenerateRamp(a, b, 5, e.flags);
        ASSERT_EQ(ramp.GetWidth(), 5);
        ExpectColor(ramp.GetCol(0), kLab, mix(0));  // the ends stay exact
        ExpectColor(ramp.GetCol(4), kLab, mix(1));
        ExpectColor(ramp.GetCol(1), kLab, mix(e.quarter), 1e-12);
    }
    // There must be at least as many colours as ends to drop: none with one end dropped, or one
    // with both dropped, raises. None with nothing dropped is just an empty chart.
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 1); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 1, 3); }).GetCode(), IndexError);
    EXPECT_EQ(HLGenerateRamp(a, b, 0, 0).GetWidth(), 0);
}

TEST(HLGenerateGridChart, CubeCornersInGridOrder)
{
    const HLMatrix corners = HLGenerateGridChart(kRGB, 2);
    // The last channel varies fastest, so column k shows the binary digits of k from R to B: k = 5
    // is 101 and gives 255, 0, 255.
    const double expected[8][3] = {{0, 0, 0},     {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                   {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    ASSERT_EQ(corners.GetWidth(), 8);
    for (int32_t k = 0; k < 8; ++k)
        ExpectColor(corners.GetCol(k), kRGB, {expected[k][0], expected[k][1], expected[k][2]});
}

TEST(HLGenerateMixedGridChart, OwnStepsPerChannel)
{
    HLArray<int32_t> steps(3);
    steps[0] = 2;
    steps[1] = 3;
    steps[2] = 5;
    const HLMatrix grid = HLGenerateMixedGridChart(HLColorTypes::kCMY, steps);
    ASSERT_EQ(grid.GetWidth(), 30);
    // k is split into digits with the place values 15, 5 and 1. For k = 22 the digits are 1, 1 and
    // 2, which gives 100, 50 and 50.
    for (int32_t k = 0; k < 30; ++k)
        ExpectColor(grid.GetCol(k), HLColorTypes::kCMY, {100.0 * (k / 15), 50.0 * (k / 5 % 3), 25.0 * (k % 5)}, 1e-12);
}

TEST(HLGenerateEdgesChart, CornersFollowedByTheirEdges)
{
    const HLMatrix corners = HLGenerateEdgesChart(kRGB, 2);
    ASSERT_EQ(corners.GetWidth(), 8);
    EXPECT_TRUE(std::fabs((corners.GetCol(7) - HLGenerateGridChart(kRGB, 2).GetCol(7)).MaxAbs()) == 0);

    // A cube has 12 edges, and 101 steps leave 99 points inside each one: 8 + 12 * 99 = 1196. A
    // corner is followed by the edges on which one of its channels rises from the minimum, so an
    // edge is listed once, at its lower corner.
    const HLMatrix edges = HLGenerateEdgesChart(kRGB, 101);
    ASSERT_EQ(edges.GetWidth(), 1196);
    ExpectColor(edges.GetCol(0), kRGB, {0, 0, 0});
    // Corner 0 owns three edges, one per channel, in the columns 1 to 297. The next corner, 0, 0,
    // 255, therefore stands at column 298.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t j = 1; j <= 99; ++j) {
            std::vector<double> v(3, 0.0);
            v[c] = 255.0 * j / 100;
            ExpectColor(edges.GetCol(c * 99 + j), kRGB, v, 1e-9);
        }
    ExpectColor(edges.GetCol(298), kRGB, {0, 0, 255});
    // The last corner has no channel at its minimum and is the last column.
    ExpectColor(edges.GetCol(1195), kRGB, {255, 255, 255});
    // Four channels give 16 corners and 4 * 8 = 32 edges; 6 steps leave 4 inner points on each
    // edge, so the width is 16 + 128 = 144.
    EXPECT_EQ(HLGenerateEdgesChart(kCMYK, 6).GetWidth(), 16 + 4 * 8 * 4);
}

TEST(HLGenerateDynamicGridChart, StagesRefineNearFacesAndDiagonals)
{
    const HLMatrix grid = HLGenerateDynamicGridChart(kRGB, 5);
    // The count is made of the plain 5-step grid with 125 points, 202 points from stage 1 and 32
    // from stage 2. The stages are appended in that order, which the column ranges below rely on.
    ASSERT_EQ(grid.GetWidth(), 359);
    const HLMatrix plain = HLGenerateGridChart(kRGB, 5);
    for (int32_t k = 0; k < 125; ++k)
        EXPECT_EQ(std::fabs((grid.GetCol(k) - plain.GetCol(k)).MaxAbs()), 0) << k;
    // Stage 1 lies on the 9-step grid, stage 2 on the 17-step grid, off the coarser grid.
    auto onGrid = [](double v, int32_t s) {
        // d is the position of v counted in steps of an s-step grid, whole only when v lies on it.
        // The value 255 * 3 / 8 gives 3 on 9 steps but 1.5 on 5 steps. Rounding with a tolerance
        // absorbs the error of the division.
        const double d = v * (s - 1) / 255;
        return std::fabs(d - std::round(d)) < 1e-9;
    };
    for (int32_t k = 125; k < 359; ++k) {
        // The next coarser grid has (s + 1) / 2 steps, 5 for 9 and 9 for 17. All three coordinates
        // must lie on the fine grid and at least one must miss the coarse one, otherwise the point
        // would repeat one of an earlier stage.
        const int32_t s = k < 125 + 202 ? 9 : 17;
        bool fine = true, coarse = true;
        for (int32_t i = 0; i < 3; ++i) {
            fine = fine && onGrid(grid.Get(i, k), s);
            coarse = coarse && onGrid(grid.Get(i, k), (s + 1) / 2);
        }
        EXPECT_TRUE(fine && !coarse) << k;
    }
    // The inner grey 3/8 is taken by stage 1 for lying on the grey axis; in the last stage that no
    // longer counts, and the grey 3/16 is neither near a face nor next to one.
    const HLVector grey8(3, kRGB, 255.0 * 3 / 8, 255.0 * 3 / 8, 255.0 * 3 / 8);
    const HLVector grey16(3, kRGB, 255.0 * 3 / 16, 255.0 * 3 / 16, 255.0 * 3 / 16);
    // The distance to the nearest column tells whether a colour is in the chart: practically 0
    // means present, and more than 1 means that no column comes close.
    double distance = 0;
    FindNearestColumn(grid, grey8, &distance);
    EXPECT_LT(distance, 1e-9);
    FindNearestColumn(grid, grey16, &distance);
    EXPECT_GT(distance, 1);
}

TEST(HLGenerateJitteredGridChart, InteriorLevelsMoveWithinTheirBounds)
{
    // The numbers after the size and the colour type 0 are the four levels 0, 10, 50 and 100.
    // Three channels with four levels each give 64 patches, with the last channel fastest.
    const HLVector levels(4, 0, 0, 10, 50, 100);
    const HLMatrix plain = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 0);
    ASSERT_EQ(plain.GetWidth(), 64);
    EXPECT_EQ(plain.GetColorType(), HLColorTypes::kCMY);
    for (int32_t k = 0; k < 64; ++k)
        ExpectColor(plain.GetCol(k), HLColorTypes::kCMY, {levels.At(k / 16), levels.At(k / 4 % 4), levels.At(k % 4)});

    // Two calls with the same arguments must agree exactly, so the movement is repeatable and does
    // not depend on earlier calls.
    const HLMatrix moved = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1);
    EXPECT_TRUE(ColumnsWithinTolerance(moved, HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1), 0));
    int32_t changed = 0;
    for (int32_t k = 0; k < 64; ++k)
        for (int32_t i = 0; i < 3; ++i) {
            const double level = plain.Get(i, k), v = moved.Get(i, k);
            changed += v != level;
            // The end levels have to stay exactly in place. Inner levels move at most halfway
            // towards an inner neighbour, so 10 and 50 can meet at 30 but never change order.
            if (level == 0 || level == 100)
                EXPECT_EQ(v, level);
            else if (level == 10)  // down to the end level 0, up halfway to 50
                EXPECT_TRUE(v >= 0 && v <= 30) << v;
            else  // halfway down to 10, up to the end level 100
                EXPECT_TRUE(v >= 30 && v <= 100) << v;
        }
    // Half of the 192 entries are at the levels 10 and 50, so at most 96 can change. The lower
    // bound catches a generator that returns the plain grid, which would pass all the range checks
    // above.
    EXPECT_GT(changed, 40);
}

TEST(HLGenerateRandomChart, CornersFirstAndTheSameOnEveryCall)
{
    const HLMatrix corners = HLGenerateGridChart(kRGB, 2);
    // Fewer patches than corners cut the corner list short: five patches are the first five
    // corners and nothing random.
    const HLMatrix five = HLGenerateRandomChart(kRGB, 5, 1, 0, 0);
    ASSERT_EQ(five.GetWidth(), 5);
    EXPECT_TRUE(ColumnsWithinTolerance(five, corners.GetSubMatrix(0, 0, 3, 5), 0));

    const HLMatrix chart = HLGenerateRandomChart(kRGB, 1000, 1, 0, 0);
    ASSERT_EQ(chart.GetWidth(), 1000);
    EXPECT_EQ(chart.GetColorType(), kRGB);
    EXPECT_TRUE(ColumnsWithinTolerance(chart.GetSubMatrix(0, 0, 3, 8), corners, 0));
    EXPECT_TRUE(ColumnsWithinTolerance(chart, HLGenerateRandomChart(kRGB, 1000, 1, 0, 0), 0));
    EXPECT_GE(chart.Min(), 0);
    EXPECT_LE(chart.Max(), 255);
    // Another value in the fourth argument, here 7 in place of 0, has to change the chart.
    EXPECT_FALSE(ColumnsWithinTolerance(chart, HLGenerateRandomChart(kRGB, 1000, 1, 7, 0), 0));
    // Column k takes the k-th seed of the chart's generator; with flag 2 it is spread away from
    // the columns before it.
    HLRandom seeds(123456789);
    // The first value after SetSeed is thrown away, as it is by the generator under test. Without
    // that Next every expected seed would be one place off.
    seeds.SetSeed(5);
    seeds.Next();
    const HLMatrix spread = HLGenerateRandomChart(kRGB, 12, 2, 5, 0), plain = HLGenerateRandomChart(kRGB, 12, 0, 5, 0);
    for (int32_t k = 0; k < 12; ++k) {
        const int32_t seed = seeds.Next();
        // The first column has nothing before it and gets an empty matrix that still carries three
        // rows and the RGB type. From then on the columns of the spread chart itself are passed
        // in, so each colour depends on all the earlier ones and on their order.
        const HLMatrix before = k ? spread.GetSubMatrix(0, 0, 3, k) : HLMatrix(3, 0, kRGB);
        EXPECT_TRUE(ColumnsWithinTolerance(spread.GetSubMatrix(0, k, 3, 1),
                                           HLMatrix(HLRandomSpreadColor(before, seed, 400, 0)), 0));
        EXPECT_TRUE(ColumnsWithinTolerance(plain.GetSubMatrix(0, k, 3, 1), HLMatrix(HLRandomColor(kRGB, seed, 400, 0)), 0));
    }
    const HLMatrix lab = HLGenerateRandomChart(kLab, 1000, 0, 0, 0);
    EXPECT_EQ(lab.GetWidth(), 1000);
    // Without flag 1 no corners are put in front, so no patch has an L* of exactly 0. With the
    // corners the minimum of this row would be 0.
    EXPECT_GT(lab.GetSubMatrix(0, 0, 1, 1000).Min(), 0);
}

TEST(HLRandomColor, SeededDrawsAndInkTotal)
{
    int32_t scaled = 0, zeros = 0;
    for (int32_t seed = 1; seed <= 60; ++seed) {
        // Every channel is one uniform draw of the seeded generator, as a share of 0..100.
        HLRandom expected(123456789);
        expected.SetSeed(seed);
        expected.Next();
        // A limit of 400 cannot be exceeded by four channels of up to 100, so these are the
        // unscaled draws.
        const HLVector full = HLRandomColor(kCMYK, seed, 400, 0);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(full.At(i), 100 * expected.Uniform(), 1e-9);
        // The same seed gives the same draws, so only the limit makes a difference. Above it all
        // channels shrink by one factor and keep their ratios: a sum of 250 is multiplied by 200 /
        // 250 = 0.8.
        const HLVector limited = HLRandomColor(kCMYK, seed, 200, 0);
        const double sum = full.Sum();
        if (sum > 200) {
            ++scaled;
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(limited.At(i), full.At(i) * 200 / sum, 1e-9);
        } else {
            EXPECT_TRUE(ColumnsWithinTolerance(HLMatrix(limited), HLMatrix(full), 0));
        }
        // The last argument 1 selects a mode that sets some channels to exactly 0; these are
        // counted over all seeds because a single colour need not contain one.
        const HLVector sparse = HLRandomColor(kCMYK, seed, 400, 1);
        for (int32_t i = 0; i < 4; ++i)
            zeros += sparse.At(i) == 0;
    }
    // These counts make sure that the loop really met colours over the limit and channels at zero;
    // otherwise the checks above could pass without testing either.
    EXPECT_GT(scaled, 10);
    EXPECT_GT(zeros, 10);
    // RGB is no ink type and is never scaled.
    EXPECT_GT(HLRandomColor(kRGB, 3, 10, 0).Sum(), 10);
}

TEST(HLRandomSpreadColor, KeepsAwayFromEarlierColours)
{
    // With no earlier colours there is nothing to keep away from, and the result is the plain
    // random colour of the same seed, in both modes.
    const HLMatrix none(3, 0, kRGB);
    for (int32_t mode = 0; mode < 2; ++mode)
        EXPECT_TRUE(ColumnsWithinTolerance(HLMatrix(HLRandomSpreadColor(none, 11, 300, mode)),
                                           HLMatrix(HLRandomColor(kRGB, 11, 300, mode)), 0));
    // Against a 5-step grid the search must beat half the grid spacing: the result is never
    // nearer than its first candidate (the first colour of the seeded sequence) and on average
    // clearly further.
    const HLMatrix grid = HLGenerateGridChart(kRGB, 5);
    double spreadSum = 0, firstSum = 0;
    for (int32_t seed = 1; seed <= 40; ++seed) {
        HLRandom sequence(123456789);
        sequence.SetSeed(seed);
        sequence.Next();
        double first = 0, spread = 0;
        // With earlier colours the seed starts a sequence, and each candidate takes its own seed
        // from it. The first candidate thus belongs to the first value of the sequence and not to
        // the seed itself.
        FindNearestColumn(grid, HLRandomColor(kRGB, sequence.Next(), 400, 0), &first);
        FindNearestColumn(grid, HLRandomSpreadColor(grid, seed, 400, 0), &spread);
        EXPECT_GE(spread, first) << seed;
        spreadSum += spread;
        firstSum += first;
    }
    // The gain is measured over 40 seeds, since for a single seed the first candidate may already
    // be the best and give no gain at all.
    EXPECT_GT(spreadSum, 1.1 * firstSum);
}

TEST(HLGenerateLabChart, TilesAndNeutralTail)
{
    // Nine L* levels are laid out as 3 by 3 tiles, each with 9 by 9 values of a* and b*. That
    // makes 27 * 27 = 729 patches, and one more row of 27 greys brings the total to 756.
    const HLMatrix chart = HLGenerateLabChart(9);
    ASSERT_EQ(chart.GetWidth(), 756);
    EXPECT_EQ(chart.GetColorType(), kLab);
    ExpectColor(chart.GetCol(0), kLab, {0, -128, 127});
    ExpectColor(chart.GetCol(728), kLab, {100, 127, -128});
    // Tile 4 (L* 50) begins in row 9 at column 9; its row 2, column 3 is a* -64, b* 32.
    ExpectColor(chart.GetCol(9 * 27 + 9), kLab, {50, -128, 127});
    // The a* and b* levels are 32 apart: -128 + 2 * 32 = -64 going down the rows and 128 - 3 * 32
    // = 32 along a row. The upper end itself is 127.
    ExpectColor(chart.GetCol(11 * 27 + 12), kLab, {50, -64, 32});
    // The last row is the neutral axis in 27 equal steps, so L* reaches 100 at j = 26.
    for (int32_t j = 0; j < 27; ++j)
        ExpectColor(chart.GetCol(729 + j), kLab, {j * 100.0 / 26, 0, 0}, 1e-12);
    // The argument sets the size of a tile and not the number of tiles, which stays at nine: 51 *
    // 51 + 51 = 2652.
    EXPECT_EQ(HLGenerateLabChart(17).GetWidth(), 2652);
}

TEST(HLGenerateMultiChannelChart, PatchCountsAndPadding)
{
    const int32_t counts[8] = {25, 125, 400, 1000, 1275, 975, 1525, 2475};
    // The number of all-zero patches at the end that fill the last line, so that each count above
    // is a multiple of 25.
    const int32_t pads[8] = {0, 1, 9, 9, 17, 18, 14, 1};
    for (int32_t n = 1; n <= 8; ++n) {
        int32_t perRow = 0;
        const HLMatrix chart = HLGenerateMultiChannelChart(n, &perRow);
        EXPECT_EQ(perRow, 25);
        EXPECT_EQ(chart.GetColorType(), HLNColorTypeForChannels(n));
        ASSERT_EQ(chart.GetWidth(), counts[n - 1]) << n;
        int32_t zeros = 0;
        // Zero patches are counted from the end. The width is tested first so that a chart of
        // nothing but zeros does not lead to a negative column.
        while (zeros < chart.GetWidth() && chart.GetCol(chart.GetWidth() - 1 - zeros).AbsSum() == 0)
            ++zeros;
        EXPECT_EQ(zeros, pads[n - 1]) << n;
        // The first line is the ramp of channel 0.
        EXPECT_EQ(chart.Get(0, 6), 15);
        EXPECT_EQ(chart.Get(0, 24), 100);
    }
    // Five channels: the grid points, after 18 ramps, are corners or keep the channel sum at
    // most 300.
    const HLMatrix five = HLGenerateMultiChannelChart(5, nullptr);
    // The padding at the end is also visited; its patches are all 0 and so count as corners.
    // Corners are exempt from the limit, as the one with all channels at 100 has a sum of 500.
    for (int32_t k = 18 * 25; k < five.GetWidth(); ++k) {
        const HLVector v = five.GetCol(k);
        bool corner = true;
        for (int32_t i = 0; i < 5; ++i)
            corner = corner && (v.At(i) == 0 || v.At(i) == 100);
        EXPECT_TRUE(corner || v.Sum() <= 300 + 1e-9) << k;
    }
}

TEST(HLGenerateTestGridChart, LevelsSplitBetweenRowsAndColumns)
{
    // The levels of all channels multiply to the patch count: 48 * 162 = 6^5 = 7776, and 80 * 120
    // = 5 * 5 * 6 * 4 * 4 * 4 = 9600. The step list is shorter than the channel list, and a
    // channel can get more levels than it was given steps, as the third one does with 6 for 5.
    const struct {
        HLColorType type;
        std::vector<int32_t> steps;
        int32_t perRow;
        int32_t rows;
        std::vector<int32_t> levels;
    } cases[] = {
        {HLNColorTypeForChannels(5), {6, 6, 6, 5}, 48, 162, {6, 6, 6, 6, 6}},
        {HLNColorTypeForChannels(6), {5, 5, 5, 4}, 80, 120, {5, 5, 6, 4, 4, 4}},
        {HLNColorTypeForChannels(7), {5, 5, 5, 4, 3}, 60, 270, {5, 5, 6, 4, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        HLArray<int32_t> steps(static_cast<int32_t>(c.steps.size()));
        for (size_t i = 0; i < c.steps.size(); ++i)
            steps[static_cast<int32_t>(i)] = c.steps[i];
        int32_t perRow = 0;
        const HLMatrix chart = HLGenerateTestGridChart(c.type, steps, &perRow);
        EXPECT_EQ(perRow, c.perRow);
        ASSERT_EQ(chart.GetWidth(), c.perRow * c.rows);
        const int32_t n = chart.GetHeight();
        for (int32_t i = 0; i < n; ++i) {
            std::vector<double> seen;
            // Distinct values are collected by exact comparison, so a level has to come out as the
            // same double wherever it occurs; a rounding difference would be counted as an extra
            // level.
            for (int32_t k = 0; k < chart.GetWidth(); ++k)
                if (std::find(seen.begin(), seen.end(), chart.Get(i, k)) == seen.end())
                    seen.push_back(chart.Get(i, k));
            EXPECT_EQ(static_cast<int32_t>(seen.size()), c.levels[static_cast<size_t>(i)]) << "channel " << i;
        }
        // No patch repeats when every split is exact (all but the six-level third channel of
        // five steps repeat nothing either: 6 levels are drawn, not 5).
        EXPECT_TRUE(FindDuplicateColumns(chart, 0).IsEmpty());
        // Channel 0 changes first down a column, channel 1 first along a row.
        const HLVector down = chart.GetCol(c.perRow) - chart.GetCol(0), along = chart.GetCol(1) - chart.GetCol(0);
        // Both directions are tested: the expected channel has to change and all the others have
        // to stay equal.
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(down.At(i) != 0, i == 0);
            EXPECT_EQ(along.At(i) != 0, i == 1);
        }
    }
    // For a single channel the result is the plain grid and the row length is not written; the -5
    // has to survive the call.
    int32_t untouched = -5;
    HLArray<int32_t> four(1);
    four[0] = 4;
    const HLMatrix grey = HLGenerateTestGridChart(HLColorTypes::kGray, four, &untouched);
    EXPECT_EQ(untouched, -5);
    EXPECT_TRUE(ColumnsWithinTolerance(grey, HLGenerateGridChart(HLColorTypes::kGray, 4), 0));
}

namespace {

// The chart's patch as C/M/Y/K (or fewer channels).
void ExpectPatch(const HLMatrix& chart, int32_t position, const std::vector<double>& values)
{
    // The trace adds the position to failures reported inside ExpectColor. The expected type is
    // read from the chart itself, so only the values are tested here; the table of types and
    // counts below covers the type.
    SCOPED_TRACE(testing::Message() << "position " << position);
    ExpectColor(chart.GetCol(position), chart.GetColorType(), values, 1e-9);
}

}  // namespace

TEST(HLPredefinedChartName, NamesAndCodes)
{
    EXPECT_EQ(HLPredefinedChartFromName("ECI-2002"), 12);
    // The lookup is case-sensitive. An unknown or empty name gives -1, while 0 belongs to the name
    // UndefinedChart.
    EXPECT_EQ(HLPredefinedChartFromName("eci-2002"), -1);
    EXPECT_EQ(HLPredefinedChartFromName("UndefinedChart"), 0);
    EXPECT_EQ(HLPredefinedChartFromName(""), -1);
    for (int32_t code = 0; code <= 40; ++code)
        EXPECT_EQ(HLPredefinedChartFromName(HLPredefinedChartName(code)), code);
    EXPECT_STREQ(HLPredefinedChartName(13), "IT8.7-3");
    EXPECT_STREQ(HLPredefinedChartName(31), "IT8.7-4");
    // Codes outside 0 to 40 share the name of code 0, so looking that name up gives 0 and not the
    // code one started from.
    for (int32_t code : {-1, 41, 1000})
        EXPECT_STREQ(HLPredefinedChartName(code), "UndefinedChart");
}

TEST(HLGetPredefinedColorChart, ErrorsAndRowLengths)
{
    for (int32_t code : {0, -3, 41}) {
        // The 7 shows that the row length is reset to 0 even though the call raises.
        int32_t perRow = 7;
        ExpectError([&] { HLGetPredefinedColorChart(code, &perRow); }, ArgErr, 4199, "PredefinedColorCharts");
        EXPECT_EQ(perRow, 0);
    }
    int32_t perRow = 7;
    const struct {
        int32_t code;
        int32_t perRow;
    } rows[] = {{3, 0},   {36, 48}, {37, 80}, {38, 60}, {27, 25}, {28, 25}, {29, 25},
                {30, 25}, {32, 25}, {33, 25}, {34, 25}, {35, 25}, {12, 0},  {13, 0},  {24, 0}};
    for (const auto& r : rows) {
        // A fresh marker before every call keeps a row length left over from the previous chart
        // from passing as a result. A length of 0 is written for charts that do not report one.
        perRow = 99;
        HLGetPredefinedColorChart(r.code, &perRow);
        EXPECT_EQ(perRow, r.perRow) << r.code;
    }
    EXPECT_EQ(HLGetPredefinedColorChart(1, nullptr).GetWidth(), 500);
}

TEST(HLGetPredefinedColorChart, EveryChartHasItsTypeAndCount)
{
    using namespace HLColorTypes;
    // Many counts are those of the generators tested above: 21 to 23 match the RGB surfaces of 5,
    // 9 and 17 steps, 24 and 25 the Lab charts of 9 and 17 steps, 36 to 38 the three test grids,
    // 39 the edges with 101 steps and 40 the dynamic grid.
    const struct {
        int32_t code;
        HLColorType type;
        int32_t patches;
    } table[] = {
        {1, kCMYK, 500},    {2, kCMYK, 224},     {3, kCMYK, 6642},   {4, kRGB, 756},     {5, kRGB, 4160},
        {6, kCMY, 756},     {7, kCMY, 4160},     {8, kRGB, 1000},    {9, kCMYK, 10000},  {10, kLab, 1000},
        {11, kCMYK, 1286},  {12, kCMYK, 1485},   {13, kCMYK, 928},   {14, kGray, 21},    {15, kGray, 21},    {16, kCMYK, 1323},
        {17, kCMYK, 256},   {18, kCMYK, 46},     {19, kCMYK, 72},    {20, kRGB, 8},      {21, kRGB, 98},
        {22, kRGB, 386},    {23, kRGB, 1538},    {24, kLab, 756},    {25, kLab, 2652},   {26, kRGB, 5508},
        {27, HLNColorTypeForChannels(5), 1275},  {28, HLNColorTypeForChannels(6), 975},
        {29, HLNColorTypeForChannels(7), 1525},  {30, HLNColorTypeForChannels(8), 2475},
        {31, kCMYK, 1617},  {32, HLNColorTypeForChannels(1), 25},    {33, HLNColorTypeForChannels(2), 125},
        {34, HLNColorTypeForChannels(3), 400},   {35, HLNColorTypeForChannels(4), 1000},
        {36, HLNColorTypeForChannels(5), 7776},  {37, HLNColorTypeForChannels(6), 9600},
        {38, HLNColorTypeForChannels(7), 16200}, {39, kRGB, 1196},   {40, kRGB, 359},
    };
    for (const auto& t : table) {
        const HLMatrix chart = HLGetPredefinedColorChart(t.code, nullptr);
        EXPECT_EQ(chart.GetColorType(), t.type) << t.code;
        EXPECT_EQ(chart.GetHeight(), HLColorTypeChannels(t.type)) << t.code;
        EXPECT_EQ(chart.GetWidth(), t.patches) << t.code;
        // Device values stay inside their nominal ranges.
        if (t.type != kLab) {
            // Lab is left out because a* and b* are negative for many patches.
            EXPECT_GE(chart.Min(), 0) << t.code;
            EXPECT_LE(chart.Max(), t.type == kRGB ? 255 : 100) << t.code;
        }
    }
}

TEST(HLGetPredefinedColorChart, FixedLayouts)
{
    // The positions follow from the four parts of the chart: 9^4 = 6561 grid patches, 4 ramps of
    // 16 patches from 6561, the 16 corners from 6625 and one white patch at 6641.
    const HLMatrix large = HLGetPredefinedColorChart(3, nullptr);
    ExpectPatch(large, 0, {0, 0, 0, 0});
    ExpectPatch(large, 6641, {0, 0, 0, 0});
    ExpectPatch(large, 1, {0, 0, 10, 0});      // Y fastest
    ExpectPatch(large, 9, {0, 10, 0, 0});      // then M, C
    ExpectPatch(large, 81, {10, 0, 0, 0});
    ExpectPatch(large, 729, {0, 0, 0, 10});    // K slowest
    ExpectPatch(large, 6560, {100, 100, 100, 100});
    ExpectPatch(large, 6561, {2, 0, 0, 0});    // the single-ink ramps
    ExpectPatch(large, 6561 + 63, {0, 0, 0, 98});
    ExpectPatch(large, 6625 + 4, {100, 0, 0, 0});  // the 0/100 grid, K slowest
    ExpectPatch(large, 6625 + 8, {0, 0, 0, 100});

    const HLMatrix small = HLGetPredefinedColorChart(1, nullptr);
    ExpectPatch(small, 482, {10, 40, 40, 0});
    const double black[6] = {90, 50, 30, 10, 7, 3};
    for (int32_t j = 0; j < 6; ++j)
        ExpectPatch(small, 483 + j, {0, 0, 0, black[j]});
    ExpectPatch(small, 1, {0, 70, 0, 0});        // row 0: M falling along the row
    // The chart is addressed as 25 patches per row, so this is row 12, column 9.
    ExpectPatch(small, 25 * 12 + 9, {70, 70, 0, 60});
    ExpectPatch(small, 25 * 17 + 5, {100, 70, 100, 40});
    // Position 274 is row 10, column 24, the last of its row; seven rows further down the same
    // column holds black alone.
    ExpectPatch(small, 274, {100, 100, 100, 100});
    ExpectPatch(small, 274 + 25 * 7, {0, 0, 0, 100});
    ExpectPatch(small, 457, {0, 0, 90, 0});
    ExpectPatch(small, 499, {20, 12, 12, 60});

    const HLMatrix tiny = HLGetPredefinedColorChart(2, nullptr);
    // This chart is addressed with 16 patches per row; 14 rows give its 224 patches.
    ExpectPatch(tiny, 16 * 8 + 9, {0, 100, 0, 80});
    ExpectPatch(tiny, 16 * 10 + 14, {0, 20, 0, 0});
    ExpectPatch(tiny, 16 * 13 + 8, {100, 0, 100, 60});
    ExpectPatch(tiny, 207, {0, 0, 0, 70});
    ExpectPatch(tiny, 222, {10, 6, 6, 0});
    ExpectPatch(tiny, 223, {0, 0, 0, 10});

    const HLMatrix base = HLGetPredefinedColorChart(11, nullptr), interpolation = HLGetPredefinedColorChart(16, nullptr);
    ExpectPatch(base, 729, {0, 0, 0, 20});
    ExpectPatch(base, 1259, {0, 0, 0, 100});
    ExpectPatch(base, 1285, {100, 100, 100, 100});
    ExpectPatch(interpolation, 1260, {0, 0, 40, 100});
    // The two charts agree in their first 1259 patches. After that the one with code 11 has 27
    // patches left and the one with code 16 has 64.
    EXPECT_TRUE(ColumnsWithinTolerance(base.GetSubMatrix(0, 0, 4, 1259), interpolation.GetSubMatrix(0, 0, 4, 1259), 0));

    const HLMatrix cmyk256 = HLGetPredefinedColorChart(17, nullptr);
    ExpectPatch(cmyk256, 1, {0, 0, 100.0 / 3, 0});
    // K is the slowest channel: one K level spans 4^3 = 64 patches, and the step from one patch to
    // the next moves Y.
    ExpectPatch(cmyk256, 64, {0, 0, 0, 100.0 / 3});

    const HLMatrix rgb756 = HLGetPredefinedColorChart(4, nullptr);
    // Row p = 10, column j = 20: R from tile (1, 2), G = L9[1], B = L9[2].
    ExpectPatch(rgb756, 27 * 10 + 20, {255.0 * 5 / 8, 255.0 / 8, 255.0 * 2 / 8});
    // The grid ends at 728 and the 27 greys follow, so 755 is white, and 742 = 729 + 13 is the
    // middle of the ramp at exactly half of 255.
    ExpectPatch(rgb756, 755, {255, 255, 255});
    ExpectPatch(rgb756, 742, {127.5, 127.5, 127.5});
    const HLMatrix rgbLarge = HLGetPredefinedColorChart(5, nullptr);
    ExpectPatch(rgbLarge, 64 * 63 + 63, {255, 255, 255});
    // Here 16 levels of R lie in 4 by 4 tiles of 16 by 16 patches. Row 17 and column 33 are tile
    // (1, 2), which is number 6, with row 1 and column 1 inside it.
    ExpectPatch(rgbLarge, 64 * 17 + 33, {255.0 * 6 / 15, 255.0 / 15, 255.0 / 15});
    const HLMatrix cmy = HLGetPredefinedColorChart(6, nullptr);
    // The CMY chart is the RGB chart converted patch by patch in the same order, so its first
    // patch, RGB black, becomes full ink in all three channels.
    EXPECT_TRUE(ColumnsWithinTolerance(cmy, HLColorConvertMatrix(HLColorTypes::kCMY, rgb756), 0));
    ExpectPatch(cmy, 0, {100, 100, 100});

    const HLMatrix grid17 = HLGetPredefinedColorChart(26, nullptr);
    EXPECT_EQ(grid17.Max(), 255);
    // The grid levels are 16 apart, and the last, which would be 256, is held at 255. After the
    // 17^3 = 4913 grid patches come seven ramps of 85 patches in steps of 3: grey starts at 4913,
    // the second ramp after it raises G, and patch 84 of a ramp stands at 252.
    ExpectPatch(grid17, 15, {0, 0, 240});
    ExpectPatch(grid17, 16, {0, 0, 255});
    ExpectPatch(grid17, 4913 + 84, {252, 252, 252});
    ExpectPatch(grid17, 4913 + 85 + 85 + 2, {0, 6, 0});
    ExpectPatch(grid17, 5507, {255, 255, 252});

    const HLMatrix ramp = HLGetPredefinedColorChart(15, nullptr);
    ExpectPatch(ramp, 3, {7});
    ExpectPatch(HLGetPredefinedColorChart(14, nullptr), 20, {100});
}

TEST(HLGetPredefinedColorChart, GeneratedChartsAreBuiltAnew)
{
    const HLMatrix random = HLGetPredefinedColorChart(8, nullptr);
    EXPECT_TRUE(ColumnsWithinTolerance(random.GetSubMatrix(0, 0, 3, 8), HLGenerateGridChart(kRGB, 2), 0));
    // Writing into one returned chart must not reach the next one. The -1 lies outside the RGB
    // range, so shared storage would show up in the comparison.
    HLMatrix changed = HLGetPredefinedColorChart(8, nullptr);
    changed.GetRef(0, 500) = -1;
    EXPECT_TRUE(ColumnsWithinTolerance(HLGetPredefinedColorChart(8, nullptr), random, 0));
    EXPECT_TRUE(ColumnsWithinTolerance(HLGetPredefinedColorChart(9, nullptr).GetSubMatrix(0, 0, 4, 16),
                                       HLGenerateGridChart(kCMYK, 2), 0));
    EXPECT_TRUE(ColumnsWithinTolerance(HLGetPredefinedColorChart(24, nullptr), HLGenerateLabChart(9), 0));
    EXPECT_TRUE(ColumnsWithinTolerance(HLGetPredefinedColorChart(39, nullptr), HLGenerateEdgesChart(kRGB, 101), 0));
}

TEST(HLGetPredefinedColorChart, MediaWedgesAndTheIT874Supplement)
{
    const HLMatrix v2 = HLGetPredefinedColorChart(18, nullptr), v3 = HLGetPredefinedColorChart(19, nullptr);
    // The two wedges have 46 and 72 patches, so the positions 45 and 71 checked below are their
    // last ones.
    ExpectPatch(v2, 0, {100, 0, 0, 0});
    ExpectPatch(v2, 10, {40, 70, 70, 20});
    ExpectPatch(v2, 39, {0, 0, 0, 0});
    ExpectPatch(v2, 45, {100, 85, 85, 0});
    ExpectPatch(v3, 21, {0, 100, 0, 100});
    ExpectPatch(v3, 46, {20, 100, 70, 60});
    ExpectPatch(v3, 71, {70, 0, 0, 80});

    const HLMatrix eci = HLGetPredefinedColorChart(12, nullptr), it874 = HLGetPredefinedColorChart(31, nullptr);
    EXPECT_TRUE(ColumnsWithinTolerance(it874.GetSubMatrix(0, 0, 4, 1485), eci, 0));
    // The supplement is a full grid of five levels per ink at K 10, with C slowest and Y fastest.
    // For k = 38 the digits are 1, 2 and 3, which gives 10, 20, 40, 10. With seven more patches
    // the total is 1485 + 125 + 7 = 1617.
    const double levels[5] = {0, 10, 20, 40, 70};
    for (int32_t k = 0; k < 125; ++k)
        ExpectPatch(it874, 1485 + k, {levels[k / 25], levels[k / 5 % 5], levels[k % 5], 10});
    const double tail[7][4] = {{50, 40, 40, 0},    {100, 0, 0, 10},   {0, 100, 0, 10},  {0, 0, 100, 10},
                               {0, 100, 100, 10}, {100, 0, 100, 10}, {100, 100, 0, 10}};
    for (int32_t k = 0; k < 7; ++k)
        ExpectPatch(it874, 1610 + k, {tail[k][0], tail[k][1], tail[k][2], tail[k][3]});
}

TEST(HLGetPredefinedColorChart, ECI2002Layout)
{
    const HLMatrix eci = HLGetPredefinedColorChart(12, nullptr);
    ASSERT_EQ(eci.GetWidth(), 1485);
    const double falling9[9] = {100, 85, 70, 55, 40, 30, 20, 10, 0};
    const double y0[3] = {20, 10, 0};
    for (int32_t k = 0; k < 27; ++k)
        ExpectPatch(eci, k, {0, falling9[k % 9], y0[k / 9], 0});
    const double falling6[6] = {100, 70, 40, 20, 10, 0};
    // Below the 27 patches without K the first chart column goes on with six patches at K 20, so
    // one column holds 33.
    for (int32_t k = 0; k < 6; ++k)
        ExpectPatch(eci, 27 + k, {0, falling6[k], 0, 20});
    // Position 891 = 27 * 33 is the first patch after the 27 long columns; nine short columns of
    // six follow and end before 945.
    ExpectPatch(eci, 891, {40, 100, 70, 20});
    ExpectPatch(eci, 945, {0, 0, 0, 40});
    ExpectPatch(eci, 1479, {3, 40, 40, 40});
    const double end[5][4] = {{10, 6, 6, 40}, {5, 3, 3, 0}, {100, 100, 100, 100}, {100, 40, 100, 100}, {100, 0, 100, 100}};
    for (int32_t k = 0; k < 5; ++k)
        ExpectPatch(eci, 1480 + k, {end[k][0], end[k][1], end[k][2], end[k][3]});
}

TEST(HLGetPredefinedColorChart, ECI2002HoldsThePublishedPatchSet)
{
    // The published set in patch-number order, read by LittleCMS's CGATS parser.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, (TestDataFolder() + "/ECI2002.txt").c_str());
    ASSERT_NE(it8, nullptr);
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 1485);
    std::vector<std::vector<double>> published;
    const char* fields[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    for (int32_t p = 0; p < 1485; ++p) {
        // Row p must hold patch p + 1, because the placement below treats the row index as the
        // patch number.
        ASSERT_EQ(cmsIT8GetDataRowColDbl(it8, p, cmsIT8FindDataFormat(it8, "SAMPLE_ID")), p + 1);
        std::vector<double> patch;
        for (const char* f : fields)
            patch.push_back(cmsIT8GetDataRowColDbl(it8, p, cmsIT8FindDataFormat(it8, f)));
        published.push_back(patch);
    }
    // The values have been copied into published, so the parser's handle is not needed beyond this
    // point.
    cmsIT8Free(it8);

    const HLMatrix eci = HLGetPredefinedColorChart(12, nullptr);
    ASSERT_EQ(eci.GetWidth(), 1485);
    auto patchAt = [&](int32_t k) {
        return std::vector<double>{eci.Get(0, k), eci.Get(1, k), eci.Get(2, k), eci.Get(3, k)};
    };
    // Each rule-placed patch takes the lowest-numbered published patch of its value not yet placed.
    std::vector<bool> placed(1485, false);
    // Each published patch can be used once. A value that occurs several times in the chart
    // therefore needs as many patches in the published set, which a plain search for the value
    // would not notice.
    auto take = [&](int32_t k) {
        const std::vector<double> v = patchAt(k);
        for (int32_t p = 0; p < 1485; ++p)
            if (!placed[static_cast<size_t>(p)] && published[static_cast<size_t>(p)] == v) {
                placed[static_cast<size_t>(p)] = true;
                return true;
            }
        return false;
    };
    const double levels9[9] = {0, 10, 20, 30, 40, 55, 70, 85, 100}, levels6[6] = {0, 10, 20, 40, 70, 100};
    const double triples[3][3] = {{20, 10, 0}, {55, 40, 30}, {100, 85, 70}};
    for (int32_t column = 0; column < 36; ++column) {
        // The columns 0 to 26 hold 33 patches each and the columns 27 to 35 hold 6. Column 30
        // starts at 891 + 6 * 3 = 909.
        const int32_t first = column < 27 ? 33 * column : 891 + 6 * (column - 27);
        if (column < 27)
            for (int32_t k = 0; k < 27; ++k)
                ExpectPatch(eci, first + k, {levels9[column % 9], levels9[8 - k % 9], triples[column / 9][k / 9], 0});
        // In a long column the K 20 block comes after the 27 patches without K, in a short one it
        // is the whole column. Over all 36 columns the blocks cover 6^3 = 216 combinations of C, M
        // and Y.
        const int32_t k20 = column < 27 ? first + 27 : first;
        for (int32_t k = 0; k < 6; ++k)
            ExpectPatch(eci, k20 + k, {levels6[column % 6], levels6[5 - k], levels6[column / 6], 20});
    }
    // The 945 patches placed by rule are 729 without K and 216 at K 20.
    for (int32_t k = 0; k < 945; ++k)
        EXPECT_TRUE(take(k)) << "position " << k;
    // The last five have to be taken out before the rest is compared. Left unmarked they would
    // turn up among the remaining patches and shift everything after them.
    for (int32_t k = 1480; k < 1485; ++k)
        EXPECT_TRUE(take(k)) << "position " << k;
    // The rest follow in patch-number order.
    int32_t k = 945;
    // k moves on only for patches not yet placed, and the macro evaluates the increment once. 1485
    // - 945 - 5 = 535 patches remain, so k has to run from 945 to exactly 1480.
    for (int32_t p = 0; p < 1485; ++p)
        if (!placed[static_cast<size_t>(p)])
            EXPECT_EQ(patchAt(k++), published[static_cast<size_t>(p)]) << "patch " << p + 1;
    EXPECT_EQ(k, 1480);
}

TEST(HLGetPredefinedColorChart, IT873HoldsThePublishedPatchSetInItsOrder)
{
    const HLMatrix it873 = HLGetPredefinedColorChart(13, nullptr);
    ASSERT_EQ(it873.GetWidth(), 928);
    EXPECT_EQ(it873.GetColorType(), HLColorTypes::kCMYK);
    const double first[10][4] = {{100, 0, 0, 0},   {0, 100, 0, 0},   {0, 0, 100, 0},  {100, 100, 0, 0},
                                 {100, 0, 100, 0}, {0, 100, 100, 0}, {100, 100, 100, 0}, {70, 70, 0, 0},
                                 {70, 0, 70, 0},   {0, 70, 70, 0}};
    for (int32_t k = 0; k < 10; ++k)
        ExpectPatch(it873, k, {first[k][0], first[k][1], first[k][2], first[k][3]});
    const double last[4][4] = {{100, 0, 100, 80}, {100, 40, 100, 80}, {100, 70, 100, 80}, {100, 100, 100, 80}};
    for (int32_t k = 0; k < 4; ++k)
        ExpectPatch(it873, 924 + k, {last[k][0], last[k][1], last[k][2], last[k][3]});

    // The published set in patch-number order, read by LittleCMS's CGATS parser.
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, (TestDataFolder() + "/IT873.txt").c_str());
    ASSERT_NE(it8, nullptr);
    ASSERT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 928);
    const char* fields[4] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K"};
    // Unlike the ECI chart this one keeps the published order, so patch p + 1 is compared directly
    // with column p and no placement is needed.
    for (int32_t p = 0; p < 928; ++p) {
        ASSERT_EQ(cmsIT8GetDataRowColDbl(it8, p, cmsIT8FindDataFormat(it8, "SAMPLE_ID")), p + 1);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(it873.Get(c, p), cmsIT8GetDataRowColDbl(it8, p, cmsIT8FindDataFormat(it8, fields[c])))
                << "patch " << p + 1 << " channel " << c;
    }
    cmsIT8Free(it8);

    // Every IT8.7/3 patch is a patch of the ECI 2002 chart, and whole percentages throughout.
    const HLMatrix eci = HLGetPredefinedColorChart(12, nullptr);
    for (int32_t p = 0; p < 928; ++p) {
        // The start value -1 would fail the comparison with 0 if the search left the distance
        // unwritten.
        double distance = -1;
        FindNearestColumn(eci, it873.GetCol(p), &distance);
        EXPECT_EQ(distance, 0) << "patch " << p + 1;
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(it873.Get(c, p), std::round(it873.Get(c, p))) << "patch " << p + 1;
    }
    const std::string text = HLGetIT873ChartText();
    EXPECT_EQ(text.substr(text.size() - 10), " END_DATA ");
}

TEST(HLGenerateGridChart, DegenerateStepCountsGiveFiniteCharts)
{
    // One step and no step in the same list: a formula that divides by the number of steps less
    // one would give a NaN for the first, and the second allows no grid points at all.
    HLArray<int32_t> oneAndNone(2);
    oneAndNone[0] = 1;
    oneAndNone[1] = 0;
    // All the charts are built while this table is initialised, so a generator that raises ends
    // the test before any row is compared. The expected widths differ by chart: the Lab chart with
    // 1 step still has 9 tiles of one patch and 3 greys, and the edges chart with 0 steps keeps
    // its 8 corners.
    const struct {
        const char* what;
        HLMatrix chart;
        int32_t width;
    } cases[] = {
        {"Lab chart, 0 steps", HLGenerateLabChart(0), 0},
        {"Lab chart, 1 step", HLGenerateLabChart(1), 12},
        {"edges, 0 steps", HLGenerateEdgesChart(kRGB, 0), 8},
        {"dynamic grid, 1 step", HLGenerateDynamicGridChart(kRGB, 1), 1},
        {"dynamic grid, 0 steps", HLGenerateDynamicGridChart(kRGB, 0), 0},
        {"mixed grid, steps 1 and 0", HLGenerateMixedGridChart(HLColorTypes::kCMY, oneAndNone), 0},
        {"ramp, -1 colours", HLGenerateRamp(HLVector(3, kRGB), HLVector(3, kRGB), -1, 0), 0},
        {"test grid, steps 1 and 0", HLGenerateTestGridChart(kCMYK, oneAndNone, nullptr), 1},
        {"jittered grid, one level", HLGenerateJitteredGridChart(kRGB, HLVector(1, 0, 7.0), 1), 1},
        {"random chart, -4 colours", HLGenerateRandomChart(kRGB, -4, 1, 0, 0), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.chart.GetWidth(), c.width) << c.what;
        // A matching width is not enough, since a division of zero by zero leaves the size right
        // and the values unusable; every entry is therefore tested.
        for (int32_t k = 0; k < c.chart.GetWidth(); ++k)
            for (int32_t i = 0; i < c.chart.GetHeight(); ++i)
                EXPECT_TRUE(std::isfinite(c.chart.Get(i, k))) << c.what;
    }
}
