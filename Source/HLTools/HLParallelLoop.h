// Loops whose iterations are independent, spread over worker threads. The calling thread keeps
// the host's side of the loop: it reports the progress and meets the host's abort, so a callback
// never runs on a worker; the workers only count what they have done.
#pragma once
#include <cstdint>
#include <functional>

class HLProgress;

// The most workers a loop starts.
constexpr int32_t kHLMaxWorkers = 16;

// The engine's worker count: HL_THREADS when it holds a whole number of 1 or more, else the
// machine's cores; 1 .. kHLMaxWorkers.
int32_t HLGetWorkerCount();

// True inside a loop's body (on a worker, and on the calling thread while it works as worker 0),
// where a loop runs on its thread alone.
bool HLInParallelLoop();

// How many times a loop has called a worker other than the calling thread in (a task posted to a
// kept thread, or a thread of the loop's own); for tests and measurements.
int64_t HLCountWorkerCalls();

// Calls body(worker, index) once for every index 0 .. count - 1. Worker numbers run 0 ..
// workers - 1 and each belongs to one thread, so state a caller keeps per worker needs no lock;
// which worker takes which index is not fixed, so a body's result may depend on its index only.
// One worker (or fewer than two indices) runs the loop on the calling thread, and so does a
// loop started inside another loop's body. Otherwise the calling thread works as worker 0 and
// calls the others in one after the other while what is left of the loop, at the pace of its
// own indices (or of the last loop of the same body), would outlast another worker's start: a
// short loop may run on the calling thread alone, and the worker numbers a loop uses run 0 .. n - 1
// for some n up to workers. With a progress, the calling thread reports done / count to it at
// least every 0.2 s between its own indices and while it waits for the others, never falling; an
// error the progress raises (the host's abort) or a body's failure stops every worker, and once
// all have ended the abort (else the failure of the lowest index) is raised. Waiting threads
// sleep. progress may be null.
void HLParallelFor(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& body,
                   HLProgress* progress);

// HLParallelFor without a progress, with finish(index) called once for every index in
// increasing order, each after its body ended and never two at once: a result gathered in
// index order is gathered while later bodies still run. Every finish runs on the calling thread
// (between its own bodies, the rest after the loop); a failure of a body or a finish stops the
// loop and is raised as in HLParallelFor.
void HLParallelForInOrder(int32_t count, int32_t workers, const std::function<void(int32_t, int32_t)>& body,
                          const std::function<void(int32_t)>& finish);
