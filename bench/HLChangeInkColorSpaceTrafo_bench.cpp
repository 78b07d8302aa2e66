// The ink colour-space change transform on a 1000 x 1000 image: CMYK planes re-mapped to
// Black, Cyan, Orange, Magenta, Yellow (one channel filled), in 8 and 16 bit, interleaved and in
// place as a swap of two planes; beside it one colour in doubles. Usage:
// HLChangeInkColorSpaceTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLChangeInkColorSpaceTrafo.h"

namespace HLChangeInkColorSpaceTrafoBench {

constexpr int32_t kPixels = 1000 * 1000;

template <typename P>
void Remap(benchmark::State& state)
{
    HLChangeInkColorSpaceTrafo trafo(HLGetCMYKChannelNames(),
                                     HLChannelNames("Black", "Cyan", "Orange", "Magenta", "Yellow"), false);
    std::vector<P> src(static_cast<size_t>(kPixels) * 4), dst(static_cast<size_t>(kPixels) * 5);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<P>(i * 2654435761u >> 7);
    const P* in[4];
    P* out[5];
    int32_t inSteps[4], outSteps[5];
    for (int32_t c = 0; c < 4; ++c) {
        in[c] = src.data() + c;
        inSteps[c] = 4;
    }
    for (int32_t c = 0; c < 5; ++c) {
        out[c] = dst.data() + c;
        outSteps[c] = 5;
    }
    for (auto _ : state) {
        if constexpr (sizeof(P) == 1)
            trafo.ConvertPixels8(kPixels, in, out, inSteps, outSteps, nullptr);
        else
            trafo.ConvertPixels16(kPixels, in, out, inSteps, outSteps, nullptr);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void SwapInPlace8(benchmark::State& state)
{
    HLChangeInkColorSpaceTrafo trafo(HLGetCMYKChannelNames(), HLChannelNames("Black", "Magenta", "Yellow", "Cyan"),
                                     false);
    std::vector<uint8_t> image(static_cast<size_t>(kPixels) * 4, 7);
    const uint8_t* in[4];
    uint8_t* out[4];
    int32_t steps[4];
    for (int32_t c = 0; c < 4; ++c) {
        in[c] = image.data() + c;
        out[c] = image.data() + c;
        steps[c] = 4;
    }
    for (auto _ : state) {
        trafo.ConvertPixels8(kPixels, in, out, steps, steps, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void OneColor(benchmark::State& state)
{
    HLChangeInkColorSpaceTrafo trafo(HLGetCMYKChannelNames(),
                                     HLChannelNames("Black", "Cyan", "Orange", "Magenta", "Yellow"), false);
    const HLVector in(4, HLColorTypes::kCMYK, 10, 20, 30, 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(trafo.DoTrafo(in));
    state.SetItemsProcessed(state.iterations());
}

}  // namespace HLChangeInkColorSpaceTrafoBench

BENCHMARK(HLChangeInkColorSpaceTrafoBench::Remap<uint8_t>)->Name("Remap8")->Unit(benchmark::kMillisecond);
BENCHMARK(HLChangeInkColorSpaceTrafoBench::Remap<uint16_t>)->Name("Remap16")->Unit(benchmark::kMillisecond);
BENCHMARK(HLChangeInkColorSpaceTrafoBench::SwapInPlace8)->Unit(benchmark::kMillisecond);
BENCHMARK(HLChangeInkColorSpaceTrafoBench::OneColor);
BENCHMARK_MAIN();
