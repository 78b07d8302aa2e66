// Nodes per second of two table rewrites: the total-ink limit of a 33-point Lab to CMYK 'B2A0'
// table (walked through its curves), and the outlier smoothing of a 17-point four-input grid.
// Usage: HLICCProfileFilters_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLutSmoothing.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLTrafoList.h"

namespace {

// Normalised Lab to CMYK with every ink at 1 - L: the dark end carries 400 %.
class FilterBenchDarkInk : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        const double ink = std::clamp(1 - in.At(0), 0.0, 1.0);
        return HLVector(4, HLNormColorType(4), ink, ink, ink, ink);
    }
};

HLObjectPtr<HLICCProfile> FilterBenchProfile(int32_t grid)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("prtr");
    profile->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    profile->GetHeader()->pcs = HLColorTypes::kLab;
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("B2A0"), HLICCSig("mft2")), true);
    tag->Allocate(3, 4, 256, 256, grid);
    tag->FillDefault(HLColorTypes::kLab, HLColorTypes::kCMYK);
    FilterBenchDarkInk ink;
    tag->SetCLUT(&ink, nullptr);
    profile->AddTag(tag.GetPtr(), false);
    return profile;
}

void BM_ApplyTACToProfileTag(benchmark::State& state)
{
    constexpr int32_t kGrid = 33;
    for (auto _ : state) {
        state.PauseTiming();
        HLObjectPtr<HLICCProfile> profile = FilterBenchProfile(kGrid);
        state.ResumeTiming();
        HLApplyTACToProfileTag(profile.GetPtr(), HLICCSig("B2A0"), 300);
    }
    state.SetItemsProcessed(state.iterations() * kGrid * kGrid * kGrid);
}
BENCHMARK(BM_ApplyTACToProfileTag)->Unit(benchmark::kMillisecond);

void BM_SmoothLutNodes(benchmark::State& state)
{
    constexpr int32_t kGrid = 17;
    HLArray<int32_t> sizes(4);
    for (int32_t i = 0; i < 4; ++i)
        sizes[i] = kGrid;
    HLObjectPtr<HLTrafoLutTrafo> lut(new HLTrafoLutTrafo(0), true);
    lut->Init(4, 3, HLColorTypes::kCMYK, HLColorTypes::kLab, sizes, HLTrafoLutTrafo::kFilled);
    HLVector v(3, HLColorTypes::kLab);
    for (int32_t node = 0; node < lut->GetNodeCount(); ++node) {
        const HLVector x = GridIndexToVector(node, 4, kGrid);
        v[0] = 100 * (1 - x.At(0)) * (1 - x.At(3)) + (node % 7 == 0 ? 9 : 0);
        v[1] = 60 * (x.At(1) - x.At(0));
        v[2] = 60 * (x.At(2) - 0.5 * x.At(1));
        lut->SetNodeByIndex(node, v);
    }
    for (auto _ : state)
        SmoothLutNodes(lut.GetPtr(), 4, 1.0);
    state.SetItemsProcessed(state.iterations() * lut->GetNodeCount());
}
BENCHMARK(BM_SmoothLutNodes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
