// The heap-request counter of a test program (its operator new comes from HLAllocationCounter.h,
// included once per program): tests switch counting on around code that must not allocate.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

extern std::atomic<bool> gCountAllocations;
extern std::atomic<int32_t> gAllocations;
// The largest single request while counting, in bytes.
extern std::atomic<size_t> gLargestAllocation;

// The heap requests that the call makes.
template <typename F>
int32_t HLAllocationsDuring(F&& call)
{
    gAllocations = 0;
    gCountAllocations = true;
    call();
    gCountAllocations = false;
    return gAllocations.load();
}
