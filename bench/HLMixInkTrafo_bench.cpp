// The CMYK preset ink model on single colours (36-band spectra) and the fit of a subtractive
// ink model to a printed chart.
// Usage: HLMixInkTrafo_bench [chart file] [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLMixInkTrafo.h"
#include "HLCore/HLTemplates.h"

namespace {

HLMatrix gMixInkCMYK, gMixInkLab;

void MixInkDoTrafo(benchmark::State& state)
{
    HLCMYKInkModelTrafo model;
    HLVector cmyk(4, HLColorTypes::kCMYK, 40.0, 70.0, 20.0, 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.DoTrafo(cmyk));
}
BENCHMARK(MixInkDoTrafo)->Unit(benchmark::kMicrosecond);

void MixInkFitToChart(benchmark::State& state)
{
    for (auto _ : state) {
        HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo(), true);
        model->FitToChart(gMixInkCMYK, gMixInkLab);
        benchmark::DoNotOptimize(model->GetOpacity(-1));
    }
}
BENCHMARK(MixInkFitToChart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return HLBenchChartMain(argc, argv, gMixInkCMYK, gMixInkLab);
}
