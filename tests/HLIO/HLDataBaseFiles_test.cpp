#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLTestSupport.h"

TEST(HLDataBaseFiles, WriteThenReadBackAndReplace)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("db"));
    HLFileSpec spec(HLString(scratch.Path("db/settings.txt").c_str()));
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    db->SetString("a/b", "1");
    db->SetString("name", "quoted \"value\"");
    db->WriteFile(spec);
    HLObjectPtr<HLDataBase> back(new HLDataBase, true);
    back->ReadFile(spec);
    EXPECT_EQ(back->GetString("a/b", ""), "1");
    EXPECT_EQ(back->GetString("name", ""), "quoted \"value\"");

    db->SetString("a/b", "2");
    db->WriteFile(spec);
    back->ReadFile(spec);
    EXPECT_EQ(back->GetString("a/b", ""), "2");
    // Nothing is left beside the target.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.Path("db")))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(HLDataBaseFiles, FailedWritesLeaveNothingBehind)
{
    HLScratchFolder scratch;
    std::filesystem::create_directories(scratch.Path("db/taken.txt"));
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    db->SetString("x", "new");
    // A folder stands where the file should go: the rename fails, the temporary file goes away.
    EXPECT_THROW(db->WriteFile(HLFileSpec(HLString(scratch.Path("db/taken.txt").c_str()))), HLError);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.Path("db")))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(std::filesystem::is_directory(scratch.Path("db/taken.txt")));
    // A folder that does not exist cannot take the file at all.
    EXPECT_THROW(db->WriteFile(HLFileSpec(HLString(scratch.Path("none/x.txt").c_str()))), HLError);
    EXPECT_THROW(db->ReadFile(HLFileSpec(HLString(scratch.Path("none/x.txt").c_str()))), HLError);
}

TEST(HLDataBaseFiles, WriteFailuresAreTheFileOpenFailures)
{
    HLScratchFolder scratch;
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    db->SetString("x", "new");
    // A folder that does not exist: the same code and text as opening the file for writing.
    std::string missing = scratch.Path("none/x.txt");
    try {
        db->WriteFile(HLFileSpec(HLString(missing.c_str())));
        ADD_FAILURE() << "no error raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), FileNotOpen);
        EXPECT_EQ(std::string(error.GetDetail()),
                  "FileNotOpen (for writing, errno=2): " + missing + ": " + std::strerror(ENOENT));
    }
    // A file spec without a path names no file; nothing may be created anywhere.
    ExpectError([&] { db->WriteFile(HLFileSpec()); }, FileInvalidDesc, 110, "File");
}

namespace {

std::string gDataBaseTextTestVictim;

// Put where an attacker would: between reserving the temporary name and writing, a link to
// another file takes the name's place.
void DataBaseTextTestSwapInLink(const char* temporary)
{
    ::unlink(temporary);
    EXPECT_EQ(::symlink(gDataBaseTextTestVictim.c_str(), temporary), 0);
}

std::string DataBaseTextTestContents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t DataBaseTextTestMode(const std::string& path)
{
    struct stat info;
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

}  // namespace

TEST(HLDataBaseFiles, ALinkPutAtTheTemporaryNameIsNeverFollowed)
{
    HLScratchFolder scratch;
    std::filesystem::create_directory(scratch.Path("db"));
    gDataBaseTextTestVictim = scratch.Path("victim.txt");
    std::ofstream(gDataBaseTextTestVictim) << "keep me";
    const std::string target = scratch.Path("db/settings.txt");
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    db->SetString("x", "old");
    db->WriteFile(HLFileSpec(HLString(target.c_str())));
    const std::string before = DataBaseTextTestContents(target);

    db->SetString("x", "new");
    HLPlatform::SetReplacementHook(&DataBaseTextTestSwapInLink);
    EXPECT_THROW(db->WriteFile(HLFileSpec(HLString(target.c_str()))), HLError);
    HLPlatform::SetReplacementHook(nullptr);
    // Neither the file behind the link nor the target changed, and the link went away.
    EXPECT_EQ(DataBaseTextTestContents(gDataBaseTextTestVictim), "keep me");
    EXPECT_EQ(DataBaseTextTestContents(target), before);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.Path("db")))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(HLDataBaseFiles, TheReplacementKeepsTheTargetsPermissions)
{
    HLScratchFolder scratch;
    const std::string target = scratch.Path("settings.txt");
    HLObjectPtr<HLDataBase> db(new HLDataBase, true);
    db->SetString("x", "1");
    // A new file gets what fopen would give it: 0666 less the umask.
    const mode_t saved = ::umask(022);
    db->WriteFile(HLFileSpec(HLString(target.c_str())));
    EXPECT_EQ(DataBaseTextTestMode(target), 0644u);
    ::umask(077);
    const std::string other = scratch.Path("private.txt");
    db->WriteFile(HLFileSpec(HLString(other.c_str())));
    EXPECT_EQ(DataBaseTextTestMode(other), 0600u);
    ::umask(saved);
    // An existing file keeps its mode, whatever the umask.
    for (mode_t mode : {0644u, 0640u, 0600u, 0664u}) {
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        db->SetString("x", "again");
        db->WriteFile(HLFileSpec(HLString(target.c_str())));
        EXPECT_EQ(DataBaseTextTestMode(target), mode);
    }
}
