// Single colours (36-band spectra) through the CMYK preset ink model, the merged model (two
// extra inks over the CMYK model), the corner model of a printed chart and a subtractive model
// fitted to that chart; and the fit itself.
// Usage: HLMixInkTrafo_bench [chart file] [Google Benchmark options]
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLInkModelTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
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

void MixInkMergedDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLCMYKInkModelTrafo> reference(new HLCMYKInkModelTrafo, true);
    HLMergeInk2ColorTrafo model;
    model.SetRefTrafo(reference.GetPtr(), false);
    model.SetFromTrafo();
    model.AddInk(reference->GetInkColor(1));
    model.AddInk(reference->GetInkColor(2));
    model.CalcToneCorrection(nullptr, -1, -1);
    HLVector six(6, HLColorTypeForChannels(6));
    const double values[6] = {40, 70, 20, 10, 30, 50};
    for (int32_t i = 0; i < 6; ++i)
        six[i] = values[i];
    for (auto _ : state)
        benchmark::DoNotOptimize(model.DoTrafo(six));
}
BENCHMARK(MixInkMergedDoTrafo)->Unit(benchmark::kMicrosecond);

void MixInkCornerModelDoTrafo(benchmark::State& state)
{
    HLInkModelTrafo model;
    model.Build(gMixInkCMYK, gMixInkLab);
    HLVector cmyk(4, HLColorTypes::kCMYK, 40.0, 70.0, 20.0, 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.DoTrafo(cmyk));
}
BENCHMARK(MixInkCornerModelDoTrafo)->Unit(benchmark::kMicrosecond);

void MixInkFittedDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLSubstractiveInkTrafo> model(new HLSubstractiveInkTrafo(), true);
    model->FitToChart(gMixInkCMYK, gMixInkLab);
    HLVector cmyk(4, HLColorTypes::kCMYK, 40.0, 70.0, 20.0, 10.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(model->DoTrafo(cmyk));
}
BENCHMARK(MixInkFittedDoTrafo)->Unit(benchmark::kMicrosecond);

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
