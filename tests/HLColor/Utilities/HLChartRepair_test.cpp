#include "HLColor/Utilities/HLChartRepair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../HLTestSupport.h"
#include "../HLCGATSDataBlock.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLClamp.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kLab;

// Patches given as rows {c, m, y, L*}: a neutral Lab with the given lightness.
void ChartRepairPatches(std::initializer_list<std::vector<double>> rows, HLColorType type, HLMatrix& device,
                        HLMatrix& lab)
{
    const int32_t n = static_cast<int32_t>(rows.size());
    device = HLMatrix(3, n, type);
    lab = HLMatrix(3, n, kLab);
    int32_t j = 0;
    for (const std::vector<double>& r : rows) {
        device.SetCol(j, HLVector(3, type, r[0], r[1], r[2]));
        lab.SetCol(j, HLVector(3, kLab, r[3], r.size() > 4 ? r[4] : 0.0, 0.0));
        ++j;
    }
}

// A smooth made-up CMY printer on a 3-step grid plus the given extra patches.
void ChartRepairGrid(HLMatrix& device, HLMatrix& lab)
{
    device = HLGenerateGridChart(kCMY, 3);
    lab = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const double c = device.Get(0, j) / 100, m = device.Get(1, j) / 100, y = device.Get(2, j) / 100;
        lab.SetCol(j, HLVector(3, kLab, 92 - 30 * c - 35 * m - 8 * y, 60 * m - 30 * c, 70 * y - 45 * c));
    }
}

}  // namespace

TEST(HLCorrectChannelRamps, RepeatsAveragedWithTheirNeighbours)
{
    HLMatrix device, lab;
    ChartRepairPatches({{0, 0, 0, 95.0}, {40, 0, 0, 70}, {50, 0, 0, 64}, {50.1, 0, 0, 65, 2}, {50.2, 0, 0, 66},
                        {60, 0, 0, 60}, {100, 0, 0, 40}},
                       kCMY, device, lab);
    const HLMatrix out = HLCorrectChannelRamps(device, lab);
    EXPECT_EQ(out.GetColorType(), kLab);
    ASSERT_EQ(out.GetWidth(), 7);
    for (int32_t j : {2, 3, 4}) {
        EXPECT_NEAR(out.Get(0, j), 65, 1e-12) << j;
        EXPECT_NEAR(out.Get(1, j), 0, 1e-12) << j;
    }
    for (int32_t j : {0, 1, 5, 6})
        EXPECT_EQ(out.Get(0, j), lab.Get(0, j)) << j;
    // Two papers beside a 5 % step: the trimmed mean keeps the darker paper.
    ChartRepairPatches({{0, 0, 0, 95.0}, {0, 0, 0, 95.2}, {5, 0, 0, 92}, {100, 0, 0, 40}, {0, 100, 0, 45}}, kCMY,
                       device, lab);
    const HLMatrix papers = HLCorrectChannelRamps(device, lab);
    EXPECT_NEAR(papers.Get(0, 0), 95.0, 1e-12);
    EXPECT_NEAR(papers.Get(0, 1), 95.0, 1e-12);
    EXPECT_EQ(papers.Get(0, 2), 92);
    // Fewer measurements than device values.
    ExpectError([&] { HLCorrectChannelRamps(device, lab.GetSubMatrix(0, 0, 3, 2)); }, DimMismatch, 100);
}

TEST(HLCorrectChannelRamps, MeasurementsAgainstTheRampAreExchanged)
{
    HLMatrix device, lab;
    // 40 % measures nearer the solid than 60 %; the magenta ramp is in order.
    ChartRepairPatches({{0, 0, 0, 95}, {20, 0, 0, 80}, {40, 0, 0, 55}, {60, 0, 0, 65}, {100, 0, 0, 40},
                        {0, 50, 0, 70}, {0, 100, 0, 50}},
                       kCMY, device, lab);
    const HLMatrix out = HLCorrectChannelRamps(device, lab);
    EXPECT_EQ(out.Get(0, 2), 65);
    EXPECT_EQ(out.Get(0, 3), 55);
    for (int32_t j : {0, 1, 4, 5, 6})
        EXPECT_EQ(out.Get(0, j), lab.Get(0, j)) << j;
    // RGB data are CMY ramps (255 is paper); XYZ measurements stay XYZ.
    HLMatrix rgb(device);
    for (int32_t j = 0; j < rgb.GetWidth(); ++j)
        for (int32_t r = 0; r < 3; ++r)
            rgb.GetRef(r, j) = 255 - 2.55 * device.Get(r, j);
    rgb.SetColorType(HLColorTypes::kRGB);
    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, lab);
    const HLMatrix fromRgb = HLCorrectChannelRamps(rgb, xyz);
    EXPECT_EQ(fromRgb.GetColorType(), HLColorTypes::kXYZ);
    EXPECT_EQ(fromRgb.GetWidth(), xyz.GetWidth());
    EXPECT_EQ(fromRgb.Get(1, 2), xyz.Get(1, 3));
    EXPECT_EQ(fromRgb.Get(1, 3), xyz.Get(1, 2));
}

TEST(HLCorrectChannelRamps, LongRampsAreAveragedNotReordered)
{
    // 150 steps measured twice each (L* +- 0.1), steps 10 and 20 exchanged.
    HLMatrix device(3, 300, kCMY), lab(3, 300, kLab);
    for (int32_t i = 0; i < 300; ++i) {
        int32_t step = i / 2;
        const double c = step * 100.0 / 149;
        step = step == 10 ? 20 : step == 20 ? 10 : step;
        device.SetCol(i, HLVector(3, kCMY, c, 0, 0));
        lab.SetCol(i, HLVector(3, kLab, 95 - 0.4 * step + (i % 2 ? 0.1 : -0.1), 0, 0));
    }
    const HLMatrix out = HLCorrectChannelRamps(device, lab);
    for (int32_t i = 0; i < 300; i += 2)
        EXPECT_EQ(out.Get(0, i), out.Get(0, i + 1)) << i;
    // Still out of order.
    EXPECT_LT(out.Get(0, 20), out.Get(0, 40));
}

TEST(HLCorrectChannelRamps, PrintedChartStaysAsItIs)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    const HLMatrix out = HLCorrectChannelRamps(cmyk, lab);
    ASSERT_EQ(out.GetWidth(), lab.GetWidth());
    double most = 0;
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        most = std::max(most, (out.GetCol(j) - lab.GetCol(j)).Norm());
    EXPECT_LE(most, 0.01);
}

TEST(HLAdjustDataToPaperWhite, InRangeDataComeBackUnchanged)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    const HLMatrix out = HLAdjustDataToPaperWhite(cmyk, lab, nullptr);
    ASSERT_EQ(out.GetWidth(), lab.GetWidth());
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        for (int32_t r = 0; r < 3; ++r)
            ASSERT_EQ(out.Get(r, j), lab.Get(r, j));
    HLMatrix device, grid;
    ChartRepairGrid(device, grid);
    // The lightest sample exactly 0.5 above the paper is in range; XYZ stays XYZ.
    grid.GetRef(0, 2) = grid.Get(0, 0) + 0.5;
    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, grid);
    const HLMatrix same = HLAdjustDataToPaperWhite(device, xyz, nullptr);
    EXPECT_EQ(same.GetColorType(), HLColorTypes::kXYZ);
    for (int32_t j = 0; j < xyz.GetWidth(); ++j)
        EXPECT_EQ(same.Get(1, j), xyz.Get(1, j));
}

TEST(HLAdjustDataToPaperWhite, OutOfRangeDataAreRefitted)
{
    HLMatrix device, grid;
    ChartRepairGrid(device, grid);
    const double paper = grid.Get(0, 0);
    int32_t yellow = -1, black = -1;
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        if (v.At(0) == 0 && v.At(1) == 0 && v.At(2) == 100)
            yellow = j;
        if (v.At(0) == 100 && v.At(1) == 100 && v.At(2) == 100)
            black = j;
    }
    ASSERT_GE(yellow, 0);
    ASSERT_GE(black, 0);
    struct Case {
        int32_t patch;
        double lightness;
    } cases[] = {{yellow, paper + 0.6}, {black, -1.0}};
    for (const Case& c : cases) {
        HLMatrix bad(grid);
        bad.GetRef(0, c.patch) = c.lightness;
        const HLMatrix out = HLAdjustDataToPaperWhite(device, HLColorConvertMatrix(HLColorTypes::kXYZ, bad), nullptr);
        EXPECT_EQ(out.GetColorType(), kLab);
        ASSERT_EQ(out.GetWidth(), device.GetWidth());
        for (int32_t j = 0; j < out.GetWidth(); ++j) {
            EXPECT_LE(out.Get(0, j), paper + 0.5 + 1e-9) << j;
            EXPECT_GE(out.Get(0, j), -1e-9) << j;
        }
        EXPECT_NEAR(out.Get(0, c.patch), HLClamp(c.lightness, 0, paper + 0.5), 1e-6);
        // Samples of the unclamped corners keep their measured lightness.
        EXPECT_NEAR(out.Get(0, 0), paper, 1e-6);
    }
}
