// What the engine asks of the system about files and folders and how it changes them: existence
// tests, folder creation, copying, moving, deleting, attributes, the trash and shell folders.
// Failed system calls raise SystemError with the system's error number; the boolean queries
// never raise.
#pragma once
#include <cstdint>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"

class HLStream;

bool HLFileExists(const HLFileSpec& spec);
bool HLCanWriteFile(const HLFileSpec& spec);
// With an error stream, the reason for a false answer is written to it.
bool HLDirExists(const HLFileSpec& spec, HLStream* errors = nullptr);
bool HLDirIsWritable(const HLFileSpec& spec, HLStream* errors = nullptr);

void HLCreateDirectory(const HLFileSpec& spec);
// Creates the folder and every missing parent.
void HLCreateDirectories(const HLFileSpec& spec);
void HLRemoveDirectory(const HLFileSpec& spec);
void HLSetCurrentDirectory(const HLFileSpec& spec);

// Read-only is the missing write permission of the owner.
bool HLIsFileLocked(const HLFileSpec& spec);
void HLUnlockFile(const HLFileSpec& spec);
void HLSetFileVisible(const HLFileSpec& spec, bool visible);
void HLDeleteFile(const HLFileSpec& spec);

// Replaces an existing target.
void HLCopyFile(const HLFileSpec& source, const HLFileSpec& target);
// Never replaces an existing target.
void HLMoveFile(const HLFileSpec& source, const HLFileSpec& target);
// A move that falls back to copying over the target and deleting the source.
void HLMoveFileSafe(const HLFileSpec& source, const HLFileSpec& target);
// Renames the source onto the target in one step, replacing it: readers see the old file or the
// new one, never a part. Both must lie on the same volume.
void HLReplaceFile(const HLFileSpec& source, const HLFileSpec& target);
void HLMoveToTrash(const HLFileSpec& spec);

// Version resources do not exist here: always GeneralErr.
void HLGetFileVersion(const HLFileSpec& spec, int32_t& major, int32_t& minor, int32_t& build,
                      int32_t& revision);
// The folder of a Windows shell-folder number (CSIDL) as this system has it, empty for others.
HLString HLGetSystemFolder(int32_t csidl);

// The system utilities that answer or take file specs.
// The process's main executable (the host program, not the engine library).
HLFileSpec HLGetExecutableFileSpec();
// A failure raises SystemError "GetCurrentDirectory".
HLFileSpec HLGetCurrentDirectory();
// Installs a colour profile into the user's colour folder; a failure raises SystemError.
void HLInstallColorProfile(const HLFileSpec& spec);
// The same on a system path.
void HLInstallColorProfilePath(const HLString& systemPath);
// Installed profiles are the files of the colour folder, and uninstalling keeps the file, so
// nothing changes.
void HLUninstallColorProfilePath(const HLString& systemPath);
// The profile of a display of the monitor manager's list, into the file spec (which is returned);
// no profile gives an empty path, or NoSystemProfile when one is required. IndexError for an
// index outside the list. Both functions are the monitor manager's (HLDevices/HLMonitorMgr),
// declared here so that the profile code below it can reach a display's profile.
HLFileSpec& HLGetMonitorProfileSpec(HLFileSpec& spec, int32_t index, bool required);
// Installs the profile into the colour folder and associates the installed copy with the display.
void HLSetMonitorProfile(const HLFileSpec& profile, int32_t index);
// Installed profiles are the files of the colour folder and the file is kept: nothing to do.
void HLUninstallColorProfile(const HLFileSpec& spec);
// Flag 2: the file name is shorter than 256 characters; flag 4: the path is shorter than 260.
bool HLCheckPathLength(const HLFileSpec& spec, int32_t flags);
// Local date and time of the last change; NotFound when the file has no status.
HLDateTime HLGetFileModificationTime(const HLFileSpec& spec);
