#include "HLColor/MeasCo/HLCorrectionTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLAveragingTool.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kRGB;

// Marks every chart it processes and reports half and all of its progress; refuses charts of
// fewer samples than its minimum.
class MarkingTool : public MeasCoTool
{
public:
    HLString GetName() const override { return "Marking"; }
    void SetOption(const HLString& key, const HLString& value) override
    {
        if (key != HLString("MinSamples"))
            RaiseUnknownOption(1);
        minSamples = value.ToLong();
    }
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    bool CanProcess(const HLColorChart& chart) const override
    {
        return chart.GetData(HLColorTypes::kCIEClass).GetWidth() >= minSamples;
    }
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress) override
    {
        HLColorChart result(chart);
        result.SetKeyword("ORIGINATOR", "marked");
        result.SetFileSpec(DerivedFileSpec(chart, "-Marked.txt"));
        progress->SetProgress(0.5);
        progress->SetProgress(1);
        return result;
    }
    int32_t minSamples = 0;
};

MeasCoData ThreeCharts(int32_t firstSamples, HLColorType lastType = kCMYK)
{
    MeasCoData data;
    data.AddChart(MakeToolChart(firstSamples, kCMYK, 0, "a"), false);
    data.AddChart(MakeToolChart(5, kCMYK, 0, "b"), false);
    data.AddChart(MakeToolChart(5, lastType, 0, "c"), false);
    return data;
}

bool Marked(const MeasCoData& data, int32_t index)
{
    return data.GetChart(index).GetKeyword("ORIGINATOR") == HLString("marked");
}

TEST(MeasCoToolTest, ApplyProcessesOnlyTheSelectedEntryOverTheWholeProgress)
{
    MeasCoData data = ThreeCharts(5);
    data.Select(1, true);
    data.GetEntryInfoForWrite(2).SetString("_Kept", "yes");
    MarkingTool tool;
    HLRecordingProgress progress;
    MeasCoData result = tool.Apply(data, &progress);
    ASSERT_EQ(result.Count(), 3);
    EXPECT_FALSE(Marked(result, 0));
    EXPECT_TRUE(Marked(result, 1));
    EXPECT_FALSE(Marked(result, 2));
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_TRUE(result.IsSelected(1));
    EXPECT_FALSE(result.IsSelected(2));
    EXPECT_EQ(result.GetFileName(1), HLString("b-Marked.txt"));
    EXPECT_EQ(result.GetEntryInfo(2).GetString("_Kept"), HLString("yes"));
    EXPECT_EQ(progress.fractions, (std::vector<double>{0.5, 1.0}));
    EXPECT_FALSE(Marked(data, 1));
}

TEST(MeasCoToolTest, ApplyWithNothingSelectedSkipsChartsItCannotProcess)
{
    MeasCoData data = ThreeCharts(2);
    MarkingTool tool;
    tool.SetOption("MinSamples", "3");
    HLRecordingProgress progress;
    MeasCoData result = tool.Apply(data, &progress);
    ASSERT_EQ(result.Count(), 3);
    EXPECT_FALSE(Marked(result, 0));
    EXPECT_TRUE(Marked(result, 1));
    EXPECT_TRUE(Marked(result, 2));
    EXPECT_TRUE(result.NoneSelected());
    ASSERT_EQ(progress.fractions.size(), 4u);
    EXPECT_DOUBLE_EQ(progress.fractions[1], 1.0 / 3);
    EXPECT_DOUBLE_EQ(progress.fractions[3], 2.0 / 3);
    EXPECT_TRUE(tool.CanApply(data));
    tool.SetOption("MinSamples", "6");
    EXPECT_FALSE(tool.CanApply(data));
}

TEST(MeasCoToolTest, CanApplyAllWantsOneDeviceTypeAndEveryChartProcessable)
{
    MarkingTool tool;
    EXPECT_FALSE(tool.CanApply(MeasCoData()));
    EXPECT_FALSE(tool.CanApplyAll(MeasCoData()));
    EXPECT_TRUE(tool.CanApplyAll(ThreeCharts(5)));
    EXPECT_FALSE(tool.CanApplyAll(ThreeCharts(5, kRGB)));
    tool.SetOption("MinSamples", "3");
    EXPECT_FALSE(tool.CanApplyAll(ThreeCharts(2)));
    MeasCoData selected = ThreeCharts(5, kRGB);
    selected.Select(0, true);
    selected.Select(1, true);
    EXPECT_TRUE(tool.CanApplyAll(selected));
}

TEST(MeasCoToolTest, BaseOperationsRefuseWhatATooldoesNotSupport)
{
    MeasCoAverage average;
    ExpectError([&] { average.SetOption("averagingMode", "1"); }, ArgErr, 60);
    ExpectError([&] { average.ProcessChart(MakeToolChart(2), nullptr, nullptr); }, UndefProc, 170);
    MarkingTool tool;
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);
    EXPECT_EQ(tool.GetInfo("anything"), HLString());
}

}  // namespace
