/*
 * Checks the curve helpers: unit Bezier curves, Bezier segments placed in a box, the one-factor
 * rational curve, and the two functions that even out sample positions. Expected values come from
 * cases with a closed form, such as straight lines and the cube root, or from mapping a value
 * forward and back. The curves are also probed outside 0 to 1, where they go on as straight lines.
 * The spacing tests look at the end points, the order and the gaps of the returned vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "HLColor/HLCurveHelpers.h"

namespace {

// Builds a position vector of any length from a braced list; the constructor takes the count, the
// colour type 0 and a pointer to the first value.
HLVector Positions(std::initializer_list<double> values)
{
    return HLVector(static_cast<int32_t>(values.size()), 0, values.begin());
}

}  // namespace

TEST(HLUnitBezierCurve, DiagonalShapeIsTheIdentityEverywhere)
{
    // With both slopes at 1 the control points can only slide along the diagonal, so x and y are
    // the same polynomial of the parameter and y = x holds for every knee.
    for (double c : {0.1, 0.2, 0.5, 0.9}) {
        HLUnitBezierCurve curve(1, 1, c);
        EXPECT_DOUBLE_EQ(curve.GetControlPoint1().At(0), curve.GetControlPoint1().At(1));
        EXPECT_DOUBLE_EQ(curve.GetControlPoint2().At(0), curve.GetControlPoint2().At(1));
        for (double x : {-0.5, 0.0, 0.05, 0.3, 0.5, 0.77, 1.0, 1.4})
            EXPECT_NEAR(curve.YOfX(x), x, 1e-9) << "knee " << c << " x " << x;
    }
}

TEST(HLUnitBezierCurve, ShapesFollowTheirTangentsOutsideAndInvert)
{
    struct Case
    {
        // a is the slope at the start, b the slope at the end and c the knee.
        double a, b, c;
    };
    for (Case k : {Case{0.1, 1, 0.9}, Case{0.5, 1.0, 0.2}, Case{1, 10, 0.1}, Case{1, 0.1, 0.1}, Case{10, 1, 0.9},
                   Case{0.75, 0.3, 0.4}}) {
        HLUnitBezierCurve curve(k.a, k.b, k.c);
        // Below 0 the curve goes on along its start tangent through the origin: for a = 0.1, x =
        // -0.5 gives -0.05.
        EXPECT_NEAR(curve.YOfX(-0.5), -0.5 * k.a, 1e-9);
        // The end tangent above 1 has slope b.
        EXPECT_NEAR(curve.YOfX(1.25) - 1, 0.25 * k.b, 1e-9);
        EXPECT_NEAR(curve.YOfX(0), 0, 1e-12);
        EXPECT_NEAR(curve.YOfX(1), 1, 1e-12);
        // Monotone curves: XOfY undoes YOfX.
        for (double x : {0.1, 0.35, 0.6, 0.95})
            EXPECT_NEAR(curve.XOfY(curve.YOfX(x)), x, 1e-7) << k.a << " " << k.b << " " << x;
    }
}

TEST(HLUnitBezierCurve, ControlPointsAtXZeroGiveTheCubeRoot)
{
    // With both control points at x = 0 only the last Bezier term is left, so x = t^3 and the
    // parameter is the cube root: x = 0.125 gives t = 0.5. The slope of x is zero at t = 0, which
    // makes small x the hard case for a solver.
    HLUnitBezierCurve curve(HLVector(2, 0, 0.0, 0.2), HLVector(2, 0, 0.0, 0.7));
    for (double x : {0.001, 0.125, 0.5, 0.9})
        EXPECT_NEAR(curve.ParamOfX(x), std::cbrt(x), 1e-9);
    // A zero control point gives the (1, 1) direction.
    HLUnitBezierCurve flat(HLVector(2, 0, 0.0, 0.0), HLVector(2, 0, 1.0, 1.0));
    // Here the control points coincide with the end points, so their difference gives no tangent
    // and the fallback direction is used at both ends.
    EXPECT_DOUBLE_EQ(flat.GetStartDirection().At(0), 1);
    EXPECT_DOUBLE_EQ(flat.GetEndDirection().At(1), 1);
}

TEST(HLBezierSegment, MapsTheUnitCurveOntoItsBox)
{
    // The box is 20 wide and 40 high, so a slope of 2 becomes 2 * 20 / 40 = 1 on the unit curve,
    // which is the diagonal.
    HLBezierSegment segment(10, 20, 30, 60, 2, 2, 0.3);  // slope 2 = the box's diagonal: a straight line
    for (double x : {5.0, 10.0, 17.0, 25.0, 30.0, 35.0})
        EXPECT_NEAR(segment.YOfX(x), 20 + 2 * (x - 10), 1e-8) << x;
    EXPECT_NEAR(segment.XOfY(40), 20, 1e-8);
    HLVector p = segment.Point(1);
    EXPECT_DOUBLE_EQ(p.At(0), 30);
    EXPECT_DOUBLE_EQ(p.At(1), 60);

    // Control points on the diagonal of a square segment keep y = x.
    HLBezierSegment diagonal(HLVector(2, 0, 2.0, 2.0), HLVector(2, 0, 8.0, 8.0), HLVector(2, 0, 3.0, 3.0),
                             HLVector(2, 0, 4.0, 4.0));
    for (double x : {2.5, 5.0, 7.9})
        EXPECT_NEAR(diagonal.YOfX(x), x, 1e-9);

    // Equal start and end x: offsets stay unscaled and the slopes become 0.
    HLBezierSegment vertical(1, 0, 1, 1, 3, 3, 0.5);
    // With a width of 0 there is nothing to divide by. The x offset 1.5 - 1 = 0.5 is therefore
    // passed on as it is, to a unit curve with both slopes 0.
    EXPECT_DOUBLE_EQ(vertical.GetControlPoint1().At(1), 0);
    EXPECT_DOUBLE_EQ(vertical.ParamOfX(1.5), HLUnitBezierCurve(0, 0, 0.5).ParamOfX(0.5));
}

TEST(HLRationalCurve, MapUnmapGainAndFactor)
{
    EXPECT_DOUBLE_EQ(HLRationalFactorFromPoint(0.5, 0.5), 1);
    // 3 is the factor k for which k * x / (1 + (k - 1) * x) passes through the point: 0.75 / 1.5 =
    // 0.5.
    EXPECT_DOUBLE_EQ(HLRationalFactorFromPoint(0.25, 0.5), 3);
    // x lies inside the unit range and y outside, which no such curve can reach, so the neutral
    // factor 1 comes back.
    EXPECT_DOUBLE_EQ(HLRationalFactorFromPoint(0.5, 1.5), 1);
    // Outside the square the straight extensions decide. Below 0 the factor is the slope, -1 / -2
    // = 0.5; above 1 it is the inverse slope, (3 - 1) / (2 - 1) = 2.
    EXPECT_DOUBLE_EQ(HLRationalFactorFromPoint(-2, -1), 0.5);
    EXPECT_DOUBLE_EQ(HLRationalFactorFromPoint(3, 2), 2);
    HLRationalCurve identity;
    for (double k : {0.2, 1.0, 3.0}) {
        HLRationalCurve curve(k);
        for (double x : {-1.0, -0.2, 0.0, 0.1, 0.5, 0.9, 1.0, 2.5}) {
            EXPECT_NEAR(curve.Unmap(curve.Map(x)), x, 1e-12) << k << " " << x;
            // At 0 the quotient on the right would be 0 / 0, so Gain is not compared there.
            if (x != 0) {
                EXPECT_NEAR(curve.Gain(x), curve.Map(x) / x, 1e-12);
            }
            EXPECT_DOUBLE_EQ(identity.Map(x), x);
        }
    }
    EXPECT_DOUBLE_EQ(identity.Gain(0.3), 1);
    HLRationalCurve through(0.25, 0.5);
    EXPECT_NEAR(through.Map(0.25), 0.5, 1e-12);
    through.Reset();
    EXPECT_DOUBLE_EQ(through.GetFactor(), 1);
}

TEST(HLRationalCurve, DiagonalPointLiesOnTheCurveInsideTheSquare)
{
    for (double k : {0.3, 1.0, 4.0}) {
        HLRationalCurve curve(k);
        for (double s : {0.1, 0.5, 0.8}) {
            // The point is where the curve crosses the line x + y = 2s; for k = 1 that is (s, s).
            // The bounds on x make sure that the crossing inside the unit square is the one
            // returned.
            HLVector p = curve.DiagonalPoint(s);
            EXPECT_NEAR(p.At(0) + p.At(1), 2 * s, 1e-12);
            EXPECT_GE(p.At(0), 0);
            EXPECT_LE(p.At(0), 1);
            EXPECT_NEAR(curve.Map(p.At(0)), p.At(1), 1e-12) << k << " " << s;
            EXPECT_DOUBLE_EQ(curve.DiagonalPointV(s), p.At(1));
        }
    }
}

TEST(HLLimitSampleSpacing, SortsKeepsEndsAndLimitsGaps)
{
    HLVector one(1, 0, 0.4);
    EXPECT_EQ(HLLimitSampleSpacing(one, 0.1, 0.2), one);

    // Limits of 0 and 10 do not restrict any gap here, so only the sorting shows. The input vector
    // itself must keep its order.
    HLVector unsorted(4, 0, 0.9, 0.1, 0.5, 0.3);
    HLVector sorted = HLLimitSampleSpacing(unsorted, 0, 10);
    EXPECT_EQ(sorted, HLVector(4, 0, 0.1, 0.3, 0.5, 0.9));
    EXPECT_DOUBLE_EQ(unsorted.At(0), 0.9);

    HLVector even = Positions({0, 0.25, 0.5, 0.75, 1});
    // Four gaps of at least 0.3 would need 1.2, but the span is 1. With the ends fixed the minimum
    // cannot be met, and the even gaps of 0.25 stay.
    HLVector evenOut = HLLimitSampleSpacing(even, 0.3, 0.4);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(evenOut.At(i), 0.25 * i, 1e-12);

    // A crowded start is spread out to at least the minimum gap; the ends stay.
    HLVector crowded = Positions({0, 0.01, 0.02, 0.03, 1});
    // The gaps are 0.01, 0.01, 0.01 and 0.97. Raising the first three to at least 0.1 takes the
    // room from the last one, which can then be 0.7 at most.
    HLVector spread = HLLimitSampleSpacing(crowded, 0.1, 0.9);
    EXPECT_DOUBLE_EQ(spread.At(0), 0);
    EXPECT_DOUBLE_EQ(spread.At(4), 1);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_GE(spread.At(i + 1) - spread.At(i), 0.1 - 1e-12) << i;
}

TEST(HLRescaleSampleSpacing, KeepsTheSpanAndCopesWithNoSpan)
{
    // Equal positions have a span of 0, which no scale could restore, so the vector comes back
    // unchanged.
    HLVector flat(3, 0, 0.5, 0.5, 0.5);
    EXPECT_EQ(HLRescaleSampleSpacing(flat, 0.1, 0.2), flat);
    // The gaps are 0.1, 0.1 and 0.8, on both sides of the limits. Only the kept ends and a
    // strictly rising order are required, not exact gap sizes.
    HLVector v(4, 0, 0.0, 0.1, 0.2, 1.0);
    HLVector r = HLRescaleSampleSpacing(v, 0.25, 0.5);
    EXPECT_DOUBLE_EQ(r.At(0), 0);
    EXPECT_NEAR(r.At(3), 1, 1e-12);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_GT(r.At(i + 1), r.At(i));
}
