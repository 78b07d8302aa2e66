#include "HLTools/HLParallelLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "HLCore/HLMemoryCache.h"
#include "HLSystem/HLSystem.h"
#include "HLTools/HLThreads.h"
#include "HLIO/HLProgress.h"

namespace HLParallelLoopLocal {

// Milliseconds between two progress reports; the host sees its abort answered within this.
constexpr uint32_t kReportInterval = 100;
// Indices a worker takes at once: small enough to balance uneven iterations, large enough that
// the shared counter is rarely touched.
constexpr int32_t kChunksPerWorker = 64;
// How long the calling thread works on a loop before its own pace tells what is left of it.
constexpr auto kMeasureTime = std::chrono::microseconds(10);

// The counters that every worker writes sit on cache lines of their own, apart from the stop
// flag that every worker reads after each index.
struct LoopState
{
    alignas(64) std::atomic<int32_t> next{0};
    alignas(64) std::atomic<int32_t> done{0};
    // The time the workers past the calling thread spent on their shares, and the number of
    // indices they ran, each added before the share's last chunk counts as done.
    std::atomic<int64_t> workerNanoseconds{0};
    std::atomic<int32_t> workerIndices{0};
    alignas(64) std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    // Changed under mutex only; atomic so the calling thread can watch it without the lock.
    std::atomic<int32_t> running{0};
    int32_t failedIndex = -1;
    std::exception_ptr failure;
};

// Set on a loop's worker threads: a loop a body starts runs on its worker, not on threads of its own.
thread_local bool tLoopWorker = false;

// The workers called into loops so far.
std::atomic<int64_t> gWorkerCalls{0};

// Takes chunks of indices for the worker until none is left or the loop stops; a failure is
// kept (the lowest index's) and stops the loop.
// before is called before the worker takes a chunk (where the calling thread calls in more
// workers), between after every index the worker ends (the calling thread's progress report),
// last with the number of indices the worker ran once it finds none left, before its last
// chunk counts as done (the next chunk is taken before the last one counts).
template <typename Before, typename Between, typename Last>
void RunShare(LoopState& state, int32_t worker, int32_t count, int32_t chunk,
              const std::function<void(int32_t, int32_t)>& body, const Before& before, const Between& between,
              const Last& last)
{
    int32_t index = -1;
    int32_t ran = 0;
    try {
        if (state.stop.load(std::memory_order_relaxed))
            return;
        before();
        int32_t begin = state.next.fetch_add(chunk, std::memory_order_relaxed);
        while (begin < count) {
            const int32_t end = std::min(count, begin + chunk);
            for (index = begin; index < end && !state.stop.load(std::memory_order_relaxed); ++index) {
                body(worker, index);
                between(index - begin + 1);
            }
            const int32_t done = index - begin;
            ran += done;
            const bool stopped = state.stop.load(std::memory_order_relaxed);
            if (!stopped) {
                before();
                begin = state.next.fetch_add(chunk, std::memory_order_relaxed);
            }
            if (stopped || begin >= count)
                last(ran);
            // Released: a caller that sees every index done sees what their bodies wrote.
            state.done.fetch_add(done, std::memory_order_release);
            if (stopped)
                break;
        }
    } catch (...) {
        std::lock_guard<std::mutex> guard(state.mutex);
        if (state.failedIndex < 0 || index < state.failedIndex) {
            state.failedIndex = index;
            state.failure = std::current_exception();
        }
        state.stop = true;
    }
}

void RunWorker(LoopState& state, int32_t worker, int32_t count, int32_t chunk,
               const std::function<void(int32_t, int32_t)>& body)
{
    tLoopWorker = true;
    {
        // A thread started for this loop alone keeps caches of its own while it runs.
        std::unique_ptr<HLThreadCacheScope> caches;
        if (!tHLThreadCaches)
            caches = std::make_unique<HLThreadCacheScope>();
        const auto start = std::chrono::steady_clock::now();
        RunShare(state, worker, count, chunk, body, [] {}, [](int32_t) {}, [&](int32_t indices) {
            if (indices == 0)
                return;
            state.workerNanoseconds.fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(),
                std::memory_order_relaxed);
            state.workerIndices.fetch_add(indices, std::memory_order_relaxed);
        });
    }
    // Whatever a body left in this thread's slots goes when its loop ends.
    HLFreeThreadSlots();
    std::lock_guard<std::mutex> guard(state.mutex);
    --state.running;
    state.changed.notify_all();
}

// How long a thread waits by watching memory before it sleeps. Kept short: on a machine whose
// cores are busy elsewhere a watching thread takes a core from work that could use it, while
// waking a sleeping one costs a few tens of microseconds.
constexpr auto kSpinTime = std::chrono::microseconds(5);

// Watches ready until it holds or kSpinTime has gone; true when it holds.
template <typename Ready>
bool SpinUntil(const Ready& ready)
{
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    for (int32_t round = 0;; ++round) {
        for (int32_t i = 0; i < 64; ++i) {
            if (ready())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
        if (std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

// Threads kept from loop to loop, so a loop does not start and end threads of its own (on
// some systems ending a thread costs as much as a small loop). One loop at a time has them; a
// loop that starts while another holds them starts threads of its own. A kept thread that has
// ended its task watches its seat for a short while before it sleeps.
class WorkerPool
{
public:
    static WorkerPool& Get()
    {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool()
    {
        for (const std::unique_ptr<Seat>& seat : seats_) {
            {
                std::lock_guard<std::mutex> guard(seat->mutex);
                seat->quit = true;
            }
            seat->wake.notify_one();
        }
        for (const std::unique_ptr<Seat>& seat : seats_)
            seat->thread.join();
    }

    // Held by the loop that uses the threads.
    std::mutex& Use() { return use_; }

    // Queues task for the kept thread of the worker number, started when there is none yet.
    // The poster never waits: a thread still on its way out of an earlier loop's task takes
    // the new one when it has ended that (loops often follow each other within microseconds,
    // and waiting for the seat would cost the poster a sleep and a wake). Only the holder of
    // Use() posts.
    void Post(int32_t worker, std::function<void()> task)
    {
        while (static_cast<int32_t>(seats_.size()) <= worker) {
            auto seat = std::make_unique<Seat>();
            seat->thread = std::thread(&WorkerPool::Serve, this, seat.get());
            seats_.push_back(std::move(seat));
        }
        Seat& seat = *seats_[static_cast<size_t>(worker)];
        bool sleeping = false;
        {
            std::lock_guard<std::mutex> guard(seat.mutex);
            sleeping = seat.sleeping.load(std::memory_order_relaxed);
            seat.tasks.push_back({std::move(task), std::chrono::steady_clock::now(), sleeping});
            seat.pending.fetch_add(1, std::memory_order_release);
        }
        if (sleeping)
            seat.wake.notify_one();
    }

    // How long a task posted now would wait for its thread, in nanoseconds: a sleeping thread
    // (or one not started yet) takes the time its wake-ups have taken of late, one that watches
    // its seat next to none.
    int64_t StartDelay(int32_t worker) const
    {
        if (worker < static_cast<int32_t>(seats_.size()) &&
            !seats_[static_cast<size_t>(worker)]->sleeping.load(std::memory_order_relaxed))
            return kWatchingStartDelay;
        return wakeDelay_.load(std::memory_order_relaxed);
    }

    // The time per index of the last loop of a body's type (the calling thread's, else its
    // workers'), in nanoseconds, or a negative number when none ran yet; for the holder of Use()
    // only.
    double CostPerIndex(std::type_index site) const
    {
        const auto found = costs_.find(site);
        return found == costs_.end() ? -1.0 : found->second;
    }
    void SetCostPerIndex(std::type_index site, double nanoseconds)
    {
        if (costs_.size() < kMaxSites || costs_.count(site))
            costs_[site] = nanoseconds;
    }

private:
    // What a thread that watches its seat takes to start a task, in nanoseconds.
    static constexpr int64_t kWatchingStartDelay = 1000;
    // The bodies whose costs are kept: the loops of the engine come from a few hundred places.
    static constexpr size_t kMaxSites = 4096;

    struct Posted
    {
        std::function<void()> task;
        std::chrono::steady_clock::time_point at;
        bool toSleeper;  // posted to a sleeping thread, which the poster woke
    };

    struct Seat
    {
        std::thread thread;
        std::mutex mutex;
        // The tasks posted and not yet taken, in the order of their loops; under mutex.
        std::deque<Posted> tasks;
        // The number of tasks, watched without the lock.
        std::atomic<int32_t> pending{0};
        std::condition_variable wake;
        // Set under mutex; read without it to judge what a post would cost.
        std::atomic<bool> sleeping{false};
        bool quit = false;
    };

    WorkerPool() = default;

    void Serve(Seat* seat)
    {
        tLoopWorker = true;
        const HLThreadCacheScope caches;
        const auto posted = [seat] { return seat->pending.load(std::memory_order_acquire) > 0; };
        for (;;) {
            Posted next;
            {
                if (!SpinUntil(posted)) {
                    std::unique_lock<std::mutex> lock(seat->mutex);
                    seat->sleeping = true;
                    seat->wake.wait(lock, [&] { return seat->quit || posted(); });
                    seat->sleeping = false;
                    if (!posted())
                        return;
                }
                std::lock_guard<std::mutex> guard(seat->mutex);
                next = std::move(seat->tasks.front());
                seat->tasks.pop_front();
                seat->pending.fetch_sub(1, std::memory_order_relaxed);
            }
            if (next.toSleeper) {
                // A running mean of the last few wake-ups.
                const int64_t took =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - next.at)
                        .count();
                const int64_t mean = wakeDelay_.load(std::memory_order_relaxed);
                wakeDelay_.store(mean + (took - mean) / 8, std::memory_order_relaxed);
            }
            next.task();
        }
    }

    std::vector<std::unique_ptr<Seat>> seats_;
    std::mutex use_;
    // Starts at what waking a sleeping thread takes on an ordinary machine; measured from then on.
    std::atomic<int64_t> wakeDelay_{50000};
    std::unordered_map<std::type_index, double> costs_;
};

void RunInline(int32_t count, const std::function<void(int32_t, int32_t)>& body, HLProgress* progress)
{
    uint32_t last = HLClock();
    for (int32_t i = 0; i < count; ++i) {
        if (progress && HLClock() - last > kReportInterval) {
            progress->SetProgress(static_cast<double>(i) / count);
            last = HLClock();
        }
        body(0, i);
    }
}

}  // namespace HLParallelLoopLocal

int32_t HLGetWorkerCount()
{
    if (const char* text = std::getenv("HL_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == 0 && value >= 1)
            return static_cast<int32_t>(std::min<long>(value, kHLMaxWorkers));
    }
    return std::clamp(HLGetCPUCount(), 1, kHLMaxWorkers);
}

int64_t HLCountWorkerCalls()
{
    return HLParallelLoopLocal::gWorkerCalls.load(std::memory_order_relaxed);
}

bool HLInParallelLoop()
{
    return HLParallelLoopLocal::tLoopWorker;
}

namespace HLParallelLoopLocal {

// The loop of HLParallelFor; site is the type of the caller's body, whose cost per index the
// pool keeps from loop to loop.
void ParallelFor(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& body,
                 HLProgress* progress, std::type_index site)
{
    using Clock = std::chrono::steady_clock;
    if (count <= 0)
        return;
    workers = std::clamp(workers, 1, std::min(count, kHLMaxWorkers));
    if (workers == 1 || tLoopWorker) {
        RunInline(count, body, progress);
        return;
    }
    // Shared with the tasks: a worker that finds no index left may start after the loop ended.
    const std::shared_ptr<LoopState> shared = std::make_shared<LoopState>();
    LoopState& state = *shared;
    const int32_t chunk = std::max(1, count / (workers * kChunksPerWorker));
    WorkerPool& pool = WorkerPool::Get();
    std::unique_lock<std::mutex> pooled(pool.Use(), std::try_to_lock);
    std::vector<std::thread> threads;
    if (!pooled.owns_lock())
        threads.reserve(workers);
    std::exception_ptr abort;
    // The calling thread works as worker 0 (a loop its body starts runs on it), reports the
    // progress between its own indices and waits for the others at the end.
    double reported = 0;
    uint32_t last = HLClock();
    int32_t ownDone = 0;
    const auto report = [&](int32_t chunkDone) {
        ++ownDone;
        if (!progress || abort || HLClock() - last <= kReportInterval)
            return;
        last = HLClock();
        const double fraction =
            std::min(1.0, static_cast<double>(state.done.load(std::memory_order_relaxed) + chunkDone) / count);
        if (fraction < reported)
            return;
        reported = fraction;
        try {
            progress->SetProgress(fraction);
        } catch (...) {
            // The host's abort: every worker stops at its next index.
            abort = std::current_exception();
            state.stop = true;
        }
    };
    // The workers past the calling thread are called in one by one, before the calling thread's
    // chunks, while what is left of the loop would still take longer than the next one's start:
    // a loop of a few microseconds ends on the calling thread without waking anybody, whose
    // wake-up would cost more than the loop. The calling thread's time per index (from this loop's
    // chunks, else from the last loop of the same body) tells what is left. A loop of few, long
    // indices whose body has not run before calls every worker in at once.
    int32_t posted = 1;
    const double known = pooled.owns_lock() ? pool.CostPerIndex(site) : -1.0;
    const bool fewIndices = count < workers * kChunksPerWorker;
    const Clock::time_point start = Clock::now();
    Clock::duration calling{};  // the calling thread's time spent calling workers in
    const auto post = [&](int32_t w) {
        auto task = [shared, w, count, chunk, &body] { RunWorker(*shared, w, count, chunk, body); };
        std::lock_guard<std::mutex> guard(state.mutex);
        if (pooled.owns_lock())
            pool.Post(w, task);
        else
            threads.emplace_back(task);
        ++state.running;
        gWorkerCalls.fetch_add(1, std::memory_order_relaxed);
    };
    // Chunks to pass before the next look at the pace, doubled after every look that called
    // nobody in: a loop that stays on the calling thread reads the clock a few times only.
    int32_t skip = 0;
    int32_t pause = 1;
    const auto callIn = [&] {
        if (posted == workers)
            return;
        if (skip > 0) {
            --skip;
            return;
        }
        if (!pooled.owns_lock()) {
            // Threads of this loop's own are started at once.
            for (; posted < workers; ++posted)
                post(posted);
            return;
        }
        const Clock::time_point now = Clock::now();
        const Clock::duration worked = now - start - calling;
        double perIndex = known;
        // The first indices after a pause run slowly (cold caches, a core waking up): their
        // pace tells once they have taken a few microseconds.
        if (ownDone > 0 && (worked >= kMeasureTime || known < 0))
            perIndex = std::chrono::duration<double, std::nano>(worked).count() / ownDone;
        if (known < 0 && !fewIndices && worked < kMeasureTime)
            return;  // the first chunks, a small part of the loop, tell
        const double left =
            static_cast<double>(std::max(0, count - state.next.load(std::memory_order_relaxed))) * perIndex;
        while (posted < workers &&
               (perIndex < 0 || left / (posted + 1) > static_cast<double>(pool.StartDelay(posted)))) {
            post(posted);
            ++posted;
            pause = 1;
        }
        skip = pause;
        pause *= 2;
        calling += Clock::now() - now;
    };
    // A failure to call a worker in (no thread to be had) is kept as a body's is: the workers
    // started end early and it is raised.
    const bool nested = tLoopWorker;
    tLoopWorker = true;
    RunShare(state, 0, count, chunk, body, callIn, report, [](int32_t) {});
    tLoopWorker = nested;
    const double ownNanoseconds = std::chrono::duration<double, std::nano>(Clock::now() - start - calling).count();
    {
        // The others end within moments of this share as a rule; a short watch spares the
        // sleep for that case. Once every index is done no body runs any more, so a worker
        // still on its way to the loop is not waited for.
        SpinUntil([&state, count] {
            return state.running.load(std::memory_order_relaxed) == 0 ||
                   state.done.load(std::memory_order_acquire) == count;
        });
        std::unique_lock<std::mutex> lock(state.mutex);
        const bool watch = progress || !threads.empty();
        while (state.running > 0 && (watch || state.done.load(std::memory_order_acquire) < count)) {
            state.changed.wait_for(lock, std::chrono::milliseconds(kReportInterval));
            if (!progress || abort || state.stop)
                continue;
            const double fraction = static_cast<double>(state.done.load()) / count;
            if (fraction < reported)
                continue;
            reported = fraction;
            lock.unlock();
            try {
                progress->SetProgress(fraction);
            } catch (...) {
                abort = std::current_exception();
                state.stop = true;
            }
            lock.lock();
        }
        // The calling thread's pace for the next loop of the body, else the workers' (they may
        // have taken every index).
        const int32_t workerIndices = state.workerIndices.load(std::memory_order_relaxed);
        if (pooled.owns_lock() && ownDone > 0)
            pool.SetCostPerIndex(site, ownNanoseconds / ownDone);
        else if (pooled.owns_lock() && workerIndices > 0)
            pool.SetCostPerIndex(
                site, static_cast<double>(state.workerNanoseconds.load(std::memory_order_relaxed)) / workerIndices);
    }
    for (std::thread& t : threads)
        t.join();
    // The host's abort answers the call even when a worker failed on its way out.
    if (abort)
        std::rethrow_exception(abort);
    // Taken out of the state, which a worker's task may still hold when the caller has dealt
    // with the error: the error is then freed on this thread.
    if (std::exception_ptr failure = std::move(state.failure))
        std::rethrow_exception(failure);
}

}  // namespace HLParallelLoopLocal

void HLParallelFor(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& body,
                   HLProgress* progress)
{
    HLParallelLoopLocal::ParallelFor(count, workers, body, progress, std::type_index(body.target_type()));
}

void HLParallelForInOrder(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& body,
                          const std::function<void(int32_t)>& finish)
{
    if (count <= 0)
        return;
    if (workers <= 1 || count < 2 || HLParallelLoopLocal::tLoopWorker) {
        for (int32_t i = 0; i < count; ++i) {
            body(0, i);
            finish(i);
        }
        return;
    }
    // The calling thread finishes what has ended between its own bodies and the rest after the
    // loop, so what a finish allocates or keeps stays with it, as on one thread. Where the next
    // index to finish runs on another worker, it watches for its end a moment before it takes a
    // body of its own: with heavy finishes, the calling thread's finishing is what the loop waits
    // for, and every body it takes delays that.
    const std::thread::id caller = std::this_thread::get_id();
    std::unique_ptr<std::atomic<uint8_t>[]> state(new std::atomic<uint8_t>[static_cast<size_t>(count)]);
    constexpr uint8_t kStarted = 1;
    constexpr uint8_t kEnded = 2;
    for (int32_t i = 0; i < count; ++i)
        state[i].store(0, std::memory_order_relaxed);
    int32_t next = 0;  // the next index to finish; the calling thread's alone
    HLParallelLoopLocal::ParallelFor(
        count, workers,
        [&](int32_t worker, int32_t index) {
            state[index].store(kStarted, std::memory_order_relaxed);
            body(worker, index);
            state[index].store(kEnded, std::memory_order_release);
            if (std::this_thread::get_id() != caller)
                return;
            for (;;) {
                while (next < count && state[next].load(std::memory_order_acquire) == kEnded)
                    finish(next++);
                if (next == count || state[next].load(std::memory_order_relaxed) != kStarted ||
                    !HLParallelLoopLocal::SpinUntil(
                        [&] { return state[next].load(std::memory_order_acquire) == kEnded; }))
                    break;
            }
        },
        nullptr, std::type_index(body.target_type()));
    while (next < count)
        finish(next++);
}
