// Evaluations per second of a CMYK printer profile's relative colorimetric device-to-PCS
// transform: the exact chain of its 'A2B1' tag (9-point 'mft2' grid sampled from the engine's
// CMYK to Lab conversion) against the same chain sampled into a 17-point table.
// Usage: HLICCProfileTrafos_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLRandom.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr int32_t kProfileBenchInputs = 4096;

HLObjectPtr<HLICCProfile> ProfileBenchPrinter()
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("prtr");
    profile->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    profile->GetHeader()->pcs = HLColorTypes::kLab;
    HLObjectPtr<HLICCLutTag> table(new HLICCLutTag(HLICCSig("A2B1"), HLICCSig("mft2")), true);
    table->Allocate(4, 3, 256, 256, 9);
    table->FillDefault(HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLObjectPtr<HLTrafoList> model(new HLTrafoList(), true);
    model->Append(new HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kLab), true);
    HLNormalizeTrafoList(model.Get());
    table->SetCLUT(model.Get(), nullptr);
    profile->AddTag(table.Get(), false);
    return profile;
}

// range(0): -3 the exact chain, else the grid points of the sampled table.
void BM_DeviceToPCS(benchmark::State& state)
{
    HLObjectPtr<HLICCProfile> profile = ProfileBenchPrinter();
    const int32_t grid = static_cast<int32_t>(state.range(0));
    HLObjectPtr<HLTrafo> trafo(profile->CreateDeviceToPCSTrafo(1, grid == kHLLinkNoTable ? grid : 17, nullptr), true);
    HLRandom random(11);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < kProfileBenchInputs; ++k) {
        HLVector v(4, HLColorTypes::kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            v[i] = 100 * random.Uniform();
        inputs.push_back(v);
    }
    HLVector out;
    size_t k = 0;
    for (auto _ : state) {
        out = trafo->DoTrafo(inputs[k]);
        benchmark::DoNotOptimize(out.GetData());
        k = (k + 1) % inputs.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(grid == kHLLinkNoTable ? "exact chain" : "sampled table");
}
BENCHMARK(BM_DeviceToPCS)->Arg(kHLLinkNoTable)->Arg(17);

}  // namespace

BENCHMARK_MAIN();
