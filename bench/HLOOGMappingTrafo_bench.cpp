// The out-of-gamut mapping in front of every printer B2A table: 10,000 Lab colours outside the
// gamut of a CMYK model, mapped one by one; items per second are colours per second.
// Usage: HLOOGMappingTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLOOGMappingTrafo.h"

namespace {

// A smooth CMYK press in Lab: lightness falls with the ink, chroma grows with the ink contrasts.
class OOGBenchPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double c = in.At(0) / 100, m = in.At(1) / 100, y = in.At(2) / 100, k = 1 - in.At(3) / 100;
        return HLVector(3, HLColorTypes::kLab, 95 * k * (1 - 0.25 * (c + m + y)), 70 * (m - 0.5 * (c + y)) * k,
                        75 * (y - 0.6 * c) * k);
    }
};

void MapOutsideColors(benchmark::State& state)
{
    OOGBenchPrinter printer;
    HLOOGMappingTrafo trafo(&printer, nullptr, nullptr, 22);
    constexpr int32_t kColors = 10000;
    HLMatrix colors(3, kColors, HLColorTypes::kLab);
    for (int32_t j = 0; j < kColors; ++j) {
        const double hue = j * 0.618034 * 2 * M_PI;
        colors.GetRef(0, j) = 15 + 75 * ((j * 37) % 100) / 100.0;
        colors.GetRef(1, j) = 110 * std::cos(hue);
        colors.GetRef(2, j) = 110 * std::sin(hue);
    }
    HLVector color(3, HLColorTypes::kLab);
    for (auto _ : state) {
        for (int32_t j = 0; j < kColors; ++j) {
            for (int32_t i = 0; i < 3; ++i)
                color[i] = colors.GetUnchecked(i, j);
            benchmark::DoNotOptimize(trafo.DoTrafo(color));
        }
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}

}  // namespace

BENCHMARK(MapOutsideColors)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
