// The PDF colour transforms per colour and per pixel: PDFBlendColors and the transparency transform
// for a cheap, a rooted and a non-separable mode (single colours and a data set), the transparency
// transform on 8-bit pixels one colour at a time and through a device link sampled from it,
// the channel-expanding transform around a sampled link (vectors and 8-bit pixels, beside the bare
// link), and the ink-amount transform's 8-bit path beside its bare link and the calculator alone.
// Items are colours or pixels. Usage: PDFTransforms_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLMath/HLEvaluateTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"
#include "HLPDF/Expand2DstTrafo.h"
#include "HLPDF/HLInkAmount.h"
#include "HLPDF/PDFBlendModes.h"

namespace PDFTransformsBench {

using HLColorTypes::kCMYK;
// Colours per pass for the vector benchmarks. Colors returns exactly this many, TransparencyMatrix
// uses it as its column count, and the item counts multiply by it.
constexpr int32_t kColors = 4096;
// Pixels per pass, converted as one row by the ConvertImage8 calls. Each buffer is this times the
// channel count, for example 65536 * 6 = 393216 bytes for six channels.
constexpr int32_t kPixels = 65536;

// Wraps modulo 2^32 and drops the 8 weakest bits. The state belongs to the caller, and each caller
// seeds it with a constant, so repeated calls of Colors or Bytes with the same arguments return
// the same data.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

std::vector<HLVector> Colors(int32_t channels, HLColorType type)
{
    std::vector<HLVector> colors;
    uint32_t state = 12345;
    for (int32_t i = 0; i < kColors; ++i) {
        HLVector v(channels, type);
        // Percentages in steps of 0.01 with both ends possible: a remainder of 1234 gives 12.34,
        // and 10000 gives 100.
        for (int32_t c = 0; c < channels; ++c)
            v[c] = (NextRandom(state) % 10001) / 100.0;
        colors.push_back(v);
    }
    return colors;
}

// The cast keeps the low byte of each result. A shorter count yields the start of the same
// sequence, so buffers for 5 and 6 channels hold the same bytes grouped into different pixels.
std::vector<uint8_t> Bytes(int32_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count));
    uint32_t state = 54321;
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(NextRandom(state));
    return bytes;
}

const HLVector& Backdrop()
{
    static const HLVector backdrop(4, kCMYK, 20.0, 40.0, 60.0, 10.0);
    return backdrop;
}

void BlendColors(benchmark::State& state)
{
    const int32_t mode = static_cast<int32_t>(state.range(0));
    const std::vector<HLVector> colors = Colors(4, kCMYK);
    HLVector result;
    for (auto _ : state) {
        // Reset per pass and handed to DoNotOptimize, which keeps the compiler from dropping
        // blends whose results are otherwise unused.
        double sum = 0;
        for (const HLVector& c : colors) {
            PDFBlendColors(result, mode, 0.7, Backdrop(), c);
            sum += result.GetUnchecked(0);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}

// Same colours, backdrop, modes and 0.7 as BlendColors, so the difference between the two is the
// cost of going through the transform object.
void TransparencyDoTrafo(benchmark::State& state)
{
    HLPDFTransparencyTrafo trafo(Backdrop(), false, static_cast<int32_t>(state.range(0)), 0.7);
    const std::vector<HLVector> colors = Colors(4, kCMYK);
    for (auto _ : state) {
        double sum = 0;
        for (const HLVector& c : colors)
            sum += trafo.DoTrafo(c).GetUnchecked(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}

void TransparencyMatrix(benchmark::State& state)
{
    HLPDFTransparencyTrafo trafo(Backdrop(), false, static_cast<int32_t>(state.range(0)), 0.7);
    const std::vector<HLVector> colors = Colors(4, kCMYK);
    HLMatrix data(4, kColors, kCMYK);
    for (int32_t i = 0; i < kColors; ++i)
        data.SetCol(i, colors[i]);
    for (auto _ : state)
        benchmark::DoNotOptimize(trafo.DoTrafoMatrix(data, nullptr));
    state.SetItemsProcessed(state.iterations() * kColors);
}

// Callers let trafo go once this has returned (TransparencyLinkPixels8 passes a temporary, InkLink
// a local), so the link has to work from its own samples from then on.
HLObjectPtr<HLLinkGenericTrafo> LinkOf(HLTrafo* trafo)
{
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(trafo, 0, 0, nullptr);
    return link;
}

// The transparency transform has no pixel path of its own and takes any colour type. Pixels go
// through it one colour at a time (bytes to a CMYK vector, the blend, back to bytes), or through
// the device link sampled from it with the pixels' colour type in front.
void TransparencyPixels8(benchmark::State& state)
{
    HLPDFTransparencyTrafo trafo(Backdrop(), false, static_cast<int32_t>(state.range(0)), 0.7);
    const HLVector low = HLMinColorOfTypeEncoded(kCMYK, 0);
    const HLVector high = HLMaxColorOfTypeEncoded(kCMYK, 0);
    const std::vector<uint8_t> in = Bytes(kPixels * 4);
    std::vector<uint8_t> out(in.size());
    HLVector color(4, kCMYK);
    for (auto _ : state) {
        for (int32_t k = 0; k < kPixels; ++k) {
            // FromBytes and ToBytes need the same low and high, or the bytes going out would be on
            // another scale than those coming in.
            color.FromBytes(in.data() + 4 * k, low, high);
            trafo.DoTrafo(color).ToBytes(out.data() + 4 * k, low, high);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

HLObjectPtr<HLTrafo> TypedTransparency(int32_t mode)
{
    return HLObjectPtr<HLTrafo>(new HLTrafoList(new HLSetColorTypeTrafo(kCMYK, kCMYK),
                                                new HLPDFTransparencyTrafo(Backdrop(), false, mode, 0.7), nullptr,
                                                nullptr, nullptr, nullptr, true),
                                true);
}

void TransparencyLinkPixels8(benchmark::State& state)
{
    HLObjectPtr<HLLinkGenericTrafo> link = LinkOf(TypedTransparency(static_cast<int32_t>(state.range(0))).GetPtr());
    const std::vector<uint8_t> in = Bytes(kPixels * 4);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        link->ConvertImage8(kPixels, 1, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void TransparencyLinkBuild(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> trafo = TypedTransparency(static_cast<int32_t>(state.range(0)));
    // Each pass builds a whole link and releases it at the end of the statement, and both are
    // timed. No item count is set, so the result is the time per build.
    for (auto _ : state)
        benchmark::DoNotOptimize(LinkOf(trafo.GetPtr()).GetPtr());
}

// CMYK and two spots: the process inks and one spot through a sampled 5-to-7 link, the other
// spot passed through.
struct ExpandCase
{
    ExpandCase()
    {
        // The channel counts follow from these lists: the six sources less Spot1 are the five link
        // inputs, and the seven link outputs plus Spot1 make the eight channels that ExpandDoTrafo
        // and ExpandPixels8 rely on.
        const HLChannelNames source("Cyan", "Magenta", "Yellow", "Black", "Spot1", "Spot2");
        const HLChannelNames trafoIn("Cyan", "Magenta", "Yellow", "Black", "Spot2");
        const HLChannelNames trafoOut("Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Violet");
        HLObjectPtr<HLTrafo> convert(new HLDefaultColorTrafo(trafoIn.GetColorType(), trafoOut.GetColorType()), true);
        link = LinkOf(convert.GetPtr());
        expand.Set(new Expand2DstTrafo(source, HLChannelNames("Spot1"), trafoOut, trafoIn, trafoOut, link.GetPtr(),
                                       false),
                   true);
    }
    // The constructor hands this link to expand as a plain pointer. Members are destroyed in
    // reverse order, so the link must stay declared first to outlive expand.
    HLObjectPtr<HLLinkGenericTrafo> link;
    HLObjectPtr<Expand2DstTrafo> expand;
};

void ExpandDoTrafo(benchmark::State& state)
{
    ExpandCase c;
    const std::vector<HLVector> colors = Colors(6, c.expand->GetSrcType());
    for (auto _ : state) {
        double sum = 0;
        for (const HLVector& v : colors)
            sum += c.expand->DoTrafo(v).GetUnchecked(7);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}

void ExpandPixels8(benchmark::State& state)
{
    ExpandCase c;
    const std::vector<uint8_t> in = Bytes(kPixels * 6);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 8);
    for (auto _ : state) {
        c.expand->ConvertImage8(kPixels, 1, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Converts through the same link as ExpandPixels8 with 5 bytes in and 7 out per pixel, so the gap
// between the two is the price of the channel routing and the passed-through spot.
void ExpandBareLinkPixels8(benchmark::State& state)
{
    ExpandCase c;
    const std::vector<uint8_t> in = Bytes(kPixels * 5);
    std::vector<uint8_t> out(static_cast<size_t>(kPixels) * 7);
    for (auto _ : state) {
        c.link->ConvertImage8(kPixels, 1, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

HLObjectPtr<HLLinkGenericTrafo> InkLink()
{
    HLObjectPtr<HLTrafo> expression(new HLEvaluateTypeTrafo(HLString("x0=x0/2\nx1 = x1-x0"), 4, 4, kCMYK, kCMYK),
                                    true);
    return LinkOf(expression.GetPtr());
}

// Argument 1: both calculators measure; 0: the bare link.
void InkAmountPixels8(benchmark::State& state)
{
    HLObjectPtr<HLLinkGenericTrafo> link = InkLink();
    HLObjectPtr<HLInkAmountCalculator> input(new HLInkAmountCalculator(), true);
    HLObjectPtr<HLInkAmountCalculator> output(new HLInkAmountCalculator(), true);
    // Takes plain pointers to the link and both calculators, so it is declared after their owners
    // and goes first at scope exit. It is built for argument 0 too, just not called.
    HLCalcInkAmountTrafo measured(link.GetPtr(), false, input.GetPtr(), false, output.GetPtr(), false);
    // Both calculators are set up before the first pixel is converted; the 4 has to match the four
    // bytes per pixel in the buffers below.
    input->Init(1.0, 1.0, 4);
    output->Init(1.0, 1.0, 4);
    // The two pointers have different types; casting one to the base class lets the conditional
    // convert the other.
    HLTrafo* trafo = state.range(0) ? static_cast<HLTrafo*>(&measured) : link.GetPtr();
    const std::vector<uint8_t> in = Bytes(kPixels * 4);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        trafo->ConvertImage8(kPixels, 1, in.data(), out.data(), 0, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void InkAmountAddPixels8(benchmark::State& state)
{
    HLInkAmountCalculator calculator;
    calculator.Init(1.0, 1.0, 4);
    const std::vector<uint8_t> in = Bytes(kPixels * 4);
    for (auto _ : state) {
        calculator.AddPixels8(in.data(), kPixels);
        // Nothing is read back from the calculator, so this barrier makes the compiler treat its
        // memory writes as used.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

BENCHMARK(BlendColors)->Arg(kPDFBlendMultiply)->Arg(kPDFBlendSoftLight)->Arg(kPDFBlendLuminosity);
// The same three modes as BlendColors, so the results compare one to one. Each Arg is a separate
// run, read back through state.range(0).
BENCHMARK(TransparencyDoTrafo)->Arg(kPDFBlendMultiply)->Arg(kPDFBlendSoftLight)->Arg(kPDFBlendLuminosity);
BENCHMARK(TransparencyMatrix)->Arg(kPDFBlendSoftLight);
BENCHMARK(TransparencyPixels8)->Arg(kPDFBlendMultiply)->Arg(kPDFBlendSoftLight)->Arg(kPDFBlendLuminosity);
BENCHMARK(TransparencyLinkPixels8)->Arg(kPDFBlendSoftLight);
BENCHMARK(TransparencyLinkBuild)->Arg(kPDFBlendSoftLight)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandDoTrafo);
BENCHMARK(ExpandPixels8);
BENCHMARK(ExpandBareLinkPixels8);
BENCHMARK(InkAmountPixels8)->Arg(0)->Arg(1);
BENCHMARK(InkAmountAddPixels8);

}  // namespace PDFTransformsBench

BENCHMARK_MAIN();
