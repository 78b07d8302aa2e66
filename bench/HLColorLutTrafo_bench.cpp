// Time of HLMakeColorLutTrafo on the 1,485 CMYK -> Lab patches of a printed chart, for target grids
// of 9, 13 and 17 points per channel, with the flags of the sample-mapping builders.
// Usage: HLColorLutTrafo_bench [chart file] [Google Benchmark options]; the chart defaults to
// tests/data/PSO_Uncoated_ECI2002.txt below the working directory.
#include <benchmark/benchmark.h>

#include "HLBenchChart.h"
#include "HLColor/HLColorLutTrafo.h"

namespace {

HLMatrix gCMYK;
HLMatrix gLab;

void MakeColorLut(benchmark::State& state)
{
    const int32_t points = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        HLColorLutTrafo* grid = HLMakeColorLutTrafo(gCMYK, gLab, 0, points, HLColorLutTrafo::kDefaultFlags, nullptr);
        benchmark::DoNotOptimize(grid);
        grid->Release();
    }
    state.counters["patches"] = gCMYK.GetWidth();
}
BENCHMARK(MakeColorLut)->Arg(9)->Arg(13)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return HLBenchChartMain(argc, argv, gCMYK, gLab);
}
