// The conversion cache's lookup of a transform already built: the cost every library, workflow
// builder and optimiser pays per request. A profile without ID is written to memory for its key
// on every request; one with an ID only formats it.
#include <benchmark/benchmark.h>

#include "HLBenchProfiles.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLMath/HLTrafo.h"

static void HLTrafoCacheHit(benchmark::State& state, bool withID)
{
    HLObjectPtr<HLICCProfile> profile = HLBenchPrinterProfile();
    profile->SetDescription("bench printer");
    if (withID) {
        const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        profile->SetProfileID(id);
    }
    HLTrafoCacheMgr* cache = HLTrafoCacheMgr::GetInstance();
    cache->GetDeviceToPCSTrafo(profile.GetPtr(), 1, 0, 0)->Release();
    for (auto _ : state) {
        HLTrafo* trafo = cache->GetDeviceToPCSTrafo(profile.GetPtr(), 1, 0, 0);
        benchmark::DoNotOptimize(trafo);
        trafo->Release();
    }
    state.SetItemsProcessed(state.iterations());
    HLTrafoCacheMgr::DeleteInstance();
}

static void BM_TrafoCacheHitWithID(benchmark::State& state)
{
    HLTrafoCacheHit(state, true);
}
BENCHMARK(BM_TrafoCacheHitWithID);

static void BM_TrafoCacheHitWithoutID(benchmark::State& state)
{
    HLTrafoCacheHit(state, false);
}
BENCHMARK(BM_TrafoCacheHitWithoutID);

BENCHMARK_MAIN();
