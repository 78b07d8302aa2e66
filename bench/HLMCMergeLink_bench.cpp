// The multicolour link chain CMYK -> CMYK, (CMYK + 1) -> CMYK, (CMYK + 2) -> CMYK on a 1-Mpixel
// 16-bit planar buffer: without skipping, with skipping over pixels that all use the extra inks
// (the cost of the empty-plane scan), and with skipping when the extra planes are empty.
// Usage: HLMCMergeLink_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLMCMergeTrafo.h"

namespace {

constexpr int32_t kMergeBenchPixels = 1 << 20;

// CMYK plus extra inks back to CMYK, each extra ink darkening the four channels.
class MergeBenchInks : public HLColorTypeTrafo
{
public:
    explicit MergeBenchInks(int32_t inputs) : inputs_(inputs) {}
    HLColorType GetSrcType() const override { return HLColorTypeForChannels(inputs_); }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(4, HLColorTypes::kCMYK);
        for (int32_t c = 0; c < 4; ++c) {
            double v = 0.85 * in.At(c) + 0.05 * in.At((c + 1) % 4);
            for (int32_t x = 4; x < inputs_; ++x)
                v += (100 - v) * in.At(x) / 100 * (0.15 + 0.1 * ((c + x) % 3));
            out[c] = std::min(100.0, v);
        }
        return out;
    }

private:
    int32_t inputs_;
};

HLObjectPtr<HLMCMergeLinkGenericTrafo> MergeBenchChain()
{
    HLObjectPtr<HLMCMergeLinkGenericTrafo> chain(new HLMCMergeLinkGenericTrafo(), true);
    const int32_t grids[3] = {17, 11, 9};
    for (int32_t i = 0; i < 3; ++i) {
        HLObjectPtr<HLTrafo> inks(new MergeBenchInks(4 + i), true);
        auto* link = new HLLinkGenericTrafo();
        link->BuildFromTrafo(inks.GetPtr(), grids[i], 0, nullptr);
        chain->Add(link, true);
    }
    return chain;
}

// Range 0: skipping off or on; range 1: extra planes random or empty.
void MergeBenchChain16(benchmark::State& state)
{
    HLObjectPtr<HLMCMergeLinkGenericTrafo> chain = MergeBenchChain();
    chain->SetSkipEmpty(state.range(0) != 0);
    std::vector<uint16_t> in(static_cast<size_t>(kMergeBenchPixels) * 7);
    uint32_t seed = 12345;
    for (uint16_t& v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<uint16_t>(seed >> 16);
    }
    if (state.range(1) != 0)
        std::fill(in.begin() + static_cast<size_t>(kMergeBenchPixels) * 4, in.end(), 0);
    std::vector<uint16_t> out(static_cast<size_t>(kMergeBenchPixels) * 4);
    const uint16_t* inPlanes[7];
    uint16_t* outPlanes[4];
    int32_t steps[7];
    for (int32_t c = 0; c < 7; ++c) {
        inPlanes[c] = in.data() + static_cast<size_t>(c) * kMergeBenchPixels;
        steps[c] = 1;
    }
    for (int32_t c = 0; c < 4; ++c)
        outPlanes[c] = out.data() + static_cast<size_t>(c) * kMergeBenchPixels;
    // The first run completes the tables.
    chain->ConvertPixels16(kMergeBenchPixels, inPlanes, outPlanes, steps, steps, nullptr);
    for (auto _ : state) {
        chain->ConvertPixels16(kMergeBenchPixels, inPlanes, outPlanes, steps, steps, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMergeBenchPixels);
}

}  // namespace

BENCHMARK(MergeBenchChain16)->Args({0, 0})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
