#include "HLTools/HLModuleMgr.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLTools/HLDebug.h"
#include "HLTools/HLLibrary.h"

namespace HLModuleMgrLocal {

HLModuleMgr* gProcessModuleMgr = nullptr;
HLPluginHostCallback gHostCallback = nullptr;

struct BuiltInModule
{
    HLModuleCreateFunc create;
    HLModuleReleaseFunc release;
    const char* name;
    const char* description;
};

// Filled while the engine connects its areas at load, before any manager exists.
constexpr int32_t kMaxBuiltInModules = 32;
constinit BuiltInModule gBuiltIns[kMaxBuiltInModules] = {};
constinit int32_t gBuiltInCount = 0;

// The file-type id of text files ("txt", "text", "cie", "ref", "it8", "iso", "ti3").
constexpr int32_t kTextFileType = 1;

bool gNCELoaded = false;
int32_t gNCEAttempts = 0;

// Libraries that must stay mapped until the process ends ("NCEDLL.dll" and the two device
// libraries); held here, never destroyed, so that they stay reachable to the end.
HLArray<HLWinLibrary*>& KeptLibraries()
{
    static HLArray<HLWinLibrary*>* const kept = new HLArray<HLWinLibrary*>();
    return *kept;
}

// Function and object pointers share a representation on every platform the engine runs on;
// the library look-up hands out the latter.
template <typename F>
F ToFunction(void* symbol)
{
    return reinterpret_cast<F>(symbol);
}

template <typename F>
void* ToPointer(F function)
{
    return reinterpret_cast<void*>(function);
}

HLString LibraryBaseName(const HLWinLibrary* library)
{
    HLString name = library->GetFileSpec().GetBaseName();
    const HLString suffix(kHLSharedLibrarySuffix);
    const int32_t n = name.GetLength() - suffix.GetLength();
    if (n > 0 && name.Mid(n) == suffix)
        name = name.Left(n);
    return name;
}

bool StaysLoaded(const HLWinLibrary* library)
{
    const HLString name = library->GetFileSpec().GetFileName();
    return name == "HLi1d3Device.dylib" || name == "HLMunkiDevice.dylib";
}

void LoadNCEOnce(const HLFileSpec& spec)
{
    if (gNCELoaded || spec.GetFileName().Find("HLNCEDevice", 0, false) < 0)
        return;
    gNCELoaded = true;
    ++gNCEAttempts;
    if (HLWinLibrary* nce = HLLoadLibrary(HLFileSpec(HLString("NCEDLL.dll"))))
        KeptLibraries().Add(nce);
}

// Keeps the current library index right while "RegisterModules" runs, whatever it raises.
class CurrentLibraryScope
{
public:
    CurrentLibraryScope(int32_t& current, int32_t slot) : current_(current) { current_ = slot; }
    ~CurrentLibraryScope() { current_ = -1; }
    CurrentLibraryScope(const CurrentLibraryScope&) = delete;
    CurrentLibraryScope& operator=(const CurrentLibraryScope&) = delete;

private:
    int32_t& current_;
};

// The manager whose library is registering or withdrawing its modules: the callbacks reach it,
// so that a manager other than the process-wide one collects the modules of its own libraries.
HLModuleMgr* gActiveMgr = nullptr;

class ActiveManagerScope
{
public:
    explicit ActiveManagerScope(HLModuleMgr* manager) : previous_(gActiveMgr) { gActiveMgr = manager; }
    ~ActiveManagerScope() { gActiveMgr = previous_; }
    ActiveManagerScope(const ActiveManagerScope&) = delete;
    ActiveManagerScope& operator=(const ActiveManagerScope&) = delete;

private:
    HLModuleMgr* previous_;
};

HLModuleMgr* CallbackManager()
{
    return gActiveMgr ? gActiveMgr : HLGetModuleMgr();
}

}  // namespace HLModuleMgrLocal

HLModuleMgr::HLModuleMgr()
{
    if (!HLModuleMgrLocal::gProcessModuleMgr) {
        HLModuleMgrLocal::gProcessModuleMgr = this;
        HLRegisterInternalModules(*this);
    }
}

HLModuleMgr::~HLModuleMgr()
{
    try {
        UnloadAllLibraries();
    } catch (...) {
        // A library's withdrawal must not stop the others from being freed.
    }
    if (HLModuleMgrLocal::gProcessModuleMgr == this)
        HLModuleMgrLocal::gProcessModuleMgr = nullptr;
}

void* HLModuleMgr::CreateModule(const HLString& name)
{
    const int32_t index = FindModule(name);
    if (index >= 0 && modules_[index].create) {
        if (void* instance = modules_[index].create(0))
            return instance;
    }
    HLRaise(CreateObjectErr, name.GetCString(), kSource, 210);
}

void HLModuleMgr::ReleaseModule(const HLString& name, void* instance)
{
    const int32_t index = FindModule(name);
    if (index >= 0 && modules_[index].release)
        modules_[index].release(instance);
}

void HLModuleMgr::UnloadLibrary(HLWinLibrary* library)
{
    if (!library)
        return;
    if (void* unregister = library->GetProcAddress("UnRegisterModules")) {
        HLModuleMgrLocal::ActiveManagerScope active(this);
        HLModuleMgrLocal::ToFunction<HLPluginEntryFunc>(unregister)(HLModuleMgrLocal::ToPointer(&HLUnregisterModuleCallback));
    }
    for (int32_t i = modules_.GetCount() - 1; i >= 0; --i) {
        const int32_t slot = modules_[i].library;
        if (slot >= 0 && slot < libraries_.GetCount() && libraries_[slot] == library)
            modules_.RemoveAt(i);
    }
    for (int32_t i = libraries_.GetCount() - 1; i >= 0; --i) {
        if (libraries_[i] == library)
            libraries_[i] = nullptr;
    }
    if (HLModuleMgrLocal::StaysLoaded(library))
        HLModuleMgrLocal::KeptLibraries().Add(library);
    else
        library->Release();
}

void HLModuleMgr::AddFailure(const HLString& fileName)
{
    if (!failures_.IsEmpty())
        failures_ += ", ";
    failures_ += fileName;
}

void HLModuleMgr::LoadPlugin(const HLFileSpec& spec)
{
    const HLString path = spec.GetPath();
    for (int32_t i = 0; i < blacklist_.GetCount(); ++i) {
        if (HLStrMatch(blacklist_[i].GetCString(), path.GetCString())) {
            HLDebugPrintf(kHLDebugChannelGeneral, "Ignored blacklisted library %s\n", path.GetCString());
            return;
        }
    }
    HLModuleMgrLocal::LoadNCEOnce(spec);

    HLWinLibrary* library = HLLoadLibrary(spec);
    if (!library) {
        AddFailure(spec.GetFileName());
        HLRaise(LibraryNLoadErr, nullptr, kSource, 220);
    }
    int32_t slot = 0;
    while (slot < libraries_.GetCount() && libraries_[slot])
        ++slot;
    if (slot == libraries_.GetCount())
        libraries_.Add(library);
    else
        libraries_[slot] = library;

    if (void* init = library->GetProcAddress("InitPlugin")) {
        if (HLModuleMgrLocal::gHostCallback)
            HLModuleMgrLocal::ToFunction<HLPluginEntryFunc>(init)(HLModuleMgrLocal::ToPointer(HLModuleMgrLocal::gHostCallback));
    }
    void* registerModules = library->GetProcAddress("RegisterModules");
    HLModuleMgrLocal::CurrentLibraryScope scope(currentLibrary_, slot);
    if (registerModules) {
        HLModuleMgrLocal::ActiveManagerScope active(this);
        HLModuleMgrLocal::ToFunction<HLPluginEntryFunc>(registerModules)(HLModuleMgrLocal::ToPointer(&HLRegisterModuleCallback));
    }
}

void HLModuleMgr::LoadLibraries(const HLFileSpec& folder, int32_t depth)
{
    failures_ = HLString();
    try {
        HLLoadLibraries walker(*this);
        walker.Iterate(folder, depth, false);
    } catch (...) {
        // What failed has left its name in the failure text.
    }
    if (!failures_.IsEmpty()) {
        const HLString detail = HLString("Couldn't load librarie(s): ") + failures_;
        HLRaise(LibraryNLoadErr, detail.GetCString(), nullptr, 0);
    }
}

void HLModuleMgr::LoadLibraryList(const HLDataBase& list, const HLFileSpec& folder)
{
    const HLString folderPath = folder.GetPath();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        try {
            HLFileSpec spec;
            spec.SetPathIn(folderPath, list.GetValueAt(i));
            LoadPlugin(spec);
        } catch (...) {
            // The failure text keeps the name; the next entry follows.
        }
    }
}

void HLModuleMgr::UnloadAllLibraries()
{
    while (!libraries_.IsEmpty()) {
        const int32_t last = libraries_.GetCount() - 1;
        UnloadLibrary(libraries_[last]);
        libraries_.RemoveAt(last);
    }
}

void HLModuleMgr::ReloadModuleLibrary(const HLString& name)
{
    const int32_t index = FindModule(name);
    HLWinLibrary* library = index >= 0 ? GetModuleLibrary(index) : nullptr;
    if (!library)
        return;
    const HLFileSpec spec = library->GetFileSpec();
    UnloadLibrary(library);
    LoadPlugin(spec);
}

HLWinLibrary* HLModuleMgr::GetLibrary(const HLString& baseName) const
{
    for (int32_t i = 0; i < libraries_.GetCount(); ++i) {
        HLWinLibrary* library = libraries_[i];
        if (library && HLModuleMgrLocal::LibraryBaseName(library) == baseName)
            return library;
    }
    return nullptr;
}

int32_t HLModuleMgr::GetModuleCount() const
{
    return modules_.GetCount();
}

void HLModuleMgr::GetModuleInfo(int32_t index, HLString& name, HLString& description) const
{
    const HLModuleRecord& record = modules_[index];
    name = record.name;
    description = record.description;
}

void HLModuleMgr::UnregisterModule(const HLString& name)
{
    const int32_t index = FindModule(name);
    if (index >= 0)
        modules_.RemoveAt(index);
}

void HLModuleMgr::ListModules(HLStream& stream, const HLString& filter) const
{
    int32_t line = 0;
    for (int32_t i = 0; i < modules_.GetCount(); ++i) {
        const HLModuleRecord& record = modules_[i];
        if (!filter.IsEmpty() && filter != record.description)
            continue;
        stream << line++ << ": " << record.name << " " << record.description;
        if (HLWinLibrary* library = GetModuleLibrary(i))
            stream << " from " << library->GetFileSpec().GetPath();
        else
            stream << " internal";
        stream << "\n";
    }
}

int32_t HLModuleMgr::FindModule(const HLString& name) const
{
    for (int32_t i = 0; i < modules_.GetCount(); ++i) {
        if (modules_[i].name == name)
            return i;
    }
    return -1;
}

void HLModuleMgr::RegisterModule(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                                 const char* description)
{
    if (!create || !name || !*name)
        return;
    HLModuleRecord record;
    record.create = create;
    record.release = release;
    record.name = HLString(name);
    record.description = HLString(description ? description : "");
    record.library = currentLibrary_;
    const int32_t index = FindModule(record.name);
    if (index >= 0)
        modules_[index] = record;
    else
        modules_.Add(record);
}

HLWinLibrary* HLModuleMgr::GetModuleLibrary(int32_t index) const
{
    if (index < 0)
        return nullptr;
    const int32_t slot = modules_[index].library;
    return slot < 0 ? nullptr : libraries_[slot];
}

HLString HLModuleMgr::GetModuleName(int32_t index) const
{
    return modules_[index].name;
}

HLString HLModuleMgr::GetModuleDescription(int32_t index) const
{
    return modules_[index].description;
}

void HLLoadLibraries::ProcessEntry(HLFileInfo* entry)
{
    if (!entry || !entry->IsFile())
        return;
    try {
        const bool list = entry->GetFileType() == HLModuleMgrLocal::kTextFileType;
        if (list && entry->GetBaseName() != "Plugins")
            return;
        // Code is mapped, and lists of code are read, only from regular files that no other
        // user could have changed.
        HLPlatform::FileAttributes attributes;
        if (HLPlatform::GetFileAttributes(entry->GetSystemPath().GetCString(), attributes) != 0 ||
            !attributes.isRegular || attributes.othersMayWrite) {
            manager_.AddFailure(entry->GetFileName());
            return;
        }
        if (list) {
            HLDataBase libraries;
            libraries.ReadFile(*entry);
            manager_.LoadLibraryList(libraries, HLFileSpec(entry->GetFolder()));
        } else {
            manager_.LoadPlugin(*entry);
        }
    } catch (...) {
        // A failed load has left its name in the failure text.
    }
}

HLModuleMgr* HLGetModuleMgr()
{
    if (!HLModuleMgrLocal::gProcessModuleMgr)
        new HLModuleMgr();
    return HLModuleMgrLocal::gProcessModuleMgr;
}

void HLAddBuiltInModule(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                        const char* description)
{
    using HLModuleMgrLocal::gBuiltInCount;
    if (gBuiltInCount >= HLModuleMgrLocal::kMaxBuiltInModules)
        HLRaise(MemFullErr, "HLAddBuiltInModule", HLModuleMgr::kSource, 600);
    HLModuleMgrLocal::gBuiltIns[gBuiltInCount++] = {create, release, name, description};
}

void HLRegisterInternalModules(HLModuleMgr& manager)
{
    for (int32_t i = 0; i < HLModuleMgrLocal::gBuiltInCount; ++i) {
        const HLModuleMgrLocal::BuiltInModule& module = HLModuleMgrLocal::gBuiltIns[i];
        manager.RegisterModule(module.create, module.release, module.name, module.description);
    }
}

void HLSetPluginHostCallback(HLPluginHostCallback callback)
{
    HLModuleMgrLocal::gHostCallback = callback;
}

void* HLCreateModule(const HLString& name)
{
    return HLGetModuleMgr()->CreateModule(name);
}

HLString HLRunModule(const HLString& name, const char* a, const char* b)
{
    HLModuleMgr* manager = HLGetModuleMgr();
    const int32_t index = manager->FindModule(name);
    if (index < 0)
        HLRaise(NotFound, nullptr, HLModuleMgr::kSource, 700);
    if (manager->GetModuleDescription(index) != kHLGenericModuleDescription)
        HLRaise(ArgErr, nullptr, HLModuleMgr::kSource, 710);
    void* instance = manager->CreateModule(name);
    HLString result;
    try {
        result = HLRunGenericModule(static_cast<HLGenericModule*>(instance), a, b);
    } catch (...) {
        manager->ReleaseModule(name, instance);
        throw;
    }
    manager->ReleaseModule(name, instance);
    return result;
}

HLString HLRunGenericModule(HLGenericModule* instance, const char* a, const char* b)
{
    if (!instance)
        HLRaise(ArgErr, nullptr, HLModuleMgr::kSource, 750);
    constexpr int32_t kBufferSize = 4096;
    char buffer[kBufferSize] = {};
    instance->Run(a ? a : "", b ? b : "", buffer, kBufferSize - 2);
    // A module that writes its whole capacity without a NUL still ends inside the buffer.
    return HLString(buffer, static_cast<int32_t>(::strnlen(buffer, kBufferSize - 1)));
}

int32_t HLGetNCELoadAttempts()
{
    return HLModuleMgrLocal::gNCEAttempts;
}

void HLResetNCELoadState()
{
    HLModuleMgrLocal::gNCELoaded = false;
    HLModuleMgrLocal::gNCEAttempts = 0;
}

extern "C" void HLRegisterModuleCallback(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                                         const char* description)
{
    HLModuleMgrLocal::CallbackManager()->RegisterModule(create, release, name, description);
}

extern "C" void HLUnregisterModuleCallback(HLModuleCreateFunc, HLModuleReleaseFunc, const char* name)
{
    if (name)
        HLModuleMgrLocal::CallbackManager()->UnregisterModule(HLString(name));
}
