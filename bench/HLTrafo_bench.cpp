// Throughput of transform chains: single colour vectors through DoTrafo, data sets through
// DoTrafoMatrix (distinct and repeated columns), and 8-bit pixel runs through a chain.
// Usage: HLTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <vector>

#include "HLColor/HLSimpleColorTrafos.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr HLColorType kCMYK = 0x434D594B;  // "CMYK"
constexpr int32_t kColumns = 100000;

// Colour chain of the kind the separation code builds: scale, 3x3 -> 4 matrix, clamp, reorder,
// retype.
HLTrafoList* MakeColourChain()
{
    HLMatrix m(4, 3);
    m.SetValues(4, 3, 0.9, 0.05, 0.05, 0.05, 0.9, 0.05, 0.05, 0.05, 0.9, 0.3, 0.3, 0.3);
    HLTrafoList* chain = new HLTrafoList;
    chain->Append(new HLFactorTrafo(HLVector(3, 0, 0.01, 0.01, 0.01)), true);
    chain->Append(new HLMatrixTrafo(m), true);
    chain->Append(new HLLimitTrafo(HLVector(4, 0), HLVector(4, 0, 1.0, 1.0, 1.0, 1.0)), true);
    HLChannelOrderTrafo* order = new HLChannelOrderTrafo;
    order->SetOrderText("1 0 2 3");
    chain->Append(order, true);
    chain->Append(new HLSetDimTypeTrafo(4, kCMYK), true);
    return chain;
}

// Byte inversion with a pixel path of its own, for the pixel-run measurement.
class InvertTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    bool CanConvertPixels8() const override { return true; }
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress*) override
    {
        for (int32_t c = 0; c < 4; ++c) {
            const uint8_t* p = in[c];
            uint8_t* q = out[c];
            for (int32_t k = 0; k < count; ++k, p += inSteps[c], q += outSteps[c])
                *q = static_cast<uint8_t>(255 - *p);
        }
    }
};

void ChainDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLTrafoList> chain(MakeColourChain(), true);
    HLVector in(3, 0, 10.0, 50.0, 90.0);
    int32_t i = 0;
    for (auto _ : state) {
        in.GetRef(0) = i++ % 100;
        benchmark::DoNotOptimize(chain->DoTrafo(in).GetUnchecked(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChainDoTrafo);

// A CMYK chain whose device channels are gathered into CMYK order and relabelled.
void ColorOrderChainDoTrafo(benchmark::State& state)
{
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList, true);
    HLColorOrderTrafo* order = new HLColorOrderTrafo;
    order->SetCMYKOrder(2, 0, 1, 3);
    order->Invert();
    chain->Append(order, true);
    chain->Append(new HLLimitTrafo(HLVector(4, 0), HLVector(4, 0, 100.0, 100.0, 100.0, 100.0)), true);
    chain->Append(new HLSetColorTypeTrafo(kCMYK, kCMYK), true);
    HLVector in(4, kCMYK, 10.0, 50.0, 90.0, 20.0);
    int32_t i = 0;
    for (auto _ : state) {
        in.GetRef(0) = i++ % 100;
        benchmark::DoNotOptimize(chain->DoTrafo(in).GetUnchecked(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ColorOrderChainDoTrafo);

// Argument 0: every column distinct; 1: runs of 16 equal columns.
void ChainDoTrafoMatrix(benchmark::State& state)
{
    HLObjectPtr<HLTrafoList> chain(MakeColourChain(), true);
    HLMatrix data(3, kColumns);
    for (int32_t i = 0; i < kColumns; ++i)
        data.SetCol(i, state.range(0) == 0 ? HLVector(3, 0, i % 101, (i / 101) % 101, 50.0)
                                           : HLVector(3, 0, (i / 16) % 101, 20.0, 50.0));
    for (auto _ : state) {
        HLMatrix out = chain->DoTrafoMatrix(data, nullptr);
        benchmark::DoNotOptimize(out.GetUnchecked(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(ChainDoTrafoMatrix)->ArgName("repeated")->Arg(0)->Arg(1);

void ChainConvertImage8(benchmark::State& state)
{
    HLTrafoList pixels;
    for (int32_t i = 0; i < 3; ++i)
        pixels.Append(new InvertTrafo, true);
    const int32_t width = 2048, height = 64;
    std::vector<uint8_t> in(static_cast<size_t>(width) * height * 4), out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        pixels.ConvertImage8(width, height, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out[out.size() / 2]);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(ChainConvertImage8);

}  // namespace

BENCHMARK_MAIN();
