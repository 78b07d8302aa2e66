// A printer profile of the application's grids (A2B 17, B2A 33/33/17, gamut 17) from an analytic
// CMYK model with a GCR separation: the whole CalcTags and, as counters, the seconds each table
// took, read off where its progress range ends.
// Usage: HLICCProfilePrtr_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

class PrtrBenchPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector v = HLColorConvert(HLColorTypes::kCMYK, in);
        const double k = std::clamp(v.At(3), 0.0, 100.0) / 100;
        HLVector cmy(3, HLColorTypes::kCMY);
        for (int32_t i = 0; i < 3; ++i)
            cmy[i] = 100 * (1 - (1 - std::clamp(v.At(i), 0.0, 100.0) / 100) * (1 - 0.9 * k));
        HLVector lab = HLColorConvert(HLColorTypes::kLab, cmy);
        lab[0] = 12 + lab.At(0) * 0.83 - 3 * k * k;
        return lab;
    }
};

// The time at which the progress first reaches each range end.
class PrtrBenchProgress : public HLProgress
{
public:
    static constexpr int32_t kEnds = 7;
    static constexpr double kEnd[kEnds] = {0.15, 0.4776, 0.5276, 0.8552, 0.9052, 0.95, 1.0};
    void SetProgress(double fraction) override
    {
        while (next_ < kEnds && fraction >= kEnd[next_] - 0.0005)
            at_[next_++] = std::chrono::steady_clock::now();
    }
    std::chrono::steady_clock::time_point at_[kEnds];
    int32_t next_ = 0;
};

void BM_PrtrCalcTags(benchmark::State& state)
{
    HLObjectPtr<HLTrafo> model(new PrtrBenchPrinter(), true);
    const char* names[PrtrBenchProgress::kEnds] = {"A2B1", "B2A1", "A2B0", "B2A0", "A2B2", "B2A2", "gamt+kTRC"};
    double seconds[PrtrBenchProgress::kEnds] = {};
    for (auto _ : state) {
        HLObjectPtr<HLICCProfilePrtr> profile(new HLICCProfilePrtr(), true);
        profile->SetSeparation(new HLGCRSeparation(HLVector(), 1.0, 0.3, 0.7, 320), true);
        PrtrBenchProgress progress;
        const auto start = std::chrono::steady_clock::now();
        profile->CalcTags(model.Get(), 17, 17, 17, 33, 33, 17, 17, HLMatrix(), &progress);
        auto last = start;
        for (int32_t i = 0; i < progress.next_; ++i) {
            seconds[i] += std::chrono::duration<double>(progress.at_[i] - last).count();
            last = progress.at_[i];
        }
    }
    for (int32_t i = 0; i < PrtrBenchProgress::kEnds; ++i)
        state.counters[names[i]] = seconds[i] / std::max<int64_t>(1, state.iterations());
}
BENCHMARK(BM_PrtrCalcTags)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
