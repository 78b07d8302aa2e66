/*
 * Checks the chart sources that are not plain text: swatch files, ICC profiles and PDF documents.
 * Swatches are assembled byte by byte, profiles are built with the engine's own classes, and PDF
 * files are put together from object strings, each saved to the temporary folder and opened
 * through HLColorChart::ReadFile or HLReadPDFSpectralCharts. Where a second implementation is at
 * hand, LittleCMS or the qpdf tool, it inspects or rewrites the same file. For PDF input, spectral
 * data in the output intent win over spot colours, and the checks follow both routes down to
 * sample names and file names.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCxFTestSupport.h"
#include "HLPDF/PDFTestFiles.h"
#include "HLTestSupport.h"
#include "HLTools/HLTinyXMLWriter.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

// The prefix is part of expected results: profile descriptions and the REFERENCE_PROFILE keyword
// are compared with names such as hlchartsources_named.icc.
std::string SourcesPath(const char* name)
{
    return testing::TempDir() + "hlchartsources_" + name;
}

// A missing file reads as an empty string, which the test of too many swatches relies on.
std::string SourcesRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A swatch file built byte by byte, big-endian.
struct SwatchBytes {
    std::string bytes;
    // The high byte goes first. Returning the object lets a whole record be written as one chain
    // of calls.
    SwatchBytes& Short(uint16_t v)
    {
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xFF);
        return *this;
    }
    SwatchBytes& Long(uint32_t v) { return Short(static_cast<uint16_t>(v >> 16)).Short(static_cast<uint16_t>(v)); }
    // A colour record takes 10 bytes: the number of the colour space and four 16-bit components,
    // used or not.
    SwatchBytes& Color(uint16_t space, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        return Short(space).Short(a).Short(b).Short(c).Short(d);
    }
    // The length counts the closing zero, and characters take two bytes. "Red" becomes the length
    // 4, three characters and a zero, 4 + 8 = 12 bytes.
    SwatchBytes& Name(const char* text)
    {
        uint32_t n = static_cast<uint32_t>(std::strlen(text));
        Long(n + 1);
        for (uint32_t i = 0; i < n; ++i)
            Short(static_cast<unsigned char>(text[i]));
        return Short(0);
    }
    // The temporary stream is closed at the end of its statement, so the file is complete when the
    // name is returned.
    HLFileSpec Save(const char* name) const
    {
        std::string path = SourcesPath(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return HLFileSpec(path.c_str());
    }
};

HLString SourcesText(const std::string& path)
{
    std::string bytes = SourcesRead(path);
    return HLString(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

TEST(HLColorChartSources, ReadSwatches)
{
    // Version 1, then version 2 with names: RGB, Lab, CMYK and an unknown space. Only Lab stays.
    SwatchBytes file;
    // Lab components are stored in hundredths, negative ones as two's complement: 5000 is L 50 and
    // -2000 is b -20. Version 1 holds a Lab colour as well, so a width of 2 below shows that the
    // version 2 section replaces version 1 instead of adding to it.
    file.Short(1).Short(3).Color(0, 65535, 0, 0, 0).Color(7, 5000, 1000, static_cast<uint16_t>(-2000), 0).Color(9, 1, 2, 3, 4);
    file.Short(2).Short(4);
    file.Color(0, 65535, 0, 0, 0).Name("Red");
    file.Color(7, 5000, 1000, static_cast<uint16_t>(-2000), 0).Name("Spot 1");
    file.Color(2, 0, 65535, 65535, 65535).Name("Cyan");
    file.Color(7, 9000, 0, 0, 0).Name(std::string("A\0B", 3).c_str());
    HLColorChart chart;
    chart.ReadFile(file.Save("mixed.aco"));
    ASSERT_EQ(chart.GetDataCount(), 1);
    HLMatrix lab = chart.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 2);
    EXPECT_NEAR(lab.Get(0, 0), 50, 1e-9);
    EXPECT_NEAR(lab.Get(2, 0), -20, 1e-9);
    EXPECT_NEAR(lab.Get(0, 1), 90, 1e-9);
    EXPECT_EQ(chart.GetSampleValue(kHLSampleName, 0), "Spot 1");
    EXPECT_EQ(chart.GetSampleValue(kHLSampleName, 1), "A");

    // RGB and CMYK: the first colour's type. Version 1 only: no names.
    SwatchBytes v1;
    // Ink is stored inverted, 0 for full and 65535 for none, so the first record is 100 % cyan.
    // The RGB record after it has another type and is dropped, leaving a width of 1.
    v1.Short(1).Short(2).Color(2, 0, 65535, 65535, 65535).Color(0, 0, 65535, 0, 0);
    HLColorChart first;
    first.ReadFile(v1.Save("v1.aco"));
    ASSERT_EQ(first.GetDataCount(), 1);
    EXPECT_NEAR(first.GetData(kCMYK).Get(0, 0), 100, 1e-9);
    EXPECT_EQ(first.GetData(kCMYK).GetWidth(), 1);
    EXPECT_EQ(first.GetSampleValue(kHLSampleName, 0), "");

    // Short records, and a name longer than the file.
    SwatchBytes shortRecord;
    // Two records are announced, but the second ends after its first two bytes.
    shortRecord.Short(1).Short(2).Color(0, 1, 2, 3, 4).Short(0);
    SwatchBytes longName;
    // The length claims over two thousand million characters and a single one follows, so it has
    // to be compared with the bytes left before it is used.
    longName.Short(2).Short(1).Color(0, 1, 2, 3, 4).Long(0x7FFFFFFF).Short(65);
    SwatchBytes shortCount;
    // A version number with no count behind it.
    shortCount.Short(1);
    for (const SwatchBytes* broken : {&shortRecord, &longName, &shortCount}) {
        HLColorChart refused;
        EXPECT_EQ(Raised([&] { refused.ReadFile(broken->Save("broken.aco")); }).GetCode(), FormatErr);
    }
    // An unknown version ends the reading.
    SwatchBytes unknown;
    unknown.Short(5).Short(1);
    HLColorChart none;
    none.ReadFile(unknown.Save("unknown.aco"));
    EXPECT_EQ(none.GetDataCount(), 0);
}

TEST(HLColorChartSources, WriteSwatches)
{
    HLColorChart chart;
    HLMatrix spectra(36, 3, kRefl);
    spectra.Fill(0.5);
    // Only the middle sample is lighter, so a mix-up of columns would show when the file is read
    // back.
    for (int32_t b = 0; b < 36; ++b)
        spectra.GetRef(b, 1) = 0.9;
    chart.AddData(spectra);
    chart.SetSampleValue(kHLSampleName, 1, "\"Light\"");
    HLFileSpec spec(SourcesPath("out.aco").c_str());
    chart.WriteFile(spec);
    std::string bytes = SourcesRead(spec.GetPath().GetCString());
    // Two sections of three Lab records; names "COLOR_0", "Light", "COLOR_2".
    ASSERT_EQ(bytes.size(), 4 + 3 * 10 + 4 + 3 * 10 + (4 + 16) + (4 + 12) + (4 + 16));
    // Low bytes of the first three 16-bit numbers: version 1, 3 colours, colour space 7 for Lab.
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(bytes[5], 7);

    HLColorChart back;
    back.ReadFile(spec);
    HLMatrix lab = back.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 3);
    HLVector light = spectra.GetCol(1);
    // HLColorConvert is told only the target, so the source type has to come from the vector
    // itself.
    light.SetColorType(kRefl);
    HLVector expected = HLColorConvert(kLab, light);
    // Storage in hundredths rounds by up to 0.005, which sets the bound.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(lab.Get(i, 1), expected.Get(i), 0.006);
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 0), "COLOR_0");
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 1), "Light");
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 2), "COLOR_2");

    HLColorChart big;
    // One more than the largest count a 16-bit field can hold, 65535. The refusal has to come
    // before anything is written, so the file reads as empty.
    HLMatrix many(3, 65536, kLab);
    many.Fill(50);
    big.AddData(many);
    HLFileSpec tooMany(SourcesPath("many.aco").c_str());
    EXPECT_EQ(Raised([&] { big.WriteFile(tooMany); }).GetCode(), ArgErr);
    EXPECT_TRUE(SourcesRead(tooMany.GetPath().GetCString()).empty());
}

TEST(HLColorChartSources, NamedColourProfiles)
{
    HLColorChart chart;
    HLMatrix cmyk(4, 2, kCMYK), lab(3, 2, kLab);
    // Values are given row by row, so the samples are the columns: 100 0 0 0 with Lab 55 -37 -50,
    // and 0 100 0 10 with Lab 48 74 -3.
    cmyk.SetValues(4, 2, 100.0, 0.0, 0.0, 100.0, 0.0, 0.0, 0.0, 10.0);
    lab.SetValues(3, 2, 55.0, 48.0, -37.0, 74.0, -50.0, -3.0);
    chart.AddData(cmyk);
    chart.AddData(lab);
    chart.SetSampleValue(kHLSampleName, 0, "Spot 1");
    chart.SetKeyword("REFERENCE_PROFILE", "FOGRA39");
    // The setting is global and may be left over from another test. Without it the writer must put
    // in its default, which is checked after the write and in the profile header.
    HLRemoveGlobal("ProfileCreator");
    HLFileSpec spec(SourcesPath("named.icc").c_str());
    chart.WriteFile(spec);
    EXPECT_EQ(HLGetGlobalString("ProfileCreator", "", false), "Hrln");

    std::string path = spec.GetPath().GetCString();
    cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(lcms), cmsSigNamedColorClass);
    EXPECT_EQ(cmsGetHeaderCreator(lcms), 0x48726C6Eu);  // "Hrln"
    // The list belongs to the open profile: it is not freed here and must not be used after
    // cmsCloseProfile.
    auto* list = static_cast<cmsNAMEDCOLORLIST*>(cmsReadTag(lcms, cmsSigNamedColor2Tag));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cmsNamedColorCount(list), 2u);
    char description[256] = "";
    cmsGetProfileInfoASCII(lcms, cmsInfoDescription, "en", "US", description, sizeof description);
    // No description was given, so the profile is described by its file name.
    EXPECT_STREQ(description, "hlchartsources_named.icc");
    cmsCloseProfile(lcms);

    HLColorChart back;
    back.ReadFile(spec);
    // The blank in the name comes back as an underscore, so names do not pass through a profile
    // unchanged.
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 0), "Spot_1");
    EXPECT_EQ(back.GetKeyword("REFERENCE_PROFILE"), "FOGRA39");
    EXPECT_NEAR(back.GetData(kLab).Get(2, 0), -50, 0.01);
    EXPECT_NEAR(back.GetData(kLab).Get(1, 1), 74, 0.01);
    EXPECT_NEAR(back.GetData(kCMYK).Get(3, 1), 10, 0.01);
}

TEST(HLColorChartSources, ProfilesWithCharacterisationData)
{
    HLString target = SourcesText(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt");
    ASSERT_FALSE(target.IsEmpty());
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    HLICCHeader* header = profile->GetHeader();
    header->deviceClass = HLICCSig("prtr");
    header->colorSpace = kCMYK;
    header->pcs = kLab;
    profile->SetDescription("printer");
    // The profile has no colour tables; its measurements sit as CGATS text in this tag, and the
    // chart has to get both matrices from there.
    profile->AddTextTag(HLICCSig("targ"), target);
    HLFileSpec spec(SourcesPath("printer.icc").c_str());
    profile->WriteToFile(spec, kHLICCWriteVersion2, true, true);

    HLColorChart chart;
    chart.ReadFile(spec);
    ASSERT_EQ(chart.GetDataCount(), 2);
    EXPECT_EQ(chart.GetDataAt(0).GetColorType(), kCMYK);
    EXPECT_EQ(chart.GetDataAt(0).GetWidth(), 1485);
    EXPECT_EQ(chart.GetDataAt(1).GetColorType(), kLab);
    EXPECT_EQ(chart.GetDataAt(1).GetWidth(), 1485);
    EXPECT_NEAR(chart.GetDataAt(1).Get(0, 1), 90.22, 1e-9);
    // The keyword takes the name of the file, not the description "printer" set above.
    EXPECT_EQ(chart.GetKeyword("REFERENCE_PROFILE"), "hlchartsources_printer.icc");
    EXPECT_EQ(chart.GetKeyword("SYNTH_CHART"), "ECI2002.txt");

    // The same kind of profile without the text tag is no error: the chart stays without data, yet
    // the keyword is still set.
    HLObjectPtr<HLICCProfile> bare(new HLICCProfile(), true);
    bare->GetHeader()->deviceClass = HLICCSig("prtr");
    bare->GetHeader()->colorSpace = kCMYK;
    bare->GetHeader()->pcs = kLab;
    bare->SetDescription("bare");
    HLFileSpec bareSpec(SourcesPath("bare.icc").c_str());
    bare->WriteToFile(bareSpec, kHLICCWriteVersion2, true, true);
    HLColorChart empty;
    empty.ReadFile(bareSpec);
    EXPECT_EQ(empty.GetDataCount(), 0);
    EXPECT_EQ(empty.GetKeyword("REFERENCE_PROFILE"), "hlchartsources_bare.icc");
}

namespace {

using namespace PDFTestFiles;

// A one-page PDF file whose resources name the colour spaces, with the catalog's extra entries and
// objects from 4 on; qpdf, where installed, finds no fault in it.
std::string ChartPDF(const std::string& spaces, const std::string& catalog = "",
                     const std::vector<std::string>& more = {})
{
    // Object numbers are positions in this list plus one, so the entries of more start at 4.
    // Another fixed object here would shift the 4 0 R and 5 0 R references used by the tests.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /ColorSpace << " + spaces + " >> >> >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    const std::string file = FileOf(objects);
    // The check is skipped where the tool is not installed. A rejected file fails the test but is
    // still returned, so the caller runs on.
    if (HaveQpdf()) {
        const std::string path = TempPath("check.pdf");
        WriteBytes(path, file);
        EXPECT_TRUE(QpdfAccepts(path));
        std::remove(path.c_str());
    }
    return file;
}

// A Separation space whose tint transform ends in the colour (FunctionType 2, exponent 1).
std::string Separation(const char* key, const char* name, const char* alternate, const char* full)
{
    // No tint means paper, which is L 100 in Lab but zero ink in CMYK. With exponent 1 the
    // transform is linear, so Gold at [70 10 60] passes through 85 5 30 at half tint and reaches
    // its colour at full tint.
    const bool lab = std::string(alternate) == "/Lab";
    const std::string zero = lab ? "[100 0 0]" : "[0 0 0 0]";
    // A Lab space is an array with its white point; a bare /Lab names no colour space.
    const std::string space = lab ? "[/Lab << /WhitePoint [0.9642 1 0.8249] >>]" : alternate;
    return std::string("/") + key + " [/Separation /" + name + " " + space + " << /FunctionType 2 /Domain [0 1] /C0 " +
           zero + " /C1 " + full + " /N 1 >>]";
}

// The file saved under a name of this process; removed with the object.
struct SavedPDF
{
    // The destructor deletes this file, so the object must outlive the reads and must not be
    // copied, or the first copy to go would remove it.
    std::string path;
    SavedPDF(const char* name, const std::string& bytes) : path(TempPath(name)) { WriteBytes(path, bytes); }
    ~SavedPDF() { std::remove(path.c_str()); }
    HLFileSpec Spec() const { return HLFileSpec(path.c_str()); }
};

std::vector<std::string> SampleNames(const HLColorChart& chart, int32_t count)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
        names.emplace_back(chart.GetSampleValue(kHLSampleName, i).GetCString());
    return names;
}

// The CxF3 text the engine's writer makes of a chart of Lab samples with names.
std::string CxFText(const std::vector<std::vector<double>>& labs, const std::vector<const char*>& names)
{
    // One column per sample; each inner list must hold at least three numbers, as they are read
    // without a check.
    HLMatrix lab(3, static_cast<int32_t>(labs.size()), kLab);
    for (size_t i = 0; i < labs.size(); ++i)
        lab.SetCol(static_cast<int32_t>(i), HLVector(3, kLab, labs[i][0], labs[i][1], labs[i][2]));
    HLColorChart chart;
    chart.AddData(lab, false);
    for (size_t i = 0; i < names.size(); ++i)
        chart.SetSampleValue(kHLSampleName, static_cast<int32_t>(i), names[i]);
    HLObjectPtr<HLTinyXMLWriter> document(new HLTinyXMLWriter(), true);
    chart.WriteCxF(document.Get());
    const HLString text = document->ToText();
    return std::string(text.GetCString(), static_cast<size_t>(text.GetLength()));
}

// An output intent whose SpectralData entries are the streams of the numbered objects.
std::string SpectralIntent(const std::string& entries)
{
    // Goes into the catalog argument of ChartPDF, and the references in it must match the places
    // of the streams in the more argument.
    return "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (Test) /SpectralData << " +
           entries + " >> >>]";
}

}  // namespace

TEST(HLColorChartSources, PDFSpotColoursBecomeOneSampleEach)
{
    const std::string gold = Separation("G", "Gold", "/Lab", "[70 10 60]");
    const std::string silver = Separation("S", "Silver", "/Lab", "[80 0 0]");
    const std::string orange = Separation("O", "Orange", "/DeviceCMYK", "[0 0.6 1 0]");
    const std::string cmykGold = Separation("C", "Gold", "/DeviceCMYK", "[0 0.2 1 0]");
    // PDF components run from 0 to 1 and the engine's from 0 to 100, so [0 0.6 1 0] is 0, 60, 100,
    // 0 here. The expected Lab value comes from the engine's own conversion.
    const HLVector orangeLab = HLColorConvert(kLab, HLVector(4, kCMYK, 0.0, 60.0, 100.0, 0.0));
    struct Case
    {
        std::string spaces;
        HLColorType type;
        std::vector<std::string> names;
        // One inner list per sample, in the order of the names. That order is alphabetical, not
        // the one in the file: Silver is defined before Gold in the first case.
        std::vector<std::vector<double>> colors;
    };
    const Case cases[] = {
        {silver + " " + gold, kLab, {"Gold", "Silver"}, {{70, 10, 60}, {80, 0, 0}}},
        {orange + " " + cmykGold, kCMYK, {"Gold", "Orange"}, {{0, 20, 100, 0}, {0, 60, 100, 0}}},
        // Types that differ: everything in Lab, the others named with their own type.
        {gold + " " + orange, kLab, {"Gold", "Orange[CMYK]"}, {{70, 10, 60}, {orangeLab.At(0), orangeLab.At(1), orangeLab.At(2)}}},
        // A spot colour with a CMYK and a Lab definition comes in Lab.
        {cmykGold + " " + gold, kLab, {"Gold"}, {{70, 10, 60}}},
        {"/P /DeviceCMYK /Q [/Separation /Cyan /DeviceCMYK << /FunctionType 2 /C1 [1 0 0 0] /N 1 >>]", kLab, {}, {}},
    };
    for (const Case& c : cases) {
        const std::string text = ChartPDF(c.spaces);
        // The same document as an independent writer stores it: in compressed object streams.
        const std::string rewritten = HaveQpdf() ? QpdfRewrite(text, "--object-streams=generate --compress-streams=y") : text;
        // Without qpdf both entries hold the same text and it is simply read twice.
        for (const std::string* bytes : {&text, &rewritten}) {
            SCOPED_TRACE(c.spaces + (bytes == &text ? "" : " (rewritten)"));
            ASSERT_FALSE(bytes->empty());
            SavedPDF file("spots.pdf", *bytes);
            HLColorChart chart;
            chart.ReadFile(file.Spec());
            // Also true for the last case: a device space and the process ink Cyan are no spot
            // colours, and the result is one Lab matrix of width 0.
            ASSERT_EQ(chart.GetDataCount(), 1);
            const HLMatrix data = chart.GetDataAt(0);
            EXPECT_EQ(data.GetColorType(), c.type);
            ASSERT_EQ(data.GetWidth(), static_cast<int32_t>(c.names.size()));
            ASSERT_EQ(data.GetHeight(), HLColorTypeChannels(c.type));
            EXPECT_EQ(SampleNames(chart, data.GetWidth()), c.names);
            for (int32_t i = 0; i < data.GetWidth(); ++i)
                for (int32_t r = 0; r < data.GetHeight(); ++r)
                    EXPECT_NEAR(data.Get(r, i), c.colors[static_cast<size_t>(i)][static_cast<size_t>(r)], 1e-3) << i;
            EXPECT_EQ(chart.GetCxFSource(), nullptr);
            EXPECT_EQ(std::string(chart.GetFileSpec().GetPath().GetCString()), file.path);
        }
    }
}

TEST(HLColorChartSources, PDFSpectralDataGiveTheirCxFCharts)
{
    // Two output-intent texts (one compressed), each a document of the engine's CxF3 writer.
    const std::string first = CxFText({{50, 10, -20}, {60, -5, 30}}, {"Red", "Blue"});
    const std::string second = CxFText({{70, 1, 2}}, {"Grey"});
    SavedPDF file("spectral.pdf", ChartPDF(Separation("G", "Gold", "/Lab", "[70 10 60]"), SpectralIntent("/A 4 0 R /B 5 0 R"),
                                           {StreamObject("/Filter /FlateDecode", Deflated(first)), StreamObject("", second)}));
    HLColorChart chart;
    chart.ReadFile(file.Spec());
    // The spectral data, not the spot colour; the file becomes a CxF3 one.
    const HLMatrix lab = chart.GetData(kLab);
    // The samples of both streams are joined in the order of the entries, 2 + 1 = 3. Gold is not
    // among them, although the page defines it.
    ASSERT_EQ(lab.GetWidth(), 3);
    const double expected[3][3] = {{50, 10, -20}, {60, -5, 30}, {70, 1, 2}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(lab.Get(r, i), expected[i][r], 1e-3);
    EXPECT_EQ(SampleNames(chart, 3), (std::vector<std::string>{"Red", "Blue", "Grey"}));
    // Only the extension in the chart's file name changes, so the chart passes for a CxF3 file
    // beside the PDF it was read from.
    EXPECT_EQ(chart.GetFileSpec().GetExtension(), "cxf");
    EXPECT_EQ(chart.GetFileSpec().GetBaseName(), file.Spec().GetBaseName());
    ASSERT_NE(chart.GetCxFSource(), nullptr);
    EXPECT_EQ(chart.GetCxFColorSpecCount(), 1);

    // One chart per text and colour specification, named after the file and the specification.
    const HLArray<HLObjectPtr<HLColorChart>> charts = HLReadPDFSpectralCharts(file.Spec());
    // The same file, but here the streams stay apart, with 2 samples in the first chart and 1 in
    // the second, and the file names keep the pdf extension.
    ASSERT_EQ(charts.GetCount(), 2);
    EXPECT_EQ(charts.GetAt(0)->GetData(kLab).GetWidth(), 2);
    EXPECT_EQ(charts.GetAt(1)->GetData(kLab).GetWidth(), 1);
    EXPECT_EQ(charts.GetAt(0)->GetFileSpec().GetExtension(), "pdf");
    EXPECT_NE(charts.GetAt(0)->GetCxFSource(), nullptr);
}

TEST(HLColorChartSources, PDFChartNamesComeFromTheSpecificationsAndSpotInks)
{
    using namespace HLCxFTest;
    // Two conditions of an instrument whose model holds path separators, and two spot inks.
    std::string objects;
    for (int i = 0; i < 2; ++i) {
        char attributes[80];
        std::snprintf(attributes, sizeof attributes, "ObjectType=\"Target\" Name=\"Patch %d\" Id=\"P%d\"", i + 1, i + 1);
        // Both patches are measured under both conditions. The first patch has L 90 in CS1 and 91
        // in CS2, which identifies the chart further down.
        objects += Object(attributes, Lab("CS1", 90 - 10 * i, 1, -2) + Lab("CS2", 91 - 10 * i, 0, -3));
    }
    const std::string inks =
        "<sic:SpotInkCharacterisation SpotInkName=\"Or/ange\"><sic:MeasurementSet Background=\"Substrate\">"
        "<sic:Measurement ObjectRef=\"P1\" TintLevel=\"100\"/></sic:MeasurementSet></sic:SpotInkCharacterisation>"
        "<sic:SpotInkCharacterisation SpotInkName=\"Violet\"><sic:MeasurementSet Background=\"Substrate\">"
        "<sic:Measurement ObjectRef=\"P2\" TintLevel=\"100\"/></sic:MeasurementSet></sic:SpotInkCharacterisation>";
    const std::string text = Document(objects, Spec("CS1", "D50", "M1_Daylight", "Eye/One\\Pro") +
                                                   Spec("CS2", "D50", "M2_UVExcluded", "Eye/One\\Pro"), inks);
    SavedPDF file("names.pdf", ChartPDF("", SpectralIntent("/CxF 4 0 R"), {StreamObject("", text)}));
    const HLArray<HLObjectPtr<HLColorChart>> charts = HLReadPDFSpectralCharts(file.Spec());
    ASSERT_EQ(charts.GetCount(), 2);
    const std::string base = file.Spec().GetBaseName().GetCString();
    for (int32_t j = 0; j < 2; ++j) {
        const std::string condition = j == 0 ? "M1" : "M2";
        // The name is built from the file, the condition, the instrument and the inks. Slashes and
        // backslashes in document text turn into underscores; left in, they would split the name
        // into folders.
        EXPECT_EQ(std::string(charts.GetAt(j)->GetFileSpec().GetFileName().GetCString()),
                  base + "-" + condition + "-Eye_One_Pro_Or_ange_Violet.pdf");
        EXPECT_EQ(charts.GetAt(j)->GetData(kLab).Get(0, 0), j == 0 ? 90 : 91);
    }
}

TEST(HLColorChartSources, ChartFileNamePartsFromDocuments)
{
    struct Case { const char* text; const char* safe; };
    // White space at the ends is cut off, while control characters and path separators inside
    // become underscores. The second literal is split because a hexadecimal escape runs on through
    // any hex digit: \x1f followed directly by b would be read as one number.
    const Case cases[] = {
        {"Eye/One\\Pro", "Eye_One_Pro"},
        {"a\x01z\x1f" "b\x7f" "c", "a_z_b_c"},
        {" \ttrimmed\r\n", "trimmed"},
        {"in\tner", "in_ner"},
        {"M1 (Daylight) > 50%", "M1 (Daylight) > 50%"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(HLMakeChartFileNamePart(c.text).GetCString(), c.safe) << c.text;
}

TEST(HLColorChartSources, PDFFilesThatCannotBeRead)
{
    // Without the password the document is refused before anything of it is read.
    const std::string plain = ChartPDF(Separation("G", "Gold", "/Lab", "[70 10 60]"),
                                       SpectralIntent("/CxF 4 0 R"), {StreamObject("", CxFText({{50, 1, 2}}, {"A"}))});
    // Encryption needs the tool, so this part runs only where qpdf is installed.
    if (HaveQpdf()) {
        SavedPDF locked("locked.pdf", QpdfEncrypt(plain, "u-77"));
        HLColorChart chart;
        const HLError error = Raised([&] { chart.ReadFile(locked.Spec()); });
        EXPECT_EQ(error.GetCode(), PDFError);
        EXPECT_STREQ(error.GetDetail(), "A password is required for this PDF file.");
        // The refusal comes before the chart is touched, so no partial data stay behind.
        EXPECT_EQ(chart.GetDataCount(), 0);
        // With an empty user password the stream is deciphered and read.
        SavedPDF open("open.pdf", QpdfEncrypt(plain, ""));
        HLColorChart opened;
        opened.ReadFile(open.Spec());
        EXPECT_EQ(SampleNames(opened, 1), (std::vector<std::string>{"A"}));
        EXPECT_NEAR(opened.GetData(kLab).Get(0, 0), 50, 1e-3);
    }
    // A file of the header alone and a SpectralData text that is no CxF3 document.
    SavedPDF header("header.pdf", "%PDF-1.4\n");
    HLColorChart chart;
    // Damage to the PDF itself is a PDFError, while a sound PDF whose spectral stream is no CxF3
    // document gives a FormatErr below.
    EXPECT_EQ(Raised([&] { chart.ReadFile(header.Spec()); }).GetCode(), PDFError);
    SavedPDF notCxF("notcxf.pdf", ChartPDF("", SpectralIntent("/CxF 4 0 R"), {StreamObject("", "plain words")}));
    EXPECT_EQ(Raised([&] { chart.ReadFile(notCxF.Spec()); }).GetCode(), FormatErr);
}
