// The engine-wide colour converter on its two busiest routes: Lab to XYZ (one CIE step) and
// CMYK to Lab (CMYK, CMY, RGB, XYZ, Lab through the device steps).
// Usage: HLColorConvert_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"

namespace {

void LabToXYZ(benchmark::State& state)
{
    HLVector lab(3, HLColorTypes::kLab, 50.0, 20.0, -30.0);
    for (auto _ : state) {
        HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, lab);
        benchmark::DoNotOptimize(xyz);
        lab.GetRef(1) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void CMYKToLab(benchmark::State& state)
{
    HLVector cmyk(4, HLColorTypes::kCMYK, 10.0, 20.0, 30.0, 40.0);
    for (auto _ : state) {
        HLVector lab = HLColorConvert(HLColorTypes::kLab, cmyk);
        benchmark::DoNotOptimize(lab);
        cmyk.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(LabToXYZ);
BENCHMARK(CMYKToLab);
BENCHMARK_MAIN();
