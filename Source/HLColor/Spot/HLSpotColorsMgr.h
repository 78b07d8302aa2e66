// The spot-colour manager: the ordered list of spot-colour libraries, lookup across them, the
// named tone-value templates, and their storage as "SpotColors/SpotColorsMgr.txt" plus one file
// per library in the preferences folder. One process-wide instance guards every operation with a
// re-entrant mutex that its libraries share; private managers have no lock and belong to one
// thread.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/Spot/HLSpotColorsLib.h"
#include "HLCore/HLObject.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLTrafo.h"
#include "HLTools/HLThreads.h"

class HLProgress;
class HLStream;

class HLSpotColorsMgr : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/Spot/HLSpotColorsMgr";

    // With processWide and no instance yet, the new manager becomes the instance (its lock is
    // created before it is published); otherwise it is a private manager without a lock.
    explicit HLSpotColorsMgr(bool processWide = false);
    ~HLSpotColorsMgr() override;
    HLSpotColorsMgr(const HLSpotColorsMgr&) = delete;
    HLSpotColorsMgr& operator=(const HLSpotColorsMgr&) = delete;

    // Creates the instance once, also when two threads ask at the same time.
    static HLSpotColorsMgr* GetInstance();
    static void DeleteInstance();
    static bool IsInstance(const HLSpotColorsMgr* manager);
    // "SpotColors/SpotColorsMgr.txt" in the preferences folder.
    static HLFileSpec GetDefaultSettingsFile();

    HLHandle GetLock() const { return lock_; }
    bool IsModified() const;
    void SetModified(bool modified);
    HLStream& Dump(HLStream& stream) const;

    int32_t GetLibraryCount() const;
    HLString GetLibraryName(int32_t index) const;
    // -1 is the default library, "DefaultLib" created when the list is empty.
    HLSpotColorsLib* GetLibrary(int32_t index);
    HLSpotColorsLib* FindLibrary(const HLString& name, bool mustExist) const;
    int32_t FindLibraryIndex(const HLString& name, bool mustExist) const;
    // The returned library is held by the manager only.
    HLSpotColorsLib* NewLibrary(const HLString& name, bool save, bool uniqueFile);
    // Gives the library its file in the spot-colour folder, named after the library (made safe and
    // distinct from the files of the listed libraries).
    void AddLibrary(HLSpotColorsLib* lib, bool adopt, bool save, bool uniqueFile, bool replace);
    void RenameLibrary(int32_t index, const HLString& name, bool save);
    void RemoveLibrary(int32_t index, bool deleteFile, bool save);
    void AddColor(const HLSpotColor& color, const HLString& libraryName);
    // True when the library's last load under reload failed: it is never written back.
    bool IsLoadFailed(int32_t index) const;

    // The index inside the library it was found in, or -1; exact names first over all libraries,
    // then, for match modes 1 and 2, the looser comparison.
    int32_t FindSpotColor(const HLString& name, const HLString& libraryName, int32_t type, int32_t matchMode,
                          HLSpotColorsLib** outLibrary);
    bool HasSpotColor(const HLString& name, const HLString& libraryName, int32_t type, int32_t matchMode,
                      bool mustExist);
    // Marks the library modified: the caller may change the colour.
    HLSpotColor& GetSpotColor(const HLString& name, const HLString& libraryName, int32_t type, int32_t matchMode);
    // Copies the colour of the colour's display name (in its library when it names one) into out;
    // a private manager looks in its own libraries from index 1 on first, then the instance.
    bool LookupSpotColor(const HLSpotColor& color, bool mustExist, HLSpotColor& out);
    // Resolves a colour along the ";"-separated library rules into the private manager's working
    // library (index 0, "Rules" when the manager has none); nothing on the instance.
    void ResolveSpotColor(const HLString& name, int32_t type, int32_t missingPolicy, const HLString& rules,
                          bool searchAll, int32_t option, double clipLimit);

    int32_t GetTemplateCount() const;
    HLString GetTemplateName(int32_t index) const;
    HLString GetTemplateValue(int32_t index) const;
    HLString GetTemplate(const HLString& name) const;
    bool HasTemplate(const HLString& name) const;
    void SetTemplate(const HLString& name, const HLString& value, bool save);
    // The canonical form of a tone-list text: distinct values within 0..100, ascending, rounded to
    // integers, one blank between.
    HLString NormalizeToneValues(const HLString& text) const;
    // Names the colour's current set after the first template whose tone list matches its tones
    // (empty when none does); a current name whose stored list already matches stays.
    void UpdateTemplateName(HLSpotColor& color) const;

    // The transform from spectral reflectance to a CIE colour used for spectral measurements.
    void SetSpectralTrafo(HLTrafo* trafo, bool adopt);
    HLTrafo* GetSpectralTrafo() const { return spectralTrafo_.GetPtr(); }
    // The colour in 'Lab ', a reflectance spectrum through the spectral transform when one is set.
    HLVector ToLab(const HLVector& color) const;

    void ToDataBase(HLDataBase& db, bool embedded);
    void ToDataBaseEmbedded(HLDataBase& db) { ToDataBase(db, true); }
    // An empty spec writes to the default settings file (instance) or to the settings file last
    // loaded (private manager; nothing is written without one).
    void Save(const HLFileSpec& fileSpec, bool embedded);
    void FromDataBase(const HLDataBase& db, const HLFileSpec& settingsFile, bool reload, int32_t flags,
                      bool createDefault, int32_t* conflicts, HLProgress* progress);
    void Import(const HLDataBase& db, int32_t flags, int32_t* conflicts);
    // Every sample as a named colour with its device value (the chart's, or else the library's
    // reference profile's) in the library of that name, made when missing.
    void ImportChartToLibrary(const HLString& libraryName, const HLColorChart& chart);
    // The library's colours into the chart when the library exists.
    void LibraryToChart(const HLString& libraryName, HLColorChart& chart, bool withCIE, bool withDevice);
    void Load(const HLFileSpec& fileSpec, const HLString& defaultLibraryName, HLProgress* progress);
    HLFileSpec GetSettingsFile() const { return settingsFile_; }

private:
    struct Slot {
        HLSpotColorsLib* lib = nullptr;
        bool loadFailed = false;
    };
    void CheckIndex(int32_t index) const;
    void ReleaseAll();
    HLFileSpec LibraryFileFor(const HLSpotColorsLib* lib, bool uniqueFile) const;
    bool IsFileUsed(const HLFileSpec& spec, const HLSpotColorsLib* except) const;
    void ClearFlags();
    void InstallDefaultTemplates();

    std::vector<Slot> libraries_;
    bool modified_ = false;
    HLFileSpec settingsFile_;
    HLDataBase templates_;
    HLObjectPtr<HLTrafo> spectralTrafo_;
    HLHandle lock_ = nullptr;
};

// A library name as a file name: "/", "\", ":", control characters and leading "." become "_",
// at most 200 bytes, "_" when empty.
HLString HLSpotLibraryFileName(const HLString& name);

// Copies (or moves) the settings file and the library files it names. With move, the sources
// and the old settings file are deleted only when every copy succeeded.
void MigrateSpotColors(const HLFileSpec& fromSettingsFile, const HLFileSpec& toSettingsFile, bool move);
