// Colours per second through HLColorException::ApplyExceptions on a 9^4 grid of CMYK sources with a
// slightly contaminated result: the profiler's flag set (per-channel handler), the same flags on the
// per-type path, the per-channel handler on 6-channel colours, and a transform without flags.
// Usage: HLColorException_bench [Google Benchmark options].
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColors.h"

namespace {

namespace F = HLExceptionFlags;

constexpr int32_t kProfilerFlags = F::kFilterExceptions | F::kPurePrimaries | F::kPureBlack | F::kLinearizeGray;

// Every combination of 9 levels per channel, each with its result.
struct Grid
{
    std::vector<HLVector> sources;
    std::vector<HLVector> results;
};

Grid MakeGrid(int32_t channels)
{
    Grid g;
    const HLColorType type = HLColorTypeForChannels(channels);
    int32_t count = 1;
    for (int32_t i = 0; i < channels && count < 6561; ++i)
        count *= 9;
    for (int32_t n = 0; n < count; ++n) {
        HLVector s(channels, type);
        int32_t rest = n;
        for (int32_t i = 0; i < channels; ++i, rest /= 9)
            s[i] = (rest % 9) * 12.5;
        HLVector r = s;
        for (int32_t i = 0; i < channels; ++i)
            r[i] = 0.97 * s.At(i) + 1.5;
        g.sources.push_back(s);
        g.results.push_back(r);
    }
    return g;
}

void Run(benchmark::State& state, int32_t channels, int32_t flags)
{
    const Grid grid = MakeGrid(channels);
    const HLColorType type = HLColorTypeForChannels(channels);
    HLObjectPtr<HLColorException> e(new HLColorException(type, type), true);
    e->SetFlags(flags);
    for (auto _ : state)
        for (size_t i = 0; i < grid.sources.size(); ++i)
            benchmark::DoNotOptimize(e->ApplyExceptions(grid.sources[i], grid.results[i]));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.sources.size()));
}

void ProfilerFlagsCMYK(benchmark::State& state) { Run(state, 4, kProfilerFlags); }
void PerTypeCMYK(benchmark::State& state) { Run(state, 4, kProfilerFlags & ~F::kFilterExceptions); }
void ProfilerFlags6(benchmark::State& state) { Run(state, 6, kProfilerFlags); }
void NoFlagsCMYK(benchmark::State& state) { Run(state, 4, 0); }

BENCHMARK(ProfilerFlagsCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(PerTypeCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(ProfilerFlags6)->Unit(benchmark::kMillisecond);
BENCHMARK(NoFlagsCMYK)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
