#include "HLColor/MeasCo/HLBrightenerTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLPaperChartTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

HLMatrix LabOf(const HLColorChart& chart)
{
    return HLColorConvertMatrix(kLab, chart.GetData(kCIEClass));
}

TEST(MeasCoBrightenerTest, OptionsReadPercent)
{
    MeasCoBrightener tool;
    EXPECT_EQ(tool.GetName(), HLString("Brightener"));
    EXPECT_DOUBLE_EQ(tool.GetAmount(), 1.0);
    tool.SetOption("BrightenerAmount", "50");
    EXPECT_DOUBLE_EQ(tool.GetAmount(), 0.5);
    MeasCoToolParams params;
    params.value = 25;
    tool.SetParameters(params);
    EXPECT_DOUBLE_EQ(tool.GetAmount(), 0.25);
    ExpectError([&] { tool.SetOption("Amount", "50"); }, ArgErr, 60);
    EXPECT_TRUE(tool.IsReady());
}

TEST(MeasCoBrightenerTest, BlueCastOfThePaperIsHalvedAtFullAmount)
{
    MeasCoBrightener tool;
    const HLColorChart chart = MakePaperChart(kLab, -6);
    const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
    const HLMatrix lab = result.GetData(kCIEClass);
    ASSERT_EQ(lab.GetColorType(), kLab);
    // b* - clamp(b*, -10, 0) * 0.5: the paper moves from -6 to -3 and keeps its lightness.
    EXPECT_NEAR(lab.Get(0, 0), 95, 0.05);
    EXPECT_NEAR(lab.Get(2, 0), -3, 0.05);
    EXPECT_EQ(result.GetFileSpec().GetFileName(), HLString("paper-Brightener.txt"));
    EXPECT_EQ(result.GetData(kDeviceClass).GetWidth(), 4);
    // The input chart is not changed.
    EXPECT_NEAR(chart.GetData(kCIEClass).Get(2, 0), -6, 1e-9);
}

TEST(MeasCoBrightenerTest, NoAmountOrNoBlueCastKeepsTheColours)
{
    struct Case {
        const char* amount;
        double paperB;
    };
    for (const Case& c : {Case{"0", -6}, Case{"100", 4}}) {
        MeasCoBrightener tool;
        tool.SetOption("BrightenerAmount", c.amount);
        const HLColorChart chart = MakePaperChart(kXYZ, c.paperB);
        const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
        // XYZ comes back as Lab.
        EXPECT_EQ(result.GetData(kCIEClass).GetColorType(), kLab);
        const HLMatrix before = LabOf(chart), after = LabOf(result);
        for (int32_t s = 0; s < 4; ++s)
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_NEAR(after.Get(r, s), before.Get(r, s), 1e-6) << c.amount << " sample " << s;
        EXPECT_EQ(result.GetFileSpec().GetFileName(), HLString("paper-Brightener.txt"));
    }
}

TEST(MeasCoBrightenerTest, SpectraStaySpectralAndChartsWithoutMeasurementsPassUnselected)
{
    MeasCoBrightener tool;
    const HLColorChart spectral = MakePaperChart(kRefl);
    EXPECT_TRUE(HLIsSpectralColorType(tool.ProcessChart(spectral, nullptr, nullptr).GetData(kCIEClass).GetColorType()));

    HLMatrix dcs(4, 2, kCMYK);
    dcs.Fill(10);
    HLColorChart deviceOnly(dcs, HLMatrix(), nullptr);
    deviceOnly.SetFileSpec(HLFileSpec("device.txt"));
    EXPECT_FALSE(tool.CanProcess(deviceOnly));
    MeasCoData data;
    data.AddChart(deviceOnly, true);
    data.AddChart(MakePaperChart(kLab), true);
    EXPECT_TRUE(tool.CanApply(data));
    const MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 2);
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_EQ(result.GetFileName(0), HLString("device.txt"));
    EXPECT_TRUE(result.IsSelected(1));
    EXPECT_EQ(result.GetFileName(1), HLString("paper-Brightener.txt"));
}

}  // namespace
