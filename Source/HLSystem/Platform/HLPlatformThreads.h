// Synchronisation objects of the platform layer: re-entrant mutexes, counted semaphores (named
// ones are shared by name inside the process and serialised across processes by a lock file),
// thread-local storage keys and thread ids.
#pragma once
#include <cstdint>

namespace HLPlatform {

// Every synchronisation object starts with its kind, so one close call serves all of them.
struct KernelObject
{
    int32_t kind;
};

// A mutex that the owning thread may take again; every take needs its own release.
KernelObject* NewMutex();
void LockMutex(KernelObject* mutex);
void UnlockMutex(KernelObject* mutex);

enum class WaitResult
{
    Taken,
    TimedOut,
    Failed,
};

// Counted semaphore; milliseconds -1 waits without limit.
KernelObject* NewSemaphore(int32_t initialCount, int32_t maximumCount);
// Creates the named semaphore or opens the one of that name this process holds already (the
// initial count is then ignored). Other processes that open the same name are kept out by an
// exclusive lock on a lock file while this process holds a count; the kernel drops that lock
// when a holder dies. Null with the Windows error number on failure.
KernelObject* OpenNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount,
                                 int32_t& systemError);
WaitResult WaitSemaphore(KernelObject* semaphore, int32_t milliseconds);
// Gives back one count; false (with the Windows error number) when the count is at its maximum.
bool ReleaseSemaphore(KernelObject* semaphore, int32_t& systemError);
// The current count, as a release followed by a zero-time wait would find it; false with the
// Windows error number when the count is at its maximum (the release would be refused).
bool QuerySemaphoreCount(KernelObject* semaphore, int32_t& count, int32_t& systemError);

// Closes a mutex or a semaphore; null does nothing.
void CloseObject(KernelObject* object);

// The folder of the lock files of named objects: $XDG_RUNTIME_DIR, else /tmp.
const char* LockFileFolder();

// Thread-local storage: one key holds one pointer per thread, null at first.
bool NewThreadKey(uint32_t& key);
void* GetThreadValue(uint32_t key);
bool SetThreadValue(uint32_t key, void* value);

// The kernel's id of the calling thread.
uint64_t CurrentThreadId();

}  // namespace HLPlatform
