#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

std::string SourcesPath(const char* name)
{
    return testing::TempDir() + "hlchartsources_" + name;
}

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
    SwatchBytes& Short(uint16_t v)
    {
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v & 0xFF);
        return *this;
    }
    SwatchBytes& Long(uint32_t v) { return Short(static_cast<uint16_t>(v >> 16)).Short(static_cast<uint16_t>(v)); }
    SwatchBytes& Color(uint16_t space, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
    {
        return Short(space).Short(a).Short(b).Short(c).Short(d);
    }
    SwatchBytes& Name(const char* text)
    {
        uint32_t n = static_cast<uint32_t>(std::strlen(text));
        Long(n + 1);
        for (uint32_t i = 0; i < n; ++i)
            Short(static_cast<unsigned char>(text[i]));
        return Short(0);
    }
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
    v1.Short(1).Short(2).Color(2, 0, 65535, 65535, 65535).Color(0, 0, 65535, 0, 0);
    HLColorChart first;
    first.ReadFile(v1.Save("v1.aco"));
    ASSERT_EQ(first.GetDataCount(), 1);
    EXPECT_NEAR(first.GetData(kCMYK).Get(0, 0), 100, 1e-9);
    EXPECT_EQ(first.GetData(kCMYK).GetWidth(), 1);
    EXPECT_EQ(first.GetSampleValue(kHLSampleName, 0), "");

    // Short records, and a name longer than the file.
    SwatchBytes shortRecord;
    shortRecord.Short(1).Short(2).Color(0, 1, 2, 3, 4).Short(0);
    SwatchBytes longName;
    longName.Short(2).Short(1).Color(0, 1, 2, 3, 4).Long(0x7FFFFFFF).Short(65);
    SwatchBytes shortCount;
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
    for (int32_t b = 0; b < 36; ++b)
        spectra.GetRef(b, 1) = 0.9;
    chart.AddData(spectra);
    chart.SetSampleValue(kHLSampleName, 1, "\"Light\"");
    HLFileSpec spec(SourcesPath("out.aco").c_str());
    chart.WriteFile(spec);
    std::string bytes = SourcesRead(spec.GetPath().GetCString());
    // Two sections of three Lab records; names "COLOR_0", "Light", "COLOR_2".
    ASSERT_EQ(bytes.size(), 4 + 3 * 10 + 4 + 3 * 10 + (4 + 16) + (4 + 12) + (4 + 16));
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(bytes[5], 7);

    HLColorChart back;
    back.ReadFile(spec);
    HLMatrix lab = back.GetData(kLab);
    ASSERT_EQ(lab.GetWidth(), 3);
    HLVector light = spectra.GetCol(1);
    light.SetColorType(kRefl);
    HLVector expected = HLColorConvert(kLab, light);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(lab.Get(i, 1), expected.Get(i), 0.006);
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 0), "COLOR_0");
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 1), "Light");
    EXPECT_EQ(back.GetSampleValue(kHLSampleName, 2), "COLOR_2");

    HLColorChart big;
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
    cmyk.SetValues(4, 2, 100.0, 0.0, 0.0, 100.0, 0.0, 0.0, 0.0, 10.0);
    lab.SetValues(3, 2, 55.0, 48.0, -37.0, 74.0, -50.0, -3.0);
    chart.AddData(cmyk);
    chart.AddData(lab);
    chart.SetSampleValue(kHLSampleName, 0, "Spot 1");
    chart.SetKeyword("REFERENCE_PROFILE", "FOGRA39");
    HLRemoveGlobal("ProfileCreator");
    HLFileSpec spec(SourcesPath("named.icc").c_str());
    chart.WriteFile(spec);
    EXPECT_EQ(HLGetGlobalString("ProfileCreator", "", false), "Hrln");

    std::string path = spec.GetPath().GetCString();
    cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    EXPECT_EQ(cmsGetDeviceClass(lcms), cmsSigNamedColorClass);
    EXPECT_EQ(cmsGetHeaderCreator(lcms), 0x48726C6Eu);  // "Hrln"
    auto* list = static_cast<cmsNAMEDCOLORLIST*>(cmsReadTag(lcms, cmsSigNamedColor2Tag));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(cmsNamedColorCount(list), 2u);
    char description[256] = "";
    cmsGetProfileInfoASCII(lcms, cmsInfoDescription, "en", "US", description, sizeof description);
    EXPECT_STREQ(description, "hlchartsources_named.icc");
    cmsCloseProfile(lcms);

    HLColorChart back;
    back.ReadFile(spec);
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
    EXPECT_EQ(chart.GetKeyword("REFERENCE_PROFILE"), "hlchartsources_printer.icc");
    EXPECT_EQ(chart.GetKeyword("SYNTH_CHART"), "ECI2002.txt");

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

TEST(HLColorChartSources, PDFFilesAreNotReadYet)
{
    HLFileSpec spec(SourcesPath("doc.pdf").c_str());
    std::ofstream(spec.GetPath().GetCString()) << "%PDF-1.4\n";
    HLColorChart chart;
    EXPECT_EQ(Raised([&] { chart.ReadFile(spec); }).GetCode(), UndefProc);
}
