// The separation paths that every B2A grid point and every inverse search step runs: the
// ink-limit transform (clipping and scaled), the GCR separation with and without a total limit,
// and the product-model Separate.
// Usage: HLSeparation_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInkLimitTrafo.h"

namespace {

HLVector BenchCMYK()
{
    return HLVector(4, HLColorTypes::kCMYK, 90.0, 80.0, 70.0, 60.0);
}

void InkLimitClip(benchmark::State& state)
{
    HLInkLimitTrafo trafo(300);
    HLVector cmyk = BenchCMYK();
    for (auto _ : state) {
        HLVector out = trafo.DoTrafo(cmyk);
        benchmark::DoNotOptimize(out);
        cmyk.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void InkLimitScaled(benchmark::State& state)
{
    HLScaledInkLimitTrafo trafo(300);
    HLVector cmyk = BenchCMYK();
    for (auto _ : state) {
        HLVector out = trafo.DoTrafo(cmyk);
        benchmark::DoNotOptimize(out);
        cmyk.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

// The argument is the total ink: 400 sets no total limit, 300 routes through the limit.
void GCRCMYToCMYK(benchmark::State& state)
{
    HLGCRSeparation sep(HLVector(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0), 2, 0, 100,
                        static_cast<double>(state.range(0)));
    HLVector cmy(3, HLColorTypes::kCMY, 80.0, 60.0, 40.0);
    for (auto _ : state) {
        HLVector out = sep.CMYToCMYK(cmy);
        benchmark::DoNotOptimize(out);
        cmy.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void ProductSeparate(benchmark::State& state)
{
    HLColorSeparation sep(0, HLColorTypes::kCMYK);
    HLVector cmy(3, HLColorTypes::kCMY, 80.0, 60.0, 40.0);
    for (auto _ : state) {
        HLVector out = sep.Separate(cmy, 30);
        benchmark::DoNotOptimize(out);
        cmy.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(InkLimitClip);
BENCHMARK(InkLimitScaled);
BENCHMARK(GCRCMYToCMYK)->Arg(400)->Arg(300);
BENCHMARK(ProductSeparate);
BENCHMARK_MAIN();
