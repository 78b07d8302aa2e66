/*
 * Checks the generators of colour charts: full, surface, edge, dynamic, jittered and random grids,
 * ramps, and the Lab and multichannel charts. Expected sizes are worked out by hand, and expected
 * colours come from the column number, because the order of the columns is part of what is
 * promised. The random charts have to repeat exactly for equal arguments, so the tests replay the
 * seeded generator or call the function twice. Several tests use the plain grid chart as their
 * reference, whose own order is pinned by the cube corner test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPredefinedColorCharts.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLRandom.h"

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
    // j moves on only when the next column of part matches the current grid point. A column out of
    // order is never matched, so j stays behind and the final check reports it.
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
    // For three channels the surface has n^3 - (n - 2)^3 points: 5 steps give 125 - 27 = 98. Steps
    // of 0 or 1 select a default, which for RGB is 11: 1331 - 729 = 602. The CMYK default of 8
    // steps keeps the points with at least two channels at an end: 24 * 36 + 32 * 6 + 16 = 1072.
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
    // A type of 0 has no channels to vary and gives an empty chart.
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
        int32_t ends = 0;
        for (int32_t i = 0; i < 4; ++i)
            ends += v.At(i) == 0 || v.At(i) == 100;
        return ends < 2;
    });
    // Lab channels have different ranges, so the first and last columns are compared with each
    // channel's own minimum and maximum.
    const HLMatrix lab = HLGenerateSurfaceGridChart(kLab, 7);
    EXPECT_EQ(lab.GetWidth(), 7 * 7 * 7 - 5 * 5 * 5);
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
    // Four channels of four levels make 4^4 = 256 points; with no channels the product is empty
    // and the count is 1.
    EXPECT_EQ(HLGridPointCount(4, 4, 4), 256);
    EXPECT_EQ(HLGridPointCount(HLArray<int32_t>(), 3), 1);
}

TEST(HLGenerateRamp, PositionsEasingAndDroppedEnds)
{
    const HLVector a(3, kLab, 20, -10, 40), b(3, kLab, 80, 30, -20);
    // The colour at position x between a and b, written out per channel: L* runs from 20 to 80, a*
    // from -10 to 30 and b* from 40 to -20.
    auto mix = [&](double x) {
        return std::vector<double>{20 + 60 * x, -10 + 40 * x, 40 - 60 * x};
    };
    // A single column has no ends to place and takes the middle, x = 0.5; easing is then applied
    // to that position.
    const HLMatrix one = HLGenerateRamp(a, b, 1, 0);
    ASSERT_EQ(one.GetWidth(), 1);
    ExpectColor(one.GetCol(0), kLab, mix(0.5), 1e-12);
    ExpectColor(HLGenerateRamp(a, b, 1, 4).GetCol(0), kLab, mix(std::pow(0.5, 1.4)), 1e-12);

    // Flags 1 and 2 each drop one end, so 3 leaves the inner three of five. The positions are
    // still those of the full ramp: 0.25, 0.5 and 0.75.
    const HLMatrix inner = HLGenerateRamp(a, b, 5, 3);
    ASSERT_EQ(inner.GetWidth(), 3);
    for (int32_t i = 0; i < 3; ++i)
        ExpectColor(inner.GetCol(i), kLab, mix(0.25 * (i + 1)), 1e-12);

    // Flag 4 eases as x^1.4 and flag 8 as 1 - (1 - x)^1.4. Both together give x^2 * (3 - 2x),
    // which at 0.25 is 0.0625 * 2.5 = 0.15625.
    const struct {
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
    // Asking for fewer columns than the flags drop is an error: none with one end dropped, or one
    // with both dropped. None with nothing dropped is just an empty ramp.
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 1); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 1, 3); }).GetCode(), IndexError);
    EXPECT_EQ(HLGenerateRamp(a, b, 0, 0).GetWidth(), 0);
}

TEST(HLGenerateGridChart, CubeCornersInGridOrder)
{
    const HLMatrix corners = HLGenerateGridChart(kRGB, 2);
    // The last channel changes fastest, so column 1 is (0, 0, 255) and column 4 is (255, 0, 0).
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
    // 2 * 3 * 5 = 30 columns. Column 17, for example, has the level indices 17 / 15 = 1, 17 / 5 %
    // 3 = 0 and 17 % 5 = 2, which is (100, 0, 50).
    ASSERT_EQ(grid.GetWidth(), 30);
    for (int32_t k = 0; k < 30; ++k)
        ExpectColor(grid.GetCol(k), HLColorTypes::kCMY, {100.0 * (k / 15), 50.0 * (k / 5 % 3), 25.0 * (k % 5)}, 1e-12);
}

TEST(HLGenerateEdgesChart, CornersFollowedByTheirEdges)
{
    const HLMatrix corners = HLGenerateEdgesChart(kRGB, 2);
    ASSERT_EQ(corners.GetWidth(), 8);
    EXPECT_TRUE(std::fabs((corners.GetCol(7) - HLGenerateGridChart(kRGB, 2).GetCol(7)).MaxAbs()) == 0);

    const HLMatrix edges = HLGenerateEdgesChart(kRGB, 101);
    // The cube has 12 edges with 99 inner points each at 101 steps: 8 + 12 * 99 = 1196.
    ASSERT_EQ(edges.GetWidth(), 1196);
    ExpectColor(edges.GetCol(0), kRGB, {0, 0, 0});
    // Each corner is followed by the edges that start from it, one for each channel at its
    // minimum. Black has three, filling columns 1 to 297, so the next corner is column 298.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t j = 1; j <= 99; ++j) {
            std::vector<double> v(3, 0.0);
            v[c] = 255.0 * j / 100;
            ExpectColor(edges.GetCol(c * 99 + j), kRGB, v, 1e-9);
        }
    ExpectColor(edges.GetCol(298), kRGB, {0, 0, 255});
    // The last corner has no channel at its minimum and is the last column.
    ExpectColor(edges.GetCol(1195), kRGB, {255, 255, 255});
    // 16 corners, then 4 * 8 = 32 edges with 4 inner points each, 144 in all.
    EXPECT_EQ(HLGenerateEdgesChart(kCMYK, 6).GetWidth(), 16 + 4 * 8 * 4);
}

TEST(HLGenerateDynamicGridChart, StagesRefineNearFacesAndDiagonals)
{
    const HLMatrix grid = HLGenerateDynamicGridChart(kRGB, 5);
    // The 125 points of the plain grid come first, then 202 from stage 1 and 32 from stage 2.
    ASSERT_EQ(grid.GetWidth(), 359);
    const HLMatrix plain = HLGenerateGridChart(kRGB, 5);
    for (int32_t k = 0; k < 125; ++k)
        EXPECT_EQ(std::fabs((grid.GetCol(k) - plain.GetCol(k)).MaxAbs()), 0) << k;
    // Stage 1 lies on the 9-step grid, stage 2 on the 17-step grid, off the coarser grid.
    auto onGrid = [](double v, int32_t s) {
        // Turns the value into a level index on a grid of s steps; the value lies on the grid when
        // that index is a whole number.
        const double d = v * (s - 1) / 255;
        return std::fabs(d - std::round(d)) < 1e-9;
    };
    for (int32_t k = 125; k < 359; ++k) {
        // Halving the steps gives the previous stage's grid: 9 leads to 5 and 17 to 9. A new point
        // must fit the fine grid with all its channels and miss the coarse one with at least one,
        // or it would repeat a point already possible there.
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
    double distance = 0;
    FindNearestColumn(grid, grey8, &distance);
    EXPECT_LT(distance, 1e-9);
    FindNearestColumn(grid, grey16, &distance);
    // Neighbouring levels of the 17-step grid are about 16 apart, so a nearest distance above 1
    // means the point itself is absent.
    EXPECT_GT(distance, 1);
}

TEST(HLGenerateJitteredGridChart, InteriorLevelsMoveWithinTheirBounds)
{
    const HLVector levels(4, 0, 0, 10, 50, 100);
    const HLMatrix plain = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 0);
    ASSERT_EQ(plain.GetWidth(), 64);
    EXPECT_EQ(plain.GetColorType(), HLColorTypes::kCMY);
    // 4^3 = 64 columns in grid order: column 27 has the level indices 1, 2 and 3, which is (10,
    // 50, 100).
    for (int32_t k = 0; k < 64; ++k)
        ExpectColor(plain.GetCol(k), HLColorTypes::kCMY, {levels.At(k / 16), levels.At(k / 4 % 4), levels.At(k % 4)});

    const HLMatrix moved = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1);
    // A second call must give the very same values, so the jitter does not depend on earlier
    // draws.
    EXPECT_TRUE(ColumnsWithinTolerance(moved, HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1), 0));
    int32_t changed = 0;
    for (int32_t k = 0; k < 64; ++k)
        for (int32_t i = 0; i < 3; ++i) {
            // The end levels 0 and 100 must not move. The ranges of 10 and 50 meet at 30, halfway
            // between them, so jittered levels cannot change places.
            const double level = plain.Get(i, k), v = moved.Get(i, k);
            changed += v != level;
            if (level == 0 || level == 100)
                EXPECT_EQ(v, level);
            else if (level == 10)  // down to the end level 0, up halfway to 50
                EXPECT_TRUE(v >= 0 && v <= 30) << v;
            else  // halfway down to 10, up to the end level 100
                EXPECT_TRUE(v >= 30 && v <= 100) << v;
        }
    // Half of the 192 values are inner levels, so 96 could move; this rules out a jitter that does
    // next to nothing.
    EXPECT_GT(changed, 40);
}

TEST(HLGenerateRandomChart, CornersFirstAndTheSameOnEveryCall)
{
    const HLMatrix corners = HLGenerateGridChart(kRGB, 2);
    // With fewer columns than the cube has corners, the chart is cut off after the first five
    // corners.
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
    // The fourth argument changes the draws; with equal arguments the chart is identical.
    EXPECT_FALSE(ColumnsWithinTolerance(chart, HLGenerateRandomChart(kRGB, 1000, 1, 7, 0), 0));
    const HLMatrix lab = HLGenerateRandomChart(kLab, 1000, 0, 0, 0);
    EXPECT_EQ(lab.GetWidth(), 1000);
    // With the third argument 0 no corners are placed in front. One of them would have brought an
    // L* of 0.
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
        const HLVector full = HLRandomColor(kCMYK, seed, 400, 0);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(full.At(i), 100 * expected.Uniform(), 1e-9);
        const HLVector limited = HLRandomColor(kCMYK, seed, 200, 0);
        const double sum = full.Sum();
        // Above the limit all channels are scaled by the same factor, which keeps their
        // proportions: a sum of 250 against 200 multiplies each by 0.8. At or below it the colour
        // must be unchanged.
        if (sum > 200) {
            ++scaled;
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(limited.At(i), full.At(i) * 200 / sum, 1e-9);
        } else {
            EXPECT_TRUE(ColumnsWithinTolerance(HLMatrix(limited), HLMatrix(full), 0));
        }
        const HLVector sparse = HLRandomColor(kCMYK, seed, 400, 1);
        for (int32_t i = 0; i < 4; ++i)
            zeros += sparse.At(i) == 0;
    }
    // These counts make sure that the scaling branch was taken and that the last argument does set
    // channels to 0, so the checks above are not passed idly.
    EXPECT_GT(scaled, 10);
    EXPECT_GT(zeros, 10);
    // RGB is no ink type and is never scaled.
    EXPECT_GT(HLRandomColor(kRGB, 3, 10, 0).Sum(), 10);
}

TEST(HLRandomSpreadColor, KeepsAwayFromEarlierColours)
{
    // With no earlier columns there is nothing to keep away from, and the result is the plain
    // random colour of the same seed.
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
        // Rebuilds the first candidate of the search: after one discarded number, the next output
        // of the sequence serves as the seed of a random colour.
        HLRandom sequence(123456789);
        sequence.SetSeed(seed);
        sequence.Next();
        double first = 0, spread = 0;
        FindNearestColumn(grid, HLRandomColor(kRGB, sequence.Next(), 400, 0), &first);
        FindNearestColumn(grid, HLRandomSpreadColor(grid, seed, 400, 0), &spread);
        EXPECT_GE(spread, first) << seed;
        spreadSum += spread;
        firstSum += first;
    }
    // The single comparisons would also hold if the first candidate were always returned; the
    // required gain of 10 percent on the sum shows that the search really picks.
    EXPECT_GT(spreadSum, 1.1 * firstSum);
}

TEST(HLGenerateLabChart, TilesAndNeutralTail)
{
    const HLMatrix chart = HLGenerateLabChart(9);
    // Nine tiles of 9 * 9 patches form a square of 27 * 27 = 729, and a row of 27 neutrals
    // follows. Column row * 27 + column addresses a patch.
    ASSERT_EQ(chart.GetWidth(), 756);
    EXPECT_EQ(chart.GetColorType(), kLab);
    // Within a tile a* rises from row to row and b* falls from column to column, so the first
    // patch has the lowest a* and highest b* and the last the reverse.
    ExpectColor(chart.GetCol(0), kLab, {0, -128, 127});
    ExpectColor(chart.GetCol(728), kLab, {100, 127, -128});
    // Tile 4 (L* 50) begins in row 9 at column 9; its row 2, column 3 is a* -64, b* 32.
    ExpectColor(chart.GetCol(9 * 27 + 9), kLab, {50, -128, 127});
    ExpectColor(chart.GetCol(11 * 27 + 12), kLab, {50, -64, 32});
    for (int32_t j = 0; j < 27; ++j)
        ExpectColor(chart.GetCol(729 + j), kLab, {j * 100.0 / 26, 0, 0}, 1e-12);
    // With 17 steps the square is 51 patches wide: 51 * 51 + 51 = 2652.
    EXPECT_EQ(HLGenerateLabChart(17).GetWidth(), 2652);
}

TEST(HLGenerateMultiChannelChart, PatchCountsAndPadding)
{
    // All counts are multiples of 25, the patches per row; the pads are the all-zero patches that
    // fill up the last row.
    const int32_t counts[8] = {25, 125, 400, 1000, 1275, 975, 1525, 2475};
    const int32_t pads[8] = {0, 1, 9, 9, 17, 18, 14, 1};
    for (int32_t n = 1; n <= 8; ++n) {
        int32_t perRow = 0;
        const HLMatrix chart = HLGenerateMultiChannelChart(n, &perRow);
        EXPECT_EQ(perRow, 25);
        EXPECT_EQ(chart.GetColorType(), HLNColorTypeForChannels(n));
        ASSERT_EQ(chart.GetWidth(), counts[n - 1]) << n;
        int32_t zeros = 0;
        // Counts zero columns from the end backwards. The width is tested first, so a chart of
        // nothing but zeros would not be read before its start.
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
    for (int32_t k = 18 * 25; k < five.GetWidth(); ++k) {
        // Corners are exempt from the limit, as all five channels at 100 already sum to 500.
        const HLVector v = five.GetCol(k);
        bool corner = true;
        for (int32_t i = 0; i < 5; ++i)
            corner = corner && (v.At(i) == 0 || v.At(i) == 100);
        EXPECT_TRUE(corner || v.Sum() <= 300 + 1e-9) << k;
    }
}

TEST(HLGenerateTestGridChart, LevelsSplitBetweenRowsAndColumns)
{
    // The last step count given also serves the channels after it. The levels multiply to the
    // number of patches, as in 5 * 5 * 6 * 4 * 4 * 4 = 80 * 120 = 9600, so together with the check
    // for duplicates each combination occurs exactly once.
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
            // Collects the distinct values of one channel by exact comparison, so a level that
            // came out slightly different in another place would be counted as an additional one.
            std::vector<double> seen;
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
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(down.At(i) != 0, i == 0);
            EXPECT_EQ(along.At(i) != 0, i == 1);
        }
    }
    // The odd starting value shows whether the function writes to it. For a single channel it
    // returns the plain grid and leaves the row length alone.
    int32_t untouched = -5;
    HLArray<int32_t> four(1);
    four[0] = 4;
    const HLMatrix grey = HLGenerateTestGridChart(HLColorTypes::kGray, four, &untouched);
    EXPECT_EQ(untouched, -5);
    EXPECT_TRUE(ColumnsWithinTolerance(grey, HLGenerateGridChart(HLColorTypes::kGray, 4), 0));
}
