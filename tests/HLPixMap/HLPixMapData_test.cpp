/*
 * Checks the two storages behind a pixel map, one in memory and one in a temporary file, through
 * the same calls for allocating, locking, reading and writing. The file storage keeps one window
 * of the data in memory and writes a changed window out when another range is wanted. The tests
 * therefore follow the number of bytes written and the length on disk as well as the contents.
 * They also cover refused ranges, the life of the temporary file and a write that fails.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLWriteFailures.h"
#include "HLPixMap/HLPixMapData.h"
#include "HLTestSupport.h"

namespace {

// Releases a storage at the end of the test.
template <typename T>
struct Held
{
    // The storage is given up through Release in the destructor, so this also happens when a
    // failed ASSERT leaves the test early.
    T* p = new T;
    ~Held() { p->Release(); }
    T* operator->() { return p; }
};

int64_t LengthOnDisk(const HLFileSpec& spec)
{
    struct stat st {};
    // A missing file gives -1, so it cannot be mistaken for an empty one.
    if (::stat(spec.GetSystemPath().GetCString(), &st) != 0)
        return -1;
    return st.st_size;
}

}  // namespace

TEST(HLPixMapDataMem, FillsAndRefusesSecondLockAndOutsideRanges)
{
    Held<HLPixMapDataMem> mem;
    EXPECT_EQ(Raised([&] { mem->LockRead(0, 0); }).GetCode(), GeneralErr);  // no block yet
    mem->Allocate(64, 7);
    std::vector<uint8_t> bytes(64);
    mem->Read(bytes.data(), 0, 64);
    EXPECT_EQ(bytes, std::vector<uint8_t>(64, 7));

    // The pointer stands for the start of the locked range: p[0] is byte 10 of the block, which
    // the read after Unlock confirms.
    uint8_t* p = mem->LockReadWrite(10, 4);
    p[0] = 42;
    EXPECT_EQ(Raised([&] { mem->LockRead(0, 1); }).GetCode(), GeneralErr);
    EXPECT_EQ(Raised([&] { mem->Read(bytes.data(), 0, 1); }).GetCode(), GeneralErr);
    EXPECT_EQ(Raised([&] { mem->Write(bytes.data(), 0, 1); }).GetCode(), GeneralErr);
    mem->Unlock();
    uint8_t b = 0;
    mem->Read(&b, 10, 1);
    EXPECT_EQ(b, 42);

    // Ranges that reach past the block, also when offset + length would wrap.
    EXPECT_EQ(Raised([&] { mem->LockRead(60, 5); }).GetCode(), GeneralErr);
    // 1 + UINT64_MAX wraps to 0, so a check on the plain sum would let this through. The write
    // after it shows that an offset of 65 is refused even for no bytes.
    EXPECT_EQ(Raised([&] { mem->Read(&b, 1, UINT64_MAX); }).GetCode(), GeneralErr);
    EXPECT_EQ(Raised([&] { mem->Write(&b, 65, 0); }).GetCode(), GeneralErr);
    // 60 + 4 = 64 reaches exactly to the end and is allowed. It also shows that the refused locks
    // above left no lock behind.
    EXPECT_NE(mem->LockRead(60, 4), nullptr);
    mem->Unlock();

    EXPECT_EQ(Raised([&] { mem->Allocate(uint64_t(1) << 32, -1); }).GetCode(), MemFullErr);
    EXPECT_STREQ(mem->GetClassName(), "HLPixMapDataMem");
    EXPECT_NE(mem->DynamicCast("HLPixMapData"), nullptr);
}

TEST(HLPixMapDataFile, UnwrittenBytesReadAsFillOrFail)
{
    Held<HLPixMapDataFile> file;
    file->Allocate(1000, 0);
    const uint8_t* p = file->LockRead(900, 100);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 100), std::vector<uint8_t>(100, 0));
    file->Unlock();

    // A fill of -1 means there is no fill value, so bytes that were never written cannot be
    // supplied and the read must fail.
    file->Allocate(1000, -1);
    EXPECT_EQ(Raised([&] { file->LockRead(900, 100); }).GetCode(), FileReadFailed);
}

TEST(HLPixMapDataFile, WindowsWriteBackAndFillTheGap)
{
    Held<HLPixMapDataFile> file;
    file->Allocate(1000, 9);
    std::vector<uint8_t> first(100);
    for (int i = 0; i < 100; ++i)
        first[i] = static_cast<uint8_t>(i + 1);
    file->Write(first.data(), 0, 100);
    std::memset(file->LockWrite(500, 100), 0xAB, 100);
    file->Unlock();
    // Two locks inside the window share its buffer and touch no file.
    uint8_t* a = file->LockRead(500, 100);
    file->Unlock();
    uint8_t* b = file->LockRead(550, 10);
    file->Unlock();
    EXPECT_EQ(b, a + 50);
    // Only the first 100 bytes have gone out, when the window moved to 500. The 0xAB bytes are
    // still in memory.
    EXPECT_EQ(file->GetBytesWritten(), 100u);

    const uint8_t* back = file->LockRead(0, 100);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 100), first);
    file->Unlock();
    // The second window went out after a gap 100..499 of fill bytes.
    EXPECT_EQ(file->GetBytesWritten(), 600u);
    EXPECT_EQ(LengthOnDisk(file->GetFileSpec()), 600);
    std::vector<uint8_t> gap(400);
    file->Read(gap.data(), 100, 400);
    EXPECT_EQ(gap, std::vector<uint8_t>(400, 9));
    std::vector<uint8_t> second(100);
    file->Read(second.data(), 500, 100);
    EXPECT_EQ(second, std::vector<uint8_t>(100, 0xAB));

    // The code is the one for memory and not for a bad range, although the range also exceeds the
    // 1000 bytes.
    EXPECT_EQ(Raised([&] { file->LockWrite(0, uint64_t(1) << 32); }).GetCode(), MemFullErr);
}

TEST(HLPixMapDataFile, TemporaryFileIsPrivateAndGoesWithTheStorage)
{
    HLFileSpec spec;
    {
        Held<HLPixMapDataFile> file;
        file->Allocate(10, 0);
        file->Write("0123456789", 0, 10);
        file->LockRead(0, 1);  // moves nothing; the window stays dirty and is not written back
        file->Unlock();
        // The name is copied out because the storage is gone when the file is looked for again.
        spec = file->GetFileSpec();
        EXPECT_EQ(spec.GetFileName().Find("_HLTMPF_PIXMAP"), 0);
        ASSERT_TRUE(HLFileExists(spec));
        struct stat st {};
        ASSERT_EQ(::stat(spec.GetSystemPath().GetCString(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(HLFileExists(spec));

    HLSetGlobalBool("KeepTempFiles", true);
    {
        Held<HLPixMapDataFile> file;
        file->Allocate(10, 0);
        spec = file->GetFileSpec();
    }
    // The global would affect later tests, so it is removed at once, and the file kept by it is
    // deleted by hand.
    HLRemoveGlobal("KeepTempFiles");
    EXPECT_TRUE(HLFileExists(spec));
    HLDeleteFile(spec);
}

// Pixels that cannot be stored in the file fail where they are written out, with the file and
// the reason: never as fill bytes or a failed read when they are wanted back.
TEST(HLPixMapDataFile, PixelsThatCannotBeStoredFailWithTheReason)
{
    // Both kinds of storage are tried, since with a fill value lost pixels could come back as 9,
    // and without one as a read error.
    const int32_t fills[] = {9, -1};
    for (int32_t fill : fills) {
        SCOPED_TRACE(fill);
        Held<HLPixMapDataFile> file;
        file->Allocate(1000, fill);
        const std::vector<uint8_t> pixels(100, 0x5A);
        file->Write(pixels.data(), 0, 100);
        const std::string path = file->GetFileSpec().GetPath().GetCString();
        HLError error;
        {
            // The Write above fitted into the window and touched no file. Asking for 500 forces
            // the window out, and its 100 bytes exceed the limit of 16. The inner block ends the
            // limit before the checks run.
            HLScopedFileSizeLimit limit(16);
            ASSERT_TRUE(limit.IsActive());
            error = Raised([&] { file->LockRead(500, 100); });
            file->Unlock();
        }
        EXPECT_EQ(error.GetCode(), FileWriteFailed);
        EXPECT_EQ(std::string(error.GetDetail()),
                  "FileWriteFailed (errno=" + std::to_string(EFBIG) + "): " + path + ": " + std::strerror(EFBIG));
    }
}
