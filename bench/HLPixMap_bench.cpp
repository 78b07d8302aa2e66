// The pixel-map processing paths on a 2000 x 2000 map: a CMYK device link applied in place at 8
// and 16 bits, resizing with the Catmull-Rom filter at the output centres (type 5) to half and
// double size, and the blur of mode 0 with radius 10 (the running triangle). Each reports
// megapixels per second of the source map as "MP/s".
// Usage: HLPixMap_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLPixMap/HLPixMap.h"

namespace {

constexpr int32_t kPixMapBenchSize = 2000;

class PixMapBenchMix : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(4, HLColorTypes::kCMYK);
        out[0] = 0.8 * in.At(0) + 0.1 * in.At(1) + 0.001 * in.At(0) * in.At(3);
        out[1] = 0.9 * in.At(1) + 0.05 * in.At(2);
        out[2] = 0.85 * in.At(2) + 0.002 * in.At(0) * in.At(1);
        out[3] = std::min(100.0, in.At(3) + 0.1 * std::min(in.At(0), std::min(in.At(1), in.At(2))));
        return out;
    }
};

// A smooth image with noise, so that the conversion cannot skip repeated pixels.
void PixMapBenchFill(HLPixMap& map, HLColorType type, int32_t format)
{
    map.Allocate(kPixMapBenchSize, kPixMapBenchSize, type, format, 0, 0);
    std::mt19937 random(11);
    uint8_t* p = map.GetAllDataWrite();
    const int64_t n = map.GetImageBytes() / map.GetSampleBytes();
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t v = uint32_t((i / 4) % 200 + random() % 56);
        if (format == 2)
            reinterpret_cast<uint16_t*>(p)[i] = uint16_t(v * 257 + random() % 257);
        else
            p[i] = uint8_t(v);
    }
    map.Unlock();
}

void PixMapBenchRate(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(kPixMapBenchSize) * kPixMapBenchSize / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void PixMapBenchApplyTrafo(benchmark::State& state)
{
    const int32_t format = int32_t(state.range(0));
    HLObjectPtr<HLTrafo> mix(new PixMapBenchMix(), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(mix.GetPtr(), 17, 0, nullptr);
    HLPixMap map;
    PixMapBenchFill(map, HLColorTypes::kCMYK, format);
    for (auto _ : state)
        map.ApplyTrafo(link.GetPtr());
    PixMapBenchRate(state);
}

void PixMapBenchResize(benchmark::State& state)
{
    const int32_t size = int32_t(state.range(0));
    HLPixMap source;
    PixMapBenchFill(source, HLColorTypes::kRGB, 1);
    HLPixMap map;
    map.SetAllocationLimit(1000000);
    for (auto _ : state) {
        map.Allocate(size, size, HLColorTypes::kRGB, 1, 0, -1);
        map.ResampleFrom(&source, 5, nullptr);
    }
    PixMapBenchRate(state);
}

void PixMapBenchBlur(benchmark::State& state)
{
    HLPixMap map;
    PixMapBenchFill(map, HLColorTypes::kRGB, 1);
    for (auto _ : state)
        map.Blur(10, 0, nullptr);
    PixMapBenchRate(state);
}

}  // namespace

BENCHMARK(PixMapBenchApplyTrafo)->Arg(1)->Arg(2)->ArgName("format")->Unit(benchmark::kMillisecond);
BENCHMARK(PixMapBenchResize)->Arg(kPixMapBenchSize / 2)->Arg(kPixMapBenchSize * 2)->ArgName("size")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PixMapBenchBlur)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
