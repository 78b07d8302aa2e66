#include <gtest/gtest.h>

#include <cmath>

#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLPredefinedColorCharts.h"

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
