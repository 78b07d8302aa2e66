// Evaluations per second of the Bézier grid transform, side by side with the look-up transform
// whose grid it reads (piecewise interpolation of the same nodes) and with the direct form of the
// polynomial (a grid position and a Bernstein value per node and input, as the sum is written).
// The spline runs over a filled table (read from its block) and a lazy one (read node by node).
// Grids: 3 inputs with 5 and 9 points, 4 inputs with 5 points, all to 3 outputs.
// Usage: HLSplineTrafo_bench [Google Benchmark options, e.g. --benchmark_repetitions=5]
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLSplineTrafo.h"

namespace {

constexpr int32_t kInputs = 256;

class SplineBenchModel : public HLTrafo
{
public:
    explicit SplineBenchModel(int32_t n) : n_(n) {}
    int32_t GetSrcDim() const override { return n_; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, 0);
        for (int32_t o = 0; o < 3; ++o) {
            double s = 0;
            for (int32_t i = 0; i < n_; ++i)
                s += std::sin(1.1 * in.At(i) + o + i);
            out[o] = 0.5 + 0.4 * std::sin(s);
        }
        return out;
    }

private:
    int32_t n_;
};

HLObjectPtr<HLTrafoLutTrafo> SplineBenchTable(int32_t n, int32_t points, int32_t storage)
{
    HLArray<int32_t> sizes(n);
    sizes.Fill(points);
    HLObjectPtr<HLTrafoLutTrafo> table(new HLTrafoLutTrafo(0), true);
    SplineBenchModel* model = new SplineBenchModel(n);
    table->SetTrafo(model, sizes, storage);
    model->Release();
    return table;
}

std::vector<HLVector> SplineBenchInputs(int32_t n)
{
    HLRandom random(3);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < kInputs; ++k) {
        HLVector v(n, 0);
        for (int32_t i = 0; i < n; ++i)
            v[i] = random.Uniform();
        inputs.push_back(v);
    }
    return inputs;
}

// The sum as written: every node's grid position and one Bernstein value per input.
HLVector SplineBenchDirect(HLTrafoLutTrafo& table, const HLVector& x)
{
    const int32_t m = table.GetSrcDim();
    const HLCLUT& grid = table.GetCLUT();
    HLVector result = table.DoTrafo(x);
    result.Fill(0);
    HLArray<int32_t> position(m);
    HLVector node;
    for (int32_t t = 0; t < table.GetNodeCount(); ++t) {
        table.GetNodeByIndex(node, t);
        grid.IndexToGridPosition(t, position);
        for (int32_t j = 0; j < m; ++j)
            node *= Bernstein(grid.GetGridPoints(j) - 1, position[j], x.Get(j));
        result += node;
    }
    return result;
}

template <int32_t Road>
void SplineBench(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t points = static_cast<int32_t>(state.range(1));
    // Road 3 is the spline over a lazy table, read node by node.
    HLObjectPtr<HLTrafoLutTrafo> table =
        SplineBenchTable(n, points, Road == 3 ? HLTrafoLutTrafo::kLazy : HLTrafoLutTrafo::kFilled);
    HLSplineTrafo spline(table.Get(), false);
    const std::vector<HLVector> inputs = SplineBenchInputs(n);
    size_t k = 0;
    for (auto _ : state) {
        const HLVector& in = inputs[k++ % inputs.size()];
        HLVector out = Road == 0 || Road == 3 ? spline.DoTrafo(in) : Road == 1 ? table->DoTrafo(in) : SplineBenchDirect(*table, in);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations());
}

void SplineBenchGrids(benchmark::internal::Benchmark* b)
{
    b->Args({3, 5})->Args({3, 9})->Args({4, 5});
}

}  // namespace

BENCHMARK(SplineBench<0>)->Name("Spline")->Apply(SplineBenchGrids);
BENCHMARK(SplineBench<3>)->Name("SplineLazyTable")->Apply(SplineBenchGrids);
BENCHMARK(SplineBench<2>)->Name("SplineDirectSum")->Apply(SplineBenchGrids);
BENCHMARK(SplineBench<1>)->Name("LookUp")->Apply(SplineBenchGrids);
BENCHMARK_MAIN();
