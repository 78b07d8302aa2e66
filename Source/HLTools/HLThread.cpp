/*
 * Runs an HLThread's work on a std::thread and keeps a locked table of threads with caller-set
 * states. Start passes from HLThread to its platform object, whose system thread calls RunThread;
 * that calls Run, turns whatever it throws into the last error, frees the thread's slots and asks
 * the callback. A shared Run record carries the mutex, condition and done flag through which Wait
 * and Close learn of the end. HLThreadMgr does not follow the threads it lists: a state changes
 * only through Add or SetState.
 */
#include "HLTools/HLThread.h"

#include <condition_variable>
#include <exception>
#include <new>
#include <thread>

#include "HLCore/HLStatics.h"
#include "HLIO/HLStream.h"

namespace {

constexpr int32_t kTerminateWaitMilliseconds = 2000;

// Guards the singleton pointer; creation happens under it, so two first callers share one.
std::mutex gSingletonMutex;
HLThreadMgr* gSingleton = nullptr;
bool gSingletonRegistered = false;

void DestroySingleton(void*)
{
    HLThreadMgr::DeleteSingleton();
}

}  // namespace

// One start of a system thread: shared by the thread and the platform object, so neither
// outlives what it uses.
struct HLWinThreadObj::Run
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
    // Stored by the system thread itself, so GetThreadId can still answer 0 just after Start
    // returns.
    std::atomic<uint64_t> threadId{0};
};

HLWinThreadObj::~HLWinThreadObj()
{
    Close();
}

// Lets go of the current run, if there is one, and leaves the object ready for another Start. A
// second call finds run_ empty and does nothing.
void HLWinThreadObj::Close()
{
    if (!run_)
        return;
    // Declared before the guard so that the mutex is unlocked before the last reference to the Run
    // can free it.
    std::shared_ptr<Run> run = std::move(run_);
    std::lock_guard<std::mutex> guard(run->mutex);
    if (!run->thread.joinable())
        return;
    // A finished thread is joined; a running one (or the thread itself, destroying its own
    // object) goes on detached.
    if (run->done && run->thread.get_id() != std::this_thread::get_id())
        run->thread.join();
    else
        run->thread.detach();
}

// An earlier run is let go first, so starting twice leaves a still running first thread detached
// and Wait sees only the second.
void HLWinThreadObj::Start(HLThread* thread)
{
    Close();
    auto run = std::make_shared<Run>();
    // The system thread holds a reference of its own until its routine ends, so the object
    // cannot be freed under a thread that outlives a Terminate.
    if (thread)
        thread->AddRef();
    // Held until run_ is set: the new thread needs this mutex to report its end, so it cannot
    // reach its final Release while run->thread or run_ is still being assigned.
    std::lock_guard<std::mutex> guard(run->mutex);
    try {
        run->thread = std::thread([run, thread] {
            run->threadId = HLGetCurrentThreadID();
            if (thread)
                thread->RunThread();
            {
                std::lock_guard<std::mutex> done(run->mutex);
                // Set under the mutex so that a waiter cannot test the flag, miss the change and
                // then sleep through the notification. A waiter may return before the thread has
                // dropped its reference below.
                run->done = true;
            }
            run->ended.notify_all();
            if (thread)
                thread->Release();
        });
    } catch (...) {
        // No system thread exists to drop the reference taken above, so it is given back here.
        // run_ stays empty after the Close.
        if (thread)
            thread->Release();
        throw;
    }
    run_ = run;
}

void HLWinThreadObj::Wait(int32_t milliseconds)
{
    // A copy of its own keeps the mutex and condition alive even if the object lets go of the run
    // during the wait.
    std::shared_ptr<Run> run = run_;
    if (!run)
        return;
    std::unique_lock<std::mutex> lock(run->mutex);
    // Every negative time waits without limit, not just -1. The predicate covers a thread that
    // ended before the wait began as well as spurious wake-ups.
    if (milliseconds < 0)
        run->ended.wait(lock, [&] { return run->done; });
    else
        run->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return run->done; });
}

void HLWinThreadObj::Terminate()
{
    Wait(kTerminateWaitMilliseconds);
}

uint64_t HLWinThreadObj::GetThreadId() const
{
    return run_ ? run_->threadId.load() : 0;
}

HLThread::HLThread() : platform_(new HLWinThreadObj())
{
}

HLThread::~HLThread()
{
    delete platform_;
}

HLError HLThread::GetError() const
{
    std::lock_guard<std::mutex> guard(errorMutex_);
    return error_;
}

void HLThread::SetError(const HLError& error)
{
    std::lock_guard<std::mutex> guard(errorMutex_);
    error_ = error;
}

void HLThread::Start()
{
    // The error of an earlier run is cleared, so what GetError gives afterwards belongs to this
    // start.
    SetError(HLError());
    // Must come before the platform start: a short Run may finish and clear the flag before Start
    // returns, and setting it later would mark an ended thread as running.
    running_ = true;
    try {
        if (!platform_)
            HLRaise(UnexpectedErr, "No platform thread", kSource, 120);
        platform_->Start(this);
    } catch (const HLError& error) {
        running_ = false;
        SetError(error);
    } catch (...) {
        running_ = false;
        SetError(HLError(UnexpectedErr, nullptr, kSource, 128));
    }
}

void HLThread::Wait(int32_t milliseconds)
{
    if (running_ && platform_)
        platform_->Wait(milliseconds);
}

void HLThread::Terminate()
{
    if (running_) {
        RequestStop();
        if (platform_)
            platform_->Terminate();
        // Replaces the error the run may have left while it was stopping. A run that had ended
        // before the call skips this branch and keeps its own error.
        SetError(HLError(Cancel, nullptr, kSource, 146));
    }
    running_ = false;
    stopRequested_ = false;
}

// The order at the end matters: the flags are cleared first, then the slot objects are released on
// the thread that owns them, then the callback is asked. The callback thus sees IsRunning as false
// and the final error in place.
int32_t HLThread::RunThread()
{
    running_ = true;
    stopRequested_ = false;
    try {
        Run();
    } catch (const HLError& error) {
        SetError(error);
    } catch (const std::bad_alloc& error) {
        SetError(HLError(MemFullErr, error.what(), kSource, 162));
    } catch (const std::exception& error) {
        SetError(HLError(UnexpectedErr, error.what(), kSource, 164));
    } catch (...) {
        SetError(HLError(UnexpectedErr, nullptr, kSource, 166));
    }
    running_ = false;
    stopRequested_ = false;
    // The answer when no callback is set or the callback throws: -1 when the process never used
    // slots, else 0.
    const int32_t result = HLFreeThreadSlots();
    if (!callback_)
        return result;
    try {
        return callback_->OnThreadEnd(this);
    } catch (...) {
        // Nothing may leave the thread routine.
        return result;
    }
}

// Asking for the singleton is only a request: when one exists already, the new manager stays an
// ordinary one and IsSingleton tells them apart.
HLThreadMgr::HLThreadMgr(bool makeSingleton) : mutex_(HLCreateMutex())
{
    if (makeSingleton) {
        std::lock_guard<std::mutex> guard(gSingletonMutex);
        if (!gSingleton)
            gSingleton = this;
    }
}

HLThreadMgr::~HLThreadMgr()
{
    {
        // The pointer is withdrawn before the table is emptied, so Get cannot hand out a manager
        // that is being taken apart. The mutex is closed last.
        std::lock_guard<std::mutex> guard(gSingletonMutex);
        if (gSingleton == this)
            gSingleton = nullptr;
    }
    table_.RemoveAll();
    HLCloseHandle(mutex_);
}

HLThreadMgr* HLThreadMgr::Get()
{
    {
        std::lock_guard<std::mutex> guard(gSingletonMutex);
        if (gSingleton)
            return gSingleton;
        // The flag is not reset by DeleteSingleton, so the destruction hook is registered once
        // however often the singleton is made again.
        if (!gSingletonRegistered) {
            HLRegisterDestruction(DestroySingleton, nullptr);
            gSingletonRegistered = true;
        }
    }
    // Constructed outside the lock because the constructor takes gSingletonMutex itself, and a
    // std::mutex must not be locked twice by one thread.
    auto* manager = new HLThreadMgr(true);
    std::lock_guard<std::mutex> guard(gSingletonMutex);
    if (gSingleton != manager) {
        // Another caller made the singleton in between.
        HLThreadMgr* winner = gSingleton;
        manager->Release();
        return winner;
    }
    return manager;
}

void HLThreadMgr::DeleteSingleton()
{
    HLThreadMgr* manager;
    {
        std::lock_guard<std::mutex> guard(gSingletonMutex);
        manager = gSingleton;
        // Cleared under the lock and released after it: the destructor locks the same mutex.
        gSingleton = nullptr;
    }
    if (manager)
        manager->Release();
}

bool HLThreadMgr::IsSingleton() const
{
    std::lock_guard<std::mutex> guard(gSingletonMutex);
    return gSingleton == this;
}

// Duplicates are not looked for. A thread added twice has two entries; Find, SetState and Remove
// act on the first, so one Remove leaves the other.
void HLThreadMgr::Add(HLThread* thread, bool adopt, int32_t state)
{
    if (!thread)
        return;
    HLMutexLock lock(mutex_);
    Entry entry;
    entry.thread.Set(thread, adopt);
    entry.state = state;
    table_.Add(entry);
}

void HLThreadMgr::Remove(HLThread* thread)
{
    HLMutexLock lock(mutex_);
    table_.RemoveAt(IndexOrRaise(thread, 300));
}

int32_t HLThreadMgr::Find(HLThread* thread) const
{
    HLMutexLock lock(mutex_);
    for (int32_t i = 0; i < table_.GetCount(); ++i)
        if (table_.GetAt(i).thread.GetPtr() == thread)
            return i;
    return -1;
}

int32_t HLThreadMgr::GetCount() const
{
    HLMutexLock lock(mutex_);
    return table_.GetCount();
}

int32_t HLThreadMgr::GetRunningCount() const
{
    // Under the lock as well: the table may be reallocated by another thread's Add.
    HLMutexLock lock(mutex_);
    int32_t running = 0;
    for (int32_t i = 0; i < table_.GetCount(); ++i)
        if (table_.GetAt(i).state == 1)
            ++running;
    return running;
}

HLThread* HLThreadMgr::GetThread(int32_t index) const
{
    HLMutexLock lock(mutex_);
    if (index < 0 || index >= table_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 340);
    return table_.GetAt(index).thread.GetPtr();
}

int32_t HLThreadMgr::GetState(HLThread* thread) const
{
    HLMutexLock lock(mutex_);
    return table_.GetAt(IndexOrRaise(thread, 348)).state;
}

void HLThreadMgr::SetState(HLThread* thread, int32_t state)
{
    HLMutexLock lock(mutex_);
    table_.ElementAt(IndexOrRaise(thread, 354)).state = state;
}

void HLThreadMgr::SetValue(int32_t value)
{
    HLMutexLock lock(mutex_);
    value_ = value;
}

void HLThreadMgr::Dump(HLStream* stream) const
{
    HLMutexLock lock(mutex_);
    const int32_t count = table_.GetCount();
    int32_t running = 0;
    for (int32_t i = 0; i < count; ++i)
        if (table_.GetAt(i).state == 1)
            ++running;
    HLStreamPrintf(stream, "Threads: %d\n", count);
    HLStreamPrintf(stream, "Threads running: %d\n", running);
    for (int32_t i = 0; i < count; ++i) {
        const Entry& entry = table_.GetAt(i);
        const int32_t state = entry.state;
        // A state other than 0 or 1 prints no word: entry 2 with state 5 gives "2. name, " and is
        // not counted as running.
        const char* word = state == 0 ? "IDLE" : state == 1 ? "RUNNING" : "";
        HLString name = entry.thread.GetPtr() ? entry.thread.GetPtr()->GetName() : HLString();
        HLStreamPrintf(stream, "%d. %s, %s\n", i, name.GetCString(), word);
    }
}

// Callers hold mutex_ already and Find locks it again, which works because the mutex is
// re-entrant. They keep it while using the index, since a Remove in between would shift the
// entries.
int32_t HLThreadMgr::IndexOrRaise(HLThread* thread, int32_t line) const
{
    const int32_t index = Find(thread);
    if (index < 0)
        HLRaise(IndexError, nullptr, kSource, line);
    return index;
}
