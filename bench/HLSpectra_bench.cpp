// Spectra per second through the per-colour spectral paths: reflectance to XYZ, reflectance to
// status densities (Status E and maximum density) and the shared XYZ-to-spectrum finder.
// Usage: HLSpectra_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLDensity.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLXYZ2Emission.h"

namespace {

HLVector SampleReflectance()
{
    HLVector r(kHLSpectralBands, HLColorTypes::kRefl);
    for (int32_t i = 0; i < kHLSpectralBands; ++i)
        r[i] = 0.2 + 0.6 / (1 + std::exp((i - 18) / 3.0));
    return r;
}

void ReflectanceToXYZ(benchmark::State& state)
{
    const HLVector r = SampleReflectance();
    const HLVector white = HLDaylight5000Spectrum();
    const HLMatrix weights = HLDefaultSpectralWeights();
    for (auto _ : state)
        benchmark::DoNotOptimize(HLReflectanceToXYZ(r, white, weights));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReflectanceToXYZ);

void ReflectanceToDENS(benchmark::State& state)
{
    const HLVector r = SampleReflectance();
    const int32_t saved = HLGetDensityStandard();
    HLSetDensityStandard(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HLReflectanceToDENS(r));
    HLSetDensityStandard(saved);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReflectanceToDENS)->Arg(kHLStatusE)->Arg(kHLMaximumDensity);

void SpectrumFromXYZ(benchmark::State& state)
{
    const HLMatrix weights = HLDefaultSpectralWeights();
    const HLVector xyz = HLReflectanceToXYZ(SampleReflectance(), HLDaylight5000Spectrum(), weights);
    for (auto _ : state)
        benchmark::DoNotOptimize(HLSpectrumFromXYZ(xyz, weights));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpectrumFromXYZ);

}  // namespace

BENCHMARK_MAIN();
