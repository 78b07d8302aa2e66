#include "HLSystem/Platform/HLPlatformDisplayProfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"

// The list of associations is rewritten whole: a change that cannot be stored answers an error
// and leaves the older list as it was, with nothing beside it; one that is stored keeps the
// list's permissions.
TEST(HLPlatformDisplayProfiles, AChangeIsStoredWholeOrNotAtAll)
{
    struct Case
    {
        const char* name;
        HLWriteFailure how;
    } cases[] = {
        {"under a file-size limit", HLWriteFailure::FileSizeLimit},
        {"onto a full disk", HLWriteFailure::DiskFullBeside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HLScratchFolder scratch;
        ASSERT_EQ(HLPlatform::SetDisplayProfile("DISPLAY1", "/profiles/first.icc"), 0);
        const std::string path = HLPlatform::DisplayProfilesFilePath();
        ASSERT_EQ(path.rfind(scratch.Path(), 0), 0u) << path;
        const std::string older = HLScratchFolder::Read(path);
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const std::set<std::string> before = HLFolderNames(folder);
        int32_t error = 0;
        {
            HLScopedFileSizeLimit limit(c.how == HLWriteFailure::FileSizeLimit ? older.size() + 8 : RLIM_INFINITY);
            ASSERT_TRUE(limit.IsActive());
            if (c.how == HLWriteFailure::DiskFullBeside)
                HLPlatform::SetReplacementHook(&HLFillTheDiskBeside);
            error = HLPlatform::SetDisplayProfile("DISPLAY2", "/profiles/a-second-profile-with-a-long-name.icc");
            HLPlatform::SetReplacementHook(nullptr);
        }
        EXPECT_NE(error, 0);
        EXPECT_EQ(HLScratchFolder::Read(path), older);
        EXPECT_EQ(HLFolderNames(folder), before);

        ::chmod(path.c_str(), 0640);
        ASSERT_EQ(HLPlatform::SetDisplayProfile("DISPLAY2", "/profiles/second.icc"), 0);
        std::string profile;
        ASSERT_TRUE(HLPlatform::GetDisplayProfile("DISPLAY2", profile));
        EXPECT_EQ(profile, "/profiles/second.icc");
        ASSERT_TRUE(HLPlatform::GetDisplayProfile("DISPLAY1", profile));
        EXPECT_EQ(profile, "/profiles/first.icc");
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(HLFolderNames(folder), before);
    }
}
