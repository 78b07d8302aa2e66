// Pixels per second through a sampled CMYK-to-CMYK device link of 17 points a channel: the engine
// library's HLLink16Match on a link handle (loaded from this program's folder as a client loads
// it) against the link's own ConvertPixels16 on the same interleaved row.
// Usage: StrandmereLink_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLRandom.h"
#include "Strandmere/HLStrandmere.h"

namespace {

constexpr int32_t kStrandLinkBenchPixels = 65536;

std::vector<uint16_t> StrandLinkBenchPixels()
{
    HLRandom random(11);
    std::vector<uint16_t> values(static_cast<size_t>(kStrandLinkBenchPixels) * 4);
    for (uint16_t& v : values)
        v = static_cast<uint16_t>(65535 * random.Uniform());
    return values;
}

std::string StrandLinkBenchLibrary()
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvmProfiler.so";
}

void BM_HLLink16MatchOnLinkHandle(benchmark::State& state)
{
    void* library = dlopen(StrandLinkBenchLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    auto* newLink = reinterpret_cast<decltype(&HLNewHLLink16Ref)>(dlsym(library, "HLNewHLLink16Ref"));
    auto* newTrafo = reinterpret_cast<decltype(&HLNewCustomTrafoRef)>(dlsym(library, "HLNewCustomTrafoRef"));
    auto* sample = reinterpret_cast<decltype(&HLColorTrafo2Link16)>(dlsym(library, "HLColorTrafo2Link16"));
    auto* match = reinterpret_cast<decltype(&HLLink16Match)>(dlsym(library, "HLLink16Match"));
    auto* freeTrafo = reinterpret_cast<decltype(&HLFreeHLTrafoRef)>(dlsym(library, "HLFreeHLTrafoRef"));
    HLTrafoRef cmyk = newTrafo(0, 0, HLColorTypes::kCMYK, HLColorTypes::kCMYK, nullptr, nullptr);
    HLTrafoRef link = newLink();
    if (!cmyk || !link || sample(link, cmyk, 4) != 0) {
        state.SkipWithError("no link table");
        return;
    }
    const std::vector<uint16_t> in = StrandLinkBenchPixels();
    std::vector<uint16_t> out(in.size());
    for (auto _ : state) {
        match(link, kStrandLinkBenchPixels, in.data(), out.data(), 0, 0, nullptr, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kStrandLinkBenchPixels);
    freeTrafo(link);
    freeTrafo(cmyk);
    dlclose(library);
}
BENCHMARK(BM_HLLink16MatchOnLinkHandle);

void BM_LinksOwnConvertPixels16(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> cmyk(new HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kCMYK), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(cmyk.GetPtr(), 17, 0, nullptr);
    const std::vector<uint16_t> in = StrandLinkBenchPixels();
    std::vector<uint16_t> out(in.size());
    const uint16_t* inPlanes[4] = {in.data(), in.data() + 1, in.data() + 2, in.data() + 3};
    uint16_t* outPlanes[4] = {out.data(), out.data() + 1, out.data() + 2, out.data() + 3};
    const int32_t steps[4] = {4, 4, 4, 4};
    for (auto _ : state) {
        link->ConvertPixels16(kStrandLinkBenchPixels, inPlanes, outPlanes, steps, steps, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kStrandLinkBenchPixels);
}
BENCHMARK(BM_LinksOwnConvertPixels16);

}  // namespace

BENCHMARK_MAIN();
