#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLLink.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLICCProfileTest.h"

namespace {

using namespace HLColorTypes;
constexpr double kNoLimit = 1000000.0;

// Lab with L* moved by a constant: a PCS-to-device table that prints every colour lighter.
class LightnessShiftTrafo : public HLTrafo
{
public:
    explicit LightnessShiftTrafo(double shift) : shift_(shift) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kLab; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector lab = HLColorConvert(kLab, in);
        lab[0] += shift_;
        return lab;
    }

private:
    double shift_;
};

void ReplaceTable(HLICCProfile& profile, const char (&signature)[5], HLTrafo* first, HLTrafo* second = nullptr)
{
    const bool toPCS = signature[0] == 'A';
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(first, false);
    if (second)
        chain->Append(second, false);
    HLFixtureAddTable(profile, HLICCSig(signature), toPCS ? 4 : 3, toPCS ? 3 : 4, toPCS ? 9 : 17,
                      toPCS ? kCMYK : kLab, toPCS ? kLab : kCMYK, chain.Get());
}

// The CGATS target of the device values with the Lab colours the profile predicts for them
// (absolute colorimetric), each moved by the offsets of its index.
std::string Target(HLICCProfile& profile, const HLMatrix& device, const std::vector<std::pair<int32_t, double>>& bOffsets)
{
    HLObjectPtr<HLTrafo> forward(profile.CreateDeviceToPCSTrafo(3, kHLLinkNoTable, nullptr), true);
    const HLMatrix lab = HLColorConvertMatrix(kLab, forward->DoTrafoMatrix(device, nullptr));
    std::string text = "CGATS.17\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B\n"
                       "END_DATA_FORMAT\nBEGIN_DATA\n";
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        double b = lab.Get(2, j);
        for (const auto& offset : bOffsets)
            if (offset.first == j)
                b += offset.second;
        char row[256];
        std::snprintf(row, sizeof row, "%.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", device.Get(0, j), device.Get(1, j),
                      device.Get(2, j), device.Get(3, j), lab.Get(0, j), lab.Get(1, j), b);
        text += row;
    }
    return text + "END_DATA\n";
}

// The printer fixture is computed once for the suite; every test gets its own copy, written to
// the scratch folder and read back (LittleCMS opens the file on the way).
class HLICCProfileTestAccuracy : public HLProfileListTest
{
protected:
    static void SetUpTestSuite()
    {
        HLPrinterFixtureOptions options;
        options.a2bGrid = 17;
        options.b2aGrid = 33;
        printer_ = new HLObjectPtr<HLICCProfile>(HLMakePrinterFixture(options));
    }
    static void TearDownTestSuite()
    {
        delete printer_;
        printer_ = nullptr;
    }

    HLObjectPtr<HLICCProfile> Printer(const std::string& name = "printer.icc")
    {
        path_ = HLWriteTestProfile(Path(name), printer_->Get(), kHLICCWriteVersion2);
        return Read(path_);
    }
    static HLObjectPtr<HLICCProfile> Read(const std::string& path)
    {
        HLObjectPtr<HLICCProfile> read(new HLICCProfile(), true);
        read->ReadFromFile(HLFileSpec(path.c_str()), 2);
        return read;
    }
    // A profile of LittleCMS saved to the scratch folder and read by the engine.
    HLObjectPtr<HLICCProfile> FromLcms(cmsHPROFILE profile, const std::string& name)
    {
        path_ = Path(name);
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        EXPECT_TRUE(cmsSaveProfileToFile(profile, path_.c_str()));
        cmsCloseProfile(profile);
        return Read(path_);
    }
    static HLTestResult Results(HLICCProfileTest& test)
    {
        HLTestResult results;
        test.GetResults(results);
        return results;
    }
    static std::string Entry(HLTestResult& results, const HLString& key, const char* entry)
    {
        HLDataBase* record = results.GetTest(key);
        return record ? record->GetString(entry).GetCString() : "<no record>";
    }

    static HLObjectPtr<HLICCProfile>* printer_;
    std::string path_;
};

HLObjectPtr<HLICCProfile>* HLICCProfileTestAccuracy::printer_ = nullptr;

// Counts the comparisons the all-intents test starts, without computing them.
class ComparisonLog : public HLICCProfileTest
{
public:
    using HLICCProfileTest::HLICCProfileTest;
    std::vector<std::pair<int32_t, int32_t>> calls;
    bool TestCompareProfiles(int32_t index, int32_t intent) override
    {
        calls.emplace_back(index, intent);
        return true;
    }
};

}  // namespace

TEST_F(HLICCProfileTestAccuracy, IntegrityPCSAgreesWithLittleCMSAndFailsAnOffsetTable)
{
    HLObjectPtr<HLICCProfile> profile = Printer();
    HLICCProfileTest test(profile.Get(), false);
    EXPECT_TRUE(test.TestIntegrityPCS(1, 1, 3));
    HLTestResult results = Results(test);
    const HLString key = HLProfileTestKeyWithIntent(1, 1);
    EXPECT_TRUE(std::regex_match(Entry(results, key, "ResultText"),
                                 std::regex(R"(^[0-9]+\.[0-9]/[0-9]+\.[0-9] \(Avg/Max .+\)$)")))
        << Entry(results, key, "ResultText");

    // The same round trip through LittleCMS, from the reference colours the test recorded.
    HLLcmsProfile lcms(path_);
    HLLcmsTransform toDevice(lcms, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, false);
    HLLcmsTransform toLab(lcms, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    ASSERT_TRUE(toDevice && toLab);
    const HLMatrix reference = test.GetInputColors(), roundtrip = test.GetOutputColors();
    ASSERT_GT(reference.GetWidth(), 100);
    double sum = 0;
    for (int32_t j = 0; j < reference.GetWidth(); ++j) {
        HLVector cmyk = toDevice.Apply(reference.GetCol(j), kCMYK);
        sum += toLab.Apply(cmyk, kLab).Distance(reference.GetCol(j));
    }
    const double lcmsMean = sum / reference.GetWidth();
    EXPECT_NEAR(results.GetTest(key)->GetDouble("Values/Average"), lcmsMean, 0.2);

    // A 'B2A1' that prints 3 L* lighter fails the limits the fixture passes and passes loose ones
    // (its lightest colours clip at paper white, so the maximum grows beyond 3).
    LightnessShiftTrafo shift(3);
    HLDefaultColorTrafo toCMYK(kLab, kCMYK);
    ReplaceTable(*profile, "B2A1", &shift, &toCMYK);
    HLICCProfileTest shifted(profile.Get(), false);
    EXPECT_FALSE(shifted.TestIntegrityPCS(1, 1, 3));
    EXPECT_TRUE(shifted.TestIntegrityPCS(1, 4, 10));
    HLTestResult shiftedResults = Results(shifted);
    EXPECT_NEAR(shiftedResults.GetTest(key)->GetDouble("Values/Average"), 3, 0.6);
}

TEST_F(HLICCProfileTestAccuracy, IntegrityDCSStartsACMYKRoundTripFromTheProfilesOwnValues)
{
    HLObjectPtr<HLICCProfile> cmyk = Printer();
    HLICCProfileTest test(cmyk.Get(), false);
    test.TestIntegrityDCS(1, kNoLimit, kNoLimit);
    const HLMatrix chart = test.MakeTestColors();
    // Four channels: the colours compared come from a first round trip, not from the chart.
    EXPECT_GT(ColumnDistanceStatistic(chart, test.GetInputColors()).GetMax(), 1);

    HLObjectPtr<HLICCProfile> rgb = HLMakeMatrixFixture(HLICCSig("mntr"));
    HLICCProfileTest monitor(rgb.Get(), false);
    EXPECT_TRUE(monitor.TestIntegrityDCS(1, 0.5, 1));
    EXPECT_EQ(ColumnDistanceStatistic(monitor.MakeTestColors(), monitor.GetInputColors()).GetMax(), 0);
}

TEST_F(HLICCProfileTestAccuracy, GamutVolumeOfLittleCMSsRGBAndNoneForGray)
{
    HLObjectPtr<HLICCProfile> srgb = FromLcms(cmsCreate_sRGBProfile(), "srgb.icc");
    HLICCProfileTest test(srgb.Get(), false);
    EXPECT_TRUE(test.TestGamutVolume(1));
    HLTestResult results = Results(test);
    const HLString key = HLProfileTestKeyWithIntent(21, 1);
    const std::string text = Entry(results, key, "ResultText");
    EXPECT_TRUE(std::regex_match(text, std::regex("^[0-9]+$"))) << text;
    // sRGB's gamut in Lab D50, integrated over its surface.
    EXPECT_NEAR(std::atof(text.c_str()), 833100, 0.02 * 833100);
    EXPECT_FALSE(results.GetTest(key)->Contains("Success"));

    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    HLObjectPtr<HLICCProfile> gray = FromLcms(cmsCreateGrayProfile(cmsD50_xyY(), linear), "gray.icc");
    cmsFreeToneCurve(linear);
    HLICCProfileTest grayTest(gray.Get(), false);
    EXPECT_TRUE(grayTest.TestGamutVolume(1));
    HLTestResult grayResults = Results(grayTest);
    ASSERT_TRUE(grayResults.GetTest(key));
    EXPECT_FALSE(grayResults.GetTest(key)->Contains("ResultText"));
    EXPECT_FALSE(grayResults.GetTest(key)->Contains("Success"));
}

TEST_F(HLICCProfileTestAccuracy, SlopeOfAGrayProfileLinearInLightness)
{
    // L* = 100 g: the gray curve holds the Y of every L*.
    std::vector<cmsFloat32Number> y(4096);
    for (size_t i = 0; i < y.size(); ++i) {
        const double l = 100.0 * static_cast<double>(i) / (y.size() - 1);
        const double f = (l + 16) / 116;
        y[i] = static_cast<cmsFloat32Number>(l > 8 ? f * f * f : l / 903.2963);
    }
    cmsToneCurve* curve = cmsBuildTabulatedToneCurveFloat(nullptr, static_cast<cmsUInt32Number>(y.size()), y.data());
    HLObjectPtr<HLICCProfile> gray = FromLcms(cmsCreateGrayProfile(cmsD50_xyY(), curve), "gray.icc");
    cmsFreeToneCurve(curve);
    HLICCProfileTest test(gray.Get(), false);
    EXPECT_TRUE(test.TestSlope(1, true));
    HLTestResult results = Results(test);
    const HLString key = HLProfileTestKeyWithIntent(16, 1);
    EXPECT_NEAR(std::atof(Entry(results, key + " (Max)", "ResultText").c_str()), 1.0, 0.01);
    // The average takes the 16-bit curve's flatter steps too.
    EXPECT_NEAR(std::atof(Entry(results, key + " (Average)", "ResultText").c_str()), 1.0, 0.02);
    const std::string maxId = Entry(results, key + " (MaxId)", "ResultText");
    EXPECT_TRUE(std::regex_match(maxId, std::regex("^[0-9]+$"))) << maxId;
    EXPECT_LT(std::atoi(maxId.c_str()), test.GetInputColors().GetWidth());
    EXPECT_EQ(test.GetOutputColors().GetWidth(), test.GetInputColors().GetWidth());
}

TEST_F(HLICCProfileTestAccuracy, BlackPointsReportTheInkAndTheLabColour)
{
    HLObjectPtr<HLICCProfile> profile = Printer();
    HLICCProfileTest test(profile.Get(), false);
    EXPECT_TRUE(test.TestBlackPointPCS2DCS(1));
    EXPECT_TRUE(test.TestBlackPointPCS2PCS(1));
    HLTestResult results = Results(test);
    const HLString key10 = HLProfileTestKeyWithIntent(10, 1), key11 = HLProfileTestKeyWithIntent(11, 1);
    const std::string text = Entry(results, key10, "ResultText");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, std::regex(R"(^(.+) \(CMYK\) TAC=([0-9]+\.[0-9])%$)"))) << text;
    const double tac = std::atof(Entry(results, key10, "ColorValues/TAC").c_str());
    EXPECT_NEAR(std::atof(match[2].str().c_str()), tac, 0.051);
    // LittleCMS prints Lab black with the same total ink.
    HLLcmsProfile lcms(path_);
    HLLcmsTransform toDevice(lcms, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, false);
    const HLVector cmyk = toDevice.Apply(HLVector(3, kLab, 0.0, 0.0, 0.0), kCMYK);
    EXPECT_NEAR(cmyk.At(0) + cmyk.At(1) + cmyk.At(2) + cmyk.At(3), tac, 1.0);
    EXPECT_FALSE(results.GetTest(key10)->Contains("Success"));

    EXPECT_TRUE(std::regex_match(Entry(results, key11, "ResultText"), std::regex(R"(^.+ \(Lab\)$)")))
        << Entry(results, key11, "ResultText");
    EXPECT_FALSE(results.GetTest(key11)->Contains("Success"));
}

TEST_F(HLICCProfileTestAccuracy, WhitePointsAgainstTheWhiteTolerance)
{
    struct Case
    {
        const char* table;
        HLVector out;
        bool success;
    };
    const Case cases[] = {
        {"B2A1", HLVector(4, kCMYK, 0.0, 0.0, 0.1, 0.0), false},
        {"B2A1", HLVector(4, kCMYK, 0.0, 0.0, 0.05, 0.0), true},
        {"A2B1", HLVector(3, kLab, 100.0, 0.05, -0.05), true},
        {"A2B1", HLVector(3, kLab, 99.85, 0.0, 0.0), false},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLICCProfile> profile = Printer();
        const bool toPCS = c.table[0] == 'A';
        HLFixtureConstantTrafo constant(toPCS ? kCMYK : kLab, c.out);
        if (toPCS)
            ReplaceTable(*profile, "A2B1", &constant);
        else
            ReplaceTable(*profile, "B2A1", &constant);
        for (bool fix : {false, true}) {
            HLICCProfileTest test(profile.Get(), false);
            test.SetFix(fix);
            const int32_t index = toPCS ? 13 : 12;
            EXPECT_TRUE(toPCS ? test.TestWhitePointDCS2PCS(1) : test.TestWhitePointPCS2DCS(1));
            HLTestResult results = Results(test);
            HLDataBase* record = results.GetTest(HLProfileTestKeyWithIntent(index, 1));
            ASSERT_TRUE(record) << c.table;
            if (fix) {
                EXPECT_FALSE(record->Contains("Success")) << c.table;
                continue;
            }
            EXPECT_EQ(record->GetBool("Success", !c.success), c.success) << c.table << " " << HLFormatColor(c.out).GetCString();
            EXPECT_EQ(std::string(record->GetString("ColorValues/ColorSpace").GetCString()), toPCS ? "Lab" : "CMYK");
        }
    }
}

TEST_F(HLICCProfileTestAccuracy, ConformanceOfTheStoredProfileType)
{
    struct Case
    {
        const char* type;
        const char* deviceClass;
        bool ok;
    };
    const Case cases[] = {{"Printer", "link", false}, {"DeviceLink", "link", true}, {"Monitor", "prtr", true},
                          {"Printer", "prtr", true},  {"DirectLink", "prtr", false}};
    for (const Case& c : cases) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->GetHeader()->deviceClass = HLString(c.deviceClass).ToSignature();
        profile->GetHeader()->colorSpace = kCMYK;
        profile->GetHeader()->pcs = kLab;
        HLDataBase stored;
        stored.SetString("ProfileType", c.type);
        HLWriteProfileInfoTag(profile.Get(), stored, false);
        HLICCProfileTest test(profile.Get(), false);
        EXPECT_EQ(test.TestICCConformance(), c.ok) << c.type << " " << c.deviceClass;
        HLTestResult results = Results(test);
        EXPECT_EQ(results.GetTestCount(), c.ok ? 0 : 1) << c.type;
        if (!c.ok) {
            EXPECT_FALSE(results.GetSuccess("ICC Conformance ProfileType"));
        }
    }
}

TEST_F(HLICCProfileTestAccuracy, ComparisonsWithTheReferenceProfile)
{
    HLObjectPtr<HLICCProfile> profile = Printer("compared.icc");
    profile->SetDescription("printer fixture");
    HLICCProfileTest test(profile.Get(), false);
    test.SetReferenceProfile(HLFileSpec(path_.c_str()));
    test.SetRenderingIntent(1);
    EXPECT_TRUE(test.ExecuteTest(8));
    HLTestResult results = Results(test);
    EXPECT_EQ(Entry(results, HLProfileTestKeyWithIntent(8, 1), "ResultText"), "0.0/0.0 (Avg/Max Lab)");
    EXPECT_EQ(std::string(results.GetDescription().GetCString()), "Profiles: printer fixture, compared.icc");

    HLICCProfileTest alone(profile.Get(), false);
    EXPECT_FALSE(alone.TestCompareProfiles(9, 1));
    HLTestResult aloneResults = Results(alone);
    const HLString key9 = HLProfileTestKeyWithIntent(9, 1);
    EXPECT_FALSE(aloneResults.GetSuccess(key9));
    EXPECT_FALSE(aloneResults.GetErrorText(key9).IsEmpty());

    // Only the tables the profile holds are compared, intent 1 absolute colorimetric.
    HLObjectPtr<HLICCProfile> two(new HLICCProfile(), true);
    two->GetHeader()->deviceClass = HLICCSig("prtr");
    two->GetHeader()->colorSpace = kCMYK;
    two->GetHeader()->pcs = kLab;
    for (const char* sig : {"A2B0", "B2A1"})
        two->AddTag(profile->FindTag(HLString(sig).ToSignature(), false), false);
    ComparisonLog log(two.Get(), false);
    EXPECT_TRUE(log.TestCompareAllIntents());
    EXPECT_EQ(log.calls, (std::vector<std::pair<int32_t, int32_t>>{{8, 0}, {9, 3}}));
}

TEST_F(HLICCProfileTestAccuracy, PrecisionAndColorantsAgainstTheEmbeddedData)
{
    HLObjectPtr<HLICCProfile> profile = Printer();
    // Unequal counts: nothing to compare.
    profile->AddTextTag(HLICCSig("DevD"), "CGATS.17\nBEGIN_DATA_FORMAT\nCMYK_C CMYK_M CMYK_Y CMYK_K\nEND_DATA_FORMAT\n"
                                          "BEGIN_DATA\n0 0 0 0\n100 0 0 0\nEND_DATA\n");
    profile->AddTextTag(HLICCSig("CIED"),
                        "CGATS.17\nBEGIN_DATA_FORMAT\nLAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n90 0 0\nEND_DATA\n");
    {
        HLICCProfileTest test(profile.Get(), false);
        EXPECT_TRUE(test.TestPrecisionDCS2PCS(kNoLimit, kNoLimit));
        EXPECT_TRUE(test.TestColorantsA2B());
        HLTestResult results = Results(test);
        EXPECT_EQ(results.GetTestCount(), 0);
        EXPECT_FALSE(test.TestPrecisionPCS2DCS(kNoLimit, kNoLimit));
        results = Results(test);
        const HLString key5 = HLProfileTestKeyWithIntent(5, 3);
        EXPECT_FALSE(results.GetSuccess(key5));
        EXPECT_EQ(std::string(results.GetErrorText(key5).GetCString()), "No measurement data found.");
    }

    // A target of the profile's own predictions: the device cube's 16 corners and a grid inside.
    const HLMatrix corners = HLGenerateGridChart(kCMYK, 2);
    const HLMatrix grid = HLGenerateGridChart(kCMYK, 4);
    profile->AddTextTag(HLICCSig("targ"), Target(*profile, grid, {}).c_str());
    {
        HLICCProfileTest test(profile.Get(), false);
        EXPECT_TRUE(test.TestPrecisionDCS2PCS(0.05, kNoLimit));
        HLTestResult results = Results(test);
        EXPECT_LT(results.GetTest(HLProfileTestKeyWithIntent(4, 3))->GetDouble("Values/Average"), 0.05);
        EXPECT_TRUE(test.TestColorantsA2B());
        results = Results(test);
        EXPECT_EQ(Entry(results, "Colorants A2B", "ResultText"), "16 checked");
    }
    profile->AddTextTag(HLICCSig("targ"), Target(*profile, corners, {{3, 0.2}, {9, -0.2}}).c_str());
    {
        HLICCProfileTest test(profile.Get(), false);
        EXPECT_FALSE(test.TestColorantsA2B());
        HLTestResult results = Results(test);
        EXPECT_EQ(Entry(results, "Colorants A2B", "ResultText"), "16 checked, 2 failed");
        EXPECT_FALSE(results.GetSuccess("Colorants A2B"));
    }

    // Test 5 lets the engine's errors through: without PCS-to-device tables there is no inverse.
    HLObjectPtr<HLICCProfile> forwardOnly(new HLICCProfile(), true);
    *forwardOnly->GetHeader() = *profile->GetHeader();
    forwardOnly->AddTag(profile->FindTag(HLICCSig("A2B0"), false), false);
    forwardOnly->AddTag(profile->FindTag(HLICCSig("targ"), false), false);
    HLICCProfileTest test(forwardOnly.Get(), false);
    EXPECT_NE(Raised([&] { test.TestPrecisionPCS2DCS(kNoLimit, kNoLimit); }).GetCode(), NoErr);
}

namespace {

// The L value the 'B2A1' input curves give normalised white.
double InputLightnessOfWhite(HLICCProfile& profile)
{
    auto* tag = static_cast<HLICCLutTag*>(profile.FindTag(HLICCSig("B2A1"), false)->DynamicCast("HLICCLutTag"));
    HLObjectPtr<HLICCLutLinTrafo> curves(tag->CreateInputTrafo(kLab), true);
    HLColor2NormTrafo normalize(kLab);
    return curves.IsValid() ? curves->DoTrafo(normalize.DoTrafo(HLWhiteOfType(kLab))).At(0) : 1.0;
}

}  // namespace

TEST_F(HLICCProfileTestAccuracy, WhitePointRepairOfLegacyEncodedInputCurves)
{
    HLObjectPtr<HLICCProfile> profile = Printer();
    auto* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A1"), false)->DynamicCast("HLICCLutTag"));
    HLVectorLinearization legacy;
    legacy.SetChannelCount(3);
    legacy.GetCurve(0).SetFromVectors(HLVector(2, 0, 0.0, 1.0), HLVector(2, 0, 0.0, 0.99611), 256);
    tag->SetInputTables(&legacy, kLab, kCMYK);
    ASSERT_NEAR(InputLightnessOfWhite(*profile), 0.99611, 0.0003);
    const HLString key = HLProfileTestKeyWithIntent(12, 1);

    HLICCProfileTest testOnly(profile.Get(), false);
    testOnly.TestWhitePointPCS2DCS(1);
    HLTestResult results = Results(testOnly);
    EXPECT_EQ(Entry(results, key, "ResultText").find("REPAIRED"), std::string::npos);
    EXPECT_NEAR(InputLightnessOfWhite(*profile), 0.99611, 0.0003);

    for (bool repairs : {true, false}) {
        HLICCProfileTest test(profile.Get(), false);
        test.SetFix(true);
        test.TestWhitePointPCS2DCS(1);
        results = Results(test);
        const std::string text = Entry(results, key, "ResultText");
        EXPECT_EQ(text.size() > 9 && text.compare(text.size() - 9, 9, " REPAIRED") == 0, repairs) << text << " / " << Entry(results, key, "ErrorText");
        EXPECT_NEAR(InputLightnessOfWhite(*profile), 1.0, 0.0005);
        EXPECT_FALSE(results.GetTest(key)->Contains("Success"));
    }

    // A profile whose PCS is XYZ keeps its tables.
    profile->GetHeader()->pcs = kXYZ;
    tag->SetInputTables(&legacy, kLab, kCMYK);
    HLICCProfileTest xyz(profile.Get(), false);
    xyz.SetFix(true);
    xyz.TestWhitePointPCS2DCS(1);
    EXPECT_NEAR(InputLightnessOfWhite(*profile), 0.99611, 0.0003);
}

namespace {

// L* of the paper through the profile's 'A2B1' as LittleCMS reads the profile written to path.
double LcmsPaperLightness(const std::string& path)
{
    HLLcmsProfile profile(path);
    HLLcmsTransform toLab(profile, TYPE_CMYK_DBL, true, INTENT_RELATIVE_COLORIMETRIC, true);
    HLVector paper(4, kCMYK);
    paper.Fill(0);
    return toLab.Apply(paper, kLab).At(0);
}

}  // namespace

TEST_F(HLICCProfileTestAccuracy, WhitePointRepairOfLegacyEncodedOutputCurves)
{
    // A writer that stretched L* over the whole 16-bit range: the paper's 0xFF00 became 0xFFFF,
    // which the legacy encoding reads as L* 100.39.
    HLObjectPtr<HLICCProfile> profile = Printer();
    auto* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("A2B1"), false)->DynamicCast("HLICCLutTag"));
    for (int32_t j = 0; j < tag->GetOutputEntries(); ++j) {
        uint16_t words[16];
        tag->RawOutputEntry16(j, words, false);
        words[0] = static_cast<uint16_t>(std::min(65535.0, std::round(words[0] * 65535.0 / 65280.0)));
        tag->RawOutputEntry16(j, words, true);
    }
    ASSERT_NEAR(LcmsPaperLightness(HLWriteTestProfile(Path("stretched.icc"), profile.Get(), kHLICCWriteVersion2)),
                100.39, 0.005);
    const HLString key = HLProfileTestKeyWithIntent(13, 1);

    HLICCProfileTest testOnly(profile.Get(), false);
    testOnly.TestWhitePointDCS2PCS(1);
    HLTestResult results = Results(testOnly);
    EXPECT_EQ(Entry(results, key, "ResultText").find("REPAIRED"), std::string::npos);
    EXPECT_FALSE(results.GetSuccess(key));

    for (bool repairs : {true, false}) {
        HLICCProfileTest test(profile.Get(), false);
        test.SetFix(true);
        test.TestWhitePointDCS2PCS(1);
        results = Results(test);
        const std::string text = Entry(results, key, "ResultText");
        EXPECT_EQ(text.size() > 9 && text.compare(text.size() - 9, 9, " REPAIRED") == 0, repairs) << text;
        EXPECT_FALSE(results.GetTest(key)->Contains("Success"));
        EXPECT_NEAR(LcmsPaperLightness(HLWriteTestProfile(Path("repaired.icc"), profile.Get(), kHLICCWriteVersion2)),
                    100.0, 0.05);
    }
}

namespace {

// A transform that counts the colour sets it converts.
class CountingTrafo : public HLTrafo
{
public:
    CountingTrafo(HLTrafo* inner, int32_t& count) : inner_(inner, true), count_(count) {}
    int32_t GetSrcDim() const override { return inner_->GetSrcDim(); }
    int32_t GetDstDim(int32_t n) const override { return inner_->GetDstDim(n); }
    HLColorType GetSrcType() const override { return inner_->GetSrcType(); }
    HLColorType GetDstType(HLColorType type) const override { return inner_->GetDstType(type); }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++count_;
        return inner_->DoTrafo(in);
    }
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override
    {
        ++count_;
        return inner_->DoTrafoMatrix(in, progress);
    }

private:
    HLObjectPtr<HLTrafo> inner_;
    int32_t& count_;
};

// A profile whose transforms count what they convert.
class CountingProfile : public HLICCProfile
{
public:
    int32_t created = 0, forwardCalls = 0, inverseCalls = 0;
    HLTrafo* CreateDeviceToPCSTrafo(int32_t intent, int32_t grid, int32_t* used) override
    {
        ++created;
        return new CountingTrafo(HLICCProfile::CreateDeviceToPCSTrafo(intent, grid, used), forwardCalls);
    }
    HLTrafo* CreatePCSToDeviceTrafo(int32_t intent, int32_t grid, int32_t* used) override
    {
        ++created;
        return new CountingTrafo(HLICCProfile::CreatePCSToDeviceTrafo(intent, grid, used), inverseCalls);
    }
};

}  // namespace

TEST_F(HLICCProfileTestAccuracy, IntegrityDCSMakesAPreliminaryRoundTripForFourChannelsOnly)
{
    // Each direction converts twice for CMYK, once for RGB.
    Printer("cmyk.icc");
    const std::string cmykPath = path_;
    const std::string rgbPath = HLWriteTestProfile(Path("rgb.icc"), HLMakeMatrixFixture(HLICCSig("mntr")).Get(),
                                                   kHLICCWriteVersion2);
    for (const auto& [path, conversions] : {std::pair{cmykPath, 2}, std::pair{rgbPath, 1}}) {
        HLObjectPtr<CountingProfile> profile(new CountingProfile(), true);
        profile->ReadFromFile(HLFileSpec(path.c_str()), 2);
        HLICCProfileTest test(profile.Get(), false);
        EXPECT_TRUE(test.TestIntegrityDCS(1, kNoLimit, kNoLimit)) << path;
        EXPECT_EQ(profile->created, 2) << path;
        EXPECT_EQ(profile->forwardCalls, conversions) << path;
        EXPECT_EQ(profile->inverseCalls, conversions) << path;
        // What is compared is the last round trip: the reference is the first one's result.
        EXPECT_EQ(test.GetInputColors().GetWidth(), test.MakeTestColors().GetWidth()) << path;
    }
}
