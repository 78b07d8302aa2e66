/*
 * Smoothing of lookup tables is checked here by writing known node values, running a pass and
 * comparing nodes before and after. The helpers fill a table, address a node by its grid digits
 * and form the plain mean of listed neighbours, against which CalcLUTAverageDstVector is held. The
 * tests lead from small tables worked out by hand, over the neighbourhood picked per mode, to
 * whole passes and tables nested in a chain. A pass changes the table in place, so values needed
 * for comparison are read beforehand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "../HLTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLutSmoothing.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

namespace {

// Serves for grid sizes and node digits alike. The array gets its full length up front, so the
// loop can assign by index.
HLArray<int32_t> LutSmoothingSizes(std::initializer_list<int32_t> values)
{
    HLArray<int32_t> sizes(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t v : values)
        sizes[i++] = v;
    return sizes;
}

// A filled table whose node values are a curved function of the grid indices, so that no node
// equals the mean of its neighbours.
HLObjectPtr<HLTrafoLutTrafo> LutSmoothingTable(HLColorType src, HLColorType dst, int32_t outputs,
                                               const HLArray<int32_t>& sizes)
{
    HLObjectPtr<HLTrafoLutTrafo> lut(new HLTrafoLutTrafo(0), true);
    lut->Init(sizes.GetCount(), outputs, src, dst, sizes, HLTrafoLutTrafo::kFilled);
    for (int32_t node = 0; node < lut->GetNodeCount(); ++node) {
        const HLArray<int32_t> idx = IndexToMixedRadix(node, sizes);
        HLVector v(outputs, dst);
        // Output r follows input r modulo the input count, so the fourth output of a three-input
        // table uses axis 0 again. At (8, 8, 8) output 0 is 9^1.5 = 27, while (7, 7, 7) and (9, 9,
        // 9) give 22.627 and 31.623 with mean 27.125: a small but measurable bend.
        for (int32_t r = 0; r < outputs; ++r)
            v[r] = std::pow(idx[r % sizes.GetCount()] + 1.0, 1.5) + 0.37 * r * idx[0] * idx[sizes.GetCount() - 1];
        lut->SetNodeByIndex(node, v);
    }
    return lut;
}

HLVector LutSmoothingNode(HLLutTrafo* lut, const HLArray<int32_t>& sizes, std::initializer_list<int32_t> digits)
{
    HLVector v;
    lut->GetNodeByIndex(v, MixedRadixIndex(sizes, LutSmoothingSizes(digits)));
    return v;
}

void ExpectLutSmoothingMean(CalcLUTAverageDstVector& averager, HLLutTrafo* lut, const HLArray<int32_t>& sizes,
                            std::initializer_list<int32_t> node, std::initializer_list<std::initializer_list<int32_t>> pair)
{
    SCOPED_TRACE(MixedRadixIndex(sizes, LutSmoothingSizes(node)));
    const HLVector mean = averager.Average(MixedRadixIndex(sizes, LutSmoothingSizes(node)));
    HLVector expected;
    for (const auto& neighbour : pair) {
        const HLVector v = LutSmoothingNode(lut, sizes, neighbour);
        // The sum starts as an empty vector without a dimension, so the first neighbour is taken
        // over as it is instead of being added.
        expected = expected.GetDim() ? expected + v : v;
    }
    expected /= static_cast<double>(pair.size());
    ASSERT_EQ(mean.GetDim(), expected.GetDim());
    for (int32_t r = 0; r < mean.GetDim(); ++r)
        EXPECT_NEAR(mean.At(r), expected.At(r), 1e-12) << r;
}

}  // namespace

TEST(SmoothLutNodes, OneInputTableMovesOutliersByTheirExcess)
{
    const HLArray<int32_t> sizes = LutSmoothingSizes({5});
    const double values[] = {0, 25, 60, 75, 100};
    // The neighbour means of nodes 1 to 3 are 30, 50 and 80, so the gaps are 5, 10 and 5. At
    // threshold 0 the moves are 0.1961, 1.4786 and 0.1961: twice the gap moves a node more than
    // seven times as far. Nodes 1 and 3 move equally because both see node 2 at its old 60, not at
    // 58.5214. At threshold 1 nothing moves.
    for (double threshold : {0.0, 1.0}) {
        HLObjectPtr<HLTrafoLutTrafo> lut(new HLTrafoLutTrafo(0), true);
        lut->Init(1, 1, HLColorTypes::kGray, HLColorTypes::kGray, sizes, HLTrafoLutTrafo::kFilled);
        for (int32_t i = 0; i < 5; ++i)
            lut->SetNodeByIndex(i, HLVector(1, HLColorTypes::kGray, values[i]));
        SmoothLutNodes(lut.GetPtr(), 0, threshold);
        const double expected[] = {0, threshold == 0 ? 25.1961 : 25, threshold == 0 ? 58.5214 : 60,
                                   threshold == 0 ? 75.1961 : 75, 100};
        for (int32_t i = 0; i < 5; ++i) {
            HLVector v;
            lut->GetNodeByIndex(v, i);
            EXPECT_NEAR(v.At(0), expected[i], 1e-4) << threshold << " " << i;
        }
    }
}

TEST(SmoothLutNodes, ModeTenSmoothsTheGridLines)
{
    const HLArray<int32_t> sizes = LutSmoothingSizes({5});
    HLObjectPtr<HLTrafoLutTrafo> lut(new HLTrafoLutTrafo(0), true);
    lut->Init(1, 1, 0, 0, sizes, HLTrafoLutTrafo::kFilled);
    for (int32_t i = 0; i < 5; ++i)
        lut->SetNodeByIndex(i, HLVector(1, 0, i % 2 ? 1.0 : 0.0));
    // Three-point means of the old values: node 1 becomes (0 + 1 + 0) / 3 and node 2 (1 + 0 + 1) /
    // 3, with both ends kept. Neighbours that were already smoothed would give node 2 another
    // value.
    SmoothLutNodes(lut.GetPtr(), 10, 5);
    const double expected[] = {0, 1.0 / 3, 2.0 / 3, 1.0 / 3, 0};
    for (int32_t i = 0; i < 5; ++i) {
        HLVector v;
        lut->GetNodeByIndex(v, i);
        EXPECT_NEAR(v.At(0), expected[i], 1e-9) << i;
    }
    // A two-input grid that alternates along its first axis: every line along that axis is
    // smoothed, the lines along the second axis are flat before and after.
    const HLArray<int32_t> square = LutSmoothingSizes({5, 5});
    HLObjectPtr<HLTrafoLutTrafo> grid(new HLTrafoLutTrafo(0), true);
    grid->Init(2, 1, 0, 0, square, HLTrafoLutTrafo::kFilled);
    // The last digit runs fastest, so i / 5 is the position on the first axis: node 7 at (1, 2)
    // gets 1.
    for (int32_t i = 0; i < 25; ++i)
        grid->SetNodeByIndex(i, HLVector(1, 0, (i / 5) % 2 ? 1.0 : 0.0));
    HLSmoothLutAlongAxes(grid.GetPtr());
    for (int32_t a = 0; a < 5; ++a)
        for (int32_t b = 0; b < 5; ++b)
            EXPECT_NEAR(LutSmoothingNode(grid.GetPtr(), square, {a, b}).At(0), expected[a], 1e-9) << a << " " << b;
}

TEST(CalcLUTAverageDstVector, NeighbourhoodsFollowTheGreyNeutralAndBlackAxes)
{
    using namespace HLColorTypes;
    const HLArray<int32_t> rgbSizes = LutSmoothingSizes({17, 17, 17});
    HLObjectPtr<HLTrafoLutTrafo> rgb = LutSmoothingTable(kRGB, kLab, 3, rgbSizes);
    CalcLUTAverageDstVector averager;
    averager.SetLut(2, rgb.GetPtr());
    ExpectLutSmoothingMean(averager, rgb.GetPtr(), rgbSizes, {8, 8, 8}, {{7, 7, 7}, {9, 9, 9}});
    ExpectLutSmoothingMean(averager, rgb.GetPtr(), rgbSizes, {8, 3, 8},
                           {{7, 3, 8}, {9, 3, 8}, {8, 2, 8}, {8, 4, 8}, {8, 3, 7}, {8, 3, 9}});
    // Nodes 0 and 4912 end the diagonal and have a neighbour on one side only; an empty vector
    // stands for "no average".
    for (int32_t corner : {0, 17 * 17 * 17 - 1})
        EXPECT_EQ(averager.Average(corner).GetDim(), 0);
    // Under mode 0 the off-diagonal rule holds on the diagonal too.
    averager.SetLut(1, rgb.GetPtr());
    ExpectLutSmoothingMean(averager, rgb.GetPtr(), rgbSizes, {8, 8, 8},
                           {{7, 8, 8}, {9, 8, 8}, {8, 7, 8}, {8, 9, 8}, {8, 8, 7}, {8, 8, 9}});

    const HLArray<int32_t> labSizes = LutSmoothingSizes({5, 5, 5});
    HLObjectPtr<HLTrafoLutTrafo> lab = LutSmoothingTable(kLab, kCMYK, 4, labSizes);
    averager.SetLut(3, lab.GetPtr());
    // Index 2 of 5 is the middle of the second and third axis, so this node is neutral and is
    // averaged along lightness only. At lightness index 4 that line ends.
    ExpectLutSmoothingMean(averager, lab.GetPtr(), labSizes, {2, 2, 2}, {{1, 2, 2}, {3, 2, 2}});
    EXPECT_EQ(averager.Average(MixedRadixIndex(labSizes, LutSmoothingSizes({4, 2, 2}))).GetDim(), 0);

    const HLArray<int32_t> cmykSizes = LutSmoothingSizes({3, 3, 3, 9});
    HLObjectPtr<HLTrafoLutTrafo> cmyk = LutSmoothingTable(kCMYK, kLab, 3, cmykSizes);
    averager.SetLut(4, cmyk.GetPtr());
    ExpectLutSmoothingMean(averager, cmyk.GetPtr(), cmykSizes, {0, 0, 0, 5}, {{0, 0, 0, 4}, {0, 0, 0, 6}});
    EXPECT_EQ(averager.Average(MixedRadixIndex(cmykSizes, LutSmoothingSizes({0, 0, 0, 8}))).GetDim(), 0);
    // The second digit is 0, so that axis has a neighbour on one side only and drops out as a
    // pair; (1, 1, 1, 5) alone would pull the mean to one side.
    ExpectLutSmoothingMean(averager, cmyk.GetPtr(), cmykSizes, {1, 0, 1, 5},
                           {{0, 0, 1, 5}, {2, 0, 1, 5}, {1, 0, 0, 5}, {1, 0, 2, 5}, {1, 0, 1, 4}, {1, 0, 1, 6}});

    averager.SetLut(5, cmyk.GetPtr());
    // Index 3 exists in the table, so the ArgErr comes from the mode, and it is raised on
    // averaging, not by SetLut.
    EXPECT_EQ(Raised([&] { averager.Average(3); }).GetCode(), ArgErr);
    averager.SetLut(4, cmyk.GetPtr());
    EXPECT_EQ(Raised([&] { averager.Average(3 * 3 * 3 * 9); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { averager.Average(-1); }).GetCode(), IndexError);
    averager.SetLut(0, nullptr);
    EXPECT_EQ(averager.GetNodeCount(), 0);
}

TEST(SmoothLutNodes, CornersAndAxisEndsStay)
{
    using namespace HLColorTypes;
    const HLArray<int32_t> sizes = LutSmoothingSizes({17, 17, 17});
    HLObjectPtr<HLTrafoLutTrafo> rgb = LutSmoothingTable(kRGB, kLab, 3, sizes);
    const HLVector black = LutSmoothingNode(rgb.GetPtr(), sizes, {0, 0, 0});
    const HLVector white = LutSmoothingNode(rgb.GetPtr(), sizes, {16, 16, 16});
    const HLVector corner = LutSmoothingNode(rgb.GetPtr(), sizes, {16, 0, 0});
    const HLVector grey = LutSmoothingNode(rgb.GetPtr(), sizes, {8, 8, 8});
    // The snapshot before the pass: the neighbours move too under threshold 0.
    const HLVector mean =
        (LutSmoothingNode(rgb.GetPtr(), sizes, {7, 7, 7}) + LutSmoothingNode(rgb.GetPtr(), sizes, {9, 9, 9})) / 2;
    // An outlier on the grey axis is pulled most of the way to its two diagonal neighbours.
    HLVector outlier = grey;
    outlier[0] += 60;
    rgb->SetNodeByIndex(MixedRadixIndex(sizes, LutSmoothingSizes({8, 8, 8})), outlier);
    // Component 0 starts at 27 + 60 = 87 and has to end within 0.001 of 27.125, the mean along the
    // diagonal. The six axis neighbours would average to about 27.04, so mode 0 has to choose the
    // grey axis rule for this RGB table.
    SmoothLutNodes(rgb.GetPtr(), 0, 0);
    EXPECT_EQ(LutSmoothingNode(rgb.GetPtr(), sizes, {0, 0, 0}), black);
    EXPECT_EQ(LutSmoothingNode(rgb.GetPtr(), sizes, {16, 16, 16}), white);
    EXPECT_EQ(LutSmoothingNode(rgb.GetPtr(), sizes, {16, 0, 0}), corner);
    EXPECT_LT(LutSmoothingNode(rgb.GetPtr(), sizes, {8, 8, 8}).Distance(mean), 1e-3);
    SmoothLutNodes(nullptr, 0, 0);
}

TEST(HLSmoothTrafoLuts, OnlyTablesInsideAChainChange)
{
    using namespace HLColorTypes;
    const HLArray<int32_t> sizes = LutSmoothingSizes({9, 9, 9});
    HLObjectPtr<HLTrafoLutTrafo> lut = LutSmoothingTable(kRGB, kLab, 3, sizes);
    HLMatrix m(3, 3);
    m.SetIdentity();
    m.GetRef(0, 1) = 0.5;
    HLObjectPtr<HLMatrixTrafo> matrix(new HLMatrixTrafo(m), true);
    HLObjectPtr<HLTrafoList> inner(new HLTrafoList(lut.GetPtr()), true);
    HLTrafoList chain(matrix.GetPtr(), inner.GetPtr());
    const HLVector before = LutSmoothingNode(lut.GetPtr(), sizes, {4, 4, 4});
    // The table sits in a list inside the list, so the walk has to descend through nested lists.
    // It changes the table object itself, which is why lut shows the new values.
    HLSmoothTrafoLuts(&chain, 0, 0);
    EXPECT_EQ(matrix->GetMatrix().Get(0, 1), 0.5);
    EXPECT_TRUE(matrix->GetMatrix().GetSubMatrix(1, 0, 2, 3).GetRow(0) == HLVector(3, 0, 0.0, 1.0, 0.0));
    EXPECT_NE(LutSmoothingNode(lut.GetPtr(), sizes, {4, 4, 4}), before);
    HLSmoothTrafoLuts(matrix.GetPtr(), 0, 0);
    EXPECT_EQ(matrix->GetMatrix().Get(0, 1), 0.5);
    HLSmoothTrafoLuts(nullptr, 0, 0);
}

TEST(SmoothLutNodes, NoHeapRequestPerNode)
{
    using namespace HLColorTypes;
    int32_t counts[2] = {};
    const int32_t grids[2] = {5, 9};
    // A first smoothing outside the count, so that what the engine sets up once per run (caches
    // filled on first use) is not taken for a request of the table's size.
    {
        HLObjectPtr<HLTrafoLutTrafo> warm = LutSmoothingTable(kCMYK, kLab, 3, LutSmoothingSizes({3, 3, 3, 3}));
        SmoothLutNodes(warm.GetPtr(), 4, 0);
    }
    for (int32_t g = 0; g < 2; ++g) {
        const int32_t n = grids[g];
        const HLArray<int32_t> sizes = LutSmoothingSizes({n, n, n, n});
        HLObjectPtr<HLTrafoLutTrafo> lut = LutSmoothingTable(kCMYK, kLab, 3, sizes);
        // The table is built before the counter is zeroed, so its own allocations, which may grow
        // with the node count, stay out of the figure.
        gAllocations = 0;
        gCountAllocations = true;
        SmoothLutNodes(lut.GetPtr(), 4, 0);
        gCountAllocations = false;
        counts[g] = gAllocations.load();
    }
    // The snapshot and the working vectors only: the same count for 625 and 6561 nodes.
    EXPECT_EQ(counts[0], counts[1]);
}
