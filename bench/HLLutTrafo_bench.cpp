// Lookups per second through sampled look-up tables, side by side with LittleCMS's float
// pipeline on the same grids: 4 inputs with 17 points to 3 outputs and 3 inputs with 33 points to
// 4 outputs, every weight mode, filled and lazy tables; and the same tables through
// DoTrafoMatrix. At the end the ratio of each engine figure to LittleCMS's is printed (below 1
// means the engine is faster). Repetitions steady the ratios on a busy machine:
// Usage: HLLutTrafo_bench [Google Benchmark options, e.g. --benchmark_repetitions=9
//        --benchmark_enable_random_interleaving=true]
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "HLMath/HLLutTrafo.h"
#include "HLCore/HLRandom.h"

namespace {

constexpr int32_t kInputs = 4096;

// A smooth function of any input count into [0, 1], standing in for a colour model.
class ModelTrafo : public HLTrafo
{
public:
    ModelTrafo(int32_t n, int32_t outputs) : n_(n), outputs_(outputs) {}
    int32_t GetSrcDim() const override { return n_; }
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(outputs_, 0);
        for (int32_t o = 0; o < outputs_; ++o) {
            double s = 0, p = 1;
            for (int32_t i = 0; i < n_; ++i) {
                s += std::sin(1.1 * in.At(i) + o + i);
                p *= in.At(i);
            }
            out[o] = 0.5 + 0.4 * std::sin(s + p);
        }
        return out;
    }

private:
    int32_t n_;
    int32_t outputs_;
};

int32_t PointsFor(int32_t n) { return n == 4 ? 17 : 33; }
int32_t OutputsFor(int32_t n) { return n == 4 ? 3 : 4; }

std::vector<HLVector> RandomInputs(int32_t n)
{
    HLRandom random(1);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < kInputs; ++k) {
        HLVector v(n, 0);
        for (int32_t i = 0; i < n; ++i)
            v[i] = random.UniformRange(0, 1);
        inputs.push_back(v);
    }
    return inputs;
}

HLObjectPtr<HLTrafoLutTrafo> MakeTable(int32_t n, int32_t weightMode, int32_t storage)
{
    HLArray<int32_t> sizes(n);
    sizes.Fill(PointsFor(n));
    HLObjectPtr<HLTrafoLutTrafo> table(new HLTrafoLutTrafo(weightMode), true);
    ModelTrafo* model = new ModelTrafo(n, OutputsFor(n));
    table->SetTrafo(model, sizes, storage);
    model->Release();
    return table;
}

void Lookups(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    HLObjectPtr<HLTrafoLutTrafo> table =
        MakeTable(n, static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
    std::vector<HLVector> inputs = RandomInputs(n);
    for (const HLVector& v : inputs)
        table->DoTrafo(v);  // a lazy table computes its nodes before the timing
    size_t k = 0;
    for (auto _ : state) {
        HLVector out = table->DoTrafo(inputs[k]);
        benchmark::DoNotOptimize(out.GetData());
        k = (k + 1) & (kInputs - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Lookups)
    ->ArgNames({"inputs", "weights", "storage"})
    ->ArgsProduct({{4, 3}, {0, 1, 2, 3, 4}, {HLTrafoLutTrafo::kFilled, HLTrafoLutTrafo::kLazy}});

// Columns of one data set through DoTrafoMatrix, per column.
void MatrixLookups(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    HLObjectPtr<HLTrafoLutTrafo> table =
        MakeTable(n, static_cast<int32_t>(state.range(1)), HLTrafoLutTrafo::kFilled);
    std::vector<HLVector> inputs = RandomInputs(n);
    HLMatrix data(n, kInputs);
    for (int32_t c = 0; c < kInputs; ++c)
        data.SetCol(c, inputs[static_cast<size_t>(c)]);
    for (auto _ : state) {
        HLMatrix out = table->DoTrafoMatrix(data, nullptr);
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

BENCHMARK(MatrixLookups)->ArgNames({"inputs", "weights"})->ArgsProduct({{4, 3}, {0, 1, 2}});

// LittleCMS: one 16-bit colour look-up stage of the same grid and function, evaluated through
// the float pipeline (no optimisation applies to a bare pipeline).
void LittleCMS(benchmark::State& state)
{
    const int32_t n = static_cast<int32_t>(state.range(0));
    const int32_t outputs = OutputsFor(n);
    const int32_t points = PointsFor(n);
    HLObjectPtr<HLTrafoLutTrafo> table = MakeTable(n, 1, HLTrafoLutTrafo::kFilled);
    const int32_t nodes = table->GetNodeCount();
    std::vector<cmsUInt16Number> values(static_cast<size_t>(nodes) * outputs);
    HLVector node;
    for (int32_t i = 0; i < nodes; ++i) {
        table->GetNodeByIndex(node, i);
        for (int32_t o = 0; o < outputs; ++o)
            values[static_cast<size_t>(i) * outputs + o] =
                static_cast<cmsUInt16Number>(std::lround(node.At(o) * 65535.0));
    }
    cmsContext context = cmsCreateContext(nullptr, nullptr);
    cmsPipeline* pipeline = cmsPipelineAlloc(context, n, outputs);
    cmsStage* stage = cmsStageAllocCLut16bit(context, points, n, outputs, values.data());
    cmsPipelineInsertStage(pipeline, cmsAT_END, stage);
    std::vector<HLVector> inputs = RandomInputs(n);
    std::vector<float> in(static_cast<size_t>(kInputs) * n);
    for (int32_t k = 0; k < kInputs; ++k)
        for (int32_t i = 0; i < n; ++i)
            in[static_cast<size_t>(k) * n + i] = static_cast<float>(inputs[static_cast<size_t>(k)].At(i));
    float out[8];
    size_t k = 0;
    for (auto _ : state) {
        cmsPipelineEvalFloat(&in[k * n], out, pipeline);
        benchmark::DoNotOptimize(out[0]);
        k = (k + 1) & (kInputs - 1);
    }
    state.SetItemsProcessed(state.iterations());
    cmsPipelineFree(pipeline);
    cmsDeleteContext(context);
}

BENCHMARK(LittleCMS)->ArgName("inputs")->Arg(4)->Arg(3);

// Prints what the console shows and keeps each benchmark's CPU times per iteration over its
// repetitions; the ratios compare medians, so one lucky or one disturbed repetition on a busy
// machine moves neither side. With --benchmark_enable_random_interleaving the repetitions of
// the engine and of LittleCMS alternate, so both sides see the same drift of the machine.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times_[name].push_back(run.GetAdjustedCPUTime());
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name] = run.GetAdjustedCPUTime();  // when only aggregates are reported
        }
    }

    void PrintRatios() const
    {
        std::map<std::string, double> perItem = medians_;
        for (const auto& [name, times] : times_) {
            std::vector<double> sorted = times;
            std::sort(sorted.begin(), sorted.end());
            const size_t n = sorted.size();
            perItem[name] = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
        std::printf("\nMedian time per colour relative to LittleCMS's float pipeline on the same grid:\n");
        for (const auto& [name, time] : perItem) {
            if (name.rfind("LittleCMS", 0) == 0)
                continue;
            const std::string inputs = name.find("inputs:4") != std::string::npos ? "4" : "3";
            auto reference = perItem.find("LittleCMS/inputs:" + inputs);
            if (reference == perItem.end() || reference->second <= 0)
                continue;
            double t = time;
            if (name.rfind("MatrixLookups", 0) == 0)
                t /= kInputs;  // one iteration is a whole data set
            std::printf("  %-44s %6.2f\n", name.c_str(), t / reference->second);
        }
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
