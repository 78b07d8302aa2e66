// The conversion settings that spot colours and spot-colour rules share: name, conversion method
// and option, kind, channels, printing order, clip limit, alias, library, device values, target
// and optimised colours, and the name and device value as last loaded. Both store them under the
// same keys with the same value formats.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"

class HLDataBase;

class HLSpotColorSettings
{
public:
    int32_t GetConversion() const { return conversion_; }
    void SetConversion(int32_t conversion) { conversion_ = conversion; }
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    int32_t GetOption() const { return option_; }
    void SetOption(int32_t option) { option_ = option; }
    int32_t GetActiveChannels() const { return activeChannels_; }
    void SetActiveChannels(int32_t channels) { activeChannels_ = channels; }
    int32_t GetPrintingOrder() const { return printingOrder_; }
    void SetPrintingOrder(int32_t order) { printingOrder_ = order; }
    double GetClipLimit() const { return clipLimit_; }
    void SetClipLimit(double limit) { clipLimit_ = limit; }
    HLString GetAlias() const { return alias_; }
    void SetAlias(const HLString& alias) { alias_ = alias; }
    HLString GetLibrary() const { return library_; }
    void SetLibrary(const HLString& library) { library_ = library; }
    HLString GetDstValue() const { return dstValue_; }
    void SetDstValue(const HLString& value) { dstValue_ = value; }
    HLString GetOptimizedDstValue() const { return optimizedDstValue_; }
    void SetOptimizedDstValue(const HLString& value) { optimizedDstValue_ = value; }
    HLVector GetOptimizedCIEColor() const { return optimizedCIEColor_; }
    void SetOptimizedCIEColor(const HLVector& color) { optimizedCIEColor_ = color; }
    HLVector GetTargetCIEColor() const { return targetCIEColor_; }
    void SetTargetCIEColor(const HLVector& color) { targetCIEColor_ = color; }
    bool GetIsOutputColorant() const { return isOutputColorant_; }
    void SetIsOutputColorant(bool colorant) { isOutputColorant_ = colorant; }
    HLString GetLoadedDstValue() const { return loadedDstValue_; }
    void SetLoadedDstValue(const HLString& value) { loadedDstValue_ = value; }
    HLString GetLoadedName() const { return loadedName_; }
    void SetLoadedName(const HLString& name) { loadedName_ = name; }

    // The alias when there is one, else the name.
    HLString GetDisplayName() const { return alias_.IsEmpty() ? spotName_ : alias_; }
    // Device values as text: "%.1f " per value and the type's name ("100.0 0.0 0.0 0.0 CMYK");
    // read as a device colour, whose type a type name in the text or else the count decides.
    HLVector GetDstValueVector() const;
    void SetDstValueVector(const HLVector& value);
    // The text read as a device colour and written again without the type name.
    void SetDstValueText(const HLString& text);
    HLVector GetOptimizedDstValueVector() const;
    void SetOptimizedDstValueVector(const HLVector& value);
    HLVector GetLoadedDstValueVector() const;
    // "%.2f", or empty for a negative difference; -1 when empty.
    void SetDeltaE2000(double deltaE);
    double GetDeltaE2000() const;
    bool HasDeltaE2000() const { return !deltaE2000_.IsEmpty(); }
    // The name or the device value differs from what was last loaded.
    bool IsModified() const { return dstValue_ != loadedDstValue_ || spotName_ != loadedName_; }
    void RevertModification();
    // Conversion, option, channels, printing order, alias, library and device value are equal.
    bool EqualSettings(const HLSpotColorSettings& other) const;
    // Type -1 matches every type.
    static bool TypeMatches(int32_t a, int32_t b) { return a == -1 || b == -1 || a == b; }

protected:
    // The keys in file order; a spot colour passes its opacity text and marker flag, which take
    // their places among them (null: neither key is touched).
    void SaveSettings(HLDataBase& db, const HLString* opacity, const bool* isMarker) const;
    // Every key of the level that names a setting, "Option2" last; other keys are left alone.
    void LoadSettings(const HLDataBase& db);

    HLString spotName_;
    int32_t conversion_ = 1;
    int32_t type_ = -1;
    int32_t option_ = 0;
    int32_t activeChannels_ = -1;
    int32_t printingOrder_ = -1;
    double clipLimit_ = -1.0;
    HLString alias_;
    HLString library_;
    HLString dstValue_;
    HLString optimizedDstValue_;
    HLString deltaE2000_;
    HLVector optimizedCIEColor_;
    HLVector targetCIEColor_;
    bool isOutputColorant_ = false;
    HLString loadedDstValue_;
    HLString loadedName_;
};
