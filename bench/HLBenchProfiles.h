// Profiles and loops shared by the profile-transform benchmarks: a CMYK printer profile whose
// 'A2B1' is a 9-point 'mft2' grid sampled from the engine's CMYK to Lab conversion, and the loop
// that sends a ring of prepared colours through a transform.
#pragma once
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLMath/HLTrafoList.h"

inline HLObjectPtr<HLICCProfile> HLBenchPrinterProfile()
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

inline void HLBenchAddTable(HLICCProfile& profile, uint32_t signature, HLColorType src, HLColorType dst, int32_t grid)
{
    HLObjectPtr<HLICCLutTag> table(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    table->Allocate(HLColorTypeChannels(src), HLColorTypeChannels(dst), 256, 256, grid);
    table->FillDefault(src, dst);
    HLObjectPtr<HLTrafoList> model(new HLTrafoList(), true);
    model->Append(new HLDefaultColorTrafo(src, dst), true);
    HLNormalizeTrafoList(model.Get());
    table->SetCLUT(model.Get(), nullptr);
    profile.AddTag(table.Get(), false);
}

// A printer profile with both directions for every intent, its tables sampled from the engine's
// own CMYK/Lab conversions.
inline HLObjectPtr<HLICCProfile> HLBenchFullPrinterProfile()
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> profile = HLBenchPrinterProfile();
    for (uint32_t sig : {HLICCSig("A2B0"), HLICCSig("A2B2")})
        HLBenchAddTable(*profile, sig, kCMYK, kLab, 9);
    for (uint32_t sig : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")})
        HLBenchAddTable(*profile, sig, kLab, kCMYK, 17);
    return profile;
}

// One colour per iteration, taken in turn from the inputs.
inline void HLBenchDoTrafoLoop(benchmark::State& state, HLTrafo* trafo, const std::vector<HLVector>& inputs)
{
    HLVector out;
    size_t k = 0;
    for (auto _ : state) {
        out = trafo->DoTrafo(inputs[k]);
        benchmark::DoNotOptimize(out.GetData());
        k = (k + 1) % inputs.size();
    }
    state.SetItemsProcessed(state.iterations());
}
