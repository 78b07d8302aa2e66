/*
 * Runs HLFilterSummaryColors over small charts and checks which patch it keeps for each summary
 * class. Candidates compete by class and channel mask: the lower score wins, and on a tie the
 * first one stays. Entries come out sorted by class, then by mask, and the getters and GetChart
 * report them after Filter has run. SummaryChart supplies the patches several tests share, and
 * kPlainSummary the result expected from them without comparison colours. Comparison colours add
 * the classes that look for the largest difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLFilterSummaryColors.h"
#include "HLIO/HLFileSpec.h"
#include "HLTestSupport.h"

namespace {

using Info = HLFilterSummaryColors::ColorInfo;

// Paper, C, M, Y, K, CM, C 2 %, C 50 %, CMY, 400 %, 50/40/40/0.
HLColorChart SummaryChart()
{
    // The position in this list is the patch number the expectations use, so a new patch belongs
    // at the end; one put in between would shift the numbers in kPlainSummary.
    const std::vector<std::vector<double>> patches = {
        {0, 0, 0, 0},   {100, 0, 0, 0},   {0, 100, 0, 0},     {0, 0, 100, 0},
        {0, 0, 0, 100}, {100, 100, 0, 0}, {2, 0, 0, 0},       {50, 0, 0, 0},
        {100, 100, 100, 0}, {100, 100, 100, 100}, {50, 40, 40, 0},
    };
    // One column per patch and one row per ink: GetRef(c, j) takes the channel first, the patch
    // second.
    HLMatrix device(4, static_cast<int32_t>(patches.size()), HLColorTypes::kCMYK);
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        for (int32_t c = 0; c < 4; ++c)
            device.GetRef(c, j) = patches[j][c];
    // The Lab values are calculated from the inks, so chart and comparison agree exactly until a
    // test changes one of them.
    return HLColorChart(device, HLColorConvertMatrix(HLColorTypes::kLab, device), nullptr);
}

// One entry as a test wants it. The mask has one bit per ink (C 1, M 2, Y 4, K 8), so cyan with
// magenta is 1 + 2 = 3. Classes that keep a single patch whatever its inks, such as Substrate or
// CMY Black, expect 0.
struct Expected
{
    const char* name;
    int32_t summaryClass;
    int32_t patch;
    int32_t mask;
};

void ExpectEntries(const HLFilterSummaryColors& filter, const std::vector<Expected>& expected)
{
    // A wrong count leaves the helper here, before expected[n] could be read past its end. The
    // calling test goes on after the failure.
    ASSERT_EQ(filter.GetEntryCount(), static_cast<int32_t>(expected.size()));
    for (int32_t n = 0; n < filter.GetEntryCount(); ++n) {
        const Expected& e = expected[n];
        EXPECT_EQ(filter.GetEntryName(n), HLString(e.name)) << n;
        EXPECT_EQ(filter.GetEntryClass(n), e.summaryClass) << n;
        EXPECT_EQ(filter.GetEntryPatch(n), e.patch) << n;
        EXPECT_EQ(filter.GetEntries().GetAt(n).channelMask, e.mask) << n;
    }
}

// Sorted by class and not by patch: Near Neutral (class 9, patch 10) stands before CMY Black
// (class 10, patch 8). Classes 2, 5 and 6 are absent because they need comparison colours.
const std::vector<Expected> kPlainSummary = {
    {"Substrate", 1, 0, 0},        {"Full Primary", 3, 1, 1},    {"Full Primary", 3, 2, 2},
    {"Full Primary", 3, 3, 4},     {"Full Primary", 3, 4, 8},    {"Full (CMY) Secondary", 4, 5, 3},
    {"Highlight", 7, 6, 1},        {"Midtone", 8, 7, 1},     {"Near Neutral", 9, 10, 0},
    {"CMY Black", 10, 8, 0},       {"CMYK Black", 11, 9, 0},
};

}  // namespace

// Covers the path without comparison colours: the entries, their scores, the summary chart made
// from them, and what the getters give for an index outside the entries.
TEST(HLFilterSummaryColors, ChartWithoutComparisonKeepsItsClassRepresentatives)
{
    HLFilterSummaryColors filter(SummaryChart(), HLMatrix());
    EXPECT_EQ(filter.Filter(), 11);
    ExpectEntries(filter, kPlainSummary);
    // Without comparison colours nothing is measured.
    EXPECT_TRUE(std::isnan(filter.GetEntryDifference(0, 2)));
    EXPECT_EQ(filter.GetEntries().GetAt(6).score, 0);      // the 2 % tint is the highlight aim
    EXPECT_EQ(filter.GetEntries().GetAt(8).score, 0);      // 50/40/40 is the neutral aim
    // Entry 3 is solid yellow, patch 3, so its third ink is 100. Lab is in the chart and comes
    // back with three values, while XYZ is not in it and gives an empty vector instead of a
    // conversion.
    EXPECT_EQ(filter.GetEntryColor(3, HLColorTypes::kCMYK).At(2), 100);
    EXPECT_EQ(filter.GetEntryColor(3, HLColorTypes::kLab).GetDim(), 3);
    EXPECT_EQ(filter.GetEntryColor(3, HLColorTypes::kXYZ).GetDim(), 0);

    HLColorChart summary;
    // Set beforehand to show that GetChart replaces what the target chart held: the keyword must
    // be gone afterwards.
    summary.SetKeyword("ORIGINATOR", "left from before");
    filter.GetChart(summary);
    const HLMatrix device = summary.GetData(HLColorTypes::kDeviceClass);
    ASSERT_EQ(device.GetWidth(), 11);
    EXPECT_EQ(device.GetColorType(), HLColorTypes::kCMYK);
    // The summary carries device values alone, although the source chart has Lab as well.
    EXPECT_TRUE(summary.GetData(HLColorTypes::kCIEClass).IsEmpty());
    EXPECT_EQ(summary.GetKeyword("ORIGINATOR"), HLString());
    EXPECT_EQ(summary.GetSampleValue(kHLSampleName, 0), HLString("Substrate"));
    EXPECT_EQ(summary.GetSampleValue(kHLSampleName, 8), HLString("Near Neutral"));
    // Column 8 is the ninth entry, Near Neutral, whose patch 10 is 50/40/40/0.
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(device.Get(c, 8), c == 0 ? 50 : (c == 3 ? 0 : 40));

    // Outside the entries.
    EXPECT_EQ(filter.GetEntryClass(99), -1);
    EXPECT_EQ(filter.GetEntryPatch(-1), -1);
    EXPECT_EQ(filter.GetEntryName(11), HLString());
    EXPECT_EQ(filter.GetEntryColor(99, HLColorTypes::kCMYK).GetDim(), 0);
    EXPECT_TRUE(std::isnan(filter.GetEntryDifference(99, 2)));
}

// With comparison colours three more classes appear, each taking the patch that differs most.
TEST(HLFilterSummaryColors, ComparisonColoursPickTheMostDifferentPatch)
{
    const HLColorChart chart = SummaryChart();
    HLMatrix comparison = chart.GetData(HLColorTypes::kLab);
    // Only L* of patch 7 moves, so Delta E 76 is the square root of 5² + 0² + 0² = 5 and the hue
    // difference stays 0.
    comparison.GetRef(0, 7) += 5;
    HLFilterSummaryColors filter(chart, comparison, kDeltaE76);
    EXPECT_EQ(filter.Filter(), 14);
    std::vector<Expected> expected = kPlainSummary;
    // Each position counts in the list as already lengthened. The secondary at index 5 moves to 6
    // after this insert, so Max. Primary goes to 7 and Max. (CMY) Secondary to 8.
    expected.insert(expected.begin() + 1, {"Maximum", 2, 7, 0});
    expected.insert(expected.begin() + 7, {"Max. Primary", 5, 7, 0});
    // Patch 5 is the one patch with exactly two inks, so it represents this class although its
    // difference is 0.
    expected.insert(expected.begin() + 8, {"Max. (CMY) Secondary", 6, 5, 0});
    ExpectEntries(filter, expected);

    EXPECT_NEAR(filter.GetEntryDifference(1, kDeltaE76), 5, 1e-9);
    EXPECT_NEAR(filter.GetEntryDifference(1, kDeltaH), 0, 1e-9);
    // The comparison is the lighter one: minus (chart minus comparison).
    EXPECT_NEAR(filter.GetEntryDifference(1, kDeltaL), 5, 1e-9);
    // The score is the difference with its sign turned, because the lowest score wins: -5 beats
    // the 0 of the patches that agree.
    EXPECT_NEAR(filter.GetEntries().GetAt(1).score, -5, 1e-9);
    // Every other patch agrees with its comparison colour.
    EXPECT_NEAR(filter.GetEntryDifference(0, kDeltaE76), 0, 1e-9);
    // Tints keep their own scores.
    EXPECT_EQ(filter.GetEntries().GetAt(9).score, 0);

    // Another method: its third difference component stands in for the hue difference.
    filter.SetColorDifferenceMethod(kDeltaLCh);
    // The entries are worked out again after the change of method; patch 7 must still come first
    // in its class.
    filter.Filter();
    EXPECT_EQ(filter.GetEntryPatch(1), 7);
    EXPECT_NEAR(filter.GetEntryDifference(1, kDeltaH), 0, 1e-9);

    // Too few comparison colours for the chart's patches.
    filter.SetComparisonData(comparison.GetSubMatrix(0, 0, 3, 5));
    EXPECT_EQ(Raised([&] { filter.Filter(); }).GetCode(), IndexError);
    // The patches run from 0 to 10, so 11 is one past the end. MakeColorInfo raises here, whereas
    // the entry getters answer a bad index with -1, an empty value or NaN.
    EXPECT_EQ(Raised([&] { filter.MakeColorInfo(11, 1); }).GetCode(), IndexError);
}

// Feeds Add by hand to show the rule for replacing an entry, then lets Filter meet the same
// patches in the opposite order.
TEST(HLFilterSummaryColors, TiesKeepTheFirstPatchWhateverTheOrder)
{
    HLFilterSummaryColors filter;
    Info a;
    a.summaryClass = 3;
    a.channelMask = 1;
    a.patch = 4;
    a.score = -1;
    filter.Add(a);
    Info tie = a;
    // Same class, mask and score as the entry held, so patch 4 must stay.
    tie.patch = 5;
    filter.Add(tie);
    Info other = a;
    // Another mask is another entry of the same class: masks 1 and 2 stand side by side.
    other.channelMask = 2;
    other.patch = 6;
    filter.Add(other);
    // Without a class the candidate is dropped, and the count stays at 2.
    Info none;
    none.patch = 9;
    filter.Add(none);
    ASSERT_EQ(filter.GetEntryCount(), 2);
    EXPECT_EQ(filter.GetEntryPatch(0), 4);
    Info better = a;
    better.patch = 7;
    // -2 is lower than -1, so patch 7 takes the place of patch 4 in entry 0.
    better.score = -2;
    filter.Add(better);
    EXPECT_EQ(filter.GetEntryPatch(0), 7);

    // The chart turned back to front gives the same classes in the same order, each from the
    // reversed patch position; two paper patches keep the first one met.
    const HLColorChart chart = SummaryChart();
    HLMatrix device = chart.GetData(HLColorTypes::kCMYK);
    const int32_t n = device.GetWidth();
    // Twelve columns: the eleven patches reversed, then paper once more. Paper from patch 0 lands
    // at 10 - 0 = 10 and again at 11, and the first of the two must win, which fits the formula n
    // - 1 - patch below.
    HLMatrix reversed(4, n + 1, HLColorTypes::kCMYK);
    for (int32_t j = 0; j < n; ++j)
        reversed.SetCol(j, device.GetCol(n - 1 - j));
    reversed.SetCol(n, device.GetCol(0));
    HLFilterSummaryColors turned(HLColorChart(reversed, HLColorConvertMatrix(HLColorTypes::kLab, reversed), nullptr),
                                 HLMatrix());
    ASSERT_EQ(turned.Filter(), 11);
    for (int32_t k = 0; k < 11; ++k) {
        EXPECT_EQ(turned.GetEntryClass(k), kPlainSummary[k].summaryClass) << k;
        EXPECT_EQ(turned.GetEntryPatch(k), n - 1 - kPlainSummary[k].patch) << k;
    }

    // An empty chart has no entries and an empty summary.
    HLFilterSummaryColors empty;
    EXPECT_EQ(empty.Filter(), 0);
    HLColorChart summary;
    EXPECT_EQ(empty.GetChart(summary).GetData(HLColorTypes::kDeviceClass).GetWidth(), 0);
}

// Checks the order the sorter gives, the range of class numbers, the channel masks and the cases
// in which MakeColorInfo assigns no class.
TEST(HLFilterSummaryColors, SortAdapterAndClassVocabulary)
{
    HLArray<Info> infos;
    for (int32_t k : {9, 3, 3, 1}) {
        Info info;
        info.summaryClass = k;
        // When the first class 3 is added the array holds one item, so that one gets mask 4 and
        // the second gets mask 1; the sort then has to swap them.
        info.channelMask = k == 3 && infos.GetCount() == 1 ? 4 : 1;
        info.name = HLFilterSummaryColors::GetSummaryName(k);
        infos.Add(info);
    }
    // The sorter works on the array behind the pointer, so infos itself is in order after
    // ShellSort. The end -1 stands for the last item.
    HLSortArrayClass<Info> sorter(&infos);
    EXPECT_EQ(sorter.GetCount(), 4);
    EXPECT_EQ(sorter.Compare(1, 2), 1);   // same class, larger mask
    EXPECT_EQ(sorter.Compare(3, 0), -1);
    EXPECT_EQ(sorter.Compare(0, 0), 0);
    sorter.ShellSort(0, -1);
    EXPECT_EQ(infos.GetAt(0).name, HLString("Substrate"));
    EXPECT_EQ(infos.GetAt(1).channelMask, 1);
    EXPECT_EQ(infos.GetAt(2).channelMask, 4);
    EXPECT_EQ(infos.GetAt(2).name, HLString("Full Primary"));
    EXPECT_EQ(infos.GetAt(3).name, HLString("Near Neutral"));
    EXPECT_EQ(Raised([&] { sorter.Compare(0, 4); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { sorter.Swap(-1, 0); }).GetCode(), IndexError);

    // Class numbers run from 1 to 13; the numbers on either side give an empty name, not an error.
    EXPECT_STREQ(HLFilterSummaryColors::GetSummaryName(13), "Max. Triplex");
    EXPECT_STREQ(HLFilterSummaryColors::GetSummaryName(0), "");
    EXPECT_STREQ(HLFilterSummaryColors::GetSummaryName(14), "");
    // 0.1 % magenta does not count as ink but 0.2 % yellow does: 4 for yellow plus 8 for black is
    // 12.
    EXPECT_EQ(HLFilterSummaryColors::GetChannelMask(HLVector(4, HLColorTypes::kCMYK, 0.0, 0.1, 0.2, 50.0)), 12);
    // RGB counts as CMY: red is magenta plus yellow.
    EXPECT_EQ(HLFilterSummaryColors::GetChannelMask(HLVector(3, HLColorTypes::kRGB, 255.0, 0.0, 0.0)), 6);
    HLVector wide(40, HLColorTypeForChannels(40));
    wide.Fill(0);
    // The mask has 32 bits, so channel 33 falls on bit 33 - 32 = 1, which is the value 2.
    wide[33] = 10;
    EXPECT_EQ(HLFilterSummaryColors::GetChannelMask(wide), 2);

    // NaN means not measured and keeps that apart from a measured difference of 0.
    const Info fresh;
    EXPECT_TRUE(std::isnan(fresh.difference) && std::isnan(fresh.secondDifference) &&
                std::isnan(fresh.lightnessDifference));
    HLFilterSummaryColors filter(SummaryChart(), HLMatrix());
    // 14 and 0 lie outside the class range and lead to class 0, the mark for no class.
    EXPECT_EQ(filter.MakeColorInfo(0, 14).summaryClass, 0);
    EXPECT_EQ(filter.MakeColorInfo(0, 0).summaryClass, 0);
    EXPECT_EQ(filter.MakeColorInfo(7, 7).summaryClass, 0);   // 50 % is no highlight
    EXPECT_EQ(filter.MakeColorInfo(7, 2).summaryClass, 0);   // no comparison colours
    EXPECT_EQ(filter.GetColorDifferenceMethod(), kDeltaE76);
}

// Charts of other colour types: RGB turned into inks, and more inks than CMYK.
TEST(HLFilterSummaryColors, RGBAndManyInkCharts)
{
    // RGB patches are judged as CMY, and the neutral aim is equal thirds.
    HLMatrix rgb(3, 3, HLColorTypes::kRGB);
    rgb.SetCol(0, HLVector(3, HLColorTypes::kRGB, 255.0, 255.0, 255.0));
    // Half of 255 becomes 50/50/50 in CMY, the neutral. The next patch becomes 100/0/0, a solid
    // cyan with mask 1, and sorts before the neutral because its class number is lower.
    rgb.SetCol(1, HLVector(3, HLColorTypes::kRGB, 127.5, 127.5, 127.5));
    rgb.SetCol(2, HLVector(3, HLColorTypes::kRGB, 0.0, 255.0, 255.0));
    HLFilterSummaryColors colours(HLColorChart(rgb, HLColorConvertMatrix(HLColorTypes::kLab, rgb), nullptr), HLMatrix());
    ASSERT_EQ(colours.Filter(), 3);
    EXPECT_EQ(colours.GetEntryName(0), HLString("Substrate"));
    EXPECT_EQ(colours.GetEntryName(1), HLString("Full Primary"));
    EXPECT_EQ(colours.GetEntries().GetAt(1).channelMask, 1);
    EXPECT_EQ(colours.GetEntryName(2), HLString("Near Neutral"));
    EXPECT_EQ(colours.GetEntryPatch(2), 1);

    // A six-ink summary keeps the chart's channel names and colours.
    const HLColorType six = HLColorTypeForChannels(6);
    HLMatrix device(6, 2, six);
    device.Fill(0);
    // Channel 4 is the fifth ink, so its mask bit is 16.
    device.GetRef(4, 1) = 100;
    // No measured colours at all: the classes are found from the device values alone.
    HLColorChart chart(device, HLMatrix(), nullptr);
    chart.SetChannelInfo(4, "Orange", HLVector(3, HLColorTypes::kLab, 60.0, 50.0, 70.0), six, 2);
    HLFilterSummaryColors inks(chart, HLMatrix());
    ASSERT_EQ(inks.Filter(), 2);
    EXPECT_EQ(inks.GetEntries().GetAt(1).channelMask, 16);
    HLColorChart summary;
    inks.GetChart(summary);
    EXPECT_EQ(summary.GetData(HLColorTypes::kDeviceClass).GetColorType(), six);
    const HLArray<HLString> names = summary.GetChannelNames();
    ASSERT_EQ(names.GetCount(), 6);
    EXPECT_EQ(names.GetAt(4), HLString("Orange"));
    EXPECT_NEAR(summary.GetChannelColors(HLColorTypes::kLab).GetAt(4).At(2), 70, 1e-6);
}

TEST(HLFilterSummaryColors, ReadsItsChartFromAFile)
{
    const std::string path = testing::TempDir() + "hlsummary_chart.txt";
    SummaryChart().WriteFile(HLFileSpec(path.c_str()));
    HLFilterSummaryColors filter;
    filter.ReadFile(HLFileSpec(path.c_str()));
    // Removed before the checks, so that a failed one leaves no file behind; the filter has read
    // its chart by now.
    std::remove(path.c_str());
    EXPECT_EQ(filter.Filter(), 11);
    ExpectEntries(filter, kPlainSummary);
}
