// The ink-split transform per colour, as a device link samples it: CMYK onto six inks with cyan
// and magenta each split onto a light ink, input curves on, in the three modes (0 the full
// split, 1 faded by total ink, 2 faded by colourfulness) over a 9-step CMYK grid.
// Usage: HLInkSplitTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Separation/HLInkSplitTrafo.h"

namespace HLInkSplitTrafoBench {

std::vector<HLVector> Grid()
{
    std::vector<HLVector> colours;
    for (int32_t c = 0; c < 9; ++c)
        for (int32_t m = 0; m < 9; ++m)
            for (int32_t y = 0; y < 9; ++y)
                for (int32_t k = 0; k < 9; ++k)
                    colours.emplace_back(4, HLColorTypes::kCMYK, 12.5 * c, 12.5 * m, 12.5 * y, 12.5 * k);
    return colours;
}

HLObjectPtr<HLInkSplitTrafo> Split(int32_t mode)
{
    HLObjectPtr<HLInkSplitTrafo> split(new HLInkSplitTrafo(), true);
    split->SetSize(4, 6, true);
    split->SetEntry(0, 4, 1);
    split->SetEntry(1, 5, 1);
    split->SetSplitCurve(0, 4, 0, 100, 50, 30);
    split->SetSplitCurve(1, 5, 10, 100, 60, 20);
    HLObjectPtr<HLColorLinearization> input(new HLColorLinearization(HLColorTypes::kCMYK), true);
    for (int32_t i = 0; i < 4; ++i)
        input->GetCurve(i).SetGamma(1.2);
    split->SetInputCurves(input.GetPtr(), false);
    split->SetMode(mode);
    return split;
}

void DoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLInkSplitTrafo> split = Split(static_cast<int32_t>(state.range(0)));
    const std::vector<HLVector> colours = Grid();
    for (auto _ : state) {
        double sum = 0;
        for (const HLVector& colour : colours)
            sum += split->DoTrafo(colour).At(4);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(colours.size()));
}

}  // namespace HLInkSplitTrafoBench

BENCHMARK(HLInkSplitTrafoBench::DoTrafo)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
