// Transforms run by several workers at once. A conversion may change its transform (search state,
// scratch vectors, lazy caches, reference vectors), so every worker past the first converts
// through a transform of its own that a maker builds; the first worker uses the given one.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

class HLMatrix;
class HLProgress;

// A new transform that converts as the given one does, with one reference for the caller; null
// when the transform cannot be given to another thread.
using HLTrafoMaker = std::function<HLTrafo*()>;

// The transforms of the workers of one loop: the given one for worker 0, the maker's for the
// others, all made on the calling thread before the loop starts. Without a maker, or when the
// maker answers null, there is one.
class HLWorkerTrafos
{
public:
    HLWorkerTrafos(HLTrafo* trafo, const HLTrafoMaker& maker, int32_t workers);
    int32_t GetCount() const { return static_cast<int32_t>(trafos_.size()); }
    HLTrafo* Get(int32_t worker) const { return trafos_[worker].GetPtr(); }

private:
    std::vector<HLObjectPtr<HLTrafo>> trafos_;
};

// Every column through the transform as DoTrafoMatrix gives it, on HLGetWorkerCount() workers
// when a maker is given; the result must not depend on the order of the columns.
HLMatrix HLParallelTrafoMatrix(HLTrafo* trafo, const HLTrafoMaker& maker, const HLMatrix& in,
                               HLProgress* progress);
