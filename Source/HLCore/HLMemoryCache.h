// A small cache of released memory blocks, and the engine's allocation helpers. The caches keep
// the many short-lived strings, vectors and matrices of the calculations off the allocator.
// A cache is never waited for: a thread that finds it busy allocates or frees directly.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLStatics.h"

template <typename T>
class HLMemoryCache
{
    static_assert(std::is_trivially_copyable_v<T>, "caches hold blocks of plain elements");

public:
    constexpr HLMemoryCache() = default;
    explicit HLMemoryCache(int32_t slots) { SetSize(slots); }
    virtual ~HLMemoryCache() { SetSize(0); }
    HLMemoryCache(const HLMemoryCache&) = delete;
    HLMemoryCache& operator=(const HLMemoryCache&) = delete;

    // A block of at least n elements; its real size goes to *bound. With a bound, any cached
    // block of n .. *bound elements serves, else only one of exactly n.
    T* Alloc(uint32_t n, uint32_t* bound = nullptr)
    {
        if (n == 0)
            return nullptr;
        T* block = nullptr;
        if (slotCount_ > 0) {
            if (HLAtomicIncrement(&busy_) == 1) {
                for (int32_t i = 0; i < slotCount_; ++i) {
                    uint32_t s = slotSizes_[i];
                    if (slotBlocks_[i] && (s == n || (bound && n <= s && s <= *bound))) {
                        block = slotBlocks_[i];
                        slotBlocks_[i] = nullptr;
                        slotSizes_[i] = 0;
                        if (bound)
                            *bound = s;
                        break;
                    }
                }
            }
            HLAtomicDecrement(&busy_);
        }
        if (!block) {
            block = Allocate(n);
            if (bound)
                *bound = n;
        }
        return block;
    }

    void Free(T* block, uint32_t n)
    {
        if (!block)
            return;
        bool kept = false;
        if (n > 0 && slotCount_ > 0) {
            if (HLAtomicIncrement(&busy_) == 1) {
                uint32_t slot = NextVictim() % static_cast<uint32_t>(slotCount_);
                Deallocate(slotBlocks_[slot]);
                slotBlocks_[slot] = block;
                slotSizes_[slot] = n;
                kept = true;
            }
            HLAtomicDecrement(&busy_);
        }
        if (!kept)
            Deallocate(block);
    }

    void Clear()
    {
        if (HLAtomicIncrement(&busy_) == 1)
            for (int32_t i = 0; i < slotCount_; ++i) {
                Deallocate(slotBlocks_[i]);
                slotBlocks_[i] = nullptr;
                slotSizes_[i] = 0;
            }
        HLAtomicDecrement(&busy_);
    }

    void SetSize(int32_t n)
    {
        if (n < 0)
            n = 0;
        if (n == slotCount_)
            return;
        Clear();
        if (HLAtomicIncrement(&busy_) == 1) {
            delete[] slotBlocks_;
            delete[] slotSizes_;
            slotBlocks_ = nullptr;
            slotSizes_ = nullptr;
            slotCount_ = 0;
            if (n > 0) {
                slotBlocks_ = new T*[n]();
                slotSizes_ = new uint32_t[n]();
                slotCount_ = n;
            }
        }
        HLAtomicDecrement(&busy_);
    }

    int32_t GetSlotCount() const { return slotCount_; }
    // Number of slots holding a block (for diagnostics and tests).
    int32_t GetUsedSlots() const
    {
        int32_t used = 0;
        for (int32_t i = 0; i < slotCount_; ++i)
            used += slotBlocks_[i] != nullptr;
        return used;
    }
    const T* GetSlotBlock(int32_t i) const { return (i >= 0 && i < slotCount_) ? slotBlocks_[i] : nullptr; }
    uint32_t GetSlotSize(int32_t i) const { return (i >= 0 && i < slotCount_) ? slotSizes_[i] : 0; }

private:
    // The victim slot's generator (Marsaglia's multiply-with-carry), one per cache and advanced
    // only by the thread that holds busy_: a generator all caches shared would be written by
    // every thread on every release, and the threads' caches would queue for its cache line.
    uint32_t NextVictim()
    {
        const uint32_t value = (victimZ_ << 16) + victimW_;
        victimZ_ = 36969u * (victimZ_ & 0xFFFFu) + (victimZ_ >> 16);
        victimW_ = 18000u * (victimW_ & 0xFFFFu) + (victimW_ >> 16);
        return value;
    }

    static T* Allocate(uint32_t n)
    {
        // Requests of 4 GiB or more fail like an exhausted allocator.
        if (static_cast<uint64_t>(n) * sizeof(T) >= (uint64_t(1) << 32))
            throw std::bad_alloc();
        return static_cast<T*>(::operator new[](static_cast<size_t>(n) * sizeof(T)));
    }
    static void Deallocate(T* block)
    {
        if (block)
            ::operator delete[](block);
    }

    int32_t slotCount_ = 0;
    T** slotBlocks_ = nullptr;
    uint32_t* slotSizes_ = nullptr;
    int32_t busy_ = 0;
    uint32_t victimZ_ = 521288629u;
    uint32_t victimW_ = 362436069u;
};

// The process-wide caches, created with 10 slots at load and emptied at unload.
constexpr int32_t kHLLoadTimeCacheSlots = 10;
extern HLNoDestroy<HLMemoryCache<char>> gHLStringCharCache;
extern HLNoDestroy<HLMemoryCache<int32_t>> gHLStringCountCache;
extern HLNoDestroy<HLMemoryCache<double>> gHLMatrixValueCache;
extern HLNoDestroy<HLMemoryCache<int32_t>> gHLMatrixCountCache;
extern HLNoDestroy<HLMemoryCache<double>> gHLVectorValueCache;
extern HLNoDestroy<HLMemoryCache<int32_t>> gHLVectorCountCache;

// The caches of one thread that keeps its own (see HLThreadCacheScope), as many slots each as
// the process-wide ones get at load.
struct HLThreadCaches
{
    HLMemoryCache<char> stringChars{kHLLoadTimeCacheSlots};
    HLMemoryCache<int32_t> stringCounts{kHLLoadTimeCacheSlots};
    HLMemoryCache<double> matrixValues{kHLLoadTimeCacheSlots};
    HLMemoryCache<int32_t> matrixCounts{kHLLoadTimeCacheSlots};
    HLMemoryCache<double> vectorValues{kHLLoadTimeCacheSlots};
    HLMemoryCache<int32_t> vectorCounts{kHLLoadTimeCacheSlots};
};

// This thread's own caches, or null while it uses the process-wide ones.
extern thread_local HLThreadCaches* tHLThreadCaches;
// How many threads have caches of their own: while none has, no thread looks up its own (a
// thread-local look-up from a shared library is a call).
extern std::atomic<int32_t> gHLThreadCacheCount;

inline HLThreadCaches* HLOwnCaches()
{
    return gHLThreadCacheCount.load(std::memory_order_relaxed) > 0 ? tHLThreadCaches : nullptr;
}

// Gives the thread that makes it caches of its own until it ends: threads that calculate beside
// others (the workers of parallel loops) would otherwise all write the same cache slots and
// counters, which costs more than the allocator. A block may go back to another thread's cache
// than the one it came from: all caches take their blocks from the same allocator.
class HLThreadCacheScope
{
public:
    HLThreadCacheScope();
    ~HLThreadCacheScope();
    HLThreadCacheScope(const HLThreadCacheScope&) = delete;
    HLThreadCacheScope& operator=(const HLThreadCacheScope&) = delete;

private:
    HLThreadCaches* previous_;
    HLThreadCaches* own_;
};

// The caches the strings, vectors and matrices of this thread use.
template <typename T>
inline HLMemoryCache<T>& HLThisThreadsCache(HLMemoryCache<T> HLThreadCaches::*own, HLNoDestroy<HLMemoryCache<T>>& shared)
{
    HLThreadCaches* caches = HLOwnCaches();
    return caches ? caches->*own : shared.value;
}
inline HLMemoryCache<char>& HLStringCharCache() { return HLThisThreadsCache(&HLThreadCaches::stringChars, gHLStringCharCache); }
inline HLMemoryCache<int32_t>& HLStringCountCache() { return HLThisThreadsCache(&HLThreadCaches::stringCounts, gHLStringCountCache); }
inline HLMemoryCache<double>& HLMatrixValueCache() { return HLThisThreadsCache(&HLThreadCaches::matrixValues, gHLMatrixValueCache); }
inline HLMemoryCache<int32_t>& HLMatrixCountCache() { return HLThisThreadsCache(&HLThreadCaches::matrixCounts, gHLMatrixCountCache); }
inline HLMemoryCache<double>& HLVectorValueCache() { return HLThisThreadsCache(&HLThreadCaches::vectorValues, gHLVectorValueCache); }
inline HLMemoryCache<int32_t>& HLVectorCountCache() { return HLThisThreadsCache(&HLThreadCaches::vectorCounts, gHLVectorCountCache); }

// Gives both string caches that many slots; -1 means 10.
void HLSetStringCacheSize(int32_t slots);

void* HLAlloc(size_t n);
void HLFree(void* block);
void* HLAllocCopy(const void* source, size_t n);
void HLCopyBytes(void* destination, const void* source, size_t n);
void HLFillBytes(void* pointer, int value, size_t n);

// Holder of one block of HLAlloc that frees it when the holder goes out of scope, also when an
// error passes.
class HLScopedBuffer
{
public:
    explicit HLScopedBuffer(void* block = nullptr) : block_(block) {}
    HLScopedBuffer(const HLScopedBuffer&) = delete;
    HLScopedBuffer& operator=(const HLScopedBuffer&) = delete;
    ~HLScopedBuffer()
    {
        if (block_)
            HLFree(block_);
    }
    void* Get() const { return block_; }
    uint8_t* GetBytes() const { return static_cast<uint8_t*>(block_); }
    // Hands the block to the caller, who frees it.
    void* Detach()
    {
        void* block = block_;
        block_ = nullptr;
        return block;
    }

private:
    void* block_ = nullptr;
};
