/*
 * Checks HLSplineTrafo, which uses the nodes of a lookup table as control points and evaluates a
 * polynomial with one Bernstein factor per input. SplineTestGrid fills a table straight from grid
 * positions, while SplineTestModel supplies the function a table samples for itself. The spline is
 * compared with hand-worked values, with the table's own lookup on a two-point grid, or with
 * SplineTestDirectSum. Further tests cover the limit on grid points, error codes, the reference
 * count of the shared table and heap use during evaluation.
 */
#include "HLMath/HLSplineTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

namespace {

HLArray<int32_t> SplineTestSizes(std::vector<int32_t> sizes)
{
    HLArray<int32_t> a(static_cast<int32_t>(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i)
        a.ElementAt(static_cast<int32_t>(i)) = sizes[i];
    return a;
}

// A filled table whose node values come from the node's grid position.
template <typename F>
HLObjectPtr<HLTrafoLutTrafo> SplineTestGrid(std::vector<int32_t> sizes, int32_t outputs, F values)
{
    // The new table starts with a count of one, and true lets the pointer take that count over
    // instead of adding another.
    HLObjectPtr<HLTrafoLutTrafo> t(new HLTrafoLutTrafo(0), true);
    const int32_t m = static_cast<int32_t>(sizes.size());
    t->Init(m, outputs, 0, 0, SplineTestSizes(sizes), HLTrafoLutTrafo::kFilled);
    HLArray<int32_t> position(m);
    for (int32_t node = 0; node < t->GetNodeCount(); ++node) {
        // One position array serves every node; it receives one grid index per input, which the
        // callback turns into output values.
        t->GetCLUT().IndexToGridPosition(node, position);
        HLVector v(outputs, 0);
        values(position, v);
        t->SetNodeByIndex(node, v);
    }
    return t;
}

}  // namespace

TEST(HLSplineTrafo, OneInputPolynomials)
{
    const std::vector<double> hump = {0, 1, 0};
    // Three points give degree 2. At 0.5 the weights are 0.25, 0.5 and 0.25, so the middle node 1
    // contributes only 0.5: the curve is pulled towards inner nodes but does not pass through
    // them.
    auto humpGrid = SplineTestGrid({3}, 1, [&](const HLArray<int32_t>& k, HLVector& v) { v[0] = hump[k[0]]; });
    HLSplineTrafo spline(humpGrid.Get(), false);
    EXPECT_NEAR(spline.DoTrafo(Vec({0.5})).Get(0), 0.5, 1e-15);
    EXPECT_NEAR(humpGrid->DoTrafo(Vec({0.5})).Get(0), 1, 1e-15);  // the table itself gives the node

    auto squares = SplineTestGrid({4}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0] * k[0]; });
    HLSplineTrafo cubic(squares.Get(), false);
    // The nodes 0, 1, 4, 9 are weighted 1, 3, 3, 1 over 8, giving (3 + 12 + 9) / 8 = 3.
    EXPECT_NEAR(cubic.DoTrafo(Vec({0.5})).Get(0), 3.0, 1e-14);
    // Against the Bernstein sum written out.
    for (double x : {0.0, 0.1, 0.77, 1.0}) {
        double expected = 0;
        for (int32_t k = 0; k < 4; ++k)
            expected += k * k * Binomial(3, k) * std::pow(x, k) * std::pow(1 - x, 3 - k);
        EXPECT_NEAR(cubic.DoTrafo(Vec({x})).Get(0), expected, 1e-13) << x;
    }
}

TEST(HLSplineTrafo, TwoInputsOnAThreeByThreeGrid)
{
    auto grid = SplineTestGrid({3, 3}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0] * k[0] + 2 * k[1]; });
    HLSplineTrafo spline(grid.Get(), false);
    // At degree 2 the squares give 2x + 2x^2 = 0.78 for x = 0.3, and the linear part gives 2 * 2 *
    // 0.7 = 2.8.
    EXPECT_NEAR(spline.DoTrafo(Vec({0.3, 0.7})).Get(0), 3.58, 1e-13);
    EXPECT_EQ(spline.GetSrcDim(), 2);
    EXPECT_EQ(spline.GetDstDim(2), 1);
}

TEST(HLSplineTrafo, TwoPointGridIsMultilinear)
{
    // Three outputs of three inputs; corner (i, j, l) holds distinct values per output.
    auto grid = SplineTestGrid({2, 2, 2}, 3, [](const HLArray<int32_t>& k, HLVector& v) {
        for (int32_t c = 0; c < 3; ++c)
            v[c] = std::sin(1 + c + 3 * k[0] + 5 * k[1] + 7 * k[2]);
    });
    HLSplineTrafo spline(grid.Get(), false);
    HLRandom random(7);
    for (int32_t trial = 0; trial < 20; ++trial) {
        const HLVector x = Vec({random.Uniform(), random.Uniform(), random.Uniform()});
        HLVector expected(3, 0);
        for (int32_t corner = 0; corner < 8; ++corner) {
            // The first input is the highest bit, matching the table's node order in which the
            // last input varies fastest. Corner 5 is binary 101, hence position (1, 0, 1).
            const int32_t k[3] = {corner >> 2 & 1, corner >> 1 & 1, corner & 1};
            double w = 1;
            for (int32_t j = 0; j < 3; ++j)
                w *= k[j] ? x.Get(j) : 1 - x.Get(j);
            HLVector node;
            grid->GetNodeByIndex(node, corner);
            expected += node * w;
        }
        ExpectNear(spline.DoTrafo(x), expected, 1e-14);
        // The table interpolates a two-point grid multilinearly too.
        ExpectNear(grid->DoTrafo(x), expected, 1e-12);
    }
    // At a corner the node itself.
    HLVector node;
    grid->GetNodeByIndex(node, 5);  // position (1, 0, 1)
    ExpectNear(spline.DoTrafo(Vec({1, 0, 1})), node, 1e-15);
}

TEST(HLSplineTrafo, GridSizeLimitsAndErrors)
{
    HLSplineTrafo empty(nullptr, false);
    EXPECT_EQ(empty.GetDstDim(3), 0);
    EXPECT_EQ(empty.GetSrcDim(), 0);
    EXPECT_EQ(empty.GetSrcType(), 0u);
    EXPECT_EQ(empty.GetDstType(5), 0u);
    // Without a grid the dimension and type queries answer 0, but an evaluation has nothing to
    // work on and raises.
    EXPECT_EQ(Raised([&] { empty.DoTrafo(Vec({0.5})); }).GetCode(), UndefProc);
    EXPECT_STREQ(empty.GetClassName(), "HLTrafo");

    // Nodes k / (g - 1) reproduce the input: the Bernstein basis has linear precision.
    auto linear31 = SplineTestGrid({31}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0] / 30.0; });
    // 31 points mean degree 30, the highest that evaluates. One point more is still accepted by
    // the constructor, and the error comes only from DoTrafo.
    HLSplineTrafo ok(linear31.Get(), false);
    EXPECT_NEAR(ok.DoTrafo(Vec({0.37})).Get(0), 0.37, 1e-12);
    auto linear32 = SplineTestGrid({32}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0] / 31.0; });
    HLSplineTrafo tooMany(linear32.Get(), false);
    EXPECT_EQ(Raised([&] { tooMany.DoTrafo(Vec({0.37})); }).GetCode(), UndefProc);

    auto grid = SplineTestGrid({2, 2}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0] + k[1]; });
    HLSplineTrafo spline(grid.Get(), false);
    // A single value for a two-input grid raises as soon as the missing second input is read.
    EXPECT_EQ(Raised([&] { spline.DoTrafo(Vec({0.5})); }).GetCode(), IndexError);
}

TEST(HLSplineTrafo, HoldsItsGridByReference)
{
    auto held = SplineTestGrid({2}, 1, [](const HLArray<int32_t>& k, HLVector& v) { v[0] = k[0]; });
    HLTrafoLutTrafo* table = held.Get();
    // This extra reference keeps the table alive after held lets go, so the raw pointer stays
    // valid and the count is exactly one.
    table->AddRef();
    held.Set(nullptr);
    {
        // With true the spline takes over the existing reference, so the count stays 1. Its
        // destructor will release that one, which is why the test adds another for itself before
        // the scope ends.
        HLSplineTrafo adopting(table, true);
        EXPECT_EQ(table->GetRefCount(), 1);
        table->AddRef();
        {
            // With false the spline adds its own reference, 2 to 3, and gives it back at the end
            // of the inner scope.
            HLSplineTrafo sharing(table, false);
            EXPECT_EQ(table->GetRefCount(), 3);
        }
        EXPECT_EQ(table->GetRefCount(), 2);
    }
    EXPECT_EQ(table->GetRefCount(), 1);
    table->Release();
}

namespace {

// A smooth, non-polynomial function of four inputs with two outputs. Every input influences at
// least one output, so mixing up axes changes the result.
class SplineTestModel : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 2; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(2, 0, std::sin(in.Get(0) + 2 * in.Get(1)) * in.Get(3), std::cos(3 * in.Get(2) - in.Get(3)));
    }
};

// The polynomial as written: every node times one Bernstein value per input.
HLVector SplineTestDirectSum(HLTrafoLutTrafo& table, const HLVector& x)
{
    const HLCLUT& grid = table.GetCLUT();
    const int32_t m = table.GetSrcDim();
    HLVector sum(table.GetDstDim(m), 0);
    HLArray<int32_t> position(m);
    HLVector node;
    for (int32_t t = 0; t < table.GetNodeCount(); ++t) {
        table.GetNodeByIndex(node, t);
        grid.IndexToGridPosition(t, position);
        // The degree along an axis is its number of grid points less one. Scaling the node in
        // place is fine because it is fetched afresh for each index.
        for (int32_t j = 0; j < m; ++j)
            node *= Bernstein(grid.GetGridPoints(j) - 1, position[j], x.Get(j));
        sum += node;
    }
    return sum;
}

}  // namespace

TEST(HLSplineTrafo, FilledAndLazyTablesGiveTheBernsteinSum)
{
    for (int32_t mode : {HLTrafoLutTrafo::kFilled, HLTrafoLutTrafo::kLazy, HLTrafoLutTrafo::kDirect}) {
        HLObjectPtr<HLTrafo> model(new SplineTestModel, true);
        HLObjectPtr<HLTrafoLutTrafo> table(new HLTrafoLutTrafo(0), true);
        // Four different axis lengths give degrees 2, 3, 1 and 4 and 120 nodes, so an axis taken
        // with the wrong length shows up.
        table->SetTrafo(model.Get(), SplineTestSizes({3, 4, 2, 5}), mode);
        HLSplineTrafo spline(table.Get(), false);
        // The reference is a table of its own; computing the expected sum from it cannot fill
        // nodes of the lazy table under test.
        HLObjectPtr<HLTrafoLutTrafo> reference(new HLTrafoLutTrafo(0), true);
        reference->SetTrafo(model.Get(), SplineTestSizes({3, 4, 2, 5}), HLTrafoLutTrafo::kDirect);
        HLRandom random(5);
        for (int32_t trial = 0; trial < 10; ++trial) {
            const HLVector x = Vec({random.Uniform(), random.Uniform(), random.Uniform(), random.Uniform()});
            ExpectNear(spline.DoTrafo(x), SplineTestDirectSum(*reference, x), 1e-13);
        }
        // An input on a face of the cube: the zero basis values along it are skipped.
        const HLVector face = Vec({0, 0.3, 1, 0.6});
        // Input 0 at 0 leaves only its first position and input 2 at 1 only its last, so 1 * 4 * 1
        // * 5 = 20 of the 120 nodes carry weight.
        ExpectNear(spline.DoTrafo(face), SplineTestDirectSum(*reference, face), 1e-13);
    }
}

TEST(HLSplineTrafo, EvaluationMakesNoHeapRequest)
{
    auto grid = SplineTestGrid({5, 5, 5, 5}, 3, [](const HLArray<int32_t>& k, HLVector& v) {
        for (int32_t c = 0; c < 3; ++c)
            v[c] = 0.01 * (k[0] + 2 * k[1] + 3 * k[2] + 4 * k[3] + c);
    });
    HLSplineTrafo spline(grid.Get(), false);
    const HLVector in = Vec({0.1, 0.4, 0.6, 0.9});
    // One evaluation runs before counting starts, so anything allocated only on first use is not
    // counted.
    HLVector out = spline.DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 10; ++i)
        out = spline.DoTrafo(in);
    // Counting stops before the expectation, which keeps allocations made by the test framework
    // out of the figure.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // A lazy table is read node by node; once its nodes are known that allocates nothing either.
    HLObjectPtr<HLTrafo> model(new SplineTestModel, true);
    HLObjectPtr<HLTrafoLutTrafo> lazy(new HLTrafoLutTrafo(0), true);
    lazy->SetTrafo(model.Get(), SplineTestSizes({3, 3, 3, 3}), HLTrafoLutTrafo::kLazy);
    HLSplineTrafo lazySpline(lazy.Get(), false);
    // Each input lies strictly between 0 and 1, so all 81 nodes have a nonzero weight and this
    // uncounted call makes the lazy table compute them.
    HLVector lazyOut = lazySpline.DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 10; ++i)
        lazyOut = lazySpline.DoTrafo(in);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Nodes linear in the grid position give the linear function of the input.
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(out.Get(c), 0.04 * (0.1 + 2 * 0.4 + 3 * 0.6 + 4 * 0.9) + 0.01 * c, 1e-12);
}
