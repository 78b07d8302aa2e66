#include "HLMath/HLLutTrafo.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "HLMath/HLAllocationCount.h"
#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

constexpr const char* kLutTrafoTestFile = "HLInterpolation";
constexpr HLColorType kLutTrafoTestCMYK = 0x434D594B;  // "CMYK"
constexpr HLColorType kLutTrafoTestLab = 0x4C616220;   // "Lab "
constexpr HLColorType kRGB = 0x52474220;   // "RGB "

HLArray<int32_t> Sizes(std::vector<int32_t> sizes)
{
    HLArray<int32_t> a(static_cast<int32_t>(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i)
        a.ElementAt(static_cast<int32_t>(i)) = sizes[i];
    return a;
}

HLVector LutTrafoTestVec(std::vector<double> v, HLColorType type = 0)
{
    return HLVector(static_cast<int32_t>(v.size()), type, v.data());
}

// A transform from a function, counting its calls.
class FunctionTrafo : public HLTrafo
{
public:
    FunctionTrafo(int32_t in, int32_t out, std::function<void(const double*, double*)> f)
        : in_(in), out_(out), f_(std::move(f))
    {
    }
    int32_t GetSrcDim() const override { return in_; }
    int32_t GetDstDim(int32_t) const override { return out_; }
    HLColorType GetSrcType() const override { return in_ == 4 ? kLutTrafoTestCMYK : kRGB; }
    HLColorType GetDstType(HLColorType) const override { return kLutTrafoTestLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        lastType = in.GetColorType();
        HLVector out(out_, kLutTrafoTestLab);
        f_(in.GetData(), out.GetData());
        return out;
    }
    int32_t calls = 0;
    HLColorType lastType = 0;

private:
    int32_t in_, out_;
    std::function<void(const double*, double*)> f_;
};

// Smooth values in [0, 1] with terms that mix the channels (a sum of one-channel terms would be
// reproduced alike by every weight mode), rounded to float so LittleCMS holds the same nodes.
void Smooth(const double* x, double* y, int32_t n, int32_t outputs)
{
    for (int32_t o = 0; o < outputs; ++o) {
        double s = 0.1 * o, product = 1;
        for (int32_t i = 0; i < n; ++i) {
            s += 0.3 * std::sin(1.3 * x[i] + o + i) * std::sin(1.3 * x[i] + o + i);
            product *= x[i];
        }
        s += product + 0.5 * std::sin(3 * x[0] * x[n - 1] + o) * std::sin(3 * x[0] * x[n - 1] + o);
        y[o] = static_cast<float>(s / (0.1 * o + 0.3 * n + 1.5));
    }
}

FunctionTrafo* SmoothTrafo(int32_t n, int32_t outputs)
{
    return new FunctionTrafo(n, outputs, [n, outputs](const double* x, double* y) { Smooth(x, y, n, outputs); });
}

FunctionTrafo* LinearTrafo(int32_t n)
{
    return new FunctionTrafo(n, 2, [n](const double* x, double* y) {
        y[0] = 0;
        y[1] = 1;
        for (int32_t i = 0; i < n; ++i) {
            y[0] += (i + 1) * x[i];
            y[1] -= 0.5 * x[i] / (i + 1);
        }
    });
}

HLObjectPtr<HLTrafoLutTrafo> LutTrafoTestTable(int32_t weightMode, HLTrafo* source, std::vector<int32_t> sizes, int32_t mode)
{
    HLObjectPtr<HLTrafoLutTrafo> t(new HLTrafoLutTrafo(weightMode), true);
    t->SetTrafo(source, Sizes(sizes), mode);
    source->Release();
    return t;
}

TEST(HLLutTrafo, NodeNumbersAndPositions)
{
    HLTrafoLutTrafo t(0);
    t.Init(2, 1, kRGB, kLutTrafoTestLab, Sizes({3, 5}), HLTrafoLutTrafo::kFilled);
    EXPECT_EQ(t.GetNodeCount(), 15);
    HLVector p;
    t.GetNodePositionByIndex(p, 7);
    EXPECT_EQ(p.GetDim(), 2);
    EXPECT_EQ(p.At(0), 0.5);
    EXPECT_EQ(p.At(1), 0.5);
    t.GetNodePositionByIndex(p, 14);
    EXPECT_EQ(p.At(0), 1);
    EXPECT_EQ(p.At(1), 1);
    // Corner 3 of the cell at node 6 (indices 1, 1) is the node at indices 2, 2.
    EXPECT_EQ(t.GetNodeIndex(3, 6), 12);
    EXPECT_EQ(t.GetNodeIndex(1, 6), 7);
    EXPECT_EQ(t.GetNodeIndex(2, 6), 11);

    t.SetInputRange(LutTrafoTestVec({0, -128}, kLutTrafoTestLab), LutTrafoTestVec({100, 127}, kLutTrafoTestLab));
    t.GetNodePositionByIndex(p, 7);
    EXPECT_EQ(p.At(0), 50);
    EXPECT_EQ(p.At(1), -0.5);
    EXPECT_EQ(p.GetColorType(), kLutTrafoTestLab);

    // A channel of a single point has position 0 and adds nothing to the cell index.
    HLTrafoLutTrafo single(0);
    single.Init(2, 1, 0, 0, Sizes({1, 5}), HLTrafoLutTrafo::kFilled);
    single.GetNodePositionByIndex(p, 3);
    EXPECT_EQ(p.At(0), 0);
    EXPECT_EQ(p.At(1), 0.75);
    HLVector w;
    int32_t cell = 0;
    single.ComputeWeights(w, LutTrafoTestVec({0.7, 0.6}), cell);
    EXPECT_EQ(cell, 2);
    EXPECT_NEAR(w.At(0), 0.6, 1e-15);
    EXPECT_NEAR(w.At(1), 0.4, 1e-15);
    EXPECT_EQ(w.At(2), 0);
    EXPECT_EQ(w.At(3), 0);
}

TEST(HLLutTrafo, CellLookupClampsToTheGrid)
{
    HLTrafoLutTrafo t(0);
    t.Init(1, 1, 0, 0, Sizes({17}), HLTrafoLutTrafo::kFilled);
    struct Case
    {
        double in;
        int32_t cell;
        double fraction;
    };
    const Case cases[] = {
        {1.0, 15, 1},  {0.5, 8, 0},     {0.0, 0, 0},    {-3, 0, 0},  {7, 15, 1},
        {0.3, 4, 0.8}, {1 - 1e-17, 15, 1}, {std::nan(""), 0, 0}, {1 - 1e-16, 15, 1 - 1.6e-15},
    };
    for (const Case& c : cases) {
        HLVector w;
        int32_t cell = 0;
        t.ComputeWeights(w, LutTrafoTestVec({c.in}), cell);
        EXPECT_EQ(cell, c.cell) << c.in;
        EXPECT_NEAR(w.At(1), c.fraction, 1e-14) << c.in;
    }
}

TEST(HLLutTrafo, TablesReproduceLinearFunctionsInEveryWeightMode)
{
    HLRandom random(4);
    for (int32_t weightMode = 0; weightMode <= 4; ++weightMode) {
        for (int32_t n = 1; n <= 5; ++n) {
            std::vector<int32_t> sizes(static_cast<size_t>(n), 4);
            sizes[0] = 3;
            auto t = LutTrafoTestTable(weightMode, LinearTrafo(n), sizes, HLTrafoLutTrafo::kFilled);
            FunctionTrafo* reference = LinearTrafo(n);
            for (int32_t k = 0; k < 20; ++k) {
                HLVector x(n, n == 4 ? kLutTrafoTestCMYK : kRGB);
                for (int32_t i = 0; i < n; ++i)
                    x[i] = random.UniformRange(0, 1);
                HLVector want = reference->DoTrafo(x);
                HLVector got = t->DoTrafo(x);
                ASSERT_EQ(got.GetDim(), 2);
                EXPECT_EQ(got.GetColorType(), kLutTrafoTestLab);
                EXPECT_NEAR(got.At(0), want.At(0), 1e-13) << weightMode << " " << n;
                EXPECT_NEAR(got.At(1), want.At(1), 1e-13) << weightMode << " " << n;
            }
            reference->Release();
        }
    }
}

// Trilinear interpolation by nested linear steps, independent of the weight code.
double Trilinear(const HLTrafoLutTrafo& t, int32_t g, const double* x, int32_t output)
{
    HLTrafoLutTrafo& table = const_cast<HLTrafoLutTrafo&>(t);
    int32_t i[3];
    double f[3];
    for (int32_t k = 0; k < 3; ++k) {
        double s = x[k] * (g - 1);
        i[k] = std::min(static_cast<int32_t>(s), g - 2);
        f[k] = s - i[k];
    }
    auto node = [&](int32_t a, int32_t b, int32_t c) {
        HLVector v;
        table.GetNodeByIndex(v, ((i[0] + a) * g + i[1] + b) * g + i[2] + c);
        return v.At(output);
    };
    auto lerp = [](double a, double b, double f) { return a + f * (b - a); };
    double c00 = lerp(node(0, 0, 0), node(0, 0, 1), f[2]);
    double c01 = lerp(node(0, 1, 0), node(0, 1, 1), f[2]);
    double c10 = lerp(node(1, 0, 0), node(1, 0, 1), f[2]);
    double c11 = lerp(node(1, 1, 0), node(1, 1, 1), f[2]);
    return lerp(lerp(c00, c01, f[1]), lerp(c10, c11, f[1]), f[0]);
}

TEST(HLLutTrafo, MultilinearTableMatchesNestedInterpolation)
{
    auto t = LutTrafoTestTable(0, SmoothTrafo(3, 3), {9, 9, 9}, HLTrafoLutTrafo::kFilled);
    HLRandom random(77);
    for (int32_t k = 0; k < 200; ++k) {
        double x[3] = {random.UniformRange(0, 1), random.UniformRange(0, 1), random.UniformRange(0, 1)};
        HLVector out = t->DoTrafo(LutTrafoTestVec({x[0], x[1], x[2]}));
        for (int32_t o = 0; o < 3; ++o)
            EXPECT_NEAR(out.At(o), Trilinear(*t, 9, x, o), 1e-14);
    }
}

// The same node values in a LittleCMS float CLUT; node order maps our index to its index.
cmsPipeline* LittleCmsCopy(HLTrafoLutTrafo& t, int32_t n, int32_t g, int32_t outputs,
                           const std::function<int32_t(int32_t)>& lcmsIndex)
{
    const int32_t nodes = t.GetNodeCount();
    std::vector<cmsFloat32Number> table(static_cast<size_t>(nodes * outputs));
    for (int32_t i = 0; i < nodes; ++i) {
        HLVector v;
        t.GetNodeByIndex(v, i);
        for (int32_t o = 0; o < outputs; ++o)
            table[static_cast<size_t>(lcmsIndex(i) * outputs + o)] = static_cast<cmsFloat32Number>(v.At(o));
    }
    cmsStage* stage = cmsStageAllocCLutFloat(nullptr, static_cast<cmsUInt32Number>(g), n, outputs, table.data());
    cmsPipeline* p = cmsPipelineAlloc(nullptr, n, outputs);
    cmsPipelineInsertStage(p, cmsAT_END, stage);
    return p;
}

TEST(HLLutTrafo, SimplexTableMatchesLittleCmsTetrahedral)
{
    const int32_t g = 9;
    auto t = LutTrafoTestTable(1, SmoothTrafo(3, 3), {g, g, g}, HLTrafoLutTrafo::kFilled);
    cmsPipeline* p = LittleCmsCopy(*t, 3, g, 3, [](int32_t i) { return i; });
    HLRandom random(5);
    for (int32_t k = 0; k < 500; ++k) {
        cmsFloat32Number in[3], out[3];
        HLVector x(3, kRGB);
        for (int32_t i = 0; i < 3; ++i) {
            // A few points on cell faces and ties, where the simplices meet.
            double v = k % 10 == 0 ? std::round(random.UniformRange(0, 8)) / 8 : random.UniformRange(0, 1);
            in[i] = static_cast<cmsFloat32Number>(v);
            x[i] = in[i];
        }
        if (k % 7 == 0)
            x[2] = x[1], in[2] = in[1];
        cmsPipelineEvalFloat(in, out, p);
        HLVector got = t->DoTrafo(x);
        for (int32_t o = 0; o < 3; ++o)
            EXPECT_NEAR(got.At(o), out[o], 2e-6) << k;
    }
    cmsPipelineFree(p);
}

TEST(HLLutTrafo, SimplexBlackTableMatchesLittleCmsFourInputs)
{
    // LittleCMS interpolates four inputs linearly in the first and tetrahedrally in the rest;
    // our mode 2 is linear in the fourth, so its inputs go in as (k, c, m, y).
    const int32_t g = 5;
    auto t = LutTrafoTestTable(2, SmoothTrafo(4, 3), {g, g, g, g}, HLTrafoLutTrafo::kFilled);
    cmsPipeline* p = LittleCmsCopy(*t, 4, g, 3, [g](int32_t i) {
        int32_t k = i % g, rest = i / g;
        return k * g * g * g + rest;
    });
    HLRandom random(6);
    for (int32_t k = 0; k < 500; ++k) {
        HLVector x(4, kLutTrafoTestCMYK);
        for (int32_t i = 0; i < 4; ++i)
            x[i] = static_cast<cmsFloat32Number>(random.UniformRange(0, 1));
        cmsFloat32Number in[4] = {static_cast<cmsFloat32Number>(x.At(3)), static_cast<cmsFloat32Number>(x.At(0)),
                                  static_cast<cmsFloat32Number>(x.At(1)), static_cast<cmsFloat32Number>(x.At(2))};
        cmsFloat32Number out[3];
        cmsPipelineEvalFloat(in, out, p);
        HLVector got = t->DoTrafo(x);
        for (int32_t o = 0; o < 3; ++o)
            EXPECT_NEAR(got.At(o), out[o], 2e-6) << k;
    }
    cmsPipelineFree(p);
}

TEST(HLLutTrafo, StorageModesReadTheSourceAsOftenAsTheyShould)
{
    FunctionTrafo* lazySource = LinearTrafo(3);
    lazySource->AddRef();
    auto lazy = LutTrafoTestTable(0, lazySource, {5, 5, 5}, HLTrafoLutTrafo::kLazy);
    EXPECT_EQ(lazySource->calls, 0);
    HLRandom random(9);
    std::vector<HLVector> inputs;
    for (int32_t k = 0; k < 300; ++k)
        inputs.push_back(LutTrafoTestVec({random.UniformRange(0, 1), random.UniformRange(0, 1), random.UniformRange(0, 1)}));
    for (const HLVector& x : inputs)
        lazy->DoTrafo(x);
    const int32_t first = lazySource->calls;
    EXPECT_GT(first, 8);
    EXPECT_LE(first, 125);
    for (const HLVector& x : inputs)
        lazy->DoTrafo(x);
    EXPECT_EQ(lazySource->calls, first);
    // The source sees node positions with its own colour type.
    EXPECT_EQ(lazySource->lastType, kRGB);
    lazySource->Release();

    FunctionTrafo* directSource = LinearTrafo(3);
    directSource->AddRef();
    auto direct = LutTrafoTestTable(0, directSource, {5, 5, 5}, HLTrafoLutTrafo::kDirect);
    direct->DoTrafo(LutTrafoTestVec({0.3, 0.3, 0.3}));
    direct->DoTrafo(LutTrafoTestVec({0.3, 0.3, 0.3}));
    EXPECT_EQ(directSource->calls, 16);
    directSource->Release();

    FunctionTrafo* filledSource = LinearTrafo(3);
    filledSource->AddRef();
    auto filled = LutTrafoTestTable(0, filledSource, {5, 5, 5}, HLTrafoLutTrafo::kFilled);
    EXPECT_EQ(filledSource->calls, 125);
    EXPECT_EQ(filled->GetSourceTrafo(), nullptr);
    EXPECT_EQ(filledSource->GetRefCount(), 1);
    filled->DoTrafo(LutTrafoTestVec({0.3, 0.3, 0.3}));
    EXPECT_EQ(filledSource->calls, 125);
    filledSource->Release();

    EXPECT_EQ(filled->GetSrcDim(), 3);
    EXPECT_EQ(filled->GetDstDim(0), 2);
    EXPECT_EQ(filled->GetSrcType(), kRGB);
    EXPECT_EQ(filled->GetDstType(0), kLutTrafoTestLab);
    EXPECT_EQ(filled->GetCLUT().GetGridPointCount(), 125);
    EXPECT_EQ(filled->GetCLUT().GetElementType(), HLCLUT::kDoubles);
}

TEST(HLLutTrafo, EvaluationDoesNotAllocate)
{
    for (int32_t weightMode : {0, 1}) {
        auto t4 = LutTrafoTestTable(weightMode, SmoothTrafo(4, 3), {17, 17, 17, 17}, HLTrafoLutTrafo::kFilled);
        auto t3 = LutTrafoTestTable(weightMode, SmoothTrafo(3, 3), {17, 17, 17}, HLTrafoLutTrafo::kLazy);
        HLVector x4 = LutTrafoTestVec({0.1, 0.5, 0.7, 0.9}, kLutTrafoTestCMYK);
        HLVector x3 = LutTrafoTestVec({0.2, 0.4, 0.6}, kRGB);
        t3->DoTrafo(x3);  // fills the lazy nodes of this cell
        double sum = 0;
        gAllocations = 0;
        gCountAllocations = true;
        for (int32_t k = 0; k < 100; ++k) {
            sum += t4->DoTrafo(x4).At(0);
            sum += t3->DoTrafo(x3).At(1);
        }
        gCountAllocations = false;
        EXPECT_EQ(gAllocations, 0) << weightMode;
        EXPECT_GT(sum, 0);
    }
}

TEST(HLLutTrafo, DoubleGridGivesCubicMidpoints)
{
    auto cube = [](const double* x, double* y) { y[0] = x[0] * x[0] * x[0]; };
    for (int32_t a : {0, 1}) {
        HLObjectPtr<HLTrafoLutTrafo> t(new HLTrafoLutTrafo(0), true);
        FunctionTrafo* source = new FunctionTrafo(1, 1, cube);
        t->SetTrafo(source, Sizes({5}), HLTrafoLutTrafo::kLazy);
        source->Release();
        std::vector<double> old;
        for (int32_t i = 0; i < 5; ++i) {
            HLVector v;
            t->GetNodeByIndex(v, i);
            old.push_back(v.At(0));
        }
        t->DoubleGrid(1.0, a);
        ASSERT_EQ(t->GetGridSize(0), 9);
        EXPECT_EQ(t->GetCLUT().GetGridPoints(0), 9);
        EXPECT_EQ(t->GetStorageMode(), HLTrafoLutTrafo::kFilled);
        EXPECT_EQ(t->GetSourceTrafo(), nullptr);
        std::vector<double> now;
        for (int32_t i = 0; i < 9; ++i) {
            HLVector v;
            t->GetNodeByIndex(v, i);
            now.push_back(v.At(0));
        }
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(now[static_cast<size_t>(2 * i)], old[static_cast<size_t>(i)]);
        // Inner midpoints: (-m + 9h + 9g - f) / 16, exact for a cubic.
        for (int32_t p : {3, 5}) {
            const size_t q = static_cast<size_t>(p / 2);
            EXPECT_NEAR(now[static_cast<size_t>(p)], (-old[q - 1] + 9 * old[q] + 9 * old[q + 1] - old[q + 2]) / 16, 1e-15);
            EXPECT_NEAR(now[static_cast<size_t>(p)], std::pow(p / 8.0, 3), 1e-15);
        }
        // Outer midpoints: a one-sided correction in mode 0, none in mode 1.
        const double linear1 = (old[0] + old[1]) / 2, linear7 = (old[3] + old[4]) / 2;
        if (a == 0) {
            EXPECT_NEAR(now[1], linear1 + (2 * old[1] - old[0] - old[2]) / 16, 1e-15);
            EXPECT_NEAR(now[7], linear7 + (2 * old[3] - old[2] - old[4]) / 16, 1e-15);
        } else {
            EXPECT_NEAR(now[1], linear1, 1e-15);
            EXPECT_NEAR(now[7], linear7, 1e-15);
        }
    }
}

TEST(HLLutTrafo, DoubleGridKeepsLinearTablesLinear)
{
    for (int32_t n : {2, 3}) {
        auto t = LutTrafoTestTable(0, LinearTrafo(n), std::vector<int32_t>(static_cast<size_t>(n), 3), HLTrafoLutTrafo::kFilled);
        t->DoubleGrid(1.0, 0);
        ASSERT_EQ(t->GetNodeCount(), n == 2 ? 25 : 125);
        FunctionTrafo* reference = LinearTrafo(n);
        for (int32_t i = 0; i < t->GetNodeCount(); ++i) {
            HLVector position, node;
            t->GetNodePositionByIndex(position, i);
            t->GetNodeByIndex(node, i);
            HLVector want = reference->DoTrafo(position);
            EXPECT_NEAR(node.At(0), want.At(0), 1e-14) << i;
            EXPECT_NEAR(node.At(1), want.At(1), 1e-14) << i;
        }
        reference->Release();
    }
}

HLObjectPtr<HLTrafoLutTrafo> TwoNodeTable()
{
    return LutTrafoTestTable(0, new FunctionTrafo(1, 1, [](const double*, double* y) { y[0] = 0; }), {2},
                 HLTrafoLutTrafo::kFilled);
}

std::vector<double> TrainedNodes(const std::vector<double>& inputs, const std::vector<double>& wanted, int32_t flags)
{
    auto t = TwoNodeTable();
    const int32_t n = static_cast<int32_t>(inputs.size());
    HLMatrix in(1, n), out(1, n);
    for (int32_t i = 0; i < n; ++i) {
        in.GetRef(0, i) = inputs[static_cast<size_t>(i)];
        out.GetRef(0, i) = wanted[static_cast<size_t>(i)];
    }
    t->Train(in, out, flags);
    HLVector a, b;
    t->GetNodeByIndex(a, 0);
    t->GetNodeByIndex(b, 1);
    return {a.At(0), b.At(0)};
}

void ExpectNodes(const std::vector<double>& got, double a, double b)
{
    EXPECT_NEAR(got[0], a, 1e-15);
    EXPECT_NEAR(got[1], b, 1e-15);
}

TEST(HLLutTrafo, TrainingModes)
{
    // At 0.25 the weights are (0.75, 0.25): one immediate step reproduces the sample.
    ExpectNodes(TrainedNodes({0.25}, {1}, 0), 1.2, 0.4);
    // Collected corrections: a repeated sample moves the nodes as far as one copy.
    ExpectNodes(TrainedNodes({0.25, 0.25}, {1, 1}, 0x200), 1.2, 0.4);
    ExpectNodes(TrainedNodes({0.25, 0.25}, {1, 1}, 0x100), 1.2, 0.4);
    ExpectNodes(TrainedNodes({0.25, 0.25}, {1, 1}, 0x400), 1.2, 0.4);
    // A second sample that asks for no change: plain means halve the first correction, the
    // rate-weighted means weigh it by the sample's weights on each node.
    ExpectNodes(TrainedNodes({0.25, 0.75}, {1, 0}, 0x100), 0.6, 0.2);
    ExpectNodes(TrainedNodes({0.25, 0.75}, {1, 0}, 0x200), 0.9, 0.1);
    ExpectNodes(TrainedNodes({0.25, 0.75}, {1, 0}, 0x400), 0.6, 0.2);
    // Immediate training sees the first step before the second sample.
    std::vector<double> immediate = TrainedNodes({0.25, 0.75}, {1, 0}, 0);
    EXPECT_NEAR(0.25 * immediate[0] + 0.75 * immediate[1], 0, 1e-15);

    // Many corrections on one node outgrow the first collection size.
    std::vector<double> inputs(40, 0.0), wanted(40, 0.0);
    ExpectNodes(TrainedNodes(inputs, wanted, 0x400), 0, 0);
}

TEST(HLLutTrafo, CollectedTrainingMovesNodesByTheRobustCentre)
{
    // Three samples on node 0 ask for 0, 0 and 3: the plain mean moves it by 1, the robust
    // centre (inverse squared distances from the mean 1) by 1/3.
    EXPECT_NEAR(TrainedNodes({0, 0, 0}, {0, 0, 3}, 0x100)[0], 1, 1e-15);
    EXPECT_NEAR(TrainedNodes({0, 0, 0}, {0, 0, 3}, 0x400)[0], 1.0 / 3, 1e-15);
    // Corrections collected in mixed order group by node; node 1 sees 4, 4 and 1.
    std::vector<double> nodes = TrainedNodes({1, 0, 1, 0, 1}, {4, 2, 4, 2, 1}, 0x400);
    EXPECT_NEAR(nodes[0], 2, 1e-15);
    EXPECT_NEAR(nodes[1], (4 / 1.0 + 4 / 1.0 + 1 / 4.0) / (1 / 1.0 + 1 / 1.0 + 1 / 4.0), 1e-14);
}

// Collecting passes over many samples are shared among workers: the nodes come out with the
// same bytes as on one thread, in every weight mode and for both collecting modes, while the
// pass that keeps every correction stays on one thread with the same result.
TEST(HLLutTrafo, SharedCollectingPassesGiveTheSameNodesAsOneThread)
{
    const int32_t samples = 3000;
    HLRandom random(17);
    HLMatrix in(3, samples), wanted(2, samples);
    for (int32_t i = 0; i < samples; ++i) {
        for (int32_t r = 0; r < 3; ++r)
            in.GetRef(r, i) = random.Uniform();
        wanted.GetRef(0, i) = std::sin(3 * in.Get(0, i)) + in.Get(1, i) * in.Get(2, i);
        wanted.GetRef(1, i) = in.Get(0, i) - 2 * in.Get(2, i) * in.Get(2, i);
    }
    std::vector<int32_t> sizes;
    auto trained = [&](int32_t mode, int32_t flags, const char* threads, int32_t passes = 3) {
        const HLScopedEnv workers("HL_THREADS", threads);
        auto t = LutTrafoTestTable(mode, new FunctionTrafo(3, 2, [](const double* x, double* y) {
                                       y[0] = x[0];
                                       y[1] = x[1] * x[2];
                                   }),
                                   sizes, HLTrafoLutTrafo::kFilled);
        for (int32_t pass = 0; pass < passes; ++pass)
            t->Train(in, wanted, flags);
        std::vector<double> nodes;
        HLVector v;
        for (int32_t n = 0; n < t->GetNodeCount(); ++n) {
            t->GetNodeByIndex(v, n);
            nodes.insert(nodes.end(), v.GetData(), v.GetData() + v.GetDim());
        }
        return nodes;
    };
    // The larger grid has nodes enough for its corrections to be applied on the workers too.
    for (const std::vector<int32_t>& grid : {std::vector<int32_t>{7, 6, 5}, std::vector<int32_t>{13, 12, 11}}) {
        sizes = grid;
        for (int32_t mode : {HLHyperSquareWeights::kMultilinear, HLHyperSquareWeights::kSimplex}) {
            for (int32_t flags : {0x100, 0x200, 0x201, 0x400}) {
                SCOPED_TRACE(testing::Message() << "grid " << grid[0] << ", mode " << mode << ", flags " << flags);
                const std::vector<double> one = trained(mode, flags, "1");
                const std::vector<double> many = trained(mode, flags, "8");
                ASSERT_EQ(one.size(), many.size());
                EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
                EXPECT_NE(one, trained(mode, flags, "1", 0));
            }
        }
    }
}

namespace {

// Every node of the table, one after another.
std::vector<double> LutTrafoTestNodes(HLTrafoLutTrafo& table)
{
    std::vector<double> nodes;
    HLVector v;
    for (int32_t n = 0; n < table.GetNodeCount(); ++n) {
        table.GetNodeByIndex(v, n);
        nodes.insert(nodes.end(), v.GetData(), v.GetData() + v.GetDim());
    }
    return nodes;
}

}  // namespace

// A finer table sampled from a filled one is computed by several workers with the same bytes.
TEST(HLLutTrafo, SamplingAFilledTableOnWorkersGivesTheSameNodes)
{
    auto coarse = LutTrafoTestTable(HLHyperSquareWeights::kSimplex, SmoothTrafo(3, 3), {5, 6, 7}, HLTrafoLutTrafo::kFilled);
    auto sampled = [&](const char* threads) {
        const HLScopedEnv workers("HL_THREADS", threads);
        HLTrafoLutTrafo fine(HLHyperSquareWeights::kMultilinear);
        fine.SetTrafo(coarse.GetPtr(), Sizes({13, 14, 15}), HLTrafoLutTrafo::kFilled);
        EXPECT_EQ(fine.GetSourceTrafo(), nullptr);
        return LutTrafoTestNodes(fine);
    };
    const std::vector<double> one = sampled("1");
    const std::vector<double> many = sampled("8");
    ASSERT_EQ(one.size(), size_t(13 * 14 * 15 * 3));
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
    EXPECT_NEAR(one[0], coarse->DoTrafo(LutTrafoTestVec({0, 0, 0})).At(0), 1e-12);
}

namespace {

// A table that changes what it stores (a running sum over the nodes stored so far): its nodes
// depend on the order they are stored in and on one thread storing them.
class LutTrafoTestRunningTable : public HLTrafoLutTrafo
{
public:
    LutTrafoTestRunningTable() : HLTrafoLutTrafo(HLHyperSquareWeights::kMultilinear) {}
    void SetNodeByIndex(int32_t node, const HLVector& value) override
    {
        if (node != next_++ || std::this_thread::get_id() != caller_)
            ++strays;
        running_ += value.At(0);
        HLVector stored = value;
        stored[0] = running_;
        HLTrafoLutTrafo::SetNodeByIndex(node, stored);
    }
    int32_t strays = 0;

private:
    std::thread::id caller_ = std::this_thread::get_id();
    int32_t next_ = 0;
    double running_ = 0;
};

}  // namespace

// A subclass that changes what it stores gets every node stored in order on the calling thread,
// however many workers compute them.
TEST(HLLutTrafo, ASubclassStoresTheNodesWorkersComputeInOrderOnTheCallingThread)
{
    auto coarse = LutTrafoTestTable(HLHyperSquareWeights::kSimplex, SmoothTrafo(3, 3), {5, 6, 7}, HLTrafoLutTrafo::kFilled);
    auto sampled = [&](const char* threads) {
        const HLScopedEnv workers("HL_THREADS", threads);
        LutTrafoTestRunningTable fine;
        fine.SetTrafo(coarse.GetPtr(), Sizes({13, 14, 15}), HLTrafoLutTrafo::kFilled);
        EXPECT_EQ(fine.strays, 0) << threads << " workers";
        return LutTrafoTestNodes(fine);
    };
    const std::vector<double> one = sampled("1");
    const std::vector<double> many = sampled("8");
    ASSERT_EQ(many.size(), one.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
}

namespace {

// What the worker copies of a source did, shared by the copies and the original.
struct LutTrafoTestCopyStats
{
    std::atomic<int32_t> copies{0};
    std::atomic<int32_t> copyCalls{0};
    std::atomic<int32_t> strays{0};
};

// A source that converts through worker copies of its own; each object, the original and every
// copy, must convert on one thread only.
class LutTrafoTestCopyingTrafo : public HLTrafo
{
public:
    LutTrafoTestCopyingTrafo(LutTrafoTestCopyStats& stats, bool copy) : stats_(stats), copy_(copy)
    {
        if (!copy)
            thread_ = std::this_thread::get_id();
    }
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLVector DoTrafo(const HLVector& in) override
    {
        if (thread_ == std::thread::id())
            thread_ = std::this_thread::get_id();
        else if (thread_ != std::this_thread::get_id())
            ++stats_.strays;
        ++(copy_ ? stats_.copyCalls : originalCalls);
        HLVector out(3, kLutTrafoTestLab);
        Smooth(in.GetData(), out.GetData(), 3, 3);
        return out;
    }
    HLTrafo* MakeWorkerCopy(HLWorkerCopies&) override
    {
        ++stats_.copies;
        return new LutTrafoTestCopyingTrafo(stats_, true);
    }
    std::atomic<int32_t> originalCalls{0};

private:
    LutTrafoTestCopyStats& stats_;
    bool copy_;
    std::thread::id thread_;
};

}  // namespace

// A source that is no table is sampled through its worker copies with the nodes of one thread;
// its first node is converted by the original on the calling thread, and a subclass that
// changes what it stores still gets every node in order on the calling thread.
TEST(HLLutTrafo, SamplingATransformThroughItsWorkerCopiesGivesTheSameNodes)
{
    const int32_t nodes = 9 * 10 * 11;
    auto sampled = [&](const char* threads, bool running, int32_t& copies, int32_t& original) {
        const HLScopedEnv workers("HL_THREADS", threads);
        LutTrafoTestCopyStats stats;
        HLObjectPtr<LutTrafoTestCopyingTrafo> source(new LutTrafoTestCopyingTrafo(stats, false), true);
        HLObjectPtr<HLTrafoLutTrafo> fine(running ? new LutTrafoTestRunningTable : new HLTrafoLutTrafo(0), true);
        fine->SetTrafo(source.GetPtr(), Sizes({9, 10, 11}), HLTrafoLutTrafo::kFilled);
        copies = stats.copies;
        original = source->originalCalls;
        EXPECT_EQ(original + stats.copyCalls, nodes);
        EXPECT_EQ(stats.strays, 0);
        if (running)
            EXPECT_EQ(static_cast<LutTrafoTestRunningTable*>(fine.GetPtr())->strays, 0) << threads << " workers";
        EXPECT_EQ(fine->GetSourceTrafo(), nullptr);
        return LutTrafoTestNodes(*fine);
    };
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running table" : "plain table");
        int32_t copies = 0, original = 0;
        const std::vector<double> one = sampled("1", running, copies, original);
        EXPECT_EQ(copies, 0);
        EXPECT_EQ(original, nodes);
        const std::vector<double> many = sampled("8", running, copies, original);
        EXPECT_EQ(copies, 7);
        EXPECT_GE(original, 1);
        ASSERT_EQ(one.size(), size_t(nodes * 3));
        ASSERT_EQ(many.size(), one.size());
        EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0);
    }
    // A source without copies is sampled on the calling thread alone.
    const HLScopedEnv workers("HL_THREADS", "8");
    HLObjectPtr<FunctionTrafo> plain(SmoothTrafo(3, 3), true);
    HLTrafoLutTrafo table(0);
    table.SetTrafo(plain.GetPtr(), Sizes({9, 10, 11}), HLTrafoLutTrafo::kFilled);
    EXPECT_EQ(plain->calls, nodes);
}

// A fill that fails part way leaves no node of whatever the storage held: the grid reads 0, as
// a new one does, on one thread and on several.
TEST(HLLutTrafo, AFailedFillLeavesTheGridAtZero)
{
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(threads);
        const HLScopedEnv workers("HL_THREADS", threads);
        HLTrafoLutTrafo table(0);
        // Storage that held nodes before, so what a new block would hold differs from 0.
        HLObjectPtr<FunctionTrafo> ones(new FunctionTrafo(3, 3, [](const double*, double* y) { y[0] = y[1] = y[2] = 7; }), true);
        table.SetTrafo(ones.GetPtr(), Sizes({9, 10, 11}), HLTrafoLutTrafo::kFilled);
        HLObjectPtr<FunctionTrafo> failing(new FunctionTrafo(3, 3, [](const double* x, double* y) {
                                               if (x[0] > 0.5)
                                                   HLRaise(ArgErr, nullptr, "LutTrafoTest", 7001);
                                               y[0] = y[1] = y[2] = 1;
                                           }),
                                           true);
        ExpectError([&] { table.SetTrafo(failing.GetPtr(), Sizes({9, 10, 11}), HLTrafoLutTrafo::kFilled); }, ArgErr, 7001);
        const std::vector<double> nodes = LutTrafoTestNodes(table);
        ASSERT_EQ(nodes.size(), size_t(9 * 10 * 11 * 3));
        EXPECT_TRUE(std::all_of(nodes.begin(), nodes.end(), [](double v) { return v == 0; }));
        EXPECT_EQ(table.GetSourceTrafo(), nullptr);
    }
}

// A table whose storing fails from a node on, once armed.
class LutTrafoTestFailingStore : public HLTrafoLutTrafo
{
public:
    LutTrafoTestFailingStore() : HLTrafoLutTrafo(0) {}
    void SetNodeByIndex(int32_t node, const HLVector& value) override
    {
        if (failFrom >= 0 && node >= failFrom)
            HLRaise(ArgErr, nullptr, "LutTrafoTest", 7002);
        HLTrafoLutTrafo::SetNodeByIndex(node, value);
    }
    int32_t failFrom = -1;
};

// So does a doubling that fails part way: its new storage is written node by node, not cleared
// first, and what it held before must not show.
TEST(HLLutTrafo, AFailedDoublingLeavesTheGridAtZero)
{
    LutTrafoTestFailingStore table;
    HLObjectPtr<FunctionTrafo> linear(LinearTrafo(3), true);
    table.SetTrafo(linear.GetPtr(), Sizes({3, 3, 3}), HLTrafoLutTrafo::kFilled);
    {
        // Freed memory of the doubled grid's size that held other values, which the new storage
        // may be given.
        std::vector<double> held(5 * 5 * 5 * 2, 7.0);
        ASSERT_EQ(held.front(), 7.0);
    }
    table.failFrom = 60;
    ExpectError([&] { table.DoubleGrid(1.0, 0); }, ArgErr, 7002);
    const std::vector<double> nodes = LutTrafoTestNodes(table);
    ASSERT_EQ(nodes.size(), size_t(5 * 5 * 5 * 2));
    EXPECT_TRUE(std::all_of(nodes.begin(), nodes.end(), [](double v) { return v == 0; }));
}

TEST(HLLutTrafo, CopiesDuplicateNodesAndShareWeights)
{
    auto t = LutTrafoTestTable(1, LinearTrafo(2), {3, 3}, HLTrafoLutTrafo::kFilled);
    HLTrafoLutTrafo copy(*t);
    EXPECT_EQ(copy.GetWeights(), t->GetWeights());
    copy.SetNodeByIndex(4, LutTrafoTestVec({100, 100}));
    HLVector a, b;
    t->GetNodeByIndex(a, 4);
    copy.GetNodeByIndex(b, 4);
    EXPECT_NE(a.At(0), 100);
    EXPECT_EQ(b.At(0), 100);
    HLTrafoLutTrafo assigned(0);
    assigned = copy;
    assigned.GetNodeByIndex(b, 4);
    EXPECT_EQ(b.At(0), 100);
    EXPECT_EQ(assigned.GetDstDim(0), 2);
    assigned = assigned;
    EXPECT_EQ(assigned.GetNodeCount(), 9);

    EXPECT_STREQ(t->GetClassName(), "HLTrafoLutTrafo");
    EXPECT_NE(t->DynamicCast("HLLutTrafo"), nullptr);
    EXPECT_NE(t->DynamicCast("HLTrafo"), nullptr);
    EXPECT_EQ(t->DynamicCast("HLHyperSquareTrafo"), nullptr);
}

TEST(HLLutTrafo, GridSizes)
{
    HLTrafoLutTrafo t(0);
    t.SetGridSizes(3, 0);
    EXPECT_EQ(t.GetGridSizeArray().GetCount(), 3);
    EXPECT_EQ(t.GetGridSize(2), 17);
    t.SetGridSizes(4, 9);
    EXPECT_EQ(t.GetNodeCount(), 9 * 9 * 9 * 9);
    ExpectError([&] { t.GetGridSize(4); }, IndexError, 358);
    ExpectError([&] { t.SetGridSizes(3, -7); }, ArgErr, 32, "Link");
    t.SetGridSizeArray(Sizes({70000, 70000}));
    ExpectError([&] { t.GetNodeCount(); }, MemFullErr, 1398, kLutTrafoTestFile);
}

// A table whose nodes cannot be written.
class ReadOnlyLut : public HLLutTrafo
{
public:
    ReadOnlyLut() : HLLutTrafo(0) { SetGridSizes(1, 2); }
    void GetNodeByIndex(HLVector& out, int32_t node) override { out = HLVector(1, 0, double(node)); }
};

TEST(HLLutTrafo, Failures)
{
    HLTrafoLutTrafo t(0);
    ExpectError([&] { t.SetTrafo(nullptr, Sizes({3}), 0); }, ArgErr, 2248, kLutTrafoTestFile);
    ExpectError([&] { t.Init(3, 2, kRGB, kLutTrafoTestLab, Sizes({3, 3, 3}), 5); }, ArgErr, 2241, kLutTrafoTestFile);
    EXPECT_EQ(t.GetSrcDim(), 3);
    EXPECT_EQ(t.GetDstType(0), kLutTrafoTestLab);
    HLVector v;
    ExpectError([&] { t.GetNodeByIndex(v, 0); }, ArgErr, 2304, kLutTrafoTestFile);

    // Node counts from huge grid sizes are refused, not wrapped into a small block.
    ExpectError([&] { t.Init(3, 2, 0, 0, Sizes({4096, 4096, 4096}), 0); }, MemFullErr, 2220, kLutTrafoTestFile);
    ExpectError([&] { t.Init(2, 4, 0, 0, Sizes({65536, 65536}), 1); }, MemFullErr, 2231, kLutTrafoTestFile);
    ExpectError([&] { t.Init(2, std::numeric_limits<int32_t>::max(), 0, 0, Sizes({40000, 40000}), 1); },
                MemFullErr, 2231, kLutTrafoTestFile);

    // No source transform to read from.
    t.Init(1, 1, 0, 0, Sizes({3}), HLTrafoLutTrafo::kDirect);
    ExpectError([&] { t.DoTrafo(LutTrafoTestVec({0.5})); }, PtrInvalid, 304, "Templates");
    ExpectError([&] { t.SetNodeByIndex(0, LutTrafoTestVec({1})); }, IndexError, 232, "CLUT");
    t.Init(1, 1, 0, 0, Sizes({3}), HLTrafoLutTrafo::kLazy);
    ExpectError([&] { t.DoTrafo(LutTrafoTestVec({0.5})); }, PtrInvalid, 304, "Templates");
    ExpectError([&] { t.GetNodeByIndex(v, 3); }, IndexError, 153, "CLUT");

    // More inputs than grid channels, and a zero input range.
    t.Init(1, 1, 0, 0, Sizes({3}), HLTrafoLutTrafo::kFilled);
    ExpectError([&] { t.DoTrafo(LutTrafoTestVec({0.5, 0.5})); }, IndexError, 358);
    t.SetInputRange(LutTrafoTestVec({0}), LutTrafoTestVec({0}));
    try {
        t.DoTrafo(LutTrafoTestVec({0.5}));
        ADD_FAILURE() << "no error for a zero input range";
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), DivZero);
    }

    ReadOnlyLut readOnly;
    ExpectError([&] { readOnly.SetNodeByIndex(0, LutTrafoTestVec({1})); }, UndefProc, 1389, kLutTrafoTestFile);
    HLMatrix in(1, 1), wanted(1, 1);
    in.Fill(0.5);
    wanted.Fill(3);
    ExpectError([&] { readOnly.Train(in, wanted, 0); }, UndefProc, 1389, kLutTrafoTestFile);
    EXPECT_NEAR(readOnly.DoTrafo(LutTrafoTestVec({0.25})).At(0), 0.25, 1e-15);
}

}  // namespace

namespace {

// A 16-bit table over the same grid as a sampled one: its nodes sit in one block of words.
class WordLutTrafo : public HLLutTrafo
{
public:
    WordLutTrafo(HLTrafoLutTrafo& from, double scale) : HLLutTrafo(from.GetWeights()->GetWeightMode()), scale_(scale)
    {
        SetGridSizeArray(from.GetGridSizeArray());
        outputs_ = from.GetDstDim(0);
        HLVector node;
        for (int32_t i = 0; i < from.GetNodeCount(); ++i) {
            from.GetNodeByIndex(node, i);
            for (int32_t o = 0; o < outputs_; ++o)
                words_.push_back(static_cast<uint16_t>(std::lround(node.At(o) / scale_)));
        }
    }
    int32_t GetSrcDim() const override { return GetGridSizeArray().GetCount(); }
    int32_t GetDstDim(int32_t) const override { return outputs_; }
    void GetNodeByIndex(HLVector& out, int32_t node) override
    {
        out = HLVector(outputs_, kLutTrafoTestLab);
        for (int32_t o = 0; o < outputs_; ++o)
            out[o] = scale_ * words_.at(static_cast<size_t>(node) * outputs_ + o);
    }

protected:
    bool GetNodeBlock(NodeBlock& block) override
    {
        block.words = words_.data();
        block.scale = scale_;
        block.outputs = outputs_;
        block.nodes = GetNodeCount();
        block.type = kLutTrafoTestLab;
        return true;
    }

private:
    double scale_;
    int32_t outputs_ = 0;
    std::vector<uint16_t> words_;
};

}  // namespace

// The direct evaluation over the node block against the general weighted sum (weights array,
// one node read per corner) for every weight mode, input count, mixed grid sizes with a channel
// of one point, inputs outside the grid and an input range; lazy, filled and 16-bit tables, and
// DoTrafoMatrix column by column.
TEST(HLLutTrafo, DirectEvaluationAgreesWithTheGeneralSum)
{
    const std::vector<std::vector<int32_t>> grids = {{9}, {5, 7}, {17, 17, 17}, {33, 33, 33}, {17, 17, 17, 17},
                                                     {5, 1, 6, 4}, {3, 4, 5, 3, 2}};
    HLRandom random(77);
    for (int32_t weightMode = 0; weightMode <= 4; ++weightMode) {
        for (const auto& grid : grids) {
            const int32_t n = static_cast<int32_t>(grid.size());
            const int32_t outputs = n == 3 ? 4 : 3;
            auto filled = LutTrafoTestTable(weightMode, SmoothTrafo(n, outputs), grid, HLTrafoLutTrafo::kFilled);
            auto lazy = LutTrafoTestTable(weightMode, SmoothTrafo(n, outputs), grid, HLTrafoLutTrafo::kLazy);
            WordLutTrafo words(*filled, 1.0 / 65535);
            HLMatrix columns(n, 200);
            for (int32_t k = 0; k < 200; ++k) {
                HLVector x(n, 0);
                for (int32_t i = 0; i < n; ++i)
                    x[i] = k % 50 == 0 ? std::floor(random.UniformRange(0, 3)) / 2 : random.UniformRange(-0.2, 1.2);
                columns.SetCol(k, x);
                const HLVector general = filled->HLWeightInterpolation::DoTrafo(x);
                const HLVector direct = filled->DoTrafo(x);
                const HLVector fromLazy = lazy->DoTrafo(x);
                const HLVector again = lazy->DoTrafo(x);  // now from the stored nodes
                const HLVector generalWords = words.HLWeightInterpolation::DoTrafo(x);
                const HLVector directWords = words.DoTrafo(x);
                ASSERT_EQ(direct.GetDim(), outputs);
                for (int32_t o = 0; o < outputs; ++o) {
                    EXPECT_NEAR(direct.At(o), general.At(o), 1e-12) << weightMode << " " << n << " " << k;
                    EXPECT_NEAR(fromLazy.At(o), general.At(o), 1e-12) << weightMode << " " << n << " " << k;
                    EXPECT_NEAR(again.At(o), general.At(o), 1e-12) << weightMode << " " << n << " " << k;
                    EXPECT_NEAR(directWords.At(o), generalWords.At(o), 1e-12) << weightMode << " " << n;
                }
                EXPECT_EQ(direct.GetColorType(), general.GetColorType());
                EXPECT_EQ(directWords.GetColorType(), generalWords.GetColorType());
            }
            const HLMatrix all = filled->DoTrafoMatrix(columns, nullptr);
            ASSERT_EQ(all.GetHeight(), outputs);
            ASSERT_EQ(all.GetWidth(), 200);
            EXPECT_EQ(all.GetColorType(), kLutTrafoTestLab);
            for (int32_t k = 0; k < 200; ++k) {
                const HLVector one = filled->DoTrafo(columns.GetCol(k));
                for (int32_t o = 0; o < outputs; ++o)
                    EXPECT_EQ(all.GetUnchecked(o, k), one.At(o)) << weightMode << " " << n << " " << k;
            }
        }
    }
    // With an input range the scaled input is placed; a zero range still raises.
    auto ranged = LutTrafoTestTable(1, SmoothTrafo(3, 3), {9, 9, 9}, HLTrafoLutTrafo::kFilled);
    ranged->SetInputRange(LutTrafoTestVec({0, 0, 0}), LutTrafoTestVec({100, 50, 2}));
    const HLVector x = LutTrafoTestVec({30, 10, 1.5});
    const HLVector general = ranged->HLWeightInterpolation::DoTrafo(x);
    const HLVector direct = ranged->DoTrafo(x);
    for (int32_t o = 0; o < 3; ++o)
        EXPECT_NEAR(direct.At(o), general.At(o), 1e-12);
    ranged->SetInputRange(LutTrafoTestVec({0, 0, 0}), LutTrafoTestVec({100, 0, 2}));
    EXPECT_THROW(ranged->DoTrafo(x), HLError);
}

namespace {

// Weights that call themselves simplex weights but are multilinear: a table must take them from
// the object, not from the mode it names.
class LutTrafoTestRenamedWeights : public HLHyperSquareWeights
{
public:
    LutTrafoTestRenamedWeights() : HLHyperSquareWeights(kSimplex) {}
    void ComputeCornerWeights(const double* t, int32_t n, double* w) override { HyperCubeWeights(t, n, w); }
};

}  // namespace

// A weight object of its own is asked for the weights on the direct road of three and four
// inputs too, for filled and lazy tables alike.
TEST(HLLutTrafo, DirectEvaluationTakesTheWeightsOfAnOwnWeightObject)
{
    HLRandom random(31);
    for (int32_t n = 3; n <= 4; ++n) {
        const std::vector<int32_t> grid(static_cast<size_t>(n), 9);
        for (int32_t storage : {HLTrafoLutTrafo::kFilled, HLTrafoLutTrafo::kLazy}) {
            auto table = LutTrafoTestTable(HLHyperSquareWeights::kSimplex, SmoothTrafo(n, 3), grid, storage);
            auto simplex = LutTrafoTestTable(HLHyperSquareWeights::kSimplex, SmoothTrafo(n, 3), grid, storage);
            table->SetWeights(new LutTrafoTestRenamedWeights, true);
            double largest = 0;
            for (int32_t k = 0; k < 100; ++k) {
                HLVector x(n, 0);
                for (int32_t i = 0; i < n; ++i)
                    x[i] = random.UniformRange(0, 1);
                const HLVector direct = table->DoTrafo(x);
                const HLVector general = table->HLWeightInterpolation::DoTrafo(x);
                const HLVector plain = simplex->DoTrafo(x);
                for (int32_t o = 0; o < 3; ++o) {
                    EXPECT_NEAR(direct.At(o), general.At(o), 1e-12) << n << " " << storage << " " << k;
                    largest = std::max(largest, std::fabs(direct.At(o) - plain.At(o)));
                }
            }
            EXPECT_GT(largest, 1e-6);  // the weights are not the simplex ones
        }
    }
}

// A lazy table computes the nodes that carry weight and no others: a grid node needs one node,
// a point on a cell edge one more, in every weight mode; the values are those of a filled table.
TEST(HLLutTrafo, LazyTablesComputeOnlyTheNodesWithWeight)
{
    for (int32_t n = 3; n <= 4; ++n) {
        for (int32_t weightMode = 0; weightMode <= 4; ++weightMode) {
            FunctionTrafo* source = SmoothTrafo(n, 3);
            source->AddRef();
            auto lazy = LutTrafoTestTable(weightMode, source, std::vector<int32_t>(static_cast<size_t>(n), 5),
                                          HLTrafoLutTrafo::kLazy);
            auto filled = LutTrafoTestTable(weightMode, SmoothTrafo(n, 3), std::vector<int32_t>(static_cast<size_t>(n), 5),
                                            HLTrafoLutTrafo::kFilled);
            HLVector node(n, 0), edge(n, 0);
            for (int32_t i = 0; i < n; ++i)
                node[i] = edge[i] = 0.25 * (i % 4);
            edge[2] = 0.6;  // between the nodes at 0.5 and 0.75 of the third channel
            const HLVector atNode = lazy->DoTrafo(node);
            EXPECT_EQ(source->calls, 1) << n << " " << weightMode;
            const HLVector onEdge = lazy->DoTrafo(edge);
            EXPECT_EQ(source->calls, 2) << n << " " << weightMode;
            const HLVector inside = lazy->DoTrafo(LutTrafoTestVec(std::vector<double>(static_cast<size_t>(n), 0.4)));
            EXPECT_GT(source->calls, 3) << n << " " << weightMode;
            const HLVector filledNode = filled->DoTrafo(node);
            const HLVector filledEdge = filled->DoTrafo(edge);
            const HLVector filledInside = filled->DoTrafo(LutTrafoTestVec(std::vector<double>(static_cast<size_t>(n), 0.4)));
            for (int32_t o = 0; o < 3; ++o) {
                EXPECT_NEAR(atNode.At(o), filledNode.At(o), 1e-12) << n << " " << weightMode;
                EXPECT_NEAR(onEdge.At(o), filledEdge.At(o), 1e-12) << n << " " << weightMode;
                EXPECT_NEAR(inside.At(o), filledInside.At(o), 1e-12) << n << " " << weightMode;
            }
            source->Release();
        }
    }
}
