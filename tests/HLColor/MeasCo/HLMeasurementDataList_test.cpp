#include "HLColor/MeasCo/HLMeasurementDataList.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

MeasCoData ListOf(std::initializer_list<HLColorChart> charts)
{
    MeasCoData data;
    for (const HLColorChart& chart : charts)
        data.AddChart(chart, false);
    return data;
}

TEST(MeasCoDataTest, FreshListHasNoCurrentEntryAndAnswersWithTheEmptyChart)
{
    MeasCoData data;
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(data.GetCurrent(), -1);
    EXPECT_TRUE(data.NoneSelected());
    EXPECT_EQ(&data.GetChart(0), &HLGetEmptyColorChart());
    EXPECT_EQ(&data.GetChart(-1), &HLGetEmptyColorChart());
    EXPECT_EQ(data.GetId(-1), -1);
    EXPECT_FALSE(data.AllHaveDCS(true));
    ExpectError([&] { data.Remove(-1); }, IndexError, 210);
}

TEST(MeasCoDataTest, IdsOnlyGrowAndCurrentFollowsAdditions)
{
    MeasCoData data = ListOf({MakeToolChart(2), MakeToolChart(3), MakeToolChart(4)});
    EXPECT_EQ(data.GetId(0), 0);
    EXPECT_EQ(data.GetId(1), 1);
    EXPECT_EQ(data.GetId(2), 2);
    EXPECT_EQ(data.GetCurrent(), 2);
    EXPECT_EQ(data.GetId(-1), 2);
    data.SetName("list");
    data.RemoveAll();
    EXPECT_EQ(data.GetName(), HLString());
    data.AddChart(MakeToolChart(1), true);
    EXPECT_EQ(data.GetId(0), 3);
    EXPECT_EQ(data.GetCurrent(), 0);
}

TEST(MeasCoDataTest, SelectAndNextSelectedFollowTheSelectionRule)
{
    MeasCoData data = ListOf({MakeToolChart(2), MakeToolChart(2), MakeToolChart(2)});
    EXPECT_EQ(data.NextSelected(-1), 0);
    EXPECT_EQ(data.NextSelected(2), 2);
    data.Select(1, true);
    EXPECT_EQ(data.GetCurrent(), 1);
    data.Select(-1, false);
    EXPECT_TRUE(data.NoneSelected());
    EXPECT_EQ(data.GetCurrent(), 1);
    data.Select(5, true);
    EXPECT_EQ(data.SelectedCount(), 0);
    data.Select(0, true);
    data.Select(2, true);
    EXPECT_EQ(data.NextSelected(-1), 0);
    EXPECT_EQ(data.NextSelected(0), 2);
    EXPECT_EQ(data.NextSelected(2), 2);
    EXPECT_EQ(data.NextSelected(7), 0);
    EXPECT_TRUE(data.IsConsidered(0, false));
    EXPECT_FALSE(data.IsConsidered(1, false));
    EXPECT_TRUE(data.IsConsidered(1, true));
    ExpectError([&] { data.IsSelected(3); }, IndexError, 120);
}

TEST(MeasCoDataTest, RemoveMovesTheCurrentIndexDown)
{
    MeasCoData data = ListOf({MakeToolChart(1), MakeToolChart(2), MakeToolChart(3)});
    data.Remove(2);
    EXPECT_EQ(data.Count(), 2);
    EXPECT_EQ(data.GetCurrent(), 1);
    data.AddChart(MakeToolChart(4), false);
    data.SetCurrent(1);
    data.Remove(0);
    EXPECT_EQ(data.GetCurrent(), 1);
    EXPECT_EQ(data.GetCIE(0).GetWidth(), 2);
    data.Remove(-1);
    EXPECT_EQ(data.Count(), 1);
    EXPECT_EQ(data.GetCIE(0).GetWidth(), 2);
    EXPECT_EQ(data.GetCurrent(), 0);
}

TEST(MeasCoDataTest, CopiesShareUntilOneSideWrites)
{
    MeasCoData first = ListOf({MakeToolChart(3), MakeToolChart(3)});
    first.SetName("shared");
    MeasCoData second(first);
    EXPECT_EQ(second.GetName(), HLString("shared"));
    EXPECT_EQ(&first.GetChart(0), &second.GetChart(0));
    second.Select(1, true);
    EXPECT_FALSE(first.IsSelected(1));
    second.GetChartForWrite(0).SetKeyword("ORIGINATOR", "copy");
    EXPECT_EQ(second.GetChart(0).GetKeyword("ORIGINATOR"), HLString("copy"));
    EXPECT_EQ(first.GetChart(0).GetKeyword("ORIGINATOR"), HLString());
    second.SetCIE(1, HLMatrix(3, 1, kLab));
    EXPECT_EQ(first.GetCIE(1).GetWidth(), 3);
    EXPECT_EQ(second.GetCIE(1).GetWidth(), 1);
    second.GetEntryInfoForWrite(0).SetString("_CorrectQuality", "1");
    EXPECT_FALSE(first.GetEntryInfo(0).Contains("_CorrectQuality"));
    ExpectError([&] { second.SetDCS(2, HLMatrix()); }, IndexError, 330);
    ExpectError([&] { second.GetChartChecked(2); }, IndexError, 260);
}

TEST(MeasCoDataTest, DataByNameAndColourSpaceNames)
{
    MeasCoData data = ListOf({MakeToolChart(3), MakeToolChart(2, 0)});
    EXPECT_EQ(data.GetDataByName(0, "DCS").GetColorType(), kCMYK);
    EXPECT_EQ(data.GetDataByName(0, "CMYK").GetColorType(), kCMYK);
    EXPECT_EQ(data.GetDataByName(0, "Lab").GetColorType(), kLab);
    EXPECT_TRUE(data.GetDataByName(0, "nothing").IsEmpty());
    EXPECT_TRUE(data.GetDataByName(5, "DCS").IsEmpty());
    EXPECT_EQ(data.GetDCSName(0), HLString("CMYK"));
    EXPECT_EQ(data.GetCIEName(0), HLString("Lab"));
    EXPECT_EQ(data.GetDCSName(1), HLString("NoSpace"));
    EXPECT_EQ(data.GetFileName(0), HLString("chart.txt"));
    EXPECT_TRUE(data.HasData(kCMYK, false));
    EXPECT_FALSE(data.HasData(kRGB, false));
    EXPECT_TRUE(data.HasData(HLColorTypes::kDeviceClass, false));
    EXPECT_FALSE(data.AllHaveDCS(false));
    EXPECT_TRUE(data.AllHaveCIE(false));
    EXPECT_TRUE(data.SameCIEClass(false));
}

TEST(MeasCoDataTest, SameDCSPassesAtTheToleranceAndFailsJustAbove)
{
    struct Case {
        double shift;
        bool same;
    } cases[] = {{0.0, true}, {0.1, true}, {0.1000001, false}, {-0.1000001, false}};
    for (const Case& c : cases) {
        HLColorChart shifted = MakeToolChart(4);
        HLMatrix dcs = shifted.GetData(kCMYK);
        dcs.GetRef(2, 3) += c.shift;
        shifted.AddData(dcs, true);
        MeasCoData data = ListOf({MakeToolChart(4, 0), MakeToolChart(4), shifted});
        EXPECT_EQ(data.SameDCS(false, 0.1), c.same) << c.shift;
    }
    EXPECT_FALSE(ListOf({MakeToolChart(4, 0)}).SameDCS(false, 0.1));
    EXPECT_FALSE(ListOf({MakeToolChart(4), MakeToolChart(5)}).SameDCS(false, 0.1));
    EXPECT_FALSE(ListOf({MakeToolChart(4), MakeToolChart(4, kRGB)}).SameDCSType(false));
    EXPECT_TRUE(ListOf({MakeToolChart(4), MakeToolChart(4)}).SameDCSType(false));
}

// Entry 0 takes part: a smaller first chart must not pass as the same sample count.
TEST(MeasCoDataTest, SameCIECountComparesEveryConsideredEntry)
{
    EXPECT_FALSE(ListOf({MakeToolChart(10), MakeToolChart(20), MakeToolChart(20)}).SameCIECount(false));
    EXPECT_TRUE(ListOf({MakeToolChart(20), MakeToolChart(20), MakeToolChart(20)}).SameCIECount(false));
    EXPECT_FALSE(ListOf({MakeToolChart(20)}).SameCIECount(false));
    MeasCoData selected = ListOf({MakeToolChart(10), MakeToolChart(20), MakeToolChart(20)});
    selected.Select(1, true);
    selected.Select(2, true);
    EXPECT_TRUE(selected.SameCIECount(false));
    EXPECT_FALSE(selected.SameCIECount(true));
}

}  // namespace
