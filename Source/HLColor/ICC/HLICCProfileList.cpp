/*
 * Keeps a shared list of the ICC profiles in the registered folders and the colour folder, and
 * answers lookups, selections and installs from it. A scan reads only headers; descriptions,
 * computed IDs and option texts are loaded per entry on first request and carried over a rescan
 * for unchanged files. Methods ending in NoLock expect the caller to hold the manager's mutex,
 * which their plain counterparts take. An index is a position in the current list and can shift at
 * a rescan, so the mutex should be held from finding an index until its last use.
 */
#include "HLColor/ICC/HLICCProfileList.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLStatics.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLIterateDir.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace {

constexpr int32_t kHLProfileListGrowthStep = 10000;
constexpr int32_t kHLICCProfileFileType = 2;
// The Windows "path not found" number that a missing colour folder reports.
constexpr int32_t kHLPathNotFound = 3;
// Characters the name search ignores: punctuation, blanks and the two bytes of the section sign.
constexpr const char* kHLSearchIgnoredChars = " .-+/*_!$%&()\xC2\xA7";

// Recursive because GetInstance holds it while the constructor, on the same thread, locks it
// again.
std::recursive_mutex gProfileListInstanceMutex;
HLProfileListMgr* gProfileListInstance = nullptr;
// Stays set after DeleteInstance, so an instance made later does not register the callback a
// second time.
bool gProfileListUnloadRegistered = false;

// The instance made on first use goes with the engine, so that unloading it leaves nothing behind.
void DestroyProfileListAtUnload(void*)
{
    HLProfileListMgr::DeleteInstance();
}

// Sixteen zero bytes count as no ID. The callers test for this before comparing, since two
// profiles without an ID would otherwise pass for the same one.
bool IsZeroID(const uint8_t* id)
{
    for (int32_t i = 0; i < 16; ++i)
        if (id[i] != 0)
            return false;
    return true;
}

HLString PlainProfileName(const HLString& name)
{
    // The suffixes are taken off in this order: "a.icm.icc" becomes "a", while "a.icc.icm" becomes
    // "a.icc".
    return name.RemoveSuffix(".icc", true).RemoveSuffix(".icm", true);
}

HLString SignatureWithoutTrailingBlanks(uint32_t signature)
{
    return HLICCSignatureText(signature).Trim(" ", false, true);
}

HLString FileNameOfPath(const HLString& path)
{
    return HLFileSpec(path).GetFileName();
}

// The description text of an 'mluc' record of a 'psid' entry, empty without one.
bool SequenceDescription(HLICCSequenceIdentifierTag* tag, int32_t index, HLString& text)
{
    HLICCMLUCTag* description = tag->GetDescription(index);
    // False keeps a missing description apart from an empty one, so two entries without
    // descriptions are not taken as equal by SameProfileLinkTest.
    if (!description)
        return false;
    text = description->GetText();
    return true;
}

void ReadProfileHeader(const HLFileSpec& spec, HLICCHeader* header)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 0);
    // The header is copied out because the profile object goes away at the end of this function.
    std::memcpy(header, profile->GetHeader(), sizeof(HLICCHeader));
}

HLProfileListEntry NewEntry(const HLFileInfo& file, const HLICCHeader& header)
{
    HLProfileListEntry entry;
    entry.file = file;
    entry.header = header;
    // This is the ID the file states in its header; LoadDetailsNoLock later puts the one computed
    // from the file in its place.
    std::memcpy(entry.profileID, header.profileID, 16);
    return entry;
}

}  // namespace

// ---- HLMakeProfileFileSpec ----

HLFileSpec HLMakeProfileFileSpec(const HLString& path, int32_t kind, bool* exists)
{
    HLFileSpec spec;
    spec.SetPath(path);
    spec.SetFileType(kHLICCProfileFileType);
    const bool bare = spec.GetFolder().IsEmpty();
    // A bare name without a folder kind is treated like HLICCFolder, while a path that has its own
    // folder is kept when the kind is HLNoFolder.
    if (kind == HLICCFolder || (kind == HLNoFolder && bare)) {
        HLFileSpec system(spec);
        system.SetSpecialFolder(HLICCSystemFolder);
        system.SetFileType(kHLICCProfileFileType);
        // The system colour folder is preferred; the user's folder takes over when the file could
        // not be written there.
        if (HLCanWriteFile(system)) {
            spec = system;
        } else {
            spec.SetSpecialFolder(HLICCUserFolder);
        }
    } else if (kind != HLNoFolder) {
        spec.SetSpecialFolder(kind);
    }
    spec.SetFileType(kHLICCProfileFileType);
    // Checked for every route above, the user folder included. When it raises, *exists has not
    // been set.
    if (!HLCanWriteFile(spec))
        HLRaise(FileAccessErr, nullptr, HLProfileListMgr::kSource, 101);
    if (exists)
        *exists = HLFileExists(spec);
    return spec;
}

// ---- HLFileInfoList ----

HLFileInfoList::HLFileInfoList()
{
    SetGrowthStep(kHLProfileListGrowthStep);
}

void HLFileInfoList::CollectProfiles(const HLFileSpec& folder, uint32_t deviceClass, uint32_t colorSpace,
                                     uint32_t pcs, uint32_t creator, int32_t depth)
{
    HLIterateDirGetFiles walker;
    walker.Iterate(folder, 1, false);
    // The filter works only with all four values given. With a creator of 0, for instance, the
    // files are listed without their headers being opened.
    const bool filter = deviceClass != 0 && colorSpace != 0 && pcs != 0 && creator != 0;
    for (int32_t i = 0; i < walker.GetFileCount(); ++i) {
        try {
            const HLFileInfo info = walker.GetFileInfo(i);
            if (info.GetFileType() != kHLICCProfileFileType)
                continue;
            if (filter) {
                HLICCHeader header;
                ReadProfileHeader(info, &header);
                // Class and creator must be equal, while the two colour spaces go through
                // HLColorTypeMatches.
                if (header.deviceClass != deviceClass || !HLColorTypeMatches(colorSpace, header.colorSpace) ||
                    !HLColorTypeMatches(pcs, header.pcs) || header.creator != creator)
                    continue;
            }
            // A file name is kept once across the whole folder tree, since the recursion below
            // adds to this same list.
            AddOrReplace(info, false);
        } catch (const HLError&) {
            // A file that cannot be examined is left out.
        }
    }
    // The depth counts the levels of subfolders still to enter: 0 stays in the folder itself, and
    // 2 reaches its children and grandchildren.
    if (depth > 0)
        for (int32_t i = 0; i < walker.GetFolderCount(); ++i)
            CollectProfiles(walker.GetFolderSpec(i), deviceClass, colorSpace, pcs, creator, depth - 1);
}

void HLFileInfoList::CollectSystemProfiles()
{
    const HLString folder = HLStringFromStd(HLPlatform::ColorProfileFolder());
    // The folder is made when missing; one that cannot be made is a failed colour-folder query.
    if (folder.IsEmpty() || !HLDirExists(HLFileSpec(folder)))
        HLThrowSystemError(kHLPathNotFound, "GetColorDirectory");
    // All zeros switch the filter off, and depth 0 leaves subfolders of the colour folder out.
    CollectProfiles(HLFileSpec(folder), 0, 0, 0, 0, 0);
}

void HLFileInfoList::AddOrReplace(const HLFileInfo& info, bool allowDuplicates)
{
    if (!allowDuplicates) {
        const int32_t index = IndexOfFileName(info.GetFileName());
        if (index >= 0) {
            // Of two files with one name the smaller path wins, so the outcome does not depend on
            // the order of the walk. If "/b/x.icc" is listed and "/a/x.icc" arrives, it takes over
            // the same position; the other way round nothing changes.
            if (info.GetPath() < GetAt(index).GetPath())
                SetAt(index, info);
            return;
        }
    }
    Add(info);
}

int32_t HLFileInfoList::IndexOfFileName(const HLString& name) const
{
    // Compares with ==, whereas the manager's IndexOfFileNameNoLock uses CompareNoCase.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (GetAt(i).GetFileName() == name)
            return i;
    return -1;
}

int32_t HLFileInfoList::IndexOfPath(const HLString& path, bool caseSensitive) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        const HLString own = GetAt(i).GetPath();
        if ((caseSensitive ? own.Compare(path) : own.CompareNoCase(path)) == 0)
            return i;
    }
    return -1;
}

bool HLFileInfoList::SameFiles(const HLFileInfoList& other) const
{
    if (GetCount() != other.GetCount())
        return false;
    // The order counts: the same files in another order are not the same list. The casts select
    // the comparison of HLFileSpec, so what HLFileInfo adds to it plays no part.
    for (int32_t i = 0; i < GetCount(); ++i)
        if (static_cast<const HLFileSpec&>(GetAt(i)) != static_cast<const HLFileSpec&>(other.GetAt(i)))
            return false;
    return true;
}

void HLFileInfoList::InsertIfAbsent(int32_t index, const HLFileSpec& spec)
{
    // An index equal to the count is allowed and appends. The range is checked before the search,
    // so a bad index raises even when the file is already listed.
    if (index < 0 || index > GetCount())
        HLRaise(IndexError, nullptr, kSource, 220);
    for (int32_t i = 0; i < GetCount(); ++i)
        if (static_cast<const HLFileSpec&>(GetAt(i)) == spec)
            return;
    InsertAt(index, HLFileInfo(spec));
}

void HLFileInfoList::SetFileAt(int32_t index, const HLFileInfo& info)
{
    // Unlike in InsertIfAbsent the count itself is out of range here, and the new file is not
    // compared with the others.
    if (index < 0 || index >= GetCount())
        HLRaise(IndexError, nullptr, kSource, 230);
    SetAt(index, info);
}

void HLFileInfoList::SortFiles(bool ignoreCase, bool byFileName, bool natural)
{
    HLSortFileInfoClass sorter(this, ignoreCase, byFileName, natural);
    sorter.QuickSort(0, -1);
}

void HLFileInfoList::ToDataBase(HLDataBase* db, bool fullPath) const
{
    if (!db)
        return;
    db->Clear();
    for (int32_t i = 0; i < GetCount(); ++i) {
        HLString key;
        key.Format("%d", i);
        // The keys are the positions "0", "1" and so on. Without fullPath the folders are lost,
        // and FromDataBase can then restore only the names.
        db->SetString(key, fullPath ? GetAt(i).GetPath() : GetAt(i).GetFileName());
    }
}

void HLFileInfoList::FromDataBase(const HLDataBase* db)
{
    RemoveAll();
    if (!db)
        return;
    const int32_t n = db->GetCount();
    // The list is set to grow by the full number at once for the loop below, and the old increment
    // is put back afterwards.
    const int32_t increment = GetGrowthIncrement();
    SetGrowthIncrement(n);
    for (int32_t i = 0; i < n; ++i)
        Add(HLFileInfo(HLFileSpec(db->GetValueAt(i))));
    // The values were taken by position, so the keys of the database do not matter here.
    SetGrowthIncrement(increment);
}

void HLFileInfoList::AddSeparator(const HLString& title)
{
    // A separator is an entry with a made-up path whose folder is this text; IsSeparator
    // recognises it by that folder.
    const HLString text(kSeparatorText);
    HLFileSpec spec;
    if (title.IsEmpty()) {
        spec.SetPath(text + "/" + text);
        // A plain separator is not added to an empty list or directly after another plain one,
        // which avoids leading and doubled lines.
        if (!IsEmpty() && static_cast<const HLFileSpec&>(Last()) != spec)
            Add(HLFileInfo(spec));
        return;
    }
    const int32_t n = title.GetLength();
    HLString name;
    // True from 17 characters on, as 23 - 17 is 6. Such a title just gets short ends; a shorter
    // one is laid over the separator text.
    if (23 - n < 7) {
        name = HLString("--[") + title + "]--";
    } else {
        // The two kept characters, the brackets and the title replace the first n + 4 characters.
        // A title of 5 covers 9 of them, and the rest of the line follows.
        name = text.Left(2) + "[" + title + "]" + text.Mid(n + 4);
    }
    spec.SetPath(text + "/" + name);
    // A title goes even into an empty list. Directly after another separator it replaces that one,
    // so a section without files leaves no heading behind.
    if (IsEmpty())
        Add(HLFileInfo(spec));
    else if (IsSeparator(GetCount() - 1))
        SetAt(GetCount() - 1, HLFileInfo(spec));
    else
        Add(HLFileInfo(spec));
}

bool HLFileInfoList::IsSeparator(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return false;
    // Both forms made by AddSeparator share this folder, so plain and titled separators are found
    // alike.
    return GetAt(index).GetFolder().Find(kSeparatorText) >= 0;
}

// ---- callbacks and predicates ----

WantProfileIsDLSrcOrDst::WantProfileIsDLSrcOrDst()
{
    names_.SetGrowthStep(kHLProfileListGrowthStep);
}

bool WantProfileIsReprofilerDL::WantProfile(HLProfileListMgr* manager, int32_t index)
{
    if (!manager)
        return false;
    // The entry is passed on by its path, and the overload looks up the index again.
    return HLIsLinkFromReferenceProfile(manager->GetFileSpec(index), HLFileSpec(reference_));
}

bool WantProfileIsDLSrcOrDst::WantProfile(HLProfileListMgr* manager, int32_t index)
{
    if (!manager)
        return false;
    HLMutexLock lock(manager->GetMutex());
    manager->RefreshNoLock(false);
    // The names are gathered by the first call and reused by later ones, so the object reflects
    // the list as it was then. While no name has been found, each call gathers again.
    if (names_.IsEmpty()) {
        for (int32_t i = 0; i < manager->GetCountNoLock(); ++i) {
            HLICCHeader header;
            manager->GetHeaderNoLock(i, &header);
            // Decided on the header alone, because GetOptionsNoLock below may have to read the
            // whole file.
            if (header.deviceClass != HLICCSig("link") || header.creator != HLICCSig("Hrln"))
                continue;
            HLDataBase* options = manager->GetOptionsNoLock(i);
            if (!options)
                continue;
            for (const char* key : {"SrcProfile", "DstProfile"}) {
                // Only the file name is kept, so a link still points to its profile after that
                // moved to another folder.
                const HLString name = FileNameOfPath(options->GetString(key));
                if (!name.IsEmpty() && names_.IndexOf(name) < 0)
                    names_.Add(name);
            }
        }
    }
    const HLString name = manager->GetFileSpecNoLock(index).GetFileName();
    return !name.IsEmpty() && names_.IndexOf(name) >= 0;
}

namespace {

// The "DLType" test of the two plain selections: null without a manager, else whether the
// entry has the option and its value.
int32_t DLTypeOption(HLProfileListMgr* manager, int32_t index, bool* has)
{
    // The flag tells a missing option from one with the value 0, as both return 0.
    HLMutexLock lock(manager->GetMutex());
    HLDataBase* options = manager->GetOptionsNoLock(index);
    *has = options && options->Contains("DLType");
    return *has ? options->GetInt("DLType", 0) : 0;
}

}  // namespace

bool HLWantProfileDLType13Or16(HLProfileListMgr* manager, int32_t index)
{
    if (!manager)
        return false;
    bool has = false;
    const int32_t type = DLTypeOption(manager, index, &has);
    // An entry without the option passes this test and also the opposite one below, so the two
    // selections overlap. With "DLType" 14 this one gives false and the other true; without the
    // option both give true.
    return !has || type == 13 || type == 16;
}

bool HLWantProfileNotDLType13Or16(HLProfileListMgr* manager, int32_t index)
{
    if (!manager)
        return false;
    bool has = false;
    const int32_t type = DLTypeOption(manager, index, &has);
    // Not the plain negation of the test above: entries that lack the option are accepted here
    // too.
    return !has || (type != 13 && type != 16);
}

bool HLWantProfileIsReprofiledPrinter(HLProfileListMgr* manager, int32_t index)
{
    if (!manager)
        return false;
    return HLIsReprofiledPrinterProfile(manager->GetFileSpec(index));
}

bool HLIsReprofiledPrinterProfile(int32_t index)
{
    if (index < 0)
        return false;
    HLProfileListMgr* manager = HLProfileListMgr::GetInstance();
    HLMutexLock lock(manager->GetMutex());
    // May read the profile file if this entry's details were not asked for before.
    HLDataBase* options = manager->GetOptionsNoLock(index);
    if (!options)
        return false;
    // Both options are needed: a printer profile without a "RefProfile" is an ordinary one.
    return options->GetString("ProfileType") == "Printer" && !options->GetString("RefProfile").IsEmpty();
}

bool HLIsReprofiledPrinterProfile(const HLFileSpec& spec)
{
    // A file that is not listed gives index -1, which the overload answers with false.
    return HLIsReprofiledPrinterProfile(HLProfileListMgr::GetInstance()->IndexOfFileSpec(spec));
}

bool HLIsLinkFromReferenceProfile(int32_t index, const HLFileSpec& reference)
{
    HLProfileListMgr* manager = HLProfileListMgr::GetInstance();
    HLMutexLock lock(manager->GetMutex());
    HLString referenceName;
    HLDataBase* options = index >= 0 ? manager->GetOptionsNoLock(index) : nullptr;
    if (options) {
        HLVersion version(HLString("0.0.0.0"));
        version.Parse(options->GetString("ProfilerVersion", "0.0.0.0"));
        // The reference name comes from one of two places. With this option at 1, the link's
        // destination profile is looked up in the list and its own "RefProfile" is taken;
        // otherwise the link's "RefProfile" counts, but only for "DLType" 14 and a version before
        // 1.9.117.
        if (options->GetInt("SrcProfileIsDstRefProfile", 0) == 1) {
            const HLString destination = FileNameOfPath(options->GetString("DstProfile"));
            const int32_t other = manager->IndexOfFileNameNoLock(destination);
            // A destination profile that is not listed leaves the name empty, and the answer is
            // then false.
            if (other >= 0 && other < manager->GetCountNoLock()) {
                if (HLDataBase* otherOptions = manager->GetOptionsNoLock(other))
                    referenceName = FileNameOfPath(otherOptions->GetString("RefProfile"));
            }
        } else if (version < HLVersion(HLString("1.9.117")) && options->GetInt("DLType", 0) == 14) {
            referenceName = FileNameOfPath(options->GetString("RefProfile"));
        }
    }
    if (referenceName.IsEmpty())
        return false;
    // Without a file name in reference the question becomes whether the link comes from any
    // reference profile at all.
    if (!reference.HasFileName())
        return true;
    // Folders are ignored; two files of the same name in different places count as the same
    // reference.
    return referenceName == reference.GetFileName();
}

bool HLIsLinkFromReferenceProfile(const HLFileSpec& link, const HLFileSpec& reference)
{
    return HLIsLinkFromReferenceProfile(HLProfileListMgr::GetInstance()->IndexOfFileSpec(link), reference);
}

bool HLIsPrinterProfileFromReference(const HLFileSpec& reference, const HLFileSpec& printer)
{
    if (!HLFileExists(printer) || !HLIsReprofiledPrinterProfile(printer))
        return false;
    HLProfileListMgr* manager = HLProfileListMgr::GetInstance();
    HLMutexLock lock(manager->GetMutex());
    // Looked up afresh under the lock, because the check above has released it and the list may
    // have changed since.
    const int32_t index = manager->IndexOfFileSpecNoLock(printer);
    HLDataBase* options = index >= 0 ? manager->GetOptionsNoLock(index) : nullptr;
    if (!options)
        return false;
    return FileNameOfPath(options->GetString("RefProfile")) == reference.GetFileName();
}

// ---- HLProfileListMgr: instance, entries, rescan ----

HLProfileListMgr::HLProfileListMgr() : mutex_(HLCreateMutex())
{
    entries_.SetGrowthStep(kHLProfileListGrowthStep);
    folders_.SetGrowthStep(kHLProfileListGrowthStep);
    // The first manager constructed becomes the shared instance; a further one works on its own
    // and is not registered.
    std::lock_guard<std::recursive_mutex> guard(gProfileListInstanceMutex);
    if (!gProfileListInstance)
        gProfileListInstance = this;
}

HLProfileListMgr::~HLProfileListMgr()
{
    {
        std::lock_guard<std::recursive_mutex> guard(gProfileListInstanceMutex);
        // Only the registered manager clears the pointer, so destroying another one leaves the
        // shared instance in place.
        if (gProfileListInstance == this)
            gProfileListInstance = nullptr;
    }
    HLCloseHandle(mutex_);
}

HLProfileListMgr* HLProfileListMgr::GetInstance()
{
    // Held across the construction, which registers itself under the same lock: concurrent
    // first calls see one instance.
    std::lock_guard<std::recursive_mutex> guard(gProfileListInstanceMutex);
    if (!gProfileListInstance) {
        if (!gProfileListUnloadRegistered) {
            HLRegisterDestruction(&DestroyProfileListAtUnload, nullptr);
            gProfileListUnloadRegistered = true;
        }
        // The result is not stored here because the constructor enters itself in
        // gProfileListInstance.
        new HLProfileListMgr();
    }
    return gProfileListInstance;
}

void HLProfileListMgr::DeleteInstance()
{
    HLProfileListMgr* manager;
    {
        std::lock_guard<std::recursive_mutex> guard(gProfileListInstanceMutex);
        // The pointer is taken out under the lock and the object deleted outside it. A GetInstance
        // call during the deletion makes a new manager instead of returning the one being
        // destroyed.
        manager = gProfileListInstance;
        gProfileListInstance = nullptr;
    }
    delete manager;
}

HLProfileListEntry& HLProfileListMgr::EntryAt(int32_t index)
{
    if (index < 0 || index >= entries_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 330);
    // This is the stored entry itself, so changes such as those of LoadDetailsNoLock land in the
    // list. The reference should not be kept across anything that adds, removes or rescans
    // entries.
    return entries_.ElementAt(index);
}

const HLProfileListEntry& HLProfileListMgr::EntryAt(int32_t index) const
{
    if (index < 0 || index >= entries_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 330);
    return entries_.GetAt(index);
}

int32_t HLProfileListMgr::HLSortProfileClass::Compare(int32_t i, int32_t j) const
{
    const HLFileInfo& a = entries_->GetAt(i).file;
    const HLFileInfo& b = entries_->GetAt(j).file;
    // Case is ignored either way, so names that differ only in case compare as equal.
    return byFileName_ ? a.GetFileName().CompareNoCase(b.GetFileName()) : a.GetPath().CompareNoCase(b.GetPath());
}

void HLProfileListMgr::HLSortProfileClass::Swap(int32_t i, int32_t j)
{
    if (i == j)
        return;
    HLProfileListEntry keep = entries_->GetAt(i);
    entries_->SetAt(i, entries_->GetAt(j));
    entries_->SetAt(j, keep);
}

void HLProfileListMgr::AddEntries(const HLFileInfoList& files)
{
    const int32_t increment = entries_.GetGrowthIncrement();
    entries_.SetGrowthIncrement(files.GetCount());
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        HLICCHeader header;
        try {
            ReadProfileHeader(files.GetAt(i), &header);
        } catch (const HLError&) {
            // A file whose header cannot be read is not listed at all. This differs from a failure
            // in LoadDetailsNoLock, which keeps the entry and marks it.
            continue;
        }
        entries_.Add(NewEntry(files.GetAt(i), header));
    }
    entries_.SetGrowthIncrement(increment);
    needsRescan_ = false;
}

bool HLProfileListMgr::Refresh(bool force)
{
    HLMutexLock lock(mutex_);
    return RefreshNoLock(force);
}

bool HLProfileListMgr::RefreshNoLock(bool force)
{
    // The result tells whether the list of paths changed, so false covers both no scan and a scan
    // that found the same files.
    if (!needsRescan_ && !force)
        return false;
    needsRescan_ = false;
    // Kept so that details already loaded can be taken over after the scan.
    const HLArray<HLProfileListEntry> old = entries_;
    entries_.RemoveAll();
    entries_.SetGrowthStep(kHLProfileListGrowthStep);
    HLFileInfoList files;
    for (int32_t i = 0; i < folders_.GetCount(); ++i) {
        // Emptied for each folder, so names are made unique only within one folder tree. The same
        // file name in two registered folders gives two entries.
        files.RemoveAll();
        try {
            // Takes the folder and two levels of subfolders.
            files.CollectProfiles(folders_.GetAt(i), 0, 0, 0, 0, 2);
        } catch (const HLError&) {
            // What the folder gave before the error is still listed.
        }
        AddEntries(files);
    }
    files.RemoveAll();
    try {
        files.CollectSystemProfiles();
    } catch (const HLError&) {
        // Without the colour folder the list is incomplete: the next use tries again.
        needsRescan_ = true;
        throw;
    }
    // An empty result keeps the colour-folder files of the last scan; those that can no longer be
    // read drop out in AddEntries.
    if (files.GetCount() > 0)
        systemFiles_ = files;
    AddEntries(systemFiles_);

    if (sortMode_ != 0) {
        // Mode 1 sorts by file name, every other mode except 0 by path. With mode 0 the entries
        // stay in scan order, colour folder last.
        HLSortProfileClass sorter(&entries_, sortMode_ == 1);
        sorter.QuickSort(0, -1);
    }
    std::unordered_map<std::string, int32_t> oldByPath;
    // Going backwards lets the lowest index win: for one path at positions 7 and 3, the 3 is
    // written last and stays.
    for (int32_t i = old.GetCount() - 1; i >= 0; --i)
        oldByPath[old.GetAt(i).file.GetPath().GetCString()] = i;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        const HLFileInfo& file = entries_.GetAt(i).file;
        // Without a valid time there is no telling whether the file changed, so the fresh entry
        // stays and its details are loaded again on request.
        if (!file.GetModificationTime().IsValid())
            continue;
        // The first old entry of the path decides, as a linear search would.
        auto found = oldByPath.find(file.GetPath().GetCString());
        if (found == oldByPath.end())
            continue;
        for (int32_t k = found->second; k < old.GetCount(); ++k) {
            const HLProfileListEntry& candidate = old.GetAt(k);
            if (candidate.file.GetPath() == file.GetPath() &&
                candidate.file.GetModificationTime() == file.GetModificationTime()) {
                // The whole old entry is taken over, its failure mark included. A file that could
                // not be read is therefore not tried again by a rescan until its modification time
                // changes.
                entries_.SetAt(i, candidate);
                break;
            }
        }
    }
    bool changed = old.GetCount() != entries_.GetCount();
    // Compared position by position, so a new order counts as a change. A file with the same path
    // but new contents does not.
    for (int32_t i = 0; !changed && i < entries_.GetCount(); ++i)
        changed = old.GetAt(i).file.GetPath() != entries_.GetAt(i).file.GetPath();
    if (changed)
        changed_ = true;
    return changed;
}

int32_t HLProfileListMgr::GetCount()
{
    HLMutexLock lock(mutex_);
    return GetCountNoLock();
}

int32_t HLProfileListMgr::GetCountNoLock()
{
    // Even asking for the count can trigger a scan, which may move the entries behind indexes
    // obtained earlier.
    RefreshNoLock(false);
    return entries_.GetCount();
}

HLFileSpec HLProfileListMgr::GetFileSpec(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetFileSpecNoLock(index);
}

HLFileSpec HLProfileListMgr::GetFileSpecNoLock(int32_t index) const
{
    // No refresh here: the index belongs to the list as it stands, and a scan could put another
    // file at that position.
    return HLFileSpec(EntryAt(index).file);
}

const HLFileInfo& HLProfileListMgr::GetFileInfoNoLock(int32_t index) const
{
    // The reference points into the list, so the mutex has to stay locked for as long as it is
    // used.
    return EntryAt(index).file;
}

HLICCHeader* HLProfileListMgr::GetHeader(int32_t index, HLICCHeader* header)
{
    HLMutexLock lock(mutex_);
    return GetHeaderNoLock(index, header);
}

HLICCHeader* HLProfileListMgr::GetHeaderNoLock(int32_t index, HLICCHeader* header) const
{
    // A copy for the caller's own header, which stays usable after the list changes; the same
    // pointer is returned for convenience.
    std::memcpy(header, &EntryAt(index).header, sizeof(HLICCHeader));
    return header;
}

int32_t HLProfileListMgr::IndexOfFileSpec(const HLFileSpec& spec)
{
    HLMutexLock lock(mutex_);
    return IndexOfFileSpecNoLock(spec);
}

int32_t HLProfileListMgr::IndexOfFileSpecNoLock(const HLFileSpec& spec)
{
    // A spec without a file name is answered before the refresh, so it costs no scan.
    if (!spec.HasFileName())
        return -1;
    RefreshNoLock(false);
    const HLString path = spec.GetPath();
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        if (entries_.GetAt(i).file.GetPath().CompareNoCase(path) == 0)
            return i;
    return -1;
}

int32_t HLProfileListMgr::IndexOfFileName(const HLString& name)
{
    HLMutexLock lock(mutex_);
    return IndexOfFileNameNoLock(name);
}

int32_t HLProfileListMgr::IndexOfFileNameNoLock(const HLString& name)
{
    // An empty name never matches, and is answered without a scan.
    if (name.IsEmpty())
        return -1;
    RefreshNoLock(false);
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        if (entries_.GetAt(i).file.GetFileName().CompareNoCase(name) == 0)
            return i;
    return -1;
}

void HLProfileListMgr::AddFolder(const HLFileSpec& folder)
{
    HLMutexLock lock(mutex_);
    folders_.Add(folder);
    // The folder is only noted here; the scan waits for the next call that refreshes the list.
    needsRescan_ = true;
}

void HLProfileListMgr::RemoveAllFolders()
{
    HLMutexLock lock(mutex_);
    folders_.RemoveAll();
    folders_.SetGrowthStep(kHLProfileListGrowthStep);
    // The entries from these folders stay listed until the next refresh rebuilds the list.
    needsRescan_ = true;
}

int32_t HLProfileListMgr::GetFolderCount()
{
    HLMutexLock lock(mutex_);
    return folders_.GetCount();
}

HLFileSpec HLProfileListMgr::GetFolder(int32_t index)
{
    HLMutexLock lock(mutex_);
    if (index < 0 || index >= folders_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 480);
    return folders_.GetAt(index);
}

void HLProfileListMgr::SetDefaultFilter(uint32_t deviceClass, uint32_t colorSpace, uint32_t pcs, uint32_t creator,
                                        uint32_t manufacturer, uint32_t model, uint32_t flags,
                                        int32_t referenceIndex, WantProfileCallback* callback, bool adopt)
{
    // These values stand in for what a call to GetProfiles leaves at 0 or null, or at -1 for the
    // reference index.
    defaultClass_ = deviceClass;
    defaultColorSpace_ = colorSpace;
    defaultPCS_ = pcs;
    defaultCreator_ = creator;
    defaultManufacturer_ = manufacturer;
    defaultModel_ = model;
    defaultFlags_ = flags;
    defaultReferenceIndex_ = referenceIndex;
    defaultCallback_.Set(callback, adopt);
}

// ---- details ----

void HLProfileListMgr::LoadDetailsNoLock(int32_t index)
{
    HLProfileListEntry& entry = EntryAt(index);
    // Success and failure are both remembered, so the file is read once per entry and not again at
    // every request.
    if (entry.readFailed || entry.detailsLoaded)
        return;
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    // The ID goes into a local buffer first, so a failure leaves the entry with the ID from its
    // header.
    uint8_t id[16];
    try {
        profile->ReadFromFile(entry.file, 2);
        HLComputeFileProfileID(entry.file, id, nullptr);
    } catch (const HLError&) {
        entry.readFailed = true;
        return;
    }
    // The computed ID also serves files whose header holds none, which lets FindProfileNoLock
    // match them by ID.
    std::memcpy(entry.profileID, id, 16);

    HLICCTag* desc = profile->FindTag(HLICCSig("desc"), true);
    try {
        // The tag comes in two classes, the older text description and the multi-language 'mluc'.
        // Any other class sets no description, and FindProfileNoLock compares the file name when
        // there is none.
        if (auto* text = dynamic_cast<HLICCDescriptionTag*>(desc))
            entry.description = text->GetText();
        else if (auto* mluc = dynamic_cast<HLICCMLUCTag*>(desc))
            entry.description = mluc->GetText();
    } catch (const HLError&) {
        // The entry still counts as loaded; only its description is replaced by this fixed text.
        entry.description = "INVALID DESCRIPTION";
    }
    try {
        if (auto* targ = dynamic_cast<HLICCTextTag*>(profile->FindTag(HLICCSig("targ"), true))) {
            const HLString text = targ->GetText();
            // The text "ICCHDAT ABC" gives "ABC"; a text that starts with another word gives an
            // empty name.
            entry.characterizationName = text.GetTokenAt(0) == "ICCHDAT" ? text.GetTokenAt(1) : HLString();
        }
    } catch (const HLError&) {
        // A 'targ' text that cannot be read leaves the name as it was.
    }
    // Set even when the tag is missing, so loading again drops a tag that the file no longer has.
    entry.sequenceTag.Set(dynamic_cast<HLICCSequenceIdentifierTag*>(profile->FindTag(HLICCSig("psid"), true)));
    try {
        if (auto* info = dynamic_cast<HLICCTextTag*>(profile->FindTag(kHLICCInfoTag, true)))
            entry.infoText = info->GetText();
    } catch (const HLError&) {
        // Likewise for the 'Info' text.
    }
    // Set last, so the flag stands for details that have been through every step above.
    entry.detailsLoaded = true;
}

HLString HLProfileListMgr::GetDescription(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetDescriptionNoLock(index);
}

HLString HLProfileListMgr::GetDescriptionNoLock(int32_t index)
{
    // A file that cannot be read does not raise here; the entry then answers with what it holds.
    // An index outside the list does raise, in EntryAt.
    LoadDetailsNoLock(index);
    return EntryAt(index).description;
}

HLString HLProfileListMgr::GetCharacterizationName(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetCharacterizationNameNoLock(index);
}

HLString HLProfileListMgr::GetCharacterizationNameNoLock(int32_t index)
{
    LoadDetailsNoLock(index);
    return EntryAt(index).characterizationName;
}

uint8_t* HLProfileListMgr::GetProfileID(int32_t index, uint8_t id[16])
{
    HLMutexLock lock(mutex_);
    return GetProfileIDNoLock(index, id);
}

uint8_t* HLProfileListMgr::GetProfileIDNoLock(int32_t index, uint8_t id[16])
{
    // After a failed read the caller gets the ID from the header, which may be all zeros.
    LoadDetailsNoLock(index);
    std::memcpy(id, EntryAt(index).profileID, 16);
    return id;
}

HLICCSequenceIdentifierTag* HLProfileListMgr::GetSequenceIDTag(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetSequenceIDTagNoLock(index);
}

HLICCSequenceIdentifierTag* HLProfileListMgr::GetSequenceIDTagNoLock(int32_t index)
{
    LoadDetailsNoLock(index);
    // The pointer belongs to the entry and is used by the callers here without being released, so
    // it should not outlive the entry.
    return EntryAt(index).sequenceTag.GetPtr();
}

HLString HLProfileListMgr::GetInfoText(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetInfoTextNoLock(index);
}

HLString HLProfileListMgr::GetInfoTextNoLock(int32_t index)
{
    LoadDetailsNoLock(index);
    return EntryAt(index).infoText;
}

HLDataBase* HLProfileListMgr::GetOptions(int32_t index)
{
    HLMutexLock lock(mutex_);
    return GetOptionsNoLock(index);
}

HLDataBase* HLProfileListMgr::GetOptionsNoLock(int32_t index)
{
    LoadDetailsNoLock(index);
    HLProfileListEntry& entry = EntryAt(index);
    // Parsed on the first request only. The database is kept even when the text turns out faulty,
    // so the same text is not parsed twice.
    if (!entry.infoText.IsEmpty() && !entry.options.IsValid()) {
        entry.options.Set(new HLDataBase(), true);
        try {
            entry.options->FromText(entry.infoText);
        } catch (const HLError&) {
            // The database keeps what the parser read before the fault.
        }
    }
    // Null for an entry without an 'Info' text, so callers have to test it.
    return entry.options.GetPtr();
}

// ---- profile files ----

HLFileSpec HLProfileListMgr::ResolveFileSpec(const HLFileSpec& spec)
{
    HLMutexLock lock(mutex_);
    return ResolveFileSpecNoLock(spec);
}

HLFileSpec HLProfileListMgr::ResolveFileSpecNoLock(const HLFileSpec& spec)
{
    // An exact path wins; the file name decides only when the path is not listed. With
    // "/new/x.icc" listed, "/old/x.icc" resolves to it, and a name that is not listed comes back
    // as it was given.
    if (spec.HasFileName() && IndexOfFileSpecNoLock(spec) < 0) {
        const int32_t index = IndexOfFileNameNoLock(spec.GetFileName());
        if (index >= 0)
            return GetFileSpecNoLock(index);
    }
    return spec;
}

HLFileSpec HLProfileListMgr::GetFileSpecByName(const HLFileSpec& spec)
{
    HLMutexLock lock(mutex_);
    return GetFileSpecByNameNoLock(spec);
}

HLFileSpec HLProfileListMgr::GetFileSpecByNameNoLock(const HLFileSpec& spec)
{
    // The folder of spec is ignored. Unlike ResolveFileSpecNoLock, a name that is not listed is an
    // error here.
    const int32_t index = IndexOfFileNameNoLock(spec.GetFileName());
    if (index < 0)
        HLRaise(NotFound, ("ICC profile not found: " + spec.GetFileName()).GetCString(), kSource, 610);
    return GetFileSpecNoLock(index);
}

void HLProfileListMgr::AddProfile(const HLFileSpec& spec)
{
    HLMutexLock lock(mutex_);
    AddProfileNoLock(spec);
}

void HLProfileListMgr::AddProfileNoLock(const HLFileSpec& spec)
{
    // The search refreshes the list first, so a new file in a scanned folder may be found there
    // already.
    if (spec.GetFileType() != kHLICCProfileFileType || IndexOfFileSpecNoLock(spec) >= 0)
        return;
    HLICCHeader header;
    // Read before the list is touched: if it raises, the list is as it was.
    ReadProfileHeader(spec, &header);
    // Appended at the end without sorting. A later rescan rebuilds the list and keeps this file
    // only if it lies in one of the scanned places.
    entries_.Add(NewEntry(HLFileInfo(spec), header));
}

void HLProfileListMgr::UpdateEntry(const HLFileSpec& spec)
{
    HLMutexLock lock(mutex_);
    UpdateEntryNoLock(spec);
}

void HLProfileListMgr::UpdateEntryNoLock(const HLFileSpec& spec)
{
    const int32_t index = IndexOfFileSpecNoLock(spec);
    if (index < 0)
        return;
    HLICCHeader header;
    // A header that cannot be read raises here, before any part of the entry has changed.
    ReadProfileHeader(spec, &header);
    HLProfileListEntry& entry = EntryAt(index);
    // Together with the cleared failure mark below, this makes the next request for details read
    // the file again.
    entry.detailsLoaded = false;
    entry.file = HLFileInfo(spec);
    entry.header = header;
    std::memcpy(entry.profileID, header.profileID, 16);
    entry.readFailed = false;
}

void HLProfileListMgr::RemoveEntry(int32_t index)
{
    HLMutexLock lock(mutex_);
    RemoveEntryNoLock(index);
}

void HLProfileListMgr::RemoveEntryNoLock(int32_t index)
{
    // Called for its range check alone, which raises before RemoveAt sees a bad index.
    EntryAt(index);
    entries_.RemoveAt(index);
    if (entries_.IsEmpty())
        entries_.SetGrowthStep(kHLProfileListGrowthStep);
}

HLFileSpec HLProfileListMgr::InstallProfile(const HLFileSpec& source, int32_t folderIndex)
{
    HLMutexLock lock(mutex_);
    return InstallProfileNoLock(source, folderIndex);
}

HLFileSpec HLProfileListMgr::InstallProfileNoLock(const HLFileSpec& source, int32_t folderIndex)
{
    // Carries the name for the installed copy, while source stays the file that is copied.
    HLFileSpec named(source);
    const int32_t listed = IndexOfFileNameNoLock(source.GetFileName());
    if (listed >= 0) {
        // The same file installed before: same size and the same ID computed from its bytes.
        uint8_t sourceID[16];
        uint8_t listedID[16];
        HLComputeFileProfileID(source, sourceID, nullptr);
        HLObjectPtr<HLFile> file(new HLFile(source, 1), true);
        file->Open(1);
        const int64_t size = file->Length();
        file->Close();
        // This loads the details, so readFailed can be relied on only after it.
        GetProfileIDNoLock(listed, listedID);
        const HLProfileListEntry& entry = EntryAt(listed);
        // With equal files nothing is copied and the listed file is the result, in whichever
        // folder it lies.
        if (!entry.readFailed && std::memcmp(sourceID, listedID, 16) == 0 &&
            static_cast<uint64_t>(size) == entry.file.GetSize())
            return GetFileSpecNoLock(listed);
        const HLString base = source.GetBaseName();
        const HLString extension = source.GetExtension();
        // A different "Press.icc" in the list makes this "Press-2.icc", or "Press-3.icc" if that
        // is listed too.
        for (int32_t k = 2;; ++k) {
            HLString name;
            name.Format("%s-%d", base.GetCString(), k);
            if (!extension.IsEmpty())
                name += "." + extension;
            if (IndexOfFileNameNoLock(name) < 0) {
                named.SetFileName(name);
                break;
            }
        }
    }
    HLFileSpec target;
    bool copied = false;
    // An index outside the registered folders, such as -1, goes straight to the colour folder.
    if (folderIndex >= 0 && folderIndex < folders_.GetCount()) {
        try {
            target = named;
            target.SetFolder(folders_.GetAt(folderIndex).GetPath());
            HLCopyFile(source, target);
            copied = true;
        } catch (const HLError&) {
            // A folder that refuses the copy is no error for the caller; the colour folder is used
            // instead.
            copied = false;
        }
    }
    if (!copied) {
        target = HLMakeProfileFileSpec(named.GetFileName(), HLICCFolder);
        HLCopyFile(source, target);
        // Only a copy in the colour folder is registered as a colour profile; one in a registered
        // folder is just found by the scan.
        HLInstallColorProfile(target);
    }
    // The new file is not entered directly, so an index for it exists only after the next refresh.
    needsRescan_ = true;
    return target;
}

// ---- selection and search ----

void HLProfileListMgr::GetProfiles(HLFileInfoList* target, uint32_t deviceClass, uint32_t colorSpace,
                                   uint32_t pcs, uint32_t creator, uint32_t manufacturer, uint32_t model,
                                   uint32_t flags, int32_t referenceIndex, WantProfileCallback* callback)
{
    HLMutexLock lock(mutex_);
    GetProfilesNoLock(target, deviceClass, colorSpace, pcs, creator, manufacturer, model, flags, referenceIndex,
                      callback);
}

bool HLProfileListMgr::SameProfileLinkTest(int32_t index)
{
    HLICCSequenceIdentifierTag* tag = GetSequenceIDTagNoLock(index);
    if (!tag || tag->GetCount() != 2)
        return false;
    uint8_t a[16];
    uint8_t b[16];
    tag->GetProfileID(0, a);
    tag->GetProfileID(1, b);
    // Equal IDs settle it, but different or missing ones do not: the two descriptions are then
    // compared.
    if (!IsZeroID(a) && !IsZeroID(b) && std::memcmp(a, b, 16) == 0)
        return true;
    HLString first;
    HLString second;
    return SequenceDescription(tag, 0, first) && SequenceDescription(tag, 1, second) && first == second;
}

bool HLProfileListMgr::SourceProfileTest(int32_t index, int32_t referenceIndex)
{
    HLICCSequenceIdentifierTag* tag = GetSequenceIDTagNoLock(index);
    if (!tag || tag->GetCount() != 2)
        return false;
    uint8_t first[16];
    uint8_t reference[16];
    tag->GetProfileID(0, first);
    // GetProfileIDNoLock fills the buffer and returns it, which allows the call inside memcmp. A
    // reference index outside the list raises there; GetProfilesNoLock catches that and leaves the
    // tested entry out.
    if (!IsZeroID(first) && std::memcmp(first, GetProfileIDNoLock(referenceIndex, reference), 16) == 0)
        return true;
    HLString text;
    // Reached also when the IDs differ, so an equal description is enough to count as the source.
    return SequenceDescription(tag, 0, text) && text == GetDescriptionNoLock(referenceIndex);
}

void HLProfileListMgr::GetProfilesNoLock(HLFileInfoList* target, uint32_t deviceClass, uint32_t colorSpace,
                                         uint32_t pcs, uint32_t creator, uint32_t manufacturer, uint32_t model,
                                         uint32_t flags, int32_t referenceIndex, WantProfileCallback* callback)
{
    if (!target)
        return;
    RefreshNoLock(false);
    // A 0 means "use the default", so a default that has been set cannot be switched off for a
    // single call.
    deviceClass = deviceClass ? deviceClass : defaultClass_;
    colorSpace = colorSpace ? colorSpace : defaultColorSpace_;
    pcs = pcs ? pcs : defaultPCS_;
    creator = creator ? creator : defaultCreator_;
    manufacturer = manufacturer ? manufacturer : defaultManufacturer_;
    model = model ? model : defaultModel_;
    flags = flags ? flags : defaultFlags_;
    referenceIndex = referenceIndex == -1 ? defaultReferenceIndex_ : referenceIndex;
    callback = callback ? callback : defaultCallback_.GetPtr();
    // A callback may drop or take references; the selection keeps its own.
    HLObjectPtr<WantProfileCallback> keep(callback);
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        try {
            const HLICCHeader& header = entries_.GetAt(i).header;
            // The header tests come first because they need no file access; the link and reference
            // tests further down may load the whole profile.
            if (deviceClass != 0 && header.deviceClass != deviceClass)
                continue;
            if (!HLColorTypeMatches(colorSpace, header.colorSpace) || !HLColorTypeMatches(pcs, header.pcs))
                continue;
            if ((creator != 0 && header.creator != creator) ||
                (manufacturer != 0 && header.manufacturer != manufacturer) || (model != 0 && header.model != model))
                continue;
            // A copy, because the callback gets the manager and could change the list before the
            // file is added below.
            const HLFileInfo file = entries_.GetAt(i).file;
            if ((flags & kSkipDemo) && file.GetFileName().Left(4) == "Demo")
                continue;
            // Concerns device links only; profiles of other classes pass with either flag. Setting
            // both flags leaves out every link.
            if ((flags & (kSameProfileLinksOnly | kNoSameProfileLinks)) && header.deviceClass == HLICCSig("link")) {
                const bool same = SameProfileLinkTest(i);
                if (((flags & kSameProfileLinksOnly) && !same) || ((flags & kNoSameProfileLinks) && same))
                    continue;
            }
            if (flags & (kFromReferenceOnly | kNotFromReference)) {
                // An entry without a two-entry 'psid' tag counts as not from the reference, so
                // kNotFromReference keeps it.
                const bool fromReference = SourceProfileTest(i, referenceIndex);
                if (((flags & kFromReferenceOnly) && !fromReference) || ((flags & kNotFromReference) && fromReference))
                    continue;
            }
            // Called with the mutex held, while callbacks such as WantProfileIsDLSrcOrDst lock it
            // again. This depends on the mutex letting the same thread in twice.
            if (callback && !callback->WantProfile(this, i))
                continue;
            // The target is not emptied first, so several calls can collect into one list.
            target->AddOrReplace(file, (flags & kAllowDuplicates) != 0);
        } catch (const HLError&) {
            // An entry that cannot be examined is not selected.
        }
    }
}

int32_t HLProfileListMgr::FindProfile(const HLString& name, const uint8_t* profileID, uint32_t unused,
                                      uint32_t colorSpace, uint32_t version)
{
    HLMutexLock lock(mutex_);
    return FindProfileNoLock(name, profileID, unused, colorSpace, version);
}

int32_t HLProfileListMgr::FindProfileNoLock(const HLString& name, const uint8_t* profileID, uint32_t,
                                            uint32_t colorSpace, uint32_t version)
{
    RefreshNoLock(false);
    const HLString plain = PlainProfileName(name);
    // "ISO Coated_v2.icc" is stripped to "ISOCoatedv2" and so meets a file "iso-coated-v2.icm" in
    // the first pass.
    const HLString stripped = plain.FilterChars(kHLSearchIgnoredChars, true);
    const bool byID = profileID && !IsZeroID(profileID);
    // A lone candidate stands for the profile only when its name matched: the second pass looks
    // at every profile, and the only one of a colour space need not be the one asked for.
    for (int32_t pass = stripped.IsEmpty() ? 1 : 0; pass < 2; ++pass) {
        int32_t candidates = 0;
        int32_t last = -1;
        for (int32_t i = 0; i < entries_.GetCount(); ++i) {
            const HLProfileListEntry& entry = entries_.GetAt(i);
            // A colour space or version of 0 sets no condition.
            if ((colorSpace != 0 && entry.header.colorSpace != colorSpace) ||
                (version != 0 && entry.header.version != version))
                continue;
            if (pass == 0 &&
                entry.file.GetBaseName().FilterChars(kHLSearchIgnoredChars, true).CompareNoCase(stripped) != 0)
                continue;
            try {
                LoadDetailsNoLock(i);
            } catch (const HLError&) {
                continue;
            }
            ++candidates;
            last = i;
            const HLProfileListEntry& loaded = entries_.GetAt(i);
            // With an ID only the ID decides here. Without one the description does, and the file
            // name stands in for it when there is none.
            if (byID) {
                if (std::memcmp(loaded.profileID, profileID, 16) == 0)
                    return i;
            } else if (loaded.description.IsEmpty()) {
                if (plain == loaded.file.GetBaseName())
                    return i;
            } else if (name == loaded.description || plain == PlainProfileName(loaded.description)) {
                return i;
            }
        }
        // A single file of a matching name is accepted even if its ID or description differs. With
        // two or more such files, none of them exact, the second pass looks through all entries.
        if (pass == 0 && candidates == 1)
            return last;
    }
    return -1;
}

int32_t HLProfileListMgr::FindProfileForTrafo(const HLICCProfile* profile)
{
    HLMutexLock lock(mutex_);
    return FindProfileForTrafoNoLock(profile);
}

int32_t HLProfileListMgr::FindProfileForTrafoNoLock(const HLICCProfile* profile)
{
    if (!profile)
        return -1;
    uint8_t id[16];
    profile->GetProfileID(id);
    // A profile without an ID is searched by its description instead. The colour space must agree,
    // while version 0 accepts every version.
    return FindProfileNoLock(profile->GetDescription(), id, 0, profile->GetColorSpace(), 0);
}

// ---- report ----

HLStream* HLProfileListMgr::Dump(HLStream* stream)
{
    HLMutexLock lock(mutex_);
    return DumpNoLock(stream);
}

HLStream* HLProfileListMgr::DumpNoLock(HLStream* stream)
{
    RefreshNoLock(false);
    // Taken after the refresh, so the time reported at the end leaves the scan out.
    const uint32_t start = HLClock();
    HLString text;
    if (folders_.IsEmpty())
        HLStreamWriteCString(stream, "No profile folders\n");
    HLStreamWriteCString(stream, "Profile folders:\n");
    for (int32_t i = 0; i < folders_.GetCount(); ++i)
        HLStreamWriteString(stream, text.Format("%d: %s\n", i, folders_.GetAt(i).GetPath().GetCString()));
    int32_t loaded = 0;
    int32_t failed = 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        // The flags add up as 0 or 1.
        loaded += entries_.GetAt(i).detailsLoaded;
        failed += entries_.GetAt(i).readFailed;
    }
    HLStreamWriteString(stream, text.Format("Number of profiles: %d\n", entries_.GetCount()));
    HLStreamWriteString(stream, text.Format("read profiles: %d\n", loaded));
    HLStreamWriteString(stream, text.Format("read failures: %d\n", failed));
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        // Read directly and not through the getters, which would load the details. The report thus
        // shows the state of the list without changing it.
        const HLProfileListEntry& entry = entries_.GetAt(i);
        HLString line;
        line.Format("%d: ", i);
        line += entry.file.GetPath() + " " + SignatureWithoutTrailingBlanks(entry.header.deviceClass) + "-" +
                SignatureWithoutTrailingBlanks(entry.header.colorSpace) + "-" +
                SignatureWithoutTrailingBlanks(entry.header.pcs);
        line += entry.detailsLoaded ? ", read: yes" : ", read: no";
        // A description equal to the file name would repeat the path already printed and is left
        // out.
        if (entry.detailsLoaded && entry.description != entry.file.GetFileName())
            line += ", desc: " + entry.description;
        if (!entry.characterizationName.IsEmpty())
            line += ", ICCCharacterizationName:" + entry.characterizationName;
        if (entry.readFailed)
            line += ", READ FAILED";
        if (entry.detailsLoaded && entry.sequenceTag.IsValid())
            line += ", has psid";
        if (!entry.infoText.IsEmpty())
            line += ", has Info";
        line += "\n";
        HLStreamWriteString(stream, line);
    }
    HLStreamWriteString(stream, text.Format("Time used for dump: %lu", static_cast<unsigned long>(HLElapsedTicks(start))));
    HLStreamWriteCString(stream, "ms\n");
    return stream;
}
