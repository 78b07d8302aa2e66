#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPredefinedColorCharts.h"
#include "HLMath/HLColumnTools.h"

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
    EXPECT_EQ(HLGridPointCount(4, 4, 4), 256);
    EXPECT_EQ(HLGridPointCount(HLArray<int32_t>(), 3), 1);
}

TEST(HLGenerateRamp, PositionsEasingAndDroppedEnds)
{
    const HLVector a(3, kLab, 20, -10, 40), b(3, kLab, 80, 30, -20);
    auto mix = [&](double x) {
        return std::vector<double>{20 + 60 * x, -10 + 40 * x, 40 - 60 * x};
    };
    const HLMatrix one = HLGenerateRamp(a, b, 1, 0);
    ASSERT_EQ(one.GetWidth(), 1);
    ExpectColor(one.GetCol(0), kLab, mix(0.5), 1e-12);
    ExpectColor(HLGenerateRamp(a, b, 1, 4).GetCol(0), kLab, mix(std::pow(0.5, 1.4)), 1e-12);

    const HLMatrix inner = HLGenerateRamp(a, b, 5, 3);
    ASSERT_EQ(inner.GetWidth(), 3);
    for (int32_t i = 0; i < 3; ++i)
        ExpectColor(inner.GetCol(i), kLab, mix(0.25 * (i + 1)), 1e-12);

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
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 1); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 0, 2); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLGenerateRamp(a, b, 1, 3); }).GetCode(), IndexError);
    EXPECT_EQ(HLGenerateRamp(a, b, 0, 0).GetWidth(), 0);
}

TEST(HLGenerateGridChart, CubeCornersInGridOrder)
{
    const HLMatrix corners = HLGenerateGridChart(kRGB, 2);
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
    for (int32_t k = 0; k < 30; ++k)
        ExpectColor(grid.GetCol(k), HLColorTypes::kCMY, {100.0 * (k / 15), 50.0 * (k / 5 % 3), 25.0 * (k % 5)}, 1e-12);
}

TEST(HLGenerateEdgesChart, CornersFollowedByTheirEdges)
{
    const HLMatrix corners = HLGenerateEdgesChart(kRGB, 2);
    ASSERT_EQ(corners.GetWidth(), 8);
    EXPECT_TRUE(std::fabs((corners.GetCol(7) - HLGenerateGridChart(kRGB, 2).GetCol(7)).MaxAbs()) == 0);

    const HLMatrix edges = HLGenerateEdgesChart(kRGB, 101);
    ASSERT_EQ(edges.GetWidth(), 1196);
    ExpectColor(edges.GetCol(0), kRGB, {0, 0, 0});
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t j = 1; j <= 99; ++j) {
            std::vector<double> v(3, 0.0);
            v[c] = 255.0 * j / 100;
            ExpectColor(edges.GetCol(c * 99 + j), kRGB, v, 1e-9);
        }
    ExpectColor(edges.GetCol(298), kRGB, {0, 0, 255});
    // The last corner has no channel at its minimum and is the last column.
    ExpectColor(edges.GetCol(1195), kRGB, {255, 255, 255});
    EXPECT_EQ(HLGenerateEdgesChart(kCMYK, 6).GetWidth(), 16 + 4 * 8 * 4);
}

TEST(HLGenerateDynamicGridChart, StagesRefineNearFacesAndDiagonals)
{
    const HLMatrix grid = HLGenerateDynamicGridChart(kRGB, 5);
    ASSERT_EQ(grid.GetWidth(), 359);
    const HLMatrix plain = HLGenerateGridChart(kRGB, 5);
    for (int32_t k = 0; k < 125; ++k)
        EXPECT_EQ(std::fabs((grid.GetCol(k) - plain.GetCol(k)).MaxAbs()), 0) << k;
    // Stage 1 lies on the 9-step grid, stage 2 on the 17-step grid, off the coarser grid.
    auto onGrid = [](double v, int32_t s) {
        const double d = v * (s - 1) / 255;
        return std::fabs(d - std::round(d)) < 1e-9;
    };
    for (int32_t k = 125; k < 359; ++k) {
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
    EXPECT_GT(distance, 1);
}

TEST(HLGenerateJitteredGridChart, InteriorLevelsMoveWithinTheirBounds)
{
    const HLVector levels(4, 0, 0, 10, 50, 100);
    const HLMatrix plain = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 0);
    ASSERT_EQ(plain.GetWidth(), 64);
    EXPECT_EQ(plain.GetColorType(), HLColorTypes::kCMY);
    for (int32_t k = 0; k < 64; ++k)
        ExpectColor(plain.GetCol(k), HLColorTypes::kCMY, {levels.At(k / 16), levels.At(k / 4 % 4), levels.At(k % 4)});

    const HLMatrix moved = HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1);
    EXPECT_TRUE(ColumnsWithinTolerance(moved, HLGenerateJitteredGridChart(HLColorTypes::kCMY, levels, 1), 0));
    int32_t changed = 0;
    for (int32_t k = 0; k < 64; ++k)
        for (int32_t i = 0; i < 3; ++i) {
            const double level = plain.Get(i, k), v = moved.Get(i, k);
            changed += v != level;
            if (level == 0 || level == 100)
                EXPECT_EQ(v, level);
            else if (level == 10)  // down to the end level 0, up halfway to 50
                EXPECT_TRUE(v >= 0 && v <= 30) << v;
            else  // halfway down to 10, up to the end level 100
                EXPECT_TRUE(v >= 30 && v <= 100) << v;
        }
    EXPECT_GT(changed, 40);
}
