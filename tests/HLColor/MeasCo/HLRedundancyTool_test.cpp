#include "HLColor/MeasCo/HLRedundancyTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLColumnTools.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// A CMYK chart of the given device columns; patch s has L* = lightness[s] (or 20 + s), a* = b* = 0.
HLColorChart PatchChart(const std::vector<std::vector<double>>& device, const std::vector<double>& lightness = {})
{
    const int32_t n = static_cast<int32_t>(device.size());
    HLMatrix dcs(4, n, kCMYK);
    HLMatrix lab(3, n, kLab);
    lab.Fill(0);  // a new matrix's values are not set
    for (int32_t s = 0; s < n; ++s) {
        for (int32_t c = 0; c < 4; ++c)
            dcs.GetRef(c, s) = device[s][c];
        lab.GetRef(0, s) = lightness.empty() ? 20 + s : lightness[s];
    }
    HLColorChart chart(dcs, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("/some/folder/press.txt"));
    return chart;
}

TEST(MeasCoRemoveTest, PatchesWithinTheDeviceToleranceShareOneMeasurement)
{
    HLColorChart chart = PatchChart({{50, 40, 30, 0}, {50.05, 40, 30, 0}, {50.2, 40, 30, 0}, {10, 0, 0, 0}},
                                    {50, 52, 70, 90});
    MeasCoRemove tool;
    tool.SetOption("RedundancyMode", "1");
    // dE76, so that the engine-wide default method other tests may set does not decide.
    tool.SetOption("DeltaEMethod", "2");
    HLDataBase info;
    HLColorChart result = tool.ProcessChart(chart, &info, nullptr);
    HLMatrix lab = result.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 4);
    EXPECT_DOUBLE_EQ(lab.Get(0, 0), 51);
    EXPECT_DOUBLE_EQ(lab.Get(0, 1), 51);
    EXPECT_DOUBLE_EQ(lab.Get(0, 2), 70);
    EXPECT_DOUBLE_EQ(lab.Get(0, 3), 90);
    EXPECT_EQ(info.GetInt("_RedundancyCount"), 2);
    EXPECT_EQ(info.GetInt("_RedundancyGroupCount"), 1);
    EXPECT_DOUBLE_EQ(info.GetDouble("_RedundancyMaxDelta"), 1);
    EXPECT_DOUBLE_EQ(info.GetDouble("_RedundancyAverageDelta"), 0.5);
    EXPECT_NEAR(info.GetDouble("_RedundancyQuality"), MeasCoRemove::Quality(info.GetDouble("_RedundancyMaxDelta")),
                1e-6);
    EXPECT_EQ(result.GetKeyword(".RedundanciesRemoved"), HLString("true"));
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("press-RemovedRedundancies.txt"));
    EXPECT_EQ(chart.GetData(kLab).Get(0, 1), 52);
}

TEST(MeasCoRemoveTest, ChartWithoutRepeatsComesBackWithItsMeasurements)
{
    // A ramp that runs against the device order: mode 0 repairs ramps only where it also merges.
    HLColorChart chart = PatchChart({{0, 0, 0, 0}, {50, 0, 0, 0}, {100, 0, 0, 0}}, {60, 95, 30});
    MeasCoRemove tool;
    HLDataBase info;
    HLColorChart result = tool.ProcessChart(chart, &info, nullptr);
    EXPECT_TRUE(ColumnsWithinTolerance(result.GetData(kLab), chart.GetData(kLab), 0));
    EXPECT_EQ(info.GetInt("_RedundancyCount"), 0);
    EXPECT_EQ(info.GetInt("_RedundancyGroupCount"), 0);
    EXPECT_EQ(info.GetDouble("_RedundancyQuality"), 1);
    EXPECT_EQ(info.GetDouble("_RedundancyMaxDelta"), 0);
    EXPECT_EQ(result.GetKeyword(".RedundanciesRemoved"), HLString("true"));
}

TEST(MeasCoRemoveTest, QualityRunsFromAChangeOfOneTenthToFive)
{
    EXPECT_DOUBLE_EQ(MeasCoRemove::Quality(2.55), 0.5);
    EXPECT_DOUBLE_EQ(MeasCoRemove::Quality(6), 0);
    EXPECT_DOUBLE_EQ(MeasCoRemove::Quality(0.05), 1);
}

TEST(MeasCoRemoveTest, RemovalDropsRepeatsAndSetsTheDefaultLayout)
{
    std::vector<std::vector<double>> device;
    for (int32_t s = 0; s < 1585; ++s)
        device.push_back({double(s % 40) * 2, double(s / 40) * 2, 0, 0});
    for (int32_t s = 0; s < 32; ++s)
        device.push_back(device[static_cast<size_t>(s * 7)]);
    HLColorChart chart = PatchChart(device);
    chart.SetKeyword("LGOROWLENGTH", "33");
    for (bool remove : {true, false}) {
        MeasCoRemove tool;
        tool.SetOption("RedundancyMode", "1");
        tool.SetOption("RedundancyRemove", remove ? "true" : "0");
        HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
        EXPECT_EQ(result.GetData(kLab).GetWidth(), remove ? 1585 : 1617);
        EXPECT_EQ(result.GetData(kCMYK).GetWidth(), remove ? 1585 : 1617);
        EXPECT_EQ(result.GetKeyword("LGOROWLENGTH"), HLString(remove ? "39" : "33"));
    }
}

TEST(MeasCoRemoveTest, OptionsAndApplicability)
{
    MeasCoRemove tool;
    EXPECT_EQ(tool.GetName(), HLString("Redundancies"));
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"YES", true}, {"2", true}, {"true", true}, {"no", false}, {"0", false}};
    for (const Case& c : cases) {
        tool.SetOption("RedundancyRemove", c.value);
        EXPECT_EQ(tool.GetRemoveDuplicates(), c.on) << c.value;
    }
    tool.SetOption("DeltaEMethod", "3");
    EXPECT_EQ(tool.GetDeltaEMethod(), 3);
    ExpectError([&] { tool.SetOption("redundancyMode", "1"); }, ArgErr, 60);
    MeasCoToolParams params;
    params.value = 2;
    params.value2 = 1;
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetMode(), 2);
    EXPECT_TRUE(tool.GetRemoveDuplicates());
    EXPECT_EQ(tool.GetDeltaEMethod(), 3);

    HLColorChart deviceOnly(PatchChart({{1, 2, 3, 4}}).GetData(kCMYK), HLMatrix(), nullptr);
    EXPECT_FALSE(tool.CanProcess(deviceOnly));
    EXPECT_TRUE(tool.CanProcess(PatchChart({{1, 2, 3, 4}})));
    params.value = 9;
    tool.SetParameters(params);
    ExpectError([&] { tool.ProcessChart(PatchChart({{1, 2, 3, 4}, {1, 2, 3, 4}}), nullptr, nullptr); }, UndefProc,
                1737);
}

TEST(MeasCoRemoveTest, ApplyWritesThroughTheBaseLoop)
{
    MeasCoData data;
    data.AddChart(PatchChart({{0, 0, 0, 0}, {0, 0, 0, 0}}, {40, 44}), false);
    MeasCoRemove tool;
    tool.SetOption("RedundancyMode", "1");
    ASSERT_TRUE(tool.CanApply(data));
    MeasCoData result = tool.Apply(data, nullptr);
    EXPECT_DOUBLE_EQ(result.GetCIE(0).Get(0, 1), 42);
    EXPECT_EQ(data.GetCIE(0).Get(0, 1), 44);
}

}  // namespace
