// Colour-type range lookups per channel over a mix of fixed and family codes, and the XYZ to
// Lab to LCh chain per colour.
// Usage: HLColors_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLRandom.h"

namespace {

void ColorTypeMax(benchmark::State& state)
{
    const HLColorType types[] = {
        HLColorTypes::kLab,  HLColorTypes::kCMYK, HLColorTypes::kXYZ,        HLColorTypes::kRefl,
        HLColorTypes::kLCh,  HLColorTypes::kRGB,  HLColorTypeForChannels(7), HLColorTypeForChannels(16),
        HLNormColorType(3),  HLColorTypes::kDENS, HLColorTypes::kGray,       HLMakeColorTypeCode('a', 'b', 'c', 'd'),
    };
    double sum = 0;
    for (auto _ : state) {
        for (HLColorType t : types) {
            for (int32_t c = 0; c < 4; ++c)
                sum += HLColorTypeMax(t, c);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(ColorTypeMax);

void XYZToLabToLCh(benchmark::State& state)
{
    HLRandom random(1);
    std::vector<HLVector> colours;
    for (int32_t k = 0; k < 1024; ++k)
        colours.emplace_back(3, HLColorTypes::kXYZ, random.UniformRange(0, 96), random.UniformRange(0, 100),
                             random.UniformRange(0, 82));
    HLVector white = HLMakeD50White();
    double sum = 0;
    for (auto _ : state) {
        for (const HLVector& xyz : colours)
            sum += HLLabToLCh(HLXYZToLab(xyz, white)).GetUnchecked(2);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}
BENCHMARK(XYZToLabToLCh);

}  // namespace

BENCHMARK_MAIN();
