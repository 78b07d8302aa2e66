// The colorimetric separations on the path that gives every node of a many-ink inverse table its
// start values: the second and third variant on a six-ink model (CMYK, a light cyan and an
// orange), over a ring of colours that crosses every ink's hue.
// Usage: HLCIESeparation_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLCIESeparation.h"
#include "HLCore/HLTemplates.h"

namespace {

HLObjectPtr<HLSubstractiveInkTrafo> BenchSixInks()
{
    HLCMYKInkModelTrafo preset;
    HLObjectPtr<HLSubstractiveInkTrafo> printer(new HLSubstractiveInkTrafo(), true);
    printer->SetSubstrate(preset.GetSubstrate());
    for (int32_t i = 0; i < 4; ++i)
        printer->CopyInk(printer->AddInk(preset.GetInkColor(i)), &preset, i);
    printer->AddInk(HLVector(3, HLColorTypes::kLab, 78, -11, -17));
    printer->AddInk(HLVector(3, HLColorTypes::kLab, 65, 55, 75));
    return printer;
}

std::vector<HLVector> BenchColours()
{
    std::vector<HLVector> colours;
    for (int32_t i = 0; i < 64; ++i) {
        const double h = i * 2 * M_PI / 64;
        colours.emplace_back(3, HLColorTypes::kLab, 20 + 70 * ((i * 7) % 64) / 64.0, 60 * std::cos(h), 60 * std::sin(h));
    }
    return colours;
}

void RunSeparation(benchmark::State& state, HLCIESeparationBase& separation)
{
    HLObjectPtr<HLSubstractiveInkTrafo> model = BenchSixInks();
    separation.SetTrafo(model.GetPtr());
    const std::vector<HLVector> colours = BenchColours();
    size_t i = 0;
    for (auto _ : state) {
        HLVector out = separation.DoTrafo(colours[i++ % colours.size()]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

void CIESeparation2(benchmark::State& state)
{
    HLCIESeparation2 separation;
    RunSeparation(state, separation);
}

void CIESeparation3(benchmark::State& state)
{
    HLCIESeparation3 separation;
    RunSeparation(state, separation);
}

}  // namespace

BENCHMARK(CIESeparation2);
BENCHMARK(CIESeparation3);
BENCHMARK_MAIN();
