#include "HLMath/HLFindInterpolationPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLPointInterpolation.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLTestSupport.h"

namespace {

constexpr const char* kFile = "FindInterpolationPoints";

HLMatrix FindInterpolationPointsTestColumns(int32_t h, std::initializer_list<double> columnMajor, HLColorType type = 0)
{
    const int32_t w = static_cast<int32_t>(columnMajor.size()) / h;
    HLMatrix m(h, w, type);
    auto it = columnMajor.begin();
    for (int32_t c = 0; c < w; ++c)
        for (int32_t r = 0; r < h; ++r)
            m.GetRef(r, c) = *it++;
    return m;
}

std::vector<int32_t> Selection(const HLFindInterpolationPoints& finder)
{
    HLArray<int> indices = finder.GetIndices();
    return std::vector<int32_t>(indices.begin(), indices.end());
}

std::vector<int32_t> FindInterpolationPointsTestSorted(std::vector<int32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// A 5 x 5 grid over [0, 1]^2, columns in row order; point (i, j) is column 5 i + j.
HLMatrix Grid2()
{
    HLMatrix m(2, 25);
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 5; ++j) {
            m.GetRef(0, 5 * i + j) = i * 0.25;
            m.GetRef(1, 5 * i + j) = j * 0.25;
        }
    return m;
}

}  // namespace

TEST(HLFindInterpolationPoints, NearestPoints)
{
    // Distances from 0: 5, 1, 3, 2, 4.
    const HLMatrix points = FindInterpolationPointsTestColumns(1, {5, 1, 3, 2, 4});
    HLFindNearestPoints three(3, 0, 0);
    three.SetSrcPoints(points);
    three.FindPoints(Vec({0}));
    // Slots in taking order: 5, 1, 3 held; 2 displaces 5; 4 is not nearer than 3.
    EXPECT_EQ(Selection(three), (std::vector<int32_t>{3, 1, 2}));

    HLFindNearestPoints all(10, 0, 0);
    all.SetSrcPoints(points);
    all.FindPoints(Vec({0}));
    EXPECT_EQ(Selection(all), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // Limits exclude points, they do not rank them: nothing closer than 2 or beyond 4.
    HLFindNearestPoints limited(10, 2, 4);
    limited.SetSrcPoints(points);
    limited.FindPoints(Vec({0}));
    EXPECT_EQ(Selection(limited), (std::vector<int32_t>{2, 3, 4}));
    HLFindNearestPoints one(1, 1.5, 0);
    one.SetSrcPoints(points);
    one.FindPoints(Vec({0}));
    EXPECT_EQ(Selection(one), (std::vector<int32_t>{3}));
    // A tie does not displace the first.
    HLFindNearestPoints tie(1, 0, 0);
    tie.SetSrcPoints(FindInterpolationPointsTestColumns(1, {-1, 1}));
    tie.FindPoints(Vec({0}));
    EXPECT_EQ(Selection(tie), (std::vector<int32_t>{0}));
    EXPECT_THROW(tie.FindPoints(Vec({0, 0})), HLError);
}

TEST(HLFindInterpolationPoints, BlackWeightedDistance)
{
    HLFindNearestPointsWeightBlack finder(1, 0, 0);
    const HLVector a = Vec({10, 20, 30, 100}), b = Vec({13, 24, 30, 100});
    EXPECT_NEAR(finder.Distance(a, b), 0.2 * 5, 1e-12);
    EXPECT_NEAR(finder.Distance(Vec({0, 0, 0, 50}), Vec({3, 4, 0, 0})), std::hypot(5, 50), 1e-12);
    EXPECT_NEAR(finder.Distance(Vec({0, 0, 0, 50}), Vec({3, 4, 0, 60})), std::hypot(0.6 * 5, 10), 1e-12);
    EXPECT_DOUBLE_EQ(finder.Distance(Vec({0, 0, 0}), Vec({3, 4, 0})), 5);
    // Differences in dark colours count less: the darker point wins, the plain distance
    // prefers the other.
    const HLMatrix points = FindInterpolationPointsTestColumns(4, {0, 0, 0, 90, 12, 12, 12, 80});
    finder.SetSrcPoints(points);
    finder.FindPoints(Vec({20, 20, 20, 90}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{0}));
    HLFindNearestPoints plain(1, 0, 0);
    plain.SetSrcPoints(points);
    plain.FindPoints(Vec({20, 20, 20, 90}));
    EXPECT_EQ(Selection(plain), (std::vector<int32_t>{1}));
}

TEST(HLFindInterpolationPoints, SectorPoints)
{
    HLFindNextSectorPoints finder(0.01);
    finder.SetSrcPoints(Grid2());
    // Inside a cell: its four corners, one per quadrant, in quadrant order (bit 0: below on
    // channel 0): above-above (2,2)=12, below-above (1,2)=7, above-below (2,1)=11, (1,1)=6.
    finder.FindPoints(Vec({0.3, 0.3}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{12, 7, 11, 6}));
    EXPECT_TRUE(finder.AllSectorsFilled());
    // On a grid point (within epsilon in city-block distance): that point alone.
    finder.FindPoints(Vec({0.504, 0.254}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{11}));
    EXPECT_FALSE(finder.AllSectorsFilled());
    // On a grid line of channel 0: the points on the line compete for both sides of it.
    finder.FindPoints(Vec({0.5, 0.3}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{12, 11}));
    // At the corner of the data only one quadrant has points.
    finder.FindPoints(Vec({1.1, 1.1}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{24}));
    EXPECT_FALSE(finder.AllSectorsFilled());

    HLMatrix values(1, 25);
    for (int32_t c = 0; c < 25; ++c)
        values.GetRef(0, c) = 100 + c;
    finder.SetDstPoints(values);
    finder.FindPoints(Vec({0.3, 0.3}));
    HLMatrix out;
    finder.GetValues(out);
    ASSERT_EQ(out.GetWidth(), 4);
    EXPECT_EQ(out.Get(0, 0), 112);
    EXPECT_EQ(out.Get(0, 3), 106);
    finder.SetDstPoints(HLMatrix(1, 3));
    ExpectError([&] { finder.GetValues(out); }, IndexError, 66, kFile);
}

TEST(HLFindInterpolationPoints, KDSectorPoints)
{
    const HLMatrix points = RandomPoints(3, 2000, 11);
    HLKDFindNextSectorPoints finder(1e-9);
    EXPECT_EQ(finder.GetTree(), nullptr);
    finder.SetSrcPoints(points);
    ASSERT_NE(finder.GetTree(), nullptr);
    HLKDVectorTree reference;
    reference.Build(points);
    HLRandom random(3);
    for (int32_t q = 0; q < 50; ++q) {
        HLVector x = Vec({random.Uniform(), random.Uniform(), random.Uniform()});
        finder.FindPoints(x);
        // The tree's nearest point per orthant, each in an orthant of its own.
        reference.SectorQuery(x);
        HLArray<int> expected = reference.GetResults();
        EXPECT_EQ(Selection(finder), std::vector<int32_t>(expected.begin(), expected.end()));
    }
    finder.FindPoints(points.GetCol(17));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{17}));
}

TEST(HLFindInterpolationPoints, SurroundingPoints)
{
    // From the origin: (2, 0) hides behind (1, 0), whichever comes first.
    HLFindConvexHullPoints finder(1e-6);
    finder.SetSrcPoints(FindInterpolationPointsTestColumns(2, {1, 0, 2, 0, 0, 1, -1, 0, 0.2, 0.9}));
    finder.FindPoints(Vec({0, 0}));
    // (0, 1) lies behind (0.2, 0.9) and is removed; (-1, 0) takes its place.
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{0, 3, 4}));
    finder.SetSrcPoints(FindInterpolationPointsTestColumns(2, {2, 0, 0, 1, 1, 0, -1, 0}));
    finder.FindPoints(Vec({0, 0}));
    // (1, 0) removes (2, 0), whose place the last held point (0, 1) takes.
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{1, 2, 3}));
    finder.FindPoints(Vec({0, 1.0005}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{1}));
}

TEST(HLFindInterpolationPoints, AutomaticPoints)
{
    HLAutoFindPoints finder(0.01);
    finder.SetSrcPoints(Grid2());
    finder.FindPoints(Vec({0.3, 0.3}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{12, 7, 11, 6}));
    // Above the top edge of the data, on a grid line: the sector search finds only the point
    // below, (0.5, 1); its neighbours on the edge come from the surrounding points.
    finder.FindPoints(Vec({0.5, 1.2}));
    EXPECT_FALSE(finder.AllSectorsFilled());
    std::vector<int32_t> edge = Selection(finder);
    ASSERT_GE(edge.size(), 3u);
    EXPECT_EQ(edge[0], 14);
    EXPECT_NE(std::find(edge.begin(), edge.end(), 9), edge.end());
    EXPECT_NE(std::find(edge.begin(), edge.end(), 19), edge.end());
    std::vector<int32_t> distinct = FindInterpolationPointsTestSorted(edge);
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
    HLFindConvexHullPoints hull(0.01);
    hull.SetSrcPoints(Grid2());
    hull.FindPoints(Vec({0.5, 1.2}));
    for (int32_t index : Selection(hull))
        EXPECT_NE(std::find(edge.begin(), edge.end(), index), edge.end()) << index;
}

TEST(HLFindInterpolationPoints, SimplexPoints)
{
    HLFindLinearInterpolationPoints finder;
    finder.SetSrcPoints(Grid2());
    const HLVector x = Vec({0.3, 0.4});
    finder.FindPoints(x);
    std::vector<int32_t> vertices = Selection(finder);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0], 7);  // the nearest point (0.25, 0.5)
    // The input lies in the triangle: its affine weights are all (nearly) non-negative.
    HLMatrix triangle;
    finder.GetPoints(triangle);
    HLVector w;
    HLLinearPointExtrapolation::AffineWeights(w, triangle, x);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_GT(w.Get(i), -0.001);
    HLVector reproduced = triangle * w;
    EXPECT_NEAR(reproduced.Get(0), 0.3, 1e-12);
    EXPECT_NEAR(reproduced.Get(1), 0.4, 1e-12);
    // Outside the hull of points in general position no third vertex keeps every weight above
    // -0.001: the search ends with an edge.
    finder.SetSrcPoints(FindInterpolationPointsTestColumns(2, {0, 0, 1, 0, 0, 1, 0.3, 0.3}));
    finder.FindPoints(Vec({1, 1}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{3, 1}));
}

TEST(HLFindInterpolationPoints, BorderPoints)
{
    HLFindBorderPoints finder(Vec({0, 0}), Vec({1, 1}));
    finder.SetSrcPoints(Grid2());
    finder.FindPoints(Vec({0.3, 0.6}));
    EXPECT_EQ(Selection(finder).size(), 25u);
    // On the face channel 0 = 1: the points there, in column order.
    finder.FindPoints(Vec({1, 0.6}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{20, 21, 22, 23, 24}));
    // In the corner (0, 0): only the corner point lies on both faces.
    finder.FindPoints(Vec({-0.1, 0}));
    EXPECT_EQ(Selection(finder), (std::vector<int32_t>{0}));
    HLFindBorderPoints shortCorners(Vec({0}), Vec({1}));
    shortCorners.SetSrcPoints(Grid2());
    EXPECT_THROW(shortCorners.FindPoints(Vec({0.5, 0.5})), HLError);
}

TEST(HLFindInterpolationPoints, SelectedColumnsKeepTheirOrderAndType)
{
    HLFindNearestPoints finder(2, 0, 0);
    finder.SetSrcPoints(FindInterpolationPointsTestColumns(2, {0, 0, 5, 5, 1, 1}, 0x52474220));
    finder.SetDstPoints(FindInterpolationPointsTestColumns(1, {10, 20, 30}, 7));
    finder.FindPoints(Vec({0.9, 0.9}));
    HLMatrix points, values;
    finder.GetPoints(points);
    finder.GetValues(values);
    EXPECT_EQ(points.GetColorType(), 0x52474220);
    EXPECT_EQ(values.GetColorType(), 7);
    ASSERT_EQ(values.GetWidth(), 2);
    EXPECT_EQ(values.Get(0, 0), 10);
    EXPECT_EQ(values.Get(0, 1), 30);
    EXPECT_EQ(points.Get(1, 1), 1);
}

// The point sets search once per evaluation: after the first searches nothing is allocated.
TEST(HLFindInterpolationPoints, SearchesReuseTheirBuffers)
{
    const HLMatrix points = RandomPoints(4, 1500, 5);
    const HLMatrix values = RandomPoints(3, 1500, 6);
    HLAutoFindPoints automatic(0.1);
    HLKDFindNextSectorPoints kd(0.1);
    HLFindNearestPoints nearest(8, 0, 0);
    HLFindInterpolationPoints* finders[] = {&automatic, &kd, &nearest};
    HLMatrix src, dst;
    for (HLFindInterpolationPoints* finder : finders) {
        finder->SetSrcPoints(points);
        finder->SetDstPoints(values);
        // Warm up with the positions that follow, at the edge and inside.
        HLRandom random(8);
        for (int32_t i = 0; i < 50; ++i) {
            finder->FindPoints(Vec({random.Uniform(), random.Uniform(), random.Uniform(), 1.05}));
            finder->FindPoints(Vec({random.Uniform(), random.Uniform(), random.Uniform(), random.Uniform()}));
        }
        HLVector edge = Vec({0.5, 0.5, 0.5, 1.05}), inside = Vec({0.4, 0.5, 0.6, 0.5});
        finder->FindPoints(inside);
        finder->GetPoints(src);
        finder->GetValues(dst);
        gAllocations = 0;
        gCountAllocations = true;
        for (int32_t i = 0; i < 20; ++i) {
            finder->FindPoints(edge);
            finder->FindPoints(inside);
            finder->GetPoints(src);
            finder->GetValues(dst);
        }
        gCountAllocations = false;
        EXPECT_EQ(gAllocations.load(), 0) << finder->GetClassName();
    }
}

TEST(HLFindInterpolationPoints, RegularSimplex)
{
    for (int32_t n : {1, 2, 3, 5}) {
        HLMatrix v = RegularSimplexVertices(n);
        ASSERT_EQ(v.GetHeight(), n);
        ASSERT_EQ(v.GetWidth(), n + 1);
        for (int32_t a = 0; a <= n; ++a)
            for (int32_t b = a; b <= n; ++b)
                EXPECT_NEAR(DotProduct(v.GetCol(a), v.GetCol(b)), a == b ? 1.0 : -1.0 / n, 1e-12) << n;
    }
}

namespace {

constexpr HLColorType kExtractTestType = 0x52474220;  // "RGB "

// The nearest point, until the given search raises.
class ExtractTestFailingFinder : public HLFindNearestPoints
{
public:
    explicit ExtractTestFailingFinder(int32_t failAt) : HLFindNearestPoints(1, 0, 0), failAt_(failAt) {}
    void FindPoints(const HLVector& in) override
    {
        if (searches_++ == failAt_)
            HLRaise(NotFound, nullptr, kSource, 1);
        HLFindNearestPoints::FindPoints(in);
    }

private:
    int32_t failAt_;
    int32_t searches_ = 0;
};

std::vector<int32_t> ExtractTestIndices(const HLExtractInterpolationPoints& extract)
{
    HLArray<int32_t> indices = extract.GetUsedIndices();
    return std::vector<int32_t>(indices.begin(), indices.end());
}

}  // namespace

TEST(HLExtractInterpolationPoints, KeepsTheCandidatesAFinderChooses)
{
    const HLMatrix candidates = FindInterpolationPointsTestColumns(2, {0, 5, 1, 6, 2, 7, 3, 8}, kExtractTestType);
    HLExtractInterpolationPoints extract(candidates);
    EXPECT_EQ(extract.GetUsedPoints().GetWidth(), 0);
    EXPECT_TRUE(ExtractTestIndices(extract).empty());

    // Nearest candidates: 3, 0, 0, 3, 1 (in query order); listed once each, ascending.
    HLObjectPtr<HLFindInterpolationPoints> nearest(new HLFindNearestPoints(1, 0, 0), true);
    extract.CountUsage(FindInterpolationPointsTestColumns(2, {2.9, 8, 0.1, 5, 0, 5.2, 3.2, 8.1, 1.1, 6}), nearest.Get());
    EXPECT_EQ(ExtractTestIndices(extract), (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(extract.GetUsage()[0], 2);
    EXPECT_EQ(extract.GetUsage()[2], 0);
    EXPECT_EQ(extract.GetUsage()[3], 2);
    EXPECT_EQ(nearest->GetRefCount(), 1);
    const HLMatrix used = extract.GetUsedPoints();
    ASSERT_EQ(used.GetHeight(), 2);
    ASSERT_EQ(used.GetWidth(), 3);
    EXPECT_EQ(used.GetColorType(), kExtractTestType);
    ExpectNear(used.GetCol(0), Vec({0, 5}), 0);
    ExpectNear(used.GetCol(1), Vec({1, 6}), 0);
    ExpectNear(used.GetCol(2), Vec({3, 8}), 0);

    // A new count starts from zero; a finder that chooses nothing leaves nothing.
    HLObjectPtr<HLFindInterpolationPoints> near(new HLFindNearestPoints(1, 0, 0.5), true);
    extract.CountUsage(FindInterpolationPointsTestColumns(2, {10, 10, -4, -4}), near.Get());
    EXPECT_EQ(extract.GetUsedPoints().GetWidth(), 0);
    EXPECT_EQ(extract.GetUsedPoints().GetHeight(), 2);
    extract.CountUsage(HLMatrix(2, 0), nullptr);
    EXPECT_EQ(extract.GetUsedPoints().GetWidth(), 0);
}

TEST(HLExtractInterpolationPoints, DefaultFinderIsTheSectorSearch)
{
    // Inside the cell of grid points 6, 7, 11, 12 the sector search takes exactly those.
    HLExtractInterpolationPoints extract(Grid2());
    extract.CountUsage(FindInterpolationPointsTestColumns(2, {0.3, 0.3, 0.4, 0.45}), nullptr);
    EXPECT_EQ(ExtractTestIndices(extract), (std::vector<int32_t>{6, 7, 11, 12}));
    EXPECT_EQ(extract.GetUsage()[6], 2);
}

TEST(HLExtractInterpolationPoints, FinderErrorKeepsEarlierCounts)
{
    HLExtractInterpolationPoints extract(FindInterpolationPointsTestColumns(1, {0, 1, 2, 3}));
    HLObjectPtr<HLFindInterpolationPoints> failing(new ExtractTestFailingFinder(2), true);
    EXPECT_EQ(Raised([&] { extract.CountUsage(FindInterpolationPointsTestColumns(1, {0.1, 2.9, 1.9, 1}), failing.Get()); })
                  .GetCode(),
              NotFound);
    EXPECT_EQ(ExtractTestIndices(extract), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(failing->GetRefCount(), 1);
    // Fewer candidates than counters: the counted columns no longer exist.
    extract.SetPoints(FindInterpolationPointsTestColumns(1, {0, 1}));
    EXPECT_EQ(Raised([&] { extract.GetUsedPoints(); }).GetCode(), IndexError);
}
