// Evaluations per second of the CMYK to Lab chain that a printer profile builds from its
// 'A2B1' tag: once an 'mft2' table (256-entry curves, 17-point grid) and once an 'mAB ' table
// (A curves, 17-point 16-bit CLUT, M curves, matrix, B curves), each as the whole chain with
// its colour conversions and as the bare element list on normalised values.
// Usage: HLICCTagTrafos_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLTrafoList.h"

namespace {

constexpr int32_t kTagBenchInputs = 4096;
constexpr int32_t kTagBenchPoints = 17;

// A smooth CMYK 0..1 to normalised Lab model.
class TagBenchPrinter : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        const double c = in.At(0), m = in.At(1), y = in.At(2), k = in.At(3);
        const double l = (1 - 0.5 * c) * (1 - 0.4 * m) * (1 - 0.3 * y) * (1 - 0.8 * k);
        return HLVector(3, HLNormColorType(3), l, 0.5 + 0.25 * (m - c), 0.5 + 0.3 * (y - 0.5 * c - 0.3 * m));
    }
};

HLObjectPtr<HLICCProfile> TagBenchProfile(bool lut4)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->GetHeader()->deviceClass = HLICCSig("prtr");
    profile->GetHeader()->colorSpace = HLICCSig("CMYK");
    profile->GetHeader()->pcs = HLICCSig("Lab ");
    HLObjectPtr<HLICCLutTag> table(new HLICCLutTag(HLICCSig("A2B1"), HLICCSig("mft2")), true);
    table->Allocate(4, 3, 256, 256, kTagBenchPoints);
    table->FillDefault(HLColorTypes::kCMYK, HLColorTypes::kLab);
    HLObjectPtr<TagBenchPrinter> printer(new TagBenchPrinter(), true);
    table->SetCLUT(printer.Get(), nullptr);
    // Bent input curves, so that the curve set is evaluated and not skipped.
    uint16_t words[4];
    for (int32_t j = 0; j < 256; ++j) {
        for (int32_t c = 0; c < 4; ++c)
            words[c] = static_cast<uint16_t>(std::lround(65535 * std::pow(j / 255.0, 1.0 + 0.1 * c)));
        table->RawInputEntry16(j, words, true);
    }
    if (!lut4) {
        profile->AddTag(table.Get(), false);
        return profile;
    }
    // The same grid as a version-4 CLUT with gamma curves around it.
    HLCLUT clut;
    clut.SetInputChannels(4);
    for (int32_t d = 0; d < 4; ++d)
        clut.SetGridPoints(d, kTagBenchPoints);
    clut.SetOutputChannels(3);
    clut.SetElementType(HLCLUT::kWords);
    std::vector<uint16_t> values(static_cast<size_t>(clut.GetGridPointCount()) * 3);
    for (int32_t k = 0; k < clut.GetGridPointCount(); ++k)
        table->RawGridNode16(k, values.data() + 3 * k, false);
    clut.SetData(values.data(), values.size() * 2);
    auto gamma = [](double g) {
        HLObjectPtr<HLICCParametricCurveTag> curve(new HLICCParametricCurveTag(), true);
        curve->SetParameters(0, HLVector(1, 0, g));
        return HLObjectPtr<HLICCTag>(curve.Get());
    };
    HLICCCurveTagArray a, b, m;
    for (int32_t c = 0; c < 4; ++c)
        a.Add(gamma(1.0 + 0.1 * c));
    for (int32_t c = 0; c < 3; ++c) {
        b.Add(gamma(1.0));
        m.Add(gamma(0.9));
    }
    HLArray<int32_t> matrix;
    for (int32_t k = 0; k < 12; ++k)
        matrix.Add(k < 9 && k % 4 == 0 ? 65536 : 0);
    HLObjectPtr<HLICC4LutTag> tag4(new HLICC4LutTag(HLICCSig("A2B1"), HLICCSig("mAB ")), true);
    tag4->SetElements(4, 3, &a, &b, &m, &matrix, &clut);
    profile->AddTag(tag4.Get(), false);
    profile->GetHeader()->version = HLICCProfileBasic::kVersion4;
    return profile;
}

std::vector<HLVector> TagBenchInputs(bool normalised)
{
    HLRandom random(7);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < kTagBenchInputs; ++k) {
        HLVector v(4, normalised ? HLNormColorType(4) : HLColorTypes::kCMYK);
        for (int32_t i = 0; i < 4; ++i)
            v[i] = (normalised ? 1.0 : 100.0) * random.Uniform();
        inputs.push_back(v);
    }
    return inputs;
}

// range(0): 0 'mft2', 1 'mAB '; range(1): 0 the whole chain, 1 the elements only.
void BM_CMYKToLabChain(benchmark::State& state)
{
    const bool lut4 = state.range(0) == 1;
    const bool elementsOnly = state.range(1) == 1;
    HLObjectPtr<HLICCProfile> profile = TagBenchProfile(lut4);
    HLObjectPtr<HLTrafo> chain(profile->CreateLutTrafo(HLICCSig("A2B1")), true);
    HLObjectPtr<HLTrafoList> elements(new HLTrafoList(), true);
    auto* list = static_cast<HLTrafoList*>(chain.Get());
    // The whole chain: converter, normaliser, elements, denormaliser.
    for (int32_t i = 2; i + 1 < list->GetCount(); ++i)
        elements->Append(list->Get(i), false);
    HLTrafo* trafo = elementsOnly ? static_cast<HLTrafo*>(elements.Get()) : chain.Get();
    const std::vector<HLVector> inputs = TagBenchInputs(elementsOnly);
    HLBenchDoTrafoLoop(state, trafo, inputs);
    state.SetLabel(std::string(lut4 ? "mAB " : "mft2") + (elementsOnly ? " elements" : " chain"));
}
BENCHMARK(BM_CMYKToLabChain)->ArgsProduct({{0, 1}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
