#include "HLIO/HLFileSpec.h"

#include "HLCore/HLError.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLArray.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

#include <filesystem>

namespace {

constexpr const char* kFolderKindNames[kHLFolderKindCount] = {
    "",
    "ICCFolder",
    "ICCSystemFolder",
    "ICCUserFolder",
    "PreferencesFolder",
    "DocumentsFolder",
    "TemporaryFolder",
    "CustomFolder",
    "DebuggingFolder",
    "ApplicationDataFolder",
    "",
    "TrashFolder",
    "ResourceFolder",
    "ApplicationResourceFolder",
    "ApplicationFolder",
    "ExecutableFolder",
    "ApplicationsFolder",
    "InternalPreferencesFolder",
    "GlobalPreferencesFolder",
    "WinWindowsFolder",
    "WinSystem32Folder",
    "WinTempFolder",
};

// The engine's own subfolder of the preferences folder is named after the vendor.
constexpr const char* kInternalPreferencesSubfolder = HL_VENDOR_NAME;

struct FolderSettings
{
    HLArray<HLString> overrides{kHLFolderKindCount};
    HLString applicationSubfolder;
};

// Set once at start-up before other threads resolve folders, so no lock guards them.
FolderSettings& Settings()
{
    static FolderSettings* settings = nullptr;
    if (!settings) {
        settings = new FolderSettings;
        HLRegisterDestruction([](void* p) { delete static_cast<FolderSettings*>(p); }, settings);
    }
    return *settings;
}

bool EndsWith(const HLString& text, char c)
{
    int32_t n = text.GetLength();
    return n > 0 && text.GetAt(n - 1) == c;
}

void AppendSeparator(HLString& folder)
{
    if (!folder.IsEmpty() && !EndsWith(folder, '/'))
        folder += '/';
}

// An override may climb out of its base folder ("../../x"); the folder is reported and opened
// with those steps taken, so that its path names the folder as the file system sees it. The
// executable's folder is already free of links, so the lexical form is the real one. Only a
// plain absolute folder is rewritten; a relative one and a "//" network name stay as written.
HLString WithoutDotSteps(const HLString& folder)
{
    if (folder.GetLength() < 2 || folder.GetAt(0) != '/' || folder.GetAt(1) == '/')
        return folder;
    return HLStringFromStd(std::filesystem::path(folder.GetCString()).lexically_normal().generic_string());
}

HLString ExecutableFolderOfProcess()
{
    return HLGetExecutableFileSpec().GetFolder();
}

HLString BaseFolder(int32_t kind)
{
    switch (kind) {
    case HLICCFolder:
    case HLICCSystemFolder:
    case HLICCUserFolder:
        return HLStringFromStd(HLPlatform::ColorProfileFolder());
    case HLPreferencesFolder:
    case HLDebuggingFolder:
    case HLInternalPreferencesFolder:
    case HLGlobalPreferencesFolder:
        return HLStringFromStd(HLPlatform::ConfigFolder());
    case HLDocumentsFolder:
        return HLStringFromStd(HLPlatform::DocumentsFolder());
    case HLTemporaryFolder:
        return HLStringFromStd(HLPlatform::TempFolder());
    case HLApplicationDataFolder:
        return HLStringFromStd(HLPlatform::DataFolder());
    case HLResourceFolder:
        return ExecutableFolderOfProcess() + "/Resources";
    case HLApplicationResourceFolder:
    case HLApplicationFolder:
    case HLExecutableFolder:
        return ExecutableFolderOfProcess();
    case HLApplicationsFolder:
        return HLStringFromStd(HLPlatform::ProgramsFolder());
    default:
        // Custom folder, and the Windows folders this system does not have.
        return HLString();
    }
}

}  // namespace

HLString HLFolderKindName(int32_t kind)
{
    if (kind < 0 || kind >= kHLFolderKindCount)
        return HLString();
    return HLString(kFolderKindNames[kind]);
}

HLFileSpec::HLFileSpec(const HLString& path, int32_t kind)
{
    if (kind != 0)
        SetSpecialFolder(kind);
    if (!path.IsEmpty())
        SetPath(GetFolder() + path);
}

HLFileSpec::~HLFileSpec() = default;

void HLFileSpec::SetPath(const HLString& path)
{
    HLString p = path.ReplaceChar('\\', '/');
    if (p.Left(2) == "//")
        p = HLString("//") + p.Mid(2).Replace("//", "/");
    else
        p = p.Replace("//", "/");
    path_ = p;
    SetFileType(0);
}

void HLFileSpec::SetPathIn(const HLString& folder, const HLString& path)
{
    if (folder.IsEmpty() || HLIsAbsolutePath(path))
        SetPath(path);
    else
        SetPath(folder + "/" + path);
}

HLString HLFileSpec::GetFolder() const
{
    int32_t slash = path_.ReverseFindChar('/');
    return slash < 0 ? HLString() : path_.Left(slash + 1);
}

HLString HLFileSpec::GetFileName() const
{
    int32_t slash = path_.ReverseFindChar('/');
    return slash < 0 ? path_ : path_.Mid(slash + 1);
}

bool HLFileSpec::HasFileName() const
{
    return !GetFileName().IsEmpty();
}

HLString HLFileSpec::GetExtension() const
{
    HLString name = GetFileName();
    int32_t dot = name.ReverseFindChar('.');
    return dot > 0 ? name.Mid(dot + 1) : HLString();
}

HLString HLFileSpec::GetBaseName() const
{
    HLString name = GetFileName();
    int32_t dot = name.ReverseFindChar('.');
    if (dot > 0 && HLFileTypeIdFromExtension(name.Mid(dot + 1)) != 0)
        return name.Left(dot);
    return name;
}

void HLFileSpec::SetFileName(const HLString& name)
{
    SetPath(GetFolder() + name);
}

void HLFileSpec::SetFolder(const HLString& folder)
{
    HLString f = folder;
    AppendSeparator(f);
    SetPath(f + GetFileName());
}

void HLFileSpec::SetBaseName(const HLString& name)
{
    SetPath(GetFolder() + name + "." + GetExtension());
}

void HLFileSpec::SetExtension(const HLString& extension)
{
    HLString stem = GetFolder() + GetBaseName();
    SetPath(extension.IsEmpty() ? stem : stem + "." + extension);
}

void HLFileSpec::EnsureProfileExtension(const HLString& extension)
{
    HLString name = GetFileName();
    int32_t n = name.GetLength();
    if (n >= 3 && name.Right(3) == "icc")
        return;
    HLString renamed = name;
    if (n >= 4 && name.GetAt(n - 4) == '.')
        renamed = name.Left(n - 3);
    else
        renamed += '.';
    renamed += extension.IsEmpty() ? HLString("icc") : extension;
    if (renamed.CompareNoCase(name) != 0)
        SetFileName(renamed);
}

HLString HLFileSpec::GetRelativePath(const HLString& base) const
{
    HLString result;
    int32_t nb = base.GetLength();
    if (path_.Left(nb).CompareNoCase(base) == 0 && path_.GetLength() >= nb) {
        result = path_.Mid(nb);
    } else {
        HLArray<HLString> parts, baseParts;
        path_.SplitAt(parts, '/');
        base.SplitAt(baseParts, '/');
        int32_t skip = baseParts.GetCount();
        for (int32_t i = skip; i < parts.GetCount(); ++i) {
            if (i > skip)
                result += '/';
            result += parts.GetAt(i);
        }
    }
    if (result.Left(1) == "/")
        result = result.Mid(1);
    return result;
}

HLString HLFileSpec::GetSystemPath() const
{
    return path_;
}

void HLFileSpec::SetCreator(uint32_t code)
{
    if (code == 0 || code == HLFourCharCode("MACS"))
        UpdateCreator();
    else
        creator_ = code;
}

void HLFileSpec::UpdateCreator()
{
    uint32_t first = 0;
    bool found = false;
    for (int32_t i = 0; i < kHLFileTypeUnknownRow; ++i) {
        const HLFileType& row = HLFileTypeRow(i);
        if (row.macType != macType_)
            continue;
        if (row.creator == creator_)
            return;
        if (!found) {
            first = row.creator;
            found = true;
        }
    }
    creator_ = first;
}

int32_t HLFileSpec::GetFileType() const
{
    return HLFileTypeIdFromMacType(macType_);
}

void HLFileSpec::SetFileType(int32_t typeId)
{
    if (typeId != 0) {
        macType_ = HLFileTypeMacTypeFromId(typeId);
        UpdateCreator();
        ApplyTypeExtension();
        return;
    }
    // Only the file name carries an extension; a "." in a folder name is no extension.
    HLString name = GetFileName();
    int32_t dot = name.ReverseFindChar('.');
    if (dot < 0)
        return;
    uint32_t macType = HLFileTypeRow(HLFileTypeRowByExtension(name.Mid(dot + 1))).macType;
    if (macType != macType_) {
        macType_ = macType;
        UpdateCreator();
    }
}

void HLFileSpec::ApplyTypeExtension()
{
    HLString extension = HLFileTypeExtension(GetFileType());
    HLString stem = GetFolder() + GetBaseName();
    SetPath(extension.IsEmpty() ? stem : stem + "." + extension);
}

void HLFileSpec::SetSpecialFolder(int32_t kind)
{
    HLString name = GetFileName();
    // A negative kind would index outside the override table.
    if (kind > HLWinTempFolder || kind < 0)
        HLRaise(ArgErr, nullptr, kSource, 767);
    if (kind == HLTrashFolder)
        HLRaise(ArgErr, nullptr, kSource, 740);

    HLString folder = BaseFolder(kind).ReplaceChar('\\', '/');
    FolderSettings& settings = Settings();
    HLString override = settings.overrides.ElementAt(kind);
    bool create = true;
    if (!override.IsEmpty()) {
        AppendSeparator(folder);
        folder = WithoutDotSteps(folder + override);
    } else if ((kind == HLPreferencesFolder || kind == HLTemporaryFolder || kind == HLDebuggingFolder ||
                kind == HLApplicationDataFolder) &&
               !settings.applicationSubfolder.IsEmpty()) {
        AppendSeparator(folder);
        folder += settings.applicationSubfolder;
    } else if (kind == HLInternalPreferencesFolder) {
        AppendSeparator(folder);
        folder += kInternalPreferencesSubfolder;
    } else {
        create = false;
    }
    if (create) {
        HLFileSpec folderSpec(folder);
        if (!HLDirExists(folderSpec))
            HLCreateDirectories(folderSpec);
    }
    SetPathIn(folder, name);
}

void HLFileSpec::SetFolderOverride(int32_t kind, const HLString& text)
{
    Settings().overrides.ElementAt(kind) = text;
}

HLString HLFileSpec::GetFolderOverride(int32_t kind)
{
    return Settings().overrides.ElementAt(kind);
}

void HLFileSpec::SetApplicationSubfolder(const HLString& text)
{
    Settings().applicationSubfolder = text;
}

HLString HLFileSpec::GetApplicationSubfolder()
{
    return Settings().applicationSubfolder;
}

bool HLIsAbsolutePath(const HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 1)
        return false;
    char first = text.GetAt(0);
    if (first == '/' || first == '\\' || first == ':')
        return true;
    return n >= 3 && text.GetAt(1) == ':' && (text.GetAt(2) == '/' || text.GetAt(2) == '\\');
}

HLString HLToSystemSeparators(const HLString& text)
{
    return text.ReplaceChar('/', '\\');
}

HLString HLToEngineSeparators(const HLString& text)
{
    return text.ReplaceChar('\\', '/');
}
