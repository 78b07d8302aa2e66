// The process-wide registry of named modules and of the plug-in libraries that provide them.
// A module is a named factory (create function, optional release function, description) that
// a plug-in registers while it is being loaded; engine code asks for instances by name, and
// code that binds a library's functions itself finds the library by its base name.
//
// The plug-in side is plain C: a library exports "InitPlugin", "RegisterModules" and
// "UnRegisterModules", each taking one pointer; "RegisterModules" receives
// HLRegisterModuleCallback and calls it once per module. Names and descriptions are copied.
//
// Unloading a library frees its code: every instance created from its modules must have been
// released (ReleaseModule, or the instance's own Release) before the library is unloaded.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLIO/HLIterateDir.h"

class HLDataBase;
class HLFileSpec;
class HLStream;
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
// The description that lets HLRunModule run a module.
constexpr const char* kHLGenericModuleDescription = "Generic Module";

// An instance of a "Generic Module". Run is its second virtual operation: it writes a
// NUL-terminated text of at most capacity bytes into the result buffer; its own result is
// ignored. Instances are ended by the module's release function, never by the engine's delete.
class HLGenericModule
{
public:
    // The module's own; the engine never calls it.
    virtual const char* GetModuleName() const = 0;
    virtual int32_t Run(const char* a, const char* b, char* result, int32_t capacity) = 0;

protected:
    ~HLGenericModule() = default;
};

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

    // The first manager constructed becomes the process-wide one and registers the engine's
    // built-in modules (HLAddBuiltInModule) as internal modules; every other manager starts empty.
    HLModuleMgr();
    HLModuleMgr(const HLModuleMgr&) = delete;
    HLModuleMgr& operator=(const HLModuleMgr&) = delete;

    // A new instance that belongs to the caller; CreateObjectErr with the name as detail when the
    // module is unknown or its create function gives null.
    virtual void* CreateModule(const HLString& name);
    // Nothing for an unknown module or one without release function.
    virtual void ReleaseModule(const HLString& name, void* instance);
    // Withdraws the library's modules and frees it; its slot becomes null and is reused. The
    // device libraries "HLi1d3Device.dylib" and "HLMunkiDevice.dylib" lose their modules and
    // slot but stay loaded until the process ends.
    virtual void UnloadLibrary(HLWinLibrary* library);
    // Skips a blacklisted path (debug line on channel 0, no error); otherwise loads, stores in the
    // first free slot, then "InitPlugin" and "RegisterModules". A library that does not load adds
    // its file name to the failure text and raises LibraryNLoadErr.
    virtual void LoadPlugin(const HLFileSpec& spec);
    // Loads every library of the folder tree down to depth levels into this manager; a text file
    // with the base name "Plugins" is a list (LoadLibraryList), other text files are left alone.
    // Failures are collected and raised at the end as one LibraryNLoadErr.
    virtual void LoadLibraries(const HLFileSpec& folder, int32_t depth);
    // Every top-level value names a library, relative to the folder unless absolute; failures
    // only leave their names in the failure text.
    virtual void LoadLibraryList(const HLDataBase& list, const HLFileSpec& folder);
    virtual void UnloadAllLibraries();
    // Unloads and loads again the library of the named module; nothing for an unknown or
    // internal module.
    virtual void ReloadModuleLibrary(const HLString& name);
    // The first loaded library whose file name, without folder, known extension and the
    // shared-library suffix, equals the text exactly; null when none does.
    virtual HLWinLibrary* GetLibrary(const HLString& baseName) const;
    virtual int32_t GetModuleCount() const;
    // IndexError outside the registry.
    virtual void GetModuleInfo(int32_t index, HLString& name, HLString& description) const;
    // Nothing for an unknown name.
    virtual void UnregisterModule(const HLString& name);
    // One line per module, "n: name description from path" or "... internal"; a non-empty filter
    // lists only the modules of exactly that description, numbered without gaps.
    virtual void ListModules(HLStream& stream, const HLString& filter) const;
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
    // The library in a slot, null for an empty one; IndexError outside the array.
    HLWinLibrary* GetLibraryAt(int32_t slot) const { return libraries_[slot]; }
    // Patterns ("*" any run, "?" one character, case-sensitive) matched against full paths.
    void AddToBlacklist(const HLString& pattern) { blacklist_.Add(pattern); }
    void ClearBlacklist() { blacklist_.RemoveAll(); }
    // Adds a name to the failure text, as a failed load does.
    void AddFailure(const HLString& fileName);

private:
    HLArray<HLModuleRecord> modules_;
    HLArray<HLWinLibrary*> libraries_;
    HLArray<HLString> blacklist_;
    int32_t currentLibrary_ = -1;
    HLString failures_;
};

// The walker of HLModuleMgr::LoadLibraries: hands every file of the tree to the manager that
// started the walk. Errors stay inside; a file that is not a regular file, or that others may
// write, is not loaded and goes to the failure text.
class HLLoadLibraries : public HLIterateDir
{
public:
    explicit HLLoadLibraries(HLModuleMgr& manager) : HLIterateDir(0), manager_(manager) {}

    void ProcessEntry(HLFileInfo* entry) override;

private:
    HLModuleMgr& manager_;
};

// The process-wide manager, created on first use.
HLModuleMgr* HLGetModuleMgr();
// Adds a factory of the engine itself to the process-wide list of built-in modules. Each area
// adds its own when the engine is connected at load; the texts must live as long as the process.
void HLAddBuiltInModule(HLModuleCreateFunc create, HLModuleReleaseFunc release, const char* name,
                        const char* description);
// Registers the built-in modules in the manager as internal modules.
void HLRegisterInternalModules(HLModuleMgr& manager);
// Affects only libraries loaded afterwards.
void HLSetPluginHostCallback(HLPluginHostCallback callback);
void* HLCreateModule(const HLString& name);
// Runs a "Generic Module" of the process-wide manager: NotFound for an unknown name, ArgErr for
// another description; the instance is released again.
HLString HLRunModule(const HLString& name, const char* a, const char* b);
// The text that the instance's Run leaves in a zero-filled buffer of 4096 bytes (capacity 4094,
// at most 4095 bytes taken); ArgErr for a null instance.
HLString HLRunGenericModule(HLGenericModule* instance, const char* a, const char* b);

// "NCEDLL.dll" is tried once per process, before the first library named "HLNCEDevice...".
// For tests: the number of attempts so far, and a reset of the once-per-process flag.
int32_t HLGetNCELoadAttempts();
void HLResetNCELoadState();
