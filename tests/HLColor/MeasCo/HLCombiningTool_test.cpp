#include "HLColor/MeasCo/HLCombiningTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// A chart of one matrix only: device values or Lab colours of n samples.
HLColorChart OneMatrixChart(int32_t n, bool device, const char* key, const char* value)
{
    const HLColorChart full = MakeToolChart(n, kCMYK, 0, device ? "dcs" : "cie");
    HLColorChart chart(device ? full.GetData(kDeviceClass) : HLMatrix(), device ? HLMatrix() : full.GetData(kLab),
                       nullptr);
    chart.SetKeyword(key, value);
    chart.SetKeyword("ORIGINATOR", device ? "device side" : "measured side");
    return chart;
}

TEST(MeasCoCombineTest, NamesAndOptions)
{
    MeasCoCombine tool;
    const char* names[] = {"Link", "MergeCieDcs", "ChannelNameMerge", "Unknown Link Command"};
    for (int32_t mode = 0; mode < 4; ++mode) {
        tool.SetOption("Mode", mode == 3 ? "7" : HLString().Format("%d", mode));
        EXPECT_EQ(tool.GetName(), HLString(names[mode]));
    }
    ExpectError([&] { tool.SetOption("mode", "1"); }, ArgErr, 60);
    tool.SetParameters(MeasCoToolParams());
    EXPECT_EQ(tool.GetMode(), 7);
}

TEST(MeasCoCombineTest, LinkJoinsTheConsideredChartsInListOrder)
{
    for (const char* mode : {"0", "7"}) {
        MeasCoCombine tool;
        tool.SetOption("Mode", mode);
        MeasCoData data;
        data.AddChart(MakeToolChart(10, kCMYK, 0, "a"), false);
        data.AddChart(MakeToolChart(20, kCMYK, 100, "b"), false);
        data.AddChart(MakeToolChart(30, kCMYK, 200, "c"), false);
        ASSERT_TRUE(tool.CanApply(data));
        const MeasCoData result = tool.Apply(data, nullptr);
        ASSERT_EQ(result.Count(), 1);
        EXPECT_TRUE(result.IsSelected(0));
        EXPECT_EQ(result.GetFileName(0), tool.GetName() + ".txt");
        const HLMatrix lab = result.GetCIE(0);
        ASSERT_EQ(lab.GetWidth(), 60);
        EXPECT_EQ(result.GetDCS(0).GetWidth(), 60);
        // L* = 20 + s + offset: the samples of a, then b, then c.
        EXPECT_DOUBLE_EQ(lab.Get(0, 9), 29);
        EXPECT_DOUBLE_EQ(lab.Get(0, 10), 120);
        EXPECT_DOUBLE_EQ(lab.Get(0, 59), 249);
    }
    // With a selection, the charts left out come first and unselected.
    MeasCoCombine tool;
    MeasCoData data;
    data.AddChart(MakeToolChart(10, kCMYK, 0, "a"), true);
    data.AddChart(MakeToolChart(20, kCMYK, 0, "b"), false);
    data.AddChart(MakeToolChart(30, kCMYK, 0, "c"), true);
    const MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 2);
    EXPECT_EQ(result.GetFileName(0), HLString("b.txt"));
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_EQ(result.GetCIE(1).GetWidth(), 40);
    EXPECT_TRUE(result.IsSelected(1));
}

TEST(MeasCoCombineTest, MergeCieDcsJoinsDeviceAndMeasuredCharts)
{
    MeasCoCombine tool;
    tool.SetOption("Mode", "1");
    MeasCoData data;
    data.AddChart(OneMatrixChart(100, true, "DEVICE_ONLY", "d"), false);
    data.AddChart(OneMatrixChart(100, false, "CIE_ONLY", "c"), false);
    ASSERT_TRUE(tool.CanMergeCieDcs(data));
    MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 1);
    const HLColorChart& merged = result.GetChart(0);
    EXPECT_EQ(result.GetFileName(0), HLString("MergeCieDcs.txt"));
    EXPECT_TRUE(result.IsSelected(0));
    EXPECT_EQ(merged.GetData(kDeviceClass).GetWidth(), 100);
    EXPECT_EQ(merged.GetData(kLab).GetWidth(), 100);
    EXPECT_EQ(merged.GetKeyword("DEVICE_ONLY"), HLString("d"));
    EXPECT_EQ(merged.GetKeyword("CIE_ONLY"), HLString("c"));
    EXPECT_EQ(merged.GetKeyword("ORIGINATOR"), HLString("measured side"));

    // Two selected of four: the merged chart first, then the other two in order.
    MeasCoData four;
    four.AddChart(MakeToolChart(5, kCMYK, 0, "x"), false);
    four.AddChart(OneMatrixChart(100, true, "A", "1"), true);
    four.AddChart(MakeToolChart(5, kCMYK, 0, "y"), false);
    four.AddChart(OneMatrixChart(100, false, "B", "2"), true);
    result = tool.Apply(four, nullptr);
    ASSERT_EQ(result.Count(), 3);
    EXPECT_EQ(result.GetFileName(0), HLString("MergeCieDcs.txt"));
    EXPECT_TRUE(result.IsSelected(0));
    EXPECT_EQ(result.GetFileName(1), HLString("x.txt"));
    EXPECT_EQ(result.GetFileName(2), HLString("y.txt"));
    EXPECT_FALSE(result.IsSelected(1) || result.IsSelected(2));

    // Sample counts that differ: the charts are linked under the same name.
    MeasCoData uneven;
    uneven.AddChart(OneMatrixChart(100, true, "A", "1"), false);
    uneven.AddChart(OneMatrixChart(99, false, "B", "2"), false);
    EXPECT_FALSE(tool.CanMergeCieDcs(uneven));
    result = tool.Apply(uneven, nullptr);
    ASSERT_EQ(result.Count(), 1);
    EXPECT_EQ(result.GetFileName(0), HLString("MergeCieDcs.txt"));
    EXPECT_TRUE(result.IsSelected(0));
}

TEST(MeasCoCombineTest, ChecksFollowClassesDeviceTypesAndRGB)
{
    MeasCoCombine tool;
    MeasCoData one;
    one.AddChart(MakeToolChart(5, 0), false);
    EXPECT_FALSE(tool.CanApply(one));
    EXPECT_EQ(tool.Apply(one, nullptr).Count(), 1);

    MeasCoData labOnly = one;
    labOnly.AddChart(MakeToolChart(7, 0), false);
    EXPECT_TRUE(tool.CanLink(labOnly));
    EXPECT_TRUE(tool.CanApply(labOnly));
    EXPECT_TRUE(tool.CanChannelNameMerge(labOnly));

    // Device data on only some charts, or of different types, cannot be linked.
    MeasCoData mixed = labOnly;
    mixed.AddChart(MakeToolChart(5, kCMYK), false);
    EXPECT_FALSE(tool.CanLink(mixed));
    MeasCoData types;
    types.AddChart(MakeToolChart(5, kCMYK), false);
    types.AddChart(MakeToolChart(5, kCMY), false);
    EXPECT_FALSE(tool.CanLink(types));
    EXPECT_TRUE(tool.CanChannelNameMerge(types));

    // RGB data anywhere in the list, even unselected, rule out the channel-name merge.
    MeasCoData rgb;
    rgb.AddChart(MakeToolChart(5, kCMYK), true);
    rgb.AddChart(MakeToolChart(5, kCMYK), true);
    rgb.AddChart(MakeToolChart(5, kRGB), false);
    EXPECT_TRUE(tool.CanLink(rgb));
    EXPECT_FALSE(tool.CanChannelNameMerge(rgb));
}

}  // namespace
