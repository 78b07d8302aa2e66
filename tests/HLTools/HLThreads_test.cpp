/*
 * Checks the locks, semaphores, thread slots and thread ids of HLThreads with real threads, a
 * forked process and short timed waits. ErrorOf turns a raised HLError into a value whose code,
 * line and detail are compared, so the expected line numbers are part of what is tested. Tests of
 * named semaphores set XDG_RUNTIME_DIR to a scratch folder before they create a handle. Slot
 * numbers are shared by the whole process, so two are reserved through TestThreadSlots before the
 * last test uses up the rest.
 */
#include "HLTools/HLThreads.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "HLCore/HLError.h"
#include "HLCore/HLObject.h"
#include "HLIO/HLScratchFolder.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLTools/HLDebug.h"

namespace {


template <typename F>
// The error the action raised; code 0 when it raised none.
HLError ErrorOf(F action)
{
    try {
        action();
    } catch (const HLError& e) {
        return e;
    }
    return HLError();
}

void ThreadsTestSleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The process id keeps test runs at the same time apart, while calls within one process agree on
// the name.
std::string UniqueName(const char* base)
{
    return std::string(base) + std::to_string(::getpid());
}

}  // namespace

// Only a process in which nothing touched a thread slot answers -1, so the question is put to a
// fresh run of this program whatever ran here before.
TEST(HLThreads, FreeThreadSlotsBeforeAnyUseAnswersMinusOne)
{
    // The threadsafe style starts the program anew for the child; a plain fork would inherit the
    // slots that earlier tests touched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(HLFreeThreadSlots() == -1 ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(HLThreads, GuardsOnNullHandlesDoNothing)
{
    HLMutexLock mutex(nullptr);
    // Raising is requested and the wait is 0, yet a null handle counts neither as a timeout nor as
    // held. The destructors run on null as well.
    HLSemaphoreLock semaphore(nullptr, 0, true);
    HLNamedSemaphoreLock named(nullptr, 0, true);
    EXPECT_FALSE(semaphore.IsHeld());
    EXPECT_FALSE(named.IsHeld());
}

TEST(HLThreads, MutexIsReentrantAndExcludesOtherThreads)
{
    HLHandle mutex = HLCreateMutex();
    std::atomic<bool> entered{false};
    // Declared outside the block because it can be joined only after both guards have let go; a
    // join inside would wait forever.
    std::thread other;
    {
        HLMutexLock outer(mutex);
        HLMutexLock inner(mutex);  // the owner takes it again without blocking
        other = std::thread([&] {
            HLMutexLock lock(mutex);
            entered = true;
        });
        // Gives the other thread time to reach its lock. A slow start weakens the check but cannot
        // make it fail.
        ThreadsTestSleep(50);
        EXPECT_FALSE(entered.load());
        inner.Unlock();
        ThreadsTestSleep(20);
        EXPECT_FALSE(entered.load()) << "one release of two takes must keep the mutex";
        // Back to two takes, so both destructors have to release before the join below can return.
        inner.Relock();
    }
    other.join();
    EXPECT_TRUE(entered.load());
    HLCloseHandle(mutex);
}

TEST(HLThreads, SpinLockKeepsCountsExact)
{
    static int32_t lockWord;
    static int64_t counter;
    lockWord = 0;
    counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50000; ++i) {
                // Odd turns pass true and even turns false, so both settings compete for the same
                // word.
                HLSpinLock lock(&lockWord, (i & 1) != 0);
                ++counter;
            }
        });
    for (auto& t : threads)
        t.join();
    // 4 threads times 50000 turns. The increment is not atomic, so two threads inside the lock at
    // once could lose a count.
    EXPECT_EQ(counter, 200000);
    EXPECT_EQ(lockWord, 0);
}

TEST(HLThreads, SemaphoreWaitsAndCounts)
{
    HLHandle semaphore = HLCreateSemaphore(0);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_FALSE(HLWaitSemaphore(semaphore, 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HLWaitSemaphore(semaphore, 60));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(55));
    // Two releases raise the count from 0 to 2. The endless wait takes it to 1 and the zero wait
    // to 0, so the last wait has nothing to take until the releaser thread acts.
    HLReleaseSemaphore(semaphore);
    HLReleaseSemaphore(semaphore);
    EXPECT_EQ(HLGetSemaphoreCount(semaphore), 2);
    EXPECT_EQ(HLGetSemaphoreCount(semaphore), 2);  // the query leaves the count as it was
    EXPECT_TRUE(HLWaitSemaphore(semaphore, -1));
    EXPECT_EQ(HLGetSemaphoreCount(semaphore), 1);

    // A release from another thread wakes a waiter without limit.
    EXPECT_TRUE(HLWaitSemaphore(semaphore, 0));
    std::thread releaser([semaphore] {
        ThreadsTestSleep(30);
        HLReleaseSemaphore(semaphore);
    });
    EXPECT_TRUE(HLWaitSemaphore(semaphore, -1));
    releaser.join();
    HLCloseSemaphore(semaphore);
}

TEST(HLThreads, CountQueryOfAFullSemaphoreRaisesSystemError)
{
    HLHandle semaphore = HLCreateSemaphore(kHLSemaphoreMaximum);
    // At the maximum the count cannot be read: the query raises, with a detail that names
    // ReleaseSemaphore. A start count one higher gives a null handle.
    HLError e = ErrorOf([&] { HLGetSemaphoreCount(semaphore); });
    EXPECT_EQ(e.GetCode(), SystemError);
    EXPECT_STREQ(e.GetDetail(), "System error: 298 ReleaseSemaphore");
    EXPECT_EQ(HLCreateSemaphore(kHLSemaphoreMaximum + 1), nullptr);
    HLCloseSemaphore(semaphore);
}

TEST(HLThreads, GuardTimeouts)
{
    HLHandle semaphore = HLCreateSemaphore(0);
    // The third argument chooses what a timeout does: true raises from the constructor, so no
    // destructor runs; false leaves a guard that is not held.
    HLError e = ErrorOf([&] { HLSemaphoreLock guard(semaphore, 10, true); });
    EXPECT_EQ(e.GetCode(), Timeout);
    EXPECT_EQ(e.GetLine(), 1167);
    EXPECT_STREQ(e.GetFile(), "Threads");
    {
        HLSemaphoreLock guard(semaphore, 10, false);
        EXPECT_FALSE(guard.IsHeld());
    }
    EXPECT_EQ(HLGetSemaphoreCount(semaphore), 0) << "a guard that timed out must not release";
    HLReleaseSemaphore(semaphore);
    {
        HLSemaphoreLock guard(semaphore, 10, true);
        EXPECT_TRUE(guard.IsHeld());
        EXPECT_EQ(HLGetSemaphoreCount(semaphore), 0);
        guard.Unlock();
        EXPECT_EQ(HLGetSemaphoreCount(semaphore), 1);
    }
    EXPECT_EQ(HLGetSemaphoreCount(semaphore), 1) << "an unlocked guard releases only once";
    HLCloseSemaphore(semaphore);

    CaptureDebugOutput capture;
    // The channel decides which line reports the timeout: 1182 when it is always on, 1189 for -1
    // and for always off.
    struct Case
    {
        int32_t channel;
        int32_t line;
    } cases[] = {{-1, 1189}, {kHLDebugChannelAlwaysOff, 1189}, {kHLDebugChannelAlwaysOn, 1182}};
    for (const Case& c : cases) {
        // This form takes a start count instead of a handle. With 0 the 5 ms run out; with 1, as
        // below, the guard holds at once.
        HLError own = ErrorOf([&] { HLSemaphoreLock guard(0, 5, true, c.channel); });
        EXPECT_EQ(own.GetCode(), Timeout);
        EXPECT_EQ(own.GetLine(), c.line);
    }
    EXPECT_TRUE(capture.lines.empty()) << "the unnamed guard writes no messages";
    HLSemaphoreLock own(1, 5, true, -1);
    EXPECT_TRUE(own.IsHeld());
}

TEST(HLThreads, NamedSemaphoresShareTheirCountByName)
{
    HLScratchFolder scratch;
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    std::string name = UniqueName("HLTestShared");
    HLHandle first = HLCreateNamedSemaphore(name.c_str(), 1);
    HLHandle second = HLCreateNamedSemaphore(name.c_str(), 5);  // opens: the count stays 1
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HLGetNamedSemaphoreCount(second), 1);
    // The one count moves between the handles: taken through first, missing for second, given back
    // through second and seen again through first.
    EXPECT_TRUE(HLWaitNamedSemaphore(first, 0));
    EXPECT_FALSE(HLWaitNamedSemaphore(second, 0));
    HLReleaseNamedSemaphore(second);
    EXPECT_EQ(HLGetNamedSemaphoreCount(first), 1);
    HLCloseNamedSemaphore(first);
    HLCloseNamedSemaphore(second);

    HLHandle fresh = HLCreateNamedSemaphore(name.c_str(), 0);  // the last close ended the old one
    EXPECT_EQ(HLGetNamedSemaphoreCount(fresh), 0);
    HLError e = ErrorOf([&] { HLNamedSemaphoreLock guard(fresh, 5, true); });
    EXPECT_EQ(e.GetLine(), 1218);
    e = ErrorOf([&] { HLNamedSemaphoreLock guard(name.c_str(), 0, 5, true, -1); });
    EXPECT_EQ(e.GetLine(), 1240);
    HLCloseNamedSemaphore(fresh);
}

TEST(HLThreads, NamedGuardReportsItsWaitOnAnOpenChannel)
{
    HLScratchFolder scratch;
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    std::string name = UniqueName("HLTestTraced");
    HLHandle semaphore = HLCreateNamedSemaphore(name.c_str(), 1);
    CaptureDebugOutput capture;
    {
        HLNamedSemaphoreLock free(name.c_str(), 1, 100, true, kHLDebugChannelAlwaysOn);
        EXPECT_TRUE(free.IsHeld());
    }
    EXPECT_TRUE(capture.lines.empty()) << "a free semaphore is taken without messages";

    ASSERT_TRUE(HLWaitNamedSemaphore(semaphore, 0));
    std::thread releaser([semaphore] {
        ThreadsTestSleep(50);
        HLReleaseNamedSemaphore(semaphore);
    });
    {
        HLNamedSemaphoreLock guard(name.c_str(), 1, 2000, true, kHLDebugChannelAlwaysOn);
        EXPECT_TRUE(guard.IsHeld());
    }
    releaser.join();
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], "waiting for semaphore: " + name + "\n");
    EXPECT_EQ(capture.lines[1], "waiting complete for semaphore: " + name + "\n");

    capture.lines.clear();
    // The guard gave its count back, so 1 is free again; taking it here makes the next two guards
    // time out.
    ASSERT_TRUE(HLWaitNamedSemaphore(semaphore, 0));
    HLError e = ErrorOf([&] { HLNamedSemaphoreLock guard(name.c_str(), 1, 10, true, kHLDebugChannelAlwaysOn); });
    EXPECT_EQ(e.GetLine(), 1233);
    ASSERT_EQ(capture.lines.size(), 1u) << "a raising guard does not report completion";
    {
        HLNamedSemaphoreLock guard(name.c_str(), 1, 10, false, kHLDebugChannelAlwaysOff);
        EXPECT_FALSE(guard.IsHeld());
    }
    EXPECT_EQ(capture.lines.size(), 1u) << "a channel that is off writes nothing";
    EXPECT_EQ(HLGetNamedSemaphoreCount(semaphore), 0);
    HLReleaseNamedSemaphore(semaphore);
    HLCloseNamedSemaphore(semaphore);
}

TEST(HLThreads, NamedSemaphoreExcludesOtherProcessesUntilTheHolderDies)
{
    HLScratchFolder scratch;
    scratch.SetEnv("XDG_RUNTIME_DIR", scratch.Path());
    std::string name = UniqueName("HLTestCross");
    std::string marker = scratch.Path("child-holds");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which skips destructors and exit handlers, so it does not
    // tear down its copies of the parent's test objects or run further tests.
    if (child == 0) {
        HLHandle held = HLCreateNamedSemaphore(name.c_str(), 1);
        if (!held || !HLWaitNamedSemaphore(held, 0))
            ::_exit(1);
        // Written after the take, so the parent polling for the marker goes on while the count is
        // held.
        scratch.Write("child-holds", "1");
        ::usleep(400 * 1000);
        ::_exit(0);  // dies holding its count
    }
    while (!HLScratchFolder::Exists(marker))
        ThreadsTestSleep(5);
    HLHandle semaphore = HLCreateNamedSemaphore(name.c_str(), 1);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_FALSE(HLWaitNamedSemaphore(semaphore, 50)) << "the other process holds the lock file";
    // The count is this process's own: it reads 1 although the child has taken one, and the child
    // shows only in the failed wait.
    EXPECT_EQ(HLGetNamedSemaphoreCount(semaphore), 1) << "a timed-out wait gives its count back";
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HLWaitNamedSemaphore(semaphore, 5000));
    // The child exits after about 400 ms without a release, so success within 3 s means that its
    // death freed the semaphore.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HLReleaseNamedSemaphore(semaphore);
    HLCloseNamedSemaphore(semaphore);
}

namespace {

// Makes the release of the last reference visible by adding one to the test's counter, which has
// to outlive the object.
class Counted : public HLObject
{
public:
    explicit Counted(int* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// Slot numbers are handed out once per process and never come back, so the slots the tests use
// are taken once, before the test that takes all the others, whichever of them runs first.
struct ThreadSlotsOfTheTests
{
    int32_t first = HLAllocThreadSlot();
    int32_t second = HLAllocThreadSlot();
};

const ThreadSlotsOfTheTests& TestThreadSlots()
{
    // Both numbers are taken at the first call; later calls, also from a repeated test, return the
    // same two.
    static const ThreadSlotsOfTheTests slots;
    return slots;
}

}  // namespace

TEST(HLThreads, ThreadSlotsHoldOneReferencePerThread)
{
    const int32_t slot = TestThreadSlots().first;
    EXPECT_GE(slot, 0);
    EXPECT_NE(TestThreadSlots().second, slot);
    int destroyed = 0;
    auto* first = new Counted(&destroyed);
    auto* second = new Counted(&destroyed);
    HLSetThreadSlot(slot, first);  // the slot takes over the creator's reference
    EXPECT_EQ(HLGetThreadSlot(slot), first);
    HLSetThreadSlot(slot, second);
    EXPECT_EQ(destroyed, 1) << "replacing releases the first object once";
    EXPECT_EQ(HLGetThreadSlot(slot), second);

    HLObject* seenElsewhere = second;
    std::thread([&] {
        seenElsewhere = HLGetThreadSlot(slot);
        HLFreeThreadSlots();
    }).join();
    EXPECT_EQ(seenElsewhere, nullptr);

    // 0, not -1, because slots have been used; it stays 0 when nothing is left to free. The second
    // destruction is that of the object still in the slot.
    EXPECT_EQ(HLFreeThreadSlots(), 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(HLGetThreadSlot(slot), nullptr);
    EXPECT_EQ(HLFreeThreadSlots(), 0);
}

TEST(HLThreads, SlotNumbersOutsideTheTableRaiseIndexError)
{
    struct Case
    {
        int32_t slot;
        bool set;
        int32_t line;
    } cases[] = {{100, true, 980}, {100, false, 991}, {-1, true, 980}, {-1, false, 991}, {INT32_MIN, false, 991}};
    for (const Case& c : cases) {
        HLError e = ErrorOf([&] {
            if (c.set)
                HLSetThreadSlot(c.slot, nullptr);
            else
                HLGetThreadSlot(c.slot);
        });
        EXPECT_EQ(e.GetCode(), IndexError) << c.slot;
        EXPECT_EQ(e.GetLine(), c.line) << c.slot;
    }
    HLFreeThreadSlots();
}

TEST(HLThreads, ThreadIdsDifferBetweenThreads)
{
    uint64_t here = HLGetCurrentThreadID();
    uint64_t there = 0;
    std::thread([&] { there = HLGetCurrentThreadID(); }).join();
    EXPECT_NE(here, 0u);
    EXPECT_NE(there, 0u);
    EXPECT_NE(here, there);
}

// Hands out the remaining slot numbers for good; once they are gone, every request raises.
TEST(HLThreads, ZzTheHundredFirstSlotRaisesBufferTooSmall)
{
    // Remembers across repeated runs in one process that the slots are gone: then the first
    // request raises and last stays -1.
    static bool exhausted = false;
    // Takes the two shared slots first; after the loop there would be none left for the other
    // tests.
    TestThreadSlots();
    int32_t last = -1;
    HLError e = ErrorOf([&] {
        // One request more than there are slots, so the loop raises whatever was taken before.
        // With 100 slots and two reserved, 2 to 99 are handed out and the next request raises,
        // leaving last at 99.
        for (int i = 0; i <= kHLThreadSlotCount; ++i)
            last = HLAllocThreadSlot();
    });
    EXPECT_EQ(last, exhausted ? -1 : kHLThreadSlotCount - 1);
    EXPECT_EQ(e.GetCode(), BufferTooSmall);
    EXPECT_EQ(e.GetLine(), 972);
    exhausted = true;
}
