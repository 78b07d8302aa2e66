// Time of the automatic black point (mode "Auto" from full ink, total 400, minimum 300) and of the
// choice between the automatic black generation and maximum black, on the mode-512 model of a
// printed chart. Usage: HLAutoSeparation_bench [chart file] [Google Benchmark options]; the chart
// defaults to tests/data/PSO_Uncoated_ECI2002.txt below the working directory.
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLMath/HLTrafo.h"

namespace {

HLMatrix gAutoSepCMYK;
HLMatrix gAutoSepLab;

void AutoBlackPoint(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(gAutoSepCMYK, gAutoSepLab, 512, 0, nullptr), true);
    for (auto _ : state) {
        HLAutoSeparation sep(model.GetPtr(), false, -100);
        sep.SetMinInkTotal(300);
        HLVector bp(4, HLColorTypes::kCMYK, 100.0, 100.0, 100.0, 100.0);
        double total = 400;
        sep.AdjustBlackPoint(bp, &total, 0, 0);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(AutoBlackPoint)->Unit(benchmark::kMillisecond);

void ChooseSeparation(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(gAutoSepCMYK, gAutoSepLab, 512, 0, nullptr), true);
    HLAutoSeparation sep(model.GetPtr(), false, -100);
    for (auto _ : state) {
        HLString name = sep.ChooseSeparation("Auto", HLVector(), 0, 100, 300);
        benchmark::DoNotOptimize(name);
    }
}
BENCHMARK(ChooseSeparation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return HLBenchChartMain(argc, argv, gAutoSepCMYK, gAutoSepLab);
}
