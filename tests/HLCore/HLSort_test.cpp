#include "HLCore/HLSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HLCore/HLRandom.h"

namespace {

// Sorts a plain array and counts what the algorithms ask of it.
class CountingSorter : public HLSortClass
{
public:
    explicit CountingSorter(std::vector<int32_t> v) : values(std::move(v)) {}
    int32_t GetCount() const override
    {
        ++counts;
        return static_cast<int32_t>(values.size());
    }
    int32_t Compare(int32_t i, int32_t j) const override
    {
        ++compares;
        int32_t a = values.at(i), b = values.at(j);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    void Swap(int32_t i, int32_t j) override
    {
        ++swaps;
        std::swap(values.at(i), values.at(j));
    }

    std::vector<int32_t> values;
    mutable int32_t counts = 0;
    mutable int32_t compares = 0;
    int32_t swaps = 0;
};

using SortFn = void (*)(CountingSorter&, int32_t, int32_t);

struct Algorithm
{
    const char* name;
    SortFn sort;
};

const Algorithm kAlgorithms[] = {
    {"ShellSort", [](CountingSorter& s, int32_t f, int32_t l) { s.ShellSort(f, l); }},
    {"QuickSort", [](CountingSorter& s, int32_t f, int32_t l) { s.QuickSort(f, l); }},
    {"ExchangeSort", [](CountingSorter& s, int32_t f, int32_t l) { s.ExchangeSort(f, l); }},
};

std::vector<int32_t> RandomValues(HLRandom& random, int32_t n, int32_t range)
{
    std::vector<int32_t> v(n);
    for (int32_t& x : v)
        x = random.UniformInt(0, range - 1);
    return v;
}

}  // namespace

TEST(HLSort, SortedInputIsLeftWithoutASwap)
{
    for (int32_t n : {2, 3, 10, 1000}) {
        std::vector<int32_t> v(n);
        for (int32_t i = 0; i < n; ++i)
            v[i] = i / 3;  // with runs of equal elements
        CountingSorter shell(v), quick(v);
        shell.ShellSort(0, -1);
        quick.QuickSort(0, -1);
        EXPECT_EQ(shell.swaps, 0) << n;
        EXPECT_EQ(quick.swaps, 0) << n;
        EXPECT_EQ(shell.compares, n - 1);
        EXPECT_TRUE(shell.IsSorted());
    }
    CountingSorter descending({3, 2, 1});
    EXPECT_FALSE(descending.IsSorted());
    EXPECT_TRUE(descending.IsSorted(1, 1));
}

TEST(HLSort, EmptyAndSingleSetsAskOnlyForTheCount)
{
    for (const Algorithm& a : kAlgorithms)
        for (std::vector<int32_t> v : {std::vector<int32_t>{}, std::vector<int32_t>{5}}) {
            SCOPED_TRACE(a.name);
            CountingSorter s(v);
            a.sort(s, 0, -1);
            EXPECT_EQ(s.compares, 0);
            EXPECT_EQ(s.swaps, 0);
            EXPECT_EQ(s.counts, 1);
        }
}

TEST(HLSort, RandomPermutationsAndDuplicatesComeOutSorted)
{
    HLRandom random(20240501);
    for (const Algorithm& a : kAlgorithms) {
        SCOPED_TRACE(a.name);
        for (int32_t n : {2, 3, 4, 5, 7, 10, 13, 14, 41, 100, 500}) {
            for (int32_t round = 0; round < 20; ++round) {
                // Permutations, and values drawn from a small range for many equal elements.
                std::vector<int32_t> v(n);
                for (int32_t i = 0; i < n; ++i)
                    v[i] = i;
                for (int32_t i = n - 1; i > 0; --i)
                    std::swap(v[i], v[random.UniformInt(0, i)]);
                if (round % 2)
                    v = RandomValues(random, n, round % 4 == 1 ? 2 : n / 2 + 1);
                CountingSorter s(v);
                a.sort(s, 0, -1);
                std::vector<int32_t> expected = v;
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(s.values, expected) << n << " round " << round;
            }
        }
    }
    // Reverse order and all-equal input.
    for (const Algorithm& a : kAlgorithms) {
        std::vector<int32_t> reversed(257);
        for (int32_t i = 0; i < 257; ++i)
            reversed[i] = 257 - i;
        CountingSorter s(reversed);
        a.sort(s, 0, -1);
        EXPECT_TRUE(std::is_sorted(s.values.begin(), s.values.end())) << a.name;
        CountingSorter equal(std::vector<int32_t>(50, 4));
        a.sort(equal, 0, -1);
        EXPECT_EQ(equal.values, std::vector<int32_t>(50, 4));
    }
}

TEST(HLSort, SubRangesLeaveTheRestAlone)
{
    HLRandom random(99);
    for (const Algorithm& a : kAlgorithms) {
        std::vector<int32_t> v = RandomValues(random, 60, 1000);
        CountingSorter s(v);
        a.sort(s, 10, 39);
        std::vector<int32_t> expected = v;
        std::sort(expected.begin() + 10, expected.begin() + 40);
        EXPECT_EQ(s.values, expected) << a.name;
    }
    CountingSorter direct({5, 1, 4, 1, 3});
    direct.QuickSortRange(1, 3);
    EXPECT_EQ(direct.values, (std::vector<int32_t>{5, 1, 1, 4, 3}));
    CountingSorter whole({3, 1, 2});
    whole.Sort();
    EXPECT_EQ(whole.values, (std::vector<int32_t>{1, 2, 3}));
}

TEST(HLSort, ShellSortUsesKnuthGaps)
{
    // Records the distance of every swap: 10 elements use the gaps 4 and 1, 4 elements only 1.
    class GapSorter : public CountingSorter
    {
    public:
        using CountingSorter::CountingSorter;
        void Swap(int32_t i, int32_t j) override
        {
            gaps.push_back(j - i);
            CountingSorter::Swap(i, j);
        }
        std::vector<int32_t> gaps;
    };
    GapSorter ten({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    ten.ShellSort();
    EXPECT_EQ(ten.gaps.front(), 4);
    for (int32_t g : ten.gaps)
        EXPECT_TRUE(g == 4 || g == 1) << g;
    EXPECT_TRUE(ten.IsSorted());
    GapSorter four({3, 2, 1, 0});
    four.ShellSort();
    for (int32_t g : four.gaps)
        EXPECT_EQ(g, 1);
    GapSorter forty(std::vector<int32_t>{});
    for (int32_t i = 0; i < 40; ++i)
        forty.values.push_back(40 - i);
    forty.ShellSort();
    EXPECT_EQ(forty.gaps.front(), 13);
}

TEST(HLSort, ExchangeSortSwapsOnlyOutOfOrderPairs)
{
    CountingSorter s({2, 1, 3});
    s.ExchangeSort();
    EXPECT_EQ(s.values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(s.swaps, 1);
    EXPECT_EQ(s.compares, 3);
}
