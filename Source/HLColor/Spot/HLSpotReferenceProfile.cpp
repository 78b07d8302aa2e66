/*
 * Reads a reference profile, keeps its two absolute-colorimetric transforms and uses them to
 * predict in Lab what a device value prints. Set supplies the state that Predict and
 * RelativeToPaper work from; until it has loaded a profile, Predict hands device values back and
 * RelativeToPaper only converts to Lab. The free functions at the end resolve a stored profile
 * name and wrap the reading and writing of a library file around callbacks that handle its
 * content.
 */
#include "HLColor/Spot/HLSpotReferenceProfile.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileServices.h"

namespace HLSpotReferenceLocal {

// All reference conversions are absolute colorimetric.
constexpr int32_t kAbsoluteIntent = 3;
constexpr int32_t kReadEverything = 2;

HLSpotReferenceProfile::Reader& CustomReader()
{
    // Constructed on first use, so a reader can be set even during static initialisation. An empty
    // function tests false and selects the ordinary reader.
    static HLSpotReferenceProfile::Reader reader;
    return reader;
}

HLICCProfile* ReadProfile(const HLFileSpec& spec)
{
    if (const HLSpotReferenceProfile::Reader& reader = CustomReader())
        return reader(spec);
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, kReadEverything);
    // The local pointer drops its own reference on return; this extra one keeps the profile alive
    // for the caller.
    profile->AddRef();
    return profile.GetPtr();
}

}  // namespace HLSpotReferenceLocal

HLSpotReferenceProfile::HLSpotReferenceProfile() = default;
HLSpotReferenceProfile::~HLSpotReferenceProfile() = default;

void HLSpotReferenceProfile::SetReader(Reader reader)
{
    HLSpotReferenceLocal::CustomReader() = std::move(reader);
}

HLSpotReferenceProfile::Change HLSpotReferenceProfile::Set(const HLFileSpec& spec)
{
    using namespace HLSpotReferenceLocal;
    // Compared before any file access, so setting the same spec again costs no read.
    if (spec == spec_)
        return Change::None;
    if (!spec.HasFileName()) {
        spec_ = spec;
        profile_ = HLObjectPtr<HLICCProfile>();
        deviceToPCS_ = HLObjectPtr<HLTrafo>();
        pcsToDevice_ = HLObjectPtr<HLTrafo>();
        colorSpace_ = 0;
        return Change::Cleared;
    }
    if (!HLFileExists(spec)) {
        // Kept so that a save writes the name back on a machine that lacks the profile.
        spec_ = spec;
        return Change::Missing;
    }
    HLObjectPtr<HLICCProfile> profile(ReadProfile(spec), true);
    if (!profile.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotReferenceSource, 60);
    HLTrafoCacheMgr* cache = HLTrafoCacheMgr::GetInstance();
    HLObjectPtr<HLTrafo> toPCS(cache->GetDeviceToPCSTrafo(profile.GetPtr(), kAbsoluteIntent, 0, 0), true);
    HLObjectPtr<HLTrafo> toDevice;
    const bool labSpace = profile->GetColorSpace() == HLColorTypes::kLab;
    try {
        toDevice = HLObjectPtr<HLTrafo>(cache->GetPCSToDeviceTrafo(profile.GetPtr(), kAbsoluteIntent), true);
    } catch (const HLError&) {
        // A Lab profile often has no way back from the PCS; its colours are only predicted.
        if (!labSpace)
            throw;
    }
    double maxInk = 0.0;
    HLVector black;
    // False only for a Lab profile without a way back, since any other profile has already
    // rethrown. Such a profile keeps an empty black and a maximum ink of 0.
    if (toDevice.IsValid() || !labSpace)
        black = profile->GetDeviceBlack(kAbsoluteIntent, &maxInk);
    spec_ = spec;
    profile_ = profile;
    deviceToPCS_ = toPCS;
    pcsToDevice_ = toDevice;
    deviceBlack_ = black;
    maxInk_ = maxInk;
    colorSpace_ = profile->GetColorSpace();
    return Change::Loaded;
}

HLVector HLSpotReferenceProfile::Predict(const HLVector& value, bool absolute) const
{
    using namespace HLColorTypes;
    const HLColorType type = value.GetColorType();
    // A CIE value is taken as already measured: the absolute flag has no effect on it.
    if (HLIsCIEColorType(type))
        return HLColorConvert(kLab, value);
    // The value comes back in its own colour space, so a caller must check the type before reading
    // it as Lab.
    if (!deviceToPCS_.IsValid() || deviceToPCS_->GetSrcType() != type)
        return value;
    const HLVector printed = deviceToPCS_->DoTrafo(value);
    return absolute ? HLColorConvert(kLab, printed) : RelativeToPaper(printed);
}

HLVector HLSpotReferenceProfile::RelativeToPaper(const HLVector& color) const
{
    using namespace HLColorTypes;
    if (!deviceToPCS_.IsValid())
        return HLColorConvert(kLab, color);
    // Paper is the device white sent through the same transform, so a colour equal to it comes out
    // as Lab white.
    const HLVector paper = HLColorConvert(kLab, deviceToPCS_->DoTrafo(HLWhiteOfType(deviceToPCS_->GetSrcType())));
    HLObjectPtr<HLXYZTrafoBase> toRelative(HLMakeXYZRenderingTrafo(1, 0), true);
    if (!toRelative.IsValid())
        HLRaise(MemFullErr, nullptr, kHLSpotReferenceSource, 101);
    toRelative->SetSrcWhite(paper);
    toRelative->SetDstWhite(HLMakeLabWhite());
    return HLColorConvert(kLab, toRelative->DoTrafo(color));
}

HLFileSpec HLSpotStoredRefProfileSpec(const HLString& stored, const HLString& libraryFolder)
{
    if (stored.IsEmpty())
        return HLFileSpec();
    // A stored "/a/b/Press.icc" is reduced to "Press.icc", so a path from another machine still
    // resolves beside the library.
    const HLString name = HLFileSpec(stored).GetFileName();
    if (name.IsEmpty())
        return HLFileSpec();
    if (!libraryFolder.IsEmpty()) {
        HLFileSpec beside;
        beside.SetPathIn(libraryFolder, name);
        if (HLFileExists(beside))
            return beside;
    }
    return HLFileSpec(name);
}

double HLSpotLoadProgress(int32_t i, int32_t n)
{
    // For n = 5, entries 0, 2 and 4 give 0, 0.5 and 1. The cast prevents integer division.
    return n > 1 ? static_cast<double>(i) / (n - 1) : 1.0;
}

void HLSpotSaveLibraryFile(const HLFileSpec& spec, HLFileSpec& fileSpec, bool& modified,
                           const std::function<void(HLDataBase&)>& save)
{
    // A named spec is written even when nothing changed, which lets an unmodified library be saved
    // to another file.
    if (!modified && !spec.HasFileName())
        return;
    if (spec.HasFileName())
        fileSpec = spec;
    if (!fileSpec.HasFileName())
        return;
    HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
    try {
        save(*db);
        db->WriteFile(fileSpec);
    } catch (...) {
        // Saving into the database cleared the flag before the write that failed.
        modified = true;
        throw;
    }
}

void HLSpotLoadLibraryFile(const HLFileSpec& spec, HLFileSpec& fileSpec,
                           const std::function<void(const HLDataBase&, const HLString&)>& load)
{
    if (spec.HasFileName()) {
        HLObjectPtr<HLDataBase> db(new HLDataBase(), true);
        db->ReadFile(spec);
        load(*db, spec.GetFolder());
    }
    // Assigned last, so a failed read or load keeps the previous file; an empty spec detaches the
    // library from its file.
    fileSpec = spec;
}
