// Throughput of local interpolation from samples: a point set with the automatic finder
// (tolerance 0.1) and the general extrapolation over 1,500 samples from four channels to three,
// as when a profile's look-up grid is filled node by node; the finder's search alone; and the
// k-d tree's nearest and orthant queries over 10^4 points.
// Usage: HLInterpolationPointSet_bench [evaluation count]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "HLMath/HLInterpolationPointSet.h"
#include "HLMath/HLKDVectorTree.h"
#include "HLMath/HLRandom.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double count, double seconds, double checksum)
{
    std::printf("%-52s %12.0f per second  (%.3f s, checksum %g)\n", what, count / seconds, seconds, checksum);
}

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

}  // namespace

int main(int argc, char** argv)
{
    const int32_t n = argc > 1 ? std::atoi(argv[1]) : 20000;
    HLMatrix device, colour;
    MakeSamples(1500, device, colour);

    // Grid nodes of a 4-channel table, visited in node order as a table fill does.
    const int32_t steps = 12;
    auto node = [steps](int32_t i, HLVector& x) {
        for (int32_t r = 3; r >= 0; --r, i /= steps)
            x.GetRef(r) = 100.0 * (i % steps) / (steps - 1);
    };
    {
        HLAutoFindPoints* finder = new HLAutoFindPoints(0.1);
        HLInterpolationPointSet set(new HLGeneralExtrapolation, finder, true);
        set.SetSamples(device, colour);
        HLVector x(4, 0x434D594B);
        double sum = 0;
        auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < n; ++i) {
            node(i % (steps * steps * steps * steps), x);
            sum += set.DoTrafo(x).GetUnchecked(0);
        }
        Report("point set: automatic finder + general extrapolation", n, Seconds(start), sum);

        HLMatrix points;
        sum = 0;
        start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < n; ++i) {
            node(i % (steps * steps * steps * steps), x);
            finder->FindPoints(x);
            finder->GetPoints(points);
            sum += finder->GetSelectionCount();
        }
        Report("automatic finder search alone (1,500 samples)", n, Seconds(start), sum);
    }
    {
        HLRandom random(99);
        HLMatrix points(3, 10000);
        for (int32_t c = 0; c < 10000; ++c)
            for (int32_t r = 0; r < 3; ++r)
                points.GetRef(r, c) = random.Uniform();
        HLKDVectorTree tree;
        auto start = std::chrono::steady_clock::now();
        tree.Build(points);
        Report("k-d tree build, 10^4 points (points per second)", 10000, Seconds(start), 0);
        const int32_t queries = 20 * n;
        HLVector x(3, 0);
        double sum = 0;
        start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < queries; ++i) {
            x.GetRef(0) = random.Uniform();
            x.GetRef(1) = random.Uniform();
            x.GetRef(2) = random.Uniform();
            tree.NearestQuery(x);
            sum += tree.GetBestIndex();
        }
        Report("k-d tree nearest query, 10^4 points", queries, Seconds(start), sum);
        sum = 0;
        start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < queries; ++i) {
            x.GetRef(0) = random.Uniform();
            x.GetRef(1) = random.Uniform();
            x.GetRef(2) = random.Uniform();
            tree.SectorQuery(x);
            sum += tree.GetResultCount();
        }
        Report("k-d tree orthant query, 10^4 points", queries, Seconds(start), sum);
    }
    return 0;
}
