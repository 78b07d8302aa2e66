// The in-memory stream: a growable byte block with a read/write position that behaves like a
// file. Writers build their output in one; readers wrap bytes they hold to parse them.
#pragma once
#include <cstdint>

#include "HLIO/HLStream.h"

class HLBuffer : public HLStream
{
public:
    HL_DECLARE_CLASS(HLBuffer, HLStream)

    // Access modes, shared with files.
    static constexpr int32_t kModeRead = 1;
    static constexpr int32_t kModeWrite = 2;
    static constexpr int32_t kModeReadWrite = 3;

    // Empty, read and write, growth step 1000000.
    HLBuffer();
    // A copy of count bytes (not copied when bytes is null), read only.
    HLBuffer(const void* bytes, uint32_t count);
    HLBuffer(const HLBuffer&) = delete;
    HLBuffer& operator=(const HLBuffer&) = delete;
    ~HLBuffer() override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // In read mode the data cannot grow; otherwise the block grows by half the end again, at
    // most by the growth step.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The position may lie beyond the size but must stay within 0 .. 2^32 - 1.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;

    // Stores the mode; a buffer without block gets 256 bytes reserved.
    virtual void SetMode(int32_t mode);
    virtual void FreeData();
    // Drops the content and keeps exactly 256 bytes reserved.
    virtual void Clear();
    // The block itself (no copy) and its size.
    virtual uint8_t* GetData(uint32_t* size = nullptr);
    // Size minus position; negative when the position lies beyond the size.
    virtual int32_t GetAvailable() const;
    virtual HLArray<uint8_t> GetArray() const;
    virtual HLString GetString() const;
    // Reallocates to exactly n bytes; less than the size truncates the data.
    virtual void Reserve(uint32_t capacity);
    virtual uint32_t GetCapacity() const;
    // At most the capacity; the position is cut to the new size.
    virtual void SetSize(uint32_t size);
    virtual uint32_t GetSize() const;
    virtual void SetGrowthStep(int32_t step);

    int32_t GetMode() const { return mode_; }
    uint8_t* GetBytePtr(int64_t index);
    uint8_t GetByte(int64_t index) const;

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    int32_t growthStep_ = 1000000;
    uint32_t position_ = 0;
    int32_t mode_ = kModeReadWrite;
};
