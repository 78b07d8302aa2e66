// The inverse road of every B2A table: BuildInverse of a CMYK printer model with a GCR
// separation (the forward model sampled into a link, the start-value finder built on first use),
// then a 17 x 17 x 17 Lab grid inverted through the chain; items per second are inversions.
// Usage: HLInvColorTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLMath/HLTrafoList.h"

namespace {

// CMYK to Lab with black darkening every channel multiplicatively.
class InvBenchPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double k = std::clamp(in.At(3), 0.0, 100.0) / 100;
        HLVector cmy(3, HLColorTypes::kCMY);
        for (int32_t i = 0; i < 3; ++i)
            cmy[i] = 100 * (1 - (1 - std::clamp(in.At(i), 0.0, 100.0) / 100) * (1 - k));
        return HLColorConvert(HLColorTypes::kLab, cmy);
    }
};

HLTrafoList* InvBenchBuild(HLTrafo* printer, HLTrafo* separation)
{
    HLInvColorTrafoBuilder builder(kDeltaE76, separation, nullptr, false);
    return builder.BuildInverse(printer);
}

void BuildInverseCMYK(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> printer(new InvBenchPrinter, true);
    HLObjectPtr<HLTrafo> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    for (auto _ : state) {
        HLObjectPtr<HLTrafoList> chain(InvBenchBuild(printer.GetPtr(), gcr.GetPtr()), true);
        benchmark::DoNotOptimize(chain.GetPtr());
    }
    state.SetItemsProcessed(state.iterations());
}

void InvertLabGrid17(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> printer(new InvBenchPrinter, true);
    HLObjectPtr<HLTrafo> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    HLObjectPtr<HLTrafoList> chain(InvBenchBuild(printer.GetPtr(), gcr.GetPtr()), true);
    const HLMatrix grid = HLGenerateGridChart(HLColorTypes::kLab, 17);
    // The first inversion builds the start-value finder; it is not measured.
    chain->DoTrafo(grid.GetCol(0));
    for (auto _ : state) {
        HLMatrix out = chain->DoTrafoMatrix(grid, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * grid.GetWidth());
}

}  // namespace

BENCHMARK(BuildInverseCMYK)->Unit(benchmark::kMillisecond);
BENCHMARK(InvertLabGrid17)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
