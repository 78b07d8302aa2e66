#include "Strandmere/Profiler/HLICCProfileTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/ICC/HLICCProfileListSupport.h"
#include "HLTestSupport.h"

namespace {

// A link holds its output space in the PCS field: the same device space on both sides.
HLICCProfile* ProfileTestSubject(const char (&deviceClass)[5], const char (&space)[5], const HLDataBase* stored = nullptr)
{
    auto* profile = new HLICCProfile();
    profile->GetHeader()->deviceClass = HLICCSig(deviceClass);
    profile->GetHeader()->colorSpace = HLICCSig(space);
    profile->GetHeader()->pcs = HLICCSig(deviceClass) == HLICCSig("link") ? HLICCSig(space) : HLICCSig("Lab ");
    profile->SetDescription("Subject");
    if (stored)
        HLWriteProfileInfoTag(profile, *stored, false);
    return profile;
}

// Records every test the dispatcher reaches, with the intent it ran under, and succeeds.
class ProfileTestLog : public HLICCProfileTest
{
public:
    using HLICCProfileTest::HLICCProfileTest;

    std::vector<std::pair<int32_t, int32_t>> calls;
    std::string saveInkReference;
    std::map<int32_t, int32_t> Counts() const
    {
        std::map<int32_t, int32_t> counts;
        for (const auto& call : calls)
            ++counts[call.first];
        return counts;
    }

    bool TestIntegrityDCS(int32_t intent, double, double) override { return Log(2, intent); }
    bool TestIntegrityPCS(int32_t intent, double, double) override { return Log(1, intent); }
    bool TestPrecisionDCS2PCS(double, double) override { return Log(4, GetRenderingIntent()); }
    bool TestBlackPointPCS2DCS(int32_t intent) override { return Log(10, intent); }
    bool TestBlackPointPCS2PCS(int32_t intent) override { return Log(11, intent); }
    bool TestWhitePointPCS2DCS(int32_t intent) override { return Log(12, intent); }
    bool TestWhitePointDCS2PCS(int32_t intent) override { return Log(13, intent); }
    bool TestDeviceLinkIntegrityDCS(int32_t intent, double, double) override { return Log(6, intent); }
    bool TestDeviceLinkIntegrityPCS(double, double) override { return Log(7, GetRenderingIntent()); }
    bool TestSaveInk(int32_t intent) override
    {
        saveInkReference = referenceSpec_.GetPath().GetCString();
        return Log(14, intent);
    }
    bool TestDeviceLinkPurity(int32_t intent) override { return Log(15, intent); }
    bool TestMergeDeviceLink() override { return Log(22, GetRenderingIntent()); }
    bool TestICCConformance() override { return Log(18, GetRenderingIntent()); }

private:
    bool Log(int32_t index, int32_t intent)
    {
        calls.emplace_back(index, intent);
        if (index == 4)
            HLRaise(MissingICCTag, nullptr, "ProfileTestLog", 1);  // ignored by the selection
        return true;
    }
};

}  // namespace

TEST(HLICCProfileTestTable, NamesKeysAndIntents)
{
    EXPECT_EQ(HLProfileTestCount(), 23);
    EXPECT_EQ(HLProfileTestKey(16), "SlopeDCS2PCS)");
    EXPECT_EQ(HLProfileTestKey(17), "SlopePCS2DCS)");
    EXPECT_EQ(HLProfileTestName(3), "Hue-Consitency");
    EXPECT_EQ(HLProfileTestDescription(15), "");
    EXPECT_EQ(HLFindProfileTest("standard"), -1);
    EXPECT_EQ(HLFindProfileTest("Standard"), 0);
    EXPECT_EQ(HLFindProfileTest("Gray Balance"), 20);
    for (int32_t outside : {-1, 23}) {
        EXPECT_EQ(HLProfileTestName(outside), "");
        EXPECT_EQ(HLProfileTestKey(outside), "");
        EXPECT_EQ(HLProfileTestDescription(outside), "");
    }
    EXPECT_EQ(HLProfileTestNameWithIntent(2, 3), "Integrity (DCS) absolute colorimetric");
    EXPECT_EQ(HLProfileTestNameWithIntent(2, 5), "Integrity (DCS) 5");
    EXPECT_EQ(HLProfileTestNameWithIntent(2, -1), "Integrity (DCS)");
    EXPECT_EQ(HLProfileTestKeyWithIntent(2, 0), "IntegrityDCSPerceptual");
    EXPECT_EQ(HLProfileTestKeyWithIntent(2, 5), "IntegrityDCS5");
    EXPECT_EQ(HLProfileTestKeyWithIntent(2, -1), "IntegrityDCS-1");
    EXPECT_EQ(HLIntentOfLutTag(HLICCSig("B2A0")), 0);
    EXPECT_EQ(HLIntentOfLutTag(HLICCSig("A2B2")), 2);
    EXPECT_EQ(HLIntentOfLutTag(HLICCSig("A2B1")), 1);
    EXPECT_EQ(HLIntentOfLutTag(HLICCSig("gamt")), 1);
}

TEST(HLICCProfileTest, BeginTestNamesTheRecordByKeyAndIntent)
{
    HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(ProfileTestSubject("prtr", "CMYK"), true), true);
    EXPECT_EQ(test->BeginTest(2, 1), "IntegrityDCSRelativeColorimetric");
    EXPECT_EQ(test->BeginTest(7, -1), "DeviceLinkIntegrityPCS-1");
    HLTestResult results;
    test->GetResults(results);
    EXPECT_EQ(results.GetTestCount(), 2);
    HLDataBase* first = results.GetTest("IntegrityDCSRelativeColorimetric");
    EXPECT_EQ(first->GetString("Name"), "Integrity (DCS) relative colorimetric");
    EXPECT_EQ(first->GetString("TagName"), "IntegrityDCS");
    EXPECT_EQ(first->GetString("RI"), "relative colorimetric");
    HLDataBase* second = results.GetTest("DeviceLink-Integrity (PCS)");
    EXPECT_EQ(second->GetString("RI"), "-1");
    // The same key again replaces the record.
    test->BeginTest(2, 1);
    test->GetResults(results);
    EXPECT_EQ(results.GetTestCount(), 2);
}

TEST(HLICCProfileTest, DispatcherRefusesIndicesOutsideTheTableAndRunsNothingForGrayBalance)
{
    HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(ProfileTestSubject("prtr", "CMYK"), true), true);
    for (int32_t outside : {23, -1}) {
        const HLError error = Raised([&] { test->ExecuteTest(outside); });
        EXPECT_EQ(error.GetCode(), IndexError);
        EXPECT_STREQ(error.GetFile(), "HLICCProfileTest");
    }
    HLTestResult results;
    test->GetResults(results);
    EXPECT_EQ(results.GetDescription(), "");

    EXPECT_FALSE(test->ExecuteTest(20));
    EXPECT_FALSE(test->LastTestSucceeded());
    test->GetResults(results);
    EXPECT_EQ(results.GetName(), "");
    EXPECT_EQ(results.GetDescription(), "Profile: Subject");
    EXPECT_EQ(results.GetTestCount(), 0);
    EXPECT_TRUE(test->RunTest(20));
}

TEST(HLICCProfileTest, StandardSelectionOfAPrinterProfile)
{
    HLObjectPtr<ProfileTestLog> test(new ProfileTestLog(ProfileTestSubject("prtr", "CMYK"), true), true);
    EXPECT_TRUE(test->RunTest(0));
    const std::map<int32_t, int32_t> expected = {{1, 3}, {2, 3}, {4, 1}, {10, 2}, {11, 2}, {12, 2}, {13, 3}, {18, 1}};
    EXPECT_EQ(test->Counts(), expected);
    const std::vector<std::pair<int32_t, int32_t>> order = {
        {2, 0},  {2, 1},  {2, 2},  {1, 0},  {1, 1},  {1, 2},  {4, 3},  {10, 0}, {10, 1}, {11, 0},
        {11, 1}, {12, 0}, {12, 1}, {13, 0}, {13, 1}, {13, 3}, {18, 3}};
    EXPECT_EQ(test->calls, order);
    EXPECT_TRUE(test->LastTestSucceeded());
    HLTestResult results;
    test->GetResults(results);
    EXPECT_EQ(results.GetName(), "Some automatically selected tests.");

    // Switches leave tests out.
    HLObjectPtr<ProfileTestLog> fewer(new ProfileTestLog(ProfileTestSubject("prtr", "CMYK"), true), true);
    fewer->GetOptions().SetBool("TestDCSIntegrity", false);
    fewer->GetOptions().SetBool("TestConformance", false);
    fewer->RunTest(0);
    EXPECT_EQ(fewer->Counts().count(2), 0u);
    EXPECT_EQ(fewer->Counts().count(18), 0u);
    EXPECT_EQ(fewer->Counts().at(1), 3);
}

TEST(HLICCProfileTest, StandardSelectionOfADeviceLinkFollowsItsStoredType)
{
    HLObjectPtr<ProfileTestLog> link(new ProfileTestLog(ProfileTestSubject("link", "CMYK"), true), true);
    link->RunTest(0);
    const std::map<int32_t, int32_t> plain = {{6, 1}, {7, 1}, {13, 1}, {15, 1}, {18, 1}};
    EXPECT_EQ(link->Counts(), plain);
    EXPECT_EQ(link->calls[0], std::make_pair(7, -1));

    HLDataBase merged;
    merged.SetString("ProfileType", "MergeDeviceLink");
    HLObjectPtr<ProfileTestLog> merge(new ProfileTestLog(ProfileTestSubject("link", "CMYK", &merged), true), true);
    EXPECT_EQ(merge->GetStoredOptions().GetString("ProfileType"), "MergeDeviceLink");
    merge->GetOptions().SetBool("TestMergeDeviceLink", true);
    merge->RunTest(0);
    const std::map<int32_t, int32_t> expected = {{13, 1}, {15, 1}, {18, 1}, {22, 1}};
    EXPECT_EQ(merge->Counts(), expected);

    HLDataBase typed;
    typed.SetString("DLType", "2");
    HLObjectPtr<ProfileTestLog> other(new ProfileTestLog(ProfileTestSubject("link", "CMYK", &typed), true), true);
    other->RunTest(0);
    EXPECT_EQ(other->Counts().count(6), 0u);
    EXPECT_EQ(other->Counts().at(7), 1);
}

// A scratch colour folder and a fresh profile list for the end-profile lookup.
class HLICCProfileTestEndProfiles : public HLProfileListTest
{
};

// The save-ink test joins the selection of a link whose two end profiles are one file, which
// becomes the reference.
TEST_F(HLICCProfileTestEndProfiles, StandardSelectionOfALinkBetweenOneProfile)
{
    const std::string printer = HLWriteTestProfile(ColorFolder() + "/printer.icc", HLMakePrinterFixture().Get());
    HLWriteTestProfile(ColorFolder() + "/other.icc", HLMakePrinterFixture().Get());
    Manager();
    const struct
    {
        const char* source;
        const char* destination;
        const char (&pcs)[5];
        bool saveInk;
    } cases[] = {
        {"printer.icc", "/elsewhere/printer.icc", "CMYK", true},
        {"printer.icc", "other.icc", "CMYK", false},
        {"printer.icc", "missing.icc", "CMYK", false},
        {"printer.icc", "printer.icc", "RGB ", false},
    };
    for (const auto& c : cases) {
        HLDataBase stored;
        stored.SetString("SrcProfile", c.source);
        stored.SetString("DstProfile", c.destination);
        HLICCProfile* profile = ProfileTestSubject("link", "CMYK", &stored);
        profile->GetHeader()->pcs = HLICCSig(c.pcs);
        profile->GetHeader()->intent = 2;
        HLObjectPtr<ProfileTestLog> link(new ProfileTestLog(profile, true), true);
        link->RunTest(0);
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(link->Counts().count(14), c.saveInk ? 1u : 0u);
        if (!c.saveInk)
            continue;
        EXPECT_EQ(link->saveInkReference, printer);
        // Between the white point test and the purity test, with the header intent.
        const auto at = std::find(link->calls.begin(), link->calls.end(), std::make_pair(14, 2));
        ASSERT_NE(at, link->calls.end());
        EXPECT_EQ((at - 1)->first, 13);
        EXPECT_EQ((at + 1)->first, 15);
    }
}

TEST(HLICCProfileTest, EvaluateDifferencesAgainstTheLimits)
{
    HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(ProfileTestSubject("prtr", "CMYK"), true), true);
    HLMatrix a(3, 2, HLColorTypes::kLab), b(3, 2, HLColorTypes::kLab);
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t r = 0; r < 3; ++r)
            a.GetRef(r, j) = b.GetRef(r, j) = 0;
    a.GetRef(0, 0) = 50;
    b.GetRef(0, 0) = 51;  // distance 1
    a.GetRef(1, 1) = 3;   // distance 5
    a.GetRef(2, 1) = 4;
    const HLString key = test->BeginTest(1, 0);
    EXPECT_TRUE(test->EvaluateDifferences(a, b, 3, 5, key));
    HLTestResult results;
    test->GetResults(results);
    HLDataBase* record = results.GetTest(key);
    EXPECT_EQ(record->GetString("ResultText"), "3.0/5.0 (Avg/Max Lab)");
    EXPECT_EQ(record->GetString("Values/Average"), "3.00");
    EXPECT_EQ(record->GetString("Values/Maximum"), "5.00");
    EXPECT_EQ(record->GetString("Values/ColorSpace"), "Lab");
    EXPECT_TRUE(results.GetSuccess(key));
    EXPECT_FALSE(test->EvaluateDifferences(a, b, 2.99, 5, key));
    EXPECT_FALSE(test->EvaluateDifferences(a, b, 3, 4.99, key));
    test->GetResults(results);
    EXPECT_FALSE(results.GetSuccess(key));

    // Without a record only the verdict comes back; a distance that is no number fails.
    EXPECT_TRUE(test->EvaluateDifferences(a, b, 3, 5, "NoSuchRecord"));
    test->GetResults(results);
    EXPECT_EQ(results.GetTestCount(), 1);
    a.GetRef(0, 1) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(test->EvaluateDifferences(a, b, 1e9, 1e9, "NoSuchRecord"));
}

TEST(HLICCProfileTest, TestColoursByDataColourSpace)
{
    const int32_t it8 = HLGetPredefinedColorChart(HLPredefinedChartFromName("IT8.7-4"), nullptr).GetWidth();
    ASSERT_GT(it8, 0);
    HLObjectPtr<HLICCProfileTest> cmyk(new HLICCProfileTest(ProfileTestSubject("prtr", "CMYK"), true), true);
    EXPECT_EQ(cmyk->MakeTestColors().GetWidth(), it8);
    HLObjectPtr<HLICCProfileTest> rgb(new HLICCProfileTest(ProfileTestSubject("mntr", "RGB "), true), true);
    EXPECT_EQ(rgb->MakeTestColors().GetWidth(),
              HLGetPredefinedColorChart(HLPredefinedChartFromName("RGB-Large"), nullptr).GetWidth());

    HLObjectPtr<HLICCProfileTest> six(new HLICCProfileTest(ProfileTestSubject("prtr", "6CLR"), true), true);
    const HLMatrix colors = six->MakeTestColors();
    EXPECT_EQ(colors.GetHeight(), 6);
    EXPECT_EQ(colors.GetWidth(), 5000 + it8);
    // The random part begins with the cube's corners.
    double first = 0;
    for (int32_t c = 0; c < 6; ++c)
        first += std::fabs(colors.Get(c, 0)) + std::fabs(colors.Get(c, 1) - colors.Get(c, 0));
    EXPECT_GT(first, 0);
    for (int32_t j = 0; j < 64; ++j)
        for (int32_t c = 0; c < 6; ++c) {
            const double v = colors.Get(c, j);
            EXPECT_TRUE(v == HLColorTypeMin(colors.GetColorType(), c) || v == HLColorTypeMax(colors.GetColorType(), c))
                << j;
        }
}

TEST(HLICCProfileTest, StoredOptionsComeFromTheInfoTag)
{
    HLDataBase stored;
    stored.SetString("ProfileType", "Printer");
    stored.SetString("InkTotal", "300");
    HLObjectPtr<HLICCProfile> profile(ProfileTestSubject("prtr", "CMYK", &stored), true);
    EXPECT_EQ(HLGetStoredProfilerOption("InkTotal", profile.Get()), "300");
    EXPECT_EQ(HLGetStoredProfilerOption("Missing", profile.Get()), "");
    HLObjectPtr<HLICCProfileTest> test(new HLICCProfileTest(profile.Get(), false), true);
    EXPECT_EQ(profile->GetRefCount(), 2);
    EXPECT_EQ(test->GetStoredOptions().GetString("InkTotal"), "300");
    test = HLObjectPtr<HLICCProfileTest>();
    EXPECT_EQ(profile->GetRefCount(), 1);

    // Unreadable options leave the stored set empty.
    profile->AddTextTag(kHLICCInfoTag, "Alone");
    HLObjectPtr<HLICCProfileTest> unreadable(new HLICCProfileTest(profile.Get(), false), true);
    EXPECT_EQ(unreadable->GetStoredOptions().GetCount(), 0);
}
