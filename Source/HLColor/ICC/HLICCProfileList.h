// The process-wide list of the ICC profiles in the profile folders: a scan that reads headers
// only, details read once per entry on demand, selection by header, flags and callbacks, the
// search by name, description or profile ID, and the file lists handed to clients.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileInfo.h"
#include "HLIO/HLFileSpec.h"
#include "HLCore/HLSort.h"
#include "HLTools/HLThreads.h"

class HLProfileListMgr;
class HLStream;

// The file spec at which a profile file of that name is written. Kind 0 keeps a path with a
// folder and places a bare name like kind 1: in the colour folder (system, else user); other
// kinds name their special folder. FileAccessErr when the target cannot be written.
HLFileSpec HLMakeProfileFileSpec(const HLString& path, int32_t kind, bool* exists = nullptr);

// A list of files; a separator element divides it into titled groups and names no file.
class HLFileInfoList : public HLArray<HLFileInfo>
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLICCProfileList";
    // 23 hyphens: the folder and the plain file name of a separator element.
    static constexpr const char* kSeparatorText = "-----------------------";

    HLFileInfoList();

    // Profile files of the folder ("icc", "icm"), and of its sub-folders down to depth levels.
    // With all four filter values non-zero only headers that match them are kept.
    void CollectProfiles(const HLFileSpec& folder, uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs,
                         uint32_t creator, int32_t depth);
    // The profiles of the colour folder, without sub-folders; SystemError "GetColorDirectory"
    // when there is no colour folder.
    void CollectSystemProfiles();

    // Without duplicates, a file whose name is listed replaces that element only when its path
    // is smaller byte by byte. File names compare case-sensitively, so A.icc and a.icc are both
    // kept although name lookups of the manager ignore case.
    void AddOrReplace(const HLFileInfo& info, bool allowDuplicates);
    void AddOrReplace(const HLFileSpec& spec, bool allowDuplicates) { AddOrReplace(HLFileInfo(spec), allowDuplicates); }
    int32_t IndexOfFileName(const HLString& name) const;
    int32_t IndexOfPath(const HLString& path, bool caseSensitive) const;
    bool SameFiles(const HLFileInfoList& other) const;
    bool DifferentFiles(const HLFileInfoList& other) const { return !SameFiles(other); }
    // IndexError outside 0 .. count.
    void InsertIfAbsent(int32_t index, const HLFileSpec& spec);
    void SetFileAt(int32_t index, const HLFileSpec& spec) { SetFileAt(index, HLFileInfo(spec)); }
    void SetFileAt(int32_t index, const HLFileInfo& info);
    void SortFiles(bool ignoreCase, bool byFileName, bool natural);
    // Keys "0", "1" ... to full paths (fullPath) or file names.
    void ToDataBase(HLDataBase* db, bool fullPath) const;
    void FromDataBase(const HLDataBase* db);
    void AddSeparator(const HLString& title);
    bool IsSeparator(int32_t index) const;
};

// One listed profile file: what the scan read, and the details read on the first request.
struct HLProfileListEntry
{
    bool detailsLoaded = false;
    HLFileInfo file;
    HLICCHeader header{};
    uint8_t profileID[16] = {};
    HLString description;
    HLString characterizationName;
    bool readFailed = false;
    HLObjectPtr<HLICCSequenceIdentifierTag> sequenceTag;
    HLString infoText;
    HLObjectPtr<HLDataBase> options;
};

// Decides whether a listed profile joins a selection; it runs with the manager's lock held.
class WantProfileCallback : public HLObject
{
public:
    HL_DECLARE_CLASS(WantProfileCallback, HLObject)
    virtual bool WantProfile(HLProfileListMgr* manager, int32_t index) = 0;
};

// Device links that the profiler made from the reference profile (a path or a file name).
class WantProfileIsReprofilerDL : public WantProfileCallback
{
public:
    explicit WantProfileIsReprofilerDL(const HLString& referenceProfile) : reference_(referenceProfile) {}
    HL_DECLARE_CLASS(WantProfileIsReprofilerDL, WantProfileCallback)
    bool WantProfile(HLProfileListMgr* manager, int32_t index) override;

private:
    HLString reference_;
};

// Profiles named as source or destination by a listed device link of the engine; the names are
// gathered on first use, so one object serves one selection at a time.
class WantProfileIsDLSrcOrDst : public WantProfileCallback
{
public:
    WantProfileIsDLSrcOrDst();
    HL_DECLARE_CLASS(WantProfileIsDLSrcOrDst, WantProfileCallback)
    bool WantProfile(HLProfileListMgr* manager, int32_t index) override;

private:
    HLArray<HLString> names_;
};

bool HLWantProfileDLType13Or16(HLProfileListMgr* manager, int32_t index);
bool HLWantProfileNotDLType13Or16(HLProfileListMgr* manager, int32_t index);
bool HLWantProfileIsReprofiledPrinter(HLProfileListMgr* manager, int32_t index);
// These work on the instance of HLProfileListMgr::GetInstance; an unlisted file is false.
bool HLIsReprofiledPrinterProfile(int32_t index);
bool HLIsReprofiledPrinterProfile(const HLFileSpec& spec);
bool HLIsLinkFromReferenceProfile(int32_t index, const HLFileSpec& reference);
bool HLIsLinkFromReferenceProfile(const HLFileSpec& link, const HLFileSpec& reference);
bool HLIsPrinterProfileFromReference(const HLFileSpec& reference, const HLFileSpec& printer);

// Every public operation takes the manager's re-entrant lock; its NoLock twin assumes the caller
// holds it (GetMutex). Per-index operations raise IndexError outside the list and do not
// refresh, so an index holds until the next rescan.
class HLProfileListMgr
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLICCProfileList";

    // Selection flags of GetProfiles.
    static constexpr uint32_t kSkipDemo = 0x01;
    static constexpr uint32_t kSameProfileLinksOnly = 0x02;
    static constexpr uint32_t kNoSameProfileLinks = 0x04;
    static constexpr uint32_t kAllowDuplicates = 0x08;
    static constexpr uint32_t kFromReferenceOnly = 0x20;
    static constexpr uint32_t kNotFromReference = 0x40;

    HLProfileListMgr();
    ~HLProfileListMgr();
    HLProfileListMgr(const HLProfileListMgr&) = delete;
    HLProfileListMgr& operator=(const HLProfileListMgr&) = delete;

    static HLProfileListMgr* GetInstance();
    static void DeleteInstance();

    HLHandle GetMutex() const { return mutex_; }

    // Scan and lookups.
    bool Refresh(bool force);
    bool RefreshNoLock(bool force);
    int32_t GetCount();
    int32_t GetCountNoLock();
    HLFileSpec GetFileSpec(int32_t index);
    HLFileSpec GetFileSpecNoLock(int32_t index) const;
    const HLFileInfo& GetFileInfoNoLock(int32_t index) const;
    HLICCHeader* GetHeader(int32_t index, HLICCHeader* header);
    HLICCHeader* GetHeaderNoLock(int32_t index, HLICCHeader* header) const;
    int32_t IndexOfFileSpec(const HLFileSpec& spec);
    int32_t IndexOfFileSpecNoLock(const HLFileSpec& spec);
    int32_t IndexOfFileName(const HLString& name);
    int32_t IndexOfFileNameNoLock(const HLString& name);

    // The folders scanned before the colour folder, each with two levels of sub-folders.
    void AddFolder(const HLFileSpec& folder);
    void RemoveAllFolders();
    int32_t GetFolderCount();
    HLFileSpec GetFolder(int32_t index);

    void SetNeedsRescan(bool value) { needsRescan_ = value; }
    bool GetNeedsRescan() const { return needsRescan_; }
    void SetChanged(bool value) { changed_ = value; }
    bool GetChanged() const { return changed_; }
    // 0 scan order, 1 file name, any other value the full path; used by the next rescan.
    void SetSortMode(int32_t mode) { sortMode_ = mode; }
    void SetDefaultFilter(uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs, uint32_t creator,
                          uint32_t manufacturer, uint32_t model, uint32_t flags, int32_t referenceIndex,
                          WantProfileCallback* callback, bool adopt);

    // Details, read from the file on the first request.
    HLString GetDescription(int32_t index);
    HLString GetDescriptionNoLock(int32_t index);
    HLString GetCharacterizationName(int32_t index);
    HLString GetCharacterizationNameNoLock(int32_t index);
    uint8_t* GetProfileID(int32_t index, uint8_t id[16]);
    uint8_t* GetProfileIDNoLock(int32_t index, uint8_t id[16]);
    // The entry's 'psid' tag without a new reference, or null.
    HLICCSequenceIdentifierTag* GetSequenceIDTag(int32_t index);
    HLICCSequenceIdentifierTag* GetSequenceIDTagNoLock(int32_t index);
    HLString GetInfoText(int32_t index);
    HLString GetInfoTextNoLock(int32_t index);
    // The 'Info' text as a database, made once per entry, without a new reference; null when the
    // entry has no info text.
    HLDataBase* GetOptions(int32_t index);
    HLDataBase* GetOptionsNoLock(int32_t index);
    void LoadDetailsNoLock(int32_t index);

    // Profile files.
    HLFileSpec ResolveFileSpec(const HLFileSpec& spec);
    HLFileSpec ResolveFileSpecNoLock(const HLFileSpec& spec);
    HLFileSpec GetFileSpecByName(const HLFileSpec& spec);
    HLFileSpec GetFileSpecByNameNoLock(const HLFileSpec& spec);
    void AddProfile(const HLFileSpec& spec);
    void AddProfileNoLock(const HLFileSpec& spec);
    void UpdateEntry(const HLFileSpec& spec);
    void UpdateEntryNoLock(const HLFileSpec& spec);
    void RemoveEntry(int32_t index);
    void RemoveEntryNoLock(int32_t index);
    // Copies the file into the listed folder of the index, else into the colour folder, and
    // returns where it went. A listed file of the same name is returned only when it has the
    // same size and profile ID; a listed file is never overwritten, another copy gets the first
    // unlisted name "<base>-2", "<base>-3" ...
    HLFileSpec InstallProfile(const HLFileSpec& source, int32_t folderIndex);
    HLFileSpec InstallProfileNoLock(const HLFileSpec& source, int32_t folderIndex);

    // Selection and search. Zero arguments (and -1, null) take the defaults.
    void GetProfiles(HLFileInfoList* target, uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs,
                     uint32_t creator, uint32_t manufacturer, uint32_t model, uint32_t flags,
                     int32_t referenceIndex, WantProfileCallback* callback);
    void GetProfilesNoLock(HLFileInfoList* target, uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs,
                           uint32_t creator, uint32_t manufacturer, uint32_t model, uint32_t flags,
                           int32_t referenceIndex, WantProfileCallback* callback);
    // A null or all-zero ID acts as none; colour space and version 0 match every profile.
    int32_t FindProfile(const HLString& name, const uint8_t* profileID, uint32_t unused, uint32_t colorSpace,
                        uint32_t version);
    int32_t FindProfileNoLock(const HLString& name, const uint8_t* profileID, uint32_t unused,
                              uint32_t colorSpace, uint32_t version);
    int32_t FindProfileForTrafo(const HLICCProfile* profile);
    int32_t FindProfileForTrafoNoLock(const HLICCProfile* profile);

    // The text report of folders and entries.
    HLStream* Dump(HLStream* stream);
    HLStream* DumpNoLock(HLStream* stream);

    class HLSortProfileClass : public HLSortClass
    {
    public:
        HLSortProfileClass(HLArray<HLProfileListEntry>* entries, bool byFileName)
            : entries_(entries), byFileName_(byFileName)
        {
        }
        int32_t GetCount() const override { return entries_->GetCount(); }
        int32_t Compare(int32_t i, int32_t j) const override;
        void Swap(int32_t i, int32_t j) override;

    private:
        HLArray<HLProfileListEntry>* entries_;
        bool byFileName_;
    };

private:
    HLProfileListEntry& EntryAt(int32_t index);
    const HLProfileListEntry& EntryAt(int32_t index) const;
    void AddEntries(const HLFileInfoList& files);
    bool SameProfileLinkTest(int32_t index);
    bool SourceProfileTest(int32_t index, int32_t referenceIndex);

    bool needsRescan_ = true;
    bool changed_ = false;
    HLArray<HLProfileListEntry> entries_;
    HLArray<HLFileSpec> folders_;
    uint32_t defaultClass_ = 0;
    uint32_t defaultColorSpace_ = 0;
    uint32_t defaultPCS_ = 0;
    uint32_t defaultCreator_ = 0;
    uint32_t defaultManufacturer_ = 0;
    uint32_t defaultModel_ = 0;
    uint32_t defaultFlags_ = 0;
    int32_t sortMode_ = 1;
    int32_t defaultReferenceIndex_ = -1;
    HLObjectPtr<WantProfileCallback> defaultCallback_;
    HLHandle mutex_ = nullptr;
    HLFileInfoList systemFiles_;
};
