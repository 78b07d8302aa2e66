#include "HLMath/HLTriangle.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <cmath>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

HLVector TriangleTestVec(double x, double y, double z)
{
    return HLVector(3, 0, x, y, z);
}

HLTriangle UnitTriangle()
{
    return HLTriangle(TriangleTestVec(0, 0, 0), TriangleTestVec(1, 0, 0), TriangleTestVec(0, 1, 0));
}

}  // namespace

TEST(HLTriangle, ProjectOntoPlane)
{
    const HLTriangle t = UnitTriangle();
    double distance = -1;
    HLVector foot;
    EXPECT_TRUE(t.Project(TriangleTestVec(0.2, 0.2, 5), &distance, &foot));
    ExpectNear(foot, TriangleTestVec(0.2, 0.2, 0));
    EXPECT_NEAR(distance, 5, 1e-12);
    EXPECT_FALSE(t.Project(TriangleTestVec(1, 1, 0), &distance, &foot));
    ExpectNear(foot, TriangleTestVec(1, 1, 0));
    EXPECT_NEAR(distance, 0, 1e-12);
    // Edges and corners count as inside; the answer does not depend on the outputs asked for.
    EXPECT_TRUE(t.Project(TriangleTestVec(0.5, 0.5, -2), nullptr, nullptr));
    EXPECT_TRUE(t.Project(TriangleTestVec(0, 0, 1), nullptr, &foot));
    EXPECT_FALSE(t.Project(TriangleTestVec(-0.1, 0.5, 0), nullptr, nullptr));
    // In four dimensions the foot is the orthogonal projection onto the triangle's plane.
    const HLTriangle t4(HLVector(4, 0, 0, 0, 0, 0), HLVector(4, 0, 2, 0, 0, 0), HLVector(4, 0, 0, 2, 0, 0));
    EXPECT_TRUE(t4.Project(HLVector(4, 0, 0.5, 0.5, 3, 4), &distance, &foot));
    ExpectNear(foot, HLVector(4, 0, 0.5, 0.5, 0, 0));
    EXPECT_NEAR(distance, 5, 1e-12);
}

TEST(HLTriangle, ClosestPoint)
{
    const HLTriangle t = UnitTriangle();
    struct Case
    {
        double q[3];
        double closest[3];
        double distance;
    } cases[] = {
        {{1, 1, 0}, {0.5, 0.5, 0}, std::sqrt(0.5)},   // beyond the edge p1 p2
        {{-1, -1, 0}, {0, 0, 0}, std::sqrt(2.0)},     // beyond the corner p0
        {{-1, 0.5, 0}, {0, 0.5, 0}, 1},                // beyond the edge p0 p2
        {{0.5, -2, 0}, {0.5, 0, 0}, 2},                // beyond the edge p0 p1
        {{3, -1, 0}, {1, 0, 0}, std::sqrt(5.0)},      // beyond p1 p2 near p1, clamped to p1
        {{0.25, 0.25, -3}, {0.25, 0.25, 0}, 3},        // above the inside
    };
    for (const auto& c : cases) {
        HLVector closest;
        EXPECT_NEAR(t.ClosestPoint(TriangleTestVec(c.q[0], c.q[1], c.q[2]), &closest), c.distance, 1e-12)
            << c.q[0] << " " << c.q[1] << " " << c.q[2];
        ExpectNear(closest, TriangleTestVec(c.closest[0], c.closest[1], c.closest[2]));
    }
    EXPECT_NEAR(t.ClosestPoint(TriangleTestVec(1, 1, 0), nullptr), std::sqrt(0.5), 1e-12);
}

TEST(HLTriangle, ClosestPointIsNoFartherThanSampledPoints)
{
    // Points of the triangle sampled densely are never closer than the closest point found.
    const HLTriangle t(TriangleTestVec(0.1, 0.2, 0.3), TriangleTestVec(1.5, 0.1, -0.4), TriangleTestVec(0.4, 1.2, 0.9));
    HLRandom random(4711);
    for (int32_t n = 0; n < 40; ++n) {
        HLVector q = TriangleTestVec(random.UniformRange(-2, 3), random.UniformRange(-2, 3), random.UniformRange(-2, 3));
        HLVector closest;
        const double d = t.ClosestPoint(q, &closest);
        EXPECT_NEAR(d, q.Distance(closest), 1e-12);
        for (int32_t i = 0; i <= 20; ++i)
            for (int32_t j = 0; i + j <= 20; ++j) {
                const double u = i / 20.0, v = j / 20.0;
                HLVector p = (1 - u - v) * t.p0 + u * t.p1 + v * t.p2;
                EXPECT_LE(d, q.Distance(p) + 1e-9);
            }
    }
}

TEST(HLTriangle, IntersectLine)
{
    const HLTriangle t = UnitTriangle();
    HLVector hit;
    EXPECT_TRUE(t.IntersectLine(TriangleTestVec(0.25, 0.25, 1), TriangleTestVec(0, 0, 1), &hit));
    ExpectNear(hit, TriangleTestVec(0.25, 0.25, 0));
    // A slanted line meets the plane outside the triangle: the hit is given, the answer false.
    EXPECT_FALSE(t.IntersectLine(TriangleTestVec(0.5, 0.5, 1), TriangleTestVec(-1, -1, -1), &hit));
    ExpectNear(hit, TriangleTestVec(-0.5, -0.5, 0));
    EXPECT_TRUE(t.IntersectLine(TriangleTestVec(0.5, 0.5, 1), TriangleTestVec(1, 1, 2), &hit));
    ExpectNear(hit, TriangleTestVec(0, 0, 0));
    // Parallel to the plane, and a plane triangle (no square system): empty hit, false.
    hit = TriangleTestVec(9, 9, 9);
    EXPECT_FALSE(t.IntersectLine(TriangleTestVec(0.25, 0.25, 1), TriangleTestVec(1, 0, 0), &hit));
    EXPECT_EQ(hit.GetDim(), 0);
    const HLTriangle flat(HLVector(2, 0, 0, 0), HLVector(2, 0, 1, 0), HLVector(2, 0, 0, 1));
    hit = HLVector(2, 0, 1, 1);
    EXPECT_FALSE(flat.IntersectLine(HLVector(2, 0, 0.1, 0.1), HLVector(2, 0, 1, 0), &hit));
    EXPECT_EQ(hit.GetDim(), 0);
}

TEST(HLTriangle, VerticesAndErrors)
{
    const HLTriangle t = UnitTriangle();
    ExpectNear(t.GetVertex(0), TriangleTestVec(0, 0, 0));
    ExpectNear(t.GetVertex(1), TriangleTestVec(1, 0, 0));
    ExpectNear(t.GetVertex(2), TriangleTestVec(0, 1, 0));
    ExpectError([&] { t.GetVertex(3); }, ArgErr, 1770, "MathTools");
    ExpectError([&] { t.GetVertex(-1); }, ArgErr, 1770);
    ExpectError([&] { t.Project(HLVector(2, 0, 1, 1), nullptr, nullptr); }, DimMismatch, 1781);
    ExpectError([] { HLTriangle(TriangleTestVec(0, 0, 0), HLVector(2), TriangleTestVec(0, 1, 0)); }, DimMismatch, 1742);
    EXPECT_EQ(t.edgeInverse.GetHeight(), 2);
    EXPECT_EQ(t.edgeInverse.GetWidth(), 3);
}
