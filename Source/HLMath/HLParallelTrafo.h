// Transforms run by several workers at once. A conversion may change its transform (search state,
// scratch vectors, lazy caches, reference vectors), so every worker past the first converts
// through the worker copy the transform makes of itself (HLTrafo::MakeWorkerCopy); the first
// worker uses the given one.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

class HLMatrix;
class HLProgress;

// The transforms of the workers of one loop: the given one for worker 0, its worker copies for
// the others, all made on the calling thread before the loop starts. A transform that cannot be
// shared gives one, and so does a loop inside another loop's body.
class HLWorkerTrafos
{
public:
    HLWorkerTrafos(HLTrafo* trafo, int32_t workers);
    int32_t GetCount() const { return static_cast<int32_t>(trafos_.size()); }
    HLTrafo* Get(int32_t worker) const { return trafos_[worker].GetPtr(); }

private:
    std::vector<HLObjectPtr<HLTrafo>> trafos_;
};

// Every column through the transform as DoTrafoMatrix gives it, on HLGetWorkerCount() workers
// when the transform makes worker copies; the result must not depend on the order of the columns.
HLMatrix HLParallelTrafoMatrix(HLTrafo* trafo, const HLMatrix& in, HLProgress* progress);

// Called on the calling thread with every transform that a loop of more than one worker had to
// run on one because it cannot be shared; an empty function ends the watching. For finding
// chains that waste the workers.
void HLWatchUnsharedTrafos(std::function<void(HLTrafo*)> watcher);
// Hands the transform to the watcher, for a loop that copies its transforms itself and had to
// run on one worker.
void HLReportUnsharedTrafo(HLTrafo* trafo);
