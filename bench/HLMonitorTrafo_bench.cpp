// The primaries fit of a display model (HLMonitorTrafo::FitPrimaries) on a 16-patch monitor chart
// and on a damaged copy of it whose fit finds no good primaries, both with a black of XYZ 0: the
// damaged one must not cost much more than the chart. Run from the source folder (the charts are
// read from tests/data).
#include <benchmark/benchmark.h>

#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLDevices/HLMonitorTrafo.h"
#include "HLIO/HLFileSpec.h"

namespace {

void FitPrimariesOf(benchmark::State& state, const char* path)
{
    HLObjectPtr<HLColorChart> chart(new HLColorChart(HLFileSpec(path)), true);
    const HLMatrix device = chart->GetData(HLColorTypes::kDeviceClass);
    const HLMatrix measured = chart->GetData(HLColorTypes::kCIEClass);
    for (auto _ : state) {
        HLObjectPtr<HLMonitorTrafo> model(new HLMonitorTrafo(), true);
        model->SetPrimariesFromPatches(device, measured);
        model->FitToneCurves(device, measured);
        model->FitPrimaries(device, measured, true);
        benchmark::DoNotOptimize(model.GetPtr());
    }
}

void BM_FitPrimariesChart(benchmark::State& state)
{
    FitPrimariesOf(state, "tests/data/monitor_primaries_chart.txt");
}
BENCHMARK(BM_FitPrimariesChart)->Unit(benchmark::kMillisecond);

void BM_FitPrimariesDamagedChart(benchmark::State& state)
{
    FitPrimariesOf(state, "tests/data/hostile/monitor_primaries_slow_fit.txt");
}
BENCHMARK(BM_FitPrimariesDamagedChart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
