#include "HLSystem/Platform/HLPlatformDisplayProfiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "HLSystem/Platform/HLPlatformFiles.h"

#ifndef HL_VENDOR_NAME
#define HL_VENDOR_NAME "Velm"
#endif

namespace HLPlatform {
namespace {

// Associations are a few lines; a larger file is not ours.
constexpr long kDisplayProfilesMaxBytes = 1 << 20;
// ERROR_INVALID_PARAMETER.
constexpr int32_t kDisplayProfilesInvalidParameter = 87;

using DisplayProfileEntries = std::vector<std::pair<std::string, std::string>>;

// A quoted text at p; false when the line holds none.
bool DisplayProfilesReadQuoted(const std::string& line, size_t& p, std::string& out)
{
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
        ++p;
    if (p >= line.size() || line[p] != '"')
        return false;
    out.clear();
    for (++p; p < line.size(); ++p) {
        char c = line[p];
        if (c == '"') {
            ++p;
            return true;
        }
        if (c == '\\' && p + 1 < line.size())
            c = line[++p];
        out += c;
    }
    return false;
}

std::string DisplayProfilesQuoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Lines that do not read as an association are skipped.
DisplayProfileEntries DisplayProfilesRead(const std::string& path)
{
    DisplayProfileEntries entries;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return entries;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 &&
           text.size() + n <= static_cast<size_t>(kDisplayProfilesMaxBytes))
        text.append(buffer, n);
    std::fclose(file);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t p = 0;
        std::string name, profile;
        if (!DisplayProfilesReadQuoted(line, p, name))
            continue;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        if (p >= line.size() || line[p] != '=')
            continue;
        ++p;
        if (DisplayProfilesReadQuoted(line, p, profile))
            entries.emplace_back(name, profile);
    }
    return entries;
}

// The folder and every missing folder above it, new ones private to the user as configuration
// folders are (0700); 0 or the system error of the first that cannot be made.
int32_t DisplayProfilesMakeFolders(const std::string& folder)
{
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0) {
            const int error = errno;
            struct stat info;
            if (error != EEXIST)
                return SystemErrorNumber(error, true);
            if (::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return SystemErrorNumber(ENOTDIR, true);
        }
        if (end == std::string::npos)
            return 0;
    }
}

}  // namespace

std::string DisplayProfilesFilePath()
{
    std::string folder = ConfigFolder().c_str();
    if (folder.empty())
        return folder;
    return folder + "/" HL_VENDOR_NAME "/displays.txt";
}

bool GetDisplayProfile(const std::string& displayName, std::string& profilePath)
{
    std::string path = DisplayProfilesFilePath();
    if (path.empty())
        return false;
    for (const auto& entry : DisplayProfilesRead(path))
        if (entry.first == displayName) {
            profilePath = entry.second;
            return true;
        }
    return false;
}

int32_t SetDisplayProfile(const std::string& displayName, const std::string& profilePath)
{
    // One association per line: a line break in either text would forge others.
    if (displayName.find_first_of("\r\n") != std::string::npos ||
        profilePath.find_first_of("\r\n") != std::string::npos)
        return kDisplayProfilesInvalidParameter;
    std::string path = DisplayProfilesFilePath();
    if (path.empty())
        return SystemErrorNumber(ENOENT, true);
    // On a fresh account neither the configuration folder nor the vendor's folder may exist.
    if (const int32_t error = DisplayProfilesMakeFolders(path.substr(0, path.rfind('/'))))
        return error;
    DisplayProfileEntries entries = DisplayProfilesRead(path);
    bool found = false;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->first == displayName) {
            if (found || profilePath.empty()) {
                it = entries.erase(it);
                continue;
            }
            it->second = profilePath;
            found = true;
        }
        ++it;
    }
    if (!found && !profilePath.empty())
        entries.emplace_back(displayName, profilePath);
    std::string text;
    for (const auto& entry : entries)
        text += DisplayProfilesQuoted(entry.first) + " = " + DisplayProfilesQuoted(entry.second) + "\n";
    // The list is replaced whole: a failure leaves the older list as it was.
    static std::atomic<unsigned> counter{0};
    const std::string partial =
        path + "." + std::to_string(static_cast<long>(::getpid())) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    FileReplacement replacement;
    if (const int32_t error = BeginReplacement(path.c_str(), partial.c_str(), replacement))
        return error;
    if (WriteFile(replacement.file, text.data(), text.size()) != text.size()) {
        const int error = LastErrorNumber();
        AbandonReplacement(replacement);
        return SystemErrorNumber(error);
    }
    return CommitReplacement(replacement, path.c_str());
}

}  // namespace HLPlatform
