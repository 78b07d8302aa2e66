// Folder listings of the platform layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace HLPlatform {

// A broken-down UTC time; all fields 0 when unknown.
struct UtcTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

struct FolderEntry
{
    std::string name;
    bool isFolder = false;
    // A symbolic link to a folder: listed as a folder, never walked into.
    bool isLink = false;
    uint64_t size = 0;
    UtcTime modified;
    UtcTime created;
};

// The entries of a folder without "." and "..", sorted by name byte for byte (the system lists
// in no particular order). An entry whose status cannot be read (a dangling link) is listed as
// a file of size 0. 0, or the Windows error number when the folder cannot be read (3 for a
// missing folder).
int32_t ListFolder(const char* path, std::vector<FolderEntry>& entries);

}  // namespace HLPlatform
