// Files and folders on the host system: the folder bases that stand in for the Windows shell
// folders, the C run-time file calls behind the file stream, and the file and folder services.
// Paths are UTF-8 with "/" separators, handed to the system as they are. Service calls answer 0
// or the Windows error number that the engine's messages expect (see SystemErrorNumber).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace HLPlatform {

// Folder bases, without a final "/". Each can be pointed elsewhere through the environment.
std::string HomeFolder();     // $HOME, else the account's home folder
std::string ConfigFolder();   // $XDG_CONFIG_HOME, else $HOME/.config
std::string DataFolder();     // $XDG_DATA_HOME, else $HOME/.local/share
std::string DocumentsFolder();  // $XDG_DOCUMENTS_DIR, else $HOME
std::string TempFolder();     // $TMPDIR, else /tmp
std::string ProgramsFolder(); // $HL_PROGRAMS_DIR, else /opt
// The user's colour-profile folder, DataFolder() + "/icc", created when missing.
std::string ColorProfileFolder();

// The Windows error number for a C library error number; ENOENT reads as "path not found" (3)
// when the call was about a folder, else as "file not found" (2).
int32_t SystemErrorNumber(int errorNumber, bool folder = false);
// The C library error number of the calling thread's last failed call.
int LastErrorNumber();
// The C library's words for an error number ("No space left on device" for ENOSPC).
std::string ErrorNumberText(int errorNumber);

// C run-time files. Modes: 1 read, 2 write (created or truncated), 3 update (created when
// missing, never truncated). A private file is created with permission 0600 and is not opened
// through a symbolic link. Text mode is binary here. Null on failure, with the error number left
// for LastErrorNumber.
std::FILE* OpenFile(const char* path, int32_t mode, bool privateFile);
size_t ReadFile(std::FILE* file, void* buffer, size_t count);
size_t WriteFile(std::FILE* file, const void* buffer, size_t count);
// Origins: 0 from the start, 1 from the current position, 2 from the end.
bool SeekFile(std::FILE* file, int64_t offset, int32_t origin);
int64_t TellFile(std::FILE* file);
// Puts what the C library holds back into the file; 0, or the C library error number.
int FlushFile(std::FILE* file);
// 0, or the C library error number of a close that failed (the last buffered bytes could not be
// written); the file is closed either way.
int CloseFile(std::FILE* file);

struct FileAttributes
{
    bool isFolder = false;
    bool readOnly = false;  // the owner has no write permission
    bool isRegular = false;  // a plain file (after following links), not a folder, device or pipe
    bool othersMayWrite = false;  // every user may write the entry
    uint64_t size = 0;
};

// True when the path names an entry that is not a folder and opens for reading.
bool CanOpenForReading(const char* path);
// True when the file opens for reading and writing; a file that this test had to create is
// removed again.
bool CanOpenForUpdate(const char* path);
// True when the folder exists and files can be added to it.
int32_t CheckFolderWritable(const char* path);

int32_t GetFileAttributes(const char* path, FileAttributes& attributes);
int32_t SetReadOnly(const char* path, bool readOnly);
// An existing folder counts as created; an existing entry of another kind is an error (183).
int32_t CreateFolder(const char* path);
int32_t RemoveFolder(const char* path);
int32_t DeleteFile(const char* path);
int32_t SetCurrentFolder(const char* path);
// Copies the bytes and the permissions; an existing target is replaced. Copying a file onto
// itself is refused (it would truncate it).
int32_t CopyFile(const char* source, const char* target);
// Renames without replacing an existing target; across file systems a file is copied and the
// source removed.
int32_t MoveFile(const char* source, const char* target);
// Renames within one file system, replacing the target in one step (a reader sees the old file
// or the new one, never a part).
int32_t ReplaceFile(const char* source, const char* target);
// Creates a new file that did not exist (exclusive create, mode 0600, no link followed).
int32_t CreateNewFile(const char* path);
// The system half of the safe file replacement. BeginReplacement reserves a new file beside the
// target (exclusive create, no link followed) and opens it for writing; the file gets the
// target's permissions, or for a new target those that fopen would give (0666 less the umask).
// CommitReplacement flushes and closes the file, checks that the temporary name still names that
// same file and renames it over the target in one step. AbandonReplacement closes the file and
// removes the temporary name. Each answers 0 or a Windows error number; a failed commit leaves
// the C library error number of the step that failed in errorNumber.
struct FileReplacement
{
    std::FILE* file = nullptr;
    std::string temporary;
    uint64_t device = 0;
    uint64_t inode = 0;
    int errorNumber = 0;
};
int32_t BeginReplacement(const char* target, const char* temporary, FileReplacement& replacement);
// The longest file name, in bytes, that the folder's file system takes (255 where it does not say).
int32_t FileNameLimit(const char* folder);
int32_t CommitReplacement(FileReplacement& replacement, const char* target);
void AbandonReplacement(FileReplacement& replacement);
// Test seam: called with the temporary name between reserving it and writing through it.
void SetReplacementHook(void (*hook)(const char* temporary));
// Installs a colour profile: copies it into ColorProfileFolder() under its own name, replacing
// an older copy only once the new one is complete. A file that already lies there stays as it is.
int32_t CopyIntoColorFolder(const char* path);
// True when both paths name one existing folder (links resolved; two folders whose names differ
// only in letter case are different folders on a case-sensitive file system).
bool IsSameFolder(const char* a, const char* b);
// Moves the entry into the user's trash ($XDG_DATA_HOME/Trash) with its info record.
int32_t MoveToTrash(const char* path);

}  // namespace HLPlatform
