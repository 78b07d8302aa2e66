// The counting heap of a test program: replaces the global operator new and delete so that tests
// can switch counting on around code that must not allocate. Include it in exactly one test file
// of a program; other files of the program include HLAllocationCount.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "HLMath/HLAllocationCount.h"

// Counts heap requests of this test program while a test asks for it.
HLAllocationSwitch gCountAllocations;
std::atomic<int32_t> gAllocations{0};
std::atomic<size_t> gLargestAllocation{0};

namespace HLAllocationCounterLocal {
inline void Count(size_t n)
{
    if (gCountAllocations.Counts()) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (n > gLargestAllocation.load(std::memory_order_relaxed))
            gLargestAllocation.store(n, std::memory_order_relaxed);
    }
}
}  // namespace HLAllocationCounterLocal

__attribute__((noinline)) void* operator new(size_t n)
{
    HLAllocationCounterLocal::Count(n);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t n)
{
    return operator new(n);
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
// The non-throwing forms (the standard library's temporary buffers use them) must come from the
// same heap as the deletes above.
__attribute__((noinline)) void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    HLAllocationCounterLocal::Count(n);
    return std::malloc(n ? n : 1);
}
__attribute__((noinline)) void* operator new[](size_t n, const std::nothrow_t& tag) noexcept
{
    return operator new(n, tag);
}
