#include "HLColor/MeasCo/HLRescalingTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLColumnTools.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

// Six CMYK patches between the levels of a 3-step grid, three to a row.
const char kRescaleWedge[] = "CGATS.17\nLGOROWLENGTH 3\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M "
                             "CMYK_Y CMYK_K\nEND_DATA_FORMAT\nNUMBER_OF_SETS 6\nBEGIN_DATA\n1 25 0 0 0\n2 0 75 0 0\n3 "
                             "30 30 30 0\n4 10 60 20 10\n5 80 20 40 0\n6 40 40 40 40\nEND_DATA\n";

std::string RescaleTempPath(const char* name)
{
    return testing::TempDir() + "hlrescalingtool_" + name;
}

void WriteRescaleFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

HLMatrix RescaleWedgeDCS()
{
    return HLColorChart(kRescaleWedge).GetData(HLColorTypes::kDeviceClass);
}

// The largest CIEDE2000 difference between two sets of colours.
double RescaleLargestDifference(const HLMatrix& a, const HLMatrix& b)
{
    HLVector d;
    HLColorDifference(0).Distances(d, HLColorConvertMatrix(kLab, a), HLColorConvertMatrix(kLab, b));
    return d.Max(-1, -1);
}

TEST(MeasCoRescaleTest, OptionsAndTheAutomaticChoice)
{
    MeasCoRescale tool;
    EXPECT_EQ(tool.GetName(), "Rescale");
    EXPECT_TRUE(tool.IsReady());
    ExpectError([&] { tool.SetOption("rescaleFile", "Auto"); }, ArgErr, 60);
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);

    const struct {
        HLColorType type;
        int32_t count;
        int32_t chart;
    } choices[] = {{kCMYK, 2001, kHLChartCMYKLarge},
                   {kCMYK, 1485, kHLChartECI2002},
                   {kCMYK, 1617, kHLChartIT874},
                   {kCMYK, 1001, kHLChartIT874},
                   {kCMYK, 1000, 0},
                   {HLMakeColorTypeCode('4', 'C', 'L', 'R'), 1485, kHLChartECI2002},
                   {kRGB, 1001, kHLChartRGBLarge},
                   {kRGB, 200, kHLChartRGB756},
                   {kRGB, 100, 0},
                   {kLab, 1617, 0}};
    for (const auto& c : choices)
        EXPECT_EQ(MeasCoRescale::AutoReferenceChart(HLMatrix(HLColorTypeChannels(c.type), c.count, c.type)), c.chart)
            << c.count;

    EXPECT_TRUE(tool.CanProcess(MakeToolChart(800)));
    EXPECT_FALSE(tool.CanProcess(MakeToolChart(800, 0)));
    tool.SetOption("RescaleFile", "Auto");
    EXPECT_TRUE(tool.CanProcess(MakeToolChart(1617)));
    EXPECT_FALSE(tool.CanProcess(MakeToolChart(800)));
    EXPECT_TRUE(tool.CanProcess(MakeToolChart(200, kRGB)));
    EXPECT_FALSE(tool.CanProcess(MakeToolChart(100, kRGB)));
    // A chart outside the table comes back as it was.
    const HLColorChart small = MakeToolChart(1000);
    const HLColorChart same = tool.ProcessChart(small, nullptr, nullptr);
    EXPECT_EQ(same.GetFileSpec().GetPath(), "chart.txt");
    EXPECT_TRUE(ColumnsWithinTolerance(same.GetData(kLab), small.GetData(kLab), 0));
}

TEST(MeasCoRescaleTest, ReferenceComesFromTextNameOrFile)
{
    MeasCoRescale tool;
    int32_t layout = -1;
    EXPECT_EQ(tool.GetReferenceDCS(layout).GetWidth(), 0);
    EXPECT_EQ(layout, 0);
    tool.SetOption("RescaleData", kRescaleWedge);
    tool.SetOption("RescaleFile", "IT8.7-4");
    EXPECT_TRUE(ColumnsWithinTolerance(tool.GetReferenceDCS(layout), RescaleWedgeDCS(), 0));
    EXPECT_EQ(layout, 3);

    tool.SetOption("RescaleData", "");
    tool.SetOption("RescaleFile", "ecI-2002");
    EXPECT_EQ(tool.GetReferenceDCS(layout).GetWidth(), 1485);
    // "UndefinedChart" names no chart: it is read as a file, which is missing.
    tool.SetOption("RescaleFile", "UndefinedChart");
    EXPECT_NE(Raised([&] { tool.GetReferenceDCS(layout); }).GetCode(), NoErr);
    tool.SetOption("RescaleFile", "it8.7-3");
    EXPECT_TRUE(ColumnsWithinTolerance(tool.GetReferenceDCS(layout), HLGetPredefinedColorChart(kHLChartIT873, nullptr), 0));
    EXPECT_EQ(layout, 0);

    // A custom wedge from the user's documents, a test chart of the application, a path.
    const std::string documents = RescaleTempPath("documents");
    std::filesystem::create_directories(documents + "/Pigmora/Wedges");
    WriteRescaleFile(documents + "/Pigmora/Wedges/wedge.txt", kRescaleWedge);
    HLScopedEnv env("XDG_DOCUMENTS_DIR", documents);
    tool.SetOption("RescaleFile", "wedge.txt - (Custom)");
    EXPECT_EQ(tool.GetReferenceDCS(layout).GetWidth(), 6);
    EXPECT_EQ(layout, 3);
    {
        HLResourceFolderScope resources("hlrescalingtool_resources");
        WriteRescaleFile(resources.Path("Testcharts/wedge.txt"), std::string(kRescaleWedge).replace(
                                                                     std::string(kRescaleWedge).find("3\n"), 2, "2\n"));
        tool.SetOption("RescaleFile", "wedge.txt");
        EXPECT_EQ(tool.GetReferenceDCS(layout).GetWidth(), 6);
        EXPECT_EQ(layout, 2);
    }
    tool.SetOption("RescaleFile", HLString((documents + "/Pigmora/Wedges/wedge.txt").c_str()));
    EXPECT_EQ(tool.GetReferenceDCS(layout).GetWidth(), 6);
    std::filesystem::remove_all(documents);
}

TEST(MeasCoRescaleTest, SupersetGivesTheReferencePatchesInReferenceOrder)
{
    const HLMatrix ref = HLGetPredefinedColorChart(kHLChartIT874, nullptr);
    const int32_t n = ref.GetWidth();
    // The chart's patches in reverse order followed by three extra ones.
    HLMatrix dcs(4, n + 3, kCMYK), lab(3, n + 3, kLab);
    lab.Fill(0);
    for (int32_t i = 0; i < n; ++i) {
        dcs.SetCol(i, ref.GetCol(n - 1 - i));
        lab.GetRef(0, i) = n - 1 - i;
    }
    for (int32_t i = n; i < n + 3; ++i) {
        dcs.SetCol(i, HLVector(4, kCMYK, 1.5 * (i - n) + 0.5, 0.5, 0.5, 0.5));
        lab.GetRef(0, i) = -1;
    }
    HLColorChart chart(dcs, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("/data/press.txt"));
    for (int32_t i = 0; i < n + 3; ++i)
        chart.SetSampleValue(kHLSampleID, i, HLString().Format("p%d", static_cast<int>(i)));
    // Names and locations on some patches, the extra ones among them.
    for (int32_t i : {0, 1, 2, 700, n - 1, n + 1}) {
        chart.SetSampleValue(kHLSampleName, i, HLString().Format("name%d", static_cast<int>(i)));
        chart.SetKeyword(HLString().Format("SAMPLE_LOC/%d", static_cast<int>(i)),
                         HLString().Format("loc%d", static_cast<int>(i)));
    }
    chart.SetKeyword("ORIGINATOR", "press room");
    chart.SetKeyword("HLORIENTATION", "-9");

    MeasCoRescale tool;
    tool.SetOption("RescaleFile", "it8.7-4");
    MeasCoData data;
    data.AddChart(chart, false);
    ASSERT_TRUE(tool.CanApply(data));
    const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
    EXPECT_EQ(result.GetFileSpec().GetPath(), "press-Rescaled.txt");
    EXPECT_TRUE(ColumnsWithinTolerance(result.GetData(HLColorTypes::kDeviceClass), ref, 0));
    const HLMatrix out = result.GetData(kLab);
    ASSERT_EQ(out.GetWidth(), n);
    for (int32_t i : {0, 1, 700, n - 1})
        EXPECT_EQ(out.Get(0, i), i);
    EXPECT_EQ(result.GetSampleValue(kHLSampleID, 0), "1");
    EXPECT_EQ(result.GetSampleValue(kHLSampleID, n - 1), HLString().SetLong(n));
    EXPECT_TRUE(result.GetSampleValue(kHLSampleID, n).IsEmpty());
    // Every per-sample field moved with its patch: input patch i is reference patch n - 1 - i.
    for (int32_t j = 0; j < n; ++j) {
        const int32_t from = n - 1 - j;
        const bool named = from == 0 || from == 1 || from == 2 || from == 700 || from == n - 1;
        EXPECT_EQ(result.GetSampleValue(kHLSampleName, j),
                  named ? HLString().Format("name%d", static_cast<int>(from)) : HLString())
            << j;
        EXPECT_EQ(result.GetKeyword(HLString().Format("SAMPLE_LOC/%d", static_cast<int>(j))),
                  named ? HLString().Format("loc%d", static_cast<int>(from)) : HLString())
            << j;
    }
    EXPECT_TRUE(result.GetSampleValue(kHLSampleName, n + 1).IsEmpty());
    // Written out, every name stays on its patch's device values.
    const HLColorChart back(result.WriteText());
    const HLMatrix backDCS = back.GetData(HLColorTypes::kDeviceClass);
    for (int32_t j : {0, n - 701, n - 3, n - 2, n - 1}) {
        EXPECT_EQ(back.GetSampleValue(kHLSampleName, j), HLString().Format("name%d", static_cast<int>(n - 1 - j)));
        EXPECT_LT(backDCS.GetCol(j).Distance(ref.GetCol(j)), 1e-3);
    }
    const HLString layout = HLString().SetLong(HLDefaultChartLayout(n));
    EXPECT_EQ(result.GetKeyword("LGOROWLENGTH"), layout);
    EXPECT_EQ(result.GetKeyword("HLORIENTATION"), layout);
    EXPECT_EQ(result.GetKeyword("ORIGINATOR"), "press room");
}

TEST(MeasCoRescaleTest, DeviceTypesMustAgree)
{
    MeasCoRescale tool;
    tool.SetOption("RescaleFile", "RGB-756");
    const HLError error = Raised([&] { tool.ProcessChart(MakeToolChart(10), nullptr, nullptr); });
    EXPECT_EQ(error.GetCode(), DimMismatch);
    EXPECT_STREQ(error.GetDetail(), "Rescale Error: %FROM%=CMYK %TO%=RGB");
}

TEST(MeasCoRescaleTest, OtherLayoutIsModelledAndKeepsSpectra)
{
    const HLMatrix dcs = MakeCMYKGrid(3);
    HLColorChart chart(dcs, MakePrinterSpectra(dcs), nullptr);
    chart.SetFileSpec(HLFileSpec("grid.txt"));
    chart.SetSampleValue(kHLSampleName, 0, "grid node");
    MeasCoRescale tool;
    tool.SetOption("RescaleData", kRescaleWedge);
    MeasCoData data;
    data.AddChart(chart, true);
    HLRecordingProgress progress;
    const MeasCoData applied = tool.Apply(data, &progress);
    const HLColorChart& result = applied.GetChart(0);
    const HLMatrix wedge = RescaleWedgeDCS();
    EXPECT_TRUE(ColumnsWithinTolerance(result.GetData(HLColorTypes::kDeviceClass), wedge, 0));
    const HLMatrix out = result.GetData(HLColorTypes::kCIEClass);
    EXPECT_EQ(out.GetColorType(), HLColorTypes::kRefl);
    ASSERT_EQ(out.GetWidth(), 6);
    EXPECT_LT(RescaleLargestDifference(out, MakePrinterSpectra(wedge)), 5);
    EXPECT_EQ(result.GetKeyword("LGOROWLENGTH"), "3");
    // Modelled patches come from no measured patch: no name of the input lands on them.
    for (int32_t j = 0; j < 6; ++j)
        EXPECT_TRUE(result.GetSampleValue(kHLSampleName, j).IsEmpty()) << j;
    EXPECT_EQ(result.GetFileSpec().GetPath(), "grid-Rescaled.txt");
    EXPECT_DOUBLE_EQ(progress.fractions.back(), 1);
}

TEST(MeasCoRescaleTest, ProfileCorrectedTowardsTheMeasurementsIsThePrinterModel)
{
    HLPrinterFixtureOptions options;
    options.a2bGrid = 5;
    options.b2aGrid = 2;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    const std::string path = RescaleTempPath("printer.icc");
    profile->WriteToFile(HLFileSpec(path.c_str()), 0, false, false);
    HLObjectPtr<HLTrafo> absolute(profile->CreateDeviceToPCSTrafo(3, -3, nullptr), true);

    // Only the sixteen corners were measured, as the profile predicts them.
    const HLMatrix corners = MakeCMYKGrid(2);
    const HLColorChart chart(corners, absolute->DoTrafoMatrix(corners, nullptr), nullptr);
    const HLMatrix wedge = RescaleWedgeDCS();
    const HLMatrix expected = absolute->DoTrafoMatrix(wedge, nullptr);
    MeasCoRescale tool;
    tool.SetOption("RescaleData", kRescaleWedge);
    const double fromSamples = RescaleLargestDifference(tool.ProcessChart(chart, nullptr, nullptr).GetData(kLab), expected);
    tool.SetOption("RescaleProfile", HLString(path.c_str()));
    const double fromProfile = RescaleLargestDifference(tool.ProcessChart(chart, nullptr, nullptr).GetData(kLab), expected);
    EXPECT_LT(fromProfile, 0.5);
    EXPECT_LT(fromProfile, fromSamples);
    std::remove(path.c_str());
}

}  // namespace
