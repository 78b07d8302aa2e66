#include "HLColor/Spot/HLSpotColorsLib.h"

#include <vector>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLProgress.h"
#include "HLIO/HLStream.h"

namespace HLSpotColorsLibLocal {

constexpr int32_t kGrowthStep = 10000;

// The device value of a colour's solid through the PCS-to-device transform; nothing is stored.
HLVector DeviceValueOfSolid(const HLSpotColor& color, HLTrafo* pcsToDevice)
{
    const HLVector solid = color.GetSolidColor(-1);
    if (!pcsToDevice)
        HLRaise(PtrInvalid, nullptr, kHLSpotReferenceSource, 240);
    // A solid kept as a spectrum enters the transform in its own PCS type.
    return pcsToDevice->DoTrafo(HLColorConvert(pcsToDevice->GetSrcType(), solid));
}

}  // namespace HLSpotColorsLibLocal

HLSpotColorsLib::HLSpotColorsLib()
{
    entries_.SetGrowthStep(HLSpotColorsLibLocal::kGrowthStep);
}

HLSpotColorsLib::~HLSpotColorsLib() = default;

HLSpotColor& HLSpotColorsLib::Resolve(int32_t position)
{
    return entries_.ElementAt(position).Get(lock_);
}

// ---- persistence -----------------------------------------------------------------------------

void HLSpotColorsLib::Save(HLDataBase& db)
{
    db.SetInfo("Type", "SpotColorsLib");
    db.SetInfo("Version", "2");
    db.SetString("RefProfile", reference_.GetSpec().GetFileName());
    HLString key;
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        if (HLDataBase* sub = db.GetSubDataBase(key.Format("%d", static_cast<int>(i)), true))
            entries_.GetAt(i).Save(*sub);
    modified_ = false;
}

void HLSpotColorsLib::Load(const HLDataBase& db, int32_t flags, int32_t position, int32_t* conflicts,
                           HLProgress* progress)
{
    Load(db, flags, position, conflicts, progress, HLString());
}

void HLSpotColorsLib::Load(const HLDataBase& db, int32_t flags, int32_t position, int32_t* conflicts,
                           HLProgress* progress, const HLString& folder)
{
    version_ = db.GetInfo("Type") == "SpotColorsLib" ? db.GetInfo("Version", "1").ToLong() : 1;
    if (!(flags & HLSpotMergeFlags::kCountOnly))
        SetRefProfile(HLSpotStoredRefProfileSpec(db.GetString("RefProfile"), folder));
    const int32_t n = db.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        if (progress)
            progress->SetProgress(HLSpotLoadProgress(i, n));
        const HLDataBase* sub = db.GetSubDataBaseAt(i);
        if (!sub)
            continue;
        HLObjectPtr<HLSpotColor> color(new HLSpotColor(), true);
        color->Load(*sub);
        const int32_t before = entries_.GetCount();
        MergeColor(HLSpotColorEntry(color.GetPtr(), false), flags, position, conflicts);
        if (position != -1 && entries_.GetCount() > before)
            ++position;
    }
}

void HLSpotColorsLib::SaveFile(const HLFileSpec& spec)
{
    HLSpotSaveLibraryFile(spec, fileSpec_, modified_, [this](HLDataBase& db) { Save(db); });
}

void HLSpotColorsLib::LoadFile(const HLFileSpec& spec, int32_t flags, int32_t* conflicts, HLProgress* progress)
{
    HLSpotLoadLibraryFile(spec, fileSpec_, [&](const HLDataBase& db, const HLString& folder) {
        Load(db, flags, -1, conflicts, progress, folder);
    });
}

HLStream& HLSpotColorsLib::Dump(HLStream& stream) const
{
    int32_t resolved = 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        resolved += entries_.GetAt(i).IsResolved() ? 1 : 0;
    HLString pending;
    if (resolved < entries_.GetCount())
        pending.Format(" (loaded %d)", static_cast<int>(resolved));
    HLStreamPrintf(&stream, "%s, %d spot colors%s, %s\n", GetName().GetCString(),
                   static_cast<int>(entries_.GetCount()), pending.GetCString(),
                   modified_ ? "modified" : "not modified");
    return stream;
}

// ---- search and access -----------------------------------------------------------------------

int32_t HLSpotColorsLib::FindColor(const HLString& name, int32_t type, int32_t matchMode, bool mustExist) const
{
    const int32_t n = entries_.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        const HLSpotColorEntry& entry = entries_.GetAt(i);
        if (HLSpotColor::TypeMatches(entry.GetType(), type) && HLEqualChannelNames(entry.GetName(), name))
            return i;
    }
    if (matchMode == 1 || matchMode == 2) {
        for (int32_t i = 0; i < n; ++i) {
            const HLSpotColorEntry& entry = entries_.GetAt(i);
            if (!HLSpotColor::TypeMatches(entry.GetType(), type))
                continue;
            const bool match = matchMode == 1 ? HLEqualChannelNames(entry.GetName(), name, true)
                                              : HLEqualChannelNames(name, entry.GetName(), true);
            if (match)
                return i;
        }
    }
    if (mustExist)
        HLRaise(SpotColorNotFound, name.GetCString(), nullptr, 0);
    return -1;
}

bool HLSpotColorsLib::Contains(const HLString& name, int32_t type, int32_t matchMode, bool mustExist) const
{
    return FindColor(name, type, matchMode, mustExist) >= 0;
}

HLSpotColor* HLSpotColorsLib::GetColorConst(int32_t position)
{
    return &Resolve(position);
}

HLSpotColor* HLSpotColorsLib::GetColor(int32_t position)
{
    modified_ = true;
    return GetColorConst(position);
}

HLSpotColor* HLSpotColorsLib::GetColorByName(const HLString& name, int32_t type, int32_t matchMode)
{
    return GetColorConst(FindColor(name, type, matchMode, true));
}

HLVector HLSpotColorsLib::GetSolidColor(int32_t position)
{
    return Resolve(position).GetSolidColor(-1);
}

int32_t HLSpotColorsLib::ResolveAll()
{
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        Resolve(i);
    return entries_.GetCount();
}

// ---- changes ---------------------------------------------------------------------------------

void HLSpotColorsLib::AddColor(const HLSpotColor& color)
{
    InsertColor(entries_.GetCount(), color);
}

void HLSpotColorsLib::AdoptColor(HLSpotColor* color)
{
    InsertAdoptedColor(entries_.GetCount(), color);
}

void HLSpotColorsLib::AddEntry(const HLSpotColorEntry& entry)
{
    InsertEntry(entries_.GetCount(), entry);
}

void HLSpotColorsLib::InsertColor(int32_t position, const HLSpotColor& color)
{
    InsertAdoptedColor(position, new HLSpotColor(color));
}

void HLSpotColorsLib::InsertEntry(int32_t position, const HLSpotColorEntry& entry)
{
    entries_.InsertAt(position, entry);
    modified_ = true;
}

void HLSpotColorsLib::InsertAdoptedColor(int32_t position, HLSpotColor* color)
{
    // The entry owns the reference from here, also when the position is refused.
    InsertEntry(position, HLSpotColorEntry(color, true));
}

void HLSpotColorsLib::RemoveAt(int32_t position)
{
    modified_ = true;
    if (position >= 0 && position < entries_.GetCount())
        entries_.RemoveAt(position);
}

void HLSpotColorsLib::RemoveAll()
{
    entries_.RemoveAll();
    modified_ = true;
}

void HLSpotColorsLib::MergeColor(const HLSpotColorEntry& entry, int32_t flags, int32_t position, int32_t* conflicts)
{
    using namespace HLSpotMergeFlags;
    const bool countOnly = (flags & kCountOnly) != 0;
    if (flags & kNoDuplicateCheck) {
        if (!countOnly)
            AddEntry(entry);
        return;
    }
    // The Type is asked first, so an entry without a colour is reported as such.
    const int32_t type = entry.GetType();
    const int32_t found = FindColor(entry.GetName(), type, 0, false);
    if (found < 0) {
        if (!countOnly)
            AddEntry(entry);
        return;
    }
    HLSpotColorEntry incoming(entry);
    if (entries_.ElementAt(found).IsEqual(incoming, lock_))
        return;
    if (flags & kKeepDuplicates) {
        if (!countOnly)
            InsertEntry(position == -1 ? entries_.GetCount() : position, entry);
        return;
    }
    if (conflicts)
        ++*conflicts;
    if ((flags & kReplaceDifferent) && !countOnly) {
        entries_.ElementAt(found) = entry;
        modified_ = true;
    }
}

int32_t HLSpotColorsLib::InsertLibrary(int32_t position, HLSpotColorsLib& other)
{
    // Copied first, so that a library may insert itself.
    std::vector<HLSpotColor> colors;
    colors.reserve(static_cast<size_t>(other.GetCount()));
    for (int32_t i = 0; i < other.GetCount(); ++i)
        colors.push_back(other.Resolve(i));
    for (size_t i = 0; i < colors.size(); ++i)
        InsertColor(position + static_cast<int32_t>(i), colors[i]);
    return static_cast<int32_t>(colors.size());
}

void HLSpotColorsLib::RenameColor(int32_t position, const HLString& name)
{
    modified_ = true;
    Resolve(position).SetName(name);
}

void HLSpotColorsLib::SetSolidColor(const HLString& name, int32_t type, const HLVector& color, bool adjustSpectrum)
{
    const int32_t found = FindColor(name, type, 0, false);
    if (found >= 0)
        SetSolidColor(found, color, adjustSpectrum);
    else
        AddColor(HLSpotColor(name, color));
}

void HLSpotColorsLib::SetSolidColor(int32_t position, const HLVector& color, bool adjustSpectrum)
{
    modified_ = true;
    HLSpotColorMeasurement& set = Resolve(position).GetMeasurement(-1);
    set.SetColorAt(set.FindOrInsertTone(100.0), color, adjustSpectrum);
}

void HLSpotColorsLib::AssignPrintingOrder()
{
    ResolveAll();
    int32_t counter = 1;
    const int32_t n = entries_.GetCount();
    for (int32_t a = 0; a < n; ++a) {
        HLSpotColor& color = Resolve(a);
        const HLString name = color.GetName();
        int32_t order = -1;
        for (int32_t b = 0; b < a && order < 0; ++b)
            if (Resolve(b).GetName() == name)
                order = Resolve(b).GetPrintingOrder();
        color.SetPrintingOrder(order < 0 ? counter++ : order);
    }
    modified_ = true;
}

// ---- reference profile -----------------------------------------------------------------------

void HLSpotColorsLib::SetRefProfile(const HLFileSpec& spec)
{
    if (reference_.Set(spec) != HLSpotReferenceProfile::Change::Loaded || entries_.IsEmpty())
        return;
    if (Resolve(0).GetDstValueVector().GetColorType() == reference_.GetColorSpace())
        return;
    ConvertToReferenceSpace();
}

void HLSpotColorsLib::ConvertToReferenceSpace()
{
    // Every new value is computed before any colour changes, so an error leaves them all.
    const HLColorType space = reference_.GetColorSpace();
    const int32_t n = entries_.GetCount();
    std::vector<HLVector> values;
    std::vector<bool> fromSolid;
    values.reserve(static_cast<size_t>(n));
    fromSolid.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const HLSpotColor& color = Resolve(i);
        const HLVector loaded = color.GetLoadedDstValueVector();
        fromSolid.push_back(loaded.GetDim() < 1);
        values.push_back(fromSolid.back()
                             ? HLSpotColorsLibLocal::DeviceValueOfSolid(color, reference_.GetPCSToDevice())
                             : HLColorConvert(space, loaded));
    }
    for (int32_t i = 0; i < n; ++i) {
        HLSpotColor* color = GetColor(i);
        color->SetDstValueVector(values[static_cast<size_t>(i)]);
        if (fromSolid[static_cast<size_t>(i)])
            color->SetLoadedDstValue(color->GetDstValue());
    }
}

HLVector HLSpotColorsLib::GetDeviceValue(int32_t position)
{
    if (!reference_.GetProfile())
        return HLVector();
    modified_ = true;
    HLSpotColor& color = Resolve(position);
    const HLVector device = HLSpotColorsLibLocal::DeviceValueOfSolid(color, reference_.GetPCSToDevice());
    if (color.GetDstValueVector().GetDim() < 1)
        color.SetDstValueVector(device);
    return device;
}

HLString HLSpotColorsLib::GetDeviceValueText(int32_t position)
{
    return GetDeviceValue(position).ToString("%.1f", " ");
}

HLVector HLSpotColorsLib::PredictColor(const HLSpotColor* color, bool absolute) const
{
    if (!color)
        return HLVector();
    const HLVector value =
        color->GetConversion() == 1 ? color->GetOptimizedDstValueVector() : color->GetDstValueVector();
    return reference_.Predict(value, absolute);
}
