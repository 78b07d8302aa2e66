// The colour limits on the printer-profile road: a 17^3 Lab grid through the real-colour limit
// (every B2A sample passes it), RGB to Lab through the wide gamma-2.2 standard space (the RGB
// sample sets), and the CMYK compression that wraps the B2A fit.
// Usage: HLColorLimits_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLColor/HLColors.h"
#include "HLColor/HLRealColorTrafo.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/Separation/HLDeviceCompression.h"

namespace {

constexpr int32_t kLimitsBenchSteps = 17;

// Every grid point of the Lab box L 0-100, a and b -128..128.
HLMatrix LimitsBenchLabGrid()
{
    const int32_t n = kLimitsBenchSteps;
    HLMatrix grid(3, n * n * n, HLColorTypes::kLab);
    int32_t j = 0;
    for (int32_t l = 0; l < n; ++l)
        for (int32_t a = 0; a < n; ++a)
            for (int32_t b = 0; b < n; ++b, ++j) {
                grid.GetRef(0, j) = 100.0 * l / (n - 1);
                grid.GetRef(1, j) = -128 + 256.0 * a / (n - 1);
                grid.GetRef(2, j) = -128 + 256.0 * b / (n - 1);
            }
    return grid;
}

void MakeRealLabGrid(benchmark::State& state)
{
    HLRealColorTrafo real;
    const HLMatrix grid = LimitsBenchLabGrid();
    for (auto _ : state) {
        HLMatrix out = real.DoTrafoMatrix(grid, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * grid.GetWidth());
}

void StandardRGBToLab(benchmark::State& state)
{
    HLStandardRGBTrafo space(HLColorTypes::kRGB, HLColorTypes::kLab, 2);
    HLVector rgb(3, HLColorTypes::kRGB, 30.0, 150.0, 220.0);
    for (auto _ : state) {
        HLVector lab = space.DoTrafo(rgb);
        benchmark::DoNotOptimize(lab);
        rgb.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

void CMYKCompression(benchmark::State& state)
{
    HLColorCompressionTrafo trafo(HLColorTypes::kCMYK, HLColorTypes::kCMYK);
    trafo.SetCompression(8.0 / 255, static_cast<int32_t>(state.range(0)));
    HLVector cmyk(4, HLColorTypes::kCMYK, 10.0, 20.0, 30.0, 40.0);
    for (auto _ : state) {
        HLVector out = trafo.DoTrafo(cmyk);
        benchmark::DoNotOptimize(out);
        cmyk.GetRef(0) += 1e-9;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(MakeRealLabGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(StandardRGBToLab);
BENCHMARK(CMYKCompression)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_MAIN();
