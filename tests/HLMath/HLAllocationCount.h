// The heap-request counter of a test program (its operator new comes from HLAllocationCounter.h,
// included once per program): tests switch counting on around code that must not allocate.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Switched on and off by a test around the code it measures. Only the requests of the thread that
// switched it on count: the workers of an earlier loop may still be making their way back to sleep
// (and set up their caches on the way) while the calling thread converts the colours measured.
class HLAllocationSwitch
{
public:
    HLAllocationSwitch& operator=(bool on) noexcept
    {
        tCountingThread = on;
        on_.store(on, std::memory_order_relaxed);
        return *this;
    }
    bool Counts() const noexcept { return tCountingThread && on_.load(std::memory_order_relaxed); }

private:
    static inline thread_local bool tCountingThread = false;
    std::atomic<bool> on_{false};
};
extern HLAllocationSwitch gCountAllocations;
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
