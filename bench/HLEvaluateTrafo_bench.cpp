// Throughput of formula transforms: colour vectors through DoTrafo for a vector-pass formula and
// a per-channel formula.
// Usage: HLEvaluateTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLCore/HLTemplates.h"
#include "HLMath/HLEvaluateTrafo.h"

namespace {

void Formula(benchmark::State& state, const char* formula)
{
    HLObjectPtr<HLEvaluateTrafo> trafo(new HLEvaluateTrafo(formula), true);
    HLVector in(4, 0, 0.1, 0.2, 0.3, 0.4);
    int32_t i = 0;
    for (auto _ : state) {
        in[0] = (i++ % 100) * 0.01;
        benchmark::DoNotOptimize(trafo->DoTrafo(in).Get(0));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(Formula, VectorPass, "x1=0;x2=0;");
BENCHMARK_CAPTURE(Formula, PerChannel, "xi = xi * 2");

}  // namespace

BENCHMARK_MAIN();
