/*
 * Wraps POSIX file calls for callers that expect Windows error numbers, and finds the user's
 * folders from environment variables with fallbacks. Failures are mostly translated by
 * SystemErrorNumber before a cleanup call can change errno; the stream functions leave or return
 * the raw errno instead. A file is replaced in steps: BeginReplacement opens a temporary file, the
 * caller writes to its stream, and CommitReplacement renames it over the target or
 * AbandonReplacement drops it. Copies into the colour folder also go through a partial file and a
 * rename, while MoveToTrash reserves a name with an info record before moving anything.
 */
#include "HLSystem/Platform/HLPlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace HLPlatform {
namespace {

// Windows error numbers that the engine's messages quote.
constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorPathNotFound = 3;
constexpr int32_t kErrorTooManyOpenFiles = 4;
constexpr int32_t kErrorAccessDenied = 5;
constexpr int32_t kErrorNotEnoughMemory = 8;
constexpr int32_t kErrorWriteProtect = 19;
constexpr int32_t kErrorNotSameDevice = 17;
constexpr int32_t kErrorGeneralFailure = 31;
constexpr int32_t kErrorSharingViolation = 32;
constexpr int32_t kErrorNotSupported = 50;
constexpr int32_t kErrorInvalidParameter = 87;
constexpr int32_t kErrorDiskFull = 112;
constexpr int32_t kErrorDirNotEmpty = 145;
constexpr int32_t kErrorBusy = 170;
constexpr int32_t kErrorAlreadyExists = 183;
constexpr int32_t kErrorFilenameTooLong = 206;
constexpr int32_t kErrorDirectory = 267;
constexpr int32_t kErrorCantResolveFilename = 1921;

// An XDG-style variable: only a non-empty absolute value counts.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    std::string folder(value);
    // Callers append "/name", so "/data//" is cut to "/data"; the root alone keeps its slash.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// HOME wins over the user database. The answer is empty when neither gives an absolute path.
std::string Home()
{
    std::string home = EnvironmentFolder("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry. The strings of the entry lie
    // in buffer, so the folder is copied before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        home = result->pw_dir;
    return home;
}

// The variable's value is used as it is; only the home fallback gets belowHome, which must start
// with a slash.
std::string FolderOr(const char* variable, const char* belowHome)
{
    std::string folder = EnvironmentFolder(variable);
    if (!folder.empty())
        return folder;
    std::string home = Home();
    if (home.empty())
        return std::string();
    // With the home "/" the result is "/.config" rather than "//.config".
    return home == "/" ? std::string(belowHome) : home + belowHome;
}

// mkdir -p with private permissions for folders that did not exist (as XDG asks).
void MakeFolders(const std::string& path)
{
    // The search starts at 1 to skip the root slash. For "/a/b" it makes "/a", then finds no
    // further slash and makes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // The result is ignored because an existing folder fails too; a real failure shows when
        // the caller next uses the path.
        if (!part.empty())
            ::mkdir(part.c_str(), 0700);
        // Must leave before the loop step runs: npos + 1 wraps to 0 and the search would start
        // over.
        if (slash == std::string::npos)
            break;
    }
}

// A signal can interrupt an open that waits, which is no failure of the file. The permissions
// matter only when flags contain O_CREAT.
int OpenRetrying(const char* path, int flags, mode_t permissions)
{
    int fd;
    do
        fd = ::open(path, flags, permissions);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Closing may overwrite errno, which the caller still has to report.
void CloseKeepingErrno(int fd)
{
    int saved = errno;
    ::close(fd);
    errno = saved;
}

// A write may take fewer bytes than asked, so the rest is sent again from where it stopped. On
// false errno tells the reason, and part of the data may have been written.
bool WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

// Copies the contents of an open file into a file that is created (or replaced) at target.
// With exclusive set an existing target is an error.
int32_t CopyContents(int in, const struct stat& info, const char* target, bool exclusive)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    // The copy stays private to the owner while it is being filled; the source's permissions
    // follow after the last byte.
    int out = OpenRetrying(target, flags, 0600);
    if (out < 0)
        return SystemErrorNumber(errno);
    std::vector<char> buffer(65536);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Translated before the close, which could change errno.
            int32_t error = SystemErrorNumber(errno);
            ::close(out);
            return error;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer.data(), static_cast<size_t>(n))) {
            int32_t error = SystemErrorNumber(errno);
            ::close(out);
            return error;
        }
    }
    ::fchmod(out, info.st_mode & 07777);
    // The times are set after the last write, because writing would move the modification time
    // again.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out, times);
    // Some file systems report a failed write only at close, so success is not known before this.
    if (::close(out) != 0)
        return SystemErrorNumber(errno);
    return 0;
}

// Device and inode together identify a file, so hard links and different spellings of a path
// compare equal.
bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Works on bytes, so a UTF-8 character of two bytes becomes two escapes, and "a b" becomes
// "a%20b". Slashes stay, as the result is still a path.
std::string PercentEncoded(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, or bytes from 128 up could be negative and index outside kHex.
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Only puts the current folder in front; "..", "." and links stay unresolved. When the current
// folder cannot be read, the path comes back unchanged.
std::string AbsolutePath(const char* path)
{
    std::string p(path);
    if (!p.empty() && p[0] == '/')
        return p;
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means only that the buffer is too small, so it is doubled and the call repeated.
        if (errno != ERANGE)
            return p;
        buffer.resize(buffer.size() * 2);
    }
    std::string cwd(buffer.data());
    return cwd == "/" ? "/" + p : cwd + "/" + p;
}

// to_chars ignores the locale, so no digit grouping can get into file names. Sixteen characters
// hold any 32-bit value with its sign, so the error result needs no test.
std::string DecimalText(int value)
{
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

}  // namespace

std::string HomeFolder()
{
    return Home();
}

std::string ConfigFolder()
{
    return FolderOr("XDG_CONFIG_HOME", "/.config");
}

std::string DataFolder()
{
    return FolderOr("XDG_DATA_HOME", "/.local/share");
}

std::string DocumentsFolder()
{
    std::string folder = EnvironmentFolder("XDG_DOCUMENTS_DIR");
    return folder.empty() ? Home() : folder;
}

std::string TempFolder()
{
    std::string folder = EnvironmentFolder("TMPDIR");
    return folder.empty() ? std::string("/tmp") : folder;
}

std::string ProgramsFolder()
{
    std::string folder = EnvironmentFolder("HL_PROGRAMS_DIR");
    return folder.empty() ? std::string("/opt") : folder;
}

// Creates the folder when it is missing, but returns the path even if that failed; the caller's
// next file call then reports the error. Empty when no data folder is known.
std::string ColorProfileFolder()
{
    std::string data = FolderOr("XDG_DATA_HOME", "/.local/share");
    if (data.empty())
        return std::string();
    std::string folder = data == "/" ? "/icc" : data + "/icc";
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        MakeFolders(folder);
    return folder;
}

// The folder flag changes only the answer for ENOENT: 3 for a missing path instead of 2 for a
// missing file. Values not listed become the general failure.
int32_t SystemErrorNumber(int errorNumber, bool folder)
{
    switch (errorNumber) {
    case 0:
        return 0;
    case ENOENT:
        return folder ? kErrorPathNotFound : kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return kErrorAccessDenied;
    case EEXIST:
        return kErrorAlreadyExists;
    case ENOTEMPTY:
        return kErrorDirNotEmpty;
    case EXDEV:
        return kErrorNotSameDevice;
    case EROFS:
        return kErrorWriteProtect;
    case ENOSPC:
    case EDQUOT:
        return kErrorDiskFull;
    case ENAMETOOLONG:
        return kErrorFilenameTooLong;
    case ELOOP:
        return kErrorCantResolveFilename;
    case EMFILE:
    case ENFILE:
        return kErrorTooManyOpenFiles;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EBUSY:
        return kErrorBusy;
    case ETXTBSY:
        return kErrorSharingViolation;
    case EINVAL:
        return kErrorInvalidParameter;
    case ENOSYS:
    case EOPNOTSUPP:
        return kErrorNotSupported;
    default:
        return kErrorGeneralFailure;
    }
}

int LastErrorNumber()
{
    return errno;
}

std::string ErrorNumberText(int errorNumber)
{
    char buffer[256] = "";
    // The GNU form answers a text that need not be the buffer.
    return std::string(::strerror_r(errorNumber, buffer, sizeof buffer));
}

// On null, errno holds the reason: EINVAL for a mode other than 1 to 3, otherwise the failing
// call's own number.
std::FILE* OpenFile(const char* path, int32_t mode, bool privateFile)
{
    int flags;
    const char* streamMode;
    switch (mode) {
    case 1:
        flags = O_RDONLY;
        streamMode = "rb";
        break;
    case 2:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        streamMode = "wb";
        break;
    case 3:
        // Update: create a missing file, but never truncate one that exists.
        flags = O_RDWR | O_CREAT;
        // This stream mode neither creates nor truncates; the open flags have already settled
        // both.
        streamMode = "r+b";
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    flags |= O_CLOEXEC;
    // A private file must not be reached through a symbolic link as its last path component; the
    // open then fails with ELOOP.
    if (privateFile)
        flags |= O_NOFOLLOW;
    int fd = OpenRetrying(path, flags, privateFile ? 0600 : 0666);
    if (fd < 0)
        return nullptr;
    // A folder does not open as a file (Windows refuses it too).
    struct stat info;
    // Linux opens a folder for reading without complaint, so mode 1 needs this test. errno is set
    // after the close so that it survives.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, streamMode);
    // When fdopen fails the descriptor still belongs to this function; when it succeeds, closing
    // the stream closes it.
    if (!file)
        CloseKeepingErrno(fd);
    return file;
}

size_t ReadFile(std::FILE* file, void* buffer, size_t count)
{
    // With an element size of 1 the result counts bytes. A short count means end of file or an
    // error.
    return std::fread(buffer, 1, count, file);
}

size_t WriteFile(std::FILE* file, const void* buffer, size_t count)
{
    return std::fwrite(buffer, 1, count, file);
}

bool SeekFile(std::FILE* file, int64_t offset, int32_t origin)
{
    // An origin other than 0 or 1 counts from the end.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    return ::fseeko(file, static_cast<off_t>(offset), whence) == 0;
}

int64_t TellFile(std::FILE* file)
{
    return static_cast<int64_t>(::ftello(file));
}

// Returns an errno value, not a Windows number. errno is cleared first so that an older failure is
// not reported; a failure that sets none becomes EIO.
int FlushFile(std::FILE* file)
{
    errno = 0;
    if (std::fflush(file) == 0)
        return 0;
    return errno ? errno : EIO;
}

// Null counts as closed. After a failure the stream is gone as well and must not be closed again.
int CloseFile(std::FILE* file)
{
    if (!file)
        return 0;
    errno = 0;
    if (std::fclose(file) == 0)
        return 0;
    return errno ? errno : EIO;
}

bool CanOpenForReading(const char* path)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
    int fd = OpenRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    ::close(fd);
    return ok;
}

// A missing file passes when it can be created, which is tried for real and then undone.
bool CanOpenForUpdate(const char* path)
{
    int fd = OpenRetrying(path, O_RDWR | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != ENOENT)
        return false;
    // With O_EXCL a file that appeared since the first open makes the call fail, instead of being
    // deleted below as if it were the trial file.
    fd = OpenRetrying(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path);
    return true;
}

int32_t CheckFolderWritable(const char* path)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return SystemErrorNumber(errno, true);
    if (!S_ISDIR(info.st_mode))
        return kErrorDirectory;
    // Creating an entry needs both write and search permission on the folder.
    if (::access(path, W_OK | X_OK) != 0)
        return SystemErrorNumber(errno, true);
    return 0;
}

// Follows symbolic links, so it describes the file behind a link. The attributes are left alone on
// failure.
int32_t GetFileAttributes(const char* path, FileAttributes& attributes)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return SystemErrorNumber(errno);
    attributes.isFolder = S_ISDIR(info.st_mode);
    // Only the owner's write bit counts: mode 0464 is read-only although the group may write.
    attributes.readOnly = (info.st_mode & S_IWUSR) == 0;
    attributes.isRegular = S_ISREG(info.st_mode);
    attributes.othersMayWrite = (info.st_mode & S_IWOTH) != 0;
    attributes.size = static_cast<uint64_t>(info.st_size);
    return 0;
}

int32_t SetReadOnly(const char* path, bool readOnly)
{
    struct stat info;
    if (::stat(path, &info) != 0)
        return SystemErrorNumber(errno);
    mode_t mode = info.st_mode & 07777;
    // The two directions are not symmetric: 0664 becomes 0444, and clearing the flag gives 0644,
    // because only the owner's write bit returns.
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path, mode) != 0)
        return SystemErrorNumber(errno);
    return 0;
}

// A folder that already exists counts as success; another kind of entry at that path gives
// kErrorAlreadyExists.
int32_t CreateFolder(const char* path)
{
    if (::mkdir(path, 0777) == 0)
        return 0;
    // Saved first, because the stat below may overwrite errno.
    int error = errno;
    struct stat info;
    if (error == EEXIST)
        return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 0 : kErrorAlreadyExists;
    return SystemErrorNumber(error, true);
}

int32_t RemoveFolder(const char* path)
{
    if (::rmdir(path) == 0)
        return 0;
    // Here ENOTDIR is reported as kErrorDirectory instead of the path error that the general table
    // gives.
    return errno == ENOTDIR ? kErrorDirectory : SystemErrorNumber(errno, true);
}

int32_t DeleteFile(const char* path)
{
    if (::unlink(path) == 0)
        return 0;
    return SystemErrorNumber(errno);
}

int32_t SetCurrentFolder(const char* path)
{
    if (::chdir(path) == 0)
        return 0;
    return SystemErrorNumber(errno, true);
}

int32_t CopyFile(const char* source, const char* target)
{
    int in = OpenRetrying(source, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0)
        return SystemErrorNumber(errno);
    struct stat info, targetInfo;
    if (::fstat(in, &info) != 0) {
        int32_t error = SystemErrorNumber(errno);
        ::close(in);
        return error;
    }
    // Both tests come before the copy. A folder can be opened for reading but not copied, and a
    // target that is the source under another name would be truncated before its first byte was
    // read.
    int32_t error = 0;
    if (S_ISDIR(info.st_mode))
        error = kErrorAccessDenied;
    else if (::stat(target, &targetInfo) == 0 && SameEntry(info, targetInfo))
        error = kErrorSharingViolation;
    else
        error = CopyContents(in, info, target, false);
    ::close(in);
    return error;
}

// The rename swaps the target in one step, so readers see the old or the new file. It fails across
// file systems with kErrorNotSameDevice.
int32_t ReplaceFile(const char* source, const char* target)
{
    return ::rename(source, target) == 0 ? 0 : SystemErrorNumber(errno);
}

// Leaves an empty private file. An entry already there, even a dangling link, gives
// kErrorAlreadyExists.
int32_t CreateNewFile(const char* path)
{
    int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return SystemErrorNumber(errno);
    ::close(fd);
    return 0;
}

namespace {
std::atomic<void (*)(const char*)> gHLPlatformFilesReplacementHook{nullptr};
}  // namespace

// The hook runs inside BeginReplacement, after the temporary file exists and before the caller
// writes to it. Null turns it off.
void SetReplacementHook(void (*hook)(const char* temporary))
{
    gHLPlatformFilesReplacementHook.store(hook);
}

// The temporary path must be on the target's file system, or the later rename fails. On success
// the replacement owns the stream; on failure it is unchanged and no temporary file of this call
// remains.
int32_t BeginReplacement(const char* target, const char* temporary, FileReplacement& replacement)
{
    struct stat targetInfo;
    // Only a regular file passes its permissions on; with another kind of entry at the target the
    // temporary file is created as for a new one.
    const bool replacing = ::stat(target, &targetInfo) == 0 && S_ISREG(targetInfo.st_mode);
    // A new target is created as fopen would create it (the kernel applies the umask); a file
    // that replaces another starts private and takes the old file's permissions before any byte
    // is written.
    int fd = OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replacing ? 0600 : 0666);
    if (fd < 0)
        return SystemErrorNumber(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0 || (replacing && ::fchmod(fd, targetInfo.st_mode & 07777) != 0)) {
        int32_t error = SystemErrorNumber(errno);
        ::close(fd);
        ::unlink(temporary);
        return error;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        int32_t error = SystemErrorNumber(errno);
        ::close(fd);
        ::unlink(temporary);
        return error;
    }
    replacement.file = file;
    replacement.temporary = temporary;
    // Device and inode let CommitReplacement recognise this very file by its name later.
    replacement.device = static_cast<uint64_t>(info.st_dev);
    replacement.inode = static_cast<uint64_t>(info.st_ino);
    if (auto hook = gHLPlatformFilesReplacementHook.load())
        hook(temporary);
    return 0;
}

// pathconf answers -1 both for an error and for no limit; 255 stands in for either.
int32_t FileNameLimit(const char* folder)
{
    const long limit = ::pathconf(folder, _PC_NAME_MAX);
    return limit > 0 && limit < INT32_MAX ? static_cast<int32_t>(limit) : 255;
}

// Flush, sync, close, identity check and rename run in this order, and the first failure skips the
// rename and removes the temporary name. The raw errno stays in errorNumber, while the return
// value is its Windows number.
int32_t CommitReplacement(FileReplacement& replacement, const char* target)
{
    std::FILE* file = replacement.file;
    // Cleared at once, so a later AbandonReplacement cannot close the stream twice and a second
    // commit gets kErrorInvalidParameter.
    replacement.file = nullptr;
    if (!file) {
        replacement.errorNumber = EINVAL;
        return kErrorInvalidParameter;
    }
    int failure = 0;
    errno = 0;
    // ferror catches an earlier write that failed even if this flush succeeds. The sync comes
    // before the rename so that the target's name does not lead to data still unwritten after a
    // crash; EINVAL is accepted because some files cannot be synced.
    if (std::fflush(file) != 0 || std::ferror(file))
        failure = errno ? errno : EIO;
    else if (::fsync(::fileno(file)) != 0 && errno != EINVAL)
        failure = errno;
    // Closed even after a failure, but the first error is the one kept.
    if (std::fclose(file) != 0 && failure == 0)
        failure = errno;
    // The name is renamed, not the descriptor: it must still be the file that was written, or
    // whatever was put there in between would replace the target.
    struct stat info;
    if (failure == 0 && (::lstat(replacement.temporary.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                         static_cast<uint64_t>(info.st_dev) != replacement.device ||
                         static_cast<uint64_t>(info.st_ino) != replacement.inode))
        failure = EACCES;
    if (failure == 0 && ::rename(replacement.temporary.c_str(), target) != 0)
        failure = errno;
    replacement.errorNumber = failure;
    if (failure != 0)
        ::unlink(replacement.temporary.c_str());
    return SystemErrorNumber(failure);
}

// Accepts a replacement whose stream is already null; then only the temporary name is removed.
void AbandonReplacement(FileReplacement& replacement)
{
    if (replacement.file)
        std::fclose(replacement.file);
    replacement.file = nullptr;
    if (!replacement.temporary.empty())
        ::unlink(replacement.temporary.c_str());
}

int32_t MoveFile(const char* source, const char* target)
{
    // The kernel tests and renames in one step, so a target that appears meanwhile is not
    // overwritten.
    if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    struct stat info;
    if (error == EINVAL || error == ENOSYS) {
        // The file system cannot rename without replacing: test first, then rename.
        if (::lstat(target, &info) == 0)
            return kErrorAlreadyExists;
        if (::rename(source, target) == 0)
            return 0;
        error = errno;
    }
    if (error != EXDEV)
        return SystemErrorNumber(error);
    // Another file system: files are copied and the source removed; folders do not move.
    int in = OpenRetrying(source, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (in < 0)
        return SystemErrorNumber(errno);
    // Stays the answer for anything but a regular file.
    int32_t result = kErrorNotSameDevice;
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode)) {
        result = CopyContents(in, info, target, true);
        // If the source cannot be removed the copy is taken away again, so a failed move does not
        // leave two files.
        if (result == 0 && ::unlink(source) != 0) {
            result = SystemErrorNumber(errno);
            ::unlink(target);
        }
    }
    ::close(in);
    return result;
}

int32_t CopyIntoColorFolder(const char* path)
{
    int in = OpenRetrying(path, O_RDONLY | O_CLOEXEC, 0);
    if (in < 0)
        return SystemErrorNumber(errno);
    struct stat info, targetInfo;
    int32_t error = 0;
    std::string folder = ColorProfileFolder().c_str();
    std::string name(path);
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name stays. "/a/b.icc"
    // gives "b.icc", and a trailing slash gives an empty name, refused below.
    name = name.substr(name.rfind('/') + 1);
    std::string target = folder + "/" + name;
    if (::fstat(in, &info) != 0) {
        error = SystemErrorNumber(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = kErrorAccessDenied;
    } else if (folder.empty() || name.empty()) {
        error = kErrorPathNotFound;
    } else if (::stat(target.c_str(), &targetInfo) == 0 && SameEntry(info, targetInfo)) {
        error = 0;  // never copy a file onto itself: that would empty it
    } else {
        // The process id keeps two processes from sharing a partial file. A leftover with the same
        // id is removed first, because the exclusive creation would fail on it.
        std::string partial = target + ".part-" + DecimalText(static_cast<int>(::getpid()));
        ::unlink(partial.c_str());
        error = CopyContents(in, info, partial.c_str(), true);
        if (error == 0 && ::rename(partial.c_str(), target.c_str()) != 0)
            error = SystemErrorNumber(errno);
        if (error != 0)
            ::unlink(partial.c_str());
    }
    ::close(in);
    return error;
}

// Compares identity, so links and different spellings of one folder match. Null, missing paths and
// files give false.
bool IsSameFolder(const char* a, const char* b)
{
    struct stat infoA, infoB;
    if (!a || !b || ::stat(a, &infoA) != 0 || ::stat(b, &infoB) != 0)
        return false;
    return S_ISDIR(infoA.st_mode) && S_ISDIR(infoB.st_mode) && SameEntry(infoA, infoB);
}

// Moves by rename only, so an entry on another file system stays in place with
// kErrorNotSameDevice. A symbolic link is moved itself, not what it points to.
int32_t MoveToTrash(const char* path)
{
    struct stat info;
    if (::lstat(path, &info) != 0)
        return SystemErrorNumber(errno);
    std::string absolute = AbsolutePath(path);
    // "/a/b/" would give an empty name; cut to "/a/b" it gives "b". The root still gives an empty
    // name and is refused below.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    std::string name = absolute.substr(absolute.rfind('/') + 1);
    std::string data = FolderOr("XDG_DATA_HOME", "/.local/share");
    if (data.empty() || name.empty() || name == "." || name == "..")
        return kErrorInvalidParameter;
    std::string trash = (data == "/" ? "" : data) + "/Trash";
    MakeFolders(trash + "/files");
    MakeFolders(trash + "/info");

    char date[32] = "";
    time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string record = "[Trash Info]\nPath=" + PercentEncoded(absolute) + "\nDeletionDate=" + date + "\n";

    // The info record is created exclusively first: it reserves the name in the trash.
    for (int n = 1; n < 10000; ++n) {
        // The first try keeps the name, then "a.txt" becomes "a.txt.2", "a.txt.3" and so on.
        std::string candidate = n == 1 ? name : name + "." + DecimalText(n);
        std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
        std::string filePath = trash + "/files/" + candidate;
        int fd = OpenRetrying(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return SystemErrorNumber(errno, true);
        }
        bool written = WriteAll(fd, record.data(), record.size());
        // Kept before the close and unlink, which may change errno.
        int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            return SystemErrorNumber(writeError);
        }
        // A file can lie in the trash without a record. The record just made is then withdrawn, so
        // it does not describe that older file.
        if (::lstat(filePath.c_str(), &info) == 0) {
            ::unlink(infoPath.c_str());
            continue;
        }
        if (::renameat2(AT_FDCWD, absolute.c_str(), AT_FDCWD, filePath.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        int error = errno;
        ::unlink(infoPath.c_str());
        // EEXIST means the name was taken after the test above, so the next number is tried; other
        // errors end the move.
        if (error != EEXIST)
            return SystemErrorNumber(error);
    }
    // Reached when all 9999 candidates were taken.
    return kErrorAlreadyExists;
}

}  // namespace HLPlatform
