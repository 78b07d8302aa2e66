// Throughput of local interpolation from samples: a point set with the automatic finder
// (tolerance 0.1) and the general extrapolation over 1,500 samples from four channels to three,
// as when a profile's look-up grid is filled node by node; the finder's search alone; and the
// k-d tree's build, nearest and orthant queries over 10^4 points.
// Usage: HLInterpolationPointSet_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>

#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLKDVectorTree.h"
#include "HLCore/HLRandom.h"

namespace {

constexpr int32_t kSteps = 12;  // grid points per channel of the visited table
constexpr int32_t kNodes = kSteps * kSteps * kSteps * kSteps;

// Device percentages and a smooth colour response.
void MakeSamples(int32_t n, HLMatrix& device, HLMatrix& colour)
{
    HLRandom random(1234);
    device = HLMatrix(4, n, 0x434D594B);
    colour = HLMatrix(3, n, 0x4C616220);
    for (int32_t c = 0; c < n; ++c) {
        double x[4];
        for (int32_t r = 0; r < 4; ++r)
            device.GetRef(r, c) = x[r] = 100 * random.Uniform();
        colour.GetRef(0, c) = 100 - 0.3 * x[0] - 0.5 * x[1] - 0.1 * x[2] - 0.6 * x[3] + 0.002 * x[0] * x[1];
        colour.GetRef(1, c) = 0.6 * x[1] - 0.4 * x[0] + 10 * std::sin(x[3] / 30);
        colour.GetRef(2, c) = 0.5 * x[2] - 0.3 * x[1] - 0.001 * x[0] * x[2];
    }
}

// Grid nodes of a 4-channel table, visited in node order as a table fill does.
void Node(int32_t i, HLVector& x)
{
    for (int32_t r = 3; r >= 0; --r, i /= kSteps)
        x.GetRef(r) = 100.0 * (i % kSteps) / (kSteps - 1);
}

void PointSetDoTrafo(benchmark::State& state)
{
    HLMatrix device, colour;
    MakeSamples(1500, device, colour);
    HLInterpolationPointSet set(new HLGeneralExtrapolation, new HLAutoFindPoints(0.1), true);
    set.SetSamples(device, colour);
    HLVector x(4, 0x434D594B);
    int32_t i = 0;
    for (auto _ : state) {
        Node(i++ % kNodes, x);
        benchmark::DoNotOptimize(set.DoTrafo(x).GetUnchecked(0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PointSetDoTrafo);

void FinderSearch(benchmark::State& state)
{
    HLMatrix device, colour;
    MakeSamples(1500, device, colour);
    HLAutoFindPoints* finder = new HLAutoFindPoints(0.1);
    HLInterpolationPointSet set(new HLGeneralExtrapolation, finder, true);
    set.SetSamples(device, colour);
    HLVector x(4, 0x434D594B);
    HLMatrix points;
    int32_t i = 0;
    for (auto _ : state) {
        Node(i++ % kNodes, x);
        finder->FindPoints(x);
        finder->GetPoints(points);
        benchmark::DoNotOptimize(finder->GetSelectionCount());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FinderSearch);

HLMatrix RandomPoints()
{
    HLRandom random(99);
    HLMatrix points(3, 10000);
    for (int32_t c = 0; c < 10000; ++c)
        for (int32_t r = 0; r < 3; ++r)
            points.GetRef(r, c) = random.Uniform();
    return points;
}

void KDTreeBuild(benchmark::State& state)
{
    HLMatrix points = RandomPoints();
    for (auto _ : state) {
        HLKDVectorTree tree;
        tree.Build(points);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(KDTreeBuild);

// Argument 0: nearest query; 1: orthant query.
void KDTreeQuery(benchmark::State& state)
{
    HLKDVectorTree tree;
    tree.Build(RandomPoints());
    HLRandom random(7);
    HLVector x(3, 0);
    const bool orthant = state.range(0) == 1;
    for (auto _ : state) {
        x.GetRef(0) = random.Uniform();
        x.GetRef(1) = random.Uniform();
        x.GetRef(2) = random.Uniform();
        if (orthant) {
            tree.SectorQuery(x);
            benchmark::DoNotOptimize(tree.GetResultCount());
        } else {
            tree.NearestQuery(x);
            benchmark::DoNotOptimize(tree.GetBestIndex());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KDTreeQuery)->ArgName("orthant")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
