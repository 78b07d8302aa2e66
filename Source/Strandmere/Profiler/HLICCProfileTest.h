// Quality tests of one ICC profile: a fixed table of 23 tests, run by index, recording their
// outcome in a test result; the "Standard" selection picks the tests that suit the profile's
// class. Limits and switches come from an options database, the profiler options the profile
// was made with from its 'Info' tag.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "HLTools/HLTestResult.h"

// The test table; an index outside 0-22 gives empty texts.
int32_t HLProfileTestCount();
HLString HLProfileTestName(int32_t index);
HLString HLProfileTestKey(int32_t index);
HLString HLProfileTestDescription(int32_t index);
// The first index whose display name is the text exactly, else -1.
int32_t HLFindProfileTest(const HLString& name);
// The display name with " perceptual" ... " absolute colorimetric", " " and the number for
// another intent of 0 or more, nothing for a negative one.
HLString HLProfileTestNameWithIntent(int32_t index, int32_t intent);
// The key with "Perceptual" ... "AbsoluteColorimetric", else the intent's number.
HLString HLProfileTestKeyWithIntent(int32_t index, int32_t intent);
// 0 for 'A2B0' and 'B2A0', 2 for 'A2B2' and 'B2A2', 1 for every other signature.
int32_t HLIntentOfLutTag(uint32_t signature);
// The value of the key in the profile's 'Info' options, read afresh; empty when missing.
HLString HLGetStoredProfilerOption(const HLString& key, const HLICCProfile* profile);
// The source profile file of a device link whose source and destination profiles are found and
// have one file name; empty otherwise.
HLString HLSameFileEndProfile(const HLICCProfile* link);
// "YES" without a worst sample or below a deviation of 0.01, else "NO (maximum deviation: ..."
// with the worst input colour's values.
HLString FormatPreservationVerdict(double deviation, int32_t worstSample, const HLMatrix& inputs);

class HLICCProfileTest : public HLObject
{
public:
    static constexpr const char* kSource = "HLICCProfileTest";

    // Without adopt the test adds a reference of its own. Options in the profile's 'Info' tag
    // that cannot be read leave the stored options empty.
    HLICCProfileTest(HLICCProfile* profile, bool adopt);
    HLICCProfileTest(const HLICCProfileTest&) = delete;
    HLICCProfileTest& operator=(const HLICCProfileTest&) = delete;
    ~HLICCProfileTest() override;

    HL_DECLARE_CLASS(HLICCProfileTest, HLObject)

    // Runs the test of the index; every error passes to the caller.
    virtual bool RunTest(int32_t index);
    virtual void GetResults(HLTestResult& out);
    virtual bool LastTestSucceeded();

    // The tests of the table. The save-ink and purity tests answer false: their verdicts are in
    // their records.
    virtual bool TestIntegrityDCS(int32_t intent, double averageLimit, double maxLimit);
    virtual bool TestIntegrityPCS(int32_t intent, double averageLimit, double maxLimit);
    virtual bool TestHueConsistency(HLColorType type, int32_t intent);
    virtual bool TestPrecisionDCS2PCS(double averageLimit, double maxLimit);
    virtual bool CompareWithMeasurements(const HLMatrix& device, const HLMatrix& measured, int32_t intent,
                                         double averageLimit, double maxLimit);
    virtual bool TestPrecisionPCS2DCS(double averageLimit, double maxLimit);
    virtual bool TestBlackPointPCS2DCS(int32_t intent);
    virtual bool TestBlackPointPCS2PCS(int32_t intent);
    virtual bool TestWhitePointPCS2DCS(int32_t intent);
    virtual bool TestWhitePointDCS2PCS(int32_t intent);
    virtual bool TestGamutVolume(int32_t intent);
    virtual bool TestMergeDeviceLink();
    virtual bool TestDeviceLinkIntegrityDCS(int32_t intent, double averageLimit, double maxLimit);
    virtual bool TestDeviceLinkIntegrityPCS(double averageLimit, double maxLimit);
    virtual bool TestSaveInk(int32_t intent);
    virtual bool TestDeviceLinkPurity(int32_t intent);
    virtual bool TestSlope(int32_t intent, bool deviceToPCS);
    virtual bool TestICCConformance();
    virtual bool TestColorantsA2B();
    virtual bool TestCompareAllIntents();

    // "%f" with trailing zeros trimmed.
    virtual void SetLimit(const HLString& key, double value);
    virtual void SetRenderingIntent(int32_t intent);
    // Reads the profile (all tags) when the file exists, else the reference becomes empty.
    virtual void SetReferenceProfile(const HLFileSpec& spec);
    virtual HLMatrix GetOutputColors();
    virtual HLMatrix GetInputColors();
    // Test colours by the profile's data colour space: predefined charts for CMY, CMYK, gray and
    // RGB, else 5000 random colours from the cube's corners on (and "IT8.7-4" converted behind
    // them for four channels or more).
    virtual HLMatrix MakeTestColors();
    virtual void SetResultColors(const HLMatrix& input, const HLMatrix& output);
    virtual void ClearResultColors();
    // Mean and maximum of the column distances against the limits (a NaN fails); the record of
    // the key, when there is one, receives the numbers and the verdict.
    virtual bool EvaluateDifferences(const HLMatrix& a, const HLMatrix& b, double averageLimit, double maxLimit,
                                     const HLString& key);
    // IndexError outside 0-22, before anything changes.
    virtual bool ExecuteTest(int32_t index);
    virtual bool TestStandard();
    virtual bool TestCompareProfiles(int32_t index, int32_t intent);
    // A new record for the test and intent under "Tests/" and its key; returns the key.
    virtual HLString BeginTest(int32_t index, int32_t intent);

    void SetFix(bool fix) { fix_ = fix; }
    int32_t GetRenderingIntent() const { return intent_; }
    HLDataBase& GetOptions() { return options_; }
    const HLDataBase& GetStoredOptions() const { return stored_; }

protected:
    double Limit(const char* key) const;

    HLObjectPtr<HLICCProfile> profile_;
    HLICCProfile reference_;
    HLFileSpec referenceSpec_;
    HLDataBase options_;
    HLTestResult results_;
    int32_t intent_ = 1;
    HLMatrix output_;
    HLMatrix input_;
    HLDataBase stored_;
    bool fix_ = false;
    int32_t lastTest_ = -1;
};
