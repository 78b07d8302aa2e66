/*
 * Checks how scattered sample points are turned into weights and how those weights blend the
 * samples' outputs. A rule gets its points through SetPoints, one point per matrix column;
 * ComputeWeights then fills a weight vector for an input, and WeightedSrc or WeightedDst applies
 * weights to the source or destination side. Simple rules are compared with weights worked out by
 * hand, while the iterative fit is also judged by the sum, range and residual of its weights. The
 * last tests pair a point rule with a model transform and check who owns the references.
 */
#include "HLMath/HLPointInterpolation.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <cmath>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

// Starts from an empty vector and cell 0, so the returned dimension is the one ComputeWeights
// chose. The cell is not handed back.
HLVector PointInterpolationTestWeights(HLWeightInterpolation& interpolation, const HLVector& input)
{
    HLVector w;
    int32_t cell = 0;
    interpolation.ComputeWeights(w, input, cell);
    return w;
}

// out = 2 in + 1 in every channel.
class AffineModel : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out = 2 * in;
        out.AddScalar(1);
        return out;
    }
};

// Three points in the plane where the third channel is 0. Inputs in that plane have exact affine
// weights; a third channel other than 0 can only show up as residual.
const HLMatrix kTriangle = Columns(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

}  // namespace

TEST(HLPointInterpolation, PointsAndResidual)
{
    HLLinearPointExtrapolation affine;
    HLMatrix dst = Columns(1, {{10}, {20}, {30}});
    // The colour type set on the destination matrix must come back from GetDstType and on the
    // vectors DoTrafo returns.
    dst.SetColorType(9);
    affine.SetPoints(kTriangle, dst);
    EXPECT_EQ(affine.GetSrcDim(), 3);
    EXPECT_EQ(affine.GetDstDim(0), 1);
    EXPECT_EQ(affine.GetDstType(0), 9);
    HLMatrix copy;
    affine.GetSrcPoints(copy);
    // The source points are handed out by sharing the matrix block, not by copying the values.
    EXPECT_TRUE(copy.SharesBlockWith(kTriangle));
    HLVector out;
    affine.WeightedSrc(out, Vec({0.5, 0.2, 0.3}));
    ExpectNear(out, Vec({0.2, 0.3, 0}));
    // 0.5 x 10 + 0.2 x 20 + 0.3 x 30 = 18, the same value DoTrafo must reach below from the input
    // (0.2, 0.3, 0).
    affine.WeightedDst(out, Vec({0.5, 0.2, 0.3}));
    ExpectNear(out, Vec({18}));
    // The residual is the input minus its affine reproduction: (0.2, 0.3, 0) is reachable, which
    // leaves 1 in the third channel.
    affine.SrcResidual(out, Vec({0.2, 0.3, 1}));
    ExpectNear(out, Vec({0, 0, 1}));
    HLVector node;
    affine.GetNode(node, 2, 0);
    EXPECT_EQ(node, Vec({30}));
    affine.GetNodePosition(node, 1, 0);
    EXPECT_EQ(node, Vec({1, 0, 0}));
    ExpectNear(affine.DoTrafo(Vec({0.2, 0.3, 0})), Vec({18}));
    EXPECT_EQ(affine.DoTrafo(Vec({0.2, 0.3, 0})).GetColorType(), 9);
}

TEST(HLPointInterpolation, ShepardInverseDistance)
{
    HLShepardInterpolation shepard(2, 0);
    shepard.SetPoints(kTriangle, kTriangle);
    // The input lies on the second point, where an inverse distance would divide by zero, so that
    // point takes the whole weight.
    ExpectNear(PointInterpolationTestWeights(shepard, Vec({1, 0, 0})), Vec({0, 1, 0}));

    HLShepardInterpolation twins(2, 0);
    twins.SetPoints(Columns(1, {{0}, {0}, {3}}), Columns(1, {{0}, {0}, {3}}));
    // Two points coincide with the input and share the weight evenly; the one at distance 3 gets
    // nothing.
    ExpectNear(PointInterpolationTestWeights(twins, Vec({0})), Vec({0.5, 0.5, 0}));

    // Distances 1, 2 and sqrt(2): weights proportional to 1, 1/4 and 1/2.
    HLMatrix line = Columns(2, {{1, 0}, {-2, 0}, {1, 1}});
    twins.SetPoints(line, line);
    ExpectNear(PointInterpolationTestWeights(twins, Vec({0, 0})), Vec({1 / 1.75, 0.25 / 1.75, 0.5 / 1.75}));
    // p = 1 is the plain inverse distance.
    twins.SetParameters(1, 0);
    double s = 1 + 0.5 + 1 / std::sqrt(2.0);
    ExpectNear(PointInterpolationTestWeights(twins, Vec({0, 0})), Vec({1 / s, 0.5 / s, 1 / std::sqrt(2.0) / s}));
}

TEST(HLPointInterpolation, ShepardExponentialKindsAndErrors)
{
    HLMatrix line = Columns(1, {{0}, {1}, {2}});
    HLShepardInterpolation shepard(-1, 2);
    shepard.SetPoints(line, line);
    // The distances are 0, 1 and 2. With p = -1, kind 2 gives exp(-d^2), hence exp(-4) for the
    // last point, and kind 1 gives exp(-d), hence exp(-2). At distance 1 both agree, so b serves
    // twice.
    double a = 1, b = std::exp(-1.0), c = std::exp(-4.0);
    ExpectNear(PointInterpolationTestWeights(shepard, Vec({0})), Vec({a / (a + b + c), b / (a + b + c), c / (a + b + c)}));
    shepard.SetParameters(-1, 1);
    c = std::exp(-2.0);
    ExpectNear(PointInterpolationTestWeights(shepard, Vec({0})), Vec({a / (a + b + c), b / (a + b + c), c / (a + b + c)}));

    for (int32_t kind : {3, 7, -1}) {
        // Setting an unknown kind does not raise by itself; the error comes when weights are
        // computed.
        shepard.SetParameters(2, kind);
        ExpectError([&] { PointInterpolationTestWeights(shepard, Vec({0})); }, ArgErr, 141, "PointInterpolation");
    }
    // Back to a valid kind, so that the two-channel input against one-channel points is what
    // raises.
    shepard.SetParameters(2, 0);
    ExpectError([&] { PointInterpolationTestWeights(shepard, Vec({0, 1})); }, DimMismatch, 96);

    HLVector values = Vec({0, 2, -0.0});
    // ShepardWeights turns distances into weights in place and does not normalise: two exact hits
    // give 1 and 1, not 0.5 each. Negative zero counts as a hit too.
    ShepardWeights(values, 2, 0);
    EXPECT_EQ(values, Vec({1, 0, 1}));
    ExpectError([] { HLVector v = Vec({1}); ShepardWeights(v, 1, 5); }, ArgErr, 141);

    // The weighted sum of the destinations.
    HLShepardInterpolation centre(2, 0);
    centre.SetPoints(Columns(1, {{0}, {2}}), Columns(2, {{0, 10}, {4, 20}}));
    // Both points are at distance 1, so the output is the mean of their destinations: (0 + 4) / 2
    // and (10 + 20) / 2.
    ExpectNear(centre.DoTrafo(Vec({1})), Vec({2, 15}));
}

TEST(HLPointInterpolation, SmoothWeights)
{
    HLSmoothInterpolation smooth(1);
    smooth.SetPoints(Columns(1, {{0}, {1}}), Columns(1, {{0}, {1}}));
    // The raw weights are 1 at distance 0 and 1/2 at distance 1, which normalise to 2/3 and 1/3.
    ExpectNear(PointInterpolationTestWeights(smooth, Vec({0})), Vec({2.0 / 3, 1.0 / 3}));
    smooth.SetSmoothing(2);
    // d^2 / s^2 = 1/4 for the second point.
    double half = std::exp2(-0.25);
    ExpectNear(PointInterpolationTestWeights(smooth, Vec({0})), Vec({1 / (1 + half), half / (1 + half)}));

    // Far from every point the weights stay defined and the nearest point dominates.
    smooth.SetSmoothing(1);
    // The squared distances are near 1e12, so both raw powers of two would underflow to 0 and
    // normalising them would be 0 / 0. Their difference, about 2e6, still decides for the nearer
    // point.
    HLVector far = PointInterpolationTestWeights(smooth, Vec({1e6}));
    ExpectNear(far, Vec({0, 1}));

    smooth.SetSmoothing(0);
    ExpectError([&] { PointInterpolationTestWeights(smooth, Vec({0})); }, ArgErr, 212, "PointInterpolation");
}

TEST(HLPointInterpolation, AffineWeightsAndClamping)
{
    HLLinearPointExtrapolation affine;
    affine.SetPoints(kTriangle, kTriangle);
    HLVector w = PointInterpolationTestWeights(affine, Vec({0.2, 0.3, 0}));
    ExpectNear(w, Vec({0.5, 0.2, 0.3}));
    HLVector out;
    affine.WeightedSrc(out, w);
    ExpectNear(out, Vec({0.2, 0.3, 0}));

    // Outside the triangle the affine weights still sum to 1 but leave the range 0 to 1. The
    // clamped variant below cuts -1 to 0 and rescales 0, 1, 1 to 0, 0.5, 0.5.
    ExpectNear(PointInterpolationTestWeights(affine, Vec({1, 1, 0})), Vec({-1, 1, 1}));
    HLLinearPointInterpolation clamped;
    clamped.SetPoints(kTriangle, kTriangle);
    ExpectNear(PointInterpolationTestWeights(clamped, Vec({1, 1, 0})), Vec({0, 0.5, 0.5}));
    ExpectNear(PointInterpolationTestWeights(clamped, Vec({0.2, 0.3, 0})), Vec({0.5, 0.2, 0.3}));

    ExpectError([&] { PointInterpolationTestWeights(affine, Vec({1, 1})); }, DimMismatch, 254, "PointInterpolation");
    affine.SetPoints(Columns(2, {{4, 4}}), Columns(1, {{1}}));
    // A single point gets weight 1 whatever the input, even with three channels against the
    // point's two. Without points the weight vector is empty.
    EXPECT_EQ(PointInterpolationTestWeights(affine, Vec({7, 7, 7})), Vec({1}));
    affine.SetPoints(HLMatrix(), HLMatrix());
    EXPECT_EQ(PointInterpolationTestWeights(affine, Vec({7})).GetDim(), 0);
}

TEST(HLPointInterpolation, GeneralFitOfAgreeingPointsGrowsTheCallersWeights)
{
    // Points that agree in every channel share the weight evenly, also when the caller's
    // weight vector was shorter before.
    HLMatrix same(2, 40);
    for (int32_t i = 0; i < 40; ++i) {
        same.GetRef(0, i) = 2;
        same.GetRef(1, i) = 3;
    }
    HLGeneralInterpolation fit(1e-6, 50);
    // An empty destination matrix is enough here, because the weights depend on the source points
    // alone.
    fit.SetPoints(same, HLMatrix());
    HLVector w = Vec({0.5, 0.5});
    int32_t cell = 0;
    // Called directly rather than through the helper, which would pass an empty vector and miss
    // the case of a short one that has to grow from 2 to 40.
    fit.ComputeWeights(w, Vec({1, 1}), cell);
    ASSERT_EQ(w.GetDim(), 40);
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_DOUBLE_EQ(w.At(i), 1.0 / 40);
}

TEST(HLPointInterpolation, GeneralFitSpecialCases)
{
    HLGeneralInterpolation fit(1e-6, 50);
    fit.SetPoints(Columns(2, {{3, 1}}), Columns(1, {{0}}));
    EXPECT_EQ(PointInterpolationTestWeights(fit, Vec({0, 1})), Vec({1}));
    // The lone point (3, 1) is 3 away from the input (0, 1), and that distance is reported as the
    // residual.
    EXPECT_DOUBLE_EQ(fit.GetResidual(), 3);

    fit.SetPoints(Columns(2, {{1, 5}, {1, 5}, {1, 5}}), HLMatrix());
    ExpectNear(PointInterpolationTestWeights(fit, Vec({0, 0})), Vec({1.0 / 3, 1.0 / 3, 1.0 / 3}));

    fit.SetPoints(HLMatrix(), HLMatrix());
    EXPECT_EQ(PointInterpolationTestWeights(fit, HLVector()).GetDim(), 0);

    // A channel in which every point agrees changes nothing.
    HLMatrix plain = Columns(1, {{0}, {1}, {3}, {4}});
    HLMatrix extra = Columns(2, {{0, 7}, {1, 7}, {3, 7}, {4, 7}});
    HLGeneralInterpolation a(1e-6, 50), b(1e-6, 50);
    a.SetPoints(plain, plain);
    b.SetPoints(extra, extra);
    HLVector wa = PointInterpolationTestWeights(a, Vec({2.5}));
    // The input is 107 away from the shared value 7 in the extra channel, yet weights and
    // iteration count must match the one-channel fit exactly.
    HLVector wb = PointInterpolationTestWeights(b, Vec({2.5, -100}));
    ExpectNear(wa, wb, 0);
    EXPECT_EQ(a.GetIterations(), b.GetIterations());
}

TEST(HLPointInterpolation, GeneralFitReproducesInputsInsideTheHull)
{
    HLRandom random(11);
    HLMatrix points(2, 12);
    for (int32_t i = 0; i < 12; ++i) {
        points.GetRef(0, i) = random.UniformRange(0, 1);
        points.GetRef(1, i) = random.UniformRange(0, 1);
    }
    // The corners make sure the test inputs lie inside the hull.
    HLMatrix withCorners(2, 16);
    withCorners.SetSubMatrix(0, 0, points);
    withCorners.SetSubMatrix(0, 12, Columns(2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    HLGeneralInterpolation fit(1e-4, 100);
    fit.SetPoints(withCorners, withCorners);
    for (int32_t k = 0; k < 20; ++k) {
        HLVector input = Vec({random.UniformRange(0.1, 0.9), random.UniformRange(0.1, 0.9)});
        HLVector w = PointInterpolationTestWeights(fit, input);
        ASSERT_EQ(w.GetDim(), 16);
        // Sum 1 and values from 0 to 1 make the result a convex combination, which can reach these
        // inputs because the corners of the unit square are among the points.
        EXPECT_NEAR(w.Sum(), 1, 1e-12);
        EXPECT_GE(w.Min(), 0);
        EXPECT_LE(w.Max(), 1);
        HLVector reproduced;
        fit.WeightedSrc(reproduced, w);
        EXPECT_LE(reproduced.Distance(input), 1e-3);
        EXPECT_NEAR(fit.GetResidual(), reproduced.Distance(input), 1e-9);
        EXPECT_GE(fit.GetIterations(), 1);
    }

    // Few points: the clamped affine weights.
    HLGeneralInterpolation affine(1e-9, 10);
    affine.SetPoints(kTriangle, kTriangle);
    ExpectNear(PointInterpolationTestWeights(affine, Vec({0.2, 0.3, 0})), Vec({0.5, 0.2, 0.3}), 1e-9);
}

TEST(HLPointInterpolation, GeneralExtrapolationLeavesTheUnitRange)
{
    HLGeneralExtrapolation fit;
    EXPECT_DOUBLE_EQ(fit.GetTolerance(), 0.001);
    EXPECT_EQ(fit.GetMaxIterations(), 100);
    HLMatrix line = Columns(1, {{0}, {1}, {2}, {3}});
    fit.SetPoints(line, line);
    HLVector w = PointInterpolationTestWeights(fit, Vec({4}));
    EXPECT_NEAR(w.Sum(), 1, 1e-12);
    // Weights of at least 0 that sum to 1 cannot blend 0 to 3 into more than 3, so reaching
    // towards 4 needs a negative one. The bounded fit below stops at 3 instead.
    EXPECT_LT(w.Min(), 0);

    HLGeneralInterpolation bounded(0.001, 100);
    bounded.SetPoints(line, line);
    HLVector wb = PointInterpolationTestWeights(bounded, Vec({4}));
    EXPECT_GE(wb.Min(), 0);
    HLVector out;
    bounded.WeightedSrc(out, wb);
    EXPECT_NEAR(out.Get(0), 3, 1e-3);
}

TEST(HLPointInterpolation, HyperSquareBasedWeights)
{
    HLHyperSquareBasedInterpolation cube(0);
    cube.SetPoints(Columns(2, {{10, 20}, {10, 40}, {30, 20}, {30, 40}}), Columns(1, {{0}, {1}, {2}, {3}}));
    // The box spans 10 to 30 and 20 to 40, with the second channel running fastest over the
    // corners. The input sits at fractions 0.25 and 0.5, so the first weight is 0.75 x 0.5 = 0.375
    // and the last 0.25 x 0.5 = 0.125.
    ExpectNear(PointInterpolationTestWeights(cube, Vec({15, 30})), Vec({0.375, 0.375, 0.125, 0.125}));
    // Outside the box the input is clamped to it.
    ExpectNear(PointInterpolationTestWeights(cube, Vec({0, 50})), Vec({0, 1, 0, 0}));
    EXPECT_EQ(cube.GetCornerWeights().GetWeightMode(), 0);
}

TEST(HLPointInterpolation, UnusedWeightRules)
{
    HLMatrix line = Columns(1, {{0}, {1}});
    ExpectNear(RangeFalloffWeights(line, Vec({0.25})), Vec({0.75, 0.25}));
    ExpectNear(MultilinearFitWeights(line, Vec({0.25})), Vec({0.75, 0.25}));
    HLMatrix square = Columns(2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}});
    ExpectNear(MultilinearFitWeights(square, Vec({0.5, 0.5})), Vec({0.25, 0.25, 0.25, 0.25}));
    ExpectNear(RangeFalloffWeights(square, Vec({0.5, 0.5})), Vec({0.25, 0.25, 0.25, 0.25}));

    HLVector w = Vec({-1, 0.5, 2});
    ClampWeights(w);
    // Clamping leaves the sum at 1.5; normalising is a separate step.
    EXPECT_EQ(w, Vec({0, 0.5, 1}));
    HLVector zero = Vec({0, 0, 0, 0});
    // A sum of 0 cannot be divided by, so the weight is spread evenly.
    NormalizeWeightVector(zero);
    EXPECT_EQ(zero, Vec({0.25, 0.25, 0.25, 0.25}));
}

TEST(HLCombinedInterpolation, CorrectsTheModelByItsResiduals)
{
    HLMatrix src = Columns(1, {{0}, {1}, {2}});
    auto* model = new AffineModel;
    auto* points = new HLShepardInterpolation(2, 0);
    points->SetPoints(src, Columns(1, {{1}, {3}, {5}}));
    // The false flag makes the combination add references of its own, so the test keeps its two
    // and releases them at the end.
    HLCombinedInterpolation exact(points, model, false);
    // The samples lie exactly on 2 x + 1, so the correction is 0 and the model shows through: 2 x
    // 0.7 + 1 = 2.4, and 11 at 5, beyond the samples.
    EXPECT_DOUBLE_EQ(exact.DoTrafo(Vec({0.7})).Get(0), 2.4);
    EXPECT_DOUBLE_EQ(exact.DoTrafo(Vec({5})).Get(0), 11);

    // Every sample 1 above the model: the output follows.
    points->SetPoints(src, Columns(1, {{2}, {4}, {6}}));
    EXPECT_DOUBLE_EQ(exact.DoTrafo(Vec({0.7})).Get(0), 3.4);
    EXPECT_EQ(exact.GetSrcDim(), 1);
    EXPECT_EQ(points->GetRefCount(), 2);
    points->Release();
    model->Release();
}

TEST(HLCombinedInterpolation, OnlyOneOrNeither)
{
    auto* points = new HLShepardInterpolation(2, 0);
    HLMatrix dst = Columns(1, {{4}, {8}});
    dst.SetColorType(3);
    points->SetPoints(Columns(2, {{0, 0}, {1, 1}}), dst);
    HLCombinedInterpolation primaryOnly(points, nullptr, true);
    // With the true flag the combination takes over the caller's reference, so the count stays 1
    // and the test must not release it.
    EXPECT_EQ(points->GetRefCount(), 1);
    ExpectNear(primaryOnly.DoTrafo(Vec({0.5, 0.5})), Vec({6}));
    EXPECT_EQ(primaryOnly.GetSrcDim(), 2);
    EXPECT_EQ(primaryOnly.GetDstDim(2), 1);
    EXPECT_EQ(primaryOnly.GetDstType(0), 3);

    HLCombinedInterpolation modelOnly(nullptr, new AffineModel, true);
    EXPECT_EQ(modelOnly.DoTrafo(Vec({1, 2})), Vec({3, 5}));
    EXPECT_EQ(modelOnly.GetSrcDim(), 0);

    HLCombinedInterpolation neither(nullptr, nullptr, false);
    // With neither part set, construction succeeds and the conversion raises. A model attached
    // later makes the same object usable.
    ExpectError([&] { neither.DoTrafo(Vec({1})); }, UnexpectedErr, 618, "PointInterpolation");
    neither.SetSecondary(new AffineModel, true);
    EXPECT_EQ(neither.DoTrafo(Vec({1})), Vec({3}));
    EXPECT_EQ(neither.GetDstDim(4), 4);
}
