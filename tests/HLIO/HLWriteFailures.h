// The ways a test makes a writer's file fail, and the check that a failed save names the file and
// the reason, leaves an older file byte for byte and leaves nothing beside it.
#pragma once
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLTestSupport.h"

// Lowers the limit on the size of the files this process writes for its scope; writes past it
// fail with EFBIG instead of stopping the process. The test program runs one test at a time, so
// no other test writes while the limit holds.
class HLScopedFileSizeLimit
{
public:
    // A limit at or above the present one changes nothing.
    explicit HLScopedFileSizeLimit(rlim_t bytes)
    {
        active_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        if (!active_ || bytes >= old_.rlim_cur)
            return;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        lowered_ = active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~HLScopedFileSizeLimit()
    {
        if (!lowered_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    HLScopedFileSizeLimit(const HLScopedFileSizeLimit&) = delete;
    HLScopedFileSizeLimit& operator=(const HLScopedFileSizeLimit&) = delete;
    bool IsActive() const { return active_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool active_ = false;
    bool lowered_ = false;
};

// Points the descriptor that holds the reserved temporary file at /dev/full, so that everything
// written through it fails as on a full disk.
inline void HLFillTheDiskBeside(const char* temporary)
{
    const std::string wanted = std::filesystem::absolute(temporary).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() != wanted)
            continue;
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        ASSERT_GE(::dup2(full, std::stoi(entry.path().filename().string())), 0);
        ::close(full);
        return;
    }
    ADD_FAILURE() << "no descriptor holds " << wanted;
}

inline std::set<std::string> HLFolderNames(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// True when the text ends in the system's words for the error number.
inline bool HLEndsWithReason(const std::string& text, int errorNumber)
{
    const std::string words = std::strerror(errorNumber);
    return text.size() >= words.size() && text.compare(text.size() - words.size(), words.size(), words) == 0;
}

// The ways a save is made to fail: the target is the device that is always full; a file-size
// limit below the new file's size over an existing file; a disk that fills up under the new file
// beside an existing one (writers that replace their target).
enum class HLWriteFailure { DeviceFull, FileSizeLimit, DiskFullBeside };

struct HLWriteFailureCase
{
    const char* name;
    HLWriteFailure how;
};

inline constexpr HLWriteFailureCase kHLReplacingWriteFailures[] = {
    {"to /dev/full", HLWriteFailure::DeviceFull},
    {"under a file-size limit", HLWriteFailure::FileSizeLimit},
    {"onto a full disk", HLWriteFailure::DiskFullBeside},
};

// The file-size limit of the cases: the writers' files in these tests are larger.
inline constexpr rlim_t kHLSmallFileSizeLimit = 4096;

// Runs save(target) failing the given way over an older file of the given bytes (named name in
// the scratch folder; a file-size limit of the given bytes), and checks what the user sees: an error whose detail names the file and
// ends in the system's words for the reason, the older file as it was, nothing new beside it. A
// save to /dev/full leaves the device in place.
inline void HLExpectFailedSave(const HLScratchFolder& scratch, HLWriteFailure how, const std::string& name,
                               const std::string& oldBytes, const std::function<void(const std::string&)>& save,
                               rlim_t limitBytes = kHLSmallFileSizeLimit)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const bool device = how == HLWriteFailure::DeviceFull;
    const std::string target = device ? std::string("/dev/full") : scratch.Write(name, oldBytes);
    const std::string folder = device ? std::string("/dev") : scratch.Path();
    // Other programs may add devices meanwhile: beside /dev/full only names of its own count.
    const auto names = [&] {
        std::set<std::string> found = HLFolderNames(folder);
        if (device)
            std::erase_if(found, [](const std::string& n) { return n.rfind("full", 0) != 0; });
        return found;
    };
    const std::set<std::string> before = names();
    HLError error;
    {
        HLScopedFileSizeLimit limit(how == HLWriteFailure::FileSizeLimit ? limitBytes : RLIM_INFINITY);
        ASSERT_TRUE(limit.IsActive());
        if (how == HLWriteFailure::DiskFullBeside)
            HLPlatform::SetReplacementHook(&HLFillTheDiskBeside);
        error = Raised([&] { save(target); });
        HLPlatform::SetReplacementHook(nullptr);
    }
    const std::string detail = error.GetDetail();
    EXPECT_NE(detail.find(target), std::string::npos) << detail;
    EXPECT_TRUE(HLEndsWithReason(detail, how == HLWriteFailure::FileSizeLimit ? EFBIG : ENOSPC)) << detail;
    if (device) {
        struct stat info;
        EXPECT_TRUE(::stat(target.c_str(), &info) == 0 && S_ISCHR(info.st_mode));
    } else {
        EXPECT_TRUE(HLScratchFolder::Read(target) == oldBytes) << "the older file changed";
    }
    EXPECT_EQ(names(), before);
}

// Saves over an older, longer file of permission 0640 and checks that the target then holds
// exactly the bytes a save to a new file gives, keeps its permissions, and that nothing else is
// left in the folder. Answers the bytes.
inline std::string HLExpectSaveReplaces(const HLScratchFolder& scratch, const std::string& name,
                                        const std::function<void(const std::string&)>& save)
{
    const std::string fresh = scratch.Path("new-" + name);
    save(fresh);
    const std::string expected = HLScratchFolder::Read(fresh);
    std::filesystem::remove(fresh);
    const std::string target = scratch.Write(name, std::string(expected.size() + 4096, 'o'));
    ::chmod(target.c_str(), 0640);
    const std::set<std::string> before = HLFolderNames(scratch.Path());
    save(target);
    EXPECT_TRUE(HLScratchFolder::Read(target) == expected) << "a save over a file differs from a new one";
    struct stat info;
    EXPECT_TRUE(::stat(target.c_str(), &info) == 0 && (info.st_mode & 07777) == 0640);
    EXPECT_EQ(HLFolderNames(scratch.Path()), before);
    return expected;
}
