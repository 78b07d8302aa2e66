#include "HLColor/MeasCo/HLReorderingTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// n patches with ids "id<s>" and the row length stored under the keyword.
HLColorChart LaidOutChart(int32_t n, const char* keyword, const char* length)
{
    HLColorChart chart = MakeToolChart(n);
    for (int32_t s = 0; s < n; ++s)
        chart.SetSampleValue(kHLSampleID, s, HLString().Format("id%d", static_cast<int>(s)));
    chart.GetKeywords()->SetString(keyword, length);
    return chart;
}

TEST(MeasCoReorderTest, OptionsSetTheModeAndName)
{
    MeasCoReorder tool;
    EXPECT_EQ(tool.GetMode(), 0);
    EXPECT_EQ(tool.GetName(), HLString("Reorder Matrix (Unknown mode)"));
    struct Case {
        const char* key;
        const char* value;
        int32_t mode;
        const char* label;
    };
    const Case cases[] = {
        {"SwapRowsCols", "yes", 2, "(Swap Rows with Columns)"},
        {"Rotate", "45", 2, "(Swap Rows with Columns)"},
        {"Rotate", "90", 3, "(Rotate by 90\u00b0)"},
        {"Rotate", "180", 4, "(Rotate by 180\u00b0)"},
        {"Mode", "Rotate270", 5, "(Rotate by 270\u00b0)"},
        {"Mirror", "Horizontal", 6, "(Mirror Horizontally)"},
        {"Mirror", "Sideways", 6, "(Mirror Horizontally)"},
        {"Mode", "MirrorV", 7, "(Mirror Vertically)"},
        {"Mode", "SortChannelWise", 8, "(Unknown mode)"},
        {"SwapRowsCols", "0", 0, "(Unknown mode)"},
    };
    for (const Case& c : cases) {
        tool.SetOption(c.key, c.value);
        EXPECT_EQ(tool.GetMode(), c.mode) << c.key << " " << c.value;
        EXPECT_EQ(tool.GetName(), HLString("Reorder Matrix ") + c.label);
    }
    ExpectError([&] { tool.SetOption("Mode", "Spin"); }, ArgErr, 640);
    ExpectError([&] { tool.SetOption("rotate", "90"); }, ArgErr, 650);
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);
    EXPECT_EQ(tool.GetMessage(), HLString());
}

TEST(MeasCoReorderTest, TransposesPatchesKeywordsAndLayout)
{
    MeasCoReorder tool;
    tool.SetOption("SwapRowsCols", "1");
    HLColorChart chart = LaidOutChart(12, "LGOROWLENGTH", "4");
    chart.SetFileSpec(HLFileSpec("/some/folder/chart.txt"));
    const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
    const HLMatrix lab = result.GetData(kLab), dcs = result.GetData(kDeviceClass);
    ASSERT_EQ(lab.GetWidth(), 12);
    ASSERT_EQ(dcs.GetWidth(), 12);
    for (int32_t k = 0; k < 12; ++k) {
        const int32_t u = k / 4 + (k % 4) * 3;
        EXPECT_DOUBLE_EQ(lab.Get(0, u), 20 + k) << k;
        EXPECT_DOUBLE_EQ(dcs.Get(1, u), (k * 7 + 3) % 101) << k;
        EXPECT_EQ(result.GetSampleValue(kHLSampleID, u), HLString().Format("id%d", k)) << k;
    }
    EXPECT_EQ(result.GetKeyword("LGOROWLENGTH"), HLString("3"));
    EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("/some/folder/chart-Reordered.txt"));
    EXPECT_EQ(result.GetKeyword("HLORIENTATION"), HLString());
}

TEST(MeasCoReorderTest, PartialRowsAreFilledWithPaperCopies)
{
    MeasCoReorder tool;
    tool.SetOption("Mode", "SwapRowsCols");
    HLColorChart chart = LaidOutChart(10, "HLORIENTATION", "4");
    HLMatrix dcs = chart.GetData(kDeviceClass);
    for (int32_t c = 0; c < 4; ++c)
        dcs.GetRef(c, 6) = 1;  // the patch nearest to paper
    chart.AddData(dcs, true);
    const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
    const HLMatrix lab = result.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 12);
    // Rows of 4, three rows: old 10 and 11 are the fillers and land at 8 and 11.
    EXPECT_EQ(result.GetSampleValue(kHLSampleID, 8), HLString("Dummy_1"));
    EXPECT_EQ(result.GetSampleValue(kHLSampleID, 11), HLString("Dummy_2"));
    EXPECT_DOUBLE_EQ(lab.Get(0, 8), 26);
    EXPECT_DOUBLE_EQ(lab.Get(0, 11), 26);
    EXPECT_EQ(result.GetSampleValue(kHLSampleID, 1), HLString("id4"));
    EXPECT_EQ(result.GetKeyword("LGOROWLENGTH"), HLString("3"));
    EXPECT_EQ(result.GetKeyword("HLORIENTATION"), HLString("3"));
}

TEST(MeasCoReorderTest, RecordsMoveOnceAndHugeRowLengthsAreHeld)
{
    // Two data matrices: a turn by 180 degrees must not move the records back again.
    MeasCoReorder tool;
    tool.SetOption("Rotate", "180");
    const HLColorChart turned = tool.ProcessChart(LaidOutChart(6, "LGOROWLENGTH", "3"), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(turned.GetData(kLab).Get(0, 0), 25);
    EXPECT_EQ(turned.GetSampleValue(kHLSampleID, 0), HLString("id5"));

    // A stored length far beyond the patch count is one row of all patches: no fillers.
    tool.SetOption("Mirror", "Horizontal");
    const HLColorChart mirrored = tool.ProcessChart(LaidOutChart(10, "LGOROWLENGTH", "1000000"), nullptr, nullptr);
    ASSERT_EQ(mirrored.GetData(kLab).GetWidth(), 10);
    EXPECT_DOUBLE_EQ(mirrored.GetData(kLab).Get(0, 0), 29);
    EXPECT_EQ(mirrored.GetKeyword("LGOROWLENGTH"), HLString("10"));

    // A negative length turns mode 3 into mode 5: 0 1 / 2 3 (two rows) rotated the other way.
    tool.SetOption("Rotate", "90");
    const HLColorChart rotated = tool.ProcessChart(LaidOutChart(4, "LGOROWLENGTH", "-2"), nullptr, nullptr);
    const HLMatrix lab = rotated.GetData(kLab);
    const double expected[] = {21, 23, 20, 22};
    for (int32_t u = 0; u < 4; ++u)
        EXPECT_DOUBLE_EQ(lab.Get(0, u), expected[u]) << u;
    EXPECT_EQ(rotated.GetKeyword("LGOROWLENGTH"), HLString("-2"));

}

TEST(MeasCoReorderTest, SortingKeepsEachPatchsDataTogether)
{
    // The device values are sorted channel by channel; the measurements and the ids follow them,
    // not their own order (lightness 20 + s names the old patch s).
    MeasCoReorder tool;
    tool.SetOption("Mode", "SortChannelWise");
    const HLColorChart sorted = tool.ProcessChart(LaidOutChart(20, "LGOROWLENGTH", "5"), nullptr, nullptr);
    const HLMatrix dcs = sorted.GetData(kDeviceClass), lab = sorted.GetData(kLab);
    ASSERT_EQ(dcs.GetWidth(), 20);
    ASSERT_EQ(lab.GetWidth(), 20);
    bool moved = false;
    for (int32_t u = 0; u < 20; ++u) {
        const int32_t s = static_cast<int32_t>(lab.Get(0, u)) - 20;
        moved = moved || s != u;
        EXPECT_DOUBLE_EQ(dcs.Get(0, u), (s * 7) % 101) << u;
        EXPECT_DOUBLE_EQ(lab.Get(2, u), 2 * s) << u;
        EXPECT_EQ(sorted.GetSampleValue(kHLSampleID, u), HLString().Format("id%d", static_cast<int>(s))) << u;
        if (u > 0)
            EXPECT_LE(dcs.Get(0, u - 1), dcs.Get(0, u)) << u;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(dcs.GetColorType(), HLColorTypes::kCMYK);
    EXPECT_EQ(sorted.GetKeyword("LGOROWLENGTH"), HLString("5"));
}

TEST(MeasCoReorderTest, ApplyWorksOnOneChart)
{
    MeasCoReorder tool;
    tool.SetOption("Rotate", "180");
    MeasCoData data;
    data.AddChart(LaidOutChart(4, "LGOROWLENGTH", "2"), false);
    EXPECT_TRUE(tool.CanApply(data));
    data.AddChart(LaidOutChart(4, "LGOROWLENGTH", "2"), false);
    EXPECT_FALSE(tool.CanApply(data));
    data.Select(1, true);
    data.GetEntryInfoForWrite(0).SetString("_Mark", "dropped");
    ASSERT_TRUE(tool.CanApply(data));
    const MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 2);
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_EQ(result.GetFileName(0), HLString("chart.txt"));
    EXPECT_TRUE(result.IsSelected(1));
    EXPECT_EQ(result.GetFileName(1), HLString("chart-Reordered.txt"));
    EXPECT_DOUBLE_EQ(result.GetCIE(1).Get(0, 0), 23);
    EXPECT_EQ(result.GetEntryInfo(0).GetString("_Mark"), HLString());
}

}  // namespace
