// The device link's build and conversion: Build of a CMYK to CMYK link at quality 1 between two
// engine-written printer profiles (the final table dominates), and colours through a link built at
// quality -1 (every colour inverted through the destination model).
// Usage: HLDeviceLink_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/Separation/HLDeviceLinkBuild.h"
#include "HLColor/Separation/HLDeviceLinkTrafo.h"

namespace {

HLObjectPtr<HLDeviceLinkTrafo> BenchLink(HLICCProfile* profile, int32_t quality)
{
    HLObjectPtr<HLDeviceLinkTrafo> link(new HLDeviceLinkTrafo(), true);
    link->SetMethod(HLDeviceLinkMethod::kKeepSeparation);
    link->SetRendering(1, 1, 0);
    link->SetSrcProfile(profile, nullptr, false);
    link->SetDstProfile(profile, nullptr, false);
    link->SetQuality(quality, 0);
    link->SetExceptions(0, HLDeviceLinkFlags::kNoLinearization, 0, 100, HLString());
    return link;
}

void BuildQuality1(benchmark::State& state)
{
    HLObjectPtr<HLICCProfile> profile = HLBenchFullPrinterProfile();
    for (auto _ : state) {
        HLObjectPtr<HLDeviceLinkTrafo> link = BenchLink(profile.Get(), 1);
        link->Build(nullptr);
        benchmark::DoNotOptimize(link->GetChain());
    }
}
BENCHMARK(BuildQuality1)->Unit(benchmark::kMillisecond)->Iterations(1);

void ConvertQualityMinus1(benchmark::State& state)
{
    HLObjectPtr<HLICCProfile> profile = HLBenchFullPrinterProfile();
    HLObjectPtr<HLDeviceLinkTrafo> link = BenchLink(profile.Get(), -1);
    link->Build(nullptr);
    std::vector<HLVector> colours;
    for (int32_t i = 0; i < 256; ++i)
        colours.emplace_back(4, HLColorTypes::kCMYK, (i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
    HLBenchDoTrafoLoop(state, link.Get(), colours);
}
BENCHMARK(ConvertQualityMinus1);

}  // namespace

BENCHMARK_MAIN();
