// The engine's record of one spot colour (a named ink outside the process colours): its
// conversion settings, target and optimised values, and measurement sets, each holding the
// colours measured at several tone values of the ink printed on one background. Libraries keep
// a colour as an entry that may hold the colour's key/value form until it is first needed; every
// library file stores a colour as the keys that Save writes.
#pragma once
#include <atomic>
#include <cstdint>

#include "HLColor/Spot/HLSpotColorSettings.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"
#include "HLTools/HLThreads.h"

class HLDataBase;

// The error source of the spot-colour records, shared with the spot-colour manager.
constexpr const char* kHLSpotColorSource = "Source/HLColor/HLSpotColorsMgr";

// Measured colours as text: the type's display name, then " %f" per value; a colour of type 0
// is the empty text. Reading takes the first word as the type name and as many numbers as the
// type has channels (missing ones are 0); an unknown name gives an empty vector of type 0.
HLString HLFormatMeasuredColor(const HLVector& color);
HLVector HLParseMeasuredColor(const HLString& text);

// One measurement set: tone values in percent (tone 100 the solid, tone 0 the unprinted
// background), each with the colour measured there, on one named background.
class HLSpotColorMeasurement
{
public:
    HLSpotColorMeasurement();

    int32_t GetToneCount() const { return toneValues_.GetCount(); }
    // IndexError outside the tones.
    double GetToneValue(int32_t i) const { return toneValues_.GetAt(i); }
    HLVector GetColor(int32_t i) const { return colors_.GetAt(i); }
    void SetToneValue(int32_t i, double value) { toneValues_.ElementAt(i) = value; }
    // The index of the exactly equal tone, -1 when absent.
    int32_t FindTone(double tone) const;
    // The index of the exactly equal tone; a missing tone is inserted before the first larger
    // one, with a copy of that tone's colour (of the last colour at the end, an empty colour in
    // an empty set).
    int32_t FindOrInsertTone(double tone);
    // NotFound without the tone.
    HLVector GetColorAtTone(double tone) const;
    HLVector GetSolidColor() const { return GetColorAtTone(100.0); }
    // Tone 100 is there and its colour has a type.
    bool HasSolid() const;
    // With adjust, a stored spectrum is bent towards a colorimetric colour instead of being
    // replaced, so the spectral shape survives a colour correction.
    void SetColorAt(int32_t toneIndex, const HLVector& color, bool adjust);
    void SetColorAtTone(double tone, const HLVector& color, bool adjust);
    void SetSolidColor(const HLVector& color, bool adjust) { SetColorAtTone(100.0, color, adjust); }
    void RemoveTone(int32_t toneIndex);
    // The tones ascending, each rounded half up to an integer, one blank between; empty without
    // tones.
    HLString GetToneValuesText() const;
    // The tones become the distinct values of the list text that lie within 0..100: tones not
    // listed go with their colours, new ones get a neighbour's colour. Tokens end at a blank,
    // line end, tab, ";" or ","; an empty token (a ";" or "," where a value should start) ends
    // the list, "%" signs are ignored and a token that is no number reads as 0. An empty text
    // changes nothing.
    void SetToneValuesText(const HLString& text);

    const HLString& GetBackgroundName() const { return backgroundName_; }
    void SetBackgroundName(const HLString& name) { backgroundName_ = name; }
    const HLVector& GetBackground() const { return background_; }
    void SetBackground(const HLVector& color) { background_ = color; }
    const HLString& GetTemplateName() const { return templateName_; }
    void SetTemplateName(const HLString& name) { templateName_ = name; }

    // Names, background, tones and colours all equal (vectors with their types).
    bool IsEqual(const HLSpotColorMeasurement& other) const;
    int32_t GetHash() const;

    // The key/value form on one level of a colour's database.
    void Save(HLDataBase& db) const;
    void Load(const HLDataBase& db);
    // A "GRAY" plus "SPECTRAL_NM_380" ... "SPECTRAL_NM_730" tint ramp adds its rows; any other
    // data format adds nothing. FormatErr when the field count disagrees with the format.
    void ReadCGATS(const HLString& text);

private:
    // Rows whose tone is not a finite number would break the ascending tone order.
    void StoreReadColor(double tone, const HLVector& color);
    // A chart text that ReadCGATS did not take: the first device value of a sample is its tone.
    void ReadChartText(const HLString& text);

    HLString backgroundName_;
    HLVector background_;
    HLArray<double> toneValues_;
    HLArray<HLVector> colors_;
    HLString templateName_;
};

class HLSpotColor : public HLObject, public HLSpotColorSettings
{
public:
    // Every field at its default and one empty measurement set.
    HLSpotColor();
    // As the default, named, with the solid colour of set 0; the loaded name stays empty, so the
    // colour counts as modified.
    HLSpotColor(const HLString& name, const HLVector& solidColor);
    HLSpotColor(const HLSpotColor& other) = default;
    HLSpotColor& operator=(const HLSpotColor& other) = default;
    ~HLSpotColor() override;

    // The colour's own name, apart from the object name that HLObject keeps.
    const HLString& SetName(const HLString& name) override;
    HLString GetName() const override { return spotName_; }

    double GetOpacity() const { return opacity_; }
    void SetOpacity(double opacity) { opacity_ = opacity; }
    bool GetIsMarker() const { return isMarker_; }
    void SetIsMarker(bool marker) { isMarker_ = marker; }
    int32_t GetCurrentMeasurement() const { return currentMeasurement_; }
    void SetCurrentMeasurement(int32_t index) { currentMeasurement_ = index; }

    // Names equal as channel names; opacity, marker flag, every set and the settings equal.
    bool IsEqual(const HLSpotColor& other) const;

    // Measurement sets; index -1 is the current set, any other index outside the sets raises
    // IndexError.
    int32_t GetMeasurementCount() const { return measurements_.GetCount(); }
    void AddMeasurement();
    HLSpotColorMeasurement& GetMeasurement(int32_t index);
    const HLSpotColorMeasurement& GetMeasurement(int32_t index) const;
    // The first set on the background of that name (byte-wise), -1 when none.
    int32_t FindMeasurement(const HLString& backgroundName) const;
    int32_t FindOrInsertTone(double tone, int32_t index) { return GetMeasurement(index).FindOrInsertTone(tone); }
    void SetSolidColor(const HLVector& color, bool adjust, int32_t index);
    void SetColorAtTone(double tone, const HLVector& color, bool adjust, int32_t index);
    void SetColorAt(int32_t toneIndex, const HLVector& color, bool adjust, int32_t index);
    void SetToneValue(int32_t toneIndex, double value, int32_t index);
    void SetBackgroundName(const HLString& name, int32_t index);
    HLString GetBackgroundName(int32_t index) const { return GetMeasurement(index).GetBackgroundName(); }
    void SetTemplateName(const HLString& name, int32_t index);
    HLString GetTemplateName(int32_t index) const { return GetMeasurement(index).GetTemplateName(); }
    int32_t FindTone(double tone, int32_t index) const { return GetMeasurement(index).FindTone(tone); }
    HLVector GetColorAtTone(double tone, int32_t index) const { return GetMeasurement(index).GetColorAtTone(tone); }
    int32_t GetToneCount(int32_t index) const { return GetMeasurement(index).GetToneCount(); }
    double GetToneValue(int32_t i, int32_t index) const { return GetMeasurement(index).GetToneValue(i); }
    HLVector GetToneColor(int32_t i, int32_t index) const { return GetMeasurement(index).GetColor(i); }
    HLVector GetSolidColor(int32_t index) const { return GetMeasurement(index).GetSolidColor(); }
    bool HasSolid(int32_t index) const { return GetMeasurement(index).HasSolid(); }
    void RemoveTone(int32_t toneIndex, int32_t index);
    HLString GetToneValuesText(int32_t index) const { return GetMeasurement(index).GetToneValuesText(); }
    void SetToneValuesText(const HLString& text, int32_t index) { GetMeasurement(index).SetToneValuesText(text); }

    // Set 0 is the ink on the substrate, set 1 the ink on a dark background with that background
    // at tone 0; ArgErr without them. The result is not stored.
    bool CanCalcOpacity() const;
    double CalcOpacity() const;
    // Hashes of the conversion-relevant content (device value and measurements), and of that
    // with the names and settings.
    int32_t GetDataHash() const;
    int32_t GetHash() const;

    // The colour's keys on one level; defaults leave no key. Load replaces the whole colour.
    void Save(HLDataBase& db) const;
    void Load(const HLDataBase& db);

private:
    void ResetFields();

    // Shared by copies; nothing sets it, it stays for the copies' reference semantics.
    HLObjectPtr<HLObject> reserved_;
    HLArray<HLSpotColorMeasurement> measurements_;
    double opacity_ = 0.0;
    bool isMarker_ = false;
    int32_t currentMeasurement_ = 0;
};

// A library's element: a colour, and the colour's key/value form while it is not yet read into
// the colour. Copies share both references. Several threads may ask one entry for its colour:
// the pending record is read once, under the mutex they pass.
class HLSpotColorEntry
{
public:
    HLSpotColorEntry() = default;
    // Takes a reference to the colour unless adopted.
    HLSpotColorEntry(HLSpotColor* color, bool adopt);
    // A new default colour, loaded from the database at once when one is given; with adopt the
    // caller's reference to the database is released.
    HLSpotColorEntry(HLDataBase* db, bool adopt);
    HLSpotColorEntry(const HLSpotColorEntry& other);
    HLSpotColorEntry& operator=(const HLSpotColorEntry& other);
    ~HLSpotColorEntry();

    // Keeps the record for a read on first access (the colour must exist by then); with adopt
    // the entry takes over the caller's reference. Null drops a pending record.
    void SetPendingData(HLDataBase* db, bool adopt);
    HLDataBase* GetPendingData() const { return pending_.load(std::memory_order_acquire); }
    bool IsResolved() const { return GetPendingData() == nullptr; }

    // The colour, its pending record read first under the mutex (null: no locking).
    HLSpotColor& Get(HLHandle mutex);
    // Reads a pending record into the colour and releases it; the caller serialises.
    void Resolve();
    // Two pending records compare position by position; otherwise both colours are read.
    bool IsEqual(HLSpotColorEntry& other, HLHandle mutex);
    // A pending record is copied unchanged, else the colour is saved.
    void Save(HLDataBase& db) const;

    HLSpotColor* GetColorPtr() const { return color_.GetPtr(); }
    // Read from the colour object as it stands, without reading a pending record.
    HLString GetName() const;
    int32_t GetType() const;

private:
    void ReleasePending();

    HLObjectPtr<HLSpotColor> color_;
    // One reference while set; cleared with release order once the colour holds its content.
    std::atomic<HLDataBase*> pending_{nullptr};
};
