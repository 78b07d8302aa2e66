/*
 * Walks small folder trees built in an HLScratchFolder and checks what HLIterateDir reports, then
 * checks the natural comparison and sorting of HLSortFileInfoClass. Most walks go through
 * HLIterateDirGetFiles, which collects files and folders in two separate lists that the tests read
 * back by index. StopAt instead overrides ProcessEntry, so it sees entries in walking order and
 * can end the walk from inside. Expected lists are in exact order, so the tests fix the order of
 * the walk as well as its contents.
 */
#include "HLIO/HLIterateDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

HLFileSpec IterateDirTestSpec(const std::string& path)
{
    return HLFileSpec(HLString(path.c_str()));
}

// Returns names in the walker's own index order, unsorted here, so a comparison with a literal
// list also tests the order.
std::vector<std::string> Names(HLIterateDirGetFiles& walker, bool files)
{
    std::vector<std::string> names;
    const int32_t n = files ? walker.GetFileCount() : walker.GetFolderCount();
    for (int32_t i = 0; i < n; ++i)
        names.push_back((files ? walker.GetFileSpec(i) : walker.GetFolderSpec(i)).GetFileName().GetCString());
    return names;
}

// Stops on the entry of the given name.
class StopAt : public HLIterateDir
{
public:
    explicit StopAt(std::string name) : name_(std::move(name)) {}
    void ProcessEntry(HLFileInfo* entry) override
    {
        // The name is recorded before the check, so the entry that stops the walk is the last one
        // in seen.
        seen.push_back(entry->GetFileName().GetCString());
        if (seen.back() == name_)
            Stop();
    }
    std::vector<std::string> seen;

private:
    std::string name_;
};

}  // namespace

TEST(HLIterateDir, DepthLimitsTheWalk)
{
    HLScratchFolder scratch;
    scratch.Write("w/b.txt", "bb");
    scratch.Write("w/a.icc", "a");
    scratch.Write("w/sub/deep.txt", "d");
    scratch.Write("w/sub/inner/x.txt", "x");

    HLIterateDirGetFiles walker;
    // Depth 0 doesn't even list the entries directly inside the folder.
    walker.Iterate(IterateDirTestSpec(scratch.Path("w")), 0, true);
    EXPECT_EQ(walker.GetFileCount() + walker.GetFolderCount(), 0);

    // The trailing slash must not reach the results: the path of sub is expected below with a
    // single slash.
    walker.Iterate(IterateDirTestSpec(scratch.Path("w/")), 1, true);
    EXPECT_EQ(Names(walker, true), (std::vector<std::string>{"a.icc", "b.txt"}));
    EXPECT_EQ(Names(walker, false), (std::vector<std::string>{"sub"}));
    // Index 1 is b.txt, which follows a.icc and holds the two bytes "bb".
    EXPECT_EQ(walker.GetFileInfo(1).GetSize(), 2u);
    EXPECT_TRUE(walker.GetFileInfo(1).IsFile());
    EXPECT_EQ(walker.GetFileInfo(0).GetFileType(), 2);
    EXPECT_GT(walker.GetFileInfo(0).GetModificationTime().GetYear(), 2000);
    EXPECT_EQ(walker.GetFolderSpec(0).GetPath(), HLString((scratch.Path("w") + "/sub").c_str()));

    // A second walk appends; depth 3 reaches every level, folders before their contents.
    walker.Clear();
    // Entries of w are at depth 1, those of sub at 2 and x.txt in inner at 3, so a depth of 2
    // would lose x.txt.
    walker.Iterate(IterateDirTestSpec(scratch.Path("w")), 3, true);
    EXPECT_EQ(Names(walker, true), (std::vector<std::string>{"a.icc", "b.txt", "deep.txt", "x.txt"}));
    EXPECT_EQ(Names(walker, false), (std::vector<std::string>{"sub", "inner"}));
    // Four files have indexes 0 to 3, so 4 is the first one past the end.
    ExpectError([&] { walker.GetFileInfo(4); }, IndexError, 230);
    ExpectError([&] { walker.GetFolderSpec(-1); }, IndexError, 242);
}

TEST(HLIterateDir, MissingFolderRaisesOnlyWhenAsked)
{
    HLScratchFolder scratch;
    HLIterateDirGetFiles walker;
    walker.Iterate(IterateDirTestSpec(scratch.Path("missing")), 2, false);
    EXPECT_EQ(walker.GetFileCount(), 0);
    ExpectError([&] { walker.Iterate(IterateDirTestSpec(scratch.Path("missing")), 2, true); }, 3, 177, "HLIterateDir");
    // An empty folder is no error.
    std::filesystem::create_directories(scratch.Path("empty"));
    walker.Iterate(IterateDirTestSpec(scratch.Path("empty")), 2, true);
    EXPECT_EQ(walker.GetFileCount() + walker.GetFolderCount(), 0);
}

TEST(HLIterateDir, LinkToAFolderIsListedButNotEntered)
{
    HLScratchFolder scratch;
    scratch.Write("w/sub/f.txt", "f");
    std::filesystem::create_directory_symlink(scratch.Path("w"), scratch.Path("w/sub/loop"));
    HLIterateDirGetFiles walker;
    // If the link were followed, w/sub/loop would lead back to w and sub would be listed again and
    // again; the large depth leaves room for that to show.
    walker.Iterate(IterateDirTestSpec(scratch.Path("w")), 100, true);
    EXPECT_EQ(Names(walker, false), (std::vector<std::string>{"sub", "loop"}));
    EXPECT_EQ(Names(walker, true), (std::vector<std::string>{"f.txt"}));
}

TEST(HLIterateDir, SparseFileOfFiveGiBHasItsFullSize)
{
    HLScratchFolder scratch;
    const std::string path = scratch.Path("big/sparse.bin");
    std::filesystem::create_directories(scratch.Path("big"));
    { std::ofstream(path, std::ios::binary).put('x'); }
    // 5 GiB needs more than 32 bits: a size cut to 32 bits would come out as 1 GiB.
    const uint64_t size = 5ull << 30;
    std::filesystem::resize_file(path, size);
    HLIterateDirGetFiles walker;
    walker.Iterate(IterateDirTestSpec(scratch.Path("big")), 1, true);
    // ASSERT ends the test here, since the next line needs an entry at index 0.
    ASSERT_EQ(walker.GetFileCount(), 1);
    EXPECT_EQ(walker.GetFileInfo(0).GetSize(), size);
}

TEST(HLIterateDir, StopInTheHandlerEndsTheWholeWalk)
{
    HLScratchFolder scratch;
    scratch.Write("w/a/1.txt", "");
    scratch.Write("w/a/2.txt", "");
    scratch.Write("w/b.txt", "");
    scratch.Write("w/c/3.txt", "");
    StopAt walker("1.txt");
    walker.Iterate(IterateDirTestSpec(scratch.Path("w")), 5, true);
    // The stop inside a must also end the walk of w, or b.txt and c would follow; 2.txt, next in
    // the same folder, is not seen either.
    EXPECT_EQ(walker.seen, (std::vector<std::string>{"a", "1.txt"}));
    EXPECT_TRUE(walker.IsStopped());
    // A new walk starts unstopped.
    StopAt all("none");
    all.Iterate(IterateDirTestSpec(scratch.Path("w")), 5, true);
    EXPECT_EQ(all.seen.size(), 6u);
}

TEST(HLSortFileInfoClass, NaturalOrder)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool ignoreCase;
        int sign;
    };
    // Digit runs compare by value, so a2 precedes a10. With equal values the longer run comes
    // later, as in a09 after a9, and this decides even when more text follows.
    const Case cases[] = {
        {"a2", "a10", false, -1}, {"a10", "a9", false, 1},  {"a09", "a9", false, 1},
        {"a1x", "a1y", false, -1}, {"abc", "abcd", false, -1}, {"abcd", "abc", false, 1},
        {"abc", "abc", false, 0},  {"A5", "a5", true, 0},     {"Beta", "alpha", false, -1},
        {"Beta", "alpha", true, 1}, {"x007y", "x7y", false, 1}, {"f12b", "f12a", false, 1},
    };
    for (const Case& c : cases) {
        const int32_t result = HLSortFileInfoClass::CompareNatural(c.a, c.b, c.ignoreCase);
        // Reduces the result to -1, 0 or 1, because only its sign is tested.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(HLSortFileInfoClass, SortsListsByNameOrPath)
{
    HLArray<HLFileInfo> list;
    // The folders run z to w against the names, so sorting by path gives a different order from
    // sorting by name.
    for (const char* path : {"/z/Beta", "/y/alpha", "/x/file10", "/w/file9"})
        list.Add(HLFileInfo(HLString(path)));
    auto order = [&] {
        std::string text;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            text += std::string(list[i].GetFileName().GetCString()) + " ";
        return text;
    };
    // The range 0 to -1 covers the whole list. Here names compare as plain text: "B" precedes "a",
    // and file10 precedes file9 because '1' is less than '9'.
    HLSortFileInfoClass(&list, false, true, false).QuickSort(0, -1);
    EXPECT_EQ(order(), "Beta alpha file10 file9 ");
    HLSortFileInfoClass(&list, true, true, true).QuickSort(0, -1);
    EXPECT_EQ(order(), "alpha Beta file9 file10 ");
    // With the second flag false the full path decides, so /w/file9 comes first and /z/Beta last.
    HLSortFileInfoClass(&list, false, false, false).QuickSort(0, -1);
    EXPECT_EQ(order(), "file9 file10 alpha Beta ");
}
