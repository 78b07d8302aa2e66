// An array kept in fixed-size blocks, so that its elements never move when it grows: a table
// that hands out references to its entries can grow while they are held.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"

template <typename T>
class HLBlockArray
{
public:
    static constexpr const char* kSource = "Source/HLData/HLBlockArray";

    explicit HLBlockArray(int32_t blockSize = 1024) : blockSize_(blockSize > 0 ? blockSize : 1) {}
    HLBlockArray(const HLBlockArray&) = delete;
    HLBlockArray& operator=(const HLBlockArray&) = delete;
    ~HLBlockArray() { RemoveAll(); }

    int32_t GetCount() const { return count_; }
    int32_t GetBlockSize() const { return blockSize_; }
    // Only while the array holds no blocks: UndefProc otherwise.
    void SetBlockSize(int32_t blockSize)
    {
        if (blockSize == blockSize_)
            return;
        if (blocks_.GetCount() > 0 || blockSize < 1)
            HLRaise(UndefProc, nullptr, kSource, 40);
        blockSize_ = blockSize;
    }

    // Keeps ceil(n / block size) blocks; new elements, and those dropped and grown again, are T().
    void SetCount(int32_t n)
    {
        if (n < 0)
            HLRaise(IndexError, nullptr, kSource, 50);
        const int32_t blocks = n / blockSize_ + (n % blockSize_ ? 1 : 0);
        const int32_t held = blocks_.GetCount();
        for (int32_t b = held - 1; b >= blocks; --b) {
            HLArray<T>* block = blocks_[b];
            blocks_.RemoveLast();
            delete block;
        }
        if (n < count_ && blocks > 0) {
            // The kept last block may hold elements beyond the new count.
            const int32_t end = count_ < blocks * blockSize_ ? count_ : blocks * blockSize_;
            for (int32_t i = n; i < end; ++i)
                Element(i) = T();
        }
        for (int32_t b = held; b < blocks; ++b) {
            HLArray<T>* block = new HLArray<T>(blockSize_);
            try {
                blocks_.Add(block);
            } catch (...) {
                delete block;
                count_ = b * blockSize_ < count_ ? b * blockSize_ : count_;
                throw;
            }
        }
        count_ = n;
    }
    void RemoveAll()
    {
        for (int32_t b = blocks_.GetCount() - 1; b >= 0; --b)
            delete blocks_[b];
        blocks_.RemoveAll();
        count_ = 0;
    }

    // IndexError outside 0 .. count - 1.
    T& operator[](int32_t i)
    {
        if (i < 0 || i >= count_)
            HLRaise(IndexError, nullptr, kSource, 80);
        return Element(i);
    }
    const T& operator[](int32_t i) const
    {
        if (i < 0 || i >= count_)
            HLRaise(IndexError, nullptr, kSource, 90);
        return const_cast<HLBlockArray*>(this)->Element(i);
    }

private:
    T& Element(int32_t i)
    {
        HLArray<T>* block = blocks_[i / blockSize_];
        if (block->GetCount() != blockSize_)
            HLRaise(UndefProc, nullptr, kSource, 100);
        return block->ElementAt(i % blockSize_);
    }

    int32_t count_ = 0;
    int32_t blockSize_;
    HLArray<HLArray<T>*> blocks_;
};
