// The reference output profile of a spot-colour or rule library: the profile, its two
// absolute-colorimetric transforms from the conversion cache, its device black, total ink and
// colour space. Both libraries take their profile and predict printed colours through it.
#pragma once
#include <cstdint>
#include <functional>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

// The error source of the reference-profile code.
constexpr const char* kHLSpotReferenceSource = "Source/HLColor/Spot/HLSpotReferenceProfile";

class HLDataBase;

class HLSpotReferenceProfile
{
public:
    // What Set did: nothing (same spec), dropped the profile (empty name), only stored the file spec
    // (missing file) or took a new profile.
    enum class Change { None, Cleared, Missing, Loaded };

    HLSpotReferenceProfile();
    ~HLSpotReferenceProfile();

    // The profile is read into a local object first: on a reading or building error nothing
    // changes, not even the file spec, so a retry reads again.
    Change Set(const HLFileSpec& spec);

    const HLFileSpec& GetSpec() const { return spec_; }
    HLICCProfile* GetProfile() const { return profile_.GetPtr(); }
    HLTrafo* GetDeviceToPCS() const { return deviceToPCS_.GetPtr(); }
    HLTrafo* GetPCSToDevice() const { return pcsToDevice_.GetPtr(); }
    const HLVector& GetDeviceBlack() const { return deviceBlack_; }
    double GetMaxInk() const { return maxInk_; }
    HLColorType GetColorSpace() const { return colorSpace_; }

    // The colour a device value prints, in Lab: a CIE value converted; a value of the device-to-PCS
    // transform's source type through it (paper-relative unless absolute); any other unchanged.
    HLVector Predict(const HLVector& value, bool absolute) const;
    // A CIE colour made relative to the paper the device-to-PCS transform prints, in Lab; the
    // colour as Lab without a transform.
    HLVector RelativeToPaper(const HLVector& color) const;

    // Reads every reference profile; tests replace it to count or fail reads. Null restores the
    // ordinary reader. The result carries one reference for the caller.
    using Reader = std::function<HLICCProfile*(const HLFileSpec&)>;
    static void SetReader(Reader reader);

private:
    HLFileSpec spec_;
    HLObjectPtr<HLICCProfile> profile_;
    HLObjectPtr<HLTrafo> deviceToPCS_;
    HLObjectPtr<HLTrafo> pcsToDevice_;
    HLVector deviceBlack_;
    double maxInk_ = 0.0;
    HLColorType colorSpace_ = 0;
};

// The file spec under which a library finds the profile stored as "RefProfile": only the last path
// component counts; it is looked for in the folder of the library's own file first (when one is
// given), else taken as it stands, relative to the current folder. Empty text gives an empty spec.
HLFileSpec HLSpotStoredRefProfileSpec(const HLString& stored, const HLString& libraryFolder);

// Spot-colour and rule libraries share the merge bits.
namespace HLSpotMergeFlags {
constexpr int32_t kKeepDuplicates = 1;
constexpr int32_t kNoDuplicateCheck = 2;
constexpr int32_t kReplaceDifferent = 4;
constexpr int32_t kCountOnly = 8;
}  // namespace HLSpotMergeFlags

// The progress of entry i of n: i / (n - 1), and 1 for a single entry.
double HLSpotLoadProgress(int32_t i, int32_t n);

// The file forms both libraries share. Saving: nothing when the library is unmodified and the file spec
// has no file name; a spec with a name becomes the library's file; without a file name nothing is
// written and the flag stays; a failed write leaves the old file and sets the flag again.
void HLSpotSaveLibraryFile(const HLFileSpec& spec, HLFileSpec& fileSpec, bool& modified,
                           const std::function<void(HLDataBase&)>& save);
// Loading reads the file (when the file spec has a name) and hands the database and the file's folder
// on; the file spec becomes the library's file in any case.
void HLSpotLoadLibraryFile(const HLFileSpec& spec, HLFileSpec& fileSpec,
                           const std::function<void(const HLDataBase&, const HLString&)>& load);
