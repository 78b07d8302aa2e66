/*
 * Exercises the file streams on real files: opening at the first use, seeking, buffered writes,
 * log and temporary streams, type sniffing, and replacing a whole file through a new one beside
 * it. Streams are made on the heap by Make and released at the end of a scope, which the tests use
 * to trigger closing and deleting. Failures come from a full device, a file size limit or a hook
 * into the replacement, and the error's code and detail are compared with the system's own words.
 * Tests that replace a file also compare the folder's names before and after, to catch leftovers.
 */
#include "HLIO/HLFile.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLScratchFolder.h"
#include "HLIO/HLWriteFailures.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace {

std::string FileTestText(const HLString& s)
{
    return std::string(s.GetCString(), static_cast<size_t>(s.GetLength()));
}

HLFileSpec FileTestSpec(const std::string& path)
{
    return HLFileSpec(path.c_str());
}

// Reads until a call returns no bytes, which is how a stream reports its end. The chunk must not
// exceed the 64 bytes of the buffer; a small one makes the data arrive in several calls.
std::string ReadAll(HLFile& file, uint32_t chunk = 7)
{
    std::string out;
    char buffer[64];
    for (;;) {
        uint32_t n = 0;
        file.Read(buffer, chunk, &n);
        if (n == 0)
            return out;
        out.append(buffer, n);
    }
}

// A stream object on the heap, released by its holder as the engine does.
template <typename T, typename... Args>
HLObjectPtr<T> Make(Args&&... args)
{
    return HLObjectPtr<T>(new T(std::forward<Args>(args)...), true);
}

}  // namespace

class HLFileTest : public ::testing::Test
{
protected:
    HLScratchFolder scratch;
};

TEST_F(HLFileTest, OpensLazilyAndReportsFailuresWithThePath)
{
    std::string missing = scratch.Path("missing.txt");
    // Mode 1 reads, 2 writes and 3 updates. Making the stream does not touch the disk, so the
    // missing file shows only at the first read.
    auto reader = Make<HLFile>(FileTestSpec(missing), 1);
    EXPECT_FALSE(reader->IsOpen());
    char buffer[4];
    HLError e = Raised([&] { reader->Read(buffer, 4, nullptr); });
    EXPECT_EQ(e.GetCode(), FileNotOpen);
    EXPECT_EQ(std::string(e.GetDetail()), "FileNotOpen (for reading, errno=2): " + missing);
    // A failed open carries no source position, unlike the misuse errors below, which are told
    // apart by their line.
    EXPECT_EQ(e.GetLine(), 0);
    EXPECT_FALSE(e.HasFile());

    auto writer = Make<HLFile>(FileTestSpec(scratch.Path("no/folder/x.txt")), 2);
    e = Raised([&] { writer->Write("x", 1, nullptr); });
    // A failure to write also says why in words.
    EXPECT_EQ(std::string(e.GetDetail()),
              "FileNotOpen (for writing, errno=2): " + scratch.Path("no/folder/x.txt") + ": " + std::strerror(ENOENT));

    auto unnamed = Make<HLFile>(HLFileSpec(), 1);
    e = Raised([&] { unnamed->Tell(); });
    EXPECT_EQ(e.GetCode(), FileInvalidDesc);
    EXPECT_STREQ(e.GetDetail(), "FileNameEmpty");
    EXPECT_EQ(e.GetLine(), 110);
    unnamed->Open(1, false, false);  // without raise: nothing happens
    EXPECT_FALSE(unnamed->IsOpen());

    // Mode 0 gives the stream nothing to open with, so a use raises instead of opening the file.
    auto closed = Make<HLFile>(FileTestSpec(missing), 0);
    EXPECT_EQ(Raised([&] { closed->Read(buffer, 1, nullptr); }).GetLine(), 223);
    EXPECT_EQ(Raised([&] { closed->Write("x", 1, nullptr); }).GetLine(), 240);
    EXPECT_EQ(Raised([&] { closed->Seek(0, 0); }).GetLine(), 302);
    EXPECT_EQ(Raised([&] { closed->Tell(); }).GetLine(), 342);
    EXPECT_EQ(Raised([&] { closed->Length(); }).GetLine(), 261);
    // The null buffer is found before the closed file: the stream is the same, but the line
    // differs from that of the read above.
    EXPECT_EQ(Raised([&] { closed->Read(nullptr, 1, nullptr); }).GetLine(), 217);
    EXPECT_EQ(Raised([&] { closed->Write(nullptr, 1, nullptr); }).GetLine(), 234);
    // None of the refused writes may have created the file.
    EXPECT_FALSE(HLScratchFolder::Exists(missing));
}

TEST_F(HLFileTest, ReadsWritesAndSeeks)
{
    std::string path = scratch.Path("data.bin");
    {
        // The inner scope releases the writer, which closes the file and puts the buffered bytes
        // on disk before it is opened for reading.
        auto file = Make<HLFile>(FileTestSpec(path), 2);
        file->WriteString("0123456789abcdefghij");
        EXPECT_EQ(file->Tell(), 20);
        EXPECT_EQ(file->Length(), 20);
    }
    auto file = Make<HLFile>(FileTestSpec(path), 1);
    EXPECT_EQ(FileTestText(file->GetName()), "HLFile\t" + path);
    EXPECT_NE(file->DynamicCast("HLStream"), nullptr);
    EXPECT_TRUE(file->CanSeek());
    // Origin 1 counts back from the end: 20 - 10 = 10. Origin 2 moves from the current position:
    // 10 - 3 = 7. Origin 0 counts from the start.
    file->Seek(0, 1);
    EXPECT_EQ(file->Tell(), 20);
    file->Seek(10, 1);
    EXPECT_EQ(file->Tell(), 10);
    file->Seek(-3, 2);
    EXPECT_EQ(file->Tell(), 7);
    EXPECT_EQ(FileTestText(file->ReadString(2)), "78");
    // 3 is no origin, and -1 from the start lies before the file; the two are refused at different
    // places.
    EXPECT_EQ(Raised([&] { file->Seek(0, 3); }).GetLine(), 319);
    EXPECT_EQ(Raised([&] { file->Seek(-1, 0); }).GetLine(), 331);
    // Closing sets the mode to 0, and that is what stops the next read from opening the file
    // again.
    file->Close();
    EXPECT_EQ(file->GetMode(), 0);
    char c;
    EXPECT_EQ(Raised([&] { file->Read(&c, 1, nullptr); }).GetLine(), 223);  // no lazy reopening
}

TEST_F(HLFileTest, ReadStringAndBytesTakeTheRest)
{
    std::string contents;
    for (int i = 0; i < 1000; ++i)
        contents += static_cast<char>('a' + i % 26);
    auto file = Make<HLFile>(FileTestSpec(scratch.Write("k.txt", contents)), 1);
    // A count of 0 asks for the rest of the file. At the end the rest is empty, which is no error.
    EXPECT_EQ(FileTestText(file->ReadString(0)), contents);
    EXPECT_EQ(FileTestText(file->ReadString(0)), "");
    EXPECT_EQ(file->ReadBytes(0).GetCount(), 0);
    file->Seek(0, 0);
    HLArray<uint8_t> bytes = file->ReadBytes(10);
    ASSERT_EQ(bytes.GetCount(), 10);
    // The letters run from 'a', so index 9 holds 'j'.
    EXPECT_EQ(bytes[9], 'j');
    EXPECT_EQ(file->Tell(), 10);
}

TEST_F(HLFileTest, UpdateModeCreatesButNeverTruncates)
{
    std::string path = scratch.Path("u.txt");
    auto created = Make<HLFile>(FileTestSpec(path), 0);
    created->Open(3, false, true);
    EXPECT_TRUE(created->IsOpen());
    EXPECT_EQ(created->Length(), 0);
    created->Close();

    scratch.Write("u.txt", "hello");
    auto file = Make<HLFile>(FileTestSpec(path), 3);
    // Overwrites the 'h' in place. Opened as for mode 2, the file would have lost its "ello".
    file->Write("J", 1, nullptr);
    char buffer[8] = {};
    uint32_t n = 0;
    file->Read(buffer, 8, &n);  // reading on after writing needs no seek of the caller
    EXPECT_EQ(std::string(buffer, n), "ello");
    // The read stopped at the end, so this byte is added there: "J", "ello" and "!" make "Jello!".
    file->Write("!", 1, nullptr);
    // Written bytes may still wait in the buffer; closing puts them on disk before the file is
    // read by other means.
    file->Close();
    EXPECT_EQ(HLScratchFolder::Read(path), "Jello!");
}

TEST_F(HLFileTest, UpdateOfAFileThatCannotBeWrittenLeavesItWhole)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    std::string path = scratch.Write("ro.txt", "precious");
    ::chmod(path.c_str(), 0444);
    auto file = Make<HLFile>(FileTestSpec(path), 3);
    // When an existing file cannot be opened for update, the stream must not go on to create it
    // anew, which would empty it.
    EXPECT_EQ(Raised([&] { file->Write("x", 1, nullptr); }).GetCode(), FileNotOpen);
    EXPECT_EQ(HLScratchFolder::Read(path), "precious");
}

TEST_F(HLFileTest, FlushStreamAppendsAndClosesAfterLines)
{
    std::string path = scratch.Write("log.txt", "start\n");
    // Flush mode 1 closes the file after a write that ends a line, mode 2 after every write. The
    // mode for opening is not asked for: the stream appends.
    auto log = Make<HLFlushFileStream>(FileTestSpec(path), 1);
    EXPECT_NE(log->DynamicCast("HLFile"), nullptr);
    log->Write("abc", 3, nullptr);
    EXPECT_TRUE(log->IsOpen());
    log->Write("\n", 1, nullptr);
    EXPECT_FALSE(log->IsOpen());
    // The closed log opens again by itself and continues at the end of the file.
    log->Write("x", 1, nullptr);
    // The "x" ends no line, so it reaches the disk only through this call.
    log->Flush();
    EXPECT_EQ(HLScratchFolder::Read(path), "start\nabc\nx");

    auto every = Make<HLFlushFileStream>(FileTestSpec(path), 2);
    every->Write("y", 1, nullptr);
    EXPECT_FALSE(every->IsOpen());
    EXPECT_EQ(HLScratchFolder::Read(path), "start\nabc\nxy");

    auto broken = Make<HLFlushFileStream>(FileTestSpec(scratch.Path("no/such/log.txt")), 1);
    broken->Write("lost\n", 5, nullptr);  // never raises
    EXPECT_FALSE(broken->IsOpen());
}

TEST_F(HLFileTest, TempFileReadsUpToItsLimit)
{
    std::string path = scratch.Write("limit.bin", std::string(300, 'z'));
    {
        // The third argument is the number of bytes that may be read: 100 of the 300 in the file.
        auto temp = Make<HLTempFile>(FileTestSpec(path), 1, 100);
        EXPECT_EQ(std::string(temp->GetClassName()), "HLTempFile");
        // Three reads of 30 leave 10 for the fourth, which is cut at the limit.
        EXPECT_EQ(ReadAll(*temp, 30).size(), 100u);
        EXPECT_TRUE(temp->IsAtEnd());
        // Reaching the limit closes the file but keeps the mode, unlike Close, so the stream can
        // open again after a seek.
        EXPECT_FALSE(temp->IsOpen());
        EXPECT_EQ(temp->GetMode(), 1);
        // 50 bytes remain between this position and the limit of 100.
        temp->Seek(50, 0);
        EXPECT_FALSE(temp->IsAtEnd());
        EXPECT_EQ(ReadAll(*temp, 64).size(), 50u);
        // 100 - 20 = 80, which leaves 20 bytes to read.
        temp->Seek(-20, 2);  // the closed file stands at its limit
        EXPECT_EQ(ReadAll(*temp).size(), 20u);
        temp->Seek(0, 0);  // rewinding a closed file does not open it
        EXPECT_FALSE(temp->IsOpen());
        EXPECT_EQ(ReadAll(*temp).size(), 100u);
    }
    EXPECT_FALSE(HLScratchFolder::Exists(path));  // deleted with the stream
}

TEST_F(HLFileTest, TempFileIsPrivateAndReadBackByASecondOne)
{
    // The name is reserved by an exclusive create before the stream opens it.
    std::string path = scratch.Path("tmp/_HLTMPF_x.tmp");
    // O_EXCL fails if the name exists, so the file is new and belongs to this test. The stream
    // then has to open an existing file instead of insisting on creating one.
    int reserved = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(reserved, 0);
    ::close(reserved);
    int64_t written = 0;
    auto writer = Make<HLTempFile>(FileTestSpec(path), 2);
    writer->WriteString("temporary payload");
    // Taken before Close, since a closed stream has no position to tell. It becomes the reader's
    // limit, so the reader ends after the 17 bytes of the text.
    written = writer->Tell();
    // Closing keeps the file for the second stream. It goes when the reader is released, while the
    // writer still exists.
    writer->Close();
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the owner may read and write it. The file made without a reservation, further down,
    // must get the same rights from the stream itself.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        auto reader = Make<HLTempFile>(FileTestSpec(path), 1, written);
        EXPECT_EQ(ReadAll(*reader), "temporary payload");
    }
    EXPECT_FALSE(HLScratchFolder::Exists(path));

    std::string fresh = scratch.Path("tmp/fresh.tmp");
    auto created = Make<HLTempFile>(FileTestSpec(fresh), 3);
    created->WriteString("x");
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HLFileTest, TempFileDoesNotFollowALink)
{
    std::string target = scratch.Write("victim.txt", "keep");
    std::string link = scratch.Path("tmp/link.tmp");
    std::filesystem::create_symlink(target, link);
    // The temporary name is a link to another file. Opening it must fail, since writing through it
    // would overwrite that file.
    auto temp = Make<HLTempFile>(FileTestSpec(link), 2);
    HLError e = Raised([&] { temp->Write("evil", 4, nullptr); });
    EXPECT_EQ(e.GetCode(), FileNotOpen);
    EXPECT_EQ(HLScratchFolder::Read(target), "keep");
}

TEST_F(HLFileTest, RemoverDeletesItsListLastFirst)
{
    std::string a = scratch.Write("r/a.txt", "a");
    std::string b = scratch.Write("r/b.txt", "b");
    {
        auto remover = Make<HLFileRemover>();
        remover->GetList().Add(FileTestSpec(a));
        // The list is worked through from its end, so this entry and the folder come before a.txt.
        // If either stopped the loop, a.txt would be left behind.
        remover->GetList().Add(FileTestSpec(scratch.Path("r/missing.txt")));
        remover->GetList().Add(FileTestSpec(scratch.Path("r")));  // a folder is no file: skipped
        remover->GetList().Add(FileTestSpec(b));
        EXPECT_STREQ(remover->GetClassName(), "HLObject");
    }
    EXPECT_FALSE(HLScratchFolder::Exists(a));
    EXPECT_FALSE(HLScratchFolder::Exists(b));
    EXPECT_TRUE(std::filesystem::is_directory(scratch.Path("r")));
}

TEST_F(HLFileTest, SniffsTypesFromTheFirstBytes)
{
    // A profile is known by "acsp" at byte 36. The second text differs only there and must not
    // pass for one.
    std::string profile(128, '\0');
    profile[2] = '\x0B';
    profile[3] = '\x8C';
    profile.replace(36, 4, "acsp");
    std::string notProfile = profile;
    notProfile.replace(36, 4, "xxxx");
    struct Case
    {
        std::string bytes;
        int32_t type;
    };
    // Texts with a null inside are given their length, because a std::string made from a plain
    // literal ends at the first null. The last rows are too short to hold a whole signature.
    const Case cases[] = {
        {profile, 2},
        {notProfile, 0},
        {std::string("\xFF\xD8\xFF\xE0 jpeg data", 14), 6},
        {"abcd and more text", 0},
        {"%PDF-1.4", 12},
        {"8BPS....", 3},
        {"<?xml version", 25},
        {"<html>", 15},
        {"GIF89a", 11},
        {std::string("II*\0....", 8), 7},
        {std::string("MM\0*....", 8), 7},
        {"\x89PNG\r\n", 8},
        {std::string("\0\0\0\x0CjP  ", 8), 20},
        {std::string("\0\0\0\x05....", 8), 0},
        {"%P", 0},
        {"", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        std::string path = scratch.Write("sniff" + std::to_string(index++), c.bytes);
        auto file = Make<HLFile>(FileTestSpec(path), 1);
        // Starting away from the beginning shows that sniffing looks at the first bytes all the
        // same and puts the position back afterwards.
        if (c.bytes.size() > 3)
            file->Seek(3, 0);
        int64_t before = file->Tell();
        // The index has already moved on, so a failure in the first row prints 1.
        EXPECT_EQ(HLSniffFileType(file.GetPtr()), c.type) << index;
        if (c.type != 0 || c.bytes.size() > 3) {
            EXPECT_EQ(file->Tell(), before) << index;
        }
    }
    // Neither a null stream nor a file that cannot be opened raises; both are simply of no known
    // type.
    EXPECT_EQ(HLSniffFileType(nullptr), 0);
    auto missing = Make<HLFile>(FileTestSpec(scratch.Path("nothing")), 1);
    EXPECT_EQ(HLSniffFileType(missing.GetPtr()), 0);
}

TEST_F(HLFileTest, FileTypeComesFromTheNameElseFromTheContents)
{
    // The file does not exist: a known extension settles the type without opening anything.
    EXPECT_EQ(HLGetFileType(FileTestSpec(scratch.Path("not-there.icc"))), 2);
    EXPECT_EQ(HLGetFileType(FileTestSpec(scratch.Write("picture", "\x89PNG\r\n\x1A\n"))), 8);
    // "foo" is in no row of the type table, so the contents decide.
    EXPECT_EQ(HLGetFileType(FileTestSpec(scratch.Write("pic.foo", "GIF89a"))), 11);
    EXPECT_EQ(HLGetFileType(FileTestSpec(scratch.Path("absent"))), 0);
}

// A full disk is named in words, whether the write itself fails or only the flush before the
// file is put in place; the old file stays and nothing is left beside it.
TEST_F(HLFileTest, AFullDiskIsReportedInWords)
{
    // Linux offers this device, where writing fails with ENOSPC as on a full disk.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string words = std::strerror(ENOSPC);
    // Too large to wait in the file's buffer, so the write itself meets the error and not a later
    // close.
    const std::string block(65536, 'x');
    auto direct = Make<HLFile>(FileTestSpec("/dev/full"), 2);
    HLError e = Raised([&] { direct->Write(block.data(), static_cast<uint32_t>(block.size()), nullptr); });
    EXPECT_EQ(e.GetCode(), FileWriteFailed);
    const std::string detail = e.GetDetail();
    EXPECT_EQ(detail.rfind("FileWriteFailed (", 0), 0u) << detail;
    // Only the start and the end of the detail are compared. The number between them, before the
    // slash, is left open, as it depends on how much was taken before the failure.
    const std::string ending = "/65536, errno=28): /dev/full: " + words;
    ASSERT_GE(detail.size(), ending.size());
    EXPECT_EQ(detail.substr(detail.size() - ending.size()), ending) << detail;
    direct->Close();

    const std::string target = scratch.Write("kept.txt", "the old text");
    const std::set<std::string> before = HLFolderNames(scratch.Path());
    struct Case
    {
        std::string text;
        int32_t code;
        // Empty where the failure is that of the write; then only the reason is looked for.
        std::string detail;
    };
    // A short text waits in the file's buffer until the flush before the rename.
    const Case cases[] = {
        {"a short text", SystemError, "System error: 112 MoveFileEx \"" + target + "\": " + words},
        {block, FileWriteFailed, ""},
    };
    for (const Case& c : cases) {
        // The hook is shared by the whole process, so it is set just before the replacement and
        // removed before the first expectation.
        HLPlatform::SetReplacementHook(&HLFillTheDiskBeside);
        e = Raised([&] {
            HLSafeReplaceFile(FileTestSpec(target), [&](HLStream* stream) {
                stream->Write(c.text.data(), static_cast<uint32_t>(c.text.size()), nullptr);
            });
        });
        HLPlatform::SetReplacementHook(nullptr);
        EXPECT_EQ(e.GetCode(), c.code) << e.GetText();
        const std::string got = e.GetDetail();
        if (!c.detail.empty())
            EXPECT_EQ(got, c.detail);
        else
            EXPECT_NE(got.find("errno=28): "), std::string::npos) << got;
        EXPECT_EQ(got.substr(got.size() - words.size()), words) << got;
        // The older text and the unchanged list of names together show that the new file was
        // neither put in place nor left behind.
        EXPECT_EQ(HLScratchFolder::Read(target), "the old text");
        EXPECT_EQ(HLFolderNames(scratch.Path()), before);
    }
}

namespace {

// The detail of buffered bytes that could not be written: the file and the system's words.
std::string CloseFailureDetail(int errorNumber, const std::string& path)
{
    // Holds no count of bytes, unlike the detail of a failed Write, because the close deals with
    // what was left over.
    return "FileWriteFailed (errno=" + std::to_string(errorNumber) + "): " + path + ": " + std::strerror(errorNumber);
}

}  // namespace

// Bytes that wait in the file's buffer are written by the close: a close that cannot write them
// raises with the file and the reason, once; a file that only reads closes quietly.
TEST_F(HLFileTest, ACloseThatCannotWriteTheLastBytesRaisesWithTheReason)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    struct Case
    {
        std::string path;
        // No limit for the device, which fails by itself; 16 bytes for the ordinary file, which
        // then fails with EFBIG.
        rlim_t limit;
        int errorNumber;
    };
    const Case cases[] = {
        {"/dev/full", RLIM_INFINITY, ENOSPC},
        {scratch.Path("limited.txt"), 16, EFBIG},
    };
    // 100 bytes are few enough to wait in the buffer, so WriteString succeeds, and more than the
    // limit of 16, so the close must fail.
    const std::string text(100, 'x');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HLScopedFileSizeLimit limit(c.limit);
        auto file = Make<HLFile>(FileTestSpec(c.path), 2);
        file->WriteString(HLString(text.c_str()));
        HLError e = Raised([&] { file->Close(); });
        EXPECT_EQ(e.GetCode(), FileWriteFailed);
        EXPECT_EQ(std::string(e.GetDetail()), CloseFailureDetail(c.errorNumber, c.path));
        // A close that fails still ends with a closed stream and mode 0.
        EXPECT_FALSE(file->IsOpen());
        EXPECT_EQ(file->GetMode(), 0);
        // The error was raised once; closing again is quiet, and so is the release that follows.
        file->Close();
    }
    auto reader = Make<HLFile>(FileTestSpec(scratch.Write("read.txt", "abc")), 1);
    EXPECT_EQ(FileTestText(reader->ReadString()), "abc");
    reader->Close();
}

// A file stream released with bytes it cannot write cannot raise: the failure becomes the last
// error, with the file and the reason. A temporary file's bytes go with it, so its release leaves
// the last error as it was (the error that made its owner give up).
TEST_F(HLFileTest, ADestructorRecordsTheCloseItCouldNotDo)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    // Cleared first, so that the error read below can only stem from the release of the stream.
    HLSetLastError(HLError());
    {
        auto file = Make<HLFile>(FileTestSpec("/dev/full"), 2);
        file->WriteString(HLString("pending"));
    }
    HLError last;
    HLGetLastError(last);
    EXPECT_EQ(last.GetCode(), FileWriteFailed);
    EXPECT_EQ(std::string(last.GetDetail()), CloseFailureDetail(ENOSPC, "/dev/full"));

    const std::string path = scratch.Path("given-up.tmp");
    // Set beforehand as the error that must survive the release of the temporary file.
    HLSetLastError(HLError(GeneralErr, "the owner's error"));
    {
        HLScopedFileSizeLimit limit(16);
        // If the limit were not in force the bytes would be stored, and the check below would pass
        // without having tested anything.
        ASSERT_TRUE(limit.IsActive());
        auto file = Make<HLTempFile>(FileTestSpec(path), 2);
        file->WriteString(HLString(std::string(100, 'x').c_str()));
    }
    HLGetLastError(last);
    EXPECT_EQ(std::string(last.GetDetail()), "the owner's error");
    EXPECT_FALSE(HLScratchFolder::Exists(path));
}

// A file the engine writes and reads back reports bytes that could not be written when it turns
// to read or position them, not later as a failed seek or a short read.
TEST_F(HLFileTest, WrittenBytesThatCannotBeStoredFailBeforeTheyAreReadBack)
{
    struct Case
    {
        const char* name;
        // The call that must report the waiting bytes: each one needs them on disk before it can
        // answer.
        std::function<void(HLFile&)> step;
    };
    const Case cases[] = {
        {"seek", [](HLFile& file) { file.Seek(0, 0); }},
        {"read", [](HLFile& file) {
             char buffer[8];
             // The count is not asked for, so a short read could not be noticed here; the error
             // must come as an exception.
             file.Read(buffer, sizeof buffer, nullptr);
         }},
        {"length", [](HLFile& file) { file.Length(); }},
    };
    const std::string text(100, 'x');
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Path("temp" + std::to_string(index++));
        HLScopedFileSizeLimit limit(16);
        // Mode 3 both writes and reads, so the stream has to turn from one to the other within the
        // same open file.
        auto file = Make<HLTempFile>(FileTestSpec(path), 3);
        file->WriteString(HLString(text.c_str()));
        HLError e = Raised([&] { c.step(*file); });
        EXPECT_EQ(e.GetCode(), FileWriteFailed);
        // The same detail as for a failing close, whichever call made the stream write its bytes.
        EXPECT_EQ(std::string(e.GetDetail()), CloseFailureDetail(EFBIG, path));
    }
}

// Whole files are written beside their target and put in place when complete: a failure leaves
// the older file and nothing beside it; a device is written as it is, never renamed over.
TEST_F(HLFileTest, AFailedReplacementLeavesTheOlderFile)
{
    const std::string text(65536, 'n');
    for (const HLWriteFailureCase& c : kHLReplacingWriteFailures) {
        SCOPED_TRACE(c.name);
        HLExpectFailedSave(scratch, c.how, "older.txt", "the older text", [&](const std::string& target) {
            // The callback only fills the stream it is given. HLSafeReplaceFile itself makes the
            // new file and puts it in place, so an error on the way passes through to the caller.
            HLSafeReplaceFile(FileTestSpec(target), [&](HLStream* stream) {
                stream->Write(text.data(), static_cast<uint32_t>(text.size()), nullptr);
            });
        });
    }
    // A replacement that goes without being committed leaves everything as it was.
    const std::string target = scratch.Write("kept.txt", "kept");
    const std::set<std::string> before = HLFolderNames(scratch.Path());
    {
        // Nothing commits the replacement, so leaving the scope must remove the new file and keep
        // the target.
        HLFileReplacement replacement(FileTestSpec(target));
        replacement.GetFile()->WriteString(HLString("never put in place"));
    }
    EXPECT_EQ(HLScratchFolder::Read(target), "kept");
    EXPECT_EQ(HLFolderNames(scratch.Path()), before);
}

namespace {

// The name of the new file the last replacement reserved beside its target.
std::string gFileTestReplacementName;

// The hook is a plain function and cannot capture a variable of the test, so the name is handed
// over through a global.
void FileTestRecordReplacementName(const char* temporary)
{
    gFileTestReplacementName = temporary;
}

}  // namespace

// A target whose name is as long as its folder takes, or nearly, is replaced as any other: the
// new file beside it keeps within the longest name (cut before a character, never inside one),
// and nothing of it remains.
TEST_F(HLFileTest, ATargetOfTheLongestNameIsReplaced)
{
    // One character of two bytes in UTF-8.
    const std::string umlaut = "\xc3\xbc";
    const struct
    {
        const char* what;
        std::string name;
    } cases[] = {
        {"250 bytes", std::string(246, 'n') + ".icc"},
        {"255 bytes", std::string(251, 'n') + ".icc"},
        {"two-byte characters where the name is cut", std::string(1, 'n') + [&] {
             // 1 + 125 * 2 + 4 = 255 bytes. The single 'n' in front makes each two-byte character
             // start at an odd offset, so a cut at an even one would fall inside a character.
             std::string many;
             for (int i = 0; i < 125; ++i)
                 many += umlaut;
             return many;
         }() + ".icc"},
    };
    const long longest = ::pathconf(scratch.Path().c_str(), _PC_NAME_MAX);
    // On a file system with shorter names the targets could not be created at all, so the test
    // stops here with the reason.
    ASSERT_GE(longest, 255) << "the scratch folder's file system takes shorter names";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        // Once as a new file and once over an older one.
        for (const bool existing : {false, true}) {
            const std::string target = scratch.Path(c.name);
            if (existing)
                scratch.Write(c.name, "the older text");
            const std::set<std::string> before = HLFolderNames(scratch.Path());
            // Emptied so that a hook that did not run cannot pass with the name from the round
            // before.
            gFileTestReplacementName.clear();
            HLPlatform::SetReplacementHook(&FileTestRecordReplacementName);
            EXPECT_NO_THROW(HLSafeReplaceFile(FileTestSpec(target), [](HLStream* stream) { stream->Write("new", 3, nullptr); }));
            HLPlatform::SetReplacementHook(nullptr);
            EXPECT_EQ(HLScratchFolder::Read(target), "new");
            std::set<std::string> expected = before;
            // Adds the target where it is new; where it existed the set stays the same. A leftover
            // file would show as an extra name.
            expected.insert(c.name);
            EXPECT_EQ(HLFolderNames(scratch.Path()), expected);
            const std::filesystem::path reserved(gFileTestReplacementName);
            // The new file lies in the target's own folder, so that it can take its place by a
            // rename.
            EXPECT_EQ(reserved.parent_path().string(), scratch.Path());
            // Kept in a variable because the match results below point into this text.
            const std::string reservedName = reserved.filename().string();
            EXPECT_LE(reservedName.size(), 255u) << reservedName;
            // The start of the target's name, ending where a character ends.
            std::smatch parts;
            // The new name is the start of the target's name, two numbers and ".tmp". The numbers
            // need room, which is why a long name has to be cut.
            ASSERT_TRUE(std::regex_match(reservedName, parts, std::regex("(.+)\\.[0-9]+\\.[0-9]+\\.tmp"))) << reservedName;
            EXPECT_EQ(c.name.rfind(parts[1].str(), 0), 0u) << reservedName;
            // A cut inside a two-byte character would leave its first byte alone and be counted as
            // an error.
            EXPECT_EQ(HLString(parts[1].str().c_str()).CountUTF8Errors(), 0) << reservedName;
            std::filesystem::remove(target);
        }
    }
}

// A log stream never fails its caller, whether its write, the close after a line, the flush or
// its release finds the disk full.
TEST_F(HLFileTest, ALogStreamNeverRaisesOnAFullDisk)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string block(65536, 'x');
    for (int32_t flushMode : {0, 1, 2}) {
        SCOPED_TRACE(flushMode);
        auto log = Make<HLFlushFileStream>(FileTestSpec("/dev/full"), flushMode);
        // Ends a line, so modes 1 and 2 close the file here and meet the full disk in the close.
        EXPECT_NO_THROW(log->Write("a line\n", 7, nullptr));
        // Goes past the buffer, so the write itself fails.
        EXPECT_NO_THROW(log->Write(block.data(), static_cast<uint32_t>(block.size()), nullptr));
        // Stays in the buffer for the flush that follows, which then has to deal with the error.
        EXPECT_NO_THROW(log->Write("pending", 7, nullptr));
        EXPECT_NO_THROW(log->Flush());
        // Where the file is still open, these bytes are left for the release at the end of the
        // round. An exception leaving a destructor would end the whole program, not just fail this
        // test.
        EXPECT_NO_THROW(log->Write("left open", 9, nullptr));
    }
}
