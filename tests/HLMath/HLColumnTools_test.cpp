/*
 * Checks operations on matrices whose columns are samples and whose rows are channels: nearest
 * column, comparison of two sets, joining, resampling, duplicate removal and merging, a robust
 * centre and an RMS distance. Small matrices with results worked out by hand come from Row and
 * ColumnToolsTestColumns. The duplicate searches also run on 1500 pseudo-random columns, where
 * plain loops over all pairs give the expected result. Several checks pass one matrix as both keys
 * and values, so the functions must cope with their arguments being the same object.
 */
#include "HLMath/HLColumnTools.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "HLCore/HLRandom.h"
#include "HLTestSupport.h"

namespace {

// Builds samples of a single channel, one column per value. The colour type lets a test see
// whether a result carries it over.
HLMatrix Row(std::initializer_list<double> values, HLColorType type = 0)
{
    HLMatrix m(1, static_cast<int32_t>(values.size()), type);
    int32_t c = 0;
    for (double v : values)
        m.GetRef(0, c++) = v;
    return m;
}

// Takes the values column by column: height 2 with 0, 0, 3, 4 gives the columns (0, 0) and (3, 4).
// The list length should be a multiple of the height, as the width comes from an integer division.
HLMatrix ColumnToolsTestColumns(int32_t h, std::initializer_list<double> columnMajor)
{
    const int32_t w = static_cast<int32_t>(columnMajor.size()) / h;
    HLMatrix m(h, w);
    auto it = columnMajor.begin();
    for (int32_t c = 0; c < w; ++c)
        for (int32_t r = 0; r < h; ++r)
            m.GetRef(r, c) = *it++;
    return m;
}

std::vector<double> RowValues(const HLMatrix& m, int32_t r = 0)
{
    std::vector<double> out;
    for (int32_t c = 0; c < m.GetWidth(); ++c)
        out.push_back(m.Get(r, c));
    return out;
}

}  // namespace

TEST(HLColumnTools, FindNearestColumn)
{
    const HLMatrix m = ColumnToolsTestColumns(2, {0, 0, 3, 4, 0, 0});
    double distance = -1;
    EXPECT_EQ(FindNearestColumn(m, HLVector(2, 0, 0.0, 0.0), &distance), 0);
    EXPECT_EQ(distance, 0);
    // (3, 3) is 1 away from column (3, 4) and about 4.24 from the two columns at the origin.
    EXPECT_EQ(FindNearestColumn(m, HLVector(2, 0, 3.0, 3.0), &distance), 1);
    EXPECT_DOUBLE_EQ(distance, 1);
    // Equal distances: the first column wins.
    EXPECT_EQ(FindNearestColumn(ColumnToolsTestColumns(1, {1, 3, 1, 3}), HLVector(1, 0, 2.0), &distance), 0);
    // A vector whose length differs from the column height gives index -1 and the largest double
    // as distance, not an error.
    EXPECT_EQ(FindNearestColumn(ColumnToolsTestColumns(3, {1, 2, 3}), HLVector(2, 0, 1.0, 2.0), &distance), -1);
    EXPECT_EQ(distance, 1.7976931348623157e308);
    EXPECT_EQ(FindNearestColumn(HLMatrix(2, 0), HLVector(2, 0), &distance), -1);
    EXPECT_EQ(distance, DBL_MAX);
    // The distance output is optional.
    EXPECT_EQ(FindNearestColumn(m, HLVector(2, 0, 3.0, 5.0), nullptr), 1);
}

TEST(HLColumnTools, ComparingSampleSets)
{
    const HLMatrix a = ColumnToolsTestColumns(2, {0, 0, 3, 4, 1, 1});
    const HLMatrix b = ColumnToolsTestColumns(2, {0, 1, 0, 0, 1, 1});
    // Columns are compared by index: (0, 0) with (0, 1) gives 1, (3, 4) with (0, 0) gives 5, and
    // the last pair is equal.
    HLVector d = ColumnDistances(a, b);
    ASSERT_EQ(d.GetDim(), 3);
    EXPECT_DOUBLE_EQ(d.Get(0), 1);
    EXPECT_DOUBLE_EQ(d.Get(1), 5);
    EXPECT_DOUBLE_EQ(d.Get(2), 0);
    HLStatistic s = ColumnDistanceStatistic(a, b);
    EXPECT_EQ(s.GetCount(), 3);
    EXPECT_DOUBLE_EQ(s.GetMax(), 5);
    EXPECT_EQ(s.GetMaxIndex(), 1);
    EXPECT_THROW(ColumnDistances(a, ColumnToolsTestColumns(2, {0, 0})), HLError);  // b too narrow

    // The tolerance applies to each channel and not to the distance: both channels differ by 0.1,
    // which as a distance would be about 0.14. The added 1e-12 absorbs rounding.
    EXPECT_TRUE(ColumnsWithinTolerance(a, a + 0.1, 0.1 + 1e-12));
    EXPECT_FALSE(ColumnsWithinTolerance(a, a + 0.1, 0.09));
    // Sets of different width or height do not match, whatever the tolerance, and no error is
    // raised.
    EXPECT_FALSE(ColumnsWithinTolerance(a, ColumnToolsTestColumns(2, {0, 0}), 1));
    EXPECT_FALSE(ColumnsWithinTolerance(a, ColumnToolsTestColumns(3, {0, 0, 3, 4, 1, 1}), 100));
    EXPECT_TRUE(ColumnsWithinTolerance(HLMatrix(), HLMatrix(), 0));

    EXPECT_TRUE(AllColumnsMatched(a, a, 0));
    // b's columns in another order, each near one of a's.
    const HLMatrix shuffled = ColumnToolsTestColumns(2, {1, 1.05, 0, 0, 3, 4});
    EXPECT_TRUE(AllColumnsMatched(a, shuffled, 0.05 + 1e-12));
    EXPECT_FALSE(AllColumnsMatched(a, shuffled, 0.04));
    EXPECT_FALSE(AllColumnsMatched(shuffled, ColumnToolsTestColumns(1, {1}), 10));  // heights differ
    // The columns of the second matrix are the ones that need a partner in the first. An empty
    // second matrix is therefore matched, while an empty first one matches nothing.
    EXPECT_TRUE(AllColumnsMatched(a, HLMatrix(2, 0), 0));
    EXPECT_FALSE(AllColumnsMatched(HLMatrix(2, 0), a, 1e9));
}

TEST(HLColumnTools, ConcatClearAndResample)
{
    const HLMatrix a = ColumnToolsTestColumns(3, {1, 2, 3}), b = ColumnToolsTestColumns(3, {4, 5, 6, 7, 8, 9});
    HLMatrix ab = ConcatColumns(a, b);
    ASSERT_EQ(ab.GetWidth(), 3);
    EXPECT_EQ(RowValues(ab, 2), (std::vector<double>{3, 6, 9}));
    // When one side has no columns the result shares the other's block, so no elements are copied.
    EXPECT_TRUE(ConcatColumns(HLMatrix(3, 0), b).SharesBlockWith(b));
    EXPECT_TRUE(ConcatColumns(a, HLMatrix(3, 0)).SharesBlockWith(a));
    EXPECT_THROW(ConcatColumns(a, ColumnToolsTestColumns(2, {1, 2})), HLError);

    // Chosen columns in the list's order, repeats kept, with the source's type.
    HLMatrix typed = ab;
    typed.SetColorType(7);
    HLArray<int32_t> chosen;
    for (int32_t c : {2, 0, 2})
        chosen.Add(c);
    const HLMatrix picked = SelectColumns(typed, chosen);
    // The first row of the joined matrix is 1, 4, 7, so columns 2, 0, 2 give 7, 1, 7.
    EXPECT_EQ(RowValues(picked, 0), (std::vector<double>{7, 1, 7}));
    EXPECT_EQ(picked.GetColorType(), 7);
    EXPECT_EQ(SelectColumns(typed, HLArray<int32_t>()).GetWidth(), 0);
    // Index 3 is one past the last column, and a single bad index makes the whole selection raise.
    chosen.Add(3);
    EXPECT_THROW(SelectColumns(typed, chosen), HLError);

    HLMatrix m = Row({1, 2}, 7);
    ClearMatrix(m);
    EXPECT_EQ(m.GetWidth(), 0);
    EXPECT_EQ(m.GetHeight(), 0);
    EXPECT_EQ(m.GetColorType(), 0);

    const HLMatrix ramp = Row({0, 10, 40}, 5);
    // Old and new end columns coincide, and new column c lies at c * 2 / 4 in the old matrix.
    // Column 3 falls at 1.5, halfway between 10 and 40, which gives 25.
    HLMatrix r = ResampleColumns(ramp, 5);
    EXPECT_EQ(RowValues(r), (std::vector<double>{0, 5, 10, 25, 40}));
    EXPECT_EQ(r.GetColorType(), 5);
    // An unchanged width returns the same block. A single target column raises, as both ends could
    // not be kept.
    EXPECT_TRUE(ResampleColumns(ramp, 3).SharesBlockWith(ramp));
    EXPECT_THROW(ResampleColumns(ramp, 1), HLError);
}

TEST(HLColumnTools, Duplicates)
{
    // The result is one flat list of column numbers, group after group: 1 and 2 for the values
    // near 1, then 0 and 4 for those near 2. Column 3 has no partner and does not appear.
    HLArray<int> groups = FindDuplicateColumns(Row({2.0, 1.0, 1.05, 3.0, 2.02}), 0.1);
    EXPECT_EQ(std::vector<int>(groups.begin(), groups.end()), (std::vector<int>{1, 2, 0, 4}));
    EXPECT_EQ(FindDuplicateColumns(Row({1.0}), 1).GetCount(), 0);

    HLMatrix m = Row({1.0, 1.05, 1.2, 1.0});
    HLMatrix paired = ColumnToolsTestColumns(2, {10, 11, 20, 21, 30, 31, 40, 41});
    // Column 0 removes columns 1 and 3, and the paired matrix loses the same two, so that its
    // columns still belong to the remaining keys.
    RemoveDuplicateColumns(m, paired, 0.1);
    EXPECT_EQ(RowValues(m), (std::vector<double>{1.0, 1.2}));
    EXPECT_EQ(RowValues(paired, 0), (std::vector<double>{10, 30}));
    EXPECT_EQ(RowValues(paired, 1), (std::vector<double>{11, 31}));
    // A removed column is no reference: 1.0 removes 1.08, so 1.16 stays.
    HLMatrix chain = Row({1.0, 1.08, 1.16});
    // The same matrix serves as both arguments, and each duplicate must still be taken out just
    // once.
    RemoveDuplicateColumns(chain, chain, 0.1);
    EXPECT_EQ(RowValues(chain), (std::vector<double>{1.0, 1.16}));
    HLMatrix narrow = ColumnToolsTestColumns(1, {0});
    HLMatrix three = Row({1, 1, 5});  // column 2 moves: the paired matrix has none
    EXPECT_THROW(RemoveDuplicateColumns(three, narrow, 0.1), HLError);
}

TEST(HLColumnTools, MergeDuplicates)
{
    HLAverageMethod mean(HLAverageMethod::kMean);
    HLMatrix kv = Row({1.0, 1.08, 1.5});
    int32_t merged = -1, groups = -1;
    double meanDistance = -1, maxDistance = -1;
    // Merging keeps the width: both members of the group receive the mean 1.04. The reported
    // distance of 0.08 is that between the values before they were averaged.
    MergeDuplicateColumns(kv, kv, 0.1, mean, &merged, &groups, &meanDistance, &maxDistance);
    ASSERT_EQ(kv.GetWidth(), 3);
    EXPECT_DOUBLE_EQ(kv.Get(0, 0), 1.04);
    EXPECT_DOUBLE_EQ(kv.Get(0, 1), 1.04);
    EXPECT_EQ(kv.Get(0, 2), 1.5);
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(merged, 2);
    EXPECT_NEAR(meanDistance, 0.08, 1e-12);
    EXPECT_NEAR(maxDistance, 0.08, 1e-12);

    // Separate keys: only the values change; three members give three pairs.
    const HLMatrix keys = ColumnToolsTestColumns(2, {0, 0, 5, 5, 0.05, 0, 0, 0.05});
    HLMatrix values = ColumnToolsTestColumns(1, {1, 100, 2, 6});
    // The values 1, 2 and 6 average to 3. The distances are taken between these values and not
    // between the keys: 1, 5 and 4, with a mean of 10 / 3.
    MergeDuplicateColumns(keys, values, 0.1, mean, &merged, &groups, &meanDistance, &maxDistance);
    EXPECT_EQ(RowValues(values), (std::vector<double>{3, 100, 3, 3}));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(merged, 3);
    EXPECT_NEAR(meanDistance, (1 + 5 + 4) / 3.0, 1e-12);
    EXPECT_EQ(maxDistance, 5);

    HLMatrix distinct = Row({1, 2, 3});
    // Without groups the four outputs are set to 0, so results of an earlier call do not linger in
    // them.
    MergeDuplicateColumns(distinct, distinct, 0.1, mean, &merged, &groups, &meanDistance, &maxDistance);
    EXPECT_EQ(merged, 0);
    EXPECT_EQ(groups, 0);
    EXPECT_EQ(meanDistance, 0);
    EXPECT_EQ(maxDistance, 0);
    MergeDuplicateColumns(kv, kv, 0.1, mean, nullptr, nullptr, nullptr, nullptr);
    // Two equal columns form a group, so there is something for the unknown averaging method to be
    // applied to.
    HLMatrix pair = Row({1, 1});
    EXPECT_THROW(MergeDuplicateColumns(pair, pair, 0.1, HLAverageMethod(9), nullptr, nullptr, nullptr, nullptr),
                 HLError);
}

namespace {

// The pairwise forms of the duplicate searches, every column against every later one.
bool ColumnToolsTestClose(const HLMatrix& m, int32_t a, int32_t b, double tolerance)
{
    // The comparison is written as a negated <= so that a NaN difference counts as not close.
    // Infinity minus infinity is NaN too, so an infinite column is not even close to its own copy.
    for (int32_t r = 0; r < m.GetHeight(); ++r)
        if (!(std::fabs(m.Get(r, a) - m.Get(r, b)) <= tolerance))
            return false;
    return true;
}

std::vector<int32_t> ColumnToolsTestKeptPairwise(const HLMatrix& m, double tolerance)
{
    const int32_t n = m.GetWidth();
    std::vector<char> kept(static_cast<size_t>(n), 1);
    // The earliest column of a cluster survives, and a column already removed is skipped as a
    // reference. The order of the loops is therefore part of the result.
    for (int32_t i = 0; i + 1 < n; ++i)
        if (kept[i])
            for (int32_t j = i + 1; j < n; ++j)
                if (kept[j] && ColumnToolsTestClose(m, j, i, tolerance))
                    kept[j] = 0;
    std::vector<int32_t> out;
    for (int32_t i = 0; i < n; ++i)
        if (kept[i])
            out.push_back(i);
    return out;
}

// The groups the merge forms, each in column order after its first member.
std::vector<std::vector<int32_t>> ColumnToolsTestGroupsPairwise(const HLMatrix& keys, double tolerance)
{
    const int32_t n = keys.GetWidth();
    std::vector<char> done(static_cast<size_t>(n), 0);
    std::vector<std::vector<int32_t>> groups;
    for (int32_t i = 0; i + 1 < n; ++i) {
        // A column already in a group cannot start another, but the loop below does not stop it
        // from joining one. With values 0, 0.16, 0.08 and tolerance 0.1, column 2 joins column 0
        // first and column 1 afterwards.
        if (done[i])
            continue;
        std::vector<int32_t> group{i};
        for (int32_t j = i + 1; j < n; ++j)
            if (ColumnToolsTestClose(keys, j, i, tolerance))
                group.push_back(j);
        if (group.size() < 2)
            continue;
        for (int32_t member : group)
            done[member] = 1;
        groups.push_back(group);
    }
    return groups;
}

}  // namespace

// The duplicate searches find, on many columns, what comparing every pair finds: clusters
// within and just beyond the tolerance, exact copies, columns that differ in a later channel
// only, and columns that are not finite (close to none).
TEST(HLColumnTools, DuplicateSearchesFindWhatComparingEveryPairFinds)
{
    // The fixed seed makes a failure repeatable.
    HLRandom random(23);
    const int32_t n = 1500;
    HLMatrix keys(3, n);
    for (int32_t i = 0; i < n; ++i) {
        // Some 1500 columns spread over 300 clusters, about five in each. Within a cluster a
        // channel varies by up to 0.25, so tolerance 0.1 splits clusters and 0.3 takes them whole.
        // Neighbouring clusters can come within 0.12 in the first channel but stay about 0.49
        // apart in the second.
        const int32_t cluster = static_cast<int32_t>(random.Uniform() * 300);
        for (int32_t r = 0; r < 3; ++r)
            keys.GetRef(r, i) = cluster * (r + 1) * 0.37 + (random.Uniform() - 0.5) * 0.25;
        // Column 0 meets this condition and the next one, and ends up infinite because that
        // assignment comes later.
        if (i % 97 == 0)
            keys.GetRef(0, i) = std::numeric_limits<double>::quiet_NaN();
        if (i % 89 == 0)
            keys.GetRef(0, i) = std::numeric_limits<double>::infinity();
        // The copies are made after the non-finite values are set, so columns 1 and 2 take over
        // the infinity of column 0.
        if (i % 50 == 1)
            keys.SetCol(i, keys.GetCol(i - 1));
        if (i % 50 == 2) {
            keys.SetCol(i, keys.GetCol(i - 2));
            // Rounding may put this difference just above or just below 0.1; the search and the
            // pairwise loops have to decide it alike.
            keys.GetRef(2, i) += 0.1;  // on the tolerance in the last channel only
        }
    }
    for (double tolerance : {0.0, 0.1, 0.3}) {
        SCOPED_TRACE(tolerance);
        // Each entry holds its own column number, so after the removal the remaining entries name
        // the columns that were kept.
        HLMatrix index(1, n);
        for (int32_t i = 0; i < n; ++i)
            index.GetRef(0, i) = i;
        // The removal changes its arguments, so it works on a copy and the keys stay intact for
        // the next tolerance.
        HLMatrix m = keys;
        RemoveDuplicateColumns(m, index, tolerance);
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < index.GetWidth(); ++i)
            kept.push_back(static_cast<int32_t>(index.Get(0, i)));
        EXPECT_EQ(kept, ColumnToolsTestKeptPairwise(keys, tolerance));

        // Each column's value its own number: a merged group holds its members' mean.
        HLMatrix values(1, n);
        for (int32_t i = 0; i < n; ++i)
            values.GetRef(0, i) = i;
        int32_t merged = 0, groups = 0;
        MergeDuplicateColumns(keys, values, tolerance, HLAverageMethod(HLAverageMethod::kMean), &merged, &groups,
                              nullptr, nullptr);
        const std::vector<std::vector<int32_t>> expected = ColumnToolsTestGroupsPairwise(keys, tolerance);
        EXPECT_EQ(groups, static_cast<int32_t>(expected.size()));
        // Guards against a comparison that passes because there is nothing to find. At tolerance 0
        // the planted exact copies supply the groups, 29 of them finite.
        EXPECT_GT(expected.size(), tolerance > 0 ? 100u : 20u);
        // A column may join a later group too: that group averages the values as they are then.
        std::vector<double> want(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            want[static_cast<size_t>(i)] = i;
        int32_t members = 0;
        // The groups are applied in the order they were formed; another order would change the
        // means wherever two groups share a column.
        for (const std::vector<int32_t>& group : expected) {
            double sum = 0;
            for (int32_t member : group)
                sum += want[static_cast<size_t>(member)];
            for (int32_t member : group)
                want[static_cast<size_t>(member)] = sum / static_cast<double>(group.size());
            // A column that belongs to two groups is counted twice, and the merged count must do
            // the same.
            members += static_cast<int32_t>(group.size());
        }
        EXPECT_EQ(merged, members);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_NEAR(values.Get(0, i), want[static_cast<size_t>(i)], 1e-9) << i;
    }
}

TEST(HLColumnTools, RobustCentre)
{
    // Two points: their mean.
    HLVector two = RobustCentre(ColumnToolsTestColumns(2, {0, 0, 2, 4}));
    EXPECT_EQ(two, HLVector(2, 0, 1.0, 2.0));
    // 0, 0, 3: centroid 1, weights 1, 1, 1/4 by inverse squared distance.
    HLVector three = RobustCentre(Row({0, 0, 3}, 7));
    ASSERT_EQ(three.GetDim(), 1);
    // The weighted mean is (0 + 0 + 3 / 4) / (1 + 1 + 1 / 4) = 1 / 3, a single step from the
    // centroid.
    EXPECT_NEAR(three.Get(0), 1.0 / 3, 1e-15);
    EXPECT_EQ(three.GetColorType(), 7);
    // A point at the centroid takes all the weight.
    EXPECT_DOUBLE_EQ(RobustCentre(Row({0, 1, 2})).Get(0), 1);
    // An outlier pulls the centre less than it pulls the mean.
    const HLMatrix cloud = ColumnToolsTestColumns(2, {1, 1, 1.2, 0.9, 0.8, 1.1, 1.0, 1.05, 9, 9});
    HLVector centre = RobustCentre(cloud);
    // 2.6 is the plain mean of the first channel, (1 + 1.2 + 0.8 + 1 + 9) / 5.
    EXPECT_LT(centre.Get(0), 2.6);
    EXPECT_GT(centre.Get(0), 1.0);
}

// The RMS of the column distances without the statistic: the same number bit for bit, for wide
// and narrow matrices, a wider second operand, no columns and no differences; operands of other
// heights raise as the column distances do.
TEST(HLColumnTools, ColumnDistanceRMSGivesTheStatisticsRMS)
{
    struct Case
    {
        int32_t h, w, extra;  // extra: columns the second operand has beyond the first's
        double scale;         // 0: both operands equal
    };
    // The cases cover one column, many columns, one row, tiny and huge differences, a wider second
    // operand, no columns and equal operands.
    const Case cases[] = {{3, 1, 0, 1}, {3, 500, 0, 1}, {1, 7, 0, 1e-3}, {4, 9, 3, 1e5}, {3, 0, 0, 1}, {3, 20, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << " x " << c.w);
        HLMatrix a(c.h, c.w, 0), b(c.h, c.w + c.extra, 0);
        a.Fill(0);
        b.Fill(0);
        for (int32_t r = 0; r < c.h; ++r) {
            for (int32_t k = 0; k < c.w; ++k)
                a.GetRef(r, k) = std::sin(0.37 * (r + 1) * (k + 3)) * 40;
            // Beyond the first operand's width there is nothing to read from it, so the extra
            // columns hold the cosine term alone. Counting them would change the RMS.
            for (int32_t k = 0; k < c.w + c.extra; ++k)
                b.GetRef(r, k) = (k < c.w ? a.Get(r, k) : 0) + c.scale * std::cos(1.3 * r + 0.11 * k);
        }
        // The comparison is exact, so both functions must add up their terms in a way that rounds
        // identically; reordering the sum in one of them can break this.
        EXPECT_EQ(ColumnDistanceRMS(a, b), ColumnDistanceStatistic(a, b).GetRMS());
    }
    HLMatrix a(3, 4, 0), b(2, 4, 0);
    a.Fill(1);
    b.Fill(2);
    EXPECT_EQ(Raised([&] { ColumnDistanceRMS(a, b); }).GetCode(), DimMismatch);
}
