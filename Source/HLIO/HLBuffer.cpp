/*
 * A stream over one heap block that the buffer owns. The size never exceeds the capacity, while
 * the position may lie beyond the size after a Seek. Write is the call that grows the block on
 * demand, through Reserve, which also serves Clear and SetMode. Bytes between size and capacity
 * are undefined, so Write and SetSize zero them before they count as data.
 */
#include "HLIO/HLBuffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "HLCore/HLError.h"

namespace {

// The buffer's errors carry the stream source file's name, where its operations have always been.
constexpr const char* kHLBufferSource = HLStream::kSource;
// Limits the end of the data as well as the position, since both are held in 32 bits.
constexpr uint64_t kMaxPosition = UINT32_MAX;

}  // namespace

HLBuffer::HLBuffer() = default;

// A count of 0 leaves the buffer without a block; null bytes give count zeros. Read mode stops
// growth only: Write may still overwrite bytes within the size.
HLBuffer::HLBuffer(const void* bytes, uint32_t count) : mode_(kModeRead)
{
    if (count > 0) {
        data_ = new uint8_t[count];
        if (bytes)
            std::memcpy(data_, bytes, count);
        else
            std::memset(data_, 0, count);
        size_ = capacity_ = count;
    }
}

HLBuffer::~HLBuffer()
{
    delete[] data_;
}

void HLBuffer::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    // Reading at or beyond the end is no error: it delivers 0 bytes and leaves the position alone.
    if (position_ >= size_)
        count = 0;
    if (!data_ && count != 0)
        HLRaise(FileNotOpen, nullptr, kHLBufferSource, 304);
    // With size 10 and position 8, a request for 5 bytes delivers 2. A null buffer still advances
    // the position, which skips the bytes.
    count = std::min(count, size_ - std::min(position_, size_));
    if (buffer && count > 0)
        std::memcpy(buffer, data_ + position_, count);
    if (countRead)
        *countRead = count;
    position_ += count;
}

void HLBuffer::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    // In 64 bits: a position near the 32-bit limit plus a count must not wrap around.
    uint64_t end = static_cast<uint64_t>(position_) + count;
    if (end > size_) {
        if (mode_ == kModeRead)
            HLRaise(BufferTooSmall, nullptr, kHLBufferSource, 318);
        if (end > kMaxPosition)
            HLRaise(BufferTooSmall, nullptr, kHLBufferSource, 333);
        if (end > capacity_) {
            // Growing keeps the position: Reserve would cut a position beyond the size back
            // to it, and the bytes would land at the old end instead of where they belong.
            uint32_t position = position_;
            // An end of 1000 reserves 1500 bytes; an end of 4000000 reserves 5000000, as the
            // default step caps the extra. A step of 0 or below reserves exactly the end.
            uint64_t extra = static_cast<uint64_t>(std::max<int32_t>(growthStep_, 0));
            Reserve(static_cast<uint32_t>(std::min(end + std::min(extra, end / 2), kMaxPosition)));
            position_ = position;
        }
    }
    if (end > capacity_)
        HLRaise(BufferTooSmall, nullptr, kHLBufferSource, 333);
    // Bytes that become data without being written (a gap after a seek beyond the end, room
    // taken with a null source) read as zeros.
    if (position_ > size_)
        std::memset(data_ + size_, 0, position_ - size_);
    if (count > 0) {
        if (buffer)
            std::memmove(data_ + position_, buffer, count);
        else
            std::memset(data_ + position_, 0, count);
    }
    // A write of 0 bytes after a seek beyond the end also gets here and extends the data to the
    // position.
    if (end > size_)
        size_ = static_cast<uint32_t>(end);
    if (countWritten)
        *countWritten = count;
    position_ = static_cast<uint32_t>(end);
}

void HLBuffer::Seek(int64_t offset, int32_t origin)
{
    int64_t position;
    switch (origin) {
    case kHLSeekStart:
        position = offset;
        break;
    case kHLSeekFromEnd:
        // The offset counts backwards from the end: with size 100, an offset of 10 gives position
        // 90.
        position = static_cast<int64_t>(size_) - offset;
        break;
    case kHLSeekRelative:
        position = static_cast<int64_t>(position_) + offset;
        break;
    default:
        HLRaise(ArgErr, nullptr, kHLBufferSource, 354);
    }
    // Offsets are 64-bit but positions 32-bit: cutting the offset would land elsewhere.
    if (position < 0 || static_cast<uint64_t>(position) > kMaxPosition)
        HLRaise(ArgErr, nullptr, kHLBufferSource, 356);
    position_ = static_cast<uint32_t>(position);
}

int64_t HLBuffer::Tell()
{
    return position_;
}

void HLBuffer::SetMode(int32_t mode)
{
    mode_ = mode;
    if (!data_)
        Reserve(256);
}

// The mode and growth step survive, so a writable buffer can be filled again.
void HLBuffer::FreeData()
{
    delete[] data_;
    data_ = nullptr;
    size_ = capacity_ = position_ = 0;
}

void HLBuffer::Clear()
{
    // The size goes to 0 first, so that Reserve has no old bytes to copy.
    position_ = size_ = 0;
    Reserve(256);
}

// The pointer holds only until the block is replaced or freed, as by Reserve, a growing Write,
// Clear or FreeData.
uint8_t* HLBuffer::GetData(uint32_t* size)
{
    if (size)
        *size = size_;
    return data_;
}

int32_t HLBuffer::GetAvailable() const
{
    int64_t available = static_cast<int64_t>(size_) - position_;
    return static_cast<int32_t>(std::clamp<int64_t>(available, INT32_MIN, INT32_MAX));
}

HLArray<uint8_t> HLBuffer::GetArray() const
{
    if (size_ > INT32_MAX)
        HLRaise(MemFullErr, nullptr, kHLBufferSource, 410);
    HLArray<uint8_t> array(static_cast<int32_t>(size_));
    array.SetGrowthStep(10000);
    if (size_ > 0)
        std::memcpy(array.GetData(), data_, size_);
    return array;
}

HLString HLBuffer::GetString() const
{
    if (size_ > INT32_MAX)
        HLRaise(MemFullErr, nullptr, kHLBufferSource, 418);
    return HLString(reinterpret_cast<const char*>(data_), static_cast<int32_t>(size_));
}

void HLBuffer::Reserve(uint32_t capacity)
{
    if (capacity == capacity_)
        return;
    // Allocated before the old block is deleted, so a failed allocation leaves the buffer as it
    // was.
    uint8_t* block = capacity > 0 ? new uint8_t[capacity] : nullptr;
    uint32_t keep = std::min(size_, capacity);
    if (keep > 0)
        std::memcpy(block, data_, keep);
    delete[] data_;
    data_ = block;
    size_ = keep;
    // With size 100 and position 80, reserving 50 bytes sets both to 50.
    position_ = std::min(position_, size_);
    capacity_ = capacity;
}

uint32_t HLBuffer::GetCapacity() const
{
    return capacity_;
}

void HLBuffer::SetSize(uint32_t size)
{
    // Never allocates; call Reserve first to go beyond the capacity.
    size = std::min(size, capacity_);
    if (size > size_)
        std::memset(data_ + size_, 0, size - size_);
    size_ = size;
    position_ = std::min(position_, size_);
}

uint32_t HLBuffer::GetSize() const
{
    return size_;
}

void HLBuffer::SetGrowthStep(int32_t step)
{
    growthStep_ = step;
}

uint8_t* HLBuffer::GetBytePtr(int64_t index)
{
    // The index must name an existing byte: the size itself is already out of range.
    if (!data_ || index < 0 || index >= static_cast<int64_t>(size_))
        HLRaise(IndexError, nullptr, kHLBufferSource, 431);
    return data_ + index;
}

uint8_t HLBuffer::GetByte(int64_t index) const
{
    if (!data_ || index < 0 || index >= static_cast<int64_t>(size_))
        HLRaise(IndexError, nullptr, kHLBufferSource, 439);
    return data_[index];
}
