// The per-colour parts of a device link outside its inversion: the reference transforms that
// steer every inversion, the candidate clip the inversion calls for every candidate, and the black
// bypass before and after the link. Items per second are colours (candidates for the clip).
// Usage: HLDeviceLinkParts_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Separation/HLReferenceColorTrafos.h"

namespace {

constexpr int32_t kColours = 1024;

// A spread of CMYK colours, the same for every run.
HLVector PartsColour(int32_t i)
{
    return HLVector(4, HLColorTypes::kCMYK, (i * 37) % 101, (i * 53) % 101, (i * 71) % 101, (i * 13) % 101);
}

template <typename Make>
void RunReference(benchmark::State& state, Make make)
{
    HLObjectPtr<HLTrafo> ref(make(), true);
    std::vector<HLVector> colours;
    for (int32_t i = 0; i < kColours; ++i)
        colours.push_back(PartsColour(i));
    for (auto _ : state) {
        for (const HLVector& c : colours)
            benchmark::DoNotOptimize(ref->DoTrafo(c).At(0));
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

void InkControlReference(benchmark::State& state)
{
    HLObjectPtr<HLInvColorTrafo> inversion(new HLInvColorTrafoKeepSeparation(1), true);
    RunReference(state, [&] { return new HLInkControlSetRefColorTrafo(0.3, 0.2, 0.1, 0, inversion.GetPtr()); });
}

void OverlaySeparationReference(benchmark::State& state)
{
    HLObjectPtr<HLInvColorTrafo> inversion(new HLInvColorTrafoPreferBlack(0, 100, 0, 100), true);
    RunReference(state,
                 [&] { return new HLOverlaySeparationSetRefColorTrafo(nullptr, 0.5, 0.2, 95, 0, inversion.GetPtr()); });
}

void InkSavingReference(benchmark::State& state)
{
    HLObjectPtr<HLInvColorTrafo> inversion(new HLInvColorTrafoBlackAmount(), true);
    RunReference(state, [&] { return new HLInkSavingSetRefColorTrafo(0.5, 95, 0, inversion.GetPtr()); });
}

void CandidateClip(benchmark::State& state)
{
    HLObjectPtr<HLDLClipColorTrafo> clip(new HLDLClipColorTrafo(), true);
    clip->SetInkLimit(new HLInkLimitTrafo(300, HLVector(4, HLColorTypes::kCMYK, 100, 100, 100, 95)), true);
    clip->SetRefVector(PartsColour(7));
    std::vector<HLVector> candidates;
    for (int32_t i = 0; i < kColours; ++i)
        candidates.push_back(PartsColour(i));
    for (auto _ : state) {
        for (const HLVector& c : candidates)
            benchmark::DoNotOptimize(clip->DoTrafo(c).At(3));
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

void BlackBypass(benchmark::State& state)
{
    HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(0, 90, nullptr), true);
    HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(0, 90, post.GetPtr()), true);
    std::vector<HLVector> colours;
    for (int32_t i = 0; i < kColours; ++i)
        colours.push_back(PartsColour(i));
    for (auto _ : state) {
        for (const HLVector& c : colours)
            benchmark::DoNotOptimize(post->DoTrafo(pre->DoTrafo(c)).At(3));
    }
    state.SetItemsProcessed(state.iterations() * kColours);
}

}  // namespace

BENCHMARK(InkControlReference);
BENCHMARK(OverlaySeparationReference);
BENCHMARK(InkSavingReference);
BENCHMARK(CandidateClip);
BENCHMARK(BlackBypass);
BENCHMARK_MAIN();
