#include "Strandmere/Profiler/HLICCProfileTest.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"
#include "HLIO/HLFileServices.h"

namespace HLICCProfileTestLocal {

struct TestEntry
{
    const char* name;
    const char* key;
    const char* description;
};

// The spellings are those of the reports and the records; they are kept as they are.
constexpr TestEntry kTests[] = {
    {"Standard", "Standard", "Some automatically selected tests."},
    {"Integrity (PCS)", "IntegrityPCS", "In-Gamut Roundtrip test in Lab for the given rendering intent."},
    {"Integrity (DCS)", "IntegrityDCS",
     "Roundtrip test in device color space for the given rendering intent, without amiguities in the 4+ channels "
     "case."},
    {"Hue-Consitency", "HueConsitency", "Hue Consistency for the given rendering intent"},
    {"Precision (DCS-to-PCS)", "PrecisionDCS2PCS", "DCS to PCS with embedded measurement data (absolute colorimetric)"},
    {"Precision (PCS-to-DCS)", "PrecisionPCS2DCS", "PCS to DCS with embedded measurement data (absolute colorimetric)"},
    {"DeviceLink-Integrity (DCS)", "DeviceLinkIntegrityDCS",
     "Compares Device Link trafo with original source and destination profile for the given rendering intent. Makes "
     "sense only simple concatenations only."},
    {"DeviceLink-Integrity (PCS)", "DeviceLinkIntegrityPCS",
     "Compares Device Link trafo with original source and destination profile for the given rendering intent. The "
     "comparision is done in destination PCS."},
    {"Compare-Profiles (DCS-to-PCS)", "CompareProfilesDCS2PCS",
     "DCS to PCS trafo comparision of 2 profiles for the given rendering intent"},
    {"Compare-Profiles (PCS-to-DCS)", "CompareProfilesPCS2DCS",
     "PCS to DCS trafo comparision of 2 profiles for the given rendering intent"},
    {"BlackPoint (PCS-to-DCS)", "BlackPointPCS2DCS", "Lab-Black -> DCS for the given rendering intent"},
    {"BlackPoint (PCS-to-PCS)", "BlackPointPCS2PCS", "Lab-Black -> DCS -> Lab for the given rendering intent"},
    {"WhitePoint (PCS-to-DCS)", "WhitePointPCS2DCS", "Lab-White -> DCS for the given rendering intent"},
    {"WhitePoint (DCS-to-PCS)", "WhitePointDCS2PCS", "DCS-White -> Lab for the given rendering intent"},
    {"SaveInk", "SaveInk", "Save ink"},
    {"Device Link Purity", "DeviceLinkPurity", ""},
    {"Slope (DCS-to-PCS)", "SlopeDCS2PCS)",
     "Slope (DCS-to-PCS) calculates the slope when converting from DCS to PCS for the given rendering intent"},
    {"Slope (PCS-to-DCS)", "SlopePCS2DCS)",
     "Slope (PCS-to-DCS) calculates the slope when converting from PCS to DCS for the given rendering intent"},
    {"ICC Conformance", "ICCConformance", "Conformance to ICC profile format spec"},
    {"ColorantsA2B", "ColorantsA2B", ""},
    {"Gray Balance", "GrayBalance", "Gray Balance"},
    {"Gamut Volume", "GamutVolume", "Gamut Volume"},
    {"Merge Device Link", "MergeDeviceLink", ""},
};
constexpr int32_t kTestCount = static_cast<int32_t>(sizeof kTests / sizeof kTests[0]);
static_assert(kTestCount == 23, "the profile test table has 23 entries");

constexpr const char* kIntentNames[4] = {"perceptual", "relative colorimetric", "saturation", "absolute colorimetric"};
constexpr const char* kIntentKeys[4] = {"Perceptual", "RelativeColorimetric", "Saturation", "AbsoluteColorimetric"};
constexpr double kNoLimit = 1000000.0;
constexpr int32_t kRandomTestColors = 5000;

const TestEntry* Entry(int32_t index)
{
    return index >= 0 && index < kTestCount ? &kTests[index] : nullptr;
}

HLString Number(int32_t value)
{
    HLString text;
    text.Format("%ld", static_cast<long>(value));
    return text;
}

HLMatrix Chart(const char* name)
{
    return HLGetPredefinedColorChart(HLPredefinedChartFromName(name), nullptr);
}

}  // namespace HLICCProfileTestLocal

int32_t HLProfileTestCount()
{
    return HLICCProfileTestLocal::kTestCount;
}

HLString HLProfileTestName(int32_t index)
{
    const auto* entry = HLICCProfileTestLocal::Entry(index);
    return entry ? entry->name : "";
}

HLString HLProfileTestKey(int32_t index)
{
    const auto* entry = HLICCProfileTestLocal::Entry(index);
    return entry ? entry->key : "";
}

HLString HLProfileTestDescription(int32_t index)
{
    const auto* entry = HLICCProfileTestLocal::Entry(index);
    return entry ? entry->description : "";
}

int32_t HLFindProfileTest(const HLString& name)
{
    for (int32_t i = 0; i < HLICCProfileTestLocal::kTestCount; ++i)
        if (name == HLICCProfileTestLocal::kTests[i].name)
            return i;
    return -1;
}

HLString HLProfileTestNameWithIntent(int32_t index, int32_t intent)
{
    using namespace HLICCProfileTestLocal;
    HLString name = HLProfileTestName(index);
    if (intent >= 0 && intent < 4)
        name += HLString(" ") + kIntentNames[intent];
    else if (intent >= 0)
        name += HLString(" ") + Number(intent);
    return name;
}

HLString HLProfileTestKeyWithIntent(int32_t index, int32_t intent)
{
    using namespace HLICCProfileTestLocal;
    return HLProfileTestKey(index) + (intent >= 0 && intent < 4 ? HLString(kIntentKeys[intent]) : Number(intent));
}

int32_t HLIntentOfLutTag(uint32_t signature)
{
    if (signature == HLICCSig("A2B0") || signature == HLICCSig("B2A0"))
        return 0;
    if (signature == HLICCSig("A2B2") || signature == HLICCSig("B2A2"))
        return 2;
    return 1;
}

HLString HLGetStoredProfilerOption(const HLString& key, const HLICCProfile* profile)
{
    return HLReadProfileInfoTag(profile).GetString(key);
}

HLICCProfileTest::HLICCProfileTest(HLICCProfile* profile, bool adopt) : profile_(profile, adopt)
{
    try {
        stored_ = HLReadProfileInfoTag(profile);
    } catch (const HLError&) {
        stored_ = HLDataBase();
    }
}

HLICCProfileTest::~HLICCProfileTest() = default;

bool HLICCProfileTest::RunTest(int32_t index)
{
    ExecuteTest(index);
    return true;
}

void HLICCProfileTest::GetResults(HLTestResult& out)
{
    out = results_;
}

bool HLICCProfileTest::LastTestSucceeded()
{
    return lastTest_ >= 0;
}

// The colour-accuracy, point, colorant and conformance tests are in HLICCProfileTestAccuracy.cpp,
// the device-link tests in HLICCProfileTestLinks.cpp.

void HLICCProfileTest::SetLimit(const HLString& key, double value)
{
    options_.SetDouble(key, value);
}

void HLICCProfileTest::SetRenderingIntent(int32_t intent)
{
    intent_ = intent;
}

void HLICCProfileTest::SetReferenceProfile(const HLFileSpec& spec)
{
    referenceSpec_ = spec;
    reference_ = HLICCProfile();
    if (HLFileExists(spec))
        reference_.ReadFromFile(spec, 2);
}

HLMatrix HLICCProfileTest::GetOutputColors()
{
    return output_;
}

HLMatrix HLICCProfileTest::GetInputColors()
{
    return input_;
}

HLMatrix HLICCProfileTest::MakeTestColors()
{
    using namespace HLICCProfileTestLocal;
    using namespace HLColorTypes;
    const HLColorType type = HLNormalizeColorSpaceSignature(profile_->GetColorSpace());
    if (type == kCMY)
        return Chart("CMY-Large");
    if (type == kCMYK)
        return Chart("IT8.7-4");
    if (type == kGray)
        return Chart("ECI-Gray");
    if (type == kRGB)
        return Chart("RGB-Large");
    HLMatrix colors = HLGenerateRandomChart(type, kRandomTestColors, 1, 0, 0);
    if (HLColorTypeChannels(type) >= 4) {
        const HLMatrix it8 = HLColorConvertMatrix(type, Chart("IT8.7-4"));
        HLMatrix all(colors.GetHeight(), colors.GetWidth() + it8.GetWidth(), type);
        for (int32_t j = 0; j < colors.GetWidth(); ++j)
            all.SetCol(j, colors.GetCol(j));
        for (int32_t j = 0; j < it8.GetWidth(); ++j)
            all.SetCol(colors.GetWidth() + j, it8.GetCol(j));
        colors = all;
    }
    return colors;
}

void HLICCProfileTest::SetResultColors(const HLMatrix& input, const HLMatrix& output)
{
    input_ = input;
    output_ = output;
}

void HLICCProfileTest::ClearResultColors()
{
    input_ = HLMatrix();
    output_ = HLMatrix();
}

bool HLICCProfileTest::EvaluateDifferences(const HLMatrix& a, const HLMatrix& b, double averageLimit, double maxLimit,
                                           const HLString& key)
{
    const HLStatistic statistic = ColumnDistanceStatistic(a, b);
    const double mean = statistic.GetMean(), maximum = statistic.GetMax();
    // Comparisons with a NaN are false, so a mean or maximum that is no number fails.
    const bool success = mean <= averageLimit && maximum <= maxLimit;
    if (HLDataBase* record = results_.FindTest(key, false)) {
        const HLString space = HLColorSpaceName(a.GetColorType());
        record->SetDouble("Values/Average", mean, "%.2f");
        record->SetDouble("Values/Maximum", maximum, "%.2f");
        record->SetString("Values/ColorSpace", space);
        HLString text;
        text.Format("%.1f/%.1f (Avg/Max %s)", mean, maximum, space.GetCString());
        record->SetString("ResultText", text);
        record->SetBool("Success", success);
    }
    return success;
}

double HLICCProfileTest::Limit(const char* key) const
{
    return options_.GetDouble(key, HLICCProfileTestLocal::kNoLimit);
}

bool HLICCProfileTest::ExecuteTest(int32_t index)
{
    using namespace HLColorTypes;
    if (index < 0 || index >= HLICCProfileTestLocal::kTestCount)
        HLRaise(IndexError, nullptr, kSource, 110);
    const HLString description = profile_->GetDescription();
    results_.SetDescription(HLString("Profile: ") + description);
    const int32_t intent = intent_;
    bool outcome = false;
    switch (index) {
    case 0: outcome = TestStandard(); break;
    case 1: outcome = TestIntegrityPCS(intent, Limit("PCSIntegrityAverageLimit"), Limit("PCSIntegrityMaxLimit")); break;
    case 2: outcome = TestIntegrityDCS(intent, Limit("DCSIntegrityAverageLimit"), Limit("DCSIntegrityMaxLimit")); break;
    case 3: outcome = TestHueConsistency(kLCh, intent); break;
    case 4: outcome = TestPrecisionDCS2PCS(Limit("DCS2PCSAverageLimit"), Limit("DCS2PCSMaxLimit")); break;
    case 5:
        outcome = TestPrecisionPCS2DCS(Limit("PCS2DCSPrecisionAverageLimit"), Limit("PCS2DCSPrecisionMaxLimit"));
        break;
    case 6:
        outcome = TestDeviceLinkIntegrityDCS(intent, Limit("DLOutputDCSIntegrityAverageLimit"),
                                             Limit("DLOutputDCSIntegrityMaxLimit"));
        break;
    case 7:
        outcome =
            TestDeviceLinkIntegrityPCS(Limit("DLOutputPCSIntegrityAverageLimit"), Limit("DLOutputPCSIntegrityMaxLimit"));
        break;
    case 8:
    case 9: {
        outcome = TestCompareProfiles(index, intent);
        const HLString path = referenceSpec_.GetPath();
        const int32_t slash = path.ReverseFindChar('/');
        results_.SetDescription(HLString("Profiles: ") + description + ", " +
                                (slash >= 0 ? path.Mid(slash + 1) : path));
        break;
    }
    case 10: outcome = TestBlackPointPCS2DCS(intent); break;
    case 11: outcome = TestBlackPointPCS2PCS(intent); break;
    case 12: outcome = TestWhitePointPCS2DCS(intent); break;
    case 13: outcome = TestWhitePointDCS2PCS(intent); break;
    case 14: outcome = TestSaveInk(intent); break;
    case 15: outcome = TestDeviceLinkPurity(intent); break;
    case 16: outcome = TestSlope(intent, true); break;
    case 17: outcome = TestSlope(intent, false); break;
    case 18: outcome = TestICCConformance(); break;
    case 19: outcome = TestColorantsA2B(); break;
    case 20: outcome = false; break;
    case 21: outcome = TestGamutVolume(intent); break;
    case 22: outcome = TestMergeDeviceLink(); break;
    }
    lastTest_ = outcome ? index : -1;
    results_.SetName(HLProfileTestDescription(lastTest_));
    return outcome;
}

bool HLICCProfileTest::TestStandard()
{
    const uint32_t deviceClass = profile_->GetDeviceClass();
    const bool link = deviceClass == HLICCSig("link");
    const auto on = [this](const char* key, bool def = true) { return options_.GetBool(key, def); };
    const auto run = [this](int32_t index, int32_t intent) {
        SetRenderingIntent(intent);
        ExecuteTest(index);
    };
    const int32_t headerIntent = static_cast<int32_t>(profile_->GetHeader()->intent);
    const HLString storedType = stored_.GetString("ProfileType");

    if (on("TestDCSIntegrity") && (deviceClass == HLICCSig("prtr") || deviceClass == HLICCSig("mntr")))
        for (int32_t intent : {0, 1, 2})
            run(2, intent);
    if (on("TestPCSIntegrity") && !link)
        for (int32_t intent : {0, 1, 2})
            run(1, intent);
    if (on("TestDCS2PCS") && HLIsDeviceColorType(HLNormalizeColorSpaceSignature(profile_->GetColorSpace())) &&
        HLIsCIEColorType(profile_->GetPCS())) {
        try {
            run(4, 3);
        } catch (const HLError&) {
            // Profiles without usable measurement data still get the other tests.
        }
    }
    if (on("TestDLOutputPCSIntegrity") && link && storedType != "MergeDeviceLink")
        run(7, -1);
    if (on("TestDLOutputDCSIntegrity") && link && stored_.GetLong("DLType", 0) == 0 && storedType != "MergeDeviceLink")
        run(6, headerIntent);
    if (!link) {
        if (on("TestBlackPointPCS2DCS"))
            for (int32_t intent : {0, 1})
                run(10, intent);
        if (on("TestBlackPointPCS2PCS"))
            for (int32_t intent : {0, 1})
                run(11, intent);
        if (on("TestWhitePointPCS2DCS"))
            for (int32_t intent : {0, 1})
                run(12, intent);
    }
    if (on("TestWhitePointDCS2PCS")) {
        run(13, 0);
        if (!link)
            for (int32_t intent : {1, 3})
                run(13, intent);
    }
    // Saving ink is judged through the link's end profile, so only a link whose two ends are one
    // file gets the test.
    if (on("TestSaveInk") && link && profile_->GetColorSpace() == profile_->GetPCS()) {
        const HLString source = HLSameFileEndProfile(profile_.Get());
        if (!source.IsEmpty()) {
            SetReferenceProfile(HLFileSpec(source));
            run(14, headerIntent);
        }
    }
    if (on("TestDeviceLinkPurity") && link)
        run(15, headerIntent);
    if (on("TestMergeDeviceLink", false) && link)
        run(22, headerIntent);
    if (on("TestConformance"))
        ExecuteTest(18);
    return true;
}

HLString HLICCProfileTest::BeginTest(int32_t index, int32_t intent)
{
    using namespace HLICCProfileTestLocal;
    HLString key = HLProfileTestKey(index);
    HLObjectPtr<HLDataBase> record(new HLDataBase(), true);
    record->SetString("TagName", key);
    if (intent >= 0 && intent < 4) {
        record->SetString("RI", kIntentNames[intent]);
        key += kIntentKeys[intent];
    } else {
        record->SetString("RI", Number(intent));
        key += Number(intent);
    }
    record->SetString("Name", HLProfileTestNameWithIntent(index, intent));
    results_.SetTest(key, record.Get(), false);
    return key;
}
