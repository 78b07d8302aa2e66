#include "HLColor/HLSortColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <initializer_list>
#include <vector>

#include "../HLTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLGenerateStrips.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;

namespace {

HLMatrix Patches(HLColorType type, std::initializer_list<std::vector<double>> columns)
{
    const int32_t h = HLColorTypeChannels(type);
    HLMatrix m(h, static_cast<int32_t>(columns.size()), type);
    int32_t j = 0;
    for (const std::vector<double>& column : columns) {
        for (int32_t c = 0; c < h; ++c)
            m.GetRef(c, j) = column[c];
        ++j;
    }
    return m;
}

std::vector<double> Column(const HLMatrix& m, int32_t j)
{
    std::vector<double> v;
    for (int32_t c = 0; c < m.GetHeight(); ++c)
        v.push_back(m.Get(c, j));
    return v;
}

std::vector<int32_t> IndexOf(const HLSortColors& sorter)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < sorter.GetIndex().GetCount(); ++i)
        v.push_back(sorter.GetIndex()[i]);
    return v;
}

std::vector<double> Row(const HLMatrix& m, int32_t row)
{
    std::vector<double> v;
    for (int32_t j = 0; j < m.GetWidth(); ++j)
        v.push_back(m.Get(row, j));
    return v;
}

}  // namespace

TEST(HLSortColorsByChannel, ChannelRules)
{
    // One channel: black only; the multiset of patches stays.
    HLMatrix blacks = Patches(kCMYK, {{0, 0, 0, 70}, {50, 0, 0, 10}, {0, 20, 0, 40}, {0, 0, 0, 10}, {5, 5, 5, 0}});
    const HLMatrix before = blacks;
    HLSortColorsByChannel(&blacks, &blacks, 3).Sort(false);
    EXPECT_EQ(Row(blacks, 3), (std::vector<double>{0, 10, 10, 40, 70}));
    EXPECT_EQ(Column(blacks, 0), Column(before, 4));
    EXPECT_EQ(Column(blacks, 3), Column(before, 2));

    // -3: a cyan ramp first whatever its amounts, then single magenta, then cyan with magenta.
    HLMatrix inks = Patches(kCMYK, {{30, 30, 0, 0}, {0, 50, 0, 0}, {100, 0, 0, 0}, {10, 0, 0, 0}, {50, 0, 0, 0}});
    HLSortColorsByChannel(&inks, &inks, -3).Sort(false);
    EXPECT_EQ(Row(inks, 0), (std::vector<double>{10, 50, 100, 0, 30}));
    EXPECT_EQ(Row(inks, 1), (std::vector<double>{0, 0, 0, 50, 30}));

    // -1 decides by the first channel, -2 by the last; below -3 everything is equal.
    const HLMatrix pair = Patches(kCMY, {{10, 0, 90}, {20, 0, 5}});
    HLMatrix first = pair, last = pair, none = pair;
    HLSortColorsByChannel(&first, &first, -1).Sort(false);
    HLSortColorsByChannel(&last, &last, -2).Sort(false);
    HLSortColorsByChannel(&none, &none, -4).Sort(true);
    EXPECT_EQ(Row(first, 0), (std::vector<double>{10, 20}));
    EXPECT_EQ(Row(last, 0), (std::vector<double>{20, 10}));
    EXPECT_EQ(Row(none, 0), (std::vector<double>{20, 10}));  // reversed identity
}

TEST(HLSortColorsByPriority, CornersBeforeMidtonesAndReverse)
{
    const HLMatrix cube = Patches(kCMY, {{50, 50, 50}, {0, 100, 100}, {100, 0, 0}, {50, 0, 0}, {100, 100, 100},
                                         {0, 0, 100}, {100, 0, 100}, {0, 0, 0}, {100, 100, 0}, {0, 100, 0}});
    const std::vector<std::vector<double>> expected = {{0, 0, 0},       {100, 0, 0},     {0, 100, 0},  {0, 0, 100},
                                                       {100, 100, 0},   {100, 0, 100},   {0, 100, 100}, {100, 100, 100},
                                                       {50, 0, 0},      {50, 50, 50}};
    HLMatrix sorted = cube, reversed = cube;
    HLSortColorsByPriority(&sorted, &sorted, nullptr).Sort(false);
    HLSortColorsByPriority(&reversed, &reversed, nullptr).Sort(true);
    for (int32_t j = 0; j < 10; ++j) {
        EXPECT_EQ(Column(sorted, j), expected[j]) << j;
        EXPECT_EQ(Column(reversed, 9 - j), expected[j]) << j;
    }

    // Extremeness: the largest single deviation, then more channels at a corner, then distance.
    HLMatrix optimisation = Patches(kCMY, {{50, 50, 50}, {60, 60, 60}, {100, 50, 50}, {100, 100, 50}, {0, 90, 90}});
    HLSortForOptimization(&optimisation, &optimisation, nullptr).Sort(false);
    EXPECT_EQ(Column(optimisation, 0), (std::vector<double>{100, 100, 50}));
    EXPECT_EQ(Column(optimisation, 1), (std::vector<double>{0, 90, 90}));
    EXPECT_EQ(Column(optimisation, 2), (std::vector<double>{100, 50, 50}));
    EXPECT_EQ(Column(optimisation, 4), (std::vector<double>{50, 50, 50}));
}

TEST(HLSortColors, CountsPositionsAndApply)
{
    HLMatrix empty(4, 0, kCMYK);
    HLSortColorsByChannel none(&empty, &empty, 0);
    EXPECT_EQ(none.GetCount(), 0);
    none.Sort(false);
    EXPECT_EQ(empty.GetWidth(), 0);

    HLMatrix device = Patches(kCMYK, {{0, 0, 0, 30}, {0, 0, 0, 10}, {0, 0, 0, 20}});
    HLMatrix measured = Patches(kCMY, {{3, 3, 3}, {1, 1, 1}, {2, 2, 2}});
    HLDataBase records;
    HLDataBase* ids = records.GetSubDataBase("SAMPLE_ID", true);
    for (int32_t i = 0; i < 3; ++i)
        ids->InsertAt(i, HLString().Format("%d", i), HLString().Format("id%d", i));
    HLSortColorsByChannel sorter(&device, &measured, &records, 3);
    // Positions outside the order raise before any order exists and after it.
    EXPECT_EQ(Raised([&] { sorter.Compare(0, 1); }).GetCode(), IndexError);
    sorter.Sort(false);
    EXPECT_EQ(IndexOf(sorter), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(Raised([&] { sorter.Compare(0, 3); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { sorter.Swap(-1, 0); }).GetCode(), IndexError);
    EXPECT_EQ(Row(device, 3), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(Row(measured, 0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(ids->GetValueAt(0), HLString("id1"));
    EXPECT_EQ(ids->GetValueAt(1), HLString("id2"));
    EXPECT_EQ(ids->GetValueAt(2), HLString("id0"));

    // A secondary of another width is left alone.
    HLMatrix other = Patches(kCMY, {{9, 9, 9}});
    HLMatrix again = Patches(kCMYK, {{0, 0, 0, 30}, {0, 0, 0, 10}});
    HLSortColorsByChannel(&again, &other, 3).Sort(false);
    EXPECT_EQ(Row(again, 3), (std::vector<double>{10, 30}));
    EXPECT_EQ(other.Get(0, 0), 9);
}

TEST(HLRandomizeColors, SeededShufflesRepeat)
{
    HLMatrix patches(1, 10, HLColorTypes::kGray);
    for (int32_t j = 0; j < 10; ++j)
        patches.GetRef(0, j) = j;
    for (int32_t run = 0; run < 2; ++run) {
        HLMatrix copy = patches;
        HLRandomizeColors shuffle(&copy, &copy, 42);
        shuffle.Sort(true);  // the reverse flag changes nothing
        EXPECT_EQ(IndexOf(shuffle), (std::vector<int32_t>{8, 5, 1, 4, 6, 9, 3, 7, 0, 2}));
        EXPECT_EQ(Row(copy, 0), (std::vector<double>{8, 5, 1, 4, 6, 9, 3, 7, 0, 2}));
        EXPECT_EQ(shuffle.Compare(0, 1), 0);
    }
    // The clock seed still gives a permutation.
    HLMatrix clock = patches;
    HLRandomizeColors(&clock, &clock, -1).Sort(false);
    std::vector<double> values = Row(clock, 0);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, Row(patches, 0));
}

TEST(HLGenerateStrips, SettingsAndStrips)
{
    HLGenerateStrips strips;
    EXPECT_EQ(strips.GetData().GetWidth(), 0);
    EXPECT_EQ(strips.GetStripLength(), 0);
    for (const auto& [count, length, stored] : {std::tuple{100, 0, 10}, {99, 0, 9}, {99, 7, 7}, {3, 7, 7}, {0, 0, 0}}) {
        strips.SetData(HLMatrix(4, count, kCMYK), length);
        EXPECT_EQ(strips.GetStripLength(), stored) << count << " " << length;
    }

    // Blacks 0 .. 90 in strips of three: four strips dealt from the darkest, each spread with its
    // darkest patch last.
    HLMatrix blacks(4, 10, kCMYK);
    blacks.Fill(0);
    for (int32_t i = 0; i < 10; ++i)
        blacks.GetRef(3, i) = 10.0 * i;
    strips.SetData(blacks, 3);
    strips.Generate();
    EXPECT_EQ(Row(strips.GetData(), 3), (std::vector<double>{50, 10, 90, 40, 0, 80, 30, 70, 20, 60}));
    EXPECT_EQ(strips.GetData().GetColorType(), kCMYK);
}

TEST(HLGenerateStrips, OrderStripRaisesNeighbourContrast)
{
    // Twelve greys: after spreading and the exchanges, no two neighbours are closer than the
    // spreading alone would leave them, and the darkest patch ends the strip.
    HLMatrix greys(4, 12, kCMYK);
    greys.Fill(0);
    for (int32_t i = 0; i < 12; ++i)
        greys.GetRef(3, i) = 100.0 * i / 11;
    HLGenerateStrips strips;
    const HLMatrix ordered = strips.OrderStrip(greys, 0);
    ASSERT_EQ(ordered.GetWidth(), 12);
    EXPECT_EQ(ordered.Get(3, 11), 100);
    std::vector<double> values = Row(ordered, 3);
    double smallest = 1000;
    for (size_t k = 0; k + 1 < values.size(); ++k)
        smallest = std::min(smallest, std::fabs(values[k + 1] - values[k]));
    EXPECT_GT(smallest, 100.0 / 11 * 1.5);
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, Row(greys, 3));

    // One or two patches: only the darkest moves to the end.
    const HLMatrix two = strips.OrderStrip(Patches(kCMYK, {{0, 0, 0, 90}, {0, 0, 0, 10}}), 0);
    EXPECT_EQ(Row(two, 3), (std::vector<double>{10, 90}));
}
