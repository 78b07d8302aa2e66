// A scratch folder for tests that touch the file system. It also points every folder base of
// the engine (home, configuration, data, documents, temporary, programs) into itself and puts
// the environment back when it goes away.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HLScratchFolder
{
public:
    HLScratchFolder()
    {
        // Asked for before TMPDIR is redirected below; a folder created while another one is alive
        // therefore lies inside that one's tmp.
        std::string pattern = (std::filesystem::temp_directory_path() / "hlscratch-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable, zero-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        root_ = ::mkdtemp(name.data());
        Point("HOME", "home");
        Point("XDG_CONFIG_HOME", "home/config");
        Point("XDG_DATA_HOME", "home/data");
        Point("XDG_DOCUMENTS_DIR", "home/documents");
        Point("TMPDIR", "tmp");
        Point("HL_PROGRAMS_DIR", "programs");
    }
    ~HLScratchFolder()
    {
        // Undone newest first, because a variable may be saved more than once: if a test sets HOME
        // again, its entry restores the scratch home and the constructor's older entry then
        // restores the real one.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        std::error_code ignored;
        // A test may have taken away the owner's rights on the root, which would stop the removal.
        // The error codes keep the destructor from throwing.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    HLScratchFolder(const HLScratchFolder&) = delete;
    HLScratchFolder& operator=(const HLScratchFolder&) = delete;

    // The absolute path of a name inside the scratch folder.
    std::string Path(const std::string& relative = std::string()) const
    {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    std::string Write(const std::string& relative, const std::string& contents) const
    {
        std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        // A missing file reads as an empty string; use Exists to tell the two apart.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path)
    {
        std::error_code ignored;
        // Looks at the link itself, so a dangling symbolic link counts as existing.
        return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
    }
    // Sets a variable for the scratch folder's lifetime.
    void SetEnv(const char* name, const std::string& value)
    {
        // Must come before the change, or the new value would be saved as the old one.
        Save(name);
        ::setenv(name, value.c_str(), 1);
    }
    void UnsetEnv(const char* name)
    {
        Save(name);
        ::unsetenv(name);
    }

private:
    void Save(const char* name)
    {
        const char* old = std::getenv(name);
        // An unset variable is kept apart from an empty one, since the destructor has to unset the
        // first and set the second.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    void Point(const char* name, const std::string& relative)
    {
        // Created first, so the variable points at an existing folder from the start.
        std::filesystem::create_directories(Path(relative));
        SetEnv(name, Path(relative));
    }

    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
