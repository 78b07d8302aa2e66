// Lookups per second through sampled look-up tables: 3 and 4 inputs with 17 grid points, three
// outputs, in the multilinear (0) and simplex (1) weight modes, on filled and on lazy tables.
// Usage: HLLutTrafo_bench [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLRandom.h"

namespace {

// A smooth three-channel function of any input count, standing in for a colour model.
class ModelTrafo : public HLTrafo
{
public:
    explicit ModelTrafo(int32_t n) : n_(n) {}
    int32_t GetSrcDim() const override { return n_; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, 0);
        for (int32_t o = 0; o < 3; ++o) {
            double s = 0, p = 1;
            for (int32_t i = 0; i < n_; ++i) {
                s += std::sin(1.1 * in.At(i) + o + i);
                p *= in.At(i);
            }
            out[o] = s + p;
        }
        return out;
    }

private:
    int32_t n_;
};

void Lookups(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t weightMode = static_cast<int32_t>(state.range(1));
    const int32_t storage = static_cast<int32_t>(state.range(2));
    HLArray<int32_t> sizes(n);
    sizes.Fill(17);
    HLObjectPtr<HLTrafoLutTrafo> table(new HLTrafoLutTrafo(weightMode), true);
    ModelTrafo* model = new ModelTrafo(n);
    table->SetTrafo(model, sizes, storage);
    model->Release();

    HLRandom random(1);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < 4096; ++k) {
        HLVector v(n, 0);
        for (int32_t i = 0; i < n; ++i)
            v[i] = random.UniformRange(0, 1);
        inputs.push_back(v);
    }
    for (const HLVector& v : inputs)
        table->DoTrafo(v);  // a lazy table computes its nodes before the timing

    size_t k = 0;
    for (auto _ : state) {
        HLVector out = table->DoTrafo(inputs[k]);
        benchmark::DoNotOptimize(out.GetData());
        k = (k + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Lookups)
    ->ArgNames({"inputs", "weights", "storage"})
    ->ArgsProduct({{3, 4}, {0, 1}, {HLTrafoLutTrafo::kFilled, HLTrafoLutTrafo::kLazy}});

}  // namespace

BENCHMARK_MAIN();
