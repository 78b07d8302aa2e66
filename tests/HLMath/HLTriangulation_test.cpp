/*
 * Checks triangulations of point sets in two and three dimensions against exact lists and
 * geometric properties. The points are the columns of a matrix, and simplices, edges and hull
 * vertices refer to them by column index. Build turns such a matrix into linked simplices, which
 * Locate, HullVertices and BoundaryEdges then read. Small planar sets pin vertex orders and links;
 * random clouds are checked through the hull helper and edge counts. Position j in a simplex means
 * both its j-th vertex and the facet opposite to it.
 */
#include "HLMath/HLTriangulation.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

HLArray<int> Ints(std::initializer_list<int> values)
{
    HLArray<int> a;
    for (int v : values)
        a.Add(v);
    return a;
}

std::vector<int> ToVector(const HLArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

std::vector<std::pair<int, int>> ToPairs(const HLArray<HLEdge>& edges)
{
    std::vector<std::pair<int, int>> out;
    for (const HLEdge& e : edges)
        out.emplace_back(e.first, e.second);
    return out;
}

// Every point lies in some simplex, and no point lies beyond a boundary facet: the boundary is
// the convex hull of the points.
void ExpectConvexHull(const HLTriangulation& t, double slack)
{
    const HLMatrix& p = t.points;
    for (int32_t c = 0; c < p.GetWidth(); ++c)
        EXPECT_GE(t.Locate(p.GetCol(c)), 0) << "point " << c;
    for (int32_t s = 0; s < t.GetSimplexCount(); ++s) {
        const HLSimplex& simplex = t.GetSimplex(s);
        for (int32_t j = 0; j < simplex.GetVertexCount(); ++j) {
            if (!simplex.IsBoundaryFacet(j))
                continue;
            // Weight j is zero on facet j and positive on the side of vertex j, so a negative
            // weight means the point lies outside. The slack absorbs rounding for points on the
            // facet itself, such as its own vertices.
            for (int32_t c = 0; c < p.GetWidth(); ++c)
                EXPECT_GE(simplex.Barycentric(p.GetCol(c)).Get(j), -slack)
                    << "point " << c << " beyond facet " << j << " of simplex " << s;
        }
    }
}

}  // namespace

TEST(HLTriangulation, PointInsideATriangle)
{
    HLTriangulation t;
    t.Build(Columns(2, {{0, 0}, {1, 0}, {0, 1}, {0.2, 0.2}}));
    ASSERT_EQ(t.GetSimplexCount(), 1);
    EXPECT_EQ(ToVector(t.GetSimplex(0).vertices), (std::vector<int>{0, 1, 2}));
    // The expected order follows the boundary facets and is not sorted: facet 0 is (1, 2), then
    // facet 1 is (0, 2) and adds 0.
    EXPECT_EQ(ToVector(t.HullVertices()), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(ToPairs(t.BoundaryEdges()), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(ToVector(t.InitialSimplex(t.points, Ints({0, 1, 2, 3}))), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(t.Locate(HLVector(2, 0, 0.2, 0.2)), 0);
    EXPECT_EQ(t.Locate(HLVector(2, 0, 1, 1)), -1);
}

TEST(HLTriangulation, PointBeyondAFacetAddsALinkedSimplex)
{
    HLTriangulation t;
    const HLMatrix points = Columns(2, {{0, 0}, {1, 0}, {0, 1}, {0.2, 0.2}, {1, 1}});
    // Point 4 is the farthest from point 0, and points 1 and 2 are equally far from the line
    // through 0 and 4; the lower index is expected to win.
    EXPECT_EQ(ToVector(t.InitialSimplex(points, Ints({0, 1, 2, 3, 4}))), (std::vector<int>{0, 4, 1}));
    t.Build(points);
    ASSERT_EQ(t.GetSimplexCount(), 2);
    EXPECT_EQ(ToVector(t.GetSimplex(0).vertices), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(ToVector(t.GetSimplex(1).vertices), (std::vector<int>{0, 2, 4}));
    // Linked across (0, 4): the facets opposite vertex 1 and vertex 2.
    EXPECT_EQ(ToVector(t.GetSimplex(0).neighbours), (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(ToVector(t.GetSimplex(1).neighbours), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(ToPairs(t.BoundaryEdges()),
              (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 4}, {2, 4}}));
    EXPECT_EQ(ToVector(t.HullVertices()), (std::vector<int>{1, 4, 0, 2}));
    ExpectConvexHull(t, 1e-9);
}

TEST(HLTriangulation, PointsWithinTheToleranceCountAsInside)
{
    HLTriangulation t;
    // (0.5, -0.00005) lies 0.00005 in barycentric weight beyond the facet (0, 1); (0.5, -0.001)
    // lies beyond the tolerance and is added.
    t.Build(Columns(2, {{0, 0}, {1, 0}, {0, 1}, {0.5, -0.00005}}));
    EXPECT_EQ(t.GetSimplexCount(), 1);
    t.Build(Columns(2, {{0, 0}, {1, 0}, {0, 1}, {0.5, -0.001}}));
    EXPECT_EQ(t.GetSimplexCount(), 2);
    // The weight -0.001 is now within the tolerance. The count falls from 2 back to 1, so Build
    // must keep the tolerance set here but discard the earlier simplices.
    t.tolerance = 0.01;
    t.Build(Columns(2, {{0, 0}, {1, 0}, {0, 1}, {0.5, -0.001}}));
    EXPECT_EQ(t.GetSimplexCount(), 1);
}

TEST(HLTriangulation, LinkNeighbours)
{
    HLTriangulation t;
    t.points = Columns(2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}});
    t.Append(HLSimplex(Ints({2, 0, 1}), t.points));
    t.Append(HLSimplex(Ints({3, 2, 1}), t.points));
    t.Append(HLSimplex(Ints({0, 3, 4}), t.points));
    EXPECT_EQ(ToVector(t.GetSimplex(0).vertices), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ToVector(t.GetSimplex(1).vertices), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(t.LinkNeighbours(0, 1));
    // The simplices share vertices 1 and 2. That facet lies opposite vertex 0, at position 0 of
    // the first, and opposite vertex 3, at position 2 of the second, so the two slots differ.
    EXPECT_EQ(ToVector(t.GetSimplex(0).neighbours), (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(ToVector(t.GetSimplex(1).neighbours), (std::vector<int>{-1, -1, 0}));
    // Only vertex 0 is common, one short of the two that a facet needs in the plane; the refused
    // link must not even size the list.
    EXPECT_FALSE(t.LinkNeighbours(0, 2));
    EXPECT_TRUE(t.GetSimplex(2).neighbours.IsEmpty());
    // Identical vertex lists share everything: nothing to link.
    EXPECT_TRUE(t.LinkNeighbours(2, 2));
    EXPECT_TRUE(t.GetSimplex(2).neighbours.IsEmpty());
}

TEST(HLTriangulation, SimplexRecord)
{
    const HLMatrix points = Columns(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    HLSimplex s(Ints({3, 1, 2, 0}), points);
    EXPECT_EQ(ToVector(s.vertices), (std::vector<int>{0, 1, 2, 3}));
    // The base point is the last vertex after sorting, here vertex 3 at (0, 0, 1).
    EXPECT_EQ(s.basePoint, HLVector(3, 0, 0, 0, 1));
    const HLVector w = s.Barycentric(HLVector(3, 0, 0.1, 0.2, 0.3));
    // Weights follow the sorted vertices; the origin takes the rest, 1 - 0.1 - 0.2 - 0.3 = 0.4.
    const double expected[4] = {0.4, 0.1, 0.2, 0.3};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(w.Get(i), expected[i], 1e-12);
    // Neighbours: -1 into an empty list changes nothing, anything else sizes it.
    s.SetNeighbour(2, -1);
    EXPECT_TRUE(s.neighbours.IsEmpty());
    EXPECT_EQ(s.GetNeighbour(2), -1);
    s.SetNeighbour(2, 7);
    EXPECT_EQ(ToVector(s.neighbours), (std::vector<int>{-1, -1, 7, -1}));
    EXPECT_EQ(s.GetNeighbour(2), 7);
    EXPECT_EQ(s.GetNeighbour(9), -1);
    EXPECT_FALSE(s.IsBoundaryFacet(2));
    // Copies share the vertex list until one changes.
    HLSimplex copy = s;
    EXPECT_EQ(copy.vertices.GetShareCount(), 2);
    // Writing through the copy must detach its list first, or s would see neighbour 3 as well.
    copy.SetNeighbour(0, 3);
    EXPECT_EQ(s.GetNeighbour(0), -1);
    // A flat simplex keeps finite weights.
    HLSimplex flat(Ints({0, 1, 2, 3}), Columns(3, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}));
    // All four points have z = 0, so the simplex has no volume and no ordinary inverse yields its
    // weights; only finiteness is checked.
    const HLVector fw = flat.Barycentric(HLVector(3, 0, 0.5, 0.5, 0.5));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(fw.Get(i)));
}

TEST(HLTriangulation, HullOfACubeCloud)
{
    // The corners of the unit cube among interior points: the hull vertices are the corners.
    HLRandom random(31);
    const int32_t interior = 60;
    HLMatrix points(3, interior + 8);
    for (int32_t c = 0; c < interior; ++c)
        for (int32_t r = 0; r < 3; ++r)
            points.GetRef(r, c) = random.UniformRange(0.05, 0.95);
    // Bit r of k is coordinate r of the corner: k = 5 gives (1, 0, 1) in column 65.
    for (int32_t k = 0; k < 8; ++k)
        for (int32_t r = 0; r < 3; ++r)
            points.GetRef(r, interior + k) = (k >> r) & 1;
    HLTriangulation t;
    t.Build(points);
    std::vector<int> hull = ToVector(t.HullVertices());
    std::sort(hull.begin(), hull.end());
    std::vector<int> corners;
    for (int32_t k = 0; k < 8; ++k)
        corners.push_back(interior + k);
    EXPECT_EQ(hull, corners);
    EXPECT_EQ(t.BoundaryEdges().GetCount(), 18);  // 12 cube edges and one diagonal per face
    ExpectConvexHull(t, 1e-9);
}

TEST(HLTriangulation, HullOfASphereCloud)
{
    // Points on a sphere are all hull vertices; the boundary is a closed triangulated surface
    // (Euler: E = 3V - 6).
    HLRandom random(8);
    const int32_t n = 40;
    HLMatrix points(3, n);
    for (int32_t c = 0; c < n; ++c) {
        HLVector v(3, 0, random.Normal(0, 1), random.Normal(0, 1), random.Normal(0, 1));
        // Dividing by the norm puts each point on the unit sphere, where no point can lie inside
        // the hull of the others.
        v /= v.Norm();
        for (int32_t r = 0; r < 3; ++r)
            points.GetRef(r, c) = v.Get(r);
    }
    HLTriangulation t;
    t.Build(points);
    EXPECT_EQ(t.HullVertices().GetCount(), n);
    EXPECT_EQ(t.BoundaryEdges().GetCount(), 3 * n - 6);
    ExpectConvexHull(t, 1e-9);
}

TEST(HLTriangulation, Errors)
{
    HLTriangulation t;
    // Fewer points than the dimension + 1.
    ExpectError([&] { t.Build(Columns(3, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})); }, IndexError, 358,
                "Array");
    ExpectError([&] { t.InitialSimplex(Columns(2, {{0, 0}, {1, 0}, {0, 1}}), Ints({0, 1})); }, IndexError, 358);
    HLSimplex empty;
    // With no vertices, Update raises the same index error as a point set that is too small.
    ExpectError([&] { empty.Update(Columns(2, {{0, 0}})); }, IndexError, 358);
    t.Build(Columns(2, {{0, 0}, {1, 0}, {0, 1}}));
    ExpectError([&] { t.Locate(HLVector(3)); }, DimMismatch, 2106);
    // A negative index adds nothing.
    t.AddPoint(-1);
    EXPECT_EQ(t.GetSimplexCount(), 1);
    // No candidates give -1, the same index that AddPoint ignores above.
    EXPECT_EQ(t.FarthestOutsideCandidate(HLArray<int>()), -1);
}
