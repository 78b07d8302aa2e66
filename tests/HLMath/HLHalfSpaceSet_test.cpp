#include "HLMath/HLHalfSpaceSet.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <cmath>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

TEST(HLHalfSpaceSet, FitExcessAndBoundary)
{
    HLHalfSpaceSet set;
    set.normals = Columns(2, {{1, 0}, {0, 1}});
    HLMatrix points = Columns(2, {{0, 0}, {2, 1}});
    points.SetColorType(7);
    set.Fit(points);
    EXPECT_EQ(set.normals.GetColorType(), 7);
    ExpectNear(set.offsets, HLVector(2, 0, 2, 1));
    ExpectNear(set.ConstraintValues(HLVector(2, 0, 3, 5)), HLVector(2, 0, 3, 5));
    EXPECT_DOUBLE_EQ(set.MaxExcess(HLVector(2, 0, 3, 0)), 1);
    EXPECT_DOUBLE_EQ(set.MaxExcess(HLVector(2, 0, 0, 0)), -1);
    ExpectNear(set.MoveToBoundary(HLVector(2, 0, 3, 0)), HLVector(2, 0, 2, 0));
    // A point inside is pushed out onto the plane of its least satisfied constraint.
    ExpectNear(set.MoveToBoundary(HLVector(2, 0, 1.5, 0)), HLVector(2, 0, 2, 0));
    // A point on a boundary stays.
    ExpectNear(set.MoveToBoundary(HLVector(2, 0, 2, 0.5)), HLVector(2, 0, 2, 0.5));
}

TEST(HLHalfSpaceSet, MoveToBoundaryDividesByAbsoluteSum)
{
    // The step along a normal (1, 1) divides the excess by 2, the sum of absolute values, which
    // for this normal is also its squared length, so the point lands on the plane.
    HLHalfSpaceSet set;
    set.normals = Columns(2, {{1, 1}});
    set.offsets = HLVector(1, 0, 1.0);
    ExpectNear(set.MoveToBoundary(HLVector(2, 0, 2, 1)), HLVector(2, 0, 1, 0));
    // For the normal (1, 0.5) the step (excess 1 over 1.5) stops short of the plane; with one
    // constraint there is one pass.
    set.normals = Columns(2, {{1, 0.5}});
    set.offsets = HLVector(1, 0, 1.0);
    const HLVector moved = set.MoveToBoundary(HLVector(2, 0, 2, 0));
    ExpectNear(moved, HLVector(2, 0, 4.0 / 3, -1.0 / 3), 1e-12);
    EXPECT_NEAR(set.MaxExcess(moved), 1.0 / 6, 1e-12);
    // Two copies of that constraint give two passes, and the point comes closer.
    set.normals = Columns(2, {{1, 0.5}, {1, 0.5}});
    set.offsets = HLVector(2, 0, 1.0, 1.0);
    EXPECT_NEAR(set.MaxExcess(set.MoveToBoundary(HLVector(2, 0, 2, 0))), 1.0 / 36, 1e-12);
}

TEST(HLHalfSpaceSet, CubeDirectionsDescribeTheHullOfAPointCloud)
{
    HLMatrix directions;
    AppendCubeSurfaceDirections(directions, 3, 5);
    EXPECT_EQ(directions.GetWidth(), 125 - 27);
    HLHalfSpaceSet set;
    set.normals = directions;
    HLRandom random(99);
    HLMatrix points(3, 50);
    for (int32_t c = 0; c < 50; ++c)
        for (int32_t r = 0; r < 3; ++r)
            points.GetRef(r, c) = random.UniformRange(0.2, 0.7);
    set.Fit(points);
    double largest = -1;
    for (int32_t c = 0; c < 50; ++c) {
        const double e = set.MaxExcess(points.GetCol(c));
        EXPECT_LE(e, 1e-12);
        largest = std::max(largest, e);
    }
    EXPECT_NEAR(largest, 0, 1e-12);  // the fit is tight
    EXPECT_GT(set.MaxExcess(HLVector(3, 0, 1, 1, 1)), 0);
    for (double x : {0.0, 1.0}) {
        const HLVector moved = set.MoveToBoundary(HLVector(3, 0, x, 0.45, 0.45));
        EXPECT_NEAR(set.MaxExcess(moved), 0, 1e-6) << x;
    }
}

TEST(HLHalfSpaceSet, AppendCubeSurfaceDirections)
{
    HLMatrix m;
    AppendCubeSurfaceDirections(m, 2, 3);
    const double expected[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    ASSERT_EQ(m.GetHeight(), 2);
    ASSERT_EQ(m.GetWidth(), 8);
    for (int32_t c = 0; c < 8; ++c) {
        EXPECT_DOUBLE_EQ(m.Get(0, c), expected[c][0]) << c;
        EXPECT_DOUBLE_EQ(m.Get(1, c), expected[c][1]) << c;
    }
    // Appending keeps what is there; two steps per axis give all corners.
    AppendCubeSurfaceDirections(m, 2, 2);
    ASSERT_EQ(m.GetWidth(), 12);
    EXPECT_DOUBLE_EQ(m.Get(0, 8), -1);
    EXPECT_DOUBLE_EQ(m.Get(1, 11), 1);
    EXPECT_DOUBLE_EQ(m.Get(0, 0), -1);
    // A single grid point has no surface; nothing is appended, as for no axes.
    AppendCubeSurfaceDirections(m, 2, 1);
    AppendCubeSurfaceDirections(m, 0, 3);
    EXPECT_EQ(m.GetWidth(), 12);
    // Directions of another dimension do not fit the columns there.
    EXPECT_THROW(AppendCubeSurfaceDirections(m, 3, 3), HLError);
}

TEST(HLHalfSpaceSet, Errors)
{
    HLHalfSpaceSet set;
    set.normals = Columns(2, {{1, 0}, {0, 1}});
    set.Fit(Columns(2, {{0, 0}}));
    ExpectError([&] { set.MaxExcess(HLVector(3)); }, DimMismatch, 1861);
    ExpectError([&] { set.MoveToBoundary(HLVector(1)); }, DimMismatch, 1870);
    ExpectError([&] { set.Fit(Columns(3, {{0, 0, 0}})); }, DimMismatch, 1843);
    HLMatrix m;
    ExpectError([&] { AppendCubeSurfaceDirections(m, 40, 3); }, ArgErr, 1896);
}
