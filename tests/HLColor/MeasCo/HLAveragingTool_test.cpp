#include "HLColor/MeasCo/HLAveragingTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// Charts of one sample whose L* values are the given ones, same device values.
MeasCoData OneSampleCharts(std::initializer_list<double> lightness)
{
    MeasCoData data;
    for (double l : lightness)
        data.AddChart(MakeToolChart(1, kCMYK, l - 20), false);
    return data;
}

TEST(MeasCoAverageTest, ModesCombineEachElement)
{
    struct Case {
        int32_t mode;
        std::initializer_list<double> values;
        double expected;
        const char* name;
    } cases[] = {
        {0, {1, 2, 9}, 2, "Average"},
        {0, {1, 2, 3, 4, 100}, 3, "Average"},
        {1, {1, 2, 9}, 4, "Average (Arithmetic)"},
        {2, {1, 2, 3, 10}, 2.5, "Average (Median)"},
        {3, {1, 2, 3, 4, 100}, 3, "Average (Weighted)"},
        {2, {4, 6}, 5, "Average (Median)"},
    };
    for (const Case& c : cases) {
        MeasCoAverage tool;
        tool.SetOption("AveragingMode", HLString().SetLong(c.mode));
        MeasCoData data = OneSampleCharts(c.values);
        ASSERT_TRUE(tool.CanApply(data));
        MeasCoData result = tool.Apply(data, nullptr);
        ASSERT_EQ(result.Count(), 1);
        EXPECT_DOUBLE_EQ(result.GetCIE(0).Get(0, 0), c.expected) << c.mode;
        EXPECT_EQ(tool.GetName(), HLString(c.name));
    }
}

TEST(MeasCoAverageTest, ResultFollowsTheUnselectedChartsAndKeepsTheFirstChartsDeviceData)
{
    MeasCoData data;
    for (int32_t i = 0; i < 4; ++i)
        data.AddChart(MakeToolChart(10, kCMYK, i, "input"), false);
    data.GetChartForWrite(2).SetKeyword("ORIGINATOR", "third");
    data.Select(1, true);
    data.Select(3, true);
    MeasCoAverage tool;
    tool.SetOption("AveragingMode", "1");
    MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 3);
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_FALSE(result.IsSelected(1));
    EXPECT_TRUE(result.IsSelected(2));
    EXPECT_EQ(result.GetCIE(0).Get(0, 0), 20);
    EXPECT_EQ(result.GetChart(1).GetKeyword("ORIGINATOR"), HLString("third"));
    EXPECT_EQ(result.GetFileName(2), HLString("Average (Arithmetic).txt"));
    EXPECT_EQ(result.GetFileSpec(2).GetPath(), HLString("Average (Arithmetic).txt"));
    HLMatrix average = result.GetCIE(2);
    for (int32_t s = 0; s < 10; ++s)
        EXPECT_DOUBLE_EQ(average.Get(0, s), 20 + s + 2) << s;
    EXPECT_TRUE(ColumnsWithinTolerance(result.GetDCS(2), data.GetDCS(1), 0));
    EXPECT_TRUE(data.IsSelected(1));
    EXPECT_EQ(data.Count(), 4);
}

TEST(MeasCoAverageTest, SpectralAndLabAverageInLab)
{
    HLMatrix spectrum(36, 3, HLColorTypes::kRefl);
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t b = 0; b < 36; ++b)
            spectrum.GetRef(b, s) = 0.2 + 0.2 * s + 0.005 * b;
    HLColorChart spectral(MakeToolChart(3).GetData(kCMYK), spectrum, nullptr);
    HLMatrix lab = HLColorConvertMatrix(kLab, spectrum);
    HLMatrix shifted = lab;
    for (int32_t s = 0; s < 3; ++s)
        shifted.GetRef(0, s) += 2;
    MeasCoData data;
    data.AddChart(spectral, false);
    data.AddChart(HLColorChart(MakeToolChart(3).GetData(kCMYK), shifted, nullptr), false);
    MeasCoAverage tool;
    tool.SetOption("AveragingMode", "1");
    MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 1);
    EXPECT_EQ(result.GetCIE(0).GetColorType(), kLab);
    EXPECT_TRUE(result.GetChart(0).GetData(HLColorTypes::kRefl).IsEmpty());
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_NEAR(result.GetCIE(0).Get(0, s), lab.Get(0, s) + 1, 1e-9);
}

TEST(MeasCoAverageTest, FewerThanTwoConsideredChartsComeBackUnchanged)
{
    MeasCoAverage tool;
    MeasCoData one = OneSampleCharts({50});
    EXPECT_FALSE(tool.CanApply(one));
    MeasCoData same = tool.Apply(one, nullptr);
    EXPECT_EQ(same.Count(), 1);
    EXPECT_EQ(same.GetCIE(0).Get(0, 0), 50);
    MeasCoData two = OneSampleCharts({50, 60});
    two.Select(1, true);
    MeasCoData copy = tool.Apply(two, nullptr);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetCIE(1).Get(0, 0), 60);
    EXPECT_TRUE(copy.IsSelected(1));
}

TEST(MeasCoAverageTest, CanApplyChecksDeviceValuesAndSampleCounts)
{
    MeasCoAverage tool;
    HLColorChart shifted = MakeToolChart(4);
    HLMatrix dcs = shifted.GetData(kCMYK);
    dcs.GetRef(0, 1) += 0.2;
    shifted.AddData(dcs, true);
    MeasCoData differing;
    differing.AddChart(MakeToolChart(4), false);
    differing.AddChart(shifted, false);
    EXPECT_FALSE(tool.CanApply(differing));
    MeasCoData plain;
    plain.AddChart(MakeToolChart(4, 0), false);
    plain.AddChart(MakeToolChart(4, HLColorTypes::kRGB), false);
    EXPECT_TRUE(tool.CanApply(plain));
    MeasCoData smallerFirst;
    smallerFirst.AddChart(MakeToolChart(3, 0), false);
    smallerFirst.AddChart(MakeToolChart(4, 0), false);
    smallerFirst.AddChart(MakeToolChart(4, 0), false);
    EXPECT_FALSE(tool.CanApply(smallerFirst));
    MeasCoData smallerLater;
    smallerLater.AddChart(MakeToolChart(4, 0), false);
    smallerLater.AddChart(MakeToolChart(3, 0), false);
    ExpectError([&] { tool.Apply(smallerLater, nullptr); }, IndexError, 130);
}

TEST(MeasCoAverageTest, OptionsAndParameters)
{
    MeasCoAverage tool;
    tool.SetOption("AveragingMode", "x");
    EXPECT_EQ(tool.GetMode(), 0);
    EXPECT_EQ(tool.GetName(), HLString("Average"));
    MeasCoToolParams params;
    params.value = 7;
    tool.SetParameters(params);
    ExpectError([&] { tool.Apply(OneSampleCharts({1, 2}), nullptr); }, UndefProc, 100);
    EXPECT_TRUE(tool.IsReady());
    EXPECT_EQ(tool.GetMessage(), HLString());
}

}  // namespace
