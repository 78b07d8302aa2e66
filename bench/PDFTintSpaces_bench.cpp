// Making DeviceN spaces whose tint transform is the subtractive ink model over Lab: the default
// grid samples the model once per grid point (3 points per ink up to 9 inks, 2 up to 16), and
// beyond 16 inks a calculator function takes one evaluation per ink. Items are grid points (inks
// for the calculator function).
// Usage: PDFTintSpaces_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLTemplates.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFTintSpaces.h"

namespace PDFTintSpacesBench {

void MakeInkSpace(benchmark::State& state)
{
    const int32_t inks = static_cast<int32_t>(state.range(0));
    const HLColorType alternate = state.range(1) ? HLColorTypes::kCMYK : HLColorTypes::kLab;
    HLChannelNames names;
    HLArray<HLVector> colors;
    for (int32_t i = 0; i < inks; ++i) {
        names.Append(HLString(("Ink " + std::to_string(i)).c_str()));
        colors.Add(HLVector(3, HLColorTypes::kLab, 40 + i, 5.0 * (i % 7) - 15, 20 - 3.0 * (i % 5)));
    }
    int64_t points = 1;
    const int32_t grid = inks <= 9 ? 3 : inks <= 16 ? 2 : 0;
    for (int32_t i = 0; grid && i < inks; ++i)
        points *= grid;
    for (auto _ : state) {
        HLObjectPtr<PDFDoc> doc(new PDFDoc, true);
        PDFObj space = PDFMakeInkColorSpace(names, colors, doc.GetPtr(), alternate, 0);
        benchmark::DoNotOptimize(space);
    }
    state.SetItemsProcessed(state.iterations() * (grid ? points : inks));
}
BENCHMARK(MakeInkSpace)
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({9, 0})
    ->Args({12, 0})
    ->Args({17, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace PDFTintSpacesBench

BENCHMARK_MAIN();
