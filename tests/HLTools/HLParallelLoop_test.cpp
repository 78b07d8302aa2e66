#include "HLTools/HLParallelLoop.h"

#include <gtest/gtest.h>

#include "HLTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

namespace {

using ParallelLoopClock = std::chrono::steady_clock;

// Records every report with its time and thread; from abortAt on it raises the abort code.
class ParallelLoopProgress : public HLProgress
{
public:
    explicit ParallelLoopProgress(double abortAt = 2.0) : abortAt_(abortAt) {}
    void SetProgress(double fraction) override
    {
        fractions.push_back(fraction);
        times.push_back(ParallelLoopClock::now());
        threads.insert(std::this_thread::get_id());
        if (fraction >= abortAt_) {
            abortTime = ParallelLoopClock::now();
            HLRaise(56, nullptr, "test", 1);
        }
    }

    std::vector<double> fractions;
    std::vector<ParallelLoopClock::time_point> times;
    std::set<std::thread::id> threads;
    ParallelLoopClock::time_point abortTime;

private:
    double abortAt_;
};

// Ends the test program with the message when the test is still running after a minute: a
// loop that waits for ever would otherwise hang the run.
class ParallelLoopWatchdog
{
public:
    explicit ParallelLoopWatchdog(const char* message)
        : thread_([this, message] {
              const auto until = ParallelLoopClock::now() + std::chrono::seconds(60);
              while (!finished_.load() && ParallelLoopClock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (!finished_.load()) {
                  std::fprintf(stderr, "%s\n", message);
                  std::_Exit(3);
              }
          })
    {
    }
    ~ParallelLoopWatchdog()
    {
        finished_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace

TEST(HLParallelLoop, WorkerCountFollowsTheEnvironment)
{
    const int32_t cores = std::clamp(HLGetCPUCount(), 1, kHLMaxWorkers);
    struct Case
    {
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {{"1", 1}, {"3", 3}, {"16", 16}, {"40", kHLMaxWorkers}, {"0", cores},
                          {"-2", cores}, {"two", cores}, {"4x", cores}, {"", cores}};
    for (const Case& c : cases) {
        HLScopedEnv threads("HL_THREADS", c.value);
        EXPECT_EQ(HLGetWorkerCount(), c.expected) << "HL_THREADS=" << c.value;
    }
}

TEST(HLParallelLoop, EveryIndexRunsOnceOnItsWorkersThread)
{
    for (int32_t workers : {1, 2, 3, 8, 16}) {
        for (int32_t count : {0, 1, 5, 1000}) {
            std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
            // Each worker's own slot is written without a lock: a worker belongs to one thread.
            std::vector<std::thread::id> owner(kHLMaxWorkers);
            std::vector<int32_t> perWorker(kHLMaxWorkers, 0);
            std::atomic<bool> foreign{false};
            HLParallelFor(
                count, workers,
                [&](int32_t worker, int32_t index) {
                    if (worker < 0 || worker >= workers || index < 0 || index >= count) {
                        foreign = true;
                        return;
                    }
                    if (perWorker[worker]++ == 0)
                        owner[worker] = std::this_thread::get_id();
                    else if (owner[worker] != std::this_thread::get_id())
                        foreign = true;
                    ++runs[index];
                },
                nullptr);
            EXPECT_FALSE(foreign) << workers << " workers, " << count << " indices";
            EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int32_t>& r) { return r == 1; }))
                << workers << " workers, " << count << " indices";
            int32_t total = 0;
            for (int32_t n : perWorker)
                total += n;
            EXPECT_EQ(total, count);
        }
    }
}

TEST(HLParallelLoop, OneWorkerRunsInOrderOnTheCallingThread)
{
    std::vector<int32_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    HLParallelFor(
        50, 1,
        [&](int32_t worker, int32_t index) {
            elsewhere = elsewhere || worker != 0 || std::this_thread::get_id() != caller;
            order.push_back(index);
        },
        nullptr);
    EXPECT_FALSE(elsewhere);
    ASSERT_EQ(order.size(), 50u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(HLParallelLoop, ALoopInsideAWorkersBodyRunsOnThatWorker)
{
    std::mutex mutex;
    std::vector<int32_t> strays;  // outer indices whose inner loop left the worker's thread
    HLParallelFor(
        8, 4,
        [&](int32_t, int32_t outer) {
            const std::thread::id own = std::this_thread::get_id();
            int32_t next = 0;
            bool stray = false;
            HLParallelFor(
                20, 4,
                [&](int32_t worker, int32_t index) {
                    stray = stray || worker != 0 || index != next || std::this_thread::get_id() != own;
                    ++next;
                },
                nullptr);
            if (stray || next != 20) {
                std::lock_guard<std::mutex> guard(mutex);
                strays.push_back(outer);
            }
        },
        nullptr);
    EXPECT_TRUE(strays.empty());
}

TEST(HLParallelLoop, TheCallingThreadReportsRisingProgressAtLeastEveryFifthOfASecond)
{
    ParallelLoopProgress progress;
    HLParallelFor(
        800, 4, [](int32_t, int32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(4)); }, &progress);
    ASSERT_GE(progress.fractions.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
    EXPECT_LE(progress.fractions.back(), 1.0);
    EXPECT_EQ(progress.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    for (size_t i = 1; i < progress.times.size(); ++i)
        EXPECT_LE(progress.times[i] - progress.times[i - 1], std::chrono::milliseconds(200)) << "report " << i;
}

TEST(HLParallelLoop, AnAbortStopsEveryWorkerAndIsRaised)
{
    ParallelLoopProgress progress(0.3);
    std::atomic<int32_t> ran{0};
    const HLError error = Raised([&] {
        HLParallelFor(
            4000, 8,
            [&](int32_t, int32_t) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ++ran;
            },
            &progress);
    });
    const ParallelLoopClock::time_point returned = ParallelLoopClock::now();
    EXPECT_EQ(error.GetCode(), 56);
    EXPECT_LE(returned - progress.abortTime, std::chrono::milliseconds(500));
    EXPECT_GE(ran.load(), 4000 * 3 / 10);
    EXPECT_LT(ran.load(), 4000);
    // Nothing runs once the loop has returned.
    const int32_t after = ran.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), after);
}

TEST(HLParallelLoop, ABodysFailureIsRaisedAfterAllWorkersEnded)
{
    std::atomic<int32_t> running{0};
    const HLError error = Raised([&] {
        HLParallelFor(
            2000, 6,
            [&](int32_t, int32_t index) {
                ++running;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                if (index == 700)
                    HLRaise(7, nullptr, "test", index);
            },
            nullptr);
    });
    EXPECT_EQ(error.GetCode(), 7);
    EXPECT_EQ(running.load(), 0);
}

// The calling thread takes indices as worker 0 (and only as worker 0), with a progress or
// without, and reports the progress itself. A loop its body starts runs on it.
TEST(HLParallelLoop, TheCallingThreadWorksAsWorkerZeroAndReportsTheProgress)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (const bool reported : {false, true}) {
        ParallelLoopProgress progress;
        std::atomic<int32_t> onCaller{0}, zeroElsewhere{0}, strays{0};
        HLParallelFor(
            400, 4,
            [&](int32_t worker, int32_t) {
                const bool here = std::this_thread::get_id() == caller;
                if (here) {
                    ++onCaller;
                    int32_t next = 0;
                    HLParallelFor(
                        10, 4,
                        [&](int32_t inner, int32_t index) {
                            if (inner != 0 || index != next++ || std::this_thread::get_id() != caller)
                                ++strays;
                        },
                        nullptr);
                    if (next != 10)
                        ++strays;
                }
                if (here != (worker == 0))
                    ++zeroElsewhere;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            },
            reported ? &progress : nullptr);
        EXPECT_GT(onCaller.load(), 0);
        EXPECT_EQ(zeroElsewhere.load(), 0);
        EXPECT_EQ(strays.load(), 0);
        for (const std::thread::id& thread : progress.threads)
            EXPECT_EQ(thread, caller);
    }
}

// A body's failure on the calling thread's share is raised, once every worker has ended.
TEST(HLParallelLoop, AFailureOnTheCallingThreadIsRaisedAfterTheWorkersEnded)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int32_t> running{0};
    std::atomic<bool> raised{false};
    const HLError error = Raised([&] {
        HLParallelFor(
            2000, 4,
            [&](int32_t, int32_t) {
                ++running;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                if (std::this_thread::get_id() == caller && !raised.exchange(true))
                    HLRaise(9, nullptr, "test", 1);
            },
            nullptr);
    });
    EXPECT_TRUE(raised.load());
    EXPECT_EQ(error.GetCode(), 9);
    EXPECT_EQ(running.load(), 0);
}

// Workers keep caches of their own: a block a worker releases goes to that worker's cache, never
// to the process-wide one the calling thread uses.
TEST(HLParallelLoop, WorkersReleaseIntoCachesOfTheirOwn)
{
    const std::thread::id caller = std::this_thread::get_id();
    // A size no other code of the test uses, so a slot of that size holds one of these blocks.
    constexpr int32_t kDim = 41;
    gHLVectorValueCache->Clear();
    std::atomic<int32_t> withoutOwn{0}, onWorkers{0};
    HLParallelFor(
        64, 4,
        [&](int32_t, int32_t) {
            if (std::this_thread::get_id() == caller) {
                // Leaves indices to the workers however late they wake.
                const auto until = ParallelLoopClock::now() + std::chrono::seconds(5);
                while (onWorkers.load() == 0 && ParallelLoopClock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return;
            }
            ++onWorkers;
            if (!tHLThreadCaches)
                ++withoutOwn;
            double* block = HLVectorValueCache().Alloc(kDim);
            block[0] = 2;
            HLVectorValueCache().Free(block, kDim);
        },
        nullptr);
    EXPECT_GT(onWorkers.load(), 0);
    EXPECT_EQ(withoutOwn.load(), 0);
    for (int32_t i = 0; i < gHLVectorValueCache->GetSlotCount(); ++i)
        EXPECT_NE(gHLVectorValueCache->GetSlotSize(i), static_cast<uint32_t>(kDim)) << "slot " << i;
    EXPECT_EQ(tHLThreadCaches, nullptr);
    // The calling thread itself still releases into the process-wide cache.
    HLVectorValueCache().Free(HLVectorValueCache().Alloc(kDim), kDim);
    bool cached = false;
    for (int32_t i = 0; i < gHLVectorValueCache->GetSlotCount(); ++i)
        cached = cached || gHLVectorValueCache->GetSlotSize(i) == static_cast<uint32_t>(kDim);
    EXPECT_TRUE(cached);
}

// Kept threads watch for their next loop a short while before they sleep. Loops handed to them
// at once, within that while and long after it (asleep) all run every index once on the pool's
// threads, give the serial sums, and an abort among them still ends the loop: a lost wake-up
// would leave a loop waiting for ever, which the watchdog turns into a failure.
TEST(HLParallelLoop, KeptThreadsTakeLoopsWhetherWatchingOrAsleep)
{
    ParallelLoopWatchdog watchdog("a loop never ended: a kept thread missed its wake-up");
    const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(50),
                                              std::chrono::microseconds(400), std::chrono::microseconds(3000),
                                              std::chrono::microseconds(20000)};
    constexpr int32_t kCount = 3000;
    std::vector<double> expected(kCount);
    for (int32_t i = 0; i < kCount; ++i)
        expected[static_cast<size_t>(i)] = std::sqrt(static_cast<double>(i)) * 3 + i;
    std::set<std::thread::id> threads;
    std::mutex mutex;
    int32_t round = 0;
    for (int32_t repeat = 0; repeat < 6; ++repeat) {
        for (const std::chrono::microseconds gap : gaps) {
            std::this_thread::sleep_for(gap);
            std::vector<double> values(kCount, -1);
            std::vector<std::atomic<int32_t>> runs(kCount);
            HLParallelFor(
                kCount, 8,
                [&](int32_t, int32_t i) {
                    values[static_cast<size_t>(i)] = std::sqrt(static_cast<double>(i)) * 3 + i;
                    ++runs[static_cast<size_t>(i)];
                    if (i % 500 == 0) {
                        {
                            std::lock_guard<std::mutex> guard(mutex);
                            threads.insert(std::this_thread::get_id());
                        }
                        // Long enough that a woken thread takes a share even on a loaded machine,
                        // where the calling thread alone could otherwise end the loop.
                        std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                },
                nullptr);
            int32_t wrong = 0;
            for (int32_t i = 0; i < kCount; ++i)
                wrong += runs[static_cast<size_t>(i)].load() != 1 || values[static_cast<size_t>(i)] != expected[static_cast<size_t>(i)];
            EXPECT_EQ(wrong, 0) << "round " << round;
            // Every other round an abort from the progress, reported by the calling thread.
            if (round++ % 2 == 0) {
                ParallelLoopProgress progress(0.2);
                std::atomic<int32_t> ran{0};
                const HLError error = Raised([&] {
                    HLParallelFor(
                        2000, 8,
                        [&](int32_t, int32_t) {
                            ++ran;
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        },
                        &progress);
                });
                EXPECT_EQ(error.GetCode(), 56) << "round " << round;
                EXPECT_LT(ran.load(), 2000) << "round " << round;
            }
        }
    }
    // At least one kept thread besides the caller took part.
    EXPECT_GE(threads.size(), 2u);
}

// Loops of a few indices one right after another: the calling thread often ends a loop before
// a kept thread has even started its task, so the next loop's tasks queue behind those of
// loops that have ended. Every index of every loop still runs once, in the loop it belongs to,
// and no task is lost (the watchdog ends a loop that waits for ever).
TEST(HLParallelLoop, LoopsPostedBackToBackQueueBehindTheTasksOfEndedLoops)
{
    ParallelLoopWatchdog watchdog("a loop never ended: a queued task was lost");
    constexpr int32_t kLoops = 20000;
    std::atomic<int32_t> current{-1};
    std::atomic<int32_t> strays{0};
    int32_t wrong = 0;
    for (int32_t loop = 0; loop < kLoops; ++loop) {
        const int32_t count = 2 + loop % 7;
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
        current = loop;
        HLParallelFor(
            count, 8,
            [&](int32_t, int32_t i) {
                if (current.load() != loop)
                    ++strays;
                ++runs[static_cast<size_t>(i)];
            },
            nullptr);
        for (const std::atomic<int32_t>& r : runs)
            wrong += r.load() != 1;
    }
    // After a pause every kept thread has slept; the loops still take them.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::atomic<int32_t>> runs(4000);
    HLParallelFor(
        4000, 8, [&](int32_t, int32_t i) { ++runs[static_cast<size_t>(i)]; }, nullptr);
    for (const std::atomic<int32_t>& r : runs)
        wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(strays.load(), 0);
}

TEST(HLParallelLoop, InOrderLoopsFinishEveryIndexOnceInOrderOnTheCallingThreadAfterItsBody)
{
    for (int32_t workers : {1, 2, 8}) {
        for (int32_t count : {0, 1, 7, 200}) {
            std::vector<std::atomic<bool>> ended(static_cast<size_t>(count));
            std::vector<int32_t> finished;
            const std::thread::id caller = std::this_thread::get_id();
            bool early = false, elsewhere = false;
            HLParallelForInOrder(
                count, workers,
                [&](int32_t, int32_t index) {
                    // Uneven bodies, so later indices often end first.
                    if (index % 3 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    ended[static_cast<size_t>(index)] = true;
                },
                [&](int32_t index) {
                    elsewhere |= std::this_thread::get_id() != caller;
                    early |= !ended[static_cast<size_t>(index)];
                    finished.push_back(index);
                });
            std::vector<int32_t> expected(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                expected[static_cast<size_t>(i)] = i;
            EXPECT_EQ(finished, expected) << workers << " workers, " << count << " indices";
            EXPECT_FALSE(early) << workers << " workers, " << count << " indices";
            EXPECT_FALSE(elsewhere) << workers << " workers, " << count << " indices";
        }
    }
}

TEST(HLParallelLoop, AFailingFinishIsRaisedAndEndsTheInOrderLoop)
{
    int32_t finishes = 0;
    try {
        HLParallelForInOrder(
            100, 8, [](int32_t, int32_t) {},
            [&](int32_t index) {
                ++finishes;
                if (index == 3)
                    HLRaise(56, nullptr, "test", 1);
            });
        ADD_FAILURE() << "no failure raised";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), 56);
    }
    EXPECT_EQ(finishes, 4);
}

// The calling thread calls workers in only while what is left of a loop would outlast their
// start: once a body has shown itself to take nanoseconds, a loop of it wakes nobody after the
// kept threads have gone to sleep; a loop of long indices calls workers in, and a loop of few
// indices of milliseconds each calls every worker in at once.
TEST(HLParallelLoop, WorkersAreCalledInOnlyWhileTheLoopWouldOutlastTheirStart)
{
    ParallelLoopWatchdog watchdog("a loop never ended");
    const auto sleepingSeats = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    // Eight stores: the first loop of the body, which has not run before, calls every worker in;
    // the later ones (a preempted one aside, on a loaded machine) nobody.
    std::vector<int32_t> values(8, -1);
    int32_t calledIn = 0;
    int32_t wrong = 0;
    for (int32_t loop = 0; loop < 12; ++loop) {
        sleepingSeats();
        const int64_t before = HLCountWorkerCalls();
        HLParallelFor(
            8, 8, [&](int32_t, int32_t i) { values[static_cast<size_t>(i)] = i + loop; }, nullptr);
        if (loop > 0)
            calledIn += HLCountWorkerCalls() > before;
        for (int32_t i = 0; i < 8; ++i)
            wrong += values[static_cast<size_t>(i)] != i + loop;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(calledIn, 2);
    // Indices of 100 µs each: 40 ms of work on one thread.
    for (int32_t loop = 0; loop < 3; ++loop) {
        sleepingSeats();
        const int64_t before = HLCountWorkerCalls();
        HLParallelFor(
            400, 8, [&](int32_t, int32_t) { std::this_thread::sleep_for(std::chrono::microseconds(100)); }, nullptr);
        EXPECT_GE(HLCountWorkerCalls() - before, 1) << "loop " << loop;
    }
    // Eight indices of 2 ms.
    sleepingSeats();
    const int64_t before = HLCountWorkerCalls();
    std::atomic<int32_t> slow{0};
    HLParallelFor(
        8, 8,
        [&](int32_t, int32_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++slow;
        },
        nullptr);
    EXPECT_EQ(slow.load(), 8);
    EXPECT_EQ(HLCountWorkerCalls() - before, 7);
}
