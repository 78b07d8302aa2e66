#include "HLTools/HLModuleMgr.h"

#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFlateFilter.h"
#include "HLTools/HLLibrary.h"

namespace HLModuleMgrLocal {

HLModuleMgr* gProcessModuleMgr = nullptr;
HLPluginHostCallback gHostCallback = nullptr;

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

}  // namespace HLModuleMgrLocal

HLModuleMgr::HLModuleMgr()
{
    if (!HLModuleMgrLocal::gProcessModuleMgr)
        HLModuleMgrLocal::gProcessModuleMgr = this;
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
    if (void* unregister = library->GetProcAddress("UnRegisterModules"))
        HLModuleMgrLocal::ToFunction<HLPluginEntryFunc>(unregister)(HLModuleMgrLocal::ToPointer(&HLUnregisterModuleCallback));
    for (int32_t i = modules_.GetCount() - 1; i >= 0; --i) {
        const int32_t slot = modules_[i].library;
        if (slot >= 0 && slot < libraries_.GetCount() && libraries_[slot] == library)
            modules_.RemoveAt(i);
    }
    for (int32_t i = libraries_.GetCount() - 1; i >= 0; --i) {
        if (libraries_[i] == library)
            libraries_[i] = nullptr;
    }
    library->Release();
}

void HLModuleMgr::LoadPlugin(const HLFileSpec& spec)
{
    HLWinLibrary* library = HLLoadLibrary(spec);
    if (!library) {
        if (!failures_.IsEmpty())
            failures_ += ", ";
        failures_ += spec.GetFileName();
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
    if (registerModules)
        HLModuleMgrLocal::ToFunction<HLPluginEntryFunc>(registerModules)(HLModuleMgrLocal::ToPointer(&HLRegisterModuleCallback));
}

void HLModuleMgr::UnloadAllLibraries()
{
    while (!libraries_.IsEmpty()) {
        const int32_t last = libraries_.GetCount() - 1;
        UnloadLibrary(libraries_[last]);
        libraries_.RemoveAt(last);
    }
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

void HLModuleMgr::UnregisterModule(const HLString& name)
{
    const int32_t index = FindModule(name);
    if (index >= 0)
        modules_.RemoveAt(index);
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

HLModuleMgr* HLGetModuleMgr()
{
    if (!HLModuleMgrLocal::gProcessModuleMgr) {
        // The process-wide manager starts with the engine's own modules.
        HLRegisterInternalModules(*new HLModuleMgr());
    }
    return HLModuleMgrLocal::gProcessModuleMgr;
}

void HLRegisterInternalModules(HLModuleMgr& manager)
{
    manager.RegisterModule(HLCreateFlateDecodeModule, HLReleaseFlateDecodeModule, "FlateDecode",
                           "zlib inflater (stream filter)");
}

void HLSetPluginHostCallback(HLPluginHostCallback callback)
{
    HLModuleMgrLocal::gHostCallback = callback;
}

void* HLCreateModule(const HLString& name)
{
    return HLGetModuleMgr()->CreateModule(name);
}

extern "C" void HLRegisterModuleCallback(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                                         const char* description)
{
    HLGetModuleMgr()->RegisterModule(create, release, name, description);
}

extern "C" void HLUnregisterModuleCallback(HLModuleCreateFunc, HLModuleReleaseFunc, const char* name)
{
    if (name)
        HLGetModuleMgr()->UnregisterModule(HLString(name));
}
