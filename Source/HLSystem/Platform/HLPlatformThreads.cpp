#include "HLSystem/Platform/HLPlatformThreads.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

namespace HLPlatform {
namespace {

constexpr int32_t kKindMutex = 0x4D555458;      // 'MUTX'
constexpr int32_t kKindSemaphore = 0x53454D41;  // 'SEMA'
constexpr int32_t kKindNamed = 0x4E53454D;      // 'NSEM'

// Windows error numbers the callers' messages expect.
constexpr int32_t kHLPlatformThreadsErrorAccessDenied = 5;
constexpr int32_t kHLPlatformThreadsErrorPathNotFound = 3;
constexpr int32_t kHLPlatformThreadsErrorInvalidParameter = 87;
constexpr int32_t kErrorTooManyPosts = 298;
constexpr int32_t kHLPlatformThreadsErrorGeneralFailure = 31;

// A wait without limit for a count still gives up on the lock file of another process after
// this long and goes ahead, so a stuck process never stops this one for good.
constexpr int32_t kFileLockBoundMs = 5000;

struct MutexObject : KernelObject
{
    std::recursive_mutex mutex;
};

struct SemaphoreState
{
    std::mutex mutex;
    std::condition_variable available;
    int32_t count = 0;
    int32_t maximum = 0;
    // Named semaphores only.
    std::string name;
    int fd = -1;
    int32_t holders = 0;
    int32_t references = 0;
    bool fileLocked = false;
};

struct SemaphoreObject : KernelObject
{
    SemaphoreState* state;
};

// Named semaphores of this process by name; never destroyed, so closes at unload stay safe.
struct NamedRegistry
{
    std::mutex mutex;
    std::map<std::string, SemaphoreState*> byName;
};

NamedRegistry& Registry()
{
    static NamedRegistry* registry = new NamedRegistry;
    return *registry;
}

int32_t WindowsError(int errnum)
{
    switch (errnum) {
    case EACCES:
    case EPERM:
    case ELOOP:
        return kHLPlatformThreadsErrorAccessDenied;
    case ENOENT:
    case ENOTDIR:
        return kHLPlatformThreadsErrorPathNotFound;
    default:
        return kHLPlatformThreadsErrorGeneralFailure;
    }
}

std::string LockFilePath(const std::string& name)
{
    std::string path(LockFileFolder());
    path.push_back('/');
    for (char c : name)
        path.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
    // In the shared /tmp the user's id keeps the lock files of different users apart.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        path.push_back('-');
        path.append(std::to_string(static_cast<unsigned long>(getuid())));
    }
    path.append(".lock");
    return path;
}

SemaphoreObject* AsSemaphore(KernelObject* object)
{
    if (object && (object->kind == kKindSemaphore || object->kind == kKindNamed))
        return static_cast<SemaphoreObject*>(object);
    return nullptr;
}

// Called with the state's mutex held: the last holder of the process lets other processes in.
void DropHolder(SemaphoreState& state)
{
    if (state.fd < 0 || state.holders <= 0)
        return;
    if (--state.holders == 0 && state.fileLocked) {
        flock(state.fd, LOCK_UN);
        state.fileLocked = false;
    }
}

// Takes the lock file for the process's first holder, polling so that every lock operation
// happens under the state's mutex. False when the deadline passed first.
bool LockFileFor(SemaphoreState& state, std::unique_lock<std::mutex>& lock,
                 std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (state.holders == 0 || state.fileLocked)
            return true;
        if (flock(state.fd, LOCK_EX | LOCK_NB) == 0) {
            state.fileLocked = true;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;  // no lock possible on this file: serialise inside the process only
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        lock.unlock();
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(8))
            pause *= 2;
        lock.lock();
    }
}

}  // namespace

KernelObject* NewMutex()
{
    auto* mutex = new MutexObject;
    mutex->kind = kKindMutex;
    return mutex;
}

void LockMutex(KernelObject* mutex)
{
    if (mutex && mutex->kind == kKindMutex)
        static_cast<MutexObject*>(mutex)->mutex.lock();
}

void UnlockMutex(KernelObject* mutex)
{
    if (mutex && mutex->kind == kKindMutex)
        static_cast<MutexObject*>(mutex)->mutex.unlock();
}

KernelObject* NewSemaphore(int32_t initialCount, int32_t maximumCount)
{
    if (initialCount < 0 || maximumCount < 1 || initialCount > maximumCount)
        return nullptr;
    auto* state = new SemaphoreState;
    state->count = initialCount;
    state->maximum = maximumCount;
    auto* semaphore = new SemaphoreObject;
    semaphore->kind = kKindSemaphore;
    semaphore->state = state;
    return semaphore;
}

KernelObject* OpenNamedSemaphore(const char* name, int32_t initialCount, int32_t maximumCount,
                                 int32_t& systemError)
{
    systemError = 0;
    if (!name || initialCount < 0 || maximumCount < 1 || initialCount > maximumCount) {
        systemError = kHLPlatformThreadsErrorInvalidParameter;
        return nullptr;
    }
    NamedRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    SemaphoreState*& entry = registry.byName[name];
    if (!entry) {
        int fd = open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            systemError = WindowsError(errno);
            registry.byName.erase(name);
            return nullptr;
        }
        entry = new SemaphoreState;
        entry->count = initialCount;
        entry->maximum = maximumCount;
        entry->name = name;
        entry->fd = fd;
    }
    ++entry->references;
    auto* semaphore = new SemaphoreObject;
    semaphore->kind = kKindNamed;
    semaphore->state = entry;
    return semaphore;
}

WaitResult WaitSemaphore(KernelObject* object, int32_t milliseconds)
{
    SemaphoreObject* semaphore = AsSemaphore(object);
    if (!semaphore)
        return WaitResult::Failed;
    SemaphoreState& state = *semaphore->state;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    std::unique_lock<std::mutex> lock(state.mutex);
    auto ready = [&state] { return state.count > 0; };
    if (milliseconds < 0)
        state.available.wait(lock, ready);
    else if (!state.available.wait_until(lock, deadline, ready))
        return WaitResult::TimedOut;
    --state.count;
    if (state.fd < 0)
        return WaitResult::Taken;
    ++state.holders;
    const auto fileDeadline =
        milliseconds < 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(kFileLockBoundMs)
                         : deadline;
    if (LockFileFor(state, lock, fileDeadline) || milliseconds < 0)
        return WaitResult::Taken;
    DropHolder(state);
    ++state.count;
    state.available.notify_one();
    return WaitResult::TimedOut;
}

bool ReleaseSemaphore(KernelObject* object, int32_t& systemError)
{
    systemError = 0;
    SemaphoreObject* semaphore = AsSemaphore(object);
    if (!semaphore) {
        systemError = kHLPlatformThreadsErrorInvalidParameter;
        return false;
    }
    SemaphoreState& state = *semaphore->state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.count >= state.maximum) {
        systemError = kErrorTooManyPosts;
        return false;
    }
    ++state.count;
    DropHolder(state);
    state.available.notify_one();
    return true;
}

bool QuerySemaphoreCount(KernelObject* object, int32_t& count, int32_t& systemError)
{
    systemError = 0;
    SemaphoreObject* semaphore = AsSemaphore(object);
    if (!semaphore) {
        systemError = kHLPlatformThreadsErrorInvalidParameter;
        return false;
    }
    SemaphoreState& state = *semaphore->state;
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.count >= state.maximum) {
        systemError = kErrorTooManyPosts;
        return false;
    }
    count = state.count;
    return true;
}

void CloseObject(KernelObject* object)
{
    if (!object)
        return;
    if (object->kind == kKindMutex) {
        delete static_cast<MutexObject*>(object);
        return;
    }
    if (object->kind == kKindSemaphore) {
        auto* semaphore = static_cast<SemaphoreObject*>(object);
        delete semaphore->state;
        delete semaphore;
        return;
    }
    if (object->kind != kKindNamed)
        return;
    auto* semaphore = static_cast<SemaphoreObject*>(object);
    SemaphoreState* state = semaphore->state;
    delete semaphore;
    NamedRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.mutex);
    if (--state->references > 0)
        return;
    registry.byName.erase(state->name);
    close(state->fd);  // also drops a file lock still held
    delete state;
}

const char* LockFileFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return (runtime && *runtime) ? runtime : "/tmp";
}

bool NewThreadKey(uint32_t& key)
{
    pthread_key_t created;
    if (pthread_key_create(&created, nullptr) != 0)
        return false;
    key = static_cast<uint32_t>(created);
    return true;
}

void* GetThreadValue(uint32_t key)
{
    return pthread_getspecific(static_cast<pthread_key_t>(key));
}

bool SetThreadValue(uint32_t key, void* value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0;
}

uint64_t CurrentThreadId()
{
    return static_cast<uint64_t>(static_cast<uint32_t>(gettid()));
}

}  // namespace HLPlatform
