#include "HLColor/Spot/HLSpotColorsMgr.h"

#include <atomic>
#include <mutex>
#include <string>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLProgress.h"
#include "HLIO/HLStream.h"
#include "HLSystem/HLSystem.h"
#include "HLTools/HLDebug.h"

namespace {

std::atomic<HLSpotColorsMgr*> gSpotMgrInstance{nullptr};
// Serialises creating and deleting the instance; the instance's own lock guards everything else.
std::mutex gSpotMgrCreation;

constexpr int32_t kSpotMaxFileNameBytes = 200;
constexpr const char* kSpotTemplatesKey = "_Templates";

bool IsBareSpotFileName(const HLString& name)
{
    return !name.IsEmpty() && HLSpotLibraryFileName(name) == name;
}

// The file named by a settings entry beside the settings file; false for anything but a bare name.
bool SpotEntryFile(const HLDataBase& entry, const HLFileSpec& settingsFile, HLFileSpec& out)
{
    const HLString file = entry.GetString("File");
    if (file.IsEmpty())
        return false;
    if (!IsBareSpotFileName(file)) {
        HLDebugPrintf(0, "SPOTCOLORS: ignoring library file entry \"%s\"", file.GetCString());
        return false;
    }
    out = settingsFile;
    out.SetFileName(file);
    return true;
}

// Library and settings files go into folders that may not exist yet.
void EnsureSpotFolder(const HLFileSpec& file)
{
    if (file.GetFolder().IsEmpty())
        return;
    HLFileSpec folder;
    folder.SetPath(file.GetFolder());
    if (!HLDirExists(folder))
        HLCreateDirectories(folder);
}

} // namespace

HLString HLSpotLibraryFileName(const HLString& name)
{
    std::string out;
    bool leading = true;
    for (int32_t i = 0; i < name.GetLength() && static_cast<int32_t>(out.size()) < kSpotMaxFileNameBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(name.GetAt(i));
        const bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || (leading && c == '.');
        leading = leading && c == '.';
        out.push_back(bad ? '_' : static_cast<char>(c));
    }
    return HLString(out.empty() ? "_" : out.c_str());
}

HLSpotColorsMgr::HLSpotColorsMgr(bool processWide)
{
    if (!processWide || gSpotMgrInstance.load() != nullptr)
        return;
    lock_ = HLCreateMutex();
    HLSpotColorsMgr* expected = nullptr;
    if (!gSpotMgrInstance.compare_exchange_strong(expected, this)) {
        HLCloseHandle(lock_);
        lock_ = nullptr;
    }
}

HLSpotColorsMgr::~HLSpotColorsMgr()
{
    ReleaseAll();
    HLSpotColorsMgr* self = this;
    gSpotMgrInstance.compare_exchange_strong(self, nullptr);
    if (lock_)
        HLCloseHandle(lock_);
}

HLSpotColorsMgr* HLSpotColorsMgr::GetInstance()
{
    if (HLSpotColorsMgr* instance = gSpotMgrInstance.load(std::memory_order_acquire))
        return instance;
    std::lock_guard<std::mutex> guard(gSpotMgrCreation);
    if (HLSpotColorsMgr* instance = gSpotMgrInstance.load(std::memory_order_acquire))
        return instance;
    return new HLSpotColorsMgr(true);
}

void HLSpotColorsMgr::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(gSpotMgrCreation);
    if (HLSpotColorsMgr* instance = gSpotMgrInstance.load())
        delete instance;
}

bool HLSpotColorsMgr::IsInstance(const HLSpotColorsMgr* manager)
{
    return manager != nullptr && manager == gSpotMgrInstance.load();
}

HLFileSpec HLSpotColorsMgr::GetDefaultSettingsFile()
{
    HLFileSpec spec(HLString("SpotColorsMgr.txt"));
    spec.SetSpecialFolder(HLPreferencesFolder);
    HLFileSpec out;
    out.SetPathIn(spec.GetFolder(), "SpotColors/SpotColorsMgr.txt");
    return out;
}

// ---- flags and listing ---------------------------------------------------------------------

bool HLSpotColorsMgr::IsModified() const
{
    HLMutexLock guard(lock_);
    if (modified_)
        return true;
    for (const Slot& slot : libraries_)
        if (slot.lib && slot.lib->IsModified())
            return true;
    return false;
}

void HLSpotColorsMgr::SetModified(bool modified)
{
    HLMutexLock guard(lock_);
    modified_ = modified;
    if (!modified)
        ClearFlags();
}

void HLSpotColorsMgr::ClearFlags()
{
    modified_ = false;
    for (Slot& slot : libraries_)
        if (slot.lib)
            slot.lib->SetModified(false);
}

HLStream& HLSpotColorsMgr::Dump(HLStream& stream) const
{
    HLMutexLock guard(lock_);
    HLStreamPrintf(&stream, "Number of spot color libs: %d\n", static_cast<int>(libraries_.size()));
    for (size_t i = 0; i < libraries_.size(); ++i) {
        HLStreamPrintf(&stream, "%d. ", static_cast<int>(i));
        if (libraries_[i].lib)
            libraries_[i].lib->Dump(stream);
    }
    return stream;
}

// ---- library list --------------------------------------------------------------------------

void HLSpotColorsMgr::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(libraries_.size()))
        HLRaise(IndexError, nullptr, kSource, __LINE__);
}

void HLSpotColorsMgr::ReleaseAll()
{
    std::vector<Slot> old;
    old.swap(libraries_);
    for (Slot& slot : old)
        if (slot.lib)
            slot.lib->Release();
}

int32_t HLSpotColorsMgr::GetLibraryCount() const
{
    HLMutexLock guard(lock_);
    return static_cast<int32_t>(libraries_.size());
}

HLString HLSpotColorsMgr::GetLibraryName(int32_t index) const
{
    HLMutexLock guard(lock_);
    CheckIndex(index);
    return libraries_[index].lib ? libraries_[index].lib->GetName() : HLString();
}

bool HLSpotColorsMgr::IsLoadFailed(int32_t index) const
{
    HLMutexLock guard(lock_);
    CheckIndex(index);
    return libraries_[index].loadFailed;
}

HLSpotColorsLib* HLSpotColorsMgr::GetLibrary(int32_t index)
{
    HLMutexLock guard(lock_);
    if (index == -1) {
        if (libraries_.empty())
            NewLibrary("DefaultLib", false, false);
        index = 0;
    }
    CheckIndex(index);
    if (!libraries_[index].lib)
        HLRaise(PtrInvalid, nullptr, kSource, 3737);
    return libraries_[index].lib;
}

int32_t HLSpotColorsMgr::FindLibraryIndex(const HLString& name, bool mustExist) const
{
    HLMutexLock guard(lock_);
    for (size_t i = 0; i < libraries_.size(); ++i)
        if (libraries_[i].lib && libraries_[i].lib->GetName() == name)
            return static_cast<int32_t>(i);
    if (mustExist)
        HLRaise(NotFound, name.GetCString(), kSource, 3753);
    return -1;
}

HLSpotColorsLib* HLSpotColorsMgr::FindLibrary(const HLString& name, bool mustExist) const
{
    HLMutexLock guard(lock_);
    const int32_t index = FindLibraryIndex(name, false);
    if (index >= 0)
        return libraries_[index].lib;
    if (mustExist)
        HLRaise(NotFound, name.GetCString(), kSource, 3769);
    return nullptr;
}

HLSpotColorsLib* HLSpotColorsMgr::NewLibrary(const HLString& name, bool save, bool uniqueFile)
{
    HLMutexLock guard(lock_);
    HLObjectPtr<HLSpotColorsLib> lib(new HLSpotColorsLib(), true);
    lib->SetLock(lock_);
    lib->SetName(name);
    AddLibrary(lib.Get(), false, save, uniqueFile, false);
    return lib.Get();
}

bool HLSpotColorsMgr::IsFileUsed(const HLFileSpec& spec, const HLSpotColorsLib* except) const
{
    for (const Slot& slot : libraries_)
        if (slot.lib && slot.lib != except && slot.lib->GetFileSpec().GetPath() == spec.GetPath())
            return true;
    return false;
}

HLFileSpec HLSpotColorsMgr::LibraryFileFor(const HLSpotColorsLib* lib, bool uniqueFile) const
{
    HLString base = HLSpotLibraryFileName(lib->GetName());
    if (uniqueFile) {
        HLString prefix;
        prefix.Format("%08x_", static_cast<unsigned>(HLClock()));
        base = prefix + base;
    }
    HLFileSpec spec = GetDefaultSettingsFile();
    spec.SetFileName(base + ".txt");
    spec.SetFileType(1);
    // Two libraries of one name, or two unique ones in one tick, must not share a file.
    const HLFileSpec first = spec;
    for (int32_t n = 1; IsFileUsed(spec, lib) && n < 100000; ++n) {
        HLString numbered;
        numbered.Format("%s_%03d.%s", first.GetBaseName().GetCString(), static_cast<int>(n),
                        first.GetExtension().GetCString());
        spec = first;
        spec.SetFileName(numbered);
    }
    return spec;
}

void HLSpotColorsMgr::AddLibrary(HLSpotColorsLib* lib, bool adopt, bool save, bool uniqueFile, bool replace)
{
    if (!lib)
        HLRaise(ArgErr, nullptr, kSource, 3807);
    HLMutexLock guard(lock_);
    const HLFileSpec spec = LibraryFileFor(lib, uniqueFile);
    lib->SetFileSpec(spec);
    const int32_t index = FindLibraryIndex(lib->GetName(), false);
    if (!adopt)
        lib->AddRef();
    if (replace && index >= 0) {
        HLSpotColorsLib* old = libraries_[index].lib;
        libraries_[index] = Slot{lib, false};
        if (old)
            old->Release();
    } else {
        libraries_.push_back(Slot{lib, false});
    }
    if (save) {
        EnsureSpotFolder(spec);
        lib->SaveFile(spec);
        Save(HLFileSpec(), false);
    }
}

void HLSpotColorsMgr::RenameLibrary(int32_t index, const HLString& name, bool save)
{
    HLMutexLock guard(lock_);
    CheckIndex(index);
    if (libraries_[index].lib)
        libraries_[index].lib->SetName(name);
    if (save)
        Save(HLFileSpec(), false);
}

void HLSpotColorsMgr::RemoveLibrary(int32_t index, bool deleteFile, bool save)
{
    HLMutexLock guard(lock_);
    CheckIndex(index);
    if (HLSpotColorsLib* lib = libraries_[index].lib) {
        const HLFileSpec spec = lib->GetFileSpec();
        if (deleteFile && spec.HasFileName() && HLFileExists(spec))
            HLDeleteFile(spec);
        libraries_.erase(libraries_.begin() + index);
        lib->Release();
    }
    if (save)
        Save(HLFileSpec(), false);
}

void HLSpotColorsMgr::AddColor(const HLSpotColor& color, const HLString& libraryName)
{
    HLMutexLock guard(lock_);
    HLSpotColorsLib* lib = libraryName.IsEmpty() ? GetLibrary(-1) : FindLibrary(libraryName, true);
    lib->AddColor(color);
}

// ---- spot-colour lookup --------------------------------------------------------------------

int32_t HLSpotColorsMgr::FindSpotColor(const HLString& name, const HLString& libraryName, int32_t type,
                                       int32_t matchMode, HLSpotColorsLib** outLibrary)
{
    HLMutexLock guard(lock_);
    const int32_t passes = (matchMode == 1 || matchMode == 2) ? 2 : 1;
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (const Slot& slot : libraries_) {
            if (!slot.lib || (!libraryName.IsEmpty() && slot.lib->GetName() != libraryName))
                continue;
            const int32_t found = slot.lib->FindColor(name, type, pass == 0 ? 0 : matchMode, false);
            if (found >= 0) {
                if (outLibrary)
                    *outLibrary = slot.lib;
                return found;
            }
        }
    }
    return -1;
}

bool HLSpotColorsMgr::HasSpotColor(const HLString& name, const HLString& libraryName, int32_t type,
                                   int32_t matchMode, bool mustExist)
{
    const bool found = FindSpotColor(name, libraryName, type, matchMode, nullptr) >= 0;
    if (!found && mustExist)
        HLRaise(SpotColorNotFound, name.GetCString(), nullptr, 0);
    return found;
}

HLSpotColor& HLSpotColorsMgr::GetSpotColor(const HLString& name, const HLString& libraryName, int32_t type,
                                           int32_t matchMode)
{
    HLMutexLock guard(lock_);
    HLSpotColorsLib* lib = nullptr;
    const int32_t index = FindSpotColor(name, libraryName, type, matchMode, &lib);
    if (index < 0)
        HLRaise(SpotColorNotFound, name.GetCString(), nullptr, 0);
    return *lib->GetColor(index);
}

// ---- templates -----------------------------------------------------------------------------

int32_t HLSpotColorsMgr::GetTemplateCount() const
{
    HLMutexLock guard(lock_);
    return templates_.GetCount();
}

HLString HLSpotColorsMgr::GetTemplateName(int32_t index) const
{
    HLMutexLock guard(lock_);
    if (index < 0 || index >= templates_.GetCount())
        HLRaise(IndexError, nullptr, kSource, __LINE__);
    return templates_.GetKeyAt(index);
}

HLString HLSpotColorsMgr::GetTemplateValue(int32_t index) const
{
    HLMutexLock guard(lock_);
    if (index < 0 || index >= templates_.GetCount())
        HLRaise(IndexError, nullptr, kSource, __LINE__);
    return templates_.GetValueAt(index);
}

HLString HLSpotColorsMgr::GetTemplate(const HLString& name) const
{
    HLMutexLock guard(lock_);
    const int32_t index = templates_.IndexOf(name);
    return index < 0 ? HLString() : templates_.GetValueAt(index);
}

bool HLSpotColorsMgr::HasTemplate(const HLString& name) const
{
    HLMutexLock guard(lock_);
    return templates_.IndexOf(name) >= 0;
}

void HLSpotColorsMgr::SetTemplate(const HLString& name, const HLString& value, bool save)
{
    HLMutexLock guard(lock_);
    const int32_t index = templates_.IndexOf(name);
    if (index >= 0)
        templates_.SetValueAt(index, value);
    else
        templates_.InsertAt(templates_.GetCount(), name, value);
    modified_ = true;
    if (save)
        Save(HLFileSpec(), false);
}

HLString HLSpotColorsMgr::NormalizeToneValues(const HLString& text) const
{
    HLMutexLock guard(lock_);
    HLSpotColorMeasurement set;
    set.SetToneValuesText(text);
    return set.GetToneValuesText();
}

void HLSpotColorsMgr::UpdateTemplateName(HLSpotColor& color) const
{
    HLMutexLock guard(lock_);
    HLSpotColorMeasurement& set = color.GetMeasurement(-1);
    const HLString tones = NormalizeToneValues(set.GetToneValuesText());
    const int32_t current = templates_.IndexOf(set.GetTemplateName());
    if ((current >= 0 ? templates_.GetValueAt(current) : HLString()) == tones)
        return;
    HLString name;
    for (int32_t i = 0; i < templates_.GetCount(); ++i)
        if (NormalizeToneValues(templates_.GetValueAt(i)) == tones) {
            name = templates_.GetKeyAt(i);
            break;
        }
    set.SetTemplateName(name);
}

void HLSpotColorsMgr::SetSpectralTrafo(HLTrafo* trafo, bool adopt)
{
    HLMutexLock guard(lock_);
    spectralTrafo_ = HLObjectPtr<HLTrafo>(trafo, adopt);
}

HLVector HLSpotColorsMgr::ToLab(const HLVector& color) const
{
    HLMutexLock guard(lock_);
    HLVector result = color;
    if (result.GetColorType() == HLColorTypes::kRefl && spectralTrafo_.IsValid())
        result = spectralTrafo_->DoTrafo(result);
    return HLColorConvert(HLColorTypes::kLab, result);
}

void HLSpotColorsMgr::InstallDefaultTemplates()
{
    if (!IsInstance(this) || templates_.GetCount() > 0)
        return;
    static const char* const kDefaults[][2] = {{"Custom", ""},
                                               {"Fulltone", "100"},
                                               {"3 Patches", "100 50 0"},
                                               {"11 Patches", "100 90 80 70 60 50 40 30 20 10 0"}};
    for (const auto& entry : kDefaults)
        templates_.InsertAt(templates_.GetCount(), entry[0], entry[1]);
}

// ---- persistence ---------------------------------------------------------------------------

void HLSpotColorsMgr::ToDataBase(HLDataBase& db, bool embedded)
{
    HLMutexLock guard(lock_);
    if (templates_.GetCount() > 0)
        db.SetSubDataBase(kSpotTemplatesKey, new HLDataBase(templates_), true);
    for (size_t i = 0; i < libraries_.size(); ++i) {
        HLString key;
        key.Format("%d", static_cast<int>(i));
        HLDataBase* entry = db.GetSubDataBase(key, true);
        const Slot& slot = libraries_[i];
        entry->SetString("Name", slot.lib ? slot.lib->GetName() : HLString());
        if (!slot.lib)
            continue;
        // A library that failed to load holds only part of its file: it is never written back.
        if (embedded && !slot.loadFailed) {
            slot.lib->Save(*entry->GetSubDataBase("Lib", true));
            continue;
        }
        if (slot.lib->IsModified() && !slot.loadFailed) {
            EnsureSpotFolder(slot.lib->GetFileSpec());
            slot.lib->SaveFile(HLFileSpec());
        }
        entry->SetString("File", slot.lib->GetFileSpec().GetFileName());
    }
    ClearFlags();
}

void HLSpotColorsMgr::Save(const HLFileSpec& fileSpec, bool embedded)
{
    HLMutexLock guard(lock_);
    const bool instance = IsInstance(this);
    HLFileSpec target = fileSpec;
    if (!target.HasFileName())
        target = instance ? GetDefaultSettingsFile() : settingsFile_;
    if (!target.HasFileName())
        return;
    if (!instance && fileSpec.HasFileName()) {
        for (Slot& slot : libraries_) {
            if (!slot.lib || slot.loadFailed)
                continue;
            HLFileSpec spec = slot.lib->GetFileSpec();
            if (spec.GetFolder() != fileSpec.GetFolder()) {
                spec.SetFolder(fileSpec.GetFolder());
                slot.lib->SetFileSpec(spec);
                slot.lib->SetModified(true);
            }
        }
    }
    HLDataBase db;
    ToDataBase(db, embedded);
    EnsureSpotFolder(target);
    db.WriteFile(target);
    ClearFlags();
}

void HLSpotColorsMgr::FromDataBase(const HLDataBase& db, const HLFileSpec& settingsFile, bool reload,
                                   int32_t flags, bool createDefault, int32_t* conflicts, HLProgress* progress)
{
    HLMutexLock guard(lock_);
    const bool countOnly = (flags & HLSpotMergeFlags::kCountOnly) != 0;
    // Library files lie beside the settings file; without one, in the spot-colour folder.
    const HLFileSpec base = settingsFile.HasFileName() ? settingsFile : GetDefaultSettingsFile();
    if (reload) {
        ReleaseAll();
        templates_.Clear();
    }
    int32_t total = 0;
    for (int32_t i = 0; i < db.GetCount(); ++i)
        if (db.GetKeyAt(i) != kSpotTemplatesKey && db.GetSubDataBaseAt(i))
            ++total;
    int32_t j = 0;
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLDataBase* entry = db.GetSubDataBaseAt(i);
        if (!entry)
            continue;
        if (db.GetKeyAt(i) == kSpotTemplatesKey) {
            if (!countOnly)
                templates_.Merge(entry, false, false);
            continue;
        }
        HLSubProgress sub(progress, static_cast<double>(j) / total, static_cast<double>(j + 1) / total);
        ++j;
        const HLString name = entry->GetString("Name");
        HLSpotColorsLib* lib = FindLibrary(name, false);
        if (!lib) {
            if (countOnly)
                continue;
            lib = NewLibrary(name, false, false);
        }
        const int32_t index = FindLibraryIndex(name, true);
        HLFileSpec file;
        const bool hasFile = SpotEntryFile(*entry, base, file);
        try {
            if (hasFile) {
                lib->LoadFile(file, flags, conflicts, progress ? &sub : nullptr);
            } else if (const HLDataBase* embedded = entry->FindSubDataBase("Lib")) {
                lib->Load(*embedded, flags, -1, conflicts, nullptr);
                if (!countOnly)
                    lib->SetName(name);
            }
        } catch (const HLError&) {
            if (!reload)
                throw;
            if (!countOnly) {
                libraries_[index].loadFailed = true;
                if (hasFile)
                    lib->SetFileSpec(file);
            }
        }
        if (reload && !countOnly)
            lib->SetModified(false);
    }
    if (countOnly)
        return;
    InstallDefaultTemplates();
    if (createDefault && libraries_.empty()) {
        HLSpotColorsLib* lib = new HLSpotColorsLib();
        lib->SetLock(lock_);
        libraries_.push_back(Slot{lib, false});
    }
    modified_ = !reload;
    if (reload)
        for (Slot& slot : libraries_)
            if (slot.lib)
                slot.lib->SetModified(false);
}

void HLSpotColorsMgr::Import(const HLDataBase& db, int32_t flags, int32_t* conflicts)
{
    HLMutexLock guard(lock_);
    FromDataBase(db, HLFileSpec(), false, flags, false, conflicts, nullptr);
    Save(HLFileSpec(), false);
}

void HLSpotColorsMgr::Load(const HLFileSpec& fileSpec, const HLString& defaultLibraryName, HLProgress* progress)
{
    HLMutexLock guard(lock_);
    HLFileSpec file = fileSpec;
    if (!file.HasFileName() && IsInstance(this) && HLFileExists(GetDefaultSettingsFile()))
        file = GetDefaultSettingsFile();
    if (file.HasFileName()) {
        HLDataBase db;
        db.ReadFile(file);
        FromDataBase(db, file, true, HLSpotMergeFlags::kNoDuplicateCheck, false, nullptr, progress);
    }
    InstallDefaultTemplates();
    if (libraries_.empty() && !defaultLibraryName.IsEmpty())
        NewLibrary(defaultLibraryName, true, true);
    ClearFlags();
    settingsFile_ = file;
}

// ---- migration -----------------------------------------------------------------------------

void MigrateSpotColors(const HLFileSpec& fromSettingsFile, const HLFileSpec& toSettingsFile, bool move)
{
    HLDebugPrintf(0, "MIGRATE SPOTCOLORS: %s %s --> %s", move ? "MOVE" : "COPY",
                  fromSettingsFile.GetPath().GetCString(), toSettingsFile.GetPath().GetCString());
    HLFileSpec folder;
    folder.SetPath(toSettingsFile.GetFolder());
    if (!toSettingsFile.GetFolder().IsEmpty() && !HLDirExists(folder)) {
        HLDebugPrintf(0, "CREATE DIR: %s", toSettingsFile.GetFolder().GetCString());
        EnsureSpotFolder(toSettingsFile);
    }
    HLDataBase db;
    db.ReadFile(fromSettingsFile);
    std::vector<HLFileSpec> copied;
    bool allCopied = true;
    for (int32_t i = 0; i < db.GetCount(); ++i) {
        const HLDataBase* entry = db.GetSubDataBaseAt(i);
        if (!entry || db.GetKeyAt(i).GetAt(0) == '_')
            continue;
        HLFileSpec source;
        if (!SpotEntryFile(*entry, fromSettingsFile, source))
            continue;
        HLFileSpec target = toSettingsFile;
        target.SetFileName(source.GetFileName());
        HLDebugPrintf(0, "%s --> %s", source.GetPath().GetCString(), target.GetPath().GetCString());
        try {
            HLCopyFile(source, target);
            copied.push_back(source);
        } catch (const HLError&) {
            allCopied = false;
        }
    }
    db.WriteFile(toSettingsFile);
    if (!move || !allCopied)
        return;
    for (const HLFileSpec& source : copied)
        HLDeleteFile(source);
    HLDeleteFile(fromSettingsFile);
}
