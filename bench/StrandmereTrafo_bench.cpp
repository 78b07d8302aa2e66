// Colours per second through a CMYK printer profile's relative colorimetric device-to-PCS
// transform: the engine library's HLDoTrafo on a profile handle (loaded from this program's folder
// as a client loads it) against the transform's own DoTrafo.
// Usage: StrandmereTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLLink.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLTrafoList.h"
#include "Strandmere/HLStrandmere.h"

namespace {

constexpr int32_t kStrandTrafoBenchInputs = 4096;

std::vector<double> StrandTrafoBenchColors()
{
    HLRandom random(7);
    std::vector<double> values(static_cast<size_t>(kStrandTrafoBenchInputs) * 4);
    for (double& v : values)
        v = 100.0 * random.Uniform();
    return values;
}

std::string StrandTrafoBenchLibrary()
{
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libvmProfiler.so";
}

void BM_HLDoTrafoOnProfileHandle(benchmark::State& state)
{
    void* library = dlopen(StrandTrafoBenchLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    auto* newProfile = reinterpret_cast<decltype(&HLNewICCProfileRef)>(dlsym(library, "HLNewICCProfileRef"));
    auto* readMemory = reinterpret_cast<decltype(&HLReadProfileFromMemory)>(dlsym(library, "HLReadProfileFromMemory"));
    auto* getTrafo = reinterpret_cast<decltype(&HLGetICCProfileTrafo)>(dlsym(library, "HLGetICCProfileTrafo"));
    auto* doTrafo = reinterpret_cast<decltype(&HLDoTrafo)>(dlsym(library, "HLDoTrafo"));
    auto* freeTrafo = reinterpret_cast<decltype(&HLFreeHLTrafoRef)>(dlsym(library, "HLFreeHLTrafoRef"));
    auto* freeProfile = reinterpret_cast<decltype(&HLFreeICCProfileRef)>(dlsym(library, "HLFreeICCProfileRef"));

    HLObjectPtr<HLBuffer> bytes(new HLBuffer(), true);
    HLBenchPrinterProfile()->Write(bytes.GetPtr(), 0, true, true);
    HLICCProfileRef profile = newProfile();
    HLTrafoRef trafo = nullptr;
    if (readMemory(profile, bytes->GetData(), static_cast<int32_t>(bytes->GetSize())) != 0 ||
        getTrafo(&trafo, profile, 1, 1) != 0) {
        state.SkipWithError("the profile handle gives no transform");
        freeProfile(profile);
        return;
    }
    const std::vector<double> colors = StrandTrafoBenchColors();
    double lab[3];
    int32_t i = 0;
    for (auto _ : state) {
        doTrafo(trafo, colors.data() + 4 * i, lab);
        benchmark::DoNotOptimize(lab);
        i = (i + 1) % kStrandTrafoBenchInputs;
    }
    state.SetItemsProcessed(state.iterations());
    freeTrafo(trafo);
    freeProfile(profile);
    dlclose(library);
}
BENCHMARK(BM_HLDoTrafoOnProfileHandle);

void BM_TransformsOwnDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLICCProfile> profile = HLBenchPrinterProfile();
    HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(1, kHLLinkNoTable, nullptr), true);
    const std::vector<double> colors = StrandTrafoBenchColors();
    int32_t i = 0;
    for (auto _ : state) {
        HLVector lab = trafo->DoTrafo(HLVector(4, HLColorTypes::kCMYK, colors.data() + 4 * i));
        benchmark::DoNotOptimize(lab.GetData());
        i = (i + 1) % kStrandTrafoBenchInputs;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TransformsOwnDoTrafo);

}  // namespace

BENCHMARK_MAIN();
