#include "HLColor/MeasCo/HLSmoothingTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// Cyan ramp patches at the given distances from paper, before colours L* 90 and smoothed L* 50.
struct LightsCase {
    double cyan;
    double expectedL;
};

TEST(MeasCoSmoothTest, ProtectedLightsKeepTheirColourAndBlendAcrossTheBand)
{
    const LightsCase cases[] = {{0, 90}, {5, 90}, {10, 90}, {12.5, 70}, {15, 50}, {40, 50}};
    const int32_t n = static_cast<int32_t>(std::size(cases));
    HLMatrix dcs(4, n, kCMYK), before(3, n, kLab), smoothed(3, n, kLab);
    // A new matrix's values are not set.
    dcs.Fill(0);
    before.Fill(0);
    smoothed.Fill(0);
    for (int32_t i = 0; i < n; ++i) {
        dcs.GetRef(0, i) = cases[i].cyan;
        before.GetRef(0, i) = 90;
        smoothed.GetRef(0, i) = 50;
    }
    MeasCoSmooth tool;
    tool.SetOption("SmoothProtectLights", "10");
    HLMatrix protectedColours = tool.ProtectLights(dcs, smoothed, before);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(protectedColours.Get(0, i), cases[i].expectedL, 1e-9) << cases[i].cyan;
    tool.SetOption("SmoothProtectLights", "0");
    EXPECT_EQ(tool.ProtectLights(dcs, smoothed, before).Get(0, 0), 50);
}

TEST(MeasCoSmoothTest, OptionsReadPercentAndLimits)
{
    MeasCoSmooth tool;
    EXPECT_EQ(tool.GetName(), HLString("Smooth"));
    tool.SetOption("SmoothAmount", "50,5");
    EXPECT_DOUBLE_EQ(tool.GetAmount(), 0.505);
    tool.SetOption("SmoothMinPatches", "0");
    EXPECT_EQ(tool.GetMinPatches(), 1);
    tool.SetOption("SmoothMinPatches", "500");
    EXPECT_FALSE(tool.CanProcess(MakeToolChart(300)));
    tool.SetOption("SmoothMinPatches", "300");
    EXPECT_TRUE(tool.CanProcess(MakeToolChart(300)));
    ExpectError([&] { tool.SetOption("smoothAmount", "1"); }, ArgErr, 60);
    MeasCoToolParams params;
    params.value = 30;
    params.value2 = -4;
    HLDataBase text;
    text.SetDouble("ProtectLights", 0.25);
    params.text = text.ToText();
    tool.SetParameters(params);
    EXPECT_DOUBLE_EQ(tool.GetAmount(), 0.3);
    EXPECT_EQ(tool.GetMinPatches(), 1);
    EXPECT_DOUBLE_EQ(tool.GetProtectLights(), 0.25);
    EXPECT_DOUBLE_EQ(MeasCoSmooth::Quality(1, 4), 0.8);
    EXPECT_DOUBLE_EQ(MeasCoSmooth::Quality(10, 0), 0);
}

// A 3 x 3 x 3 x 3 CMYK grid with smooth colours and one noisy patch.
HLColorChart GridChart()
{
    HLMatrix dcs(4, 81, kCMYK), lab(3, 81, kLab);
    for (int32_t s = 0; s < 81; ++s) {
        int32_t v = s;
        double sum = 0;
        for (int32_t c = 0; c < 4; ++c) {
            dcs.GetRef(c, s) = (v % 3) * 50.0;
            sum += dcs.Get(c, s);
            v /= 3;
        }
        lab.GetRef(0, s) = 95 - sum * 0.2;
        lab.GetRef(1, s) = dcs.Get(1, s) * 0.5 - dcs.Get(0, s) * 0.3;
        lab.GetRef(2, s) = dcs.Get(2, s) * 0.6 - dcs.Get(0, s) * 0.4;
    }
    lab.GetRef(0, 40) += 6;
    HLColorChart chart(dcs, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("grid.txt"));
    return chart;
}

TEST(MeasCoSmoothTest, AmountZeroKeepsTheMeasurementsAndInfoIsWritten)
{
    HLColorChart chart = GridChart();
    MeasCoSmooth tool;
    tool.SetOption("SmoothAmount", "0");
    HLDataBase info;
    HLColorChart result = tool.ProcessChart(chart, &info, nullptr);
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("grid-Smoothed.txt"));
    HLMatrix lab = result.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 81);
    for (int32_t s = 0; s < 81; ++s)
        EXPECT_NEAR(lab.Get(0, s), chart.GetData(kLab).Get(0, s), 1e-9) << s;
    EXPECT_NEAR(info.GetDouble("_SmoothMaxDelta", -1), 0, 1e-9);
    EXPECT_NEAR(info.GetDouble("_SmoothQuality", -1), 1, 1e-9);
}

}  // namespace
