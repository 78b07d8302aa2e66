#include "HLIO/HLFileServices.h"

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformDisplayProfiles.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace {

constexpr const char* kHLFileServicesSource = "Source/HLSystem/HLSystem";

// Windows shell-folder numbers the engine asks for.
constexpr int32_t kCsidlPersonal = 5;
constexpr int32_t kCsidlAppData = 26;
constexpr int32_t kCsidlProgramFiles = 38;
constexpr int32_t kCsidlCommonDocuments = 46;

HLString Quoted(const HLString& path)
{
    return HLString("\"") + path + "\"";
}

HLString HLFileServicesNumber(int32_t value)
{
    HLString text;
    text << static_cast<int>(value);
    return text;
}

[[noreturn]] void RaiseSystemError(int32_t error, const HLString& text, uint32_t extra = 0)
{
    HLThrowSystemError(error, text.GetCString(), extra);
}

// Writes the reason of a failed query to the caller's error stream; a query never raises.
void WriteErrorText(HLStream* errors, const HLString& text)
{
    try {
        HLStreamWriteString(errors, text);
    } catch (const HLError&) {
    }
}

}  // namespace

bool HLFileExists(const HLFileSpec& spec)
{
    if (!spec.HasFileName())
        return false;
    return HLPlatform::CanOpenForReading(spec.GetSystemPath().GetCString());
}

bool HLCanWriteFile(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    if (path.IsEmpty())
        return false;
    return HLPlatform::CanOpenForUpdate(path.GetCString());
}

bool HLDirExists(const HLFileSpec& spec, HLStream* errors)
{
    HLString path = spec.GetSystemPath();
    HLPlatform::FileAttributes attributes;
    int32_t error = HLPlatform::GetFileAttributes(path.GetCString(), attributes);
    if (error != 0) {
        if (errors)
            WriteErrorText(errors, "DirExists: Can't get file attributes for " + Quoted(path) +
                                       ", System error: " + HLFileServicesNumber(error));
        return false;
    }
    if (!attributes.isFolder) {
        if (errors)
            WriteErrorText(errors, "DirExists: No directory: " + Quoted(path));
        return false;
    }
    return true;
}

bool HLDirIsWritable(const HLFileSpec& spec, HLStream* errors)
{
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::CheckFolderWritable(path.GetCString());
    if (error != 0) {
        if (errors)
            WriteErrorText(errors, "DirIsWritable: Can't open dir for writing: " + Quoted(path) +
                                       ", System error: " + HLFileServicesNumber(error));
        return false;
    }
    return true;
}

void HLCreateDirectory(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::CreateFolder(path.GetCString());
    if (error != 0)
        RaiseSystemError(error, "CreateDirectory " + Quoted(path));
}

void HLCreateDirectories(const HLFileSpec& spec)
{
    if (HLDirExists(spec))
        return;
    try {
        HLCreateDirectory(spec);
        return;
    } catch (const HLError&) {
        // The parents are made first; the folder itself is tried again below.
    }
    HLString parent = spec.GetFolder();
    if (!parent.IsEmpty())
        parent = parent.Left(parent.GetLength() - 1);
    int32_t n = parent.GetLength();
    if (n == 0)
        HLRaise(DirCreationError, nullptr, kHLFileServicesSource, 3126);
    if (n == 2 && parent.GetAt(1) == ':')
        HLRaise(DirCreationError, nullptr, kHLFileServicesSource, 3128);
    if (n > 2 && parent.Left(2) == "//" && parent.FindChar('/', 2) < 0)
        HLRaise(DirCreationError, nullptr, kHLFileServicesSource, 3130);
    HLCreateDirectories(HLFileSpec(parent));
    if (spec.HasFileName())
        HLCreateDirectory(spec);
}

void HLRemoveDirectory(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::RemoveFolder(path.GetCString());
    if (error != 0)
        RaiseSystemError(error, "RemoveDirectory " + Quoted(path));
}

void HLSetCurrentDirectory(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::SetCurrentFolder(path.GetCString());
    if (error != 0)
        HLRaise(error, ("couldn't change directory to " + path).GetCString(), kHLFileServicesSource, 2070);
}

bool HLIsFileLocked(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    HLPlatform::FileAttributes attributes;
    int32_t error = HLPlatform::GetFileAttributes(path.GetCString(), attributes);
    if (error != 0)
        RaiseSystemError(error, "IsFileLocked " + Quoted(path));
    return attributes.readOnly;
}

void HLUnlockFile(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    HLPlatform::FileAttributes attributes;
    int32_t error = HLPlatform::GetFileAttributes(path.GetCString(), attributes);
    if (error != 0)
        RaiseSystemError(error, "UnLockFile " + Quoted(path));
    if (attributes.readOnly)
        HLPlatform::SetReadOnly(path.GetCString(), false);
}

void HLSetFileVisible(const HLFileSpec& spec, bool visible)
{
    // Files here have no hidden attribute, so there is nothing to change once the entry is
    // known to exist.
    (void)visible;
    HLString path = spec.GetSystemPath();
    HLPlatform::FileAttributes attributes;
    int32_t error = HLPlatform::GetFileAttributes(path.GetCString(), attributes);
    if (error != 0)
        RaiseSystemError(error, "SetFileVisible " + Quoted(path));
}

void HLDeleteFile(const HLFileSpec& spec)
{
    if (HLIsFileLocked(spec))
        HLUnlockFile(spec);
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::DeleteFile(path.GetCString());
    if (error != 0)
        RaiseSystemError(error, "DeleteFile " + Quoted(path));
}

void HLCopyFile(const HLFileSpec& source, const HLFileSpec& target)
{
    HLString from = source.GetSystemPath();
    HLString to = target.GetSystemPath();
    int32_t error = HLPlatform::CopyFile(from.GetCString(), to.GetCString());
    if (error != 0)
        RaiseSystemError(error, "CopyFile " + Quoted(from) + " " + Quoted(to));
}

void HLMoveFile(const HLFileSpec& source, const HLFileSpec& target)
{
    int32_t error = HLPlatform::MoveFile(source.GetSystemPath().GetCString(), target.GetSystemPath().GetCString());
    if (error != 0)
        RaiseSystemError(error, "MoveFile " + source.GetPath() + " -> " + target.GetPath(), 1);
}

void HLMoveFileSafe(const HLFileSpec& source, const HLFileSpec& target)
{
    if (source == target)
        return;
    try {
        HLMoveFile(source, target);
        return;  // a move that worked leaves nothing to copy
    } catch (const HLError&) {
        // Falls back to copying over the target.
    }
    if (!HLCanWriteFile(source) && !HLCanWriteFile(target))
        HLRaise(FileAccessErr, nullptr, kHLFileServicesSource, 3160);
    HLCopyFile(source, target);
    HLDeleteFile(source);
}

void HLReplaceFile(const HLFileSpec& source, const HLFileSpec& target)
{
    int32_t error = HLPlatform::ReplaceFile(source.GetSystemPath().GetCString(), target.GetSystemPath().GetCString());
    if (error != 0)
        HLThrowSystemError(error, ("MoveFileEx \"" + target.GetPath() + "\"").GetCString());
}

void HLMoveToTrash(const HLFileSpec& spec)
{
    if (HLPlatform::MoveToTrash(spec.GetSystemPath().GetCString()) != 0)
        HLRaise(FileAccessErr, "Couldn't move file into trash", nullptr, 0);
}

void HLGetFileVersion(const HLFileSpec& spec, int32_t& major, int32_t& minor, int32_t& build, int32_t& revision)
{
    (void)spec;
    (void)major;
    (void)minor;
    (void)build;
    (void)revision;
    HLRaise(GeneralErr, nullptr, kHLFileServicesSource, 2273);
}

HLString HLGetSystemFolder(int32_t csidl)
{
    switch (csidl) {
    case kCsidlPersonal:
        return HLStringFromStd(HLPlatform::DocumentsFolder());
    case kCsidlAppData:
        return HLStringFromStd(HLPlatform::ConfigFolder());
    case kCsidlProgramFiles:
        return HLStringFromStd(HLPlatform::ProgramsFolder());
    case kCsidlCommonDocuments:
        return HLStringFromStd(HLPlatform::DataFolder());
    default:
        return HLString();
    }
}

void HLInstallColorProfile(const HLFileSpec& spec)
{
    HLString path = spec.GetSystemPath();
    int32_t error = HLPlatform::CopyIntoColorFolder(path.GetCString());
    if (error != 0)
        RaiseSystemError(error, "InstallColorProfile " + Quoted(path));
}

void HLInstallColorProfilePath(const HLString& systemPath)
{
    HLInstallColorProfile(HLFileSpec(systemPath));
}

void HLUninstallColorProfilePath(const HLString&)
{
}

HLFileSpec HLGetExecutableFileSpec()
{
    return HLFileSpec(HLGetExecutablePath());
}

HLFileSpec HLGetCurrentDirectory()
{
    return HLFileSpec(HLGetCurrentDirectoryPath());
}

void HLUninstallColorProfile(const HLFileSpec& spec)
{
    HLUninstallColorProfilePath(spec.GetSystemPath());
}

bool HLCheckPathLength(const HLFileSpec& spec, int32_t flags)
{
    return HLCheckPathLengthOfPath(spec.GetSystemPath(), flags);
}

HLDateTime HLGetFileModificationTime(const HLFileSpec& spec)
{
    return HLGetFileModificationTimeOfPath(spec.GetSystemPath());
}
