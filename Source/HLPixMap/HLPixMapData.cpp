/*
 * Implements both kinds of pixel storage behind one interface of locks and copies. In memory a
 * lock is a checked pointer into the block, and Read and Write are refused while one is held. In
 * the file storage each access goes through MoveWindow, which has Flush write a dirty window back
 * before the range changes; Fill then loads the bytes, unless the caller is about to overwrite
 * them. dirty_ and valid_ carry this state between calls, so a pointer from a lock holds only
 * until the window moves or the storage is allocated anew.
 */
#include "HLPixMap/HLPixMapData.h"

#include <cstdlib>
#include <cstring>

#include "HLCore/HLDebugHooks.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"

namespace {

// Flush and Fill pass the window size to the file as uint32_t, so the limit also keeps those casts
// from cutting off high bits.
constexpr uint64_t kPixMapBlockLimit = uint64_t(1) << 32;

void PixMapDebugLine(const HLString& line)
{
    if (HLCoreDebugIsChannelOn(kHLDebugChannelPixMap))
        HLCoreDebugWrite(kHLDebugChannelPixMap, line.GetCString());
}

// A new block of size bytes (size below 4 GiB, checked by the caller); null for 0.
uint8_t* NewPixMapBlock(uint64_t size, const char* source, int32_t line)
{
    if (size == 0)
        return nullptr;
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!block)
        HLRaise(MemFullErr, "no memory for pixel storage", source, line);
    return block;
}

}  // namespace

// Memory storage.

HLPixMapDataMem::~HLPixMapDataMem()
{
    // An exception leaving a destructor would end the program, so a failure of the debug line is
    // swallowed and the block is still freed.
    try {
        HLString line;
        PixMapDebugLine(line.Format("PIXMAPDATAMEM, size = %lld", static_cast<long long>(size_)));
    } catch (...) {
    }
    std::free(block_);
}

void HLPixMapDataMem::Allocate(uint64_t size, int32_t fill)
{
    if (size >= kPixMapBlockLimit)
        HLRaise(MemFullErr, "pixel storage of 4 GiB or more", kSource, 110);
    // The members describe an empty storage before the new block is requested. If that request
    // raises, the destructor finds a null block instead of one already freed.
    std::free(block_);
    block_ = nullptr;
    size_ = 0;
    block_ = NewPixMapBlock(size, kSource, 112);
    size_ = size;
    if (fill >= 0 && block_)
        std::memset(block_, fill & 0xFF, static_cast<size_t>(size));
}

void HLPixMapDataMem::CheckRange(uint64_t offset, uint64_t length, int32_t line) const
{
    // Comparing length with size_ - offset avoids the sum offset + length, which could wrap. With
    // size_ 100 and offset 90, a length of 10 passes and 11 raises. The test offset > size_ must
    // come first, or the subtraction itself would wrap.
    if (!block_ || offset > size_ || length > size_ - offset)
        HLRaise(GeneralErr, "range outside the pixel storage", kSource, line);
}

uint8_t* HLPixMapDataMem::Lock(uint64_t offset, uint64_t length)
{
    if (locked_)
        HLRaise(GeneralErr, "pixel storage locked twice", kSource, 130);
    CheckRange(offset, length, 132);
    locked_ = true;
    return block_ + offset;
}

uint8_t* HLPixMapDataMem::LockRead(uint64_t offset, uint64_t length)
{
    return Lock(offset, length);
}

uint8_t* HLPixMapDataMem::LockWrite(uint64_t offset, uint64_t length)
{
    return Lock(offset, length);
}

uint8_t* HLPixMapDataMem::LockReadWrite(uint64_t offset, uint64_t length)
{
    return Lock(offset, length);
}

void HLPixMapDataMem::Read(void* destination, uint64_t offset, uint64_t length)
{
    if (locked_)
        HLRaise(GeneralErr, "pixel storage read while locked", kSource, 150);
    CheckRange(offset, length, 152);
    if (length)
        std::memcpy(destination, block_ + offset, static_cast<size_t>(length));
}

void HLPixMapDataMem::Write(const void* source, uint64_t offset, uint64_t length)
{
    if (locked_)
        HLRaise(GeneralErr, "pixel storage written while locked", kSource, 160);
    CheckRange(offset, length, 162);
    if (length)
        std::memcpy(block_ + offset, source, static_cast<size_t>(length));
}

// File storage.

HLPixMapDataFile::~HLPixMapDataFile()
{
    try {
        // Size 0 only drops the window and closes the file. Inside the destructor the call
        // resolves to this class's own Allocate.
        Allocate(0, -1);
    } catch (...) {
    }
    std::free(window_);
}

void HLPixMapDataFile::CloseFile()
{
    if (!file_)
        return;
    HLFile* file = file_;
    // Cleared first, so that a failure further down cannot lead to a second close of the same
    // file.
    file_ = nullptr;
    if (HLCoreDebugIsChannelOn(kHLDebugChannelPixMap)) {
        try {
            HLString line;
            PixMapDebugLine(line.Format("PIXMAPDATAFILE, file size = %lld, cache read = %lld, cache write = %lld",
                                        static_cast<long long>(file->Length()), static_cast<long long>(bytesRead_),
                                        static_cast<long long>(bytesWritten_)));
        } catch (const HLError&) {
            // The size is only reported; the file goes in any case.
        }
    }
    // The pixels are given up: bytes that could not be written no longer matter.
    file->Discard();
    file->Release();
    // The name is copied because spec_ is reset before the file is deleted, and the deletion waits
    // until the file object has been released.
    const HLFileSpec spec = spec_;
    spec_ = HLFileSpec();
    fileSize_ = 0;
    if (HLFileExists(spec) && !HLGetGlobalBool("KeepTempFiles", false, true))
        HLDeleteFile(spec);
}

// Drops the old window without writing it back. The new file starts empty: size is only recorded,
// and fill is applied later, by Fill to bytes past the file's end and by Flush to gaps.
void HLPixMapDataFile::Allocate(uint64_t size, int32_t fill)
{
    std::free(window_);
    window_ = nullptr;
    windowSize_ = 0;
    windowOffset_ = 0;
    dirty_ = false;
    valid_ = false;
    fill_ = fill;
    CloseFile();
    if (size == 0)
        return;
    spec_ = HLFileSpec::MakeTempFileSpec("PIXMAP", 0, true, false);
    file_ = new HLFile(spec_, 3);
    file_->Open(3);
    fileSize_ = size;
}

void HLPixMapDataFile::MoveWindow(uint64_t offset, uint64_t length)
{
    // A request inside the current window costs no file access. With a window of 1000 bytes at
    // 1000, offset 1500 and length 500 fit (500 <= 500), while length 600 does not (500 > 400) and
    // moves the window.
    if (offset >= windowOffset_ && length <= windowSize_ && offset - windowOffset_ <= windowSize_ - length)
        return;
    // Must run before the window changes, since it writes the old bytes at the old offset. A
    // following window of equal length reuses the block.
    Flush();
    if (length != windowSize_) {
        if (length >= kPixMapBlockLimit)
            HLRaise(MemFullErr, "pixel window of 4 GiB or more", kSource, 230);
        std::free(window_);
        window_ = nullptr;
        windowSize_ = 0;
        window_ = NewPixMapBlock(length, kSource, 232);
        windowSize_ = length;
    }
    windowOffset_ = offset;
    valid_ = false;
}

void HLPixMapDataFile::Flush()
{
    if (!dirty_)
        return;
    if (!file_)
        HLRaise(GeneralErr, "pixel storage without file", kSource, 250);
    // Windows written one after the other find the file position already in place and need no
    // seek. With a file end of 1000 and a window at 10000, the gap of 9000 bytes goes out as 4096,
    // 4096 and 808.
    if (static_cast<uint64_t>(file_->Tell()) != windowOffset_) {
        const uint64_t end = static_cast<uint64_t>(file_->Length());
        if (windowOffset_ <= end) {
            file_->Seek(static_cast<int64_t>(windowOffset_), kHLSeekStart);
        } else {
            file_->Seek(0, kHLSeekFromEnd);
            // The gap up to the window holds the fill bytes; it goes out in pieces of a page.
            uint8_t gap[4096];
            std::memset(gap, fill_ < 0 ? 0 : (fill_ & 0xFF), sizeof gap);
            for (uint64_t left = windowOffset_ - end; left > 0;) {
                const uint32_t n = left < sizeof gap ? static_cast<uint32_t>(left) : uint32_t(sizeof gap);
                file_->Write(gap, n, nullptr);
                bytesWritten_ += n;
                left -= n;
            }
        }
    }
    if (windowSize_)
        file_->Write(window_, static_cast<uint32_t>(windowSize_), nullptr);
    bytesWritten_ += windowSize_;
    dirty_ = false;
}

void HLPixMapDataFile::Fill()
{
    if (valid_)
        return;
    if (dirty_)
        HLRaise(GeneralErr, "pixel window not written back", kSource, 280);
    if (!file_)
        HLRaise(GeneralErr, "pixel storage without file", kSource, 282);
    file_->Seek(static_cast<int64_t>(windowOffset_), kHLSeekStart);
    uint32_t got = 0;
    if (windowSize_)
        file_->Read(window_, static_cast<uint32_t>(windowSize_), &got);
    // A short read means the window reaches past what has been written so far; the rest takes the
    // fill byte, or raises when the storage was allocated without one.
    if (got < windowSize_) {
        if (fill_ < 0)
            HLRaise(FileReadFailed, "pixel bytes read before they were written", kSource, 290);
        std::memset(window_ + got, fill_ & 0xFF, static_cast<size_t>(windowSize_ - got));
    }
    bytesRead_ += windowSize_;
    valid_ = true;
}

uint8_t* HLPixMapDataFile::LockRead(uint64_t offset, uint64_t length)
{
    MoveWindow(offset, length);
    Fill();
    lockFlag_ = true;
    return window_ ? window_ + (offset - windowOffset_) : nullptr;
}

uint8_t* HLPixMapDataFile::LockWrite(uint64_t offset, uint64_t length)
{
    MoveWindow(offset, length);
    // The window counts as valid without a read, because the caller supplies the bytes; a later
    // LockRead inside it then returns them without going to the file.
    dirty_ = true;
    valid_ = true;
    lockFlag_ = true;
    return window_ ? window_ + (offset - windowOffset_) : nullptr;
}

uint8_t* HLPixMapDataFile::LockReadWrite(uint64_t offset, uint64_t length)
{
    MoveWindow(offset, length);
    // Fill goes before dirty_ is set, as it refuses to load over a window marked dirty.
    Fill();
    dirty_ = true;
    lockFlag_ = true;
    return window_ ? window_ + (offset - windowOffset_) : nullptr;
}

void HLPixMapDataFile::Read(void* destination, uint64_t offset, uint64_t length)
{
    const uint8_t* bytes = LockRead(offset, length);
    if (bytes && destination)
        std::memcpy(destination, bytes, static_cast<size_t>(length));
}

void HLPixMapDataFile::Write(const void* source, uint64_t offset, uint64_t length)
{
    uint8_t* bytes = LockWrite(offset, length);
    if (bytes && source)
        std::memcpy(bytes, source, static_cast<size_t>(length));
}
