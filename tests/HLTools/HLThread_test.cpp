/*
 * Runs small HLThread subclasses to check how failures, stop requests, waiting and reference
 * counts behave, then checks the HLThreadMgr table and its singleton. The subclasses raise, throw,
 * poll for a stop or ignore it, and atomic flags let the test follow them from its own thread.
 * Threads that are started live on the heap and are let go with Release, because the system thread
 * holds a reference of its own.
 */
#include "HLTools/HLThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "HLIO/HLBuffer.h"
#include "HLTestSupport.h"

namespace {

class RaisingThread : public HLThread
{
public:
    void Run() override { HLRaise(ArgErr, "bad", "Source/Test/HLWorker", 5); }
};

class StdThrowingThread : public HLThread
{
public:
    void Run() override { throw std::runtime_error("broken"); }
};

// Runs until asked to stop, or until released.
class PollingThread : public HLThread
{
public:
    void Run() override
    {
        // Tells the test that Run has really begun, so that a later stop meets a running loop.
        started = true;
        while (!IsStopRequested() && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
};

// Ignores stop requests until released.
class StubbornThread : public HLThread
{
public:
    // Writes through the pointer without a test, so destroyed must be set before the object goes
    // away.
    ~StubbornThread() override { *destroyed = true; }
    void Run() override
    {
        started = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool>* destroyed = nullptr;
};

class Callback : public HLThreadCallback
{
public:
    int32_t OnThreadEnd(HLThread* thread) override
    {
        seen = thread;
        // A value easy to recognise, so the test can tell that RunThread passes on the callback's
        // answer.
        return 77;
    }
    std::atomic<HLThread*> seen{nullptr};
};

// Gives up after 5000 sleeps of at least 1 ms each, so callers must still check the flag
// themselves.
void WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(HLThread, FailuresOfRunBecomeTheLastError)
{
    auto* thread = new RaisingThread();
    thread->Start();
    thread->Wait(-1);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->GetError().GetCode(), ArgErr);
    EXPECT_STREQ(thread->GetError().GetDetail(), "bad");
    // It can be started again, and fails the same way.
    thread->Start();
    thread->Wait(-1);
    EXPECT_EQ(thread->GetError().GetCode(), ArgErr);
    thread->Release();

    // Wait returns once Run has ended; the system thread may still hold its reference, so a
    // started thread lives on the heap and is released, never destroyed under its routine.
    auto* other = new StdThrowingThread();
    other->Start();
    other->Wait(-1);
    // An exception from outside the library becomes UnexpectedErr, with its what() text as the
    // detail.
    EXPECT_EQ(other->GetError().GetCode(), UnexpectedErr);
    EXPECT_STREQ(other->GetError().GetDetail(), "broken");
    other->Release();
}

TEST(HLThread, WaitOnAnIdleThreadReturnsAtOnce)
{
    // It is never started, so no system thread refers to it and it may live on the stack.
    PollingThread thread;
    auto start = std::chrono::steady_clock::now();
    thread.Wait(-1);
    thread.Terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Terminate on an idle thread records no Cancel.
    EXPECT_EQ(thread.GetError().GetCode(), NoErr);
}

TEST(HLThread, TerminateStopsARunningThreadWithCancel)
{
    auto* thread = new PollingThread();
    thread->Start();
    WaitFor(thread->started);
    EXPECT_TRUE(thread->IsRunning());
    thread->Wait(10);  // times out, the thread goes on
    EXPECT_TRUE(thread->IsRunning());
    // The polling loop sees the stop request and Run returns normally; the error is Cancel all the
    // same.
    thread->Terminate();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->GetError().GetCode(), Cancel);
    thread->Release();
}

TEST(HLThread, ThreadThatIgnoresTheStopFinishesOnItsOwn)
{
    std::atomic<bool> destroyed{false};
    auto* thread = new StubbornThread();
    thread->destroyed = &destroyed;
    thread->Start();
    WaitFor(thread->started);
    auto start = std::chrono::steady_clock::now();
    thread->Terminate();
    // Run ignores the request, so Terminate has to spend about two seconds waiting before it gives
    // up and returns.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    EXPECT_EQ(thread->GetError().GetCode(), Cancel);
    // The caller lets go; the system thread still holds its own reference.
    std::atomic<bool>& release = thread->release;
    thread->Release();
    EXPECT_FALSE(destroyed);
    // Lets Run end, upon which the last reference goes and the destructor sets the flag. The wait
    // also keeps the local flag alive until that write has happened.
    release = true;
    WaitFor(destroyed);
    EXPECT_TRUE(destroyed);
}

TEST(HLThread, CallbackAnswersForTheThread)
{
    // The callback runs after the thread has stopped running, so Wait no longer waits for the
    // system thread: the object lives on the heap, kept by the system thread's own reference
    // until its routine has ended.
    auto* thread = new PollingThread();
    Callback callback;
    thread->SetCallback(&callback);
    // Set before Start, so Run leaves its loop at once and the callback follows directly.
    thread->release = true;
    thread->Start();
    for (int i = 0; i < 5000 && !callback.seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread->Wait(-1);
    EXPECT_EQ(callback.seen, thread);
    // Called directly, RunThread works on the test's own thread; release is still set, so it does
    // not block.
    EXPECT_EQ(thread->RunThread(), 77);
    EXPECT_TRUE(thread->DynamicCast("HLThread") != nullptr);
    EXPECT_STREQ(thread->GetClassName(), "HLThread");
    thread->Release();
}

TEST(HLThreadMgr, TableStatesAndDump)
{
    HLThreadMgr manager;
    auto* a = new PollingThread();
    auto* b = new PollingThread();
    a->SetName("A");
    b->SetName("B");
    // With true the manager takes over the caller's reference and the count stays at 1; with false
    // it adds its own, giving 2. That is why only b is released at the end.
    manager.Add(a, true, 1);
    EXPECT_EQ(a->GetRefCount(), 1);
    manager.Add(b, false, 0);
    EXPECT_EQ(b->GetRefCount(), 2);
    // A null thread is ignored and gets no place in the table.
    manager.Add(nullptr, false, 0);
    EXPECT_EQ(manager.GetCount(), 2);
    // The count follows the state given to Add, not the thread itself: a was never started, yet it
    // is listed as running.
    EXPECT_EQ(manager.GetRunningCount(), 1);

    HLBuffer buffer;
    manager.Dump(&buffer);
    EXPECT_EQ(HLString(reinterpret_cast<const char*>(buffer.GetData()), static_cast<int32_t>(buffer.GetSize())),
              HLString("Threads: 2\nThreads running: 1\n0. A, RUNNING\n1. B, IDLE\n"));

    PollingThread stranger;
    // Find answers -1 for an unknown thread, while Remove and GetState raise.
    EXPECT_EQ(manager.Find(&stranger), -1);
    EXPECT_THROW(manager.Remove(&stranger), HLError);
    EXPECT_THROW(manager.GetState(&stranger), HLError);
    EXPECT_THROW(manager.GetThread(2), HLError);
    manager.SetState(b, 7);
    EXPECT_EQ(manager.GetState(b), 7);
    EXPECT_EQ(manager.GetThread(1), b);
    manager.Remove(b);
    // Removing b drops the manager's reference, from 2 to 1, and leaves the caller's own.
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(manager.Find(a), 0);
    manager.SetValue(5);
    EXPECT_EQ(manager.GetValue(), 5);
    b->Release();
}

TEST(HLThreadMgr, Singleton)
{
    HLThreadMgr* manager = HLThreadMgr::Get();
    EXPECT_EQ(HLThreadMgr::Get(), manager);
    EXPECT_TRUE(manager->IsSingleton());
    // A manager built directly is not the singleton, even while one exists.
    HLThreadMgr other(true);
    EXPECT_FALSE(other.IsSingleton());
    HLThreadMgr::DeleteSingleton();
    // Get creates a new manager after the deletion. The addresses are not compared, since the new
    // object may be placed where the old one was.
    HLThreadMgr* fresh = HLThreadMgr::Get();
    EXPECT_TRUE(fresh->IsSingleton());
    HLThreadMgr::DeleteSingleton();
}
