// The separation paths that every B2A grid point and every inverse search step runs: the
// ink-limit transform (clipping and scaled), the GCR separation with and without a total limit,
// and the product-model Separate.
// Usage: HLSeparation_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/HLInkLimitTrafo.h"

namespace {

HLVector BenchCMYK()
{
    return HLVector(4, HLColorTypes::kCMYK, 90.0, 80.0, 70.0, 60.0);
}

HLVector BenchCMY()
{
    return HLVector(3, HLColorTypes::kCMY, 80.0, 60.0, 40.0);
}

// Runs one per-colour call on a colour that drifts a little so that nothing is hoisted.
template <typename F>
void RunPerColour(benchmark::State& state, HLVector color, F&& call)
{
    for (auto _ : state) {
        HLVector out = call(color);
        benchmark::DoNotOptimize(out);
        color.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void InkLimitClip(benchmark::State& state)
{
    HLInkLimitTrafo trafo(300);
    RunPerColour(state, BenchCMYK(), [&](const HLVector& c) { return trafo.DoTrafo(c); });
}

void InkLimitScaled(benchmark::State& state)
{
    HLScaledInkLimitTrafo trafo(300);
    RunPerColour(state, BenchCMYK(), [&](const HLVector& c) { return trafo.DoTrafo(c); });
}

// The argument is the total ink: 400 sets no total limit, 300 routes through the limit.
void GCRCMYToCMYK(benchmark::State& state)
{
    HLGCRSeparation sep(HLVector(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0), 2, 0, 100,
                        static_cast<double>(state.range(0)));
    RunPerColour(state, BenchCMY(), [&](const HLVector& c) { return sep.CMYToCMYK(c); });
}

void ProductSeparate(benchmark::State& state)
{
    HLColorSeparation sep(0, HLColorTypes::kCMYK);
    RunPerColour(state, BenchCMY(), [&](const HLVector& c) { return sep.Separate(c, 30); });
}

}  // namespace

BENCHMARK(InkLimitClip);
BENCHMARK(InkLimitScaled);
BENCHMARK(GCRCMYToCMYK)->Arg(400)->Arg(300);
BENCHMARK(ProductSeparate);
BENCHMARK_MAIN();
