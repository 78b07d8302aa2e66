/*
 * Wraps the platform layer's mutexes, semaphores and thread-local storage in the engine's handles,
 * guards and errors. Both semaphore guard classes pass through Acquire, which waits, writes debug
 * messages and raises Timeout, while their held flag decides whether a count is given back. Slot
 * numbers are process-wide, but each thread has its own table of objects, made on first use under
 * one shared storage key. A thread that used slots must call HLFreeThreadSlots before it ends to
 * release its objects.
 */
#include "HLTools/HLThreads.h"

#include <new>

#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLSystem/Platform/HLPlatformThreads.h"
#include "HLTools/HLDebug.h"

namespace {

constexpr const char* kHLThreadsSource = "Source/HLSystem/HLThreads";
constexpr int32_t kWaitStatistic = 42;

// The thread-local storage key of the slot tables: -1 until the process first needs it.
constinit int64_t gSlotKey = -1;
// Lock word for creating the key; readers that find the key set do not touch it.
constinit int32_t gSlotKeyLock = 0;
// Slot numbers handed out so far; never given back.
constinit bool gSlotTaken[kHLThreadSlotCount] = {};

// The result of an unlimited wait is fixed at true; for other times only a time-out gives false.
// The time spent blocked is what the statistic measures.
bool TimedWait(HLHandle semaphore, int32_t milliseconds)
{
    HLDebugStatStartTimer(kWaitStatistic);
    HLPlatform::WaitResult result = HLPlatform::WaitSemaphore(semaphore, milliseconds);
    HLDebugStatStopTimer(kWaitStatistic);
    return milliseconds == -1 || result != HLPlatform::WaitResult::TimedOut;
}

// The system's error is dropped, so the guards' destructors can give a count back without raising.
void Release(HLHandle semaphore)
{
    int32_t systemError = 0;
    HLPlatform::ReleaseSemaphore(semaphore, systemError);
}

int32_t Count(HLHandle semaphore)
{
    int32_t count = 0;
    int32_t systemError = 0;
    if (!HLPlatform::QuerySemaphoreCount(semaphore, count, systemError))
        HLThrowSystemError(systemError, "ReleaseSemaphore");
    return count;
}

// The common acquisition of both guard families. Returns whether a count is held; raises
// Timeout (after closing an owned handle) when asked to.
bool Acquire(HLHandle handle, bool owns, int32_t milliseconds, bool raiseOnTimeout, int32_t channel,
             const char* name, int32_t tracedLine, int32_t untracedLine)
{
    bool taken;
    // The number in a raised Timeout shows which route was taken: the plain wait or the one
    // reporting to a debug channel.
    int32_t line = untracedLine;
    // The sign is tested first, so -1 never reaches the channel lookup.
    if (channel < 0 || !HLDebugIsChannelOn(channel)) {
        taken = TimedWait(handle, milliseconds);
    } else {
        line = tracedLine;
        // A try without waiting finds out whether the semaphore is busy, so messages appear only
        // when the caller really has to wait. With a free count of 1 it succeeds at once and
        // nothing is printed.
        taken = TimedWait(handle, 0);
        if (!taken) {
            if (name)
                HLDebugPrintf(channel, "waiting for semaphore: %s", name);
            taken = TimedWait(handle, milliseconds);
            // Skipped when the wait timed out and Timeout follows; a caller that goes on without
            // the count still gets the message.
            if (name && (taken || !raiseOnTimeout))
                HLDebugPrintf(channel, "waiting complete for semaphore: %s", name);
        }
    }
    if (!taken && raiseOnTimeout) {
        // The raise leaves a guard's constructor, and C++ runs no destructor for an object whose
        // constructor failed, so an owned handle has to be closed here.
        if (owns)
            HLPlatform::CloseObject(handle);
        HLRaise(Timeout, nullptr, kHLThreadsSource, line);
    }
    return taken;
}

// Makes the key once for the process. The first test avoids the lock on the usual path; the
// second, under the lock, stops two threads that both saw -1 from making two keys. A failure
// leaves -1 behind, so the next call tries again.
uint32_t SlotKey()
{
    if (__atomic_load_n(&gSlotKey, __ATOMIC_ACQUIRE) < 0) {
        HLSpinLock lock(&gSlotKeyLock);
        if (gSlotKey < 0) {
            uint32_t key = 0;
            if (!HLPlatform::NewThreadKey(key))
                HLRaise(GeneralErr, nullptr, kHLThreadsSource, 790);
            // The release store pairs with the acquire loads, so whoever sees the number may use
            // the key. The 64-bit variable holds any 32-bit key without it looking negative.
            __atomic_store_n(&gSlotKey, static_cast<int64_t>(key), __ATOMIC_RELEASE);
        }
    }
    return static_cast<uint32_t>(gSlotKey);
}

HLObject** SlotTable()
{
    uint32_t key = SlotKey();
    auto** table = static_cast<HLObject**>(HLPlatform::GetThreadValue(key));
    if (table)
        return table;
    // The parentheses set all entries to null, which the getter reports as an empty slot and the
    // release loop skips. The nothrow form lets lack of memory surface as an engine error.
    table = new (std::nothrow) HLObject*[kHLThreadSlotCount]();
    if (!table)
        HLRaise(GeneralErr, nullptr, kHLThreadsSource, 790);
    if (!HLPlatform::SetThreadValue(key, table)) {
        // The table is not yet known to the thread's storage, so nothing else could free it later.
        delete[] table;
        HLRaise(GeneralErr, nullptr, kHLThreadsSource, 790);
    }
    return table;
}

// Negative numbers are refused like numbers past the table instead of reading before it.
void CheckSlot(int32_t slot, int32_t line)
{
    if (slot < 0 || slot >= kHLThreadSlotCount)
        HLRaise(IndexError, nullptr, kHLThreadsSource, line);
}

}  // namespace

HLHandle HLCreateMutex()
{
    return HLPlatform::NewMutex();
}

void HLCloseHandle(HLHandle handle)
{
    HLPlatform::CloseObject(handle);
}

void HLLockMutex(HLHandle mutex)
{
    HLPlatform::LockMutex(mutex);
}

void HLUnlockMutex(HLHandle mutex)
{
    HLPlatform::UnlockMutex(mutex);
}

HLMutexLock::HLMutexLock(HLHandle mutex) : mutex_(mutex)
{
    if (mutex_)
        HLPlatform::LockMutex(mutex_);
}

HLMutexLock::~HLMutexLock()
{
    if (mutex_)
        HLPlatform::UnlockMutex(mutex_);
}

// Keeps no record of having unlocked, unlike the semaphore guards: the destructor unlocks
// regardless, hence the need for Relock.
void HLMutexLock::Unlock()
{
    if (mutex_)
        HLPlatform::UnlockMutex(mutex_);
}

void HLMutexLock::Relock()
{
    if (mutex_)
        HLPlatform::LockMutex(mutex_);
}

HLHandle HLCreateSemaphore(int32_t initialCount)
{
    return HLPlatform::NewSemaphore(initialCount, kHLSemaphoreMaximum);
}

void HLCloseSemaphore(HLHandle semaphore)
{
    HLPlatform::CloseObject(semaphore);
}

bool HLWaitSemaphore(HLHandle semaphore, int32_t milliseconds)
{
    return TimedWait(semaphore, milliseconds);
}

void HLReleaseSemaphore(HLHandle semaphore)
{
    Release(semaphore);
}

int32_t HLGetSemaphoreCount(HLHandle semaphore)
{
    return Count(semaphore);
}

// The reason for a failure is not passed on; a null handle is all the caller sees.
HLHandle HLCreateNamedSemaphore(const char* name, int32_t initialCount)
{
    int32_t systemError = 0;
    return HLPlatform::OpenNamedSemaphore(name, initialCount, kHLSemaphoreMaximum, systemError);
}

void HLCloseNamedSemaphore(HLHandle semaphore)
{
    HLPlatform::CloseObject(semaphore);
}

bool HLWaitNamedSemaphore(HLHandle semaphore, int32_t milliseconds)
{
    return TimedWait(semaphore, milliseconds);
}

void HLReleaseNamedSemaphore(HLHandle semaphore)
{
    Release(semaphore);
}

int32_t HLGetNamedSemaphoreCount(HLHandle semaphore)
{
    return Count(semaphore);
}

HLSemaphoreLock::HLSemaphoreLock(HLHandle semaphore, int32_t milliseconds, bool raiseOnTimeout)
    : handle_(semaphore)
{
    if (handle_)
        held_ = Acquire(handle_, false, milliseconds, raiseOnTimeout, -1, nullptr, 1167, 1167);
}

// With a count of 1 the guard takes it and leaves 0, and Unlock brings back 1. With a count of 0,
// 50 ms and no raise, the wait times out, held_ stays false and the destructor only closes the
// semaphore.
HLSemaphoreLock::HLSemaphoreLock(int32_t initialCount, int32_t milliseconds, bool raiseOnTimeout,
                                 int32_t channel)
    : handle_(HLCreateSemaphore(initialCount)), owns_(true)
{
    if (handle_)
        held_ = Acquire(handle_, true, milliseconds, raiseOnTimeout, channel, nullptr, 1182, 1189);
}

HLSemaphoreLock::~HLSemaphoreLock()
{
    // The count goes back before the handle is closed, as it could not be released afterwards.
    Unlock();
    if (owns_)
        HLCloseSemaphore(handle_);
}

void HLSemaphoreLock::Unlock()
{
    if (held_)
        HLReleaseSemaphore(handle_);
    // Makes a second Unlock, or the destructor after an early one, release nothing; otherwise the
    // count would grow by one too many.
    held_ = false;
}

HLNamedSemaphoreLock::HLNamedSemaphoreLock(HLHandle semaphore, int32_t milliseconds, bool raiseOnTimeout)
    : handle_(semaphore)
{
    if (handle_)
        held_ = Acquire(handle_, false, milliseconds, raiseOnTimeout, -1, nullptr, 1218, 1218);
}

HLNamedSemaphoreLock::HLNamedSemaphoreLock(const char* name, int32_t initialCount, int32_t milliseconds,
                                           bool raiseOnTimeout, int32_t channel)
    : handle_(HLCreateNamedSemaphore(name, initialCount)), owns_(true)
{
    if (handle_)
        held_ = Acquire(handle_, true, milliseconds, raiseOnTimeout, channel, name, 1233, 1240);
}

HLNamedSemaphoreLock::~HLNamedSemaphoreLock()
{
    Unlock();
    if (owns_)
        HLCloseNamedSemaphore(handle_);
}

void HLNamedSemaphoreLock::Unlock()
{
    if (held_)
        HLReleaseNamedSemaphore(handle_);
    held_ = false;
}

// Scans upwards, so the first call gives 0 and the second 1. The test and the mark are two
// unguarded steps, which is why two threads allocating together could get the same number.
int32_t HLAllocThreadSlot()
{
    for (int32_t i = 0; i < kHLThreadSlotCount; ++i)
        if (!gSlotTaken[i]) {
            gSlotTaken[i] = true;
            return i;
        }
    HLRaise(BufferTooSmall, nullptr, kHLThreadsSource, 972);
}

void HLSetThreadSlot(int32_t slot, HLObject* object)
{
    CheckSlot(slot, 980);
    HLObject** table = SlotTable();
    // The new object is in place before the old one is released, so a destructor that looks at the
    // slot does not find the object being destroyed. Storing the object already there also
    // balances: the caller's reference replaces the one released.
    HLObject* previous = table[slot];
    table[slot] = object;
    if (previous)
        previous->Release();
}

HLObject* HLGetThreadSlot(int32_t slot)
{
    CheckSlot(slot, 991);
    return SlotTable()[slot];
}

int32_t HLFreeThreadSlots()
{
    if (__atomic_load_n(&gSlotKey, __ATOMIC_ACQUIRE) < 0)
        return -1;
    uint32_t key = static_cast<uint32_t>(gSlotKey);
    auto** table = static_cast<HLObject**>(HLPlatform::GetThreadValue(key));
    // A thread that never touched its slots has nothing to free, and no table is made just to be
    // deleted.
    if (!table)
        return 0;
    // Detached before the releases, so an object's destructor that uses slots does not reach the
    // table being taken apart.
    HLPlatform::SetThreadValue(key, nullptr);
    for (int32_t i = 0; i < kHLThreadSlotCount; ++i)
        if (table[i])
            table[i]->Release();
    delete[] table;
    return 0;
}

uint64_t HLGetCurrentThreadID()
{
    return HLPlatform::CurrentThreadId();
}
