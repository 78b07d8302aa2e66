#include "HLMath/HLSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "HLMath/HLMathTools.h"
#include "HLTestSupport.h"

namespace {

constexpr HLColorType kSplineTestLab = 0x4C616220;  // "Lab "

HLMatrix Points(int32_t h, int32_t w, std::initializer_list<double> rowMajor, HLColorType type = 0)
{
    HLMatrix m(h, w, type);
    auto it = rowMajor.begin();
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
            m.GetRef(r, c) = *it++;
    return m;
}

void ExpectColumn(const HLVector& v, const HLMatrix& m, int32_t c, double tolerance = 1e-12)
{
    ASSERT_EQ(v.GetDim(), m.GetHeight());
    for (int32_t r = 0; r < m.GetHeight(); ++r)
        EXPECT_NEAR(v.Get(r), m.Get(r, c), tolerance) << "row " << r << " column " << c;
}

}  // namespace

TEST(HLSpline, Ramp)
{
    HLLinearRampFunc up(1, 3, 10, 20);
    HLLinearRampFunc swapped(3, 1, 20, 10);
    for (double x : {-5.0, 1.0, 1.5, 2.0, 3.0, 7.0})
        EXPECT_DOUBLE_EQ(swapped.Evaluate(x), up.Evaluate(x)) << x;
    EXPECT_DOUBLE_EQ(up.Evaluate(2.5), 17.5);
    HLLinearRampFunc step(2, 2, 4, 8);
    EXPECT_EQ(step.Evaluate(1.9), 4);
    EXPECT_EQ(step.Evaluate(2.1), 8);
    EXPECT_EQ(step.Evaluate(2.0), 6);
    HLDoubleFunc* f = &up;  // usable through the interface
    EXPECT_DOUBLE_EQ(f->Evaluate(0), 10);
}

TEST(HLSpline, SegmentBetweenTwoVectors)
{
    HLInterpolateVectorFunc segment(HLVector(3, kSplineTestLab, 50.0, 0.0, 0.0), HLVector(3, 0, 100.0, 10.0, -10.0));
    HLVector out;
    segment.Evaluate(out, 0.25);
    EXPECT_EQ(out, HLVector(3, 0, 62.5, 2.5, -2.5));
    EXPECT_EQ(out.GetColorType(), kSplineTestLab);
    segment.Evaluate(out, 1.5);  // no clamping
    EXPECT_EQ(out, HLVector(3, 0, 125.0, 15.0, -15.0));
    segment.SetEnds(HLVector(2, 0, 0.0, 0.0), HLVector(2, 0, 2.0, 4.0));
    segment.Evaluate(out, 0.5);
    EXPECT_EQ(out, HLVector(2, 0, 1.0, 2.0));
    segment.SetEnds(HLVector(2, 0), HLVector(3, 0));
    EXPECT_THROW(segment.Evaluate(out, 0.5), HLError);
}

TEST(HLSpline, PointCurvesPassThroughTheirColumns)
{
    const HLMatrix points = Points(2, 5, {0, 1, 3, 2, 5, 4, 0, 1, 7, 2}, kSplineTestLab);
    std::unique_ptr<HLDoubleToVectorFunc> curves[] = {
        std::make_unique<HLLinearSpline>(points), std::make_unique<HLSquareSpline>(points),
        std::make_unique<HLSmoothSpline>(points)};
    HLVector out;
    for (auto& curve : curves) {
        for (int32_t i = 0; i < 5; ++i) {
            curve->Evaluate(out, i / 4.0);
            ExpectColumn(out, points, i);
            EXPECT_EQ(out.GetColorType(), kSplineTestLab);
        }
        curve->Evaluate(out, -1);
        ExpectColumn(out, points, 0);
        curve->Evaluate(out, 2);
        ExpectColumn(out, points, 4);
    }
    // Two points: every curve is the straight segment.
    const HLMatrix two = Points(3, 2, {0, 2, 1, 5, -1, -3});
    std::unique_ptr<HLDoubleToVectorFunc> straight[] = {
        std::make_unique<HLLinearSpline>(two), std::make_unique<HLSquareSpline>(two),
        std::make_unique<HLSmoothSpline>(two)};
    for (auto& curve : straight) {
        curve->Evaluate(out, 0.3);
        EXPECT_NEAR(out.Get(0), 0.6, 1e-12);
        EXPECT_NEAR(out.Get(1), 2.2, 1e-12);
        EXPECT_NEAR(out.Get(2), -1.6, 1e-12);
    }
}

TEST(HLSpline, PointCurvesBetweenColumns)
{
    HLVector out;
    // Quadratic over 0, 1, 4, 9 in the middle of the second segment: both neighbours bend it.
    HLSquareSpline square(Points(1, 4, {0, 1, 4, 9}));
    square.Evaluate(out, 0.5);
    EXPECT_DOUBLE_EQ(out.Get(0), 2.5 + 0.25 - 1.25);
    // Smooth over (0,0), (1,1), (2,0): the first segment bends towards P1's distance from the
    // chord P0-P2, by f^2 (1 - f).
    HLSmoothSpline smooth(Points(2, 3, {0, 1, 2, 0, 1, 0}));
    smooth.Evaluate(out, 0.25);
    EXPECT_DOUBLE_EQ(out.Get(0), 0.5);
    EXPECT_DOUBLE_EQ(out.Get(1), 0.5 + 0.125);
    smooth.SetPoints(Points(1, 3, {0, 1, 2}));  // collinear: no bend
    smooth.Evaluate(out, 0.1);
    EXPECT_NEAR(out.Get(0), 0.2, 1e-12);

    // Degenerate sets: empty gives an empty vector, one point that point; the linear curve
    // reads the missing column and raises.
    HLSquareSpline empty{HLMatrix()};
    empty.Evaluate(out, 0.5);
    EXPECT_EQ(out.GetDim(), 0);
    HLSmoothSpline single(Points(2, 1, {3, 4}));
    single.Evaluate(out, 0.5);
    EXPECT_EQ(out, HLVector(2, 0, 3.0, 4.0));
    HLLinearSpline none{HLMatrix()};
    EXPECT_THROW(none.Evaluate(out, 0.5), HLError);
    HLLinearSpline one(Points(2, 1, {3, 4}));
    EXPECT_THROW(one.Evaluate(out, 0.5), HLError);
}

TEST(HLSpline, NaNParameterGivesNaNValues)
{
    // A NaN parameter picks no column; the values come out NaN instead of from outside the points.
    const HLMatrix points = Points(2, 4, {0, 1, 4, 9, 1, 2, 3, 4}, kSplineTestLab);
    HLLinearSpline linear(points);
    HLSquareSpline square(points);
    HLSmoothSpline smooth(points);
    HLDoubleToVectorFunc* curves[] = {&linear, &square, &smooth};
    for (HLDoubleToVectorFunc* curve : curves) {
        HLVector out;
        curve->Evaluate(out, std::nan(""));
        ASSERT_EQ(out.GetDim(), 2);
        EXPECT_EQ(out.GetColorType(), kSplineTestLab);
        EXPECT_TRUE(std::isnan(out.Get(0)));
        EXPECT_TRUE(std::isnan(out.Get(1)));
    }
}

TEST(HLSpline, BezierThroughPoints)
{
    const HLMatrix data = Points(2, 3, {0, 1, 2, 0, 2, 0}, kSplineTestLab);
    HLBezierSpline curve(data, false, 0);
    const HLMatrix& c = curve.GetControlPoints();
    ASSERT_EQ(c.GetWidth(), 7);
    EXPECT_EQ(c.GetColorType(), kSplineTestLab);
    // Row 1 (0, 2, 0): the Bezier form of the uniform cubic B-spline pinned at the ends.
    const double row1[] = {0, 2.0 / 3, 4.0 / 3, 8.0 / 6, 4.0 / 3, 2.0 / 3, 0};
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_NEAR(c.Get(1, k), row1[k], 1e-12) << k;
    HLVector out;
    curve.Evaluate(out, 0);
    ExpectColumn(out, data, 0);
    curve.Evaluate(out, 1);
    ExpectColumn(out, data, 2);
    EXPECT_EQ(out.GetColorType(), kSplineTestLab);
    curve.Evaluate(out, 0.5);  // the junction: the B-spline value (P0 + 4 P1 + P2) / 6
    EXPECT_NEAR(out.Get(1), 8.0 / 6, 1e-12);

    ExpectError([&] { curve.Evaluate(out, 1.01); }, ArgErr, 233, "Spline");
    ExpectError([&] { curve.Evaluate(out, -0.01); }, ArgErr, 233, "Spline");
    ExpectError([] { HLBezierSpline(Points(1, 2, {0, 1}), false, 0); }, ArgErr, 252, "Spline");
    HLBezierSpline one;
    one.SetControlPoints(Points(1, 4, {0, 1, 2, 3}));
    ExpectError([&] { one.Evaluate(out, 0.5); }, ArgErr, 231, "Spline");
}

TEST(HLSpline, BezierFit)
{
    const HLMatrix data = Points(3, 6, {0, 10, 35, 40, 70, 100, 0, 40, -20, 10, 5, 0, 3, 3, 8, 1, 0, 2});
    HLBezierSpline curve(data, true, 1e-4);
    const HLMatrix& c = curve.GetControlPoints();
    ASSERT_EQ(c.GetWidth(), 16);
    HLVector out;
    for (int32_t k = 0; k < 6; ++k) {
        curve.Evaluate(out, k / 5.0);
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(out.Get(r), data.Get(r, k), 1e-4) << k;
    }
    ExpectError([&] { HLBezierSpline(data, true, 1e-7); }, ArgErr, 276, "Spline");
    // A fit that has not settled within its passes fails instead of looping on.
    HLBezierSpline limited;
    ExpectError([&] { limited.Fit(data, 1e-4, 2); }, MathErr, 309, "Spline");
    limited.Fit(data, 1e-4, 100);
    EXPECT_TRUE(MatrixEqual(limited.GetControlPoints(), c));
}

TEST(HLSpline, BSplines)
{
    const HLMatrix points = Points(2, 4, {0, 1, 3, 4, 0, 2, 2, 0});
    HLVector out;
    // Open, order 2: the polyline through the control points.
    HLBSpline polyline(points, 2, true);
    HLLinearSpline linear(points);
    HLVector expected;
    for (double x : {0.0, 0.1, 1.0 / 3, 0.5, 0.9, 1.0}) {
        polyline.Evaluate(out, x);
        linear.Evaluate(expected, x);
        EXPECT_NEAR(out.Get(0), expected.Get(0), 1e-12) << x;
        EXPECT_NEAR(out.Get(1), expected.Get(1), 1e-12) << x;
    }
    // Open, order 4 over four points: the clamped knots make it the cubic Bezier curve.
    HLBSpline cubic(points, 4, true);
    for (double x : {0.0, 0.2, 0.5, 0.7, 1.0}) {
        cubic.Evaluate(out, x);
        for (int32_t r = 0; r < 2; ++r) {
            double b = 0;
            for (int32_t i = 0; i < 4; ++i)
                b += Bernstein(3, i, x) * points.Get(r, i);
            EXPECT_NEAR(out.Get(r), b, 1e-12) << x;
        }
    }
    // Closed, order 3: periodic, so x = 0 and x = 1 meet, at the midpoint of the last and the
    // first point's chord (the uniform quadratic B-spline value).
    HLBSpline closed(points, 3, false);
    HLVector start, end;
    closed.Evaluate(start, 0);
    closed.Evaluate(end, 1);
    EXPECT_NEAR(start.Get(0), end.Get(0), 1e-12);
    EXPECT_NEAR(start.Get(1), end.Get(1), 1e-12);
    EXPECT_NEAR(start.Get(0), (points.Get(0, 0) + points.Get(0, 1)) / 2, 1e-12);
    EXPECT_THROW(HLBSpline(points, 0, true).Evaluate(out, 0.5), HLError);
}

TEST(HLSpline, LineParameter)
{
    HLVector a(2, 0, 0.0, 0.0), b(2, 0, 4.0, 0.0);
    EXPECT_DOUBLE_EQ(LineParameter(a, b, HLVector(2, 0, 1.0, 3.0)), 0.25);
    EXPECT_DOUBLE_EQ(LineParameter(a, b, HLVector(2, 0, -4.0, 1.0)), -1.0);
    EXPECT_DOUBLE_EQ(LineParameter(a, a, HLVector(2, 0, 9.0, 1.0)), 0.5);
}
