// The spot-colour workflow transform: one colour of CMYK plus two spot tints through DoTrafo (each
// spot optimised and printed over the process colour), and ConvertPixels8 of a 1000 x 1000 image of
// six planes in 8-bit table mode, once with long runs of equal pixels and once with every pixel
// different. Usage: HLSpotColorWorkflow_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/Spot/HLSpotColorWorkflowTrafo.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;
constexpr int32_t kSide = 1000;

HLArray<HLSpotColor> TwoSpots()
{
    HLArray<HLSpotColor> spots;
    HLSpotColor orange("Orange", HLVector(3, kLab, 65.0, 45.0, 70.0));
    HLSpotColor blue("Blue", HLVector(3, kLab, 40.0, 10.0, -50.0));
    blue.SetOpacity(0.3);
    spots.Add(orange);
    spots.Add(blue);
    return spots;
}

HLObjectPtr<HLSpotColorWorkflowTrafo> Workflow(bool tables)
{
    static HLObjectPtr<HLICCProfile> printer = HLBenchFullPrinterProfile();
    HLSetGlobalInt("SpotColorWorkflowOption", 1);
    HLObjectPtr<HLSpotColorWorkflowTrafo> t(new HLSpotColorWorkflowTrafo(tables), true);
    t->Init(printer.Get(), printer.Get(), TwoSpots(), nullptr, false, nullptr, false);
    return t;
}

void DoTrafoCMYKPlusTwoSpots(benchmark::State& state)
{
    HLObjectPtr<HLSpotColorWorkflowTrafo> t = Workflow(false);
    std::vector<HLVector> inputs;
    for (int32_t i = 0; i < 64; ++i) {
        HLVector v(6, t->GetSrcType());
        const double values[6] = {i * 1.5, 100 - i * 1.5, i % 7 * 10.0, i % 5 * 20.0, i % 3 * 50.0, i % 4 * 33.0};
        for (int32_t c = 0; c < 6; ++c)
            v[c] = values[c];
        inputs.push_back(v);
    }
    HLBenchDoTrafoLoop(state, t.GetPtr(), inputs);
}
BENCHMARK(DoTrafoCMYKPlusTwoSpots)->Unit(benchmark::kMicrosecond);

void ConvertPixels8(benchmark::State& state)
{
    HLObjectPtr<HLSpotColorWorkflowTrafo> t = Workflow(true);
    const bool runs = state.range(0) != 0;
    const int32_t n = kSide * kSide;
    std::vector<uint8_t> planes(6 * static_cast<size_t>(n)), out(4 * static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = runs ? k / 5000 : k;
        for (int32_t c = 0; c < 6; ++c)
            planes[static_cast<size_t>(c) * n + k] = static_cast<uint8_t>((v * (c + 3) * 37) >> (c % 3));
    }
    const uint8_t* in[6];
    uint8_t* o[4];
    int32_t inSteps[6], outSteps[4];
    for (int32_t c = 0; c < 6; ++c) {
        in[c] = planes.data() + static_cast<size_t>(c) * n;
        inSteps[c] = 1;
    }
    for (int32_t c = 0; c < 4; ++c) {
        o[c] = out.data() + static_cast<size_t>(c) * n;
        outSteps[c] = 1;
    }
    for (auto _ : state) {
        t->ConvertPixels8(n, in, o, inSteps, outSteps, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(ConvertPixels8)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
