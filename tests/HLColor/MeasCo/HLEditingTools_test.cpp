/*
 * Tests three chart-list tools: one replaces a sample's colour, one deletes a range of samples,
 * one duplicates charts. A tool is set up through SetOption or SetParameters, then run either with
 * Apply on a MeasCoData list or with ProcessChart on one chart. Apply picks the chart by index and
 * hands back a new list with new file names and a new selection, while ProcessChart takes its
 * chart directly. Settings persist in the tool between calls, so the order of SetOption calls
 * within a test matters.
 */
#include "HLColor/MeasCo/HLEditingTools.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLPaperChartTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// The third argument shifts the lightness: L* of sample s is 20 + shift + s, so sample 3 of chart
// b reads 33. The shift lets a test tell which chart a value came from. No chart starts out
// selected.
MeasCoData ThreeCharts()
{
    MeasCoData data;
    data.AddChart(MakeToolChart(10, kCMYK, 0, "a"), false);
    data.AddChart(MakeToolChart(10, kCMYK, 10, "b"), false);
    data.AddChart(MakeToolChart(10, kCMYK, 20, "c"), false);
    return data;
}

// A chart of ten samples whose ids, names and locations are "id<s>", "name<s>" and "loc<s>".
HLColorChart NamedChart()
{
    HLColorChart chart = MakeToolChart(10);
    for (int32_t s = 0; s < 10; ++s)
        for (int32_t kind : {kHLSampleID, kHLSampleName, kHLSampleLoc}) {
            const char* prefix = kind == kHLSampleID ? "id" : kind == kHLSampleName ? "name" : "loc";
            // The cast matches the %d of the variadic Format, which cannot check its argument
            // types.
            chart.SetSampleValue(kind, s, HLString().Format("%s%d", prefix, static_cast<int>(s)));
        }
    return chart;
}

// Compares with exact equality, because an untouched chart must come through without even a
// rounding difference. A failed ASSERT leaves only this helper, so the calling test carries on
// after it.
void ExpectSameChartData(const HLColorChart& a, const HLColorChart& b)
{
    for (uint32_t type : {static_cast<uint32_t>(kDeviceClass), static_cast<uint32_t>(kCIEClass)}) {
        const HLMatrix m = a.GetData(type), n = b.GetData(type);
        ASSERT_EQ(m.GetWidth(), n.GetWidth());
        ASSERT_EQ(m.GetHeight(), n.GetHeight());
        for (int32_t r = 0; r < m.GetHeight(); ++r)
            for (int32_t c = 0; c < m.GetWidth(); ++c)
                EXPECT_EQ(m.Get(r, c), n.Get(r, c));
    }
}

TEST(MeasCoEditTest, ReplacesOneSampleOfOneChart)
{
    MeasCoData data = ThreeCharts();
    // The input gets a selection so that the unselected results below show that Apply drops it
    // even when it edits nothing.
    data.Select(-1, true);
    MeasCoEdit tool;
    EXPECT_EQ(tool.GetName(), HLString("Edit"));
    // Before a chart is chosen nothing is edited.
    MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(result.IsSelected(i));
        ExpectSameChartData(result.GetChart(i), data.GetChart(i));
    }

    // Chart and sample indexes count from zero, so this targets chart b, sample 3. The bare
    // numbers in Val carry no type name and are taken as the chart's own Lab.
    tool.SetOption("ChartID", "1");
    tool.SetOption("ID", "3");
    tool.SetOption("Val", "50 10 -20");
    // A key this tool does not know is ignored instead of raising.
    tool.SetOption("Unknown", "ignored");
    // The mark sits on a chart that is not edited, to show that entry info travels into the result
    // list.
    data.GetEntryInfoForWrite(2).SetString("_Mark", "kept");
    result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 3);
    const HLMatrix lab = result.GetCIE(1);
    // Rows are channels and columns are samples. The neighbour in column 4 must keep its 20 + 10 +
    // 4 = 34.
    EXPECT_DOUBLE_EQ(lab.Get(0, 3), 50);
    EXPECT_DOUBLE_EQ(lab.Get(1, 3), 10);
    EXPECT_DOUBLE_EQ(lab.Get(2, 3), -20);
    EXPECT_DOUBLE_EQ(lab.Get(0, 4), 34);
    EXPECT_EQ(result.GetFileName(1), HLString("b-Edit.txt"));
    EXPECT_TRUE(result.IsSelected(1));
    EXPECT_FALSE(result.IsSelected(0) || result.IsSelected(2));
    ExpectSameChartData(result.GetChart(0), data.GetChart(0));
    EXPECT_EQ(result.GetEntryInfo(2).GetString("_Mark"), HLString("kept"));
    // The input list is not changed.
    EXPECT_DOUBLE_EQ(data.GetCIE(1).Get(0, 3), 33);

    // A sample outside the chart leaves it and its name.
    for (const char* sample : {"-1", "10"}) {
        // Valid samples are 0 to 9, so these are the nearest misses on either side. ChartID and
        // Val are still set from above, which leaves the sample index as the sole reason for no
        // edit.
        tool.SetOption("ID", sample);
        result = tool.Apply(data, nullptr);
        ExpectSameChartData(result.GetChart(1), data.GetChart(1));
        EXPECT_EQ(result.GetFileName(1), HLString("b.txt"));
    }
}

TEST(MeasCoEditTest, ColoursGoWhereTheirTypeBelongs)
{
    MeasCoEdit tool;
    MeasCoToolParams params;
    // In the generic parameters value2 carries the chart index, value the sample and text the
    // colour.
    params.value2 = 0;
    params.value = 2;
    params.text = "CMYK 1 2 3 4";
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetChartIndex(), 0);
    EXPECT_EQ(tool.GetSample(), 2);
    const HLColorChart device = tool.ProcessChart(MakeToolChart(5), nullptr, nullptr);
    // A text that names a device type is written to the device data, and the Lab value of the
    // sample stays at 20 + 2 = 22.
    EXPECT_EQ(device.GetData(kDeviceClass).GetCol(2), HLVector(4, kCMYK, 1, 2, 3, 4));
    EXPECT_DOUBLE_EQ(device.GetData(kLab).Get(0, 2), 22);

    // XYZ text on a Lab chart is converted to Lab.
    tool.SetOption("Val", "XYZ 41.24 21.26 1.93");
    const HLColorChart converted = tool.ProcessChart(MakeToolChart(5), nullptr, nullptr);
    const HLVector expected = HLColorConvert(kLab, HLVector(3, kXYZ, 41.24, 21.26, 1.93));
    const HLVector edited = converted.GetData(kLab).GetCol(2);
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(edited.Get(c), expected.Get(c), 1e-9);

    // A Lab text on a spectral chart bends that sample's spectrum to the colour.
    const HLColorChart spectral = MakePaperChart(kRefl);
    // Without a type name the three numbers still count as Lab here, although the chart holds
    // spectra, so both spellings must give the same colour.
    for (const char* text : {"40 30 10", "Lab 40 30 10"}) {
        tool.SetOption("Val", text);
        const HLMatrix spectra = tool.ProcessChart(spectral, nullptr, nullptr).GetData(kCIEClass);
        ASSERT_TRUE(HLIsSpectralColorType(spectra.GetColorType()));
        const HLVector bent = HLColorConvert(kLab, spectra.GetCol(2));
        // The spectrum only has to land near the requested colour, hence the wide tolerance. The
        // data must stay spectral, and the next sample must stay exactly as it was.
        EXPECT_NEAR(bent.Get(0), 40, 0.5) << text;
        EXPECT_NEAR(bent.Get(1), 30, 0.5) << text;
        EXPECT_NEAR(bent.Get(2), 10, 0.5) << text;
        EXPECT_EQ(spectra.GetCol(3), spectral.GetData(kCIEClass).GetCol(3));
    }

    // Text that is not a whole colour, or a colour of another channel count, raises.
    tool.SetOption("Val", "50 10");
    EXPECT_EQ(Raised([&] { tool.ProcessChart(MakeToolChart(5), nullptr, nullptr); }).GetCode(), BufferTooSmall);
    // RGB is a device type with three channels, which does not fit the four channels of the CMYK
    // data.
    tool.SetOption("Val", "RGB 1 2 3");
    ExpectError([&] { tool.ProcessChart(MakeToolChart(5), nullptr, nullptr); }, DimMismatch, 420);
}

TEST(MeasCoDeleteColorsTest, DeletesARangeWithItsSampleKeys)
{
    MeasCoDeleteColors tool;
    EXPECT_EQ(tool.GetName(), HLString("Edit Color"));
    tool.SetOption("ChartID", "0");
    // Both ends belong to the range, so 2 to 4 removes three of the ten samples and leaves seven.
    tool.SetOption("FirstID", "2");
    tool.SetOption("LastID", "4");
    MeasCoData data;
    data.AddChart(NamedChart(), false);
    const MeasCoData result = tool.Apply(data, nullptr);
    const HLColorChart& chart = result.GetChart(0);
    const HLMatrix dcs = chart.GetData(kDeviceClass), lab = chart.GetData(kLab);
    ASSERT_EQ(dcs.GetWidth(), 7);
    ASSERT_EQ(lab.GetWidth(), 7);
    // Source index of each remaining sample. Output column 2, for example, comes from source 5, so
    // it must show L* 25, device value 5 * 7 % 101 = 35 and the key id5. Data and keys have to
    // close the gap together, or names would point at the wrong colours.
    const int32_t kept[] = {0, 1, 5, 6, 7, 8, 9};
    for (int32_t k = 0; k < 7; ++k) {
        EXPECT_DOUBLE_EQ(lab.Get(0, k), 20 + kept[k]) << k;
        EXPECT_DOUBLE_EQ(dcs.Get(0, k), kept[k] * 7 % 101) << k;
        EXPECT_EQ(chart.GetSampleValue(kHLSampleID, k), HLString().Format("id%d", kept[k]));
        EXPECT_EQ(chart.GetSampleValue(kHLSampleName, k), HLString().Format("name%d", kept[k]));
        EXPECT_EQ(chart.GetSampleValue(kHLSampleLoc, k), HLString().Format("loc%d", kept[k]));
    }
    EXPECT_EQ(chart.GetSampleValue(kHLSampleID, 2), HLString("id5"));
    // Index 7 is now past the end, and no key of the old, longer chart may linger there.
    EXPECT_EQ(chart.GetSampleValue(kHLSampleID, 7), HLString());
    EXPECT_EQ(result.GetFileName(0), HLString("chart-Delete.txt"));
    // The run resets last, so the next run deletes the single sample first.
    EXPECT_EQ(tool.GetLast(), -1);
    // First is still 2 and last is -1, so only sample 2 goes and id3 moves into its place.
    const HLColorChart again = tool.ProcessChart(NamedChart(), nullptr, nullptr);
    EXPECT_EQ(again.GetData(kLab).GetWidth(), 9);
    EXPECT_EQ(again.GetSampleValue(kHLSampleID, 2), HLString("id3"));
}

TEST(MeasCoDeleteColorsTest, RangesAreOrderedAndChecked)
{
    MeasCoDeleteColors tool;
    MeasCoToolParams params;
    params.value2 = 1;
    params.value = 8;
    // The larger number is in value and the smaller in text, and first must come out as 3 and last
    // as 8. With an empty text, last is again 8, the number in value.
    params.text = "3";
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetChartIndex(), 1);
    EXPECT_EQ(tool.GetFirst(), 3);
    EXPECT_EQ(tool.GetLast(), 8);
    params.text = "";
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetLast(), 8);

    // A last below first set by option is put in order when the chart is processed.
    tool.SetOption("FirstID", "6");
    tool.SetOption("LastID", "4");
    const HLColorChart swapped = tool.ProcessChart(NamedChart(), nullptr, nullptr);
    // 6 and 4 become the range 4 to 6, so seven samples remain and id7 moves to index 4.
    EXPECT_EQ(swapped.GetData(kLab).GetWidth(), 7);
    EXPECT_EQ(swapped.GetSampleValue(kHLSampleID, 4), HLString("id7"));
    // An empty last means first.
    tool.SetOption("FirstID", "9");
    tool.SetOption("LastID", "");
    EXPECT_EQ(tool.GetLast(), 9);

    struct Range {
        const char* first;
        const char* last;
    };
    // The cases are a first below zero, a last one past the final index 9, and a first past the
    // end whose last of -1 falls back to that same first.
    for (const Range& r : {Range{"-1", "2"}, Range{"3", "10"}, Range{"12", "-1"}}) {
        tool.SetOption("FirstID", r.first);
        tool.SetOption("LastID", r.last);
        ExpectError([&] { tool.ProcessChart(NamedChart(), nullptr, nullptr); }, ArgErr, 520,
                    "MeasCoTool");
    }
    // Before a chart is chosen nothing is deleted.
    MeasCoDeleteColors fresh;
    MeasCoData data;
    // The chart goes in selected, so the final check shows that the selection is cleared although
    // nothing is deleted.
    data.AddChart(NamedChart(), true);
    const MeasCoData result = fresh.Apply(data, nullptr);
    EXPECT_EQ(result.GetCIE(0).GetWidth(), 10);
    EXPECT_FALSE(result.IsSelected(0));
}

TEST(MeasCoDuplicateTest, CopiesFollowTheirSourcesAndTakeTheSelection)
{
    MeasCoDuplicate tool;
    EXPECT_EQ(tool.GetName(), HLString("Duplicate"));
    EXPECT_FALSE(tool.CanApply(MeasCoData()));
    // This tool rejects generic parameters with an error but accepts any option key without
    // complaint.
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);
    tool.SetOption("Anything", "1");

    MeasCoData data = ThreeCharts();
    data.Select(1, true);
    data.GetEntryInfoForWrite(1).SetString("_Mark", "source");
    ASSERT_TRUE(tool.CanApply(data));
    MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 4);
    // The copy is inserted directly behind its source, which pushes c from index 2 to 3. The
    // selection moves from b to its copy.
    const char* names[] = {"a.txt", "b.txt", "b-Copy.txt", "c.txt"};
    const bool selected[] = {false, false, true, false};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.GetFileName(i), HLString(names[i]));
        EXPECT_EQ(result.IsSelected(i), selected[i]) << i;
    }
    // Entry info stays with the source. The copy has the same chart data but starts without the
    // mark.
    EXPECT_EQ(result.GetEntryInfo(1).GetString("_Mark"), HLString("source"));
    EXPECT_EQ(result.GetEntryInfo(2).GetString("_Mark"), HLString());
    ExpectSameChartData(result.GetChart(2), data.GetChart(1));

    // With nothing selected every source comes out selected and every copy unselected.
    result = tool.Apply(ThreeCharts(), nullptr);
    ASSERT_EQ(result.Count(), 6);
    // Sources land at the even positions 0, 2 and 4, and their copies at the odd ones.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(result.IsSelected(i), i % 2 == 0) << i;
}

}  // namespace
