// Colours per second of the XYZ rendering transforms of the perceptual, relative colorimetric,
// saturation, relative compression and minimum compression intents, with reference points set as
// the profile builders set them.
// Usage: HLXYZRendering_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLXYZRendering.h"
#include "HLCore/HLRandom.h"

namespace {

void Render(benchmark::State& state)
{
    HLXYZTrafoBase* t = HLMakeXYZRenderingTrafo(static_cast<int32_t>(state.range(0)), 1);
    t->SetReferencePoints(HLVector(3, HLColorTypes::kXYZ, 3, 3.2, 2.5), HLVector(3, HLColorTypes::kXYZ, 90, 93, 75),
                          HLVector(3, HLColorTypes::kXYZ, 0.8, 0.83, 0.7), HLMakeD50White());
    HLRandom random(12345);
    std::vector<HLVector> colours;
    for (int i = 0; i < 256; ++i)
        colours.emplace_back(3, HLColorTypes::kXYZ, random.UniformRange(2, 90), random.UniformRange(2, 93),
                             random.UniformRange(2, 75));
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        HLVector out = t->DoTrafo(colours[i & 255]);
        sum += out.GetUnchecked(1);
        ++i;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
    t->Release();
}

}  // namespace

BENCHMARK(Render)->Arg(0)->Arg(1)->Arg(2)->Arg(15)->Arg(28);

BENCHMARK_MAIN();
