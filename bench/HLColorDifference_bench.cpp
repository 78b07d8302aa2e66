// Distances per second of the Lab difference, CIEDE2000 and the Lcs difference on colours held in
// each method's working type, as the measurement and inversion code calls them.
// Usage: HLColorDifference_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLCore/HLRandom.h"

namespace {

void Distances(benchmark::State& state)
{
    const HLColorDifference difference(static_cast<int32_t>(state.range(0)));
    const HLColorType type = difference.GetColorType(0);
    HLRandom random(12345);
    std::vector<HLVector> colours;
    for (int i = 0; i < 256; ++i)
        colours.emplace_back(3, type, random.UniformRange(0, 100), random.UniformRange(-80, 80),
                             random.UniformRange(-80, 80));
    double sum = 0;
    size_t i = 0;
    for (auto _ : state) {
        sum += difference.Distance(colours[i & 255], colours[(i + 1) & 255]);
        ++i;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Distances)->Arg(kDeltaE76)->Arg(kDeltaE2000)->Arg(kDeltaLcs);

BENCHMARK_MAIN();
