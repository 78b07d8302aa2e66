/*
 * Checks free geometry functions on points and vectors: coordinate changes, orientation, areas,
 * projections, a walk around the unit square, least squares, orthonormal bases and circumcentres.
 * Results come back as return values or through output pointers. Some tests reuse the same output
 * variables from call to call, so a call must overwrite what the last one left there.
 */
#include "HLMath/HLVectorGeometry.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <cmath>
#include <limits>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

TEST(HLVectorGeometry, PolarAndSpherical)
{
    double r, a, inc, x, y, z;
    CartesianToPolar(-1, 0, &r, &a);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(a, M_PI);
    PolarToCartesian(2, M_PI / 2, &x, &y);
    // The cosine of M_PI / 2 is a tiny nonzero number in double, so x gets a tolerance.
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_DOUBLE_EQ(y, 2);

    CartesianToSpherical(1, 0, 0, &r, &a, &inc);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(a, 0);
    // The inclination is measured from the z axis, so a vector in the xy plane has pi / 2.
    EXPECT_DOUBLE_EQ(inc, M_PI / 2);
    SphericalToCartesian(r, a, inc, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_NEAR(y, 0, 1e-15);
    EXPECT_NEAR(z, 0, 1e-15);

    CartesianToSpherical(0, 0, 0, &r, &a, &inc);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(inc, 0);

    CartesianToSpherical(1, -2, 3, &r, &a, &inc);
    SphericalToCartesian(r, a, inc, &x, &y, &z);
    EXPECT_NEAR(x, 1, 1e-14);
    EXPECT_NEAR(y, -2, 1e-14);
    EXPECT_NEAR(z, 3, 1e-14);
    CartesianToSpherical(1, 1, 1, nullptr, nullptr, nullptr);
}

TEST(HLVectorGeometry, CounterClockwise)
{
    // Collinear points are told apart by their order: 1 if the third lies beyond the second, as in
    // (0, 0), (1, 0), (2, 0); -1 if the first lies between the others, as in (1, 0), (0, 0), (2,
    // 0); 0 if the third lies between the first two or all coincide.
    struct Case
    {
        double p[6];
        int32_t expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 0, 0, 1}, 1},  {{0, 0, 0, 1, 1, 0}, -1}, {{0, 0, 1, 0, 2, 0}, 1},
        {{1, 0, 0, 0, 2, 0}, -1}, {{0, 0, 2, 0, 1, 0}, 0},  {{0, 0, 0, 0, 0, 0}, 0},
        {{0, 1, 0, 0, 0, 2}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CounterClockwise(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]), c.expected)
            << c.p[0] << " " << c.p[1] << " " << c.p[2] << " " << c.p[3] << " " << c.p[4] << " " << c.p[5];
}

TEST(HLVectorGeometry, AnglesBoxesAreasAndLines)
{
    EXPECT_DOUBLE_EQ(CosAngle(Vec({1, 0}), Vec({1, 1})), 1 / std::sqrt(2.0));
    // A zero vector has no direction; the answer is 0 instead of a division by zero.
    EXPECT_EQ(CosAngle(Vec({0, 0}), Vec({1, 1})), 0);
    EXPECT_TRUE(InBox(Vec({0.5, 1}), Vec({0, 0}), Vec({1, 1})));
    EXPECT_FALSE(InBox(Vec({0.5, 1.5}), Vec({0, 0}), Vec({1, 1})));

    EXPECT_DOUBLE_EQ(TriangleArea(Vec({0, 0}), Vec({2, 0}), Vec({0, 2})), 2);
    EXPECT_EQ(TriangleArea(Vec({0, 0}), Vec({1, 1}), Vec({3, 3})), 0);
    EXPECT_DOUBLE_EQ(TriangleArea(Vec({1, 0, 0}), Vec({0, 1, 0}), Vec({0, 0, 1})), std::sqrt(3.0) / 2);

    // The foot (5, 0) lies beyond the second point (2, 0): the line is unbounded, so nothing is
    // clamped.
    EXPECT_EQ(ProjectOntoLine(Vec({0, 0}), Vec({2, 0}), Vec({5, 3})), Vec({5, 0}));
    EXPECT_EQ(ProjectOntoLine(Vec({1, 1}), Vec({1, 1}), Vec({5, 3})), Vec({1, 1}));

    EXPECT_EQ(PerpendicularVector(Vec({1, 0, 0})), Vec({0, 0, 1}));
    HLVector v = Vec({0.3, -2, 0.7});
    EXPECT_NEAR(DotProduct(PerpendicularVector(v), v), 0, 1e-15);
    // Without this check a zero vector would pass the dot product test.
    EXPECT_GT(PerpendicularVector(v).Norm(), 0);
    EXPECT_THROW(PerpendicularVector(Vec({1, 0})), HLError);
}

TEST(HLVectorGeometry, MoveAlongSquareBorder)
{
    struct Case
    {
        HLVector v;
        // The first amount moves the pair (v0, v1) around the border of the unit square, whose
        // length is 4, so 4.5 ends where 0.5 does. From (0.2, 1), 0.5 is spent as 0.2 to the
        // corner (0, 1) and 0.3 down to (0, 0.7).
        double a, b;
        HLVector expected;
    };
    const Case cases[] = {
        // Turns the corner (1, 1) and runs upward along the right edge.
        {Vec({1, 0.2, 0.5}), 0.5, 0, Vec({1, 0.7, 0.5})},
        {Vec({1, 0.2, 0.5}), 4.5, 0, Vec({1, 0.7, 0.5})},
        {Vec({1, 0.2, 0.5}), 0, 0, Vec({1, 0.2, 0.5})},
        // Moving left from (0.2, 1) turns down the left edge.
        {Vec({0.2, 1, 0}), 0.5, 0, Vec({0, 0.7, 0})},
        // Second pair: (v2, v1) since v1 = 0 lies on an edge; v2 < v1 is false, so v2 grows.
        {Vec({0.5, 0, 0.25}), 0, 0.5, Vec({0.5, 0, 0.75})},
    };
    for (const Case& c : cases)
        ExpectNear(MoveAlongSquareBorder(c.v, c.a, c.b), c.expected);

    // A full walk around the border returns to the start.
    ExpectNear(MoveAlongSquareBorder(Vec({1, 0.3, 0}), 3.9999999999, 0), Vec({1, 0.3, 0}), 1e-9);

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    HLVector v = Vec({1, 0.2, 0.5});
    // Amounts that are not finite leave the vector unchanged, and so does a first pair far off the
    // border, as with 1e300 below.
    EXPECT_EQ(MoveAlongSquareBorder(v, inf, 0), v);
    EXPECT_EQ(MoveAlongSquareBorder(v, 0, nan), v);
    // NaN does not equal itself, so only the dimension is compared.
    EXPECT_EQ(MoveAlongSquareBorder(Vec({nan, 0, 0}), 0.5, 0).GetDim(), 3);
    EXPECT_EQ(MoveAlongSquareBorder(Vec({1e300, 0.2, 0.5}), 0.5, 0), Vec({1e300, 0.2, 0.5}));
}

TEST(HLVectorGeometry, LeastSquaresAndOrthonormalBasis)
{
    // Overdetermined: the line through (0, 1), (1, 3), (2, 5) exactly.
    HLMatrix m = Columns(3, {{0, 1, 2}, {1, 1, 1}});
    ExpectNear(LeastSquaresSolve(m, Vec({1, 3, 5})), Vec({2, 1}));

    HLMatrix basis = CompleteOrthonormalBasis(Columns(3, {{0, 0, 1}}));
    // This product is the identity exactly when the columns are orthonormal.
    HLMatrix product = Transpose(basis) * basis;
    EXPECT_TRUE(product.IsIdentity(1e-12));
    EXPECT_EQ(basis.GetCol(0), Vec({0, 0, 1}));
    // The first axis wins the tie of equal candidates.
    EXPECT_EQ(basis.GetCol(1), Vec({1, 0, 0}));

    HLRandom random(3);
    HLVector a(4);
    for (int32_t i = 0; i < 4; ++i)
        a[i] = random.UniformRange(-1, 1);
    a /= a.Norm();
    HLMatrix full = CompleteOrthonormalBasis(HLMatrix(a));
    EXPECT_TRUE((Transpose(full) * full).IsIdentity(1e-12));

    ExpectError([] { CompleteOrthonormalBasis(HLMatrix(2, 3)); }, ArgErr, 1377, "MathTools");
    EXPECT_EQ(CompleteOrthonormalBasis(HLMatrix(0, 0)).GetWidth(), 0);
}

TEST(HLVectorGeometry, Circumcenter)
{
    double radius = -1;
    // The circumcentre of a right triangle is the midpoint of its hypotenuse, here from (2, 0) to
    // (0, 2).
    ExpectNear(Circumcenter(Columns(2, {{0, 0}, {2, 0}, {0, 2}}), &radius), Vec({1, 1}));
    EXPECT_NEAR(radius, std::sqrt(2.0), 1e-12);

    EXPECT_EQ(Circumcenter(Columns(2, {{3, 4}}), &radius), Vec({3, 4}));
    EXPECT_EQ(radius, 0);
    EXPECT_EQ(Circumcenter(Columns(2, {{0, 0}, {2, 2}}), &radius), Vec({1, 1}));
    EXPECT_DOUBLE_EQ(radius, std::sqrt(2.0));
    // An empty matrix still sets the radius, which held sqrt(2) before this call.
    EXPECT_EQ(Circumcenter(HLMatrix(), &radius).GetDim(), 0);
    EXPECT_EQ(radius, 0);

    // Four points on the sphere of radius 2 around (1, 2, 3).
    HLMatrix sphere = Columns(3, {{3, 2, 3}, {1, 4, 3}, {1, 2, 5}, {-1, 2, 3}});
    ExpectNear(Circumcenter(sphere, &radius), Vec({1, 2, 3}), 1e-12);
    EXPECT_NEAR(radius, 2, 1e-12);
}

TEST(HLVectorGeometry, ProjectOntoSimplex)
{
    HLMatrix triangle = Columns(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    bool inside = false;
    HLVector weights;
    ExpectNear(ProjectOntoSimplex(triangle, Vec({0.25, 0.25, 1}), &inside, &weights), Vec({0.25, 0.25, 0}));
    EXPECT_TRUE(inside);
    ExpectNear(weights, Vec({0.5, 0.25, 0.25}));

    // The projection goes onto the plane and is not clamped to the triangle. The weights 2 and 0.5
    // of the last two vertices leave 1 - 2 - 0.5 = -1.5 for the first, and that negative weight
    // means outside.
    ExpectNear(ProjectOntoSimplex(triangle, Vec({2, 0.5, -1}), &inside, &weights), Vec({2, 0.5, 0}));
    EXPECT_FALSE(inside);
    ExpectNear(weights, Vec({-1.5, 2, 0.5}));

    // An edge: the projection onto the line through the two vertices.
    ExpectNear(ProjectOntoSimplex(Columns(2, {{0, 0}, {2, 0}}), Vec({0.5, 7}), nullptr, &weights), Vec({0.5, 0}));
    // The foot is a quarter of the way from the first vertex to the second, 0.5 of 2.
    ExpectNear(weights, Vec({0.75, 0.25}));

    ExpectError([&] { ProjectOntoSimplex(Columns(3, {{0, 0, 0}}), Vec({1, 1, 1}), nullptr, nullptr); }, ArgErr,
                1326, "MathTools");
}
