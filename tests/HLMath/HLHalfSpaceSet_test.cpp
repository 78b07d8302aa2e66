#include "HLMath/HLHalfSpaceSet.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <cmath>
#include <set>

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

TEST(HLHalfSpaceSet, ManyConstraintsGiveTheExcessesOfOneProductAtATime)
{
    // Hundreds of constraints in three dimensions (the colour spaces' own case) and in four:
    // excesses and moves equal, bit for bit, those of products formed one constraint at a time
    // from the matrix's elements, taking the first of equal excesses.
    for (const int32_t n : {3, 4}) {
        SCOPED_TRACE(n);
        HLMatrix directions;
        AppendCubeSurfaceDirections(directions, n, n == 3 ? 9 : 5);
        HLHalfSpaceSet set;
        set.normals = directions;
        HLRandom random(7);
        HLMatrix points(n, 40);
        for (int32_t c = 0; c < 40; ++c)
            for (int32_t r = 0; r < n; ++r)
                points.GetRef(r, c) = random.UniformRange(0.1, 0.8);
        set.Fit(points);
        const int32_t k = set.normals.GetWidth();
        ASSERT_EQ(k, n == 3 ? 386 : 544);
        const auto worst = [&](const HLVector& x, double* largest) {
            int32_t g = -1;
            for (int32_t j = 0; j < k; ++j) {
                double sum = 0;
                for (int32_t i = 0; i < n; ++i)
                    sum += x.Get(i) * set.normals.Get(i, j);
                if (g < 0 || sum - set.offsets.Get(j) > *largest) {
                    g = j;
                    *largest = sum - set.offsets.Get(j);
                }
            }
            return g;
        };
        std::set<int32_t> taken;
        for (int32_t trial = 0; trial < 30; ++trial) {
            HLVector x(n, 0);
            for (int32_t i = 0; i < n; ++i)
                x.GetRef(i) = random.UniformRange(-1, 2);
            double largest = 0;
            taken.insert(worst(x, &largest));
            EXPECT_EQ(set.MaxExcess(x), largest) << trial;
            HLVector expected = x;
            expected.Detach();
            for (int32_t pass = 0; pass < k; ++pass) {
                double r = 0;
                const int32_t g = worst(expected, &r);
                if (std::fabs(r) <= 1e-6)
                    break;
                double s = 0;
                for (int32_t i = 0; i < n; ++i)
                    s += std::fabs(set.normals.Get(i, g));
                for (int32_t i = 0; i < n; ++i)
                    expected.GetRef(i) -= r / s * set.normals.Get(i, g);
            }
            const HLVector moved = set.MoveToBoundary(x);
            for (int32_t i = 0; i < n; ++i)
                EXPECT_EQ(moved.Get(i), expected.Get(i)) << trial << ", " << i;
        }
        EXPECT_GT(taken.size(), 10u);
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
