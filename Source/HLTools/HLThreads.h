// Locks of the engine's process-wide state: re-entrant mutex guards, spin locks on lock words,
// counted semaphores with guards that can time out, and per-thread slots for engine objects.
#pragma once
#include <cstdint>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLSpinLock.h"

class HLObject;

namespace HLPlatform {
struct KernelObject;
}

// A system mutex or semaphore; null is a valid "no object" that every guard accepts.
using HLHandle = HLPlatform::KernelObject*;

// Maximum count of every semaphore.
constexpr int32_t kHLSemaphoreMaximum = 10000;

// Mutexes: re-entrant for the owning thread, without time-out.
HLHandle HLCreateMutex();
void HLCloseHandle(HLHandle handle);
void HLLockMutex(HLHandle mutex);
void HLUnlockMutex(HLHandle mutex);

// Scope guard on a mutex; a null handle makes a guard that does nothing.
class HLMutexLock
{
public:
    explicit HLMutexLock(HLHandle mutex);
    ~HLMutexLock();
    HLMutexLock(const HLMutexLock&) = delete;
    HLMutexLock& operator=(const HLMutexLock&) = delete;

    // Releases the mutex early; a guard that was unlocked must be relocked before its end.
    void Unlock();
    void Relock();

private:
    HLHandle mutex_;
};

// Counted semaphores. A wait of -1 ms has no limit and always reports success; any other wait
// reports false only when it timed out. Every wait is timed into the statistic "WaitSemaphore".
HLHandle HLCreateSemaphore(int32_t initialCount);
void HLCloseSemaphore(HLHandle semaphore);
bool HLWaitSemaphore(HLHandle semaphore, int32_t milliseconds);
void HLReleaseSemaphore(HLHandle semaphore);
// The current count, left unchanged; SystemError when the system refuses the query.
int32_t HLGetSemaphoreCount(HLHandle semaphore);

// Named semaphores: created, or opened when one of that name exists (the initial count is then
// ignored); shared with other processes that load the engine. Null on failure.
HLHandle HLCreateNamedSemaphore(const char* name, int32_t initialCount);
void HLCloseNamedSemaphore(HLHandle semaphore);
bool HLWaitNamedSemaphore(HLHandle semaphore, int32_t milliseconds);
void HLReleaseNamedSemaphore(HLHandle semaphore);
int32_t HLGetNamedSemaphoreCount(HLHandle semaphore);

// Holds one count of a semaphore for its scope. A wait that times out raises Timeout when asked
// to; otherwise the guard holds nothing and the caller goes on unguarded. With a debug channel
// that is on, the guard first tries without waiting.
class HLSemaphoreLock
{
public:
    // Guards an existing semaphore (not owned); a null handle does nothing.
    HLSemaphoreLock(HLHandle semaphore, int32_t milliseconds, bool raiseOnTimeout);
    // Creates its own semaphore, owned for the guard's life, and takes one count of it; the
    // channel is a debug channel or -1.
    HLSemaphoreLock(int32_t initialCount, int32_t milliseconds, bool raiseOnTimeout, int32_t channel);
    ~HLSemaphoreLock();
    HLSemaphoreLock(const HLSemaphoreLock&) = delete;
    HLSemaphoreLock& operator=(const HLSemaphoreLock&) = delete;

    // Releases the count now; an owned semaphore is still closed at the guard's end.
    void Unlock();
    bool IsHeld() const { return held_; }
    HLHandle GetHandle() const { return handle_; }

private:
    HLHandle handle_ = nullptr;
    bool owns_ = false;
    bool held_ = false;
};

class HLNamedSemaphoreLock
{
public:
    HLNamedSemaphoreLock(HLHandle semaphore, int32_t milliseconds, bool raiseOnTimeout);
    // Creates or opens the named semaphore (owned) and takes one count; when that fails the
    // guard holds nothing and does not wait. With the channel on, the wait for a busy semaphore
    // is written to it.
    HLNamedSemaphoreLock(const char* name, int32_t initialCount, int32_t milliseconds,
                         bool raiseOnTimeout, int32_t channel);
    ~HLNamedSemaphoreLock();
    HLNamedSemaphoreLock(const HLNamedSemaphoreLock&) = delete;
    HLNamedSemaphoreLock& operator=(const HLNamedSemaphoreLock&) = delete;

    void Unlock();
    bool IsHeld() const { return held_; }
    HLHandle GetHandle() const { return handle_; }

private:
    HLHandle handle_ = nullptr;
    bool owns_ = false;
    bool held_ = false;
};

// Thread-local slots: 100 per thread, each holding one reference to an engine object.
constexpr int32_t kHLThreadSlotCount = 100;

// The lowest slot number not handed out before; BufferTooSmall when all are taken. Callers must
// not allocate from several threads at once.
int32_t HLAllocThreadSlot();
// Stores the object in the calling thread's slot, taking over the caller's reference, and
// releases the object held there before; null empties the slot.
void HLSetThreadSlot(int32_t slot, HLObject* object);
// The calling thread's object in the slot (borrowed), or null.
HLObject* HLGetThreadSlot(int32_t slot);
// Releases every object of the calling thread and its table: -1 when the process never used
// slots, else 0.
int32_t HLFreeThreadSlots();

// The kernel's id of the calling thread.
uint64_t HLGetCurrentThreadID();
