/*
 * Exercises MeasCoLoad, which adds measured charts to a MeasCoData list, either from a chart
 * object through AddChartToList or from a file through SetOption("AddFile") and then Apply. The
 * helpers build the input: charts with a shuffled patch order, and small CxF documents written
 * below the test temp folder. In the shuffled charts the L* value of a patch is its column number
 * in the reference chart, so a test can read from the result where a measurement came from. A
 * successful Apply drops its file, so a tool that is used again needs AddFile set before the next
 * run.
 */
#include "HLColor/MeasCo/HLLoadingTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLError.h"
#include "HLCxFTestSupport.h"
#include "HLIO/HLFileSpec.h"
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
    // The common prefix also shows up in the chart names expected below, because the tool derives
    // those from the file name. Changing it means changing those strings too.
    return testing::TempDir() + "hlloadingtool_" + name;
}

// The patches of a predefined chart in reverse order, each measured with an L* that tells it
// apart.
HLColorChart ReversedChart(int32_t code, int32_t count)
{
    // A count below the reference width yields only the end of the chart: with 100, column 0 is
    // the last reference patch and column 99 is the one at width - 100.
    const HLMatrix ref = HLGetPredefinedColorChart(code, nullptr);
    HLMatrix dcs(4, count, kCMYK), lab(3, count, kLab);
    lab.Fill(0);
    for (int32_t i = 0; i < count; ++i) {
        dcs.SetCol(i, ref.GetCol(ref.GetWidth() - 1 - i));
        // The value is the reference column the patch came from. After a correct reorder, column i
        // therefore holds L* = i.
        lab.GetRef(0, i) = ref.GetWidth() - 1 - i;
    }
    HLColorChart chart(dcs, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("shuffled.txt"));
    return chart;
}

HLColorChart ReversedIT874(int32_t count)
{
    return ReversedChart(kHLChartIT874, count);
}

void WriteLoadFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the line ends exactly as given on each platform. The stream closes on
    // return, so the text is on disk before the tool reads it.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Three objects measured under two conditions, the second by an instrument without a model.
std::string TwoSpecificationDocument(const char* model)
{
    using namespace HLCxFTest;
    std::string objects;
    for (int i = 0; i < 3; ++i) {
        char attributes[80];
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Target\" Name=\"Patch %d\" Id=\"P%d\"", i, i);
        // Object i has L* 90 - 10i under CS1 and 91 - 10i under CS2, so patch 1 reads 80 or 81.
        // The two conditions never share an L* value, which shows which one a chart was built
        // from.
        objects += Object(attributes, Lab("CS1", 90 - 10 * i, 1, -2) + Lab("CS2", 91 - 10 * i, 0, -3));
    }
    return Document(objects, Spec("CS1", "D50", "M1_Daylight", model) + Spec("CS2", "D50", "M2_UVExcluded", ""));
}

// Holds the left Alt key down for one block. The key state lives outside the object, so the
// destructor must release it, also when a failed ASSERT leaves the block early; otherwise later
// tests would run with reordering switched off.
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
    // The text "true" does not switch the option on; "1" does.
    tool.SetOption("MarkFile", "true");
    EXPECT_FALSE(tool.GetMarkFile());
    tool.SetOption("MarkFile", "1");
    EXPECT_TRUE(tool.GetMarkFile());
    tool.SetOption("AutoReorder", "0");
    EXPECT_FALSE(tool.GetAutoReorder());
    EXPECT_FALSE(tool.IsReady());
    // AddData alone leaves the tool unready; it takes a file path to make it ready.
    tool.SetOption("AddData", "x");
    EXPECT_FALSE(tool.IsReady());
    tool.SetOption("AddFile", "/tmp/a.txt");
    EXPECT_TRUE(tool.IsReady());
    // Option keys are case-sensitive: "addFile" is refused although "AddFile" is known.
    ExpectError([&] { tool.SetOption("addFile", "x"); }, ArgErr, 40);
    EXPECT_EQ(tool.GetName(), "Load Data");
}

TEST(MeasCoLoadTest, ShuffledKnownChartComesBackInItsOrderUnlessAltIsDown)
{
    const HLMatrix ref = HLGetPredefinedColorChart(kHLChartIT874, nullptr);
    HLColorChart shuffled = ReversedIT874(ref.GetWidth());
    // A layout value that no longer fits once the patches move. Reordering must replace it with
    // the row length of the chart, 33, while a chart left in its order must keep the 7.
    shuffled.SetKeyword("HLORIENTATION", "7");
    MeasCoLoad tool;
    const MeasCoData empty;
    const MeasCoData loaded = tool.AddChartToList(empty, shuffled);
    ASSERT_EQ(loaded.Count(), 1);
    const HLColorChart& chart = loaded.GetChart(0);
    EXPECT_TRUE(ColumnsWithinTolerance(chart.GetData(HLColorTypes::kDeviceClass), ref, 0));
    const HLMatrix lab = chart.GetData(kLab);
    // Samples both ends, a neighbour and a column well inside the chart; each must carry its own
    // index as L*.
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
    // Column 0 still holds the last reference patch, so nothing was moved, and no row length was
    // added either.
    EXPECT_EQ(subset.GetChart(0).GetData(kLab).Get(0, 0), ref.GetWidth() - 1);
    EXPECT_TRUE(subset.GetChart(0).GetKeyword("LGOROWLENGTH").IsEmpty());
}

TEST(MeasCoLoadTest, ShuffledIT873ComesBackInItsOrder)
{
    // Its repeated patches each keep one of their measurements, in the chart's order.
    const HLMatrix ref = HLGetPredefinedColorChart(kHLChartIT873, nullptr);
    MeasCoLoad tool;
    const MeasCoData loaded = tool.AddChartToList(MeasCoData(), ReversedChart(kHLChartIT873, ref.GetWidth()));
    ASSERT_EQ(loaded.Count(), 1);
    const HLColorChart& chart = loaded.GetChart(0);
    EXPECT_TRUE(ColumnsWithinTolerance(chart.GetData(HLColorTypes::kDeviceClass), ref, 0));
    const HLMatrix lab = chart.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), ref.GetWidth());
    for (int32_t i = 0; i < ref.GetWidth(); ++i) {
        // The L* names the reference column this measurement was taken from. It is range-checked
        // before it serves as a column index for GetSubMatrix.
        const int32_t measured = static_cast<int32_t>(lab.Get(0, i));
        ASSERT_GE(measured, 0);
        ASSERT_LT(measured, ref.GetWidth());
        // Compares the device values of both columns, not their indices: where the chart repeats a
        // patch, the measurement may come from either copy. Only a measurement from a different
        // colour is an error.
        EXPECT_TRUE(ColumnsWithinTolerance(ref.GetSubMatrix(0, measured, 4, 1), ref.GetSubMatrix(0, i, 4, 1), 0))
            << "patch " << i << " took the measurement of patch " << measured;
    }
    // These two columns must get back exactly their own measurement, which is stricter than the
    // colour comparison in the loop.
    EXPECT_EQ(lab.Get(0, 17), 17);
    EXPECT_EQ(lab.Get(0, ref.GetWidth() - 1), ref.GetWidth() - 1);
    EXPECT_EQ(chart.GetKeyword("LGOROWLENGTH").ToLong(), HLDefaultChartLayout(ref.GetWidth()));
}

TEST(MeasCoLoadTest, XYZBecomesLabOnlyAtReflectanceScale)
{
    // The limit is inclusive: a largest Y of 105 is still converted to Lab, while 106 leaves the
    // chart in XYZ.
    for (double y : {105.0, 106.0}) {
        HLMatrix dcs(4, 2, kCMYK), xyz(3, 2, kXYZ);
        dcs.Fill(0);
        dcs.GetRef(0, 1) = 100;
        xyz.Fill(20);
        // Row 1 is Y. All other values are 20, so this one patch decides the scale of the whole
        // chart.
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
        // The path travels in the error detail as a %PATH% entry, so the message can name the
        // file.
        EXPECT_STREQ(error.GetDetail(), "Missing Data: %PATH%=\"/data/none.txt\"");
    }
    // Apply without a file set is an argument error, not an empty result.
    ExpectError([&] { tool.Apply(MeasCoData(), nullptr); }, ArgErr, 120);
}

TEST(MeasCoLoadTest, ContainerGivesEveryReadableBlockAndNamesTheOthers)
{
    // Device values without any measurement; such a block still becomes a chart.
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
        // The inner block closes the stream, so the file is complete before Apply opens it.
        std::ofstream out(path, std::ios::binary);
        // The slash and the control character in the second name both turn into underscores,
        // giving "a_b_". The third block has no format section and no END_DATA, so it is left out
        // and named in the message instead of failing the run.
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
    // One chart was there before and three of the four blocks are readable. New charts go behind
    // the existing one, hence the indices 1 to 3.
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

TEST(MeasCoLoadTest, CxFFileWaitsForAChoiceThenGivesOneChartPerSpecification)
{
    const std::string path = LoadTempPath("two.cxf");
    WriteLoadFile(path, TwoSpecificationDocument("Spec/tro"));
    MeasCoLoad tool;
    tool.SetOption("AddFile", HLString(path.c_str()));
    MeasCoData before;
    before.AddChart(MakeToolChart(3), true);
    // With no ColorSpec set, the run ends with Cancel instead of picking a specification itself.
    ExpectError([&] { tool.Apply(before, nullptr); }, Cancel, 300);
    // The choice is offered under both keys; the file stays for the next run.
    const HLString offered = tool.GetInfo("ColorSpecs");
    EXPECT_EQ(tool.GetInfo("MeasConds"), offered);
    EXPECT_TRUE(tool.GetInfo("Other").IsEmpty());
    EXPECT_TRUE(tool.IsReady());
    HLDataBase list;
    // The offer is text that parses back into a nested database: the file name is the key, and
    // below it stands one entry per specification.
    list.FromText(offered);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetKeyAt(0), "hlloadingtool_two.cxf");
    const HLDataBase* specs = list.GetSubDataBaseAt(0);
    ASSERT_NE(specs, nullptr);
    ASSERT_EQ(specs->GetCount(), 2);

    tool.SetOption("ColorSpec", "all");
    tool.SetOption("MarkFile", "1");
    const MeasCoData loaded = tool.Apply(before, nullptr);
    ASSERT_EQ(loaded.Count(), 3);
    // The name is built from file, condition and instrument model. The slash in "Spec/tro" becomes
    // an underscore, and an empty model drops its part, which leaves "-M2" for the other chart.
    EXPECT_EQ(loaded.GetChart(1).GetFileSpec().GetFileName(), "hlloadingtool_two-M1-Spec_tro.cxf");
    EXPECT_EQ(loaded.GetChart(2).GetFileSpec().GetFileName(), "hlloadingtool_two-M2.cxf");
    EXPECT_EQ(loaded.GetChart(1).GetFileSpec().GetFolder(), HLFileSpec(path.c_str()).GetFolder());
    EXPECT_EQ(loaded.GetChart(1).GetData(kLab).Get(0, 1), 80);
    EXPECT_EQ(loaded.GetChart(2).GetData(kLab).Get(0, 1), 81);
    EXPECT_EQ(loaded.GetChart(2).GetKeyword("SAMPLE_ID/2"), "P2");
    // Marking applies to the last chart added, not to each chart of the file.
    EXPECT_FALSE(loaded.IsSelected(1));
    EXPECT_TRUE(loaded.IsSelected(2));
    // A successful run forgets the document and the choice.
    EXPECT_TRUE(tool.GetInfo("ColorSpecs").IsEmpty());
    EXPECT_FALSE(tool.IsReady());

    // One chosen specification gives its chart alone; an unknown one is refused.
    tool.SetOption("AddFile", HLString(path.c_str()));
    // The offered value goes back unchanged as the choice, so what GetInfo lists must be accepted
    // by SetOption and Apply.
    tool.SetOption("ColorSpec", specs->GetValueAt(1));
    const MeasCoData one = tool.Apply(MeasCoData(), nullptr);
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one.GetChart(0).GetFileSpec().GetFileName(), "hlloadingtool_two-M2.cxf");
    EXPECT_EQ(one.GetChart(0).GetData(kLab).Get(0, 0), 91);
    tool.SetOption("AddFile", HLString(path.c_str()));
    tool.SetOption("ColorSpec", "Name=nothing");
    // SetOption takes the unknown specification without an error; the refusal comes from Apply.
    EXPECT_EQ(Raised([&] { tool.Apply(MeasCoData(), nullptr); }).GetCode(), ArgErr);
    std::remove(path.c_str());
}

TEST(MeasCoLoadTest, CxFFileOfAnotherKindWaitsButBrokenOneFailsAtOnce)
{
    const std::string other = LoadTempPath("other.cxf");
    WriteLoadFile(other, "<?xml version=\"1.0\"?><Something><Else/></Something>");
    MeasCoLoad tool;
    tool.SetOption("AddFile", HLString(other.c_str()));
    // Well-formed XML of another kind offers no specifications, yet the tool does not fall back to
    // reading a .cxf file as a chart: Apply still ends with Cancel.
    EXPECT_TRUE(tool.GetInfo("ColorSpecs").IsEmpty());
    ExpectError([&] { tool.Apply(MeasCoData(), nullptr); }, Cancel, 300);

    const std::string broken = LoadTempPath("broken.cxf");
    WriteLoadFile(broken, "not a document");
    // The document is parsed when the option is set, so text that is not XML fails here and not in
    // Apply.
    EXPECT_NE(Raised([&] { tool.SetOption("AddFile", HLString(broken.c_str())); }).GetCode(), NoErr);
    std::remove(other.c_str());
    std::remove(broken.c_str());
}

TEST(MeasCoLoadTest, XMLFileIsReadAsCxFWhenItIsOneElseAsAChartFile)
{
    const std::string cxf = LoadTempPath("cxf.xml");
    WriteLoadFile(cxf, TwoSpecificationDocument("Spectro"));
    MeasCoLoad tool;
    tool.SetOption("AddFile", HLString(cxf.c_str()));
    EXPECT_FALSE(tool.GetInfo("MeasConds").IsEmpty());
    tool.SetOption("ColorSpec", "all");
    const MeasCoData both = tool.Apply(MeasCoData(), nullptr);
    ASSERT_EQ(both.Count(), 2);
    // The charts keep the extension of the file they came from, here .xml.
    EXPECT_EQ(both.GetChart(0).GetFileSpec().GetFileName(), "hlloadingtool_cxf-M1-Spectro.xml");

    // A CGATS XML document is no CxF3 document: it is read as a chart file.
    const std::string cgats = LoadTempPath("cgats.xml");
    MakeToolChart(4).WriteCGATSXMLFile(HLFileSpec(cgats.c_str()));
    tool.SetOption("AddFile", HLString(cgats.c_str()));
    EXPECT_TRUE(tool.GetInfo("ColorSpecs").IsEmpty());
    // No ColorSpec is set for this file, and Apply still succeeds: the choice is required for CxF
    // documents only.
    const MeasCoData one = tool.Apply(MeasCoData(), nullptr);
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one.GetChart(0).GetData(kLab).GetWidth(), 4);
    EXPECT_EQ(one.GetChart(0).GetData(kCMYK).GetWidth(), 4);
    std::remove(cxf.c_str());
    std::remove(cgats.c_str());
}

TEST(MeasCoLoadTest, OrderedRGBChartOfTheApplicationIsTheLastCandidate)
{
    const std::string chartText = "CGATS.17\nLGOROWLENGTH 3\nNUMBER_OF_FIELDS 4\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R "
                                  "RGB_G RGB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 6\nBEGIN_DATA\n1 13 27 41\n2 200 17 "
                                  "3\n3 5 190 77\n4 99 98 97\n5 250 1 250\n6 33 66 99\nEND_DATA\n";
    // The chart is parsed from the text itself, so the expected order comes from the same source
    // as the file written below.
    const HLMatrix ordered = HLColorChart(HLString(chartText.c_str())).GetData(HLColorTypes::kDeviceClass);
    ASSERT_EQ(ordered.GetWidth(), 6);
    HLMatrix rgb(3, 6, HLColorTypes::kRGB), lab(3, 6, kLab);
    lab.Fill(0);
    for (int32_t i = 0; i < 6; ++i) {
        rgb.SetCol(i, ordered.GetCol(5 - i));
        lab.GetRef(0, i) = 5 - i;
    }
    const HLColorChart measured(rgb, lab, nullptr);
    MeasCoLoad tool;
    {
        // The resource folder applies to this block only, so the call after it runs without the
        // ordered chart.
        HLResourceFolderScope resources("hlloadingtool_resources");
        WriteLoadFile(resources.Path("Testcharts/TC288-ordered-rgb.txt"), chartText);
        const HLColorChart loaded = tool.AddChartToList(MeasCoData(), measured).GetChart(0);
        EXPECT_TRUE(ColumnsWithinTolerance(loaded.GetData(HLColorTypes::kDeviceClass), ordered, 0));
        // Measured column 1 holds ordered patch 5 - 1 = 4 with L* 4, and it must end up in column
        // 4.
        EXPECT_EQ(loaded.GetData(kLab).Get(0, 4), 4);
        EXPECT_EQ(loaded.GetKeyword("LGOROWLENGTH"), "3");
    }
    // Without the file the chart keeps its order.
    const HLColorChart kept = tool.AddChartToList(MeasCoData(), measured).GetChart(0);
    // Column 0 still carries L* 5, the last patch of the ordered chart.
    EXPECT_EQ(kept.GetData(kLab).Get(0, 0), 5);
    EXPECT_TRUE(kept.GetKeyword("LGOROWLENGTH").IsEmpty());
}

}  // namespace
