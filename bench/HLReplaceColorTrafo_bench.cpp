// The colour replacement transform over the engine's plain CMYK pixel copy: a 1000 x 1000 CMYK image
// with ten replacements (final, pre- and post-trafo, single colours and gradients), in 8 and 16
// bit, for an image of long runs of equal pixels and one of noise; beside it the referenced
// transform alone, and one colour in doubles. Usage: HLReplaceColorTrafo_bench [Google Benchmark
// options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLColor/Utilities/HLReplaceColorTrafo.h"

namespace HLReplaceColorTrafoBench {

constexpr int32_t kSide = 1000;
using HLColorTypes::kCMYK;

HLVector Cmyk(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

HLReplaceColorTrafo* NewReplaceTrafo(bool withReplacements)
{
    auto* trafo = new HLReplaceColorTrafo(new HLSetColorTypeTrafo(kCMYK, kCMYK), true);
    if (!withReplacements)
        return trafo;
    using R = HLReplaceColorTrafo;
    trafo->AddReplaceColor(Cmyk(0, 0, 0, 100), Cmyk(0, 0, 0, 100), R::kFinal, 0.5);
    trafo->AddReplaceColor(Cmyk(100, 0, 0, 0), Cmyk(100, 0, 0, 0), R::kFinal, 0.5);
    trafo->AddReplaceColor(Cmyk(0, 100, 0, 0), Cmyk(0, 100, 0, 0), R::kFinal, 0.5);
    trafo->AddReplaceGradient(Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 100), Cmyk(0, 0, 0, 0), Cmyk(0, 0, 0, 90), R::kPreTrafo,
                              1);
    trafo->AddReplaceGradient(Cmyk(0, 0, 0, 0), Cmyk(100, 0, 0, 0), Cmyk(0, 0, 0, 0), Cmyk(95, 0, 0, 0), R::kPreTrafo,
                              1);
    trafo->AddReplaceGradient(Cmyk(0, 0, 0, 0), Cmyk(0, 100, 0, 0), Cmyk(0, 0, 0, 0), Cmyk(0, 95, 0, 0), R::kPreTrafo,
                              1);
    trafo->AddReplaceColor(Cmyk(0, 0, 100, 0), Cmyk(0, 0, 100, 0), R::kPostTrafo, 0.5);
    trafo->AddReplaceColor(Cmyk(100, 100, 0, 0), Cmyk(100, 100, 0, 0), R::kPostTrafo, 0.5);
    trafo->AddReplaceColor(Cmyk(100, 0, 100, 0), Cmyk(100, 0, 100, 0), R::kPostTrafo, 0.5);
    trafo->AddReplaceGradient(Cmyk(0, 0, 0, 0), Cmyk(50, 50, 50, 0), Cmyk(0, 0, 0, 0), Cmyk(40, 40, 40, 0),
                              R::kPostTrafo, 1);
    return trafo;
}

// Noise, or runs of 50 equal pixels; every 97th pixel is one of the replaced colours.
template <typename P>
std::vector<P> Image(bool runs, int32_t full)
{
    std::vector<P> image(static_cast<size_t>(kSide) * kSide * 4);
    uint32_t random = 987654321;
    uint32_t value[4] = {};
    for (size_t pixel = 0; pixel < image.size() / 4; ++pixel) {
        if (!runs || pixel % 50 == 0) {
            for (uint32_t& v : value) {
                random = random * 1664525u + 1013904223u;
                v = (random >> 8) % static_cast<uint32_t>(full + 1);
            }
            if (pixel % 97 == 0) {
                value[0] = value[1] = value[2] = 0;
                value[3] = static_cast<uint32_t>(full) / 2;
            }
        }
        for (int32_t c = 0; c < 4; ++c)
            image[pixel * 4 + c] = static_cast<P>(value[c]);
    }
    return image;
}

template <typename P>
void Convert(benchmark::State& state, bool replacements)
{
    const bool runs = state.range(0) != 0;
    HLObjectPtr<HLReplaceColorTrafo> trafo(NewReplaceTrafo(replacements), true);
    HLTrafo* ref = trafo->GetRefTrafo();
    const std::vector<P> in = Image<P>(runs, sizeof(P) == 1 ? 255 : 65535);
    std::vector<P> out(in.size());
    // The referenced transform alone when there is nothing to replace.
    HLTrafo* converter = replacements ? static_cast<HLTrafo*>(trafo.GetPtr()) : ref;
    for (auto _ : state) {
        if constexpr (sizeof(P) == 1)
            converter->ConvertImage8(kSide, kSide, in.data(), out.data(), 0, 0, nullptr);
        else
            converter->ConvertImage16(kSide, kSide, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void Replace8(benchmark::State& state)
{
    Convert<uint8_t>(state, true);
}

void Replace16(benchmark::State& state)
{
    Convert<uint16_t>(state, true);
}

void Referenced8(benchmark::State& state)
{
    Convert<uint8_t>(state, false);
}

void Referenced16(benchmark::State& state)
{
    Convert<uint16_t>(state, false);
}

void ReplaceDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLReplaceColorTrafo> trafo(NewReplaceTrafo(true), true);
    const HLVector colors[4] = {Cmyk(0, 0, 0, 25), Cmyk(10, 20, 30, 40), Cmyk(100, 0, 0, 0), Cmyk(20, 20, 20, 0)};
    int32_t i = 0;
    for (auto _ : state) {
        HLVector out = trafo->DoTrafo(colors[i++ & 3]);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace HLReplaceColorTrafoBench

// Argument 0: noise; 1: runs of 50 equal pixels.
BENCHMARK(HLReplaceColorTrafoBench::Replace8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HLReplaceColorTrafoBench::Replace16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HLReplaceColorTrafoBench::Referenced8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HLReplaceColorTrafoBench::Referenced16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HLReplaceColorTrafoBench::ReplaceDoTrafo);
BENCHMARK_MAIN();
