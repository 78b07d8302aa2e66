/*
 * Checks that file information built from a spec or a path starts as a plain file of size zero
 * with empty dates, and that values set on it read back unchanged and carry over to a copy.
 */
#include "HLIO/HLFileInfo.h"

#include <gtest/gtest.h>

TEST(HLFileInfo, StartsAsAnEmptyFileAndKeepsTheSpec)
{
    HLFileSpec spec("/data/scan.TIF");
    spec.SetCreator(HLFourCharCode("abcd"));
    HLFileInfo info(spec);
    EXPECT_TRUE(info == spec);
    EXPECT_EQ(info.GetFileType(), 7);
    EXPECT_EQ(info.GetCreator(), HLFourCharCode("abcd"));
    EXPECT_TRUE(info.IsFile());
    EXPECT_EQ(info.GetSize(), 0u);
    EXPECT_EQ(info.GetModificationTime(), HLDateTime());
    EXPECT_EQ(info.GetCreationTime().GetYear(), 0);

    // Backslashes in the given path come back as forward slashes.
    HLFileInfo fromPath(HLString("C:\\x\\notes.txt"));
    EXPECT_EQ(fromPath.GetPath(), "C:/x/notes.txt");
    EXPECT_EQ(fromPath.GetFileType(), 1);
}

TEST(HLFileInfo, HoldsDatesSizeAndKind)
{
    HLFileInfo info(HLString("/big.bin"));
    // The low word comes first: 1 * 2^32 + 0x40000000 bytes is 4 GiB plus 1 GiB.
    info.SetSize(0x40000000u, 1u);  // 5 GiB from its two words
    EXPECT_EQ(info.GetSize(), 5ull * 1024 * 1024 * 1024);
    info.SetIsFile(false);
    EXPECT_FALSE(info.IsFile());
    HLDateTime when(2026, 12, 15, 8, 30, 5);
    info.SetModificationTime(when);
    info.SetCreationTime(HLDateTime(2020, 1, 2));
    EXPECT_EQ(info.GetModificationTime(), when);
    EXPECT_EQ(info.GetCreationTime().GetDay(), 2);
    HLFileInfo copy = info;
    EXPECT_EQ(copy.GetSize(), info.GetSize());
    EXPECT_FALSE(copy.IsFile());
}
