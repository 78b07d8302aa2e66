// A spot-colour library: a named, ordered collection of spot colours that travels as one
// HLDataBase ("SpotColorsLib", version 2) and is stored as one text file, optionally tied to a
// reference output profile through which its colours get device values and predicted colours.
// The spot-colour manager creates libraries, gives them its re-entrant mutex, and holds it around
// its calls; the library itself takes the mutex only to read a colour's pending record.
#pragma once
#include <cstdint>

#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Spot/HLSpotReferenceProfile.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLTools/HLThreads.h"

class HLColorChart;
class HLSpotColorRule;
class HLSpotColorsMgr;
class HLTrafo;
class HLDataBase;
class HLProgress;
class HLStream;

// Positions outside the entries raise IndexError unless stated. The object name is the library's
// name.
class HLSpotColorsLib : public HLObject
{
public:
    HLSpotColorsLib();
    ~HLSpotColorsLib() override;

    int32_t GetCount() const { return entries_.GetCount(); }
    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    HLFileSpec GetFileSpec() const { return fileSpec_; }
    void SetFileSpec(const HLFileSpec& spec) { fileSpec_ = spec; }
    int32_t GetVersion() const { return version_; }
    // Not owned; null means no locking.
    void SetLock(HLHandle lock) { lock_ = lock; }

    void Save(HLDataBase& db);
    // Reads the version, the reference profile (unless HLSpotMergeFlags::kCountOnly) and every
    // sub-database as a colour merged at position (-1 appends); colours read before a failing one
    // stay.
    void Load(const HLDataBase& db, int32_t flags, int32_t position, int32_t* conflicts, HLProgress* progress);
    // Writes the library's file when it is modified or a spec is given; the old file survives a
    // failed write, and the library stays modified.
    void SaveFile(const HLFileSpec& spec);
    // A stored reference profile is looked for beside the file first.
    void LoadFile(const HLFileSpec& spec, int32_t flags, int32_t* conflicts, HLProgress* progress);
    HLStream& Dump(HLStream& stream) const;

    // Names compare as channel names; when that finds nothing, match mode 1 takes the name as a
    // wildcard pattern and mode 2 the stored names. Pending records are not read.
    // SpotColorNotFound with the name when mustExist is set.
    int32_t FindColor(const HLString& name, int32_t type, int32_t matchMode, bool mustExist) const;
    bool Contains(const HLString& name, int32_t type, int32_t matchMode, bool mustExist) const;
    HLString GetColorName(int32_t position) const { return entries_.GetAt(position).GetName(); }
    HLSpotColor* GetColorConst(int32_t position);
    // Marks the library modified: the caller may change the colour.
    HLSpotColor* GetColor(int32_t position);
    HLSpotColor* GetColorByName(const HLString& name, int32_t type, int32_t matchMode);
    HLVector GetSolidColor(int32_t position);
    int32_t ResolveAll();

    void AddColor(const HLSpotColor& color);
    void AdoptColor(HLSpotColor* color);
    void AddEntry(const HLSpotColorEntry& entry);
    // Positions 0 .. count.
    void InsertColor(int32_t position, const HLSpotColor& color);
    void InsertEntry(int32_t position, const HLSpotColorEntry& entry);
    void InsertAdoptedColor(int32_t position, HLSpotColor* color);
    // A position outside the entries removes nothing, but still marks the library modified.
    void RemoveAt(int32_t position);
    void RemoveAll();
    // Adds, replaces or only counts a colour under the merge bits (HLSpotMergeFlags).
    void MergeColor(const HLSpotColorEntry& entry, int32_t flags, int32_t position, int32_t* conflicts);
    // Copies of the other library's colours before position; returns their number.
    int32_t InsertLibrary(int32_t position, HLSpotColorsLib& other);
    void RenameColor(int32_t position, const HLString& name);
    // The solid of the colour of that name, or a new colour with it.
    void SetSolidColor(const HLString& name, int32_t type, const HLVector& color, bool adjustSpectrum);
    void SetSolidColor(int32_t position, const HLVector& color, bool adjustSpectrum);
    // Equal names share the printing order of their first colour; distinct names count from 1.
    void AssignPrintingOrder();

    HLFileSpec GetRefProfileSpec() const { return reference_.GetSpec(); }
    // Takes the profile of the file as reference and brings the colours' device values into its
    // space. Nothing changes on a reading error; a missing file changes only the file spec.
    void SetRefProfile(const HLFileSpec& spec);
    HLICCProfile* GetRefProfile() const { return reference_.GetProfile(); }
    HLTrafo* GetDeviceToPCS() const { return reference_.GetDeviceToPCS(); }
    HLTrafo* GetPCSToDevice() const { return reference_.GetPCSToDevice(); }
    HLVector GetDeviceBlack() const { return reference_.GetDeviceBlack(); }
    double GetMaxInk() const { return reference_.GetMaxInk(); }
    HLColorType GetRefColorSpace() const { return reference_.GetColorSpace(); }
    // The device value of the colour's solid through the reference profile (stored as DstValue when
    // the colour has none); empty without a profile, PtrInvalid without a PCS-to-device transform.
    HLVector GetDeviceValue(int32_t position);
    HLString GetDeviceValueText(int32_t position);
    // The Lab colour the colour's device value prints, paper-relative unless absolute.
    HLVector PredictColor(const HLSpotColor* color, bool absolute) const;

    // Chart imports (count, when given, grows by one per colour). Mode 0: the channels beyond the
    // process inks of a multi-channel chart; 1: tint ramps named by "SAMPLE_NAME"; 2: the CxF spot
    // inks; 3: one colour per sample; -1 chooses by the chart's data.
    void ImportChart(const HLString& baseName, const HLColorChart& chart, int32_t* count, bool withDevice,
                     int32_t mode);
    void ImportChartFile(const HLFileSpec& spec, int32_t* count, bool withDevice);
    // The library's solids and device values as a chart; an empty library leaves it alone.
    void ToChart(HLColorChart& chart, bool withCIE, bool withDevice);

    // The measured solid, in Lab, of the same-named colour of the manager's libraries (colours of
    // type -1 or 0), paper-relative through this library's reference unless absolute; empty when
    // there is none.
    HLVector GetReferenceColor(const HLSpotColor& color, bool absolute, HLSpotColorsMgr* manager,
                               HLTrafo* spectralTrafo);
    // The same for the colour a rule names in the rule's library.
    HLVector GetRuleReferenceColor(const HLSpotColorRule& rule, bool absolute, HLSpotColorsMgr* manager,
                                   HLTrafo* trafo);
    // Refreshes the colour's target, predicted colour and CIEDE2000 difference; without a
    // reference transform the colour is left as it is (NotFound with mustSucceed).
    void UpdateColor(HLSpotColor* color, HLSpotColorsMgr* manager, bool fromMeasurement, HLTrafo* spectralTrafo,
                     bool mustSucceed);
    // Optimises the colour's device value for its target through the reference profile. Mode 0
    // stores it as both device values, 3 as the optimised one only, others as the device value.
    void OptimizeColor(HLSpotColor* color, int32_t mode, int32_t option, double clipLimit, HLSpotColorsMgr* manager,
                       bool fromMeasurement, HLTrafo* spectralTrafo, bool mustSucceed);

private:
    // The solid of the manager's colour of that name (type -1 or 0) in Lab.
    HLVector NamedReferenceColor(const HLString& name, const HLString& library, bool absolute,
                                 HLSpotColorsMgr* manager, HLTrafo* spectralTrafo);
    // The target of an update: the measured solid or the reference colour, absolute.
    HLVector UpdateTarget(const HLSpotColor& color, HLSpotColorsMgr* manager, bool fromMeasurement,
                          HLTrafo* spectralTrafo);
    void Load(const HLDataBase& db, int32_t flags, int32_t position, int32_t* conflicts, HLProgress* progress,
              const HLString& folder);
    HLSpotColor& Resolve(int32_t position);
    void ConvertToReferenceSpace();

    HLArray<HLSpotColorEntry> entries_;
    bool modified_ = false;
    HLFileSpec fileSpec_;
    HLSpotReferenceProfile reference_;
    // Used by the library's colour optimisation.
    HLObjectPtr<SpotColorOptimizer> optimizer_;
    HLHandle lock_ = nullptr;
    int32_t version_ = -1;
};

// The installed output profile that a chart's "REFERENCE_PROFILE" names (".icc" appended when
// missing); an empty spec when none is installed.
HLFileSpec HLSpotChartReferenceProfile(const HLColorChart& chart);
