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

HLVector ParseDeviceValue(const HLString& text)
{
    return HLParseColor(HLColorTypes::kDeviceClass, text, false);
}

HLString FormatDeviceValue(const HLVector& value)
{
    return HLFormatColor(value, "%.1f ", kHLFormatColorAppendName);
}

HLVector ParseCIEColor(const HLString& text)
{
    return HLParseColor(0, text, false);
}

// Removes the key when the value is the default, else writes the text.
void SetOrRemove(HLDataBase& db, const char* key, bool isDefault, const HLString& text)
{
    if (isDefault)
        db.Remove(key);
    else
        db.SetString(key, text);
}

HLString IntText(int32_t value)
{
    HLString text;
    return text.Format("%d", static_cast<int>(value));
}

}  // namespace HLSpotColorLocal

// ---- HLSpotColor -----------------------------------------------------------------------------

HLSpotColor::HLSpotColor()
{
    ResetFields();
}

HLSpotColor::HLSpotColor(const HLString& name, const HLVector& solidColor)
{
    ResetFields();
    name_ = name;
    measurements_.ElementAt(0).SetSolidColor(solidColor, false);
}

HLSpotColor::~HLSpotColor() = default;

void HLSpotColor::ResetFields()
{
    name_ = HLString();
    measurements_.RemoveAll();
    measurements_.SetGrowthStep(HLSpotColorLocal::kGrowthStep);
    measurements_.Add(HLSpotColorMeasurement());
    opacity_ = 0.0;
    isMarker_ = false;
    conversion_ = 1;
    type_ = -1;
    option_ = 0;
    activeChannels_ = -1;
    printingOrder_ = -1;
    clipLimit_ = -1.0;
    alias_ = library_ = dstValue_ = optimizedDstValue_ = deltaE2000_ = HLString();
    optimizedCIEColor_ = targetCIEColor_ = HLVector();
    isOutputColorant_ = false;
    loadedDstValue_ = loadedName_ = HLString();
    currentMeasurement_ = 0;
}

const HLString& HLSpotColor::SetName(const HLString& name)
{
    name_ = name;
    return name_;
}

HLVector HLSpotColor::GetDstValueVector() const
{
    return HLSpotColorLocal::ParseDeviceValue(dstValue_);
}

void HLSpotColor::SetDstValueVector(const HLVector& value)
{
    dstValue_ = HLSpotColorLocal::FormatDeviceValue(value);
}

void HLSpotColor::SetDstValueText(const HLString& text)
{
    dstValue_ = HLFormatColor(HLSpotColorLocal::ParseDeviceValue(text), "%.1f ", 0);
}

HLVector HLSpotColor::GetOptimizedDstValueVector() const
{
    return HLSpotColorLocal::ParseDeviceValue(optimizedDstValue_);
}

void HLSpotColor::SetOptimizedDstValueVector(const HLVector& value)
{
    optimizedDstValue_ = HLSpotColorLocal::FormatDeviceValue(value);
}

HLVector HLSpotColor::GetLoadedDstValueVector() const
{
    return HLSpotColorLocal::ParseDeviceValue(loadedDstValue_);
}

void HLSpotColor::SetDeltaE2000(double deltaE)
{
    if (deltaE < 0)
        deltaE2000_ = HLString();
    else
        deltaE2000_.Format("%.2f", deltaE);
}

double HLSpotColor::GetDeltaE2000() const
{
    return deltaE2000_.IsEmpty() ? -1.0 : deltaE2000_.ToDouble();
}

void HLSpotColor::RevertModification()
{
    dstValue_ = loadedDstValue_;
    name_ = loadedName_;
}

bool HLSpotColor::EqualSettings(const HLSpotColor& other) const
{
    return conversion_ == other.conversion_ && option_ == other.option_ &&
           activeChannels_ == other.activeChannels_ && printingOrder_ == other.printingOrder_ &&
           alias_ == other.alias_ && library_ == other.library_ && dstValue_ == other.dstValue_;
}

bool HLSpotColor::IsEqual(const HLSpotColor& other) const
{
    if (!HLEqualChannelNames(name_, other.name_) || !(opacity_ == other.opacity_) ||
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
                         HLStringHash37(name_ + dstValue_ + alias_ + library_ + settings);
    return static_cast<int32_t>(sum);
}

void HLSpotColor::Save(HLDataBase& db) const
{
    using namespace HLSpotColorLocal;
    HLString text;
    db.SetString("Name", name_);
    SetOrRemove(db, "Conversion", conversion_ == 1, IntText(conversion_));
    SetOrRemove(db, "Opacity", opacity_ == 0.0, text.Format("%.2f", opacity_));
    if (option_ == 0) {
        db.Remove("Option");
        db.Remove("Option2");
    } else if (option_ >= 5) {
        db.SetString("Option", "1");
        db.SetString("Option2", IntText(option_));
    } else {
        db.SetString("Option", IntText(option_));
        db.Remove("Option2");
    }
    SetOrRemove(db, "Library", library_.IsEmpty(), library_);
    SetOrRemove(db, "Alias", alias_.IsEmpty(), alias_);
    SetOrRemove(db, "DstValue", dstValue_.IsEmpty(), dstValue_);
    SetOrRemove(db, "OptimizedDstValue", optimizedDstValue_.IsEmpty(), optimizedDstValue_);
    SetOrRemove(db, "OptimizedCIEColor", optimizedCIEColor_.GetDim() < 1,
                HLFormatColor(optimizedCIEColor_, nullptr, kHLFormatColorAppendName));
    SetOrRemove(db, "TargetCIEColor", targetCIEColor_.GetDim() < 1,
                HLFormatColor(targetCIEColor_, nullptr, kHLFormatColorAppendName));
    SetOrRemove(db, "IsMarker", !isMarker_, "true");
    SetOrRemove(db, "Type", type_ == -1, IntText(type_));
    SetOrRemove(db, "ActiveChannels", activeChannels_ == -1, IntText(activeChannels_));
    SetOrRemove(db, "DeltaE2000", deltaE2000_.IsEmpty(), deltaE2000_);
    SetOrRemove(db, "PrintingOrder", printingOrder_ == -1, IntText(printingOrder_));
    if (clipLimit_ == -1.0)
        db.Remove("ClipLimit");
    else
        db.SetDouble("ClipLimit", clipLimit_, nullptr);
    // Only a set flag is written; a key the level holds already stays as it is.
    if (isOutputColorant_)
        db.SetString("IsOutputColorant", "true");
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
    bool hasOption2 = false;
    int32_t option2 = 0;
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLString& key = db.EntryAt(i).GetKey();
        const HLString& value = db.EntryAt(i).GetValue();
        if (key == "Name") {
            name_ = loadedName_ = value;
        } else if (key == "Conversion") {
            conversion_ = value.ToLong();
        } else if (key == "Opacity") {
            opacity_ = value.ToDouble();
            if (opacity_ > 1.0)
                opacity_ = 0.0;
        } else if (key == "Option") {
            option_ = value.ToLong();
        } else if (key == "Option2") {
            hasOption2 = true;
            option2 = value.ToLong();
        } else if (key == "Library") {
            library_ = value;
        } else if (key == "Alias") {
            alias_ = value;
        } else if (key == "DstValue") {
            dstValue_ = loadedDstValue_ = value;
        } else if (key == "OptimizedDstValue") {
            optimizedDstValue_ = value;
        } else if (key == "OptimizedCIEColor") {
            optimizedCIEColor_ = HLSpotColorLocal::ParseCIEColor(value);
        } else if (key == "TargetCIEColor") {
            targetCIEColor_ = HLSpotColorLocal::ParseCIEColor(value);
        } else if (key == "IsMarker") {
            isMarker_ = value.ToBool();
        } else if (key == "Type") {
            type_ = value.ToLong();
        } else if (key == "ActiveChannels") {
            activeChannels_ = value.ToLong();
        } else if (key == "DeltaE2000") {
            deltaE2000_ = value;
        } else if (key == "PrintingOrder") {
            printingOrder_ = value.ToLong();
        } else if (key == "ClipLimit") {
            clipLimit_ = value.ToDouble();
        } else if (key == "IsOutputColorant") {
            isOutputColorant_ = value.ToBool();
        }
    }
    if (hasOption2)
        option_ = option2;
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
