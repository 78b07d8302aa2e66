#include "HLColor/Spot/HLSpotColorSettings.h"

#include "HLColor/HLColorText.h"
#include "HLColor/HLColors.h"
#include "HLData/HLDataBase.h"

namespace HLSpotColorSettingsLocal {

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

}  // namespace HLSpotColorSettingsLocal

HLVector HLSpotColorSettings::GetDstValueVector() const
{
    return HLSpotColorSettingsLocal::ParseDeviceValue(dstValue_);
}

void HLSpotColorSettings::SetDstValueVector(const HLVector& value)
{
    dstValue_ = HLSpotColorSettingsLocal::FormatDeviceValue(value);
}

void HLSpotColorSettings::SetDstValueText(const HLString& text)
{
    dstValue_ = HLFormatColor(HLSpotColorSettingsLocal::ParseDeviceValue(text), "%.1f ", 0);
}

HLVector HLSpotColorSettings::GetOptimizedDstValueVector() const
{
    return HLSpotColorSettingsLocal::ParseDeviceValue(optimizedDstValue_);
}

void HLSpotColorSettings::SetOptimizedDstValueVector(const HLVector& value)
{
    optimizedDstValue_ = HLSpotColorSettingsLocal::FormatDeviceValue(value);
}

HLVector HLSpotColorSettings::GetLoadedDstValueVector() const
{
    return HLSpotColorSettingsLocal::ParseDeviceValue(loadedDstValue_);
}

void HLSpotColorSettings::SetDeltaE2000(double deltaE)
{
    if (deltaE < 0)
        deltaE2000_ = HLString();
    else
        deltaE2000_.Format("%.2f", deltaE);
}

double HLSpotColorSettings::GetDeltaE2000() const
{
    return deltaE2000_.IsEmpty() ? -1.0 : deltaE2000_.ToDouble();
}

void HLSpotColorSettings::RevertModification()
{
    dstValue_ = loadedDstValue_;
    spotName_ = loadedName_;
}

bool HLSpotColorSettings::EqualSettings(const HLSpotColorSettings& other) const
{
    return conversion_ == other.conversion_ && option_ == other.option_ &&
           activeChannels_ == other.activeChannels_ && printingOrder_ == other.printingOrder_ &&
           alias_ == other.alias_ && library_ == other.library_ && dstValue_ == other.dstValue_;
}

void HLSpotColorSettings::SaveSettings(HLDataBase& db, const HLString* opacity, const bool* isMarker) const
{
    using namespace HLSpotColorSettingsLocal;
    db.SetString("Name", spotName_);
    SetOrRemove(db, "Conversion", conversion_ == 1, IntText(conversion_));
    if (opacity)
        SetOrRemove(db, "Opacity", opacity->IsEmpty(), *opacity);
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
    if (isMarker)
        SetOrRemove(db, "IsMarker", !*isMarker, "true");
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
}

void HLSpotColorSettings::LoadSettings(const HLDataBase& db)
{
    bool hasOption2 = false;
    int32_t option2 = 0;
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLString& key = db.EntryAt(i).GetKey();
        const HLString& value = db.EntryAt(i).GetValue();
        if (key == "Name") {
            spotName_ = loadedName_ = value;
        } else if (key == "Conversion") {
            conversion_ = value.ToLong();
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
            optimizedCIEColor_ = HLSpotColorSettingsLocal::ParseCIEColor(value);
        } else if (key == "TargetCIEColor") {
            targetCIEColor_ = HLSpotColorSettingsLocal::ParseCIEColor(value);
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
