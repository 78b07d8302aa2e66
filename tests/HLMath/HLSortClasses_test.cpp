#include "HLMath/HLSortClasses.h"

#include <gtest/gtest.h>

#include "HLMath/HLMathTestSupport.h"

#include <algorithm>
#include <set>
#include <vector>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

std::vector<double> SortClassesTestValues(const HLVector& v)
{
    return std::vector<double>(v.GetData(), v.GetData() + v.GetDim());
}

std::vector<int> SortClassesTestValues(const HLArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

}  // namespace

TEST(HLSortClasses, VectorAscendingAndDescending)
{
    HLVector v = Vec({3, 1, 2});
    HLSortVector(&v).Sort();
    EXPECT_EQ(SortClassesTestValues(v), (std::vector<double>{1, 2, 3}));
    HLSortVector(&v, true).QuickSort(0, -1);
    EXPECT_EQ(SortClassesTestValues(v), (std::vector<double>{3, 2, 1}));
}

TEST(HLSortClasses, SortingASharedVectorLeavesTheOtherCopy)
{
    HLVector v(20);
    for (int32_t i = 0; i < 20; ++i)
        v[i] = 20 - i;
    HLVector copy = v;
    HLSortVector(&v).Sort();
    EXPECT_EQ(v.Get(0), 1);
    EXPECT_EQ(copy.Get(0), 20);
}

TEST(HLSortClasses, RefVectorMovesTheReferenceAlong)
{
    HLVector v = Vec({3, 1, 2});
    HLVector r = Vec({30, 10, 20});
    HLSortRefVector(&v, &r).Sort();
    EXPECT_EQ(SortClassesTestValues(v), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(SortClassesTestValues(r), (std::vector<double>{10, 20, 30}));
}

TEST(HLSortClasses, VectorIndexLeavesTheVector)
{
    HLVector v = Vec({5, 2, 9});
    HLArray<int> index;
    HLSortVectorIndex(&v, &index).Sort();
    EXPECT_EQ(SortClassesTestValues(index), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(SortClassesTestValues(v), (std::vector<double>{5, 2, 9}));

    HLVector empty;
    index.Add(7);
    HLSortVectorIndex(&empty, &index).Sort();
    EXPECT_EQ(index.GetCount(), 0);
}

TEST(HLSortClasses, VectorIndexOfRandomValues)
{
    HLRandom random(17);
    HLVector v(500);
    for (int32_t i = 0; i < 500; ++i)
        v[i] = random.UniformRange(-1, 1);
    HLArray<int> index;
    HLSortVectorIndex(&v, &index).Sort();
    ASSERT_EQ(index.GetCount(), 500);
    std::vector<int> seen(500, 0);
    for (int32_t k = 0; k < 500; ++k) {
        ++seen[index[k]];
        if (k > 0) {
            EXPECT_LE(v.Get(index[k - 1]), v.Get(index[k]));
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 500);
}

TEST(HLSortClasses, IndexSortersRaiseFromTheArray)
{
    HLVector v = Vec({5, 2});
    HLArray<int> index;
    index.Add(0);
    HLSortVectorIndex sorter(&v, &index);
    ExpectError([&] { sorter.Compare(0, 1); }, IndexError, 348, "Array");
    ExpectError([&] { sorter.Swap(1, 0); }, IndexError, 348, "Array");

    HLArray<int> values;
    HLSortArrayClass<int> ints(&values);
    ExpectError([&] { ints.Compare(0, 0); }, IndexError, 348, "Array");
}

TEST(HLSortClasses, MatrixColumnsIndexAndByLength)
{
    HLMatrix m(2, 3);
    m.SetValues(2, 3, 1.0, 0.0, 1.0, 5.0, 9.0, 2.0);
    HLArray<int> index;
    HLSortMatrixColsIndex(&m, &index).Sort();
    EXPECT_EQ(SortClassesTestValues(index), (std::vector<int>{1, 2, 0}));

    // Lengths sqrt(26), 9, sqrt(5).
    HLSortMatrixColsByLength(&m).Sort();
    EXPECT_EQ(m.GetCol(0), Vec({1, 2}));
    EXPECT_EQ(m.GetCol(1), Vec({1, 5}));
    EXPECT_EQ(m.GetCol(2), Vec({0, 9}));

    HLMatrix same(2, 2);
    same.Fill(4);
    HLSortMatrixColsIndex equal(&same, &index);
    equal.Sort();
    EXPECT_EQ(equal.Compare(0, 1), 0);
}

TEST(HLSortClasses, IntArray)
{
    HLArray<int> a;
    for (int x : {4, -2, 9, 0, 4, 1})
        a.Add(x);
    HLSortArrayClass<int>(&a).QuickSort(0, -1);
    EXPECT_EQ(SortClassesTestValues(a), (std::vector<int>{-2, 0, 1, 4, 4, 9}));
}

TEST(HLSortClasses, EdgeListInsertKeepsSortedUniqueEdges)
{
    HLEdgeList list;
    list.Insert(HLEdge(3, 1), false);
    list.Insert(HLEdge(0, 2), false);
    list.Insert(HLEdge(1, 3), false);
    list.Insert(HLEdge(2, 0), false);
    HLArray<HLEdge> edges = list.GetEdges();
    ASSERT_EQ(edges.GetCount(), 2);
    EXPECT_EQ(edges[0], HLEdge(0, 2));
    EXPECT_EQ(edges[1], HLEdge(1, 3));

    list.Insert(HLEdge(3, 1), true);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetEdges()[2], HLEdge(1, 3));

    HLEdgeList grow;
    grow.Insert(HLEdge(0, 1), false);
    grow.Insert(HLEdge(0, 5), false);
    grow.Insert(HLEdge(0, 3), false);
    EXPECT_EQ(grow.GetEdges()[0], HLEdge(0, 1));
    EXPECT_EQ(grow.GetEdges()[1], HLEdge(0, 3));
    EXPECT_EQ(grow.GetEdges()[2], HLEdge(0, 5));
    EXPECT_TRUE(grow.IsSorted());
}

TEST(HLSortClasses, EdgeListRandomInsertionsMatchASortedSet)
{
    HLRandom random(5);
    HLEdgeList list;
    std::set<std::pair<int, int>> expected;
    for (int32_t k = 0; k < 400; ++k) {
        int32_t a = static_cast<int32_t>(random.Next() % 30), b = static_cast<int32_t>(random.Next() % 30);
        list.Insert(HLEdge(a, b), false);
        expected.insert({std::min(a, b), std::max(a, b)});
    }
    HLArray<HLEdge> edges = list.GetEdges();
    ASSERT_EQ(edges.GetCount(), static_cast<int32_t>(expected.size()));
    int32_t i = 0;
    for (auto& e : expected)
        EXPECT_EQ(edges[i++], HLEdge(e.first, e.second));
}

TEST(HLSortClasses, EdgeListSetEdgeAndChecks)
{
    HLEdgeList list;
    list.Insert(HLEdge(1, 2), false);
    list.Insert(HLEdge(4, 5), false);
    EXPECT_EQ(list.SetEdge(0, HLEdge(9, 6)), 9);
    EXPECT_EQ(list.GetEdges()[0], HLEdge(6, 9));
    list.Sort();
    EXPECT_EQ(list.GetEdges()[0], HLEdge(4, 5));
    EXPECT_EQ(HLEdge().first, -1);

    ExpectError([&] { list.SetEdge(2, HLEdge(0, 1)); }, IndexError, 348, "Array");
    ExpectError([&] { list.Swap(0, 2); }, IndexError, 348, "Array");
    ExpectError([&] { list.Compare(0, 2); }, IndexError, 358, "Array");
}
