// PDF functions evaluated as transforms, one colour at a time: a sampled function of 4 inputs
// and 4 outputs (grid 9 per input, the simplex road of the table), an exponential function of
// one input and 4 outputs, and a calculator program of 4 inputs and 4 outputs, and the whole
// tint transform of a 4-ink DeviceN space over the sampled function. Items are colours.
// Usage: PDFFunction_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLTrafoList.h"
#include "HLPDF/PDFColorTrafos.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFunctions.h"

namespace PDFFunctionBench {

// Length of each vector that Inputs returns. Evaluate multiplies the iteration count by it, so
// inputs of another length would give a wrong rate.
constexpr int32_t kColors = 4096;

// Unsigned overflow gives the modulus 2^32. The low bits of such a state have short periods (bit 0
// just alternates), so the low 8 are dropped and the result lies in 0..16777215.
uint32_t NextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Inputs in 0..1 (scale 1) or ink percentages (scale 100), typed as given.
std::vector<HLVector> Inputs(int32_t channels, double scale, HLColorType type)
{
    std::vector<HLVector> inputs;
    uint32_t state = 2024;
    for (int32_t i = 0; i < kColors; ++i) {
        HLVector v(channels, type);
        // The 10001 remainders let both ends of the range occur: 0 gives 0, 5000 gives half the
        // scale and 10000 the full scale.
        for (int32_t c = 0; c < channels; ++c)
            v[c] = (NextRandom(state) % 10001) / 10000.0 * scale;
        inputs.push_back(v);
    }
    return inputs;
}

struct Functions
{
    // Declared before the objects made from it, so it is built first and destroyed last.
    HLObjectPtr<PDFDoc> doc{new PDFDoc, true};
    PDFObj sampled, exponential, calculator;

    Functions()
    {
        std::string samples;
        uint32_t state = 77;
        // 9^4 = 6561 grid points with 4 output bytes each make 26244 bytes, the count that /Size,
        // /Range and /BitsPerSample below ask for.
        for (int32_t i = 0; i < 9 * 9 * 9 * 9 * 4; ++i)
            samples += static_cast<char>(NextRandom(state) & 0xff);
        sampled = Stream("<< /FunctionType 0 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [9 9 9 9]"
                         " /BitsPerSample 8 >>",
                         samples);
        // Each output is C0 + x^N * (C1 - C0): x = 0.5 gives 0.5^1.8 = 0.287, so the second output
        // is about 0.23.
        exponential = doc->ParseObject(HLString("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0.1 0.8 0.3 0.05]"
                                                " /N 1.8 >>"));
        // For inputs a b c d the program leaves a*b', b', 1-c, 1-d, where b' is b-0.5 above 0.5
        // and 2b otherwise. Each 4 1 roll moves the finished top value to the bottom, and 3 index
        // then fetches b'. Inputs 0.5 0.8 0.2 0.4 give 0.15 0.3 0.8 0.6.
        calculator = Stream("<< /FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>",
                            "{ 1 exch sub 4 1 roll 1 exch sub 4 1 roll dup 0.5 gt { 0.5 sub } { 2 mul } ifelse"
                            " 4 1 roll 3 index mul 4 1 roll }");
    }
    PDFObj Stream(const char* dict, const std::string& bytes)
    {
        PDFObj out;
        HLBuffer* data = new HLBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        doc->NewStream(out, true, data, true, 0, false, doc->ParseObject(HLString(dict)), false, PDFObj(), 0, false);
        return out;
    }
};

// Built on the first call, which the benchmarks make before their timed loops, so parsing and
// filling the samples is not measured.
Functions& Shared()
{
    static Functions functions;
    return functions;
}

void Evaluate(benchmark::State& state, HLTrafo* trafo, const std::vector<HLVector>& inputs)
{
    double sum = 0;
    for (auto _ : state) {
        for (const HLVector& in : inputs)
            sum += trafo->DoTrafo(in).Get(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kColors);
}

void BM_SampledFourInputs(benchmark::State& state)
{
    HLObjectPtr<PDFFunctionTrafo> f(PDFCreateFunctionTrafo(Shared().sampled, nullptr, false), true);
    Evaluate(state, f.GetPtr(), Inputs(4, 1, 0));
}
BENCHMARK(BM_SampledFourInputs);

void BM_Exponential(benchmark::State& state)
{
    HLObjectPtr<PDFFunctionTrafo> f(PDFCreateFunctionTrafo(Shared().exponential, nullptr, false), true);
    Evaluate(state, f.GetPtr(), Inputs(1, 1, 0));
}
BENCHMARK(BM_Exponential);

void BM_CalculatorFourInputs(benchmark::State& state)
{
    HLObjectPtr<PDFFunctionTrafo> f(PDFCreateFunctionTrafo(Shared().calculator, nullptr, false), true);
    Evaluate(state, f.GetPtr(), Inputs(4, 1, 0));
}
BENCHMARK(BM_CalculatorFourInputs);

void BM_TintTransformDeviceN(benchmark::State& state)
{
    Functions& shared = Shared();
    PDFObj space;
    shared.doc->NewArray(space, false, 4);
    PDFObj names = shared.doc->ParseObject(HLString("[/Cyan /Magenta /Orange /Green]"));
    // PDF fixes the order: family, ink names, alternate space, tint transform. Four names and four
    // CMYK components match the function's 4 inputs and 4 outputs.
    space.Append(shared.doc->ParseObject(HLString("/DeviceN")));
    space.Append(names);
    space.Append(shared.doc->ParseObject(HLString("/DeviceCMYK")));
    space.Append(shared.sampled);
    HLObjectPtr<HLTrafoList> tint(PDFMakeTintTrafo(space), true);
    Evaluate(state, tint.GetPtr(), Inputs(4, 100, HLColorTypeForInks(4)));
}
BENCHMARK(BM_TintTransformDeviceN);

}  // namespace PDFFunctionBench

BENCHMARK_MAIN();
