// The channel blend transforms per value: the blend computed directly (DoTrafo and the plain
// Blend / Apply cores) beside the 65-point device link that the pixel maps apply in its place,
// for one cheap mode (Multiply) and one with a root (SoftLight); and the cost of building that
// link. Usage: HLChannelBlendTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"

namespace HLChannelBlendTrafoBench {

constexpr int32_t kValues = 4096;
constexpr HLColorType kNorm1 = HLMakeColorTypeCode('n', 'm', '0', '1');
constexpr HLColorType kNorm2 = HLMakeColorTypeCode('n', 'm', '0', '2');

std::vector<double> Values()
{
    std::vector<double> values(kValues);
    uint32_t state = 12345;
    for (double& v : values) {
        state = state * 1664525u + 1013904223u;
        v = (state >> 8) / 16777216.0;
    }
    return values;
}

void MergeDoTrafo(benchmark::State& state)
{
    HLMergeChannelTrafo trafo(0.75, static_cast<int32_t>(state.range(0)), 0.1);
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i + 1 < kValues; ++i)
            sum += trafo.DoTrafo(HLVector(2, kNorm2, values[i], values[i + 1])).Get(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

void MergeBlend(benchmark::State& state)
{
    HLMergeChannelTrafo trafo(0.75, static_cast<int32_t>(state.range(0)), 0.1);
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i + 1 < kValues; ++i)
            sum += trafo.Blend(values[i], values[i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

void MergeLink(benchmark::State& state)
{
    HLObjectPtr<HLMergeChannelTrafo> trafo(new HLMergeChannelTrafo(0.75, static_cast<int32_t>(state.range(0)), 0.1),
                                           true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    trafo->BuildLink(link.GetPtr());
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (int32_t i = 0; i + 1 < kValues; ++i)
            sum += link->DoTrafo(HLVector(2, kNorm2, values[i], values[i + 1])).Get(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (kValues - 1));
}

void MergeBuildLink(benchmark::State& state)
{
    HLObjectPtr<HLMergeChannelTrafo> trafo(new HLMergeChannelTrafo(0.75, static_cast<int32_t>(state.range(0)), 0.1),
                                           true);
    for (auto _ : state) {
        HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
        trafo->BuildLink(link.GetPtr());
        benchmark::DoNotOptimize(link.GetPtr());
    }
}

void ApplyDoTrafo(benchmark::State& state)
{
    HLApplyChannelTrafo trafo(0.5, 3, 2.2);
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (double v : values)
            sum += trafo.DoTrafo(HLVector(1, kNorm1, v)).Get(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void ApplyLink(benchmark::State& state)
{
    HLObjectPtr<HLApplyChannelTrafo> trafo(new HLApplyChannelTrafo(0.5, 3, 2.2), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    trafo->BuildLink(link.GetPtr());
    const std::vector<double> values = Values();
    for (auto _ : state) {
        double sum = 0;
        for (double v : values)
            sum += link->DoTrafo(HLVector(1, kNorm1, v)).Get(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

}  // namespace HLChannelBlendTrafoBench

BENCHMARK(HLChannelBlendTrafoBench::MergeDoTrafo)->Arg(3)->Arg(15);
BENCHMARK(HLChannelBlendTrafoBench::MergeBlend)->Arg(3)->Arg(15);
BENCHMARK(HLChannelBlendTrafoBench::MergeLink)->Arg(3)->Arg(15);
BENCHMARK(HLChannelBlendTrafoBench::MergeBuildLink)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(HLChannelBlendTrafoBench::ApplyDoTrafo);
BENCHMARK(HLChannelBlendTrafoBench::ApplyLink);
BENCHMARK_MAIN();
