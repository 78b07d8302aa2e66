// The process-wide registry of named modules and of the plug-in libraries that provide them.
// A module is a named factory (create function, optional release function, description) that
// a plug-in registers while it is being loaded; engine code asks for instances by name, and
// code that binds a library's functions itself finds the library by its base name.
//
// The plug-in side is plain C: a library exports "InitPlugin", "RegisterModules" and
// "UnRegisterModules", each taking one pointer; "RegisterModules" receives
// HLRegisterModuleCallback and calls it once per module. Names and descriptions are copied.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"

class HLFileSpec;
class HLWinLibrary;

extern "C" {
// Called with 0; returns a new instance or null.
typedef void* (*HLModuleCreateFunc)(intptr_t);
typedef void (*HLModuleReleaseFunc)(void*);
typedef void (*HLRegisterModuleFunc)(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                                     const char* description);
typedef void (*HLUnregisterModuleFunc)(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name);
// The signature of "InitPlugin", "RegisterModules" and "UnRegisterModules".
typedef void (*HLPluginEntryFunc)(void* argument);
// What "InitPlugin" receives; opaque to the manager, which only hands it on.
typedef void (*HLPluginHostCallback)(void);

void HLRegisterModuleCallback(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                              const char* description);
// Create and release are not looked at: the name alone says what goes.
void HLUnregisterModuleCallback(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name);
}

// The extension of a shared library on this platform; library base names are compared without it.
constexpr const char* kHLSharedLibrarySuffix = ".so";

struct HLModuleRecord
{
    HLModuleCreateFunc create = nullptr;
    HLModuleReleaseFunc release = nullptr;
    HLString name;
    HLString description;
    // The library slot of the library that registered the module; -1 for an internal module.
    int32_t library = -1;
};

// No lock: loading, registration and look-ups must stay on one thread at a time.
class HLModuleMgr
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLModuleMgr";

    // The first manager constructed becomes the process-wide one.
    HLModuleMgr();
    HLModuleMgr(const HLModuleMgr&) = delete;
    HLModuleMgr& operator=(const HLModuleMgr&) = delete;

    // A new instance that belongs to the caller; CreateObjectErr with the name as detail when the
    // module is unknown or its create function gives null.
    virtual void* CreateModule(const HLString& name);
    // Nothing for an unknown module or one without release function.
    virtual void ReleaseModule(const HLString& name, void* instance);
    // Withdraws the library's modules and frees it; its slot becomes null and is reused.
    virtual void UnloadLibrary(HLWinLibrary* library);
    // Loads, stores in the first free slot, then "InitPlugin" and "RegisterModules". A library
    // that does not load adds its file name to the failure text and raises LibraryNLoadErr.
    virtual void LoadPlugin(const HLFileSpec& spec);
    virtual void UnloadAllLibraries();
    // The first loaded library whose file name, without folder, known extension and the
    // shared-library suffix, equals the text exactly; null when none does.
    virtual HLWinLibrary* GetLibrary(const HLString& baseName) const;
    virtual int32_t GetModuleCount() const;
    // Nothing for an unknown name.
    virtual void UnregisterModule(const HLString& name);
    // Unloads every library; the process-wide pointer is cleared when it points here.
    virtual ~HLModuleMgr();

    // The index of the module of exactly that name, or -1.
    int32_t FindModule(const HLString& name) const;
    // Nothing for a null create function or an empty name. A module of the same name is
    // overwritten in place, so it keeps its position and belongs to the registering library.
    void RegisterModule(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                        const char* description);
    // Null for an internal module or a negative index.
    HLWinLibrary* GetModuleLibrary(int32_t index) const;
    // IndexError outside the registry.
    HLString GetModuleName(int32_t index) const;
    HLString GetModuleDescription(int32_t index) const;
    // File names of the libraries that failed to load, separated by ", ".
    HLString GetFailureText() const { return failures_; }
    void ClearFailureText() { failures_ = HLString(); }
    int32_t GetLibrarySlotCount() const { return libraries_.GetCount(); }

private:
    HLArray<HLModuleRecord> modules_;
    HLArray<HLWinLibrary*> libraries_;
    int32_t currentLibrary_ = -1;
    HLString failures_;
};

// The process-wide manager, created on first use.
HLModuleMgr* HLGetModuleMgr();
// The engine's own modules ("FlateDecode"), which the process-wide manager registers when it is
// created; a plug-in registering the same name replaces them.
void HLRegisterInternalModules(HLModuleMgr& manager);
// Affects only libraries loaded afterwards.
void HLSetPluginHostCallback(HLPluginHostCallback callback);
void* HLCreateModule(const HLString& name);
