#include "HLTools/HLLibrary.h"

#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLSystem/Platform/HLPlatformProcess.h"
#include "HLTools/HLDebug.h"

namespace {

// The Windows loader's numbers for a module that is missing and one that is not loadable.
constexpr int32_t kModuleNotFound = 126;
constexpr int32_t kBadModuleFormat = 193;

}  // namespace

HLLibrary::~HLLibrary() = default;

void HLWinLibrary::Release()
{
    delete this;
}

void* HLWinLibrary::GetProcAddress(const HLString& name)
{
    if (!module_)
        HLRaise(LibraryNLoadErr, nullptr, kSource, 60);
    return HLPlatform::LibrarySymbol(module_, name.GetCString());
}

HLWinLibrary::~HLWinLibrary()
{
    Unload();
}

void HLWinLibrary::Load(const HLFileSpec& spec)
{
    const HLString path = spec.GetSystemPath();
    Unload();

    HLArray<HLString> candidates;
    const HLString name = spec.GetFileName();
    if (!name.IsEmpty() && name.FindChar('.') < 0) {
        const HLString folder = spec.GetFolder();
        candidates.Add(path + ".so");
        candidates.Add((folder.IsEmpty() ? HLString() : folder + "/") + "lib" + name + ".so");
    } else {
        candidates.Add(path);
    }

    HLString reason;
    bool exists = false;
    for (int32_t i = 0; i < candidates.GetCount() && !module_; ++i) {
        const char* candidate = candidates[i].GetCString();
        module_ = HLPlatform::OpenLibrary(candidate);
        if (!module_) {
            exists = exists || HLPlatform::CanOpenForReading(candidate);
            reason = HLPlatform::LastLibraryError().c_str();
        }
    }
    if (!module_) {
        HLDebugWrite(kHLDebugChannelError, reason.GetCString());
        HLString description = HLString("Couldn't load library: ") + spec.GetPath();
        HLThrowSystemError(exists ? kBadModuleFormat : kModuleNotFound, description.GetCString());
    }
    spec_ = spec;
}

void HLWinLibrary::Unload()
{
    if (!module_)
        return;
    HLPlatform::CloseLibrary(module_);
    module_ = nullptr;
}

HLWinLibrary* HLLoadLibrary(const HLFileSpec& spec)
{
    HLWinLibrary* library = nullptr;
    try {
        library = new HLWinLibrary();
        library->Load(spec);
        return library;
    } catch (...) {
        delete library;
        return nullptr;
    }
}

HLWinLibrary* HLLoadLibrary(const HLString& path)
{
    return HLLoadLibrary(HLFileSpec(path));
}
