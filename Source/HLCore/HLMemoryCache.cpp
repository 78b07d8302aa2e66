/*
 * Defines the shared caches, the scope that switches a thread to caches of its own, and the raw
 * block helpers. The shared caches start with no slots, so until SetSize runs their Alloc and Free
 * go straight to the allocator.
 */
#include "HLCore/HLMemoryCache.h"

#include <cstdlib>
#include <cstring>

constinit HLNoDestroy<HLMemoryCache<char>> gHLStringCharCache;
constinit HLNoDestroy<HLMemoryCache<int32_t>> gHLStringCountCache;
constinit HLNoDestroy<HLMemoryCache<double>> gHLMatrixValueCache;
constinit HLNoDestroy<HLMemoryCache<int32_t>> gHLMatrixCountCache;
constinit HLNoDestroy<HLMemoryCache<double>> gHLVectorValueCache;
constinit HLNoDestroy<HLMemoryCache<int32_t>> gHLVectorCountCache;

constinit thread_local HLThreadCaches* tHLThreadCaches = nullptr;
constinit std::atomic<int32_t> gHLThreadCacheCount{0};

HLThreadCacheScope::HLThreadCacheScope() : previous_(tHLThreadCaches), own_(new HLThreadCaches())
{
    gHLThreadCacheCount.fetch_add(1, std::memory_order_relaxed);
    tHLThreadCaches = own_;
}

HLThreadCacheScope::~HLThreadCacheScope()
{
    // Puts back the caches of an enclosing scope, so nested scopes must end in reverse order on
    // the thread that made them.
    tHLThreadCaches = previous_;
    delete own_;
    gHLThreadCacheCount.fetch_sub(1, std::memory_order_relaxed);
}

void HLSetStringCacheSize(int32_t slots)
{
    if (slots == -1)
        slots = 10;
    gHLStringCharCache->SetSize(slots);
    gHLStringCountCache->SetSize(slots);
}

void* HLAlloc(size_t n)
{
    // A size of 0 still yields a block of its own.
    return ::operator new(n == 0 ? 1 : n);
}

void HLFree(void* block)
{
    ::operator delete(block);
}

void* HLAllocCopy(const void* source, size_t n)
{
    void* block = HLAlloc(n);
    // Without a source the block stays uninitialised.
    if (source && block)
        std::memcpy(block, source, n);
    return block;
}

void HLCopyBytes(void* destination, const void* source, size_t n)
{
    // With memmove the two ranges may overlap.
    if (destination && source && n)
        std::memmove(destination, source, n);
}

void HLFillBytes(void* pointer, int value, size_t n)
{
    if (pointer && n)
        std::memset(pointer, value, n);
}
