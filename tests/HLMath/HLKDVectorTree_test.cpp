#include "HLMath/HLKDVectorTree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <thread>
#include <vector>

#include "HLMath/HLAllocationCount.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLMathTestSupport.h"
#include "HLTestSupport.h"

namespace {

// The same points, columns in lexicographic order (as charts are often stored).
HLMatrix KDVectorTreeTestSorted(const HLMatrix& m)
{
    HLArray<int> index;
    HLSortMatrixColsIndex sorter(&m, &index);
    sorter.Sort();
    HLMatrix out(m.GetHeight(), m.GetWidth());
    for (int32_t c = 0; c < m.GetWidth(); ++c)
        out.SetCol(c, m.GetCol(index[c]));
    return out;
}

double SquareDistance(const HLMatrix& m, int32_t c, const HLVector& x)
{
    double d = 0;
    for (int32_t r = 0; r < m.GetHeight(); ++r)
        d += (m.Get(r, c) - x.Get(r)) * (m.Get(r, c) - x.Get(r));
    return d;
}

int32_t BruteNearest(const HLMatrix& m, const HLVector& x)
{
    int32_t best = -1;
    double bestDistance = DBL_MAX;
    for (int32_t c = 0; c < m.GetWidth(); ++c) {
        double d = SquareDistance(m, c, x);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

std::vector<int32_t> BruteRange(const HLMatrix& m, const HLVector& lo, const HLVector& hi)
{
    std::vector<int32_t> out;
    for (int32_t c = 0; c < m.GetWidth(); ++c) {
        bool inside = true;
        for (int32_t r = 0; r < m.GetHeight(); ++r)
            inside = inside && lo.Get(r) <= m.Get(r, c) && m.Get(r, c) <= hi.Get(r);
        if (inside)
            out.push_back(c);
    }
    return out;
}

std::vector<int32_t> BruteSectors(const HLMatrix& m, const HLVector& x)
{
    const int32_t k = m.GetHeight();
    std::vector<int32_t> point(1u << k, -1);
    std::vector<double> distance(1u << k, DBL_MAX);
    for (int32_t c = 0; c < m.GetWidth(); ++c) {
        int32_t s = 0;
        for (int32_t r = 0; r < k; ++r)
            if (m.Get(r, c) < x.Get(r))
                s |= 1 << r;
        double d = SquareDistance(m, c, x);
        if (d < distance[s]) {
            distance[s] = d;
            point[s] = c;
        }
    }
    std::vector<int32_t> out;
    for (int32_t p : point)
        if (p >= 0)
            out.push_back(p);
    return out;
}

std::vector<int32_t> Results(const HLKDVectorTree& tree)
{
    HLArray<int> results = tree.GetResults();
    return std::vector<int32_t>(results.begin(), results.end());
}

}  // namespace

TEST(HLKDVectorTree, QueriesAgreeWithBruteForceInRandomAndSortedOrder)
{
    const HLMatrix random = RandomPoints(3, 10000, 4711);
    for (const HLMatrix& points : {random, KDVectorTreeTestSorted(random)}) {
        HLObjectPtr<HLKDVectorTree> tree(new HLKDVectorTree, true);
        tree->Build(points);
        HLRandom queries(99);
        for (int32_t q = 0; q < 200; ++q) {
            // Positions also a little outside the cube of the points.
            HLVector x(3, 0, queries.UniformRange(-0.1, 1.1), queries.UniformRange(-0.1, 1.1),
                       queries.UniformRange(-0.1, 1.1));
            tree->NearestQuery(x);
            const int32_t nearest = BruteNearest(points, x);
            EXPECT_EQ(tree->GetBestIndex(), nearest);
            EXPECT_EQ(Results(*tree), std::vector<int32_t>{nearest});

            EXPECT_EQ(tree->SectorQuery(x), 8);
            EXPECT_EQ(Results(*tree), BruteSectors(points, x)) << "query " << q;

            HLVector lo = x, hi = x;
            lo.SubtractScalar(0.05);
            hi.AddScalar(0.08);
            tree->RangeQuery(lo, hi);
            std::vector<int32_t> found = Results(*tree);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, BruteRange(points, lo, hi));
        }
    }
}

TEST(HLKDVectorTree, SmallTreeShapeAndSpecialQueries)
{
    HLKDVectorTree tree;
    // An empty tree finds nothing.
    tree.NearestQuery(HLVector(2, 0, 0.5, 0.5));
    EXPECT_EQ(tree.GetBestIndex(), -1);
    EXPECT_EQ(tree.GetResultCount(), 0);
    EXPECT_EQ(tree.SectorQuery(HLVector(2, 0, 0.5, 0.5)), 1);
    EXPECT_EQ(tree.GetResultCount(), 0);

    // The second point equals the first on axis 0, so it goes right: a range query, which
    // reports in order left, node, right, lists the root first.
    HLMatrix pair(2, 2);
    pair.SetValues(2, 2, 1.0, 1.0, 5.0, 0.0);
    tree.Build(pair);
    tree.RangeQuery(HLVector(2, 0, -10.0, -10.0), HLVector(2, 0, 10.0, 10.0));
    EXPECT_EQ(Results(tree), (std::vector<int32_t>{0, 1}));
    // The same pair the other way round (the second now lower on axis 0) goes left.
    pair.SetValues(2, 2, 1.0, 0.5, 5.0, 0.0);
    tree.Build(pair);
    tree.RangeQuery(HLVector(2, 0, -10.0, -10.0), HLVector(2, 0, 10.0, 10.0));
    EXPECT_EQ(Results(tree), (std::vector<int32_t>{1, 0}));

    // A box holding every point returns each index once.
    HLMatrix points = RandomPoints(4, 500, 7);
    tree.Build(points);
    tree.RangeQuery(HLVector(4, 0, 0.0, 0.0, 0.0, 0.0), HLVector(4, 0, 1.0, 1.0, 1.0, 1.0));
    std::vector<int32_t> all = Results(tree);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 500u);
    for (int32_t i = 0; i < 500; ++i)
        EXPECT_EQ(all[i], i);

    // At a data point, that point lies in orthant 0 at distance 0.
    HLVector at = points.GetCol(123);
    EXPECT_EQ(tree.SectorQuery(at), 16);
    EXPECT_EQ(tree.GetSectorPoint(0), 123);
    EXPECT_EQ(tree.GetSectorDistance(0), 0.0);
    EXPECT_EQ(tree.GetResult(0), 123);
    int32_t count = 0, visits = 0;
    double distance = -1;
    tree.NearestQuery(at);
    tree.GetStatistics(&count, &visits, &distance);
    EXPECT_EQ(count, 500);
    EXPECT_GT(visits, 0);
    EXPECT_LT(visits, 500);  // the search prunes
    EXPECT_EQ(distance, 0.0);

    ExpectError([&] { tree.GetResult(1); }, IndexError, 358, "Array");
    ExpectError([&] { tree.GetSectorPoint(16); }, IndexError, 358, "Array");
    // A position with fewer values than the points have axes.
    EXPECT_THROW(tree.NearestQuery(HLVector(3, 0)), HLError);
    EXPECT_EQ(HLString(tree.GetClassName()), HLString("HLKDVectorTree"));
}

TEST(HLKDVectorTree, RepeatedQueriesDoNotAllocate)
{
    HLKDVectorTree tree;
    tree.Build(RandomPoints(4, 10000, 3));
    HLVector x(4, 0, 0.3, 0.6, 0.2, 0.9);
    tree.SectorQuery(x);
    tree.NearestQuery(x);
    tree.RangeQuery(HLVector(4, 0, 0.2, 0.2, 0.2, 0.2), HLVector(4, 0, 0.5, 0.5, 0.5, 0.5));
    HLRandom random(5);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i) {
        x.GetRef(i % 4) = random.Uniform();
        tree.SectorQuery(x);
        tree.NearestQuery(x);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

// KDVectorTreeTestSorted charts give a chain as deep as the tree has points: building, querying and releasing
// must not recurse. Runs on a thread of its own, which has the default 8 MiB stack.
TEST(HLKDVectorTree, DegenerateTreeOfIncreasingPoints)
{
    bool ok = false;
    std::thread worker([&ok] {
        const int32_t n = 300000;
        HLMatrix points(2, n);
        for (int32_t c = 0; c < n; ++c) {
            points.GetRef(0, c) = c;
            points.GetRef(1, c) = 2.0 * c;
        }
        HLObjectPtr<HLKDVectorTree> tree(new HLKDVectorTree, true);
        tree->Build(points);
        tree->NearestQuery(HLVector(2, 0, 250000.2, 500000.1));
        bool nearest = tree->GetBestIndex() == 250000;
        tree->NearestQuery(HLVector(2, 0, 1e9, 1e9));
        nearest = nearest && tree->GetBestIndex() == n - 1;
        tree->SectorQuery(HLVector(2, 0, 1000.5, 2001.0));
        // Below on both axes: 1000; above on both: 1001.
        bool sectors = tree->GetSectorPoint(3) == 1000 && tree->GetSectorPoint(0) == 1001 &&
                       tree->GetSectorPoint(1) == -1 && tree->GetSectorPoint(2) == -1;
        tree->RangeQuery(HLVector(2, 0, -1.0, -1.0), HLVector(2, 0, 1e9, 1e9));
        bool range = tree->GetResultCount() == n;
        // Rebuilding releases the old chain, the holder releases the new one.
        tree->Build(points);
        tree.Release();
        ok = nearest && sectors && range;
    });
    worker.join();
    EXPECT_TRUE(ok);
}

TEST(HLKDVectorTree, SignsDiffer)
{
    EXPECT_TRUE(SignsDiffer(-1, 2));
    EXPECT_TRUE(SignsDiffer(3, -0.5));
    EXPECT_FALSE(SignsDiffer(0, 2));
    EXPECT_FALSE(SignsDiffer(-1, 0));
    EXPECT_FALSE(SignsDiffer(2, 3));
}
