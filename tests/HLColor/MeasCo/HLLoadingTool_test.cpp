#include "HLColor/MeasCo/HLLoadingTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLSystem/Platform/HLPlatformSystem.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kXYZ;

std::string LoadTempPath(const char* name)
{
    return testing::TempDir() + "hlloadingtool_" + name;
}

// The IT8.7-4 patches in reverse order, each measured with an L* that tells it apart.
HLColorChart ReversedIT874(int32_t count)
{
    const HLMatrix ref = HLGetPredefinedColorChart(kHLChartIT874, nullptr);
    HLMatrix dcs(4, count, kCMYK), lab(3, count, kLab);
    lab.Fill(0);
    for (int32_t i = 0; i < count; ++i) {
        dcs.SetCol(i, ref.GetCol(ref.GetWidth() - 1 - i));
        lab.GetRef(0, i) = ref.GetWidth() - 1 - i;
    }
    HLColorChart chart(dcs, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("shuffled.txt"));
    return chart;
}

class AltKeyScope
{
public:
    AltKeyScope() { HLPlatform::SetKeyDown(HLPlatform::ModifierKey::LeftAlt, true); }
    ~AltKeyScope() { HLPlatform::SetKeyDown(HLPlatform::ModifierKey::LeftAlt, false); }
};

TEST(MeasCoLoadTest, OptionsMarkOnlyForOneAndRejectUnknownKeys)
{
    MeasCoLoad tool;
    EXPECT_TRUE(tool.GetAutoReorder());
    tool.SetOption("MarkFile", "true");
    EXPECT_FALSE(tool.GetMarkFile());
    tool.SetOption("MarkFile", "1");
    EXPECT_TRUE(tool.GetMarkFile());
    tool.SetOption("AutoReorder", "0");
    EXPECT_FALSE(tool.GetAutoReorder());
    EXPECT_FALSE(tool.IsReady());
    tool.SetOption("AddData", "x");
    EXPECT_FALSE(tool.IsReady());
    tool.SetOption("AddFile", "/tmp/a.txt");
    EXPECT_TRUE(tool.IsReady());
    ExpectError([&] { tool.SetOption("addFile", "x"); }, ArgErr, 40);
    EXPECT_EQ(tool.GetName(), "Load Data");
}

TEST(MeasCoLoadTest, ShuffledKnownChartComesBackInItsOrderUnlessAltIsDown)
{
    const HLMatrix ref = HLGetPredefinedColorChart(kHLChartIT874, nullptr);
    HLColorChart shuffled = ReversedIT874(ref.GetWidth());
    shuffled.SetKeyword("HLORIENTATION", "7");
    MeasCoLoad tool;
    const MeasCoData empty;
    const MeasCoData loaded = tool.AddChartToList(empty, shuffled);
    ASSERT_EQ(loaded.Count(), 1);
    const HLColorChart& chart = loaded.GetChart(0);
    EXPECT_TRUE(ColumnsWithinTolerance(chart.GetData(HLColorTypes::kDeviceClass), ref, 0));
    const HLMatrix lab = chart.GetData(kLab);
    for (int32_t i : {0, 1, 800, ref.GetWidth() - 1})
        EXPECT_EQ(lab.Get(0, i), i);
    EXPECT_EQ(chart.GetKeyword("LGOROWLENGTH"), "33");
    EXPECT_EQ(chart.GetKeyword("HLORIENTATION"), "33");
    EXPECT_FALSE(loaded.IsSelected(0));

    {
        AltKeyScope alt;
        const MeasCoData kept = tool.AddChartToList(empty, shuffled);
        EXPECT_EQ(kept.GetChart(0).GetData(kLab).Get(0, 0), ref.GetWidth() - 1);
        EXPECT_EQ(kept.GetChart(0).GetKeyword("HLORIENTATION"), "7");
    }
    // A part of the chart is no printed form of it.
    const MeasCoData subset = tool.AddChartToList(empty, ReversedIT874(100));
    EXPECT_EQ(subset.GetChart(0).GetData(kLab).Get(0, 0), ref.GetWidth() - 1);
    EXPECT_TRUE(subset.GetChart(0).GetKeyword("LGOROWLENGTH").IsEmpty());
}

TEST(MeasCoLoadTest, XYZBecomesLabOnlyAtReflectanceScale)
{
    for (double y : {105.0, 106.0}) {
        HLMatrix dcs(4, 2, kCMYK), xyz(3, 2, kXYZ);
        dcs.Fill(0);
        dcs.GetRef(0, 1) = 100;
        xyz.Fill(20);
        xyz.GetRef(1, 1) = y;
        MeasCoLoad tool;
        const MeasCoData loaded = tool.AddChartToList(MeasCoData(), HLColorChart(dcs, xyz, nullptr));
        const HLColorType type = loaded.GetChart(0).GetData(HLColorTypes::kCIEClass).GetColorType();
        EXPECT_EQ(type, y <= 105 ? kLab : kXYZ) << y;
        EXPECT_EQ(loaded.GetChart(0).GetDataCount(), 2);
    }
}

TEST(MeasCoLoadTest, ChartWithoutDataNamesTheFile)
{
    MeasCoLoad tool;
    HLColorChart chart;
    chart.SetFileSpec(HLFileSpec("/data/none.txt"));
    try {
        tool.AddChartToList(MeasCoData(), chart);
        ADD_FAILURE() << "no error";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), FormatErr);
        EXPECT_STREQ(error.GetDetail(), "Missing Data: %PATH%=\"/data/none.txt\"");
    }
    ExpectError([&] { tool.Apply(MeasCoData(), nullptr); }, ArgErr, 120);
}

TEST(MeasCoLoadTest, ContainerGivesEveryReadableBlockAndNamesTheOthers)
{
    const std::string good = "CGATS.17\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y "
                             "CMYK_K\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 10 20 30 40\nEND_DATA\n";
    const std::string withLab =
        "CGATS.17\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A "
        "LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n1 0 0 0 0 95 0 0\n2 100 0 0 0 55 -37 -50\nEND_DATA\n";
    auto block = [](const std::string& name, const std::string& body) {
        return "<source_longname>" + name + "</source_longname><vorta_IS12642>" + body + "</vorta_IS12642>\n";
    };
    const std::string path = LoadTempPath("box.mmd");
    {
        std::ofstream out(path, std::ios::binary);
        out << block("first", withLab) << block("a/b\x01", good) << block("broken", "BEGIN_DATA\n1 2\n")
            << block("last", withLab);
    }
    MeasCoLoad tool;
    tool.SetOption("AddFile", HLString(path.c_str()));
    tool.SetOption("MarkFile", "1");
    ASSERT_TRUE(tool.IsReady());
    MeasCoData before;
    before.AddChart(MakeToolChart(3), true);
    const MeasCoData loaded = tool.Apply(before, nullptr);
    ASSERT_EQ(loaded.Count(), 4);
    EXPECT_EQ(loaded.GetChart(1).GetFileSpec().GetFileName(), "hlloadingtool_box (first).txt");
    EXPECT_EQ(loaded.GetChart(2).GetFileSpec().GetFileName(), "hlloadingtool_box (a_b_).txt");
    EXPECT_EQ(loaded.GetChart(3).GetFileSpec().GetFileName(), "hlloadingtool_box (last).txt");
    EXPECT_EQ(loaded.GetChart(3).GetData(kLab).Get(0, 1), 55);
    EXPECT_TRUE(loaded.IsSelected(3));
    EXPECT_GE(tool.GetMessage().Find("\"broken\""), 0);
    // The file is forgotten: the next run needs a new one.
    EXPECT_FALSE(tool.IsReady());
    std::remove(path.c_str());
}

}  // namespace
