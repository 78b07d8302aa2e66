#include <gtest/gtest.h>
#include <lcms2.h>
#include <openssl/evp.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLDevices/HLMonitorMgr.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLExportFrame.h"
#include "Strandmere/Profiler/StrandEngineSettings.h"
#include "Strandmere/Profiler/StrandProfilerCalls.h"
#include "Strandmere/Profiler/StrandProfilerTestSupport.h"

namespace {

// A profiler whose printer routine makes a matrix/TRC RGB profile with the descriptive tags.
class StrandSaveProbe : public StrandProfiler
{
public:
    void CalcPrinter(HLProgress* progress) override
    {
        if (progress)
            progress->SetProgress(0.5);
        HLICCHeader* header = result_.GetHeader();
        header->deviceClass = HLICCSig("mntr");
        header->colorSpace = HLICCSig("RGB ");
        header->pcs = HLICCSig("XYZ ");
        header->model = HLICCSig("PRBE");
        StrandMatrixProfileTags(result_);
        SetProfileTags(&result_);
    }
};

// Ten device values and their Lab, as the application hands them in.
void StrandSaveData(StrandProfiler& profiler, int32_t device = 10, int32_t measured = 10)
{
    HLMatrix rgb(3, device, HLColorTypes::kRGB), lab(3, measured, HLColorTypes::kLab);
    for (int32_t i = 0; i < device; ++i)
        for (int32_t c = 0; c < 3; ++c)
            rgb.GetRef(c, i) = (i * 25 + c * 40) % 256;
    for (int32_t i = 0; i < measured; ++i) {
        lab.GetRef(0, i) = 10 + 8 * i;
        lab.GetRef(1, i) = i - 5;
        lab.GetRef(2, i) = 2 * i - 9;
    }
    const HLVectorDataSet d = HLMatrixToDataSet(rgb), m = HLMatrixToDataSet(lab);
    profiler.SetDCSData(device, &d);
    profiler.SetPCSData(measured, &m);
}

std::string StrandSaveRawTag(cmsHPROFILE profile, const char (&signature)[5])
{
    const cmsTagSignature sig = static_cast<cmsTagSignature>(HLICCSig(signature));
    if (!cmsIsTag(profile, sig))
        return std::string();
    const cmsUInt32Number n = cmsReadRawTag(profile, sig, nullptr, 0);
    std::string raw(n, '\0');
    cmsReadRawTag(profile, sig, raw.data(), n);
    return raw;
}

// The ASCII text of a 'desc' or 'cprt' tag as LittleCMS reads it.
std::string StrandSaveText(cmsHPROFILE profile, cmsTagSignature signature)
{
    const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(profile, signature));
    char text[256] = "";
    if (mlu)
        cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, text, sizeof text);
    return text;
}

int32_t StrandSaveAbort(int32_t done, int32_t, int32_t user)
{
    return done >= 500 ? user : 0;
}

}  // namespace

TEST(StrandProfilerSave, FormatChoosesTheVersionAndVersionFourCarriesItsMD5)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* format;
        uint8_t version[4];
    };
    const Case cases[] = {{nullptr, {2, 0x40, 0, 0}}, {"0", {2, 0x40, 0, 0}}, {"2", {2, 0x40, 0, 0}},
                          {"4", {4, 0x20, 0, 0}}};
    for (const Case& c : cases) {
        StrandSaveProbe profiler;
        if (c.format)
            profiler.SetOption("ProfileFormat", c.format);
        const std::string path = scratch.Path("saved.icc");
        const HLFileSpec spec(path.c_str());
        ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
        const std::string bytes = HLScratchFolder::Read(path);
        ASSERT_GT(bytes.size(), 128u);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12),
                  std::vector<uint8_t>(c.version, c.version + 4))
            << (c.format ? c.format : "unset");
        std::string zeroed = bytes;
        zeroed.replace(44, 4, 4, '\0');
        zeroed.replace(64, 4, 4, '\0');
        zeroed.replace(84, 16, 16, '\0');
        unsigned char md5[16];
        unsigned int n = 0;
        EVP_Digest(zeroed.data(), zeroed.size(), md5, &n, EVP_md5(), nullptr);
        const std::string id = bytes.substr(84, 16);
        const std::string expectedID =
            c.version[0] == 4 ? std::string(reinterpret_cast<const char*>(md5), 16) : std::string(16, '\0');
        EXPECT_EQ(id, expectedID);

        // LittleCMS reads the file: the description is the file name, the white maps to L* 100.
        cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(lcms, nullptr);
        EXPECT_EQ(StrandSaveText(lcms, cmsSigProfileDescriptionTag), "saved.icc");
        EXPECT_EQ(StrandSaveText(lcms, cmsSigCopyrightTag), HLGetDefaultCopyrightText().GetCString());
        cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
        cmsHTRANSFORM t = cmsCreateTransform(lcms, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(t, nullptr);
        const uint8_t white[3] = {255, 255, 255};
        cmsCIELab out{};
        cmsDoTransform(t, white, &out, 1);
        EXPECT_NEAR(out.L, 100, 0.5);
        EXPECT_NEAR(out.a, 0, 0.5);
        cmsDeleteTransform(t);
        cmsCloseProfile(lab);
        cmsCloseProfile(lcms);
    }
}

TEST(StrandProfilerSave, HeaderFieldsAndTextsFromTheOptions)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* key;
        const char* value;
        cmsUInt32Number (*field)(cmsHPROFILE);
        uint32_t expected;
    };
    const Case cases[] = {
        {"Creator", "AB", cmsGetHeaderCreator, HLICCSig("AB  ")},
        {"Creator", "ABCDEFG", cmsGetHeaderCreator, HLICCSig("ABCD")},
        {"Creator", nullptr, cmsGetHeaderCreator, HLICCSig("Hrln")},
        {"Manufacturer", "", cmsGetHeaderManufacturer, 0},
        {"Manufacturer", "VELM", cmsGetHeaderManufacturer, HLICCSig("VELM")},
        {"Model", "", cmsGetHeaderModel, HLICCSig("PRBE")},
        {"Model", "M1", cmsGetHeaderModel, HLICCSig("M1  ")},
        {"Rendering", "2", cmsGetHeaderRenderingIntent, INTENT_SATURATION},
        {"Rendering", "", cmsGetHeaderRenderingIntent, INTENT_PERCEPTUAL},
        {"Flags", "3", cmsGetHeaderFlags, 3},
    };
    for (const Case& c : cases) {
        StrandSaveProbe profiler;
        if (c.value)
            profiler.SetOption(c.key, c.value);
        profiler.SetOption("Description", "Probe profile");
        profiler.SetOption("Copyright", "Mine");
        const std::string path = scratch.Path("header.icc");
        const HLFileSpec spec(path.c_str());
        ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
        cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(lcms, nullptr);
        EXPECT_EQ(c.field(lcms), c.expected) << c.key << " " << (c.value ? c.value : "unset");
        EXPECT_EQ(StrandSaveText(lcms, cmsSigProfileDescriptionTag), "Probe profile");
        EXPECT_EQ(StrandSaveText(lcms, cmsSigCopyrightTag), "Mine");
        cmsCloseProfile(lcms);
    }

    StrandSaveProbe attributes;
    attributes.SetOption("Attributes0", "5");
    attributes.SetOption("Attributes1", "7");
    attributes.SetOption("ProfileInfo", "Made for the probe");
    attributes.Calculate(nullptr);
    EXPECT_EQ(attributes.GetProfile()->GetHeader()->attributes[0], 5u);
    EXPECT_EQ(attributes.GetProfile()->GetHeader()->attributes[1], 7u);
    EXPECT_EQ(attributes.GetProfile()->GetText(HLICCSig("info")), "Made for the probe");
    // Before saving the description is the placeholder.
    EXPECT_EQ(attributes.GetProfile()->GetDescription(), "Untitled.icc");
    EXPECT_EQ(attributes.GetRenderingOption(3), 3);
}

// The copyright record of a version-4 profile is tagged with the language its text is in, as
// LittleCMS reads the record's codes; a name that gives no codes is refused.
TEST(StrandProfilerSave, CopyrightLanguageTagsTheCopyrightRecord)
{
    HLScratchFolder scratch;
    const struct {
        const char* language;
        const char* code;
        const char* country;
    } cases[] = {{nullptr, "en", "US"}, {"", "en", "US"}, {"de_DE", "de", "DE"}, {"de-AT", "de", "AT"}, {"fr", "fr", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "unset");
        StrandSaveProbe profiler;
        profiler.SetOption("ProfileFormat", "4");
        profiler.SetOption("Copyright", "Copyright (c) Velmora\nAnwendung: Velmora Tonalyst");
        if (c.language)
            EXPECT_EQ(profiler.SetOption("CopyrightLanguage", c.language), NoErr);
        const std::string path = scratch.Path("language.icc");
        const HLFileSpec spec(path.c_str());
        ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
        cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(lcms, nullptr);
        const cmsMLU* mlu = static_cast<const cmsMLU*>(cmsReadTag(lcms, cmsSigCopyrightTag));
        ASSERT_NE(mlu, nullptr);
        ASSERT_EQ(cmsMLUtranslationsCount(mlu), 1u);
        char language[3] = "", country[3] = "";
        ASSERT_TRUE(cmsMLUtranslationsCodes(mlu, 0, language, country));
        EXPECT_STREQ(language, c.code);
        EXPECT_STREQ(country, c.country);
        EXPECT_EQ(StrandSaveText(lcms, cmsSigCopyrightTag), "Copyright (c) Velmora\nAnwendung: Velmora Tonalyst");
        cmsCloseProfile(lcms);
    }
    for (const char* refused : {"deutsch", "d", "DE", "de_", "de_de", "de.DE", "de_DE.UTF-8", "12"}) {
        StrandSaveProbe profiler;
        EXPECT_EQ(profiler.SetOption("CopyrightLanguage", refused), ArgErr) << refused;
    }
}

TEST(StrandProfilerSave, MeasurementTextTagsAsAsked)
{
    HLScratchFolder scratch;
    struct Case
    {
        const char* save;
        int32_t device, measured;
        bool targ, trg2;
    };
    const Case cases[] = {{"3", 10, 10, true, true},   {"1", 10, 10, true, false}, {"2", 10, 10, false, true},
                          {"0", 10, 10, false, false}, {"3", 10, 9, false, false}, {"1", 0, 10, true, false}};
    for (const Case& c : cases) {
        StrandSaveProbe profiler;
        StrandSaveData(profiler, c.device, c.measured);
        profiler.SetOption("SaveProfilerData", c.save);
        const std::string path = scratch.Path("data.icc");
        const HLFileSpec spec(path.c_str());
        ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
        cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
        ASSERT_NE(lcms, nullptr);
        const std::string targ = StrandSaveRawTag(lcms, "targ"), trg2 = StrandSaveRawTag(lcms, "trg2");
        cmsCloseProfile(lcms);
        EXPECT_EQ(!targ.empty(), c.targ) << c.save << " " << c.device << "/" << c.measured;
        EXPECT_EQ(!trg2.empty(), c.trg2) << c.save << " " << c.device << "/" << c.measured;
        if (c.targ && c.trg2) {
            EXPECT_EQ(targ, trg2);
        }
        const std::string& raw = c.targ ? targ : trg2;
        if (raw.empty() || c.device == 0)
            continue;
        // The text is CGATS that LittleCMS reads, with the data handed in.
        const std::string text = raw.substr(8, raw.size() - 9);
        cmsHANDLE it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
        ASSERT_NE(it8, nullptr);
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 10);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 9, cmsIT8FindDataFormat(it8, "LAB_L")), 82, 1e-6);
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 3, cmsIT8FindDataFormat(it8, "RGB_R")), 75, 1e-6);
        cmsIT8Free(it8);
    }
}

TEST(StrandProfilerSave, InfoTagHoldsTheOptionsWithoutDataAndImportsBack)
{
    HLScratchFolder scratch;
    StrandSaveProbe profiler;
    StrandSaveData(profiler);
    profiler.SetOption("InkTotal", "300");
    profiler.SetOption("ProfileInfo", "free text");
    profiler.SetOption("DCSData", "");
    profiler.SetOption("RefProfile", "");
    profiler.GetOptions().SetString(".Hidden", "1");
    profiler.GetOptions().SetString("Sub/Leaf", "2");
    const std::string path = scratch.Path("info.icc");
    const HLFileSpec spec(path.c_str());
    ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);

    HLICCProfile read;
    read.ReadFromFile(spec, 2);
    bool scrambled = true;
    const HLDataBase info = HLReadProfileInfoTag(&read, &scrambled);
    EXPECT_FALSE(scrambled);
    EXPECT_EQ(info.GetString("ProfilerVersion"), StrandEngineVersionText());
    EXPECT_FALSE(info.GetString("ProfilingTime").IsEmpty());
    EXPECT_EQ(info.GetString("InkTotal"), "300");
    EXPECT_EQ(info.GetString("ProfileType"), "Printer");
    EXPECT_EQ(info.GetString("Sub/Leaf"), "2");
    for (const char* gone : {"DCSData", "PCSData", "ProfileInfo", "RefProfile", ".Hidden"})
        EXPECT_FALSE(info.Contains(gone)) << gone;
    for (int32_t i = 0; i < info.GetCount(); ++i) {
        EXPECT_NE(info.GetKeyAt(i)[0], '.');
        EXPECT_TRUE(info.GetSubDataBaseAt(i) || !info.GetValueAt(i).IsEmpty()) << info.GetKeyAt(i).GetCString();
    }
    // The saved profile's settings come back into a fresh profiler, with its spaces.
    StrandProfiler again;
    again.ImportOptions(spec);
    EXPECT_EQ(again.GetOptions().GetString("InkTotal"), "300");
    EXPECT_EQ(again.GetOptions().GetString("SrcType"), "RGB");
    EXPECT_EQ(again.GetOptions().GetString("DstType"), "XYZ");

    StrandSaveProbe without;
    without.SetOption("SaveProfilerInfo", "0");
    ASSERT_EQ(StrandSaveProfile(&without, &spec, nullptr, 0), 0);
    cmsHPROFILE lcms = cmsOpenProfileFromFile(path.c_str(), "r");
    ASSERT_NE(lcms, nullptr);
    EXPECT_TRUE(StrandSaveRawTag(lcms, "Info").empty());
    cmsCloseProfile(lcms);
}

TEST(StrandProfilerSave, TextTargetGetsTheMeasurementTextAlone)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("data.txt");
    const HLFileSpec spec(path.c_str());
    StrandSaveProbe profiler;
    StrandSaveData(profiler);
    profiler.SetOption("SaveProfilerData", "1");
    ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
    const std::string text = HLScratchFolder::Read(path);
    EXPECT_EQ(text, profiler.GetProfile()->GetText(HLICCSig("targ")).GetCString());
    HLColorChart chart(HLString(text.c_str()));
    EXPECT_EQ(chart.GetData(HLColorTypes::kLab).GetWidth(), 10);

    // A save that fails leaves the good file; so does one without data to write, which is
    // refused rather than leaving an empty file, and leaves no file under a new name.
    StrandSaveProbe failing;
    failing.SetOption("ProfileType", "NoSuchType");
    EXPECT_EQ(StrandSaveProfile(&failing, &spec, nullptr, 0), ArgErr);
    EXPECT_EQ(HLScratchFolder::Read(path), text);
    for (const char* name : {"data.txt", "fresh.txt", "fresh.icc.txt", "fresh.ti3"}) {
        const std::string target = scratch.Path(name);
        const HLFileSpec named(target.c_str());
        const bool existed = HLScratchFolder::Exists(target);
        StrandSaveProbe empty;
        StrandSaveData(empty);
        EXPECT_EQ(StrandSaveProfile(&empty, &named, nullptr, 0), NoMeasurementData) << name;
        char error[1100] = "";
        EXPECT_EQ(StrandGetProfilerOption(nullptr, "LastErrorString", error, -1), 0);
        EXPECT_NE(std::string(error).find("the profile holds no measurement data to write as text"), std::string::npos)
            << error;
        if (existed)
            EXPECT_EQ(HLScratchFolder::Read(target), text) << name;
        else
            EXPECT_FALSE(HLScratchFolder::Exists(target)) << name;
    }
}

TEST(StrandProfilerSave, ErrorsBecomeTheResultAndTheLastSaveText)
{
    HLScratchFolder scratch;
    const HLFileSpec spec(scratch.Path("errors.icc").c_str());
    HLSetLastSaveError("before");
    StrandSaveProbe profiler;
    EXPECT_EQ(StrandSaveProfile(&profiler, nullptr, nullptr, 0), ArgErr);
    EXPECT_EQ(StrandSaveProfile(nullptr, &spec, nullptr, 0), ArgErr);
    char text[1100] = "";
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "LastErrorString", text, -1), 0);
    EXPECT_STREQ(text, "before");

    profiler.SetOption("ProfileType", "Standard");
    EXPECT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), ArgErr);
    EXPECT_EQ(StrandGetProfilerOption(&profiler, "LastErrorString", text, -1), 0);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(Error=3 \([^,]+, \d+\))"))) << text;

    StrandSaveProbe aborted;
    EXPECT_EQ(StrandSaveProfile(&aborted, &spec, StrandSaveAbort, 18273645), 18273645);
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "LastErrorString", text, -1), 0);
    EXPECT_EQ(std::string(text).rfind("Error=18273645", 0), 0u) << text;
    EXPECT_FALSE(HLScratchFolder::Exists(scratch.Path("errors.icc")));
    HLICCProfile out;
    EXPECT_EQ(StrandCalcProfile(&aborted, &out, StrandSaveAbort, 18273645), 18273645);
    EXPECT_EQ(StrandCalcProfile(&aborted, nullptr, nullptr, 0), ArgErr);
    EXPECT_EQ(StrandCalcProfile(&aborted, &out, nullptr, 0), 0);
    EXPECT_EQ(out.GetDeviceClass(), HLICCSig("mntr"));
    EXPECT_EQ(out.GetHeader()->model, HLICCSig("PRBE"));
}

TEST(StrandProfilerSave, OptionTextsIntoTheCallersBuffer)
{
    char buffer[200] = "untouched";
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "Version", buffer, -1), 0);
    EXPECT_STREQ(buffer, StrandEngineVersionText());
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "Version", nullptr, -1), 0);
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "InkTotal", buffer, -1), ArgErr);
    EXPECT_EQ(StrandGetProfilerOption(nullptr, nullptr, buffer, -1), ArgErr);

    StrandProfiler profiler;
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(StrandGetProfilerOption(&profiler, "NeverSet", buffer, -1), 0);
    EXPECT_STREQ(buffer, "");
    profiler.SetOption("InkTotal", "300");
    // The length form copies only what fits with its zero.
    std::strcpy(buffer, "untouched");
    EXPECT_EQ(StrandGetProfilerOption(&profiler, "InkTotal", buffer, 3), BufferTooSmall);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(StrandGetProfilerOption(&profiler, "InkTotal", buffer, 4), 0);
    EXPECT_STREQ(buffer, "300");
    const int32_t n = static_cast<int32_t>(std::strlen(StrandEngineVersionText()));
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "Version", buffer, n), BufferTooSmall);
    EXPECT_EQ(StrandGetProfilerOption(nullptr, "Version", buffer, n + 1), 0);
}

TEST(StrandProfilerSave, DisplayProfileIsAssociatedWithTheDisplayNamed)
{
    HLScratchFolder scratch;
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
    HLPlatform::AddSimulatedDisplay("First", true, false);
    HLPlatform::AddSimulatedDisplay("Second", true, false);
    StrandSaveProbe profiler;
    profiler.SetOption("MntrID", "1");
    const HLFileSpec spec(scratch.Path("display.icc").c_str());
    ASSERT_EQ(StrandSaveProfile(&profiler, &spec, nullptr, 0), 0);
    HLFileSpec associated;
    EXPECT_EQ(HLGetMonitorProfileSpec(associated, 1, true).GetFileName(), "display.icc");
    EXPECT_TRUE(HLGetMonitorProfileSpec(associated, 0, false).GetPath().IsEmpty());

    // The display's profile is the role value "MonitorProfile".
    profiler.SetOption("RefProfile", "MonitorProfile");
    HLObjectPtr<HLICCProfile> display(profiler.GetRoleProfile("RefProfile"), true);
    ASSERT_NE(display.GetPtr(), nullptr);
    EXPECT_EQ(display->GetDescription(), "display.icc");
    profiler.SetOption("MntrID", "0");
    EXPECT_EQ(Raised([&] { profiler.GetRoleProfile("RefProfile"); }).GetCode(), NoSystemProfile);
    HLPlatform::RemoveAllSimulatedDisplays();
    HLDeleteMonitorMgr();
}
