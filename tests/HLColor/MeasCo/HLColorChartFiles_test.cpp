/*
 * Drives HLColorChart through text and files of many formats and checks which reader or writer is
 * picked, what lands in the chart and which error a refusal raises. Helpers write small files into
 * the temporary folder, the chart reads them, and matrices, keywords and file name are compared;
 * written files are read back by a second chart or by another library. One test damages valid
 * files at random to see that nothing but an HLError comes out. The last one follows CxF3
 * documents, where a chart keeps its source and can switch between colour specifications.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLIO/HLFileSpec.h"
#include "HLPixMap/HLPixMap.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLTestSupport.h"
#include "HLCxFTestSupport.h"

namespace {

using namespace HLColorTypes;

std::string ChartFilesPath(const char* name)
{
    // One name per process: test runs of several builds share the temporary folder.
    return testing::TempDir() + "hlchartfiles_" + std::to_string(::getpid()) + "_" + name;
}

// The stream is closed when the function returns, so the complete file is on disk before a chart
// opens it. Binary mode keeps line ends and the raw bytes of the damaged files as given.
void ChartFilesWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ChartFilesRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rows differ by 1 and columns by 10, so a swapped index shows up in the value: with start 30, row
// 1 of column 1 holds 30 + 1 + 10 = 41.
HLMatrix ChartFilesMatrix(int32_t height, int32_t width, HLColorType type, double start)
{
    HLMatrix m(height, width, type);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t c = 0; c < width; ++c)
            m.GetRef(r, c) = start + r + 10 * c;
    return m;
}

// Two samples with CMYK and Lab columns. Many checks below rely on the second one, 100 0 0 0 with
// Lab 55 -37 -50.
const char* const kChartFilesCGATS =
    "CGATS.17\nORIGINATOR \"tests\"\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
    "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 2\nBEGIN_DATA\n"
    "1 0 0 0 0 95 0 -2\n2 100 0 0 0 55 -37 -50\nEND_DATA\n";

}  // namespace

TEST(HLColorChartFiles, ReadTextRecognisesEachForm)
{
    // CSC text is CSC for the text kinds; as CSV its semicolons are no separators.
    const char* csc = "% CSC gammut file\n% Version: 2\n\n% Cyan;Magenta;Yellow;Black;L;a;b\n10;20;30;40;50;1;2\n";
    HLColorChart asCSC;
    asCSC.ReadText(csc, 0);
    ASSERT_EQ(asCSC.GetDataCount(), 2);
    EXPECT_EQ(asCSC.GetData(kCMYK).Get(3, 0), 40);
    EXPECT_EQ(asCSC.GetData(kLab).Get(2, 0), 2);
    HLColorChart asCSV;
    // A kind given by the caller is binding: the text that was recognised a moment ago is refused
    // as CSV, and the chart stays empty.
    EXPECT_ANY_THROW(asCSV.ReadText(csc, 23));
    EXPECT_EQ(asCSV.GetDataCount(), 0);

    // CGATS XML text goes to the XML reader; broken XML is read on as text.
    HLObjectPtr<HLColorChart> source(new HLColorChart(kChartFilesCGATS), true);
    HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
    source->WriteCGATSXML(document.Get());
    HLColorChart fromXML;
    fromXML.ReadText(document->ToText(), 0);
    ASSERT_EQ(fromXML.GetDataCount(), 2);
    EXPECT_EQ(fromXML.GetData(kLab).Get(1, 1), -37);
    HLColorChart broken;
    // The first line opens elements that are never closed, so XML parsing fails and the CGATS
    // lines behind it must still be found.
    broken.ReadText(HLString("<?xml version=\"1.0\"?><iso28178><open>\n") + kChartFilesCGATS, 0);
    EXPECT_EQ(broken.GetData(kCMYK).Get(0, 1), 100);

    // Hostile nesting never reaches the recursive parser: the text is read on as plain text.
    std::string deep = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    HLColorChart nested;
    // The length is passed along with the data. The text is no chart in plain form either, so the
    // read ends in an error with no data added.
    EXPECT_ANY_THROW(nested.ReadText(HLString(deep.data(), static_cast<int32_t>(deep.size())), 0));
    EXPECT_EQ(nested.GetDataCount(), 0);

    // CxF3 documents go to the CxF3 reader: without objects they leave the chart as it is.
    HLColorChart cxf;
    // Both the prefixed and the plain root element are recognised as CxF3. A root that states
    // version 2 is recognised too, but refused with a format error.
    cxf.ReadText("<?xml version=\"1.0\"?><cc:CxF/>", 0);
    cxf.ReadText("<?xml version=\"1.0\"?><CxF></CxF>", 0);
    EXPECT_EQ(cxf.GetDataCount(), 0);
    EXPECT_EQ(cxf.GetCxFColorSpecCount(), 0);
    EXPECT_EQ(Raised([&] { cxf.ReadText("<?xml version=\"1.0\"?><CxF Version=\"2\"/>", 0); }).GetCode(), FormatErr);

    // Three matrices in data-format order, keywords from the first pass.
    HLString fields, row;
    // From 380 to 730 in steps of 10 there are 36 bands. The text gives percentages and the matrix
    // holds fractions, so 50 comes back as 0.5.
    for (int nm = 380; nm <= 730; nm += 10) {
        fields += HLString().Format(" SPECTRAL_NM_%d", nm);
        row += " 50";
    }
    HLColorChart three(HLString("CGATS.17\nORIGINATOR \"x\"\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B") +
                       fields + "\nEND_DATA_FORMAT\nBEGIN_DATA\n1 2 3 4 50 1 2" + row + "\nEND_DATA\n");
    ASSERT_EQ(three.GetDataCount(), 3);
    EXPECT_EQ(three.GetDataAt(0).GetColorType(), kCMYK);
    EXPECT_EQ(three.GetDataAt(1).GetColorType(), kLab);
    EXPECT_EQ(three.GetDataAt(2).GetColorType(), kRefl);
    EXPECT_NEAR(three.GetDataAt(2).Get(10, 0), 0.5, 1e-12);
    EXPECT_EQ(three.GetKeyword("ORIGINATOR"), "x");
}

TEST(HLColorChartFiles, ReadFileByKind)
{
    // An unlisted extension with CGATS content is read as text.
    std::string dat = ChartFilesPath("chart.dat");
    ChartFilesWrite(dat, kChartFilesCGATS);
    HLColorChart chart;
    // Set before the read to show what survives it: existing matrices stay, giving RGB, CMYK and
    // Lab, whereas the old keywords are dropped and replaced by those of the file.
    chart.AddData(ChartFilesMatrix(3, 2, kRGB, 1));
    chart.SetKeyword("OLD", "gone");
    chart.ReadFile(HLFileSpec(dat.c_str()));
    EXPECT_EQ(chart.GetFileSpec().GetPath(), HLString(dat.c_str()));
    EXPECT_EQ(chart.GetKeyword("OLD"), "");
    EXPECT_EQ(chart.GetKeyword("ORIGINATOR"), "tests");
    EXPECT_EQ(chart.GetDataCount(), 3);  // the RGB data stay
    EXPECT_EQ(chart.GetData(kLab).Get(0, 0), 95);

    HLColorChart constructed{HLFileSpec(dat.c_str())};
    EXPECT_EQ(constructed.GetData(kCMYK).Get(0, 1), 100);
    // A file specification without a path is not read at all, so the constructor raises nothing
    // and leaves an empty chart.
    HLColorChart unnamed{HLFileSpec()};
    EXPECT_EQ(unnamed.GetDataCount(), 0);

    std::string binary(4000, '\0');
    // Bytes run from 0x80 to 0xBF, so not one of them is an ASCII character.
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(0x80 + i % 64);
    struct Case {
        const char* name;
        std::string bytes;
    } refused[] = {{"binary.dat", binary}, {"empty.dat", ""}, {"big.dat", std::string(5000000, ' ')}};
    for (const Case& c : refused) {
        std::string path = ChartFilesPath(c.name);
        ChartFilesWrite(path, c.bytes);
        HLColorChart refusedChart;
        EXPECT_EQ(Raised([&] { refusedChart.ReadFile(HLFileSpec(path.c_str())); }).GetCode(), FormatErr) << c.name;
    }

    std::string csc = ChartFilesPath("gamut.csc");
    ChartFilesWrite(csc, "% L;a;b\n50;1;2\n60;3;4\n");
    HLColorChart gamut;
    gamut.ReadFile(HLFileSpec(csc.c_str()));
    EXPECT_EQ(gamut.GetData(kLab).GetWidth(), 2);

    std::string psn = ChartFilesPath("patches.psn");
    ChartFilesWrite(psn, "numPatches 1\nPatchesColorspace 1129142603\nPatches1 a 255 0 0 0\nnumAcquiredPatches 1 50 2 3\n");
    HLColorChart patches;
    patches.ReadFile(HLFileSpec(psn.c_str()));
    EXPECT_EQ(patches.GetData(kCMYK).Get(0, 0), 100);
    EXPECT_EQ(patches.GetData(kLab).Get(2, 0), 3);

    std::string xml = ChartFilesPath("noroot.xml");
    // An XML declaration without a root element. The xml extension makes this a strict read, so
    // the failure is reported with the path instead of falling back to plain text.
    ChartFilesWrite(xml, "<?xml version=\"1.0\"?>\n");
    HLColorChart noRoot;
    HLError error = Raised([&] { noRoot.ReadFile(HLFileSpec(xml.c_str())); });
    EXPECT_EQ(error.GetCode(), WrongDataType);
    EXPECT_EQ(HLString(error.GetDetail()), HLString("The file \"") + xml.c_str() + "\" is not a valid CGATS XML file!");
}

TEST(HLColorChartFiles, WriteFileByKind)
{
    HLColorChart chart(kChartFilesCGATS);
    chart.AddData(ChartFilesMatrix(3, 2, kXYZ, 20));
    chart.AddData(ChartFilesMatrix(3, 2, kLuv, 30));
    ASSERT_EQ(chart.GetDataCount(), 4);
    // WriteText refuses this chart of four matrices, whereas WriteFile with a txt extension writes
    // the first three and leaves out Luv.
    EXPECT_EQ(Raised([&] { chart.WriteText(); }).GetCode(), UndefProc);

    // The first three matrices as CGATS text, read back by LittleCMS.
    std::string txt = ChartFilesPath("out.txt");
    chart.WriteFile(HLFileSpec(txt.c_str()));
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, txt.c_str());
    ASSERT_NE(it8, nullptr);
    // The lookup gives -1 for a column that does not exist, which proves that the fourth matrix
    // was left out.
    EXPECT_EQ(cmsIT8FindDataFormat(it8, "LUV_L"), -1);
    EXPECT_GE(cmsIT8FindDataFormat(it8, "XYZ_Y"), 0);
    EXPECT_DOUBLE_EQ(cmsIT8GetDataDbl(it8, "2", "LAB_A"), -37);
    cmsIT8Free(it8);

    // These two kinds can be read but not written.
    for (const char* name : {"out.csv", "out.psn"}) {
        std::string path = ChartFilesPath(name);
        EXPECT_EQ(Raised([&] { chart.WriteFile(HLFileSpec(path.c_str())); }).GetCode(), UndefProc) << name;
    }
    std::string tiff = ChartFilesPath("out.tif");
    chart.WriteFile(HLFileSpec(tiff.c_str()));
    HLPixMap* image = HLPixMap::CreateForFile(HLFileSpec(tiff.c_str()));
    ASSERT_NE(image, nullptr);
    image->Read(HLFileSpec(tiff.c_str()), nullptr);
    EXPECT_GT(image->GetWidth(), 0);
    EXPECT_GT(image->GetHeight(), 0);
    // CreateForFile hands out a plain pointer, so the reference has to be given back by hand.
    image->Release();

    // CSC of the first two matrices, and CGATS XML, each read back through ReadFile.
    std::string csc = ChartFilesPath("out.csc");
    chart.WriteFile(HLFileSpec(csc.c_str()));
    EXPECT_EQ(ChartFilesRead(csc).substr(0, 18), "% CSC gammut file\n");
    HLColorChart fromCSC;
    fromCSC.ReadFile(HLFileSpec(csc.c_str()));
    EXPECT_NEAR(fromCSC.GetData(kLab).Get(2, 1), -50, 1e-9);
    EXPECT_EQ(fromCSC.GetFileSpec().GetPath(), HLString(csc.c_str()));
    // Reading sets the chart's file name; writing leaves it alone, even after several files.
    EXPECT_EQ(chart.GetFileSpec().GetPath(), "");

    std::string xml = ChartFilesPath("out.xml");
    chart.WriteFile(HLFileSpec(xml.c_str()));
    HLColorChart fromXML;
    fromXML.ReadFile(HLFileSpec(xml.c_str()));
    // Unlike the text form, the XML form carries all four matrices.
    ASSERT_EQ(fromXML.GetDataCount(), 4);
    EXPECT_NEAR(fromXML.GetData(kLuv).Get(1, 1), 41, 1e-9);
    EXPECT_EQ(fromXML.GetKeyword("ORIGINATOR"), "tests");
}

TEST(HLColorChartFiles, MutatedFilesRaiseOnlyEngineErrors)
{
    // Valid files of each format, damaged at random: reading gives data or an HLError, nothing else.
    HLColorChart source(kChartFilesCGATS);
    // The extension in the name selects the reader. The last three entries get their bytes below
    // by index, so their order must match the assignments to seeds[3], seeds[4] and seeds[5].
    struct Seed {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"m.txt", kChartFilesCGATS},
        {"m.csc", "% CSC gammut file\n% Version: 2\n\n% Cyan;Magenta;Yellow;Black;L;a;b\n10;20;30;40;50;1;2\n1;2;3;4;5;6;7\n"},
        {"m.psn", "numPatches 2\nPatchesColorspace 1129142603\nPatches1 x 0 51 102 255\nPatches2 y 255 0 0 0\n"
                  "numAcquiredPatches 2 50 1 -2 60 3 4\n"},
        {"m.xml", ""},
        {"m.aco", ""},
        {"m.icc", ""},
    };
    std::string xml = ChartFilesPath("seed.xml");
    source.WriteFile(HLFileSpec(xml.c_str()));
    seeds[3].bytes = ChartFilesRead(xml);
    std::string aco = ChartFilesPath("seed.aco");
    HLColorChart lab;
    lab.AddData(ChartFilesMatrix(3, 3, kLab, 20));
    lab.WriteFile(HLFileSpec(aco.c_str()));
    seeds[4].bytes = ChartFilesRead(aco);
    std::string icc = ChartFilesPath("seed.icc");
    source.WriteFile(HLFileSpec(icc.c_str()));
    seeds[5].bytes = ChartFilesRead(icc);

    // A fixed start value makes each run damage the files in the same way, so a failure can be
    // repeated. The shift drops the low bits, which repeat after short periods in a generator that
    // wraps at 2^32.
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // The index is drawn as next() % 8, so the divisor has to change with the number of entries.
    const char* replacements[] = {"9999999999", "-1", "0", "\xff\xff\xff\x7f", "<a>", "\"", ";", " "};
    for (const Seed& seed : seeds) {
        std::string path = ChartFilesPath(seed.name);
        for (int round = 0; round < 150; ++round) {
            std::string bytes = seed.bytes;
            int edits = 1 + static_cast<int>(next() % 4);
            // Cutting at position 0 empties the bytes, and the modulo below would then divide by
            // zero, so the edits stop there.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                size_t at = next() % bytes.size();
                switch (next() % 4) {
                case 0: bytes[at] = static_cast<char>(next()); break;
                case 1: bytes.resize(at); break;
                case 2: bytes.insert(at, replacements[next() % 8]); break;
                default: bytes.erase(at, 1 + next() % 8); break;
                }
            }
            ChartFilesWrite(path, bytes);
            HLColorChart chart;
            // Only HLError is caught. Another exception type leaves the test body and fails the
            // test, and a crash ends the run.
            try {
                chart.ReadFile(HLFileSpec(path.c_str()));
            } catch (const HLError&) {
                // A refused file is fine.
            }
        }
    }
}

TEST(HLColorChartFiles, CxF3TextsAndFilesFillTheChartFromTheFirstSpecification)
{
    const std::string document = HLCxFTest::TwoConditionChart();
    // The first value of the second sample tells the specifications apart: 80 for the first, 81
    // for the second. A failed ASSERT in here leaves only the lambda, and the test goes on after
    // the call.
    auto check = [](const HLColorChart& chart, double firstL) {
        ASSERT_EQ(chart.GetDataCount(), 2);
        EXPECT_EQ(chart.GetDataAt(0).GetColorType(), kLab);
        EXPECT_EQ(chart.GetDataAt(0).Get(0, 1), firstL);
        EXPECT_EQ(chart.GetDataAt(1).GetColorType(), kCMYK);
        EXPECT_EQ(chart.GetSampleValue(HLColorChart::kSampleID, 2), "P3");
        EXPECT_EQ(chart.GetKeyword("ORIGINATOR"), "Tester");
        EXPECT_EQ(chart.GetKeyword("MEASUREMENT_GEOMETRY"), "45.0/0.0");
    };
    HLColorChart fromText;
    fromText.ReadText(HLCxFTest::ToHL(document), 0);
    check(fromText, 80);
    EXPECT_EQ(fromText.GetCxFColorSpecCount(), 3);
    HLDataBase list;
    list.FromText(fromText.GetCxFColorSpecList());
    EXPECT_EQ(list.GetSubDataBase("0", false)->GetCount(), 3);

    for (const char* name : {"chart.cxf", "chart.xml"}) {
        SCOPED_TRACE(name);
        std::string path = ChartFilesPath(name);
        ChartFilesWrite(path, document);
        HLColorChart fromFile;
        fromFile.ReadFile(HLFileSpec(path.c_str()));
        check(fromFile, 80);
    }

    // Another specification replaces the matrices; a copy keeps its own source.
    HLColorChart copy(fromText);
    const HLCxFReader* source = fromText.GetCxFSource();
    ASSERT_NE(source, nullptr);
    fromText.SelectCxFColorSpec(source->GetColorSpecType(1));
    check(fromText, 81);
    check(copy, 80);
    copy.SelectCxFColorSpec(copy.GetCxFSource()->GetColorSpecType(1));
    check(copy, 81);
    HLError unknown = Raised([&] { copy.SelectCxFColorSpec("nothing"); });
    EXPECT_EQ(unknown.GetCode(), ArgErr);
    EXPECT_STREQ(unknown.GetDetail(), "Color specification does not exist");
    // A chart that was never filled from CxF3 refuses a selection with the same error code as an
    // unknown name.
    HLColorChart plain;
    EXPECT_EQ(Raised([&] { plain.SelectCxFColorSpec("nothing"); }).GetCode(), ArgErr);

    // A strict read: a file that is no CxF3 says why.
    std::string bad = ChartFilesPath("bad.cxf");
    // The root name is in lower case, which does not count as CxF. Because of the extension the
    // read does not fall back to another format.
    ChartFilesWrite(bad, "<?xml version=\"1.0\"?><cxf/>");
    HLColorChart refused;
    HLError e = Raised([&] { refused.ReadFile(HLFileSpec(bad.c_str())); });
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "CxF: The file loaded is not a valid CxF file");
}
