// The spot-colour paths that run per colour: the optimiser's search for one target (the cost a
// spot-colour library or workflow pays per colour), and the tint-to-device conversion of a spot
// colour (the cost per pixel of a tinted spot).
#include <benchmark/benchmark.h>

#include <vector>

#include "HLBenchProfiles.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/Spot/HLSpotColorOptimizer.h"
#include "HLColor/Spot/HLSpotColorTrafos.h"

namespace {

struct SpotBenchPrinter {
    HLObjectPtr<HLICCProfile> profile = HLBenchPrinterProfile();
    HLObjectPtr<HLTrafo> forward{profile->CreateDeviceToPCSTrafo(1, 9, nullptr), true};
    HLObjectPtr<HLTrafo> inverse{new HLDefaultColorTrafo(HLColorTypes::kLab, HLColorTypes::kCMYK), true};
};

std::vector<HLVector> SpotBenchTargets(HLTrafo* forward)
{
    std::vector<HLVector> targets;
    for (const HLVector& device : {HLVector(4, HLColorTypes::kCMYK, 0, 80, 60, 0),
                                   HLVector(4, HLColorTypes::kCMYK, 70, 10, 0, 5),
                                   HLVector(4, HLColorTypes::kCMYK, 4, 30, 90, 0),
                                   HLVector(4, HLColorTypes::kCMYK, 50, 50, 20, 30)})
        targets.push_back(HLColorConvert(HLColorTypes::kLab, forward->DoTrafo(device)));
    return targets;
}

}  // namespace

// Tolerance search with the default settings of a spot colour (choice 0, option 0).
static void BM_SpotColorOptimize(benchmark::State& state)
{
    SpotBenchPrinter printer;
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    HLSetupSpotColorOptimizer(optimizer.GetPtr(), 0, 0, -1, 0, printer.forward.GetPtr(),
                              HLVector(4, HLColorTypes::kCMYK, 100, 100, 100, 100), 320, nullptr);
    const std::vector<HLVector> targets = SpotBenchTargets(printer.forward.GetPtr());
    HLBenchDoTrafoLoop(state, optimizer.GetPtr(), targets);
}
BENCHMARK(BM_SpotColorOptimize)->Unit(benchmark::kMillisecond);

// Only the start's channels vary, no tolerance (choice 1).
static void BM_SpotColorOptimizeActiveChannels(benchmark::State& state)
{
    SpotBenchPrinter printer;
    HLObjectPtr<SpotColorOptimizer> optimizer(new SpotColorOptimizer(), true);
    HLSetupSpotColorOptimizer(optimizer.GetPtr(), 1, 0, 0b0110, 0, printer.forward.GetPtr(),
                              HLVector(4, HLColorTypes::kCMYK, 100, 100, 100, 100), 320, nullptr);
    const std::vector<HLVector> targets = SpotBenchTargets(printer.forward.GetPtr());
    const HLVector start(4, HLColorTypes::kCMYK, 0, 80, 60, 0);
    size_t k = 0;
    for (auto _ : state) {
        HLVector out = optimizer->Optimize(targets[k], start);
        benchmark::DoNotOptimize(out.GetData());
        k = (k + 1) % targets.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpotColorOptimizeActiveChannels)->Unit(benchmark::kMicrosecond);

// A device spot 0/80/60/0 over paper, one tint per call.
static void BM_LabXToDCSTint(benchmark::State& state)
{
    SpotBenchPrinter printer;
    HLSpotColor spot("Bench", HLVector(3, HLColorTypes::kLab, 50, 60, 30));
    spot.SetConversion(4);
    spot.SetDstValueVector(HLVector(4, HLColorTypes::kCMYK, 0, 80, 60, 0));
    HLObjectPtr<HLTrafo> trafo(
        new HLLabXToDCSOverprintTrafo(spot, printer.forward.GetPtr(), printer.inverse.GetPtr(), nullptr, false), true);
    std::vector<HLVector> inputs;
    for (int32_t i = 0; i <= 20; ++i)
        inputs.push_back(HLVector(4, HLColorTypes::kLabX, 100, 0, 0, i * 5.0));
    HLBenchDoTrafoLoop(state, trafo.GetPtr(), inputs);
}
BENCHMARK(BM_LabXToDCSTint);

BENCHMARK_MAIN();
