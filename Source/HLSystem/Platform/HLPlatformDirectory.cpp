#include "HLSystem/Platform/HLPlatformDirectory.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "HLSystem/Platform/HLPlatformFiles.h"

namespace HLPlatform {
namespace {

UtcTime ToUtc(int64_t seconds)
{
    UtcTime out;
    time_t value = static_cast<time_t>(seconds);
    tm record{};
    if (!gmtime_r(&value, &record))
        return out;
    out.year = record.tm_year + 1900;
    out.month = record.tm_mon + 1;
    out.day = record.tm_mday;
    out.hour = record.tm_hour;
    out.minute = record.tm_min;
    out.second = record.tm_sec;
    return out;
}

void FillEntry(int folder, FolderEntry& entry)
{
    struct statx status{};
    if (::statx(folder, entry.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return;
    if (S_ISLNK(status.stx_mode)) {
        entry.isLink = true;
        struct statx target{};
        if (::statx(folder, entry.name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &target) != 0)
            return;
        status = target;
    }
    entry.isFolder = S_ISDIR(status.stx_mode);
    entry.size = entry.isFolder ? 0 : status.stx_size;
    entry.modified = ToUtc(status.stx_mtime.tv_sec);
    if (status.stx_mask & STATX_BTIME)
        entry.created = ToUtc(status.stx_btime.tv_sec);
}

}  // namespace

int32_t ListFolder(const char* path, std::vector<FolderEntry>& entries)
{
    entries.clear();
    DIR* folder = ::opendir(path && *path ? path : ".");
    if (!folder)
        return SystemErrorNumber(errno, true);
    int descriptor = ::dirfd(folder);
    for (;;) {
        errno = 0;
        dirent* record = ::readdir(folder);
        if (!record) {
            if (errno != 0) {
                int32_t error = SystemErrorNumber(errno, true);
                ::closedir(folder);
                return error;
            }
            break;
        }
        const char* name = record->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        FolderEntry entry;
        entry.name = name;
        FillEntry(descriptor, entry);
        entries.push_back(std::move(entry));
    }
    if (::closedir(folder) != 0)
        return SystemErrorNumber(errno, true);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return 0;
}

}  // namespace HLPlatform
