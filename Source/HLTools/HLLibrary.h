// Shared libraries loaded at run time by file spec, and the look-up of their exported functions.
// Library objects are not reference counted: their creator ends them with Release.
#pragma once
#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"

class HLLibrary
{
public:
    static constexpr const char* kSource = "Source/HLSystem/HLLibrary";

    // Destroys the object, unloading its module.
    virtual void Release() = 0;
    // The export of that exact name, null when the module has none; LibraryNLoadErr without a
    // loaded module.
    virtual void* GetProcAddress(const HLString& name) = 0;
    virtual ~HLLibrary();

protected:
    HLFileSpec spec_;
};

class HLWinLibrary : public HLLibrary
{
public:
    HLWinLibrary() = default;
    HLWinLibrary(const HLWinLibrary&) = delete;
    HLWinLibrary& operator=(const HLWinLibrary&) = delete;

    void Release() override;
    void* GetProcAddress(const HLString& name) override;
    ~HLWinLibrary() override;

    // Unloads a module loaded before, then loads the file; a name without extension is tried
    // as name + ".so", then as "lib" + name + ".so" in the same folder. Never looks in the
    // current folder for a bare name. A failure raises SystemError.
    virtual void Load(const HLFileSpec& spec);
    virtual void Unload();

    HLFileSpec GetFileSpec() const { return spec_; }
    bool IsLoaded() const { return module_ != nullptr; }

private:
    void* module_ = nullptr;
};

// A loaded library, or null when it cannot be loaded (the failure stays the last error).
HLWinLibrary* HLLoadLibrary(const HLFileSpec& spec);
HLWinLibrary* HLLoadLibrary(const HLString& path);
