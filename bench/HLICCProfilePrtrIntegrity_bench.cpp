// The integrity correction of a CMYK printer profile with the application's B2A grids (33, 33
// and 17 points against 17-point A2B tables, all sampled from the engine's CMYK/Lab
// conversions): 2 and 17 passes over every table, the profile made afresh outside the timing.
// Set HL_THREADS to compare worker counts.
// Usage: HLICCProfilePrtrIntegrity_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLBenchProfiles.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

HLObjectPtr<HLICCProfilePrtr> IntgBenchProfile()
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> tables(new HLICCProfile(), true);
    tables->GetHeader()->deviceClass = HLICCSig("prtr");
    tables->GetHeader()->colorSpace = kCMYK;
    tables->GetHeader()->pcs = kLab;
    for (uint32_t sig : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2")})
        HLBenchAddTable(*tables, sig, kCMYK, kLab, 17);
    HLBenchAddTable(*tables, HLICCSig("B2A0"), kLab, kCMYK, 33);
    HLBenchAddTable(*tables, HLICCSig("B2A1"), kLab, kCMYK, 33);
    HLBenchAddTable(*tables, HLICCSig("B2A2"), kLab, kCMYK, 17);
    HLObjectPtr<HLICCProfilePrtr> profile(new HLICCProfilePrtr(), true);
    static_cast<HLICCProfileBasic&>(*profile) = *tables;
    return profile;
}

void BM_PrtrCorrectIntegrity(benchmark::State& state)
{
    const int32_t passes = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HLObjectPtr<HLICCProfilePrtr> profile = IntgBenchProfile();
        state.ResumeTiming();
        profile->CorrectIntegrity(passes, nullptr);
        benchmark::DoNotOptimize(profile.Get());
    }
    // Nodes of the three B2A tables per second.
    state.counters["nodes"] =
        benchmark::Counter(double(2 * 33 * 33 * 33 + 17 * 17 * 17), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrtrCorrectIntegrity)->Arg(2)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
