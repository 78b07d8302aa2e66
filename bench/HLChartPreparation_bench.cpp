// Time of the chart preparation on the 1,485 CMYK -> Lab patches of a printed chart: residual
// smoothing (method 2) and the device-model fit (method 3), the ramp repair, and the multicolour
// generation per colour in mode "Substitute" for a printer with six inks.
// Usage: HLChartPreparation_bench [chart file] [Google Benchmark options]; the chart defaults to
// tests/data/PSO_Uncoated_ECI2002.txt below the working directory.
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLSmoothing.h"

namespace {

HLMatrix gPrepCMYK;
HLMatrix gPrepLab;

void SmoothResiduals(benchmark::State& state)
{
    for (auto _ : state) {
        HLMatrix out = HLSmoothing(2).Smooth(gPrepLab, gPrepCMYK, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.counters["patches"] = gPrepCMYK.GetWidth();
}
BENCHMARK(SmoothResiduals)->Unit(benchmark::kMillisecond);

void SmoothByModel(benchmark::State& state)
{
    for (auto _ : state) {
        HLMatrix out = HLSmoothing(3).Smooth(gPrepLab, gPrepCMYK, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.counters["patches"] = gPrepCMYK.GetWidth();
}
BENCHMARK(SmoothByModel)->Unit(benchmark::kMillisecond);

void CorrectChannelRamps(benchmark::State& state)
{
    for (auto _ : state) {
        HLMatrix out = HLCorrectChannelRamps(gPrepCMYK, gPrepLab);
        benchmark::DoNotOptimize(out);
    }
    state.counters["patches"] = gPrepCMYK.GetWidth();
}
BENCHMARK(CorrectChannelRamps)->Unit(benchmark::kMillisecond);

// Four colours in turn, one per iteration: red, green, grey and blue overprints.
void PrepRunGeneration(benchmark::State& state, HLMultiColorGeneration& generation)
{
    const HLVector colors[] = {HLVector(3, HLColorTypes::kCMY, 0, 80, 90), HLVector(3, HLColorTypes::kCMY, 70, 5, 90),
                               HLVector(3, HLColorTypes::kCMY, 40, 40, 40), HLVector(3, HLColorTypes::kCMY, 90, 60, 0)};
    int32_t j = 0;
    for (auto _ : state) {
        HLVector out = generation.DoTrafo(colors[j]);
        benchmark::DoNotOptimize(out);
        j = (j + 1) % 4;
    }
    state.SetItemsProcessed(state.iterations());
}

// Six inks: orange (channel 4) serves the red sector, green (channel 5) the green sector.
void SubstituteSixInks(benchmark::State& state)
{
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    generation.SetChannelInk(0, 4);
    generation.SetChannelInk(1, 5);
    PrepRunGeneration(state, generation);
}
BENCHMARK(SubstituteSixInks);

// A six-ink printer model: the built-in CMYK inks with an orange and a green.
HLObjectPtr<HLSubstractiveInkTrafo> PrepSixInkPrinter()
{
    HLCMYKInkModelTrafo preset;
    HLObjectPtr<HLSubstractiveInkTrafo> printer(new HLSubstractiveInkTrafo(), true);
    printer->SetSubstrate(preset.GetSubstrate());
    for (int32_t i = 0; i < 4; ++i)
        printer->CopyInk(printer->AddInk(preset.GetInkColor(i)), &preset, i);
    printer->AddInk(HLVector(3, HLColorTypes::kLab, 65, 55, 75));
    printer->AddInk(HLVector(3, HLColorTypes::kLab, 55, -70, 20));
    return printer;
}

// The analysis of that printer: ink assignment and the search of both automatic limits.
void CalculateSixInks(benchmark::State& state)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = PrepSixInkPrinter();
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    for (auto _ : state)
        generation.Calculate(printer.GetPtr());
    state.counters["orange"] = generation.GetSectorInk(0);
}
BENCHMARK(CalculateSixInks)->Unit(benchmark::kMillisecond);

// The calculated generation, which goes through the printer's linearisation.
void SubstituteSixInksCalculated(benchmark::State& state)
{
    HLObjectPtr<HLSubstractiveInkTrafo> printer = PrepSixInkPrinter();
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    generation.Calculate(printer.GetPtr());
    PrepRunGeneration(state, generation);
}
BENCHMARK(SubstituteSixInksCalculated);

}  // namespace

int main(int argc, char** argv)
{
    return HLBenchChartMain(argc, argv, gPrepCMYK, gPrepLab);
}
