// The maths' rows of the load-time table: the random generators and the matrix and vector caches.
#include "HLCore/HLMemoryCache.h"
#include "HLCore/HLStatics.h"
#include "HLMath/HLEvaluate.h"
#include "HLMath/HLMinimizePSO.h"
#include "HLCore/HLRandom.h"

// Row 8: the generator of the formula evaluator's "rnd".
constinit HLNoDestroy<HLRandom> gHLEvaluatorRandom{123456789};

HLRandom& HLEvaluatorRandom()
{
    return gHLEvaluatorRandom.value;
}

// Row 18: the generator of the particle swarm.
constexpr int32_t kHLStaticRandomSeed = 123456789;
constinit HLNoDestroy<HLRandom> gHLSwarmRandom(kHLStaticRandomSeed);

HLRandom& HLSwarmRandom()
{
    return gHLSwarmRandom.value;
}

namespace {

constinit const HLStaticsRow kMathRows[] = {
    {8, [] { gHLEvaluatorRandom->SetSeed(123456789); }, [] {}},
    {16, [] { gHLMatrixValueCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLMatrixValueCache->SetSize(0); }},
    {17, [] { gHLMatrixCountCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLMatrixCountCache->SetSize(0); }},
    {18, [] { gHLSwarmRandom.value = HLRandom(kHLStaticRandomSeed); }, [] {}},
    {21, [] { gHLVectorValueCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLVectorValueCache->SetSize(0); }},
    {22, [] { gHLVectorCountCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLVectorCountCache->SetSize(0); }},
};

}  // namespace

extern const HLStaticsArea kHLMathStatics;
constinit const HLStaticsArea kHLMathStatics = {kMathRows, static_cast<int32_t>(sizeof kMathRows / sizeof kMathRows[0]),
                                                nullptr};
