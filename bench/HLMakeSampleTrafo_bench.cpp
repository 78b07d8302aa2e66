// Time of the automatic sample-mapping model on the 1,485 CMYK -> Lab patches of a printed chart
// (linearisation curves and fitted look-up grid), and of evaluating the model per colour.
// Usage: HLMakeSampleTrafo_bench [chart file] [Google Benchmark options]; the chart defaults to
// tests/data/PSO_Uncoated_ECI2002.txt below the working directory.
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLMath/HLTrafo.h"

namespace {

HLMatrix gCMYK;
HLMatrix gLab;

void MakeAutomaticModel(benchmark::State& state)
{
    for (auto _ : state) {
        HLTrafo* model = HLMakeSampleTrafo(gCMYK, gLab, 0, 0, nullptr);
        benchmark::DoNotOptimize(model);
        model->Release();
    }
    state.counters["patches"] = gCMYK.GetWidth();
}
BENCHMARK(MakeAutomaticModel)->Unit(benchmark::kMillisecond);

void EvaluateAutomaticModel(benchmark::State& state)
{
    HLTrafo* model = HLMakeSampleTrafo(gCMYK, gLab, 0, 0, nullptr);
    int32_t j = 0;
    for (auto _ : state) {
        HLVector out = model->DoTrafo(gCMYK.GetCol(j));
        benchmark::DoNotOptimize(out);
        j = (j + 1) % gCMYK.GetWidth();
    }
    model->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateAutomaticModel);

}  // namespace

int main(int argc, char** argv)
{
    return HLBenchChartMain(argc, argv, gCMYK, gLab);
}
