#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCEmbeddedData.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/HLOutputConditions.h"
#include <lcms2.h>
#include "HLData/HLDataBase.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTools/HLModuleMgr.h"
#include "HLTestSupport.h"
#include "../MeasCo/HLCxFTestSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace HLColorTypes;

HLString EmbeddedCGATS(const char* fields, const char* rows, const char* keyword = "")
{
    return HLString("CGATS.17\n") + keyword + "BEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + rows +
           "END_DATA\n";
}

HLObjectPtr<HLICCProfile> EmbeddedProfile(HLColorType space)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("prtr");
    profile->GetHeader()->colorSpace = space;
    profile->GetHeader()->pcs = kLab;
    return profile;
}

}  // namespace

TEST(HLICCEmbeddedData, TagChoiceAndSides)
{
    HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(kCMYK);
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 3, nullptr).GetWidth(), 0);

    profile->AddTextTag(HLICCSig("DevD"), EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K", "1 2 3 4\n"));
    profile->AddTextTag(HLICCSig("CIED"), EmbeddedCGATS("XYZ_X XYZ_Y XYZ_Z", "10 20 30\n"));
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).Get(3, 0), 4);
    HLMatrix cied = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
    EXPECT_EQ(cied.GetColorType(), kXYZ);
    EXPECT_EQ(cied.Get(1, 0), 20);

    // A target replaces both private texts; 'trg2' comes first only when asked.
    HLDataBase keywords;
    profile->AddTextTag(HLICCSig("targ"),
                        EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B", "5 6 7 8 50 1 2\n", "ORIGINATOR \"t\"\n"));
    profile->AddTextTag(HLICCSig("trg2"), EmbeddedCGATS("CMYK_C CMYK_M CMYK_Y CMYK_K", "9 9 9 9\n"));
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 0, &keywords).Get(0, 0), 5);
    EXPECT_EQ(keywords.GetString("ORIGINATOR"), "t");
    EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).Get(0, 0), 9);
    HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 2, nullptr);
    EXPECT_EQ(lab.GetColorType(), kLab);
    EXPECT_EQ(lab.Get(0, 0), 50);
    // 'trg2' holds device columns only: the measured side falls back to them.
    HLMatrix fallback = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
    EXPECT_EQ(fallback.GetColorType(), kCMYK);
    EXPECT_EQ(fallback.Get(0, 0), 9);
}

TEST(HLICCEmbeddedData, SpectralPercentAndCompatibleTypes)
{
    HLString fields, percent, fraction;
    for (int nm = 380; nm <= 730; nm += 10) {
        fields += HLString().Format("SPECTRAL_NM_%d ", nm);
        percent += "60 ";
        fraction += "0.6 ";
    }
    for (const HLString& row : {percent, fraction}) {
        HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(HLMakeColorTypeCode('4', 'C', 'L', 'R'));
        profile->AddTextTag(HLICCSig("targ"), EmbeddedCGATS(("CMYK_C CMYK_M CMYK_Y CMYK_K " + fields).GetCString(),
                                                            ("0 0 0 0 " + row + "\n").GetCString()));
        HLMatrix spectrum = HLGetProfileMeasurementData(profile.Get(), 3, nullptr);
        EXPECT_EQ(spectrum.GetColorType(), kRefl);
        EXPECT_NEAR(spectrum.Get(18, 0), 0.6, 1e-12);
        // A 4CLR profile takes the CMYK columns as compatible.
        EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 1, nullptr).GetColorType(), kCMYK);
    }
    EXPECT_EQ(Raised([] { HLGetProfileMeasurementData(nullptr, 1, nullptr); }).GetCode(), ArgErr);
}

namespace {

std::vector<uint8_t> CxFDeflate(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// A CMYK printer profile carrying the document in its 'CxF ' tag, compressed with a few bytes
// in front of the zlib header as the tag type 'ZXML' has them, or as plain text.
HLObjectPtr<HLICCProfile> CxFProfile(const std::string& document, bool compressed)
{
    HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(kCMYK);
    HLObjectPtr<HLICCTag> tag(new HLICCTag(HLICCSig("CxF ")), true);
    std::vector<uint8_t> bytes;
    if (compressed) {
        bytes = {0, 0, 0, 1};
        std::vector<uint8_t> packed = CxFDeflate(document);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
        tag->SetType(HLICCSig("ZXML"));
    } else {
        bytes.assign(document.begin(), document.end());
        tag->SetType(HLICCSig("XML "));
    }
    tag->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()), kHLICCHostOrder);
    tag->AddRef();
    profile->AddTag(tag.Get(), true);
    return profile;
}

// The numbers that xmllint, an XML reader of its own, finds at the path in the document, in
// document order; empty when it cannot read the document.
std::vector<double> NumbersReadByXmllint(const std::string& document, const char* xpath)
{
    const std::string path = testing::TempDir() + "hlcxfxmllint_" + std::to_string(getpid()) + ".xml";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    const bool written = std::fwrite(document.data(), 1, document.size(), file) == document.size();
    if (std::fclose(file) != 0 || !written)
        return {};
    std::vector<double> numbers;
    if (std::FILE* tool = popen(("xmllint --xpath \"" + std::string(xpath) + "\" '" + path + "' 2>/dev/null").c_str(), "r")) {
        double value = 0;
        while (std::fscanf(tool, "%lf", &value) == 1)
            numbers.push_back(value);
        if (pclose(tool) != 0)
            numbers.clear();
    }
    std::remove(path.c_str());
    return numbers;
}

}  // namespace

TEST(HLICCEmbeddedData, CxFDocumentsInProfiles)
{
    const std::string document = HLCxFTest::TwoConditionChart();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        HLObjectPtr<HLICCProfile> profile = CxFProfile(document, compressed);
        EXPECT_EQ(std::string(HLGetEmbeddedCxFText(profile.Get()).GetCString()), document);
        // Only with the fallback flag; the keywords of the document come along.
        EXPECT_EQ(HLGetProfileMeasurementData(profile.Get(), 2, nullptr).GetWidth(), 0);
        HLDataBase keywords;
        HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 6, &keywords);
        ASSERT_EQ(lab.GetColorType(), kLab);
        EXPECT_EQ(lab.Get(0, 1), 80);
        EXPECT_EQ(keywords.GetString("ORIGINATOR"), "Tester");
        HLMatrix cmyk = HLGetProfileMeasurementData(profile.Get(), 4, nullptr);
        ASSERT_EQ(cmyk.GetColorType(), kCMYK);
        EXPECT_EQ(cmyk.Get(1, 2), 40);
    }
    EXPECT_TRUE(HLGetEmbeddedCxFText(EmbeddedProfile(kCMYK).Get()).IsEmpty());

    // Without the inflater the text cannot be had; the measurement data then are empty.
    HLObjectPtr<HLICCProfile> packed = CxFProfile(document, true);
    HLGetModuleMgr()->UnregisterModule("FlateDecode");
    HLError e = Raised([&] { HLGetEmbeddedCxFText(packed.Get()); });
    HLMatrix none = HLGetProfileMeasurementData(packed.Get(), 6, nullptr);
    HLRegisterInternalModules(*HLGetModuleMgr());
    EXPECT_EQ(e.GetCode(), CreateObjectErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode");
    EXPECT_EQ(none.GetWidth(), 0);

    // A document that inflates past the limit stops there.
    std::string huge = document;
    huge.insert(huge.find("</cc:CxF>"), std::string(3 << 20, ' '));
    HLSetGlobalDouble("DecodeLimitBytes", 1 << 20);
    HLObjectPtr<HLICCProfile> bomb = CxFProfile(huge, true);
    HLError limit = Raised([&] { HLGetEmbeddedCxFText(bomb.Get()); });
    HLRemoveGlobal("DecodeLimitBytes");
    EXPECT_EQ(limit.GetCode(), FormatErr);
    EXPECT_STREQ(limit.GetDetail(), "FlateDecode: output limit exceeded");
}

TEST(HLICCEmbeddedData, CxFReaderAndChartsLoadProfileFiles)
{
    const std::string path = testing::TempDir() + "hlcxfprofile.icc";
    CxFProfile(HLCxFTest::TwoConditionChart(), true)->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    HLCxFReader reader;
    reader.LoadFromFile(HLFileSpec(path.c_str()), true);
    EXPECT_EQ(reader.GetErrorCode(), 0);
    EXPECT_EQ(reader.GetObjectCount(), 3);

    HLColorChart chart;
    chart.ReadFile(HLFileSpec(path.c_str()));
    EXPECT_EQ(chart.GetData(kLab).Get(0, 1), 80);
    EXPECT_EQ(chart.GetData(kCMYK).Get(1, 2), 40);
    EXPECT_EQ(chart.GetKeyword("SAMPLE_ID/2"), "P3");
    EXPECT_EQ(chart.GetCxFColorSpecCount(), 3);

    // A profile without the document: status 2, no error even when errors are asked for.
    const std::string plain = testing::TempDir() + "hlcxfplain.icc";
    EmbeddedProfile(kCMYK)->WriteToFile(HLFileSpec(plain.c_str()), 0, true, true);
    HLCxFReader empty;
    empty.LoadFromFile(HLFileSpec(plain.c_str()), true);
    EXPECT_EQ(empty.GetErrorCode(), 2);
    EXPECT_FALSE(empty.HasObjects());
    // A document that is no CxF3 is the same to the profile path.
    const std::string other = testing::TempDir() + "hlcxfother.icc";
    CxFProfile("<?xml version=\"1.0\"?><cxf/>", false)->WriteToFile(HLFileSpec(other.c_str()), 0, true, true);
    empty.LoadFromFile(HLFileSpec(other.c_str()), true);
    EXPECT_EQ(empty.GetErrorCode(), 2);
}

namespace {

HLObjectPtr<HLICCProfile> TargetProfile(const char* text)
{
    HLObjectPtr<HLICCProfile> profile = EmbeddedProfile(kCMYK);
    profile->AddTextTag(HLICCSig("targ"), text);
    return profile;
}

}  // namespace

TEST(HLICCEmbeddedData, CharacterizationReferenceFromTargetKeywords)
{
    struct Case {
        const char* text;
        const char* reference;
    };
    const Case cases[] = {
        {"CGATS.17\nICCHDAT \"FOGRA39L\"\nDESCRIPTOR \"MyPress\"\n", "FOGRA39"},
        // The header keyword is taken as it stands, registered or not.
        {"ICCHDAT \"MyPress\"\n", "MyPress"},
        {"CGATS.17\nDESCRIPTOR \"FOGRA39L\"\n", "FOGRA39"},
        {"CGATS.17\nDESCRIPTOR \"CGATS21-2-CRPC6\"\n", "CGATS21-2-CRPC6"},
        {"CGATS.17\nDESCRIPTOR \"FOGRA27L.txt\"\nICCHDAT \"FOGRA27\"\n", ""},
        {"CGATS.17\nDESCRIPTOR \"MyPress\"\n", ""},
        {"CGATS.17\nDESCRIPTOR FOGRA\n", "FOGRA"},
        {"CGATS.17\nFILEDESCRIPTOR \"FOGRA47L\"\n", "FOGRA47"},
        {"CGATS.17\nFILE_DESCRIPTOR \"FOGRA51\"\n", "FOGRA51"},
        {"CGATS.17\nFILE_DESCRIPTOR \"Press 3\"\n", ""},
        {"CGATS.17\nBEGIN_DATA_FORMAT\nCMYK_C\nEND_DATA_FORMAT\nBEGIN_DATA\nICCHDAT \"FOGRA39\"\nEND_DATA\n", ""},
        {"CGATS.17\r\n\r\n\tORIGINATOR \"x\"\r\n \t ICCHDAT\t\"FOGRA39L\" \t\r\n", "FOGRA39"},
        {"", ""},
        // Keywords are case-sensitive and must start the line.
        {"icchdat \"FOGRA39\"\nORIGINATOR ICCHDAT\n", ""},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLICCProfile> profile = TargetProfile(c.text);
        EXPECT_EQ(HLGetCharacterizationReference(profile.Get()), c.reference) << c.text;
    }

    HLString zeroText("CGATS.17\n\0ICCHDAT \"FOGRA39\"\n", 29);
    HLObjectPtr<HLICCProfile> zero = EmbeddedProfile(kCMYK);
    zero->AddTextTag(HLICCSig("targ"), zeroText);
    ASSERT_GE(zero->FindTag(HLICCSig("targ"), false)->GetDataLength(), 29u);
    EXPECT_EQ(HLGetCharacterizationReference(zero.Get()), "");

    // Only a text tag is read: a 'targ' of another type, or none, names nothing.
    HLObjectPtr<HLICCProfile> other = EmbeddedProfile(kCMYK);
    EXPECT_EQ(HLGetCharacterizationReference(other.Get()), "");
    HLObjectPtr<HLICCTag> description(new HLICCMLUCTag(HLICCSig("targ")), true);
    description->SetText("ICCHDAT \"FOGRA39\"\n");
    other->AddTag(description.Get(), false);
    ASSERT_NE(other->FindTag(HLICCSig("targ"), false), nullptr);
    EXPECT_EQ(HLGetCharacterizationReference(other.Get()), "");
    EXPECT_EQ(Raised([] { HLGetCharacterizationReference(nullptr); }).GetCode(), ArgErr);
}

TEST(HLICCEmbeddedData, RegisteredCharacterizationNames)
{
    for (const char* name : {"FOGRA", "FOGRA39", "FOGRA39L", "FOGRA-51", "FOGRA-51L", "FOGRAL", "JCS2011", "CGATS TR 006",
                             "CGATS TR 002", "CGATS21-2-CRPC7", "IFRA26"})
        EXPECT_TRUE(HLIsRegisteredCharacterization(name)) << name;
    for (const char* name : {"FOGRA39X", "FOGRA-", "FOGRA-L", "FOGRA--5", "FOGRA39LL", "FOGRA 39", "fogra39", "jcs2011",
                             "CGATS TR 006 ", " JCS2011", "", "CGATS TR 004", "XFOGRA39"})
        EXPECT_FALSE(HLIsRegisteredCharacterization(name)) << name;
}

namespace {

// Two printer profiles alike in every byte, header included, unless the grid of the device-to-PCS
// tables differs.
HLObjectPtr<HLICCProfile> ComparedPrinter(int32_t a2bGrid = 9)
{
    HLPrinterFixtureOptions options;
    options.a2bGrid = a2bGrid;
    options.b2aGrid = 5;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    profile->SetDate(HLDateTime(2024, 5, 6, 7, 8, 9));
    return profile;
}

bool ComparedInAllModes(HLICCProfile* a, HLICCProfile* b, bool m0, bool m1, bool m2)
{
    return HLCompareProfiles(a, b, 0) == m0 && HLCompareProfiles(a, b, 1) == m1 && HLCompareProfiles(a, b, 2) == m2;
}

}  // namespace

TEST(HLICCEmbeddedData, CompareProfilesByMode)
{
    HLObjectPtr<HLICCProfile> a = ComparedPrinter(), b = ComparedPrinter();
    EXPECT_TRUE(ComparedInAllModes(a.Get(), b.Get(), true, true, true));
    EXPECT_EQ(Raised([&] { HLCompareProfiles(a.Get(), nullptr, 1); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCompareProfiles(nullptr, a.Get(), 0); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCompareProfiles(a.Get(), b.Get(), 3); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLCompareProfiles(a.Get(), b.Get(), -1); }).GetCode(), ArgErr);

    // Only the creation date differs: the header decides in mode 0 alone.
    b->SetDate(HLDateTime(2025, 1, 1, 0, 0, 0));
    EXPECT_TRUE(ComparedInAllModes(a.Get(), b.Get(), false, true, true));

    // 'desc' of the version-2 type against 'mluc' with the same text.
    HLObjectPtr<HLICCProfile> c = ComparedPrinter();
    c->ConvertTextTags(kHLICCWriteVersion2);
    ASSERT_EQ(c->FindTag(HLICCSig("desc"), false)->GetType(), HLICCSig("desc"));
    ASSERT_EQ(a->FindTag(HLICCSig("desc"), false)->GetType(), HLICCSig("mluc"));
    EXPECT_TRUE(ComparedInAllModes(a.Get(), c.Get(), false, true, true));
    // Another description text fails the content modes.
    c->SetDescription("another printer");
    EXPECT_FALSE(HLCompareProfiles(a.Get(), c.Get(), 1));

    // One tag more.
    HLObjectPtr<HLICCProfile> d = ComparedPrinter();
    d->AddTextTag(HLICCSig("cprt"), "extra");
    EXPECT_FALSE(HLCompareProfiles(a.Get(), d.Get(), 0));
    EXPECT_FALSE(HLCompareProfiles(d.Get(), a.Get(), 1));
    // Another table: only mode 2 finds the identical 'A2B1' enough.
    HLObjectPtr<HLICCProfile> e = ComparedPrinter();
    HLObjectPtr<HLTrafoList> coarse(new HLTrafoList(), true);
    coarse->Append(new HLDefaultColorTrafo(kCMYK, kLab), true);
    HLFixtureAddTable(*e, HLICCSig("A2B0"), 4, 3, 5, kCMYK, kLab, coarse.Get());
    EXPECT_TRUE(ComparedInAllModes(a.Get(), e.Get(), false, false, true));

    // Another device class.
    HLObjectPtr<HLICCProfile> f = ComparedPrinter();
    f->GetHeader()->deviceClass = HLICCSig("scnr");
    EXPECT_TRUE(ComparedInAllModes(a.Get(), f.Get(), false, false, false));
    // A profile with itself, however broken.
    f->GetHeader()->pcs = 0;
    EXPECT_TRUE(ComparedInAllModes(f.Get(), f.Get(), true, true, true));
}

TEST(HLICCEmbeddedData, CompareProfilesByPrintingCondition)
{
    HLObjectPtr<HLICCProfile> a = ComparedPrinter(9), b = ComparedPrinter(5);
    b->SetDescription("second press");
    EXPECT_TRUE(ComparedInAllModes(a.Get(), b.Get(), false, false, false));

    // The same characterisation reference decides, a different one too.
    a->AddTextTag(HLICCSig("targ"), "CGATS.17\nICCHDAT \"FOGRA39L\"\n");
    b->AddTextTag(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"FOGRA39\"\nORIGINATOR \"b\"\n");
    EXPECT_TRUE(HLCompareProfiles(a.Get(), b.Get(), 2));
    EXPECT_FALSE(HLCompareProfiles(a.Get(), b.Get(), 1));
    b->SetText(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"FOGRA51\"\n");
    EXPECT_FALSE(HLCompareProfiles(a.Get(), b.Get(), 2));
    // The second without a reference goes on to the tables; identical 'targ' texts are enough.
    b->SetText(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"MyPress\"\n");
    EXPECT_FALSE(HLCompareProfiles(a.Get(), b.Get(), 2));
    a->SetText(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"MyPress\"\n");
    EXPECT_TRUE(HLCompareProfiles(a.Get(), b.Get(), 2));
    a->SetText(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"FOGRA39\"\n");

    // Records of both descriptions decide before the references.
    HLDeleteOutputConditionList();
    HLOutputConditionList* list = HLGetOutputConditionList();
    for (const char* description : {"printer fixture", "second press"}) {
        HLOutputCondition* condition = new HLOutputCondition();
        condition->SetProfileDescription(description);
        condition->SetOutputConditionIdentifier("FOGRA39");
        list->Add(condition, true);
    }
    EXPECT_TRUE(HLCompareProfiles(a.Get(), b.Get(), 2));
    EXPECT_FALSE(HLCompareProfiles(a.Get(), b.Get(), 1));
    list->GetAt(1)->SetOutputConditionIdentifier("FOGRA51");
    b->SetText(HLICCSig("targ"), "CGATS.17\nDESCRIPTOR \"FOGRA39\"\n");
    EXPECT_FALSE(HLCompareProfiles(a.Get(), b.Get(), 2));
    // One description without a record: the references decide again.
    list->GetAt(1)->SetProfileDescription("unlisted");
    EXPECT_TRUE(HLCompareProfiles(a.Get(), b.Get(), 2));
    HLDeleteOutputConditionList();
}

TEST(HLICCEmbeddedData, CompareProfileFilesReadTwice)
{
    const std::string path = testing::TempDir() + "hlcompareprinter.icc";
    HLObjectPtr<HLICCProfile> written = ComparedPrinter();
    written->AddTextTag(HLICCSig("targ"), "CGATS.17\nICCHDAT \"FOGRA39L\"\n");
    written->WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion4, true, true);
    cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    EXPECT_EQ(cmsGetColorSpace(lcms), cmsSigCmykData);
    EXPECT_TRUE(cmsIsTag(lcms, cmsSigCharTargetTag));
    cmsCloseProfile(lcms);

    HLObjectPtr<HLICCProfile> first(new HLICCProfile(), true), second(new HLICCProfile(), true);
    first->ReadFromFile(HLFileSpec(path.c_str()), 2);
    second->ReadFromFile(HLFileSpec(path.c_str()), 2);
    EXPECT_TRUE(ComparedInAllModes(first.Get(), second.Get(), true, true, true));
    EXPECT_EQ(HLGetCharacterizationReference(first.Get()), "FOGRA39");
    // One copy's tags turned to host order are compared in that order.
    HLICCTag* a2b1 = first->FindTag(HLICCSig("A2B1"), false);
    uint32_t length = 0;
    a2b1->GetData(&length, kHLICCHostOrder == a2b1->GetByteOrder() ? kHLICCFileOrder : kHLICCHostOrder);
    EXPECT_TRUE(ComparedInAllModes(first.Get(), second.Get(), true, true, true));
    std::remove(path.c_str());
}

namespace {

// The peak resident size of the process since the last reset, in bytes; -1 where the system
// cannot reset or report it.
int64_t ResetPeakResident()
{
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (!file)
        return -1;
    const bool reset = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && reset ? 0 : -1;
}

int64_t PeakResident()
{
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    int64_t kilobytes = -1;
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "VmHWM: %lld kB", reinterpret_cast<long long*>(&kilobytes)) == 1)
            break;
    std::fclose(file);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeMeasurable = false;  // the sanitizer keeps freed blocks resident
#else
constexpr bool kResidentSizeMeasurable = true;
#endif

}  // namespace

TEST(HLICCEmbeddedData, TargetDeviceValuesInObjectsOfTheirOwn)
{
    // The structure of the press characterisation profiles that embed their CxF3 document:
    // measurements c1 ... cn, then the CMYK values of the Target condition as objects of their own.
    const int n = 40;
    const std::string path = testing::TempDir() + "hlcxfseparate.icc";
    // Their inflated documents end in four zero bytes after the root element.
    CxFProfile(HLCxFTest::SeparateTargetChart(n) + std::string(4, '\0'), true)
        ->WriteToFile(HLFileSpec(path.c_str()), 0, true, true);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(HLFileSpec(path.c_str()), 2);
    const HLMatrix device = HLGetProfileMeasurementData(profile.Get(), 4, nullptr);
    const HLMatrix lab = HLGetProfileMeasurementData(profile.Get(), 6, nullptr);
    ASSERT_EQ(device.GetColorType(), kCMYK);
    ASSERT_EQ(device.GetHeight(), 4);
    ASSERT_EQ(device.GetWidth(), n);
    ASSERT_EQ(lab.GetColorType(), kLab);
    ASSERT_EQ(lab.GetWidth(), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(device.Get(0, i), HLCxFTest::SeparateTargetCyan(i)) << i;
        EXPECT_EQ(device.Get(3, i), HLCxFTest::SeparateTargetBlack(i)) << i;
        EXPECT_EQ(lab.Get(0, i), HLCxFTest::SeparateTargetL(i)) << i;
        EXPECT_EQ(lab.Get(1, i), 0.25 * i) << i;
    }
    // The same Lab values as an independent reader finds them in the document.
    const std::vector<double> read = NumbersReadByXmllint(
        HLCxFTest::SeparateTargetChart(n),
        "//*[local-name()='ColorCIELab']/*[local-name()='L' or local-name()='A' or local-name()='B']/text()");
    ASSERT_EQ(read.size(), size_t(3 * n));
    for (int i = 0; i < n; ++i)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(lab.Get(k, i), read[3 * i + k]) << i << " " << k;

    // The chart read from the profile pairs them: patch 1 is the paper.
    HLColorChart chart;
    chart.ReadFile(HLFileSpec(path.c_str()));
    const HLMatrix chartDevice = chart.GetData(kCMYK);
    const HLMatrix chartLab = chart.GetData(kLab);
    ASSERT_EQ(chartDevice.GetWidth(), n);
    ASSERT_EQ(chartLab.GetWidth(), n);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(chartDevice.Get(k, 0), 0) << k;
    EXPECT_EQ(chartLab.Get(0, 0), 95);
    EXPECT_EQ(chartLab.Get(2, 0), -2);
    EXPECT_EQ(chartDevice.Get(0, 5), HLCxFTest::SeparateTargetCyan(5));
    EXPECT_EQ(chartLab.Get(0, 5), HLCxFTest::SeparateTargetL(5));

    // Measurements only: no device data at all, and the Lab values are no device data.
    HLObjectPtr<HLICCProfile> labOnly = CxFProfile(HLCxFTest::SeparateTargetChart(n, false), true);
    EXPECT_EQ(HLGetProfileMeasurementData(labOnly.Get(), 4, nullptr).GetWidth(), 0);
    HLMatrix measured = HLGetProfileMeasurementData(labOnly.Get(), 6, nullptr);
    EXPECT_EQ(measured.GetColorType(), kLab);
    EXPECT_EQ(measured.GetWidth(), n);
}

TEST(HLICCEmbeddedData, DamagedEmbeddedDocumentsReachTheCaller)
{
    const std::string document = HLCxFTest::TwoConditionChart();
    // A compressed document cut short, and a text that is no CxF3 document.
    HLObjectPtr<HLICCProfile> cut = CxFProfile(document, true);
    {
        HLICCTag* tag = cut->FindTag(HLICCSig("CxF "), false);
        uint32_t length = 0;
        const uint8_t* data = tag->GetData(&length, kHLICCHostOrder);
        std::vector<uint8_t> half(data, data + length / 2);
        tag->SetData(half.data(), static_cast<uint32_t>(half.size()), kHLICCHostOrder);
    }
    HLObjectPtr<HLICCProfile> other = CxFProfile("<?xml version=\"1.0\"?><cxf/>", false);
    HLObjectPtr<HLICCProfile> broken = CxFProfile(document.substr(0, document.size() / 2), false);
    for (HLICCProfile* profile : {cut.Get(), other.Get(), broken.Get()}) {
        for (int32_t flags : {4, 6}) {
            const HLError e = Raised([&] { HLGetProfileMeasurementData(profile, flags, nullptr); });
            EXPECT_NE(e.GetCode(), NoErr) << flags;
        }
    }
    EXPECT_EQ(Raised([&] { HLGetProfileMeasurementData(other.Get(), 4, nullptr); }).GetCode(), FormatErr);
    // A document with no objects is no damage: nothing to take.
    const std::string empty = HLCxFTest::Document("", HLCxFTest::TargetSpec());
    EXPECT_EQ(HLGetProfileMeasurementData(CxFProfile(empty, true).Get(), 6, nullptr).GetWidth(), 0);
}

TEST(HLICCEmbeddedData, EmbeddedDocumentInflatingPastItsBoundStops)
{
    // Some 200 MiB of blanks inside the document, deflated near the format's highest ratio: a
    // profile of a few hundred kilobytes. The bound of the decoded text (64 MiB) stops it.
    const int64_t bound = int64_t(64) << 20;
    HLObjectPtr<HLICCProfile> bomb;
    {
        std::string huge = HLCxFTest::TwoConditionChart();
        huge.insert(huge.find("</cc:CxF>"), std::string(size_t(200) << 20, ' '));
        bomb = CxFProfile(huge, true);
    }
    const bool measurable = kResidentSizeMeasurable && ResetPeakResident() == 0;
    const int64_t before = measurable ? PeakResident() : -1;
    gLargestAllocation = 0;
    HLError e;
    HLAllocationsDuring([&] { e = Raised([&] { HLGetProfileMeasurementData(bomb.Get(), 6, nullptr); }); });
    EXPECT_EQ(e.GetCode(), FormatErr);
    EXPECT_STREQ(e.GetDetail(), "FlateDecode: output limit exceeded");
    // Refused before a block of the bound's size is asked for: the text is measured first.
    EXPECT_LT(static_cast<int64_t>(gLargestAllocation.load()), bound);
    if (measurable && before > 0) {
        const int64_t after = PeakResident();
        EXPECT_LT(after - before, 3 * bound) << before << " " << after;
    }
    EXPECT_EQ(Raised([&] { HLGetEmbeddedCxFText(bomb.Get()); }).GetCode(), FormatErr);
}
