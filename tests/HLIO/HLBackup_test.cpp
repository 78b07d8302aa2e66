#include "HLIO/HLBackup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

std::string DaysAgo(int days, int hour)
{
    HLDateTime time;
    time.FromTime(HLDateTime::Now().ToTime() - static_cast<int64_t>(days) * 86400);
    time.SetTime(hour, 0, 0);
    return HLBackup::FormatDate(time).GetCString();
}

std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

HLFileSpec BackupTestSpec(const std::string& path)
{
    return HLFileSpec(HLString(path.c_str()));
}

}  // namespace

TEST(HLBackup, NamesAndFolder)
{
    HLScratchFolder scratch;
    HLBackup backup;
    EXPECT_EQ(std::string(backup.GetFolder().GetPath().GetCString()), scratch.Path("home/config") + "/Backup");

    const std::string file = scratch.Write("work/profile.icc", "data");
    backup.SetFolder(BackupTestSpec(scratch.Path("bak")));
    backup.Backup(BackupTestSpec(file));
    backup.Backup(BackupTestSpec(file));
    backup.Backup(BackupTestSpec(scratch.Path("work/missing.icc")));  // nothing to copy, no error
    const std::set<std::string> names = Listing(scratch.Path("bak"));
    ASSERT_EQ(names.size(), 2u);
    int counter = 1;
    for (const std::string& name : names) {
        // 2026-12-15-01-53-35_0000a1b2_1_BAK_profile.icc
        ASSERT_EQ(name.size(), std::string("2026-12-15-01-53-35_0000a1b2_1_BAK_profile.icc").size()) << name;
        EXPECT_EQ(name.substr(19, 1), "_");
        EXPECT_EQ(name.substr(28), "_" + std::to_string(counter++) + "_BAK_profile.icc");
        EXPECT_EQ(HLScratchFolder::Read(scratch.Path("bak/" + name)), "data");
    }

    HLBackup noFolder;
    noFolder.SetFolder(HLFileSpec());
    ExpectError([&] { noFolder.Backup(BackupTestSpec(file)); }, GeneralErr, 444, "HLIterateDir");
    try {
        noFolder.Backup(BackupTestSpec(file));
    } catch (const HLError& error) {
        EXPECT_STREQ(error.GetDetail(), "No backup folder specified.");
    }
}

TEST(HLBackup, ParseDate)
{
    const HLDateTime t = HLBackup::ParseDate("2026-12-15-01-53");
    EXPECT_EQ(t, HLDateTime(2026, 12, 15, 1, 53, 0));
    EXPECT_EQ(HLBackup::FormatDate(HLDateTime(2026, 2, 3, 4, 5, 6)), HLString("2026-02-03-04-05-06"));
}

TEST(HLBackup, CleanUpKeepsRecentWeeklyAndForeignFiles)
{
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("bak");
    auto put = [&](const std::string& name) { scratch.Write("bak/" + name, "x"); };
    const std::string recent1 = DaysAgo(3, 9) + "_00000001_1_BAK_A.txt";
    const std::string recent2 = DaysAgo(3, 10) + "_00000002_2_BAK_A.txt";
    const std::string weekOld = DaysAgo(30, 10) + "_00000003_3_BAK_A.txt";
    const std::string weekMid = DaysAgo(30, 11) + "_00000004_4_BAK_A.txt";
    const std::string weekNew = DaysAgo(30, 12) + "_00000005_5_BAK_A.txt";
    const std::string otherFile = DaysAgo(30, 9) + "_00000006_6_BAK_B.txt";
    const std::string ancient = DaysAgo(100, 10) + "_00000007_7_BAK_A.txt";
    for (const std::string& name : {recent1, recent2, weekOld, weekMid, weekNew, otherFile, ancient})
        put(name);
    put("A_BAK_B.txt");
    put("notes.txt");

    HLBackup backup;
    backup.SetFolder(BackupTestSpec(folder));
    HLArray<HLFileInfo> list;
    backup.ListBackups(BackupTestSpec("/elsewhere/B.txt"), list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(std::string(list[0].GetFileName().GetCString()), otherFile);
    EXPECT_EQ(list[1].GetFileName(), HLString("A_BAK_B.txt"));
    backup.ListBackups(HLFileSpec(), list);
    EXPECT_EQ(list.GetCount(), 8);

    backup.CleanUp(HLFileSpec());
    EXPECT_EQ(Listing(folder),
              (std::set<std::string>{recent1, recent2, weekNew, otherFile, "A_BAK_B.txt", "notes.txt"}));
}

TEST(HLBackup, OneCleanUpPerDay)
{
    HLScratchFolder scratch;
    const std::string folder = scratch.Path("bak");
    const std::string file = scratch.Write("work/f.txt", "f");
    const std::string first = DaysAgo(100, 10) + "_00000001_1_BAK_f.txt";
    scratch.Write("bak/" + first, "old");
    HLBackup backup;
    backup.SetFolder(BackupTestSpec(folder));
    backup.Backup(BackupTestSpec(file));
    EXPECT_FALSE(HLScratchFolder::Exists(folder + "/" + first));
    const std::string second = DaysAgo(100, 11) + "_00000002_2_BAK_f.txt";
    scratch.Write("bak/" + second, "old");
    backup.Backup(BackupTestSpec(file));
    EXPECT_TRUE(HLScratchFolder::Exists(folder + "/" + second));
    EXPECT_EQ(Listing(folder).size(), 3u);
}

TEST(HLBackup, Instance)
{
    HLScratchFolder scratch;
    HLBackup* instance = HLBackup::GetInstance();
    EXPECT_EQ(HLBackup::GetInstance(), instance);
    HLBackup::DeleteInstance();
    HLBackup::DeleteInstance();
    HLBackup* again = HLBackup::GetInstance();
    ASSERT_NE(again, nullptr);
    HLBackup::DeleteInstance();
}
