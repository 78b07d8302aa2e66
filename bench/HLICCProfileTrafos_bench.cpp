// Evaluations per second of a CMYK printer profile's relative colorimetric device-to-PCS
// transform: the exact chain of its 'A2B1' tag (9-point 'mft2' grid sampled from the engine's
// CMYK to Lab conversion) against the same chain sampled into a 16-bit device link (17 points
// asked for; the tag's own 9 points are fewer, so the link takes 9).
// Usage: HLICCProfileTrafos_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLLink.h"
#include "HLCore/HLRandom.h"

namespace {

constexpr int32_t kProfileBenchInputs = 4096;

// range(0): -3 the exact chain, else the grid points of the sampled table.
void BM_DeviceToPCS(benchmark::State& state)
{
    HLObjectPtr<HLICCProfile> profile = HLBenchPrinterProfile();
    const int32_t grid = static_cast<int32_t>(state.range(0));
    HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(1, grid == kHLLinkNoTable ? grid : 17, nullptr), true);
    HLRandom random(11);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < kProfileBenchInputs; ++k) {
        HLVector v(4, HLColorTypes::kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            v[i] = 100 * random.Uniform();
        inputs.push_back(v);
    }
    HLBenchDoTrafoLoop(state, trafo.Get(), inputs);
    state.SetLabel(grid == kHLLinkNoTable ? "exact chain" : "sampled table");
}
BENCHMARK(BM_DeviceToPCS)->Arg(kHLLinkNoTable)->Arg(17);

}  // namespace

BENCHMARK_MAIN();
