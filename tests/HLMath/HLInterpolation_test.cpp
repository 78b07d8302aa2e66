/*
 * Checks the weights that blend the corner nodes of a unit cell, and the transforms that evaluate
 * and train such a cell. A weight object turns coordinates into one weight per corner by one of
 * five modes, 0 to 4. A cell transform multiplies these with nodes fetched through GetNode and, in
 * training, writes changed nodes back through SetNode. Corner numbers are bit patterns with
 * coordinate 0 as the highest bit, and the expected arrays depend on that order. Small test
 * classes supply a bending reference, a node store that logs reads, and a cell with zero weights.
 */
#include "HLMath/HLInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

constexpr const char* kInterpolationTestFile = "HLInterpolation";

// Gives the weights in corner order, so n coordinates yield 2 to the power n entries; {0.2, 0.6}
// yields those of corners 00, 01, 10 and 11.
std::vector<double> InterpolationTestWeights(int32_t mode, std::vector<double> t)
{
    HLHyperSquareWeights weights(mode);
    HLVector w = weights.DoTrafo(HLVector(static_cast<int32_t>(t.size()), 0, t.data()));
    return std::vector<double>(w.GetData(), w.GetData() + w.GetDim());
}

void ExpectWeights(const std::vector<double>& w, const std::vector<double>& expected, double tolerance = 1e-15)
{
    // The sizes must agree before the loop indexes both vectors. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(w.size(), expected.size());
    for (size_t i = 0; i < w.size(); ++i)
        EXPECT_NEAR(w[i], expected[i], tolerance) << "corner " << i;
}

TEST(HLHyperSquareWeights, MultilinearWeights)
{
    ExpectWeights(InterpolationTestWeights(0, {0.25}), {0.75, 0.25});
    ExpectWeights(InterpolationTestWeights(0, {0.5, 0.5}), {0.25, 0.25, 0.25, 0.25});
    // Coordinate 0 is the most significant corner bit.
    ExpectWeights(InterpolationTestWeights(0, {0.2, 0.6}), {0.8 * 0.4, 0.8 * 0.6, 0.2 * 0.4, 0.2 * 0.6});
    ExpectWeights(InterpolationTestWeights(0, {}), {1});
}

TEST(HLHyperSquareWeights, SimplexWeights)
{
    // The simplex path starts at corner 0 and sets the bits in order of falling coordinate: 0.7
    // (bit value 2), 0.5 (bit value 1), 0.2 (bit value 4). It visits corners 0, 2, 3 and 7 with
    // the differences 1 - 0.7, 0.7 - 0.5, 0.5 - 0.2 and 0.2 as weights.
    std::vector<double> w = InterpolationTestWeights(1, {0.2, 0.7, 0.5});
    ExpectWeights(w, {0.3, 0, 0.2, 0.3, 0, 0, 0, 0.2}, 1e-15);
    // Equal coordinates: the path follows the index order and the middle corner gets 0.
    ExpectWeights(InterpolationTestWeights(1, {0.5, 0.5}), {0.5, 0, 0, 0.5});
    // Without coordinates this mode gives no weight at all, whereas mode 0 gives a single weight
    // of 1.
    EXPECT_TRUE(InterpolationTestWeights(1, {}).empty());
}

TEST(HLHyperSquareWeights, SimplexBlackKeepsTheFourthCoordinateLinear)
{
    // With k = 0 the weights are the three-dimensional simplex weights on the k-clear corners.
    std::vector<double> three = InterpolationTestWeights(1, {0.3, 0.9, 0.6});
    std::vector<double> four = InterpolationTestWeights(2, {0.3, 0.9, 0.6, 0});
    for (int32_t c = 0; c < 16; ++c) {
        // The fourth coordinate is the lowest bit, so the shift leaves the corner of the first
        // three: c = 10 (binary 1010) becomes 5 (101).
        const int32_t cmy = ((c >> 1) & 0x6) | (c >> 1 & 1);  // drop bit 0 (the k bit)
        EXPECT_NEAR(four[static_cast<size_t>(c)], (c & 1) ? 0 : three[static_cast<size_t>(cmy)], 1e-15) << c;
    }
    // A larger k never takes part in the sort; it only splits every weight.
    std::vector<double> split = InterpolationTestWeights(2, {0.3, 0.9, 0.6, 0.95});
    for (int32_t c = 0; c < 16; c += 2) {
        EXPECT_NEAR(split[static_cast<size_t>(c)], 0.05 * four[static_cast<size_t>(c)], 1e-15);
        EXPECT_NEAR(split[static_cast<size_t>(c + 1)], 0.95 * four[static_cast<size_t>(c)], 1e-15);
    }
    // With three coordinates there is no k to split off, and mode 2 equals mode 1.
    ExpectWeights(InterpolationTestWeights(2, {0.2, 0.7, 0.5}), InterpolationTestWeights(1, {0.2, 0.7, 0.5}));
}

TEST(HLHyperSquareWeights, DiagonalAndPyramidSpecialPoints)
{
    ExpectWeights(InterpolationTestWeights(3, {0, 0, 0}), {1, 0, 0, 0, 0, 0, 0, 0});
    // Coordinate 0 is the larger, so the weight runs over corners 0, 2 and 3: 1 - 0.5, 0.5 - 0.25
    // and 0.25.
    ExpectWeights(InterpolationTestWeights(3, {0.5, 0.25}), {0.5, 0, 0.25, 0.25});
    // At the centre the weight lies on the two opposite corners 0 and 7, half on each.
    ExpectWeights(InterpolationTestWeights(4, {0.5, 0.5, 0.5}), {0.5, 0, 0, 0, 0, 0, 0, 0.5});
    for (int32_t corner = 0; corner < 8; ++corner) {
        // The corner's bits become its coordinates, highest first: corner 6 is (1, 1, 0). On a
        // corner the whole weight belongs to that corner.
        std::vector<double> t = {double(corner >> 2 & 1), double(corner >> 1 & 1), double(corner & 1)};
        std::vector<double> w = InterpolationTestWeights(4, t);
        EXPECT_NEAR(w[static_cast<size_t>(corner)], 1, 1e-15) << corner;
    }
    // Fewer than three coordinates: the multilinear weights.
    ExpectWeights(InterpolationTestWeights(4, {0.3, 0.8}), InterpolationTestWeights(0, {0.3, 0.8}));
    // Further coordinates are split multilinearly behind the pyramid of the first three.
    std::vector<double> w4 = InterpolationTestWeights(4, {0.5, 0.5, 0.5, 0.25});
    // The halves on corners 0 and 7 are split by 0.25 into 0.375 and 0.125, and corner p of the
    // pyramid moves to 2p and 2p + 1, here 0, 1, 14 and 15.
    ExpectWeights(w4, {0.375, 0.125, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.375, 0.125});
}

TEST(HLHyperSquareWeights, EveryModeSumsToOneAndReproducesLinearFunctions)
{
    HLRandom random(12345);
    for (int32_t mode = 0; mode <= 4; ++mode) {
        for (int32_t n = 1; n <= 6; ++n) {
            for (int32_t trial = 0; trial < 50; ++trial) {
                std::vector<double> t(static_cast<size_t>(n));
                for (double& x : t)
                    x = random.UniformRange(0, 1);
                if (trial == 0)
                    t[0] = 1;  // a coordinate on the upper face
                std::vector<double> w = InterpolationTestWeights(mode, t);
                ASSERT_EQ(w.size(), size_t(1) << n);
                double sum = 0;
                // Sums the corner positions by weight. If this gives back t and the weights sum to
                // one, a function linear in the coordinates is reproduced exactly, since it can be
                // taken inside the sum.
                std::vector<double> position(static_cast<size_t>(n), 0.0);
                for (size_t c = 0; c < w.size(); ++c) {
                    sum += w[c];
                    // Coordinate j is bit n - 1 - j; for n = 3, coordinate 0 is bit 2. Only
                    // corners with the bit set lie at 1 and contribute.
                    for (int32_t j = 0; j < n; ++j)
                        if (c >> (n - 1 - j) & 1)
                            position[static_cast<size_t>(j)] += w[c];
                }
                EXPECT_NEAR(sum, 1, 1e-13) << "mode " << mode << " n " << n;
                for (int32_t j = 0; j < n; ++j)
                    EXPECT_NEAR(position[static_cast<size_t>(j)], t[static_cast<size_t>(j)], 1e-13)
                        << "mode " << mode << " n " << n << " coordinate " << j;
                // Weights in these modes are differences of sorted coordinates or products of them
                // with a split, so they must not fall below zero except by rounding.
                if (mode == 1 || mode == 2 || mode == 3) {
                    for (double x : w)
                        EXPECT_GE(x, -1e-15);
                }
            }
        }
    }
}

TEST(HLHyperSquareWeights, UnknownModesRaise)
{
    // The modes end at 4, so 5 is the first one refused.
    ExpectError([] { InterpolationTestWeights(5, {0.5}); }, UndefProc, 511, kInterpolationTestFile);
    ExpectError([] { InterpolationTestWeights(17, {0.5}); }, UndefProc, 511, kInterpolationTestFile);
    // 31 coordinates would mean 2 to the power 31 corners, one more than an int32_t can hold.
    ExpectError([] { InterpolationTestWeights(0, std::vector<double>(31, 0.5)); }, ArgErr, 470, kInterpolationTestFile);
}

// (x, y) -> (x, y * y): linear along x, quadratic along y.
class BendTrafo : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(2, 0, in.At(0), in.At(1) * in.At(1));
    }
};

TEST(HLLinearizeEdgesWeights, EdgesAreMeasuredThroughTheReference)
{
    HLLinearizeEdgesWeights weights(new BendTrafo, true);
    HLVector from(2, 0, 0.0, 0.0), toX(2, 0, 1.0, 0.0), toY(2, 0, 0.0, 1.0);
    // The fraction is how far the reference's output has moved along the edge: 0.3 along x stays
    // 0.3, while 0.5 along y maps to 0.25 of the way from 0 to 1.
    EXPECT_NEAR(weights.MeasureEdgeFraction(from, toX, 0.3, weights.GetReference()), 0.3, 1e-15);
    EXPECT_NEAR(weights.MeasureEdgeFraction(from, toY, 0.5, weights.GetReference()), 0.25, 1e-15);
    // The ends of an edge must map to exactly 0 and 1, hence no tolerance.
    EXPECT_EQ(weights.EdgeFraction(2, 1, 0, 1.0), 1.0);
    EXPECT_EQ(weights.EdgeFraction(2, 1, 0, 0.0), 0.0);

    HLVector w = weights.DoTrafo(HLVector(2, 0, 0.3, 0.5));
    // Along y the fraction 0.5 becomes 0.25 on both y edges; x stays linear.
    const double expected[] = {0.7 * 0.75, 0.7 * 0.25, 0.3 * 0.75, 0.3 * 0.25};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(w.At(i), expected[i], 1e-15);

    // With no reference set, the edges stay as they are and the result is multilinear.
    HLLinearizeEdgesWeights plain;
    HLVector linear = plain.DoTrafo(HLVector(2, 0, 0.3, 0.5));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(linear.At(i), InterpolationTestWeights(0, {0.3, 0.5})[static_cast<size_t>(i)], 1e-15);
}

// A trainable single cell whose nodes are kept in a matrix, recording every node read.
class CellTrafo : public HLHyperSquareTrafo
{
public:
    CellTrafo(int32_t mode, const HLMatrix& nodes) : HLHyperSquareTrafo(mode), nodes_(nodes) {}
    // Column number equals corner number. There is just one cell, so the cell argument is ignored;
    // the log keeps the order of reads.
    void GetNode(HLVector& out, int32_t corner, int32_t cell) override
    {
        reads.push_back(corner);
        out = nodes_.GetCol(corner);
    }
    void SetNode(int32_t corner, const HLVector& value, int32_t cell) override { nodes_.SetCol(corner, value); }
    HLMatrix nodes_;
    std::vector<int32_t> reads;
};

HLMatrix SquareNodes()
{
    // Corners 0..3 of a 2-D cell, two output channels each.
    HLMatrix m(2, 4, 0x52474220);
    // Rows are channels and columns are corners, so corner 3 holds (3, 40).
    const double v[2][4] = {{0, 1, 2, 3}, {10, 20, 30, 40}};
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 4; ++c)
            m.GetRef(r, c) = v[r][c];
    return m;
}

TEST(HLHyperSquareTrafo, EvaluationSkipsZeroWeightsButAlwaysReadsCornerZero)
{
    CellTrafo trafo(0, SquareNodes());
    // At (1, 1) the weights are 0, 0, 0 and 1. Corners 1 and 2 are skipped, corner 0 is read in
    // spite of its zero weight, and the output is node 3 without rounding.
    HLVector out = trafo.DoTrafo(HLVector(2, 0, 1.0, 1.0));
    EXPECT_EQ(trafo.reads, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(out.At(0), 3);
    EXPECT_EQ(out.At(1), 40);
    EXPECT_EQ(out.GetColorType(), 0x52474220u);

    trafo.reads.clear();
    out = trafo.DoTrafo(HLVector(2, 0, 0.25, 0.5));
    EXPECT_EQ(trafo.reads, (std::vector<int32_t>{0, 1, 2, 3}));
    // The weights are 0.375, 0.375, 0.125 and 0.125, which makes the sum 0.375 + 0.25 + 0.375 = 1.
    EXPECT_NEAR(out.At(0), 0.75 * 0.5 * 0 + 0.75 * 0.5 * 1 + 0.25 * 0.5 * 2 + 0.25 * 0.5 * 3, 1e-15);
}

TEST(HLHyperSquareTrafo, DataTrafoTakesTheNodesFromItsMatrix)
{
    HLHyperSquareDataTrafo trafo(1, SquareNodes());
    EXPECT_EQ(trafo.GetDstDim(0), 2);
    EXPECT_EQ(trafo.GetDstType(0), 0x52474220u);
    HLVector out = trafo.DoTrafo(HLVector(2, 0, 0.25, 0.5));
    // Simplex: w0 = 0.5, w1 = 0.25, w3 = 0.25.
    EXPECT_NEAR(out.At(0), 0.25 * 1 + 0.25 * 3, 1e-15);
    EXPECT_NEAR(out.At(1), 0.5 * 10 + 0.25 * 20 + 0.25 * 40, 1e-15);
    EXPECT_STREQ(trafo.GetClassName(), "HLTrafo");
    HLMatrix in(2, 1), wanted(2, 1);
    in.Fill(0.5);
    wanted.Fill(1);
    // Training has to write nodes, and this transform ends in the base SetNode, which raises with
    // the same code 938 as in the base class test below.
    ExpectError([&] { trafo.Train(in, wanted, 0); }, UndefProc, 938, kInterpolationTestFile);
}

TEST(HLHyperSquareTrafo, OneTrainingStepReproducesTheSample)
{
    CellTrafo trafo(0, SquareNodes());
    HLMatrix in(2, 1), wanted(2, 1);
    in.GetRef(0, 0) = 0.25;
    in.GetRef(1, 0) = 0.5;
    wanted.GetRef(0, 0) = 5;
    wanted.GetRef(1, 0) = -3;
    // Before the step the cell gives (1, 20), so the errors are 4 and -23. A node moves by error *
    // w / (sum of squared weights), here 0.3125: node 0 gains 4 * 0.375 / 0.3125 = 4.8 in channel
    // 0. Weighted again, the moves add up to the error itself, so one step is enough.
    trafo.Train(in, wanted, 0);
    HLVector out = trafo.DoTrafo(in.GetCol(0));
    EXPECT_NEAR(out.At(0), 5, 1e-13);
    EXPECT_NEAR(out.At(1), -3, 1e-13);
    EXPECT_EQ(trafo.GetTrainingFlags(), 0);

    // Empty sample sets change nothing, not even the stored flags.
    trafo.Train(HLMatrix(2, 0), HLMatrix(2, 0), 0x3);
    EXPECT_EQ(trafo.GetTrainingFlags(), 0);
}

TEST(HLHyperSquareTrafo, SpreadWeightsFollowTheFlags)
{
    // One input coordinate: weights (0.75, 0.25) at 0.25, error +1 on a node value of 0.
    struct Case
    {
        int32_t flags;
        double a0, a1;
    };
    // The squared weights sum to 0.5625 + 0.0625 = 0.625. Flags 0 give moves of 1.2 and 0.4, which
    // hit the target: 0.9 + 0.1 = 1. With 0x1 the 1.2 becomes 1 and the 0.4 stays, giving 0.85.
    // With 0x2 the moves are the weights over the largest one, 1 and 1/3, giving about 0.83.
    const Case cases[] = {
        {0, 0.75 / 0.625, 0.25 / 0.625},
        {0x1, 1, 0.25 / 0.625},
        {0x2, 1, 1.0 / 3},
    };
    for (const Case& c : cases) {
        // The nodes start at zero and are rebuilt for each case, so a node's value after training
        // is its move.
        HLMatrix nodes(1, 2);
        nodes.Fill(0);
        CellTrafo trafo(0, nodes);
        HLMatrix in(1, 1), wanted(1, 1);
        in.GetRef(0, 0) = 0.25;
        wanted.GetRef(0, 0) = 1;
        trafo.Train(in, wanted, c.flags);
        EXPECT_NEAR(trafo.nodes_.Get(0, 0), c.a0, 1e-15) << c.flags;
        EXPECT_NEAR(trafo.nodes_.Get(0, 1), c.a1, 1e-15) << c.flags;
    }
}

// All weights zero: training must leave the nodes alone.
class ZeroWeightCell : public CellTrafo
{
public:
    using CellTrafo::CellTrafo;
    void ComputeWeights(HLVector& w, const HLVector& in, int32_t& cell) override { w = HLVector(4, 0); }
};

TEST(HLHyperSquareTrafo, ZeroWeightsChangeNothing)
{
    ZeroWeightCell trafo(0, SquareNodes());
    HLMatrix in(2, 1), wanted(2, 1);
    in.Fill(0.5);
    // The target lies far from the output, so the error is not zero. The sum of squared weights
    // is, and dividing by it would put NaN into the nodes.
    wanted.Fill(100);
    trafo.Train(in, wanted, 0);
    EXPECT_TRUE(MatrixEqual(trafo.nodes_, SquareNodes()));
}

TEST(HLHyperSquareTrafo, BaseOperationsRaiseAndWeightsAreShared)
{
    HLHyperSquareTrafo trafo(0);
    HLVector out;
    ExpectError([&] { trafo.GetNode(out, 0, 0); }, UndefProc, 933, kInterpolationTestFile);
    ExpectError([&] { trafo.SetNode(0, out, 0); }, UndefProc, 938, kInterpolationTestFile);
    ExpectError([&] { trafo.GetNodePosition(out, 0, 0); }, UndefProc, 443, kInterpolationTestFile);
    // Evaluation has to fetch nodes, so it ends in the same error as GetNode above.
    ExpectError([&] { trafo.DoTrafo(HLVector(1, 0, 0.5)); }, UndefProc, 933, kInterpolationTestFile);

    // Copying shares the weight object and does not clone it, so a mode set through the copy shows
    // in the original.
    HLHyperSquareTrafo copy(trafo);
    EXPECT_EQ(copy.GetWeights(), trafo.GetWeights());
    copy.GetWeights()->SetWeightMode(4);
    EXPECT_EQ(trafo.GetWeights()->GetWeightMode(), 4);

    auto* weights = new HLHyperSquareWeights(1);
    trafo.SetWeights(weights, true);
    // With adopt the transform takes over the reference from new, so the count stays 1 and the raw
    // pointer is valid only while the transform holds it.
    EXPECT_EQ(weights->GetRefCount(), 1);
    // Replacing the weights of one transform leaves the other with the object they shared, still
    // in mode 4.
    EXPECT_EQ(copy.GetWeights()->GetWeightMode(), 4);
    // A null argument is ignored and the current weights stay.
    trafo.SetWeights(nullptr, false);
    EXPECT_EQ(trafo.GetWeights(), weights);
    // Assignment shares the weights as copying does, which adds the second reference.
    copy = trafo;
    EXPECT_EQ(weights->GetRefCount(), 2);
}

}  // namespace
