// The storage of a pixel map's bytes: one memory block, or a temporary file seen through a
// single cache window so that images larger than memory can be worked on range by range. Every
// user addresses the bytes by 64-bit offset and length.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLIO/HLFileSpec.h"

class HLFile;

class HLPixMapData : public HLObject
{
public:
    HL_DECLARE_CLASS(HLPixMapData, HLObject)

    // A fill of -1 leaves the bytes undefined; 0..255 sets every byte to it.
    virtual void Allocate(uint64_t size, int32_t fill) = 0;
    virtual uint8_t* LockRead(uint64_t offset, uint64_t length) = 0;
    // The caller writes every byte of the range: the file storage does not read it first.
    virtual uint8_t* LockWrite(uint64_t offset, uint64_t length) = 0;
    virtual uint8_t* LockReadWrite(uint64_t offset, uint64_t length) = 0;
    virtual void Unlock() = 0;
    virtual void Read(void* destination, uint64_t offset, uint64_t length) = 0;
    virtual void Write(const void* source, uint64_t offset, uint64_t length) = 0;
};

// One block below 4 GiB; a second lock before the unlock is refused.
class HLPixMapDataMem : public HLPixMapData
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapData";

    HLPixMapDataMem() = default;
    HLPixMapDataMem(const HLPixMapDataMem&) = delete;
    HLPixMapDataMem& operator=(const HLPixMapDataMem&) = delete;
    ~HLPixMapDataMem() override;

    HL_DECLARE_CLASS(HLPixMapDataMem, HLPixMapData)

    void Allocate(uint64_t size, int32_t fill) override;
    uint8_t* LockRead(uint64_t offset, uint64_t length) override;
    uint8_t* LockWrite(uint64_t offset, uint64_t length) override;
    uint8_t* LockReadWrite(uint64_t offset, uint64_t length) override;
    void Unlock() override { locked_ = false; }
    void Read(void* destination, uint64_t offset, uint64_t length) override;
    void Write(const void* source, uint64_t offset, uint64_t length) override;

    uint64_t GetSize() const { return size_; }

private:
    uint8_t* Lock(uint64_t offset, uint64_t length);
    void CheckRange(uint64_t offset, uint64_t length, int32_t line) const;

    uint8_t* block_ = nullptr;
    uint64_t size_ = 0;
    bool locked_ = false;
};

// A temporary file ("_HLTMPF_PIXMAP..." in the temporary folder, reserved private to this user)
// with one cache window: the range of the last lock that did not fit into the previous window.
// The file grows as windows are written back; a gap before a window is written with the fill.
class HLPixMapDataFile : public HLPixMapData
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapData";

    HLPixMapDataFile() = default;
    HLPixMapDataFile(const HLPixMapDataFile&) = delete;
    HLPixMapDataFile& operator=(const HLPixMapDataFile&) = delete;
    // Closes and deletes the file unless "KeepTempFiles" is set; the window is not written back.
    ~HLPixMapDataFile() override;

    HL_DECLARE_CLASS(HLPixMapDataFile, HLPixMapData)

    void Allocate(uint64_t size, int32_t fill) override;
    uint8_t* LockRead(uint64_t offset, uint64_t length) override;
    uint8_t* LockWrite(uint64_t offset, uint64_t length) override;
    uint8_t* LockReadWrite(uint64_t offset, uint64_t length) override;
    void Unlock() override { lockFlag_ = false; }
    void Read(void* destination, uint64_t offset, uint64_t length) override;
    void Write(const void* source, uint64_t offset, uint64_t length) override;

    const HLFileSpec& GetFileSpec() const { return spec_; }
    uint64_t GetFileSize() const { return fileSize_; }
    uint64_t GetBytesRead() const { return bytesRead_; }
    uint64_t GetBytesWritten() const { return bytesWritten_; }

protected:
    virtual void MoveWindow(uint64_t offset, uint64_t length);
    virtual void Flush();
    virtual void Fill();

private:
    void CloseFile();

    uint8_t* window_ = nullptr;
    uint64_t windowSize_ = 0;
    uint64_t windowOffset_ = 0;
    bool dirty_ = false;
    bool valid_ = false;
    bool lockFlag_ = false;
    uint64_t fileSize_ = 0;
    HLFileSpec spec_;
    HLFile* file_ = nullptr;
    uint64_t bytesRead_ = 0;
    uint64_t bytesWritten_ = 0;
    int32_t fill_ = -1;
};
