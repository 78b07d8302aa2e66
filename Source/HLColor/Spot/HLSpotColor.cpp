#include "HLColor/Spot/HLSpotColor.h"

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLCore/HLEncryption.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"

namespace HLSpotColorLocal {

constexpr int32_t kGrowthStep = 10000;

}  // namespace HLSpotColorLocal

// ---- HLSpotColor -----------------------------------------------------------------------------

HLSpotColor::HLSpotColor()
{
    ResetFields();
}

HLSpotColor::HLSpotColor(const HLString& name, const HLVector& solidColor)
{
    ResetFields();
    spotName_ = name;
    measurements_.ElementAt(0).SetSolidColor(solidColor, false);
}

HLSpotColor::~HLSpotColor() = default;

void HLSpotColor::ResetFields()
{
    static_cast<HLSpotColorSettings&>(*this) = HLSpotColorSettings();
    measurements_.RemoveAll();
    measurements_.SetGrowthStep(HLSpotColorLocal::kGrowthStep);
    measurements_.Add(HLSpotColorMeasurement());
    opacity_ = 0.0;
    isMarker_ = false;
    currentMeasurement_ = 0;
}

const HLString& HLSpotColor::SetName(const HLString& name)
{
    spotName_ = name;
    return spotName_;
}

bool HLSpotColor::IsEqual(const HLSpotColor& other) const
{
    if (!HLEqualChannelNames(spotName_, other.spotName_) || !(opacity_ == other.opacity_) ||
        isMarker_ != other.isMarker_)
        return false;
    if (measurements_.GetCount() != other.measurements_.GetCount())
        return false;
    for (int32_t i = 0; i < measurements_.GetCount(); ++i)
        if (!measurements_.GetAt(i).IsEqual(other.measurements_.GetAt(i)))
            return false;
    return EqualSettings(other);
}

void HLSpotColor::AddMeasurement()
{
    measurements_.Add(HLSpotColorMeasurement());
}

HLSpotColorMeasurement& HLSpotColor::GetMeasurement(int32_t index)
{
    return measurements_.ElementAt(index == -1 ? currentMeasurement_ : index);
}

const HLSpotColorMeasurement& HLSpotColor::GetMeasurement(int32_t index) const
{
    return measurements_.GetAt(index == -1 ? currentMeasurement_ : index);
}

int32_t HLSpotColor::FindMeasurement(const HLString& backgroundName) const
{
    for (int32_t i = 0; i < measurements_.GetCount(); ++i)
        if (measurements_.GetAt(i).GetBackgroundName() == backgroundName)
            return i;
    return -1;
}

void HLSpotColor::SetSolidColor(const HLVector& color, bool adjust, int32_t index)
{
    GetMeasurement(index).SetSolidColor(color, adjust);
}

void HLSpotColor::SetColorAtTone(double tone, const HLVector& color, bool adjust, int32_t index)
{
    GetMeasurement(index).SetColorAtTone(tone, color, adjust);
}

void HLSpotColor::SetColorAt(int32_t toneIndex, const HLVector& color, bool adjust, int32_t index)
{
    GetMeasurement(index).SetColorAt(toneIndex, color, adjust);
}

void HLSpotColor::SetToneValue(int32_t toneIndex, double value, int32_t index)
{
    GetMeasurement(index).SetToneValue(toneIndex, value);
}

void HLSpotColor::SetBackgroundName(const HLString& name, int32_t index)
{
    GetMeasurement(index).SetBackgroundName(name);
}

void HLSpotColor::SetTemplateName(const HLString& name, int32_t index)
{
    GetMeasurement(index).SetTemplateName(name);
}

void HLSpotColor::RemoveTone(int32_t toneIndex, int32_t index)
{
    GetMeasurement(index).RemoveTone(toneIndex);
}

bool HLSpotColor::CanCalcOpacity() const
{
    if (measurements_.GetCount() < 2)
        return false;
    const HLSpotColorMeasurement& substrate = measurements_.GetAt(0);
    const HLSpotColorMeasurement& dark = measurements_.GetAt(1);
    return substrate.FindTone(100.0) >= 0 && dark.FindTone(0.0) >= 0 && dark.FindTone(100.0) >= 0;
}

double HLSpotColor::CalcOpacity() const
{
    if (!CanCalcOpacity())
        HLRaise(ArgErr, nullptr, kHLSpotColorSource, 1745);
    const HLSpotColorMeasurement& substrate = measurements_.GetAt(0);
    const HLSpotColorMeasurement& dark = measurements_.GetAt(1);
    const HLVector paper = substrate.FindTone(0.0) >= 0 ? substrate.GetColorAtTone(0.0) : HLMakeLabWhite();
    return HLCalcInkOpacity(substrate.GetColorAtTone(100.0), paper, dark.GetColorAtTone(0.0),
                            dark.GetColorAtTone(100.0));
}

int32_t HLSpotColor::GetDataHash() const
{
    uint32_t sum = HLStringHash37(dstValue_);
    for (int32_t i = 0; i < measurements_.GetCount(); ++i)
        sum += static_cast<uint32_t>(measurements_.GetAt(i).GetHash());
    return static_cast<int32_t>(sum);
}

int32_t HLSpotColor::GetHash() const
{
    HLString settings;
    settings.Format("%d %d %d %d %d", isMarker_ ? 1 : 0, static_cast<int>(activeChannels_),
                    static_cast<int>(option_), static_cast<int>(conversion_), static_cast<int>(printingOrder_));
    const uint32_t sum = static_cast<uint32_t>(GetDataHash()) +
                         HLStringHash37(spotName_ + dstValue_ + alias_ + library_ + settings);
    return static_cast<int32_t>(sum);
}

void HLSpotColor::Save(HLDataBase& db) const
{
    HLString opacity;
    if (opacity_ != 0.0)
        opacity.Format("%.2f", opacity_);
    SaveSettings(db, &opacity, &isMarker_);
    measurements_.GetAt(0).Save(db);
    // Removed for a single set, so a level saved over keeps no sets of an earlier colour.
    if (measurements_.GetCount() < 2) {
        db.Remove("Measurements");
        return;
    }
    HLObjectPtr<HLDataBase> sets(new HLDataBase(), true);
    db.SetSubDataBase("Measurements", sets.GetPtr(), false);
    HLString key;
    for (int32_t i = 1; i < measurements_.GetCount(); ++i)
        measurements_.GetAt(i).Save(*sets->GetSubDataBase(key.Format("%ld", static_cast<long>(i)), true));
}

void HLSpotColor::Load(const HLDataBase& db)
{
    ResetFields();
    measurements_.ElementAt(0).Load(db);
    if (const HLDataBase* sets = db.FindSubDataBase("Measurements")) {
        for (int32_t i = 0; i < sets->GetCount(); ++i) {
            if (const HLDataBase* set = sets->GetSubDataBaseAt(i)) {
                HLSpotColorMeasurement measurement;
                measurement.Load(*set);
                measurements_.Add(measurement);
            }
        }
    }
    LoadSettings(db);
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLString& key = db.EntryAt(i).GetKey();
        const HLString& value = db.EntryAt(i).GetValue();
        if (key == "Opacity") {
            opacity_ = value.ToDouble();
            if (opacity_ > 1.0)
                opacity_ = 0.0;
        } else if (key == "IsMarker") {
            isMarker_ = value.ToBool();
        }
    }
}

// ---- HLSpotColorEntry ------------------------------------------------------------------------

HLSpotColorEntry::HLSpotColorEntry(HLSpotColor* color, bool adopt) : color_(color, adopt)
{
}

HLSpotColorEntry::HLSpotColorEntry(HLDataBase* db, bool adopt) : color_(new HLSpotColor(), true)
{
    HLObjectPtr<HLDataBase> hold(db, adopt);
    if (db)
        color_->Load(*db);
}

HLSpotColorEntry::HLSpotColorEntry(const HLSpotColorEntry& other) : color_(other.color_)
{
    SetPendingData(other.GetPendingData(), false);
}

HLSpotColorEntry& HLSpotColorEntry::operator=(const HLSpotColorEntry& other)
{
    if (this != &other) {
        SetPendingData(other.GetPendingData(), false);
        color_ = other.color_;
    }
    return *this;
}

HLSpotColorEntry::~HLSpotColorEntry()
{
    ReleasePending();
}

void HLSpotColorEntry::ReleasePending()
{
    if (HLDataBase* db = pending_.exchange(nullptr, std::memory_order_acq_rel))
        db->Release();
}

void HLSpotColorEntry::SetPendingData(HLDataBase* db, bool adopt)
{
    if (db && !adopt)
        db->AddRef();
    ReleasePending();
    pending_.store(db, std::memory_order_release);
}

HLSpotColor& HLSpotColorEntry::Get(HLHandle mutex)
{
    // The unlocked check only sees a record gone once the colour holds its content.
    if (GetPendingData()) {
        HLMutexLock lock(mutex);
        if (GetPendingData())
            Resolve();
    }
    if (!color_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorSource, 1805);
    return *color_.GetPtr();
}

void HLSpotColorEntry::Resolve()
{
    HLDataBase* db = GetPendingData();
    if (!db)
        return;
    if (!color_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorSource, 1815);
    color_->Load(*db);
    ReleasePending();
}

bool HLSpotColorEntry::IsEqual(HLSpotColorEntry& other, HLHandle mutex)
{
    const HLDataBase* mine = GetPendingData();
    const HLDataBase* theirs = other.GetPendingData();
    if (mine && theirs)
        return mine->Equals(theirs, true);
    return Get(mutex).IsEqual(other.Get(mutex));
}

void HLSpotColorEntry::Save(HLDataBase& db) const
{
    if (const HLDataBase* pending = GetPendingData()) {
        db = *pending;
        return;
    }
    if (!color_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorSource, 1834);
    color_->Save(db);
}

HLString HLSpotColorEntry::GetName() const
{
    if (!color_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorSource, 1782);
    return color_->GetName();
}

int32_t HLSpotColorEntry::GetType() const
{
    if (!color_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorSource, 1790);
    return color_->GetType();
}
