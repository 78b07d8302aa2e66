/*
 * Compares, joins, resamples, thins and averages sample sets held one per column, without keeping
 * state between calls. Work on repeated samples rests on ColumnsClose, which tests every row of
 * two columns against the tolerance. RemoveDuplicateColumns and MergeDuplicateColumns first narrow
 * the candidates with a ColumnWindow sorted by the first row, then let ColumnsClose decide. They
 * fall back to testing every pair where that window cannot be used. FindDuplicateColumns goes
 * through a sorted column order instead, and AllColumnsMatched builds on FindNearestColumn.
 */
#include "HLMath/HLColumnTools.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "HLMath/HLPointInterpolation.h"
#include "HLMath/HLSortClasses.h"

namespace {

// Largest absolute difference of two columns of one matrix, stopping once above the tolerance.
bool ColumnsClose(const HLMatrixData& m, int32_t a, int32_t b, int32_t h, double tolerance)
{
    // The comparison is negated so that a NaN difference counts as not close; written as
    // difference > tolerance, it would let NaN columns pass as equal.
    for (int32_t r = 0; r < h; ++r)
        if (!(std::fabs(m.Get(r, a) - m.Get(r, b)) <= tolerance))
            return false;
    return true;
}

bool ColumnsClose(const HLMatrix& m, int32_t a, int32_t b, double tolerance)
{
    // The height comes from the matrix itself, so the unchecked reads stay inside the rows; the
    // caller has to pass column indices that are in range.
    const int32_t h = m.GetHeight();
    for (int32_t r = 0; r < h; ++r)
        if (!(std::fabs(m.GetUnchecked(r, a) - m.GetUnchecked(r, b)) <= tolerance))
            return false;
    return true;
}

// The columns in increasing order of their first channel, for finding the columns close to one
// without comparing every pair: a column within the tolerance of another in every channel is
// within it in the first. Columns whose first channel is not finite are close to none.
class ColumnWindow
{
public:
    template <typename FirstChannel>
    ColumnWindow(int32_t n, const FirstChannel& first)
    {
        // Entries are pairs of value and column index, so equal values are ordered by index. NaN
        // has to stay out, because it would break the strict ordering that std::sort and
        // std::lower_bound rely on.
        sorted_.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const double v = first(i);
            if (std::isfinite(v))
                sorted_.emplace_back(v, i);
        }
        std::sort(sorted_.begin(), sorted_.end());
    }

    // The columns after column i whose first channel may lie within the tolerance of v, in
    // increasing order; the window is wider than the tolerance by more than rounding, so the
    // caller's own test decides.
    void After(int32_t i, double v, double tolerance, std::vector<int32_t>& out) const
    {
        out.clear();
        if (!std::isfinite(v))
            return;
        // The relative part covers rounding in the tolerance, the epsilon part rounding at the
        // size of v. For v = 100 and a tolerance of 0.5 the slack exceeds 0.5 by about 5e-10, so a
        // column exactly on the limit is not lost.
        const double slack = tolerance * (1 + 1e-9) + 4 * DBL_EPSILON * (std::fabs(v) + tolerance);
        const double low = v - slack, high = v + slack;
        // Pairing the low limit with the smallest index makes the search land on the first entry
        // of that value, whatever its column.
        auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(low, INT32_MIN));
        for (; at != sorted_.end() && at->first <= high; ++at)
            if (at->second > i)
                out.push_back(at->second);
        // The entries were met in order of value; sorting by index gives callers the same order as
        // a plain loop over the later columns.
        std::sort(out.begin(), out.end());
    }

private:
    std::vector<std::pair<double, int32_t>> sorted_;
};

}  // namespace

// Compares squared distances and takes the root only for the winner. The strict comparison keeps
// the earliest of equally near columns.
int32_t FindNearestColumn(const HLMatrix& m, const HLVector& v, double* distance)
{
    const int32_t h = m.GetHeight();
    const int32_t w = m.GetWidth();
    if (w < 1 || v.GetDim() != h || (h > 0 && m.IsEmpty())) {
        if (distance)
            *distance = DBL_MAX;
        return -1;
    }
    const double* x = v.GetData();
    int32_t best = -1;
    double bestDistance = DBL_MAX;
    for (int32_t c = 0; c < w; ++c) {
        double d = 0;
        for (int32_t r = 0; r < h; ++r) {
            const double e = m.GetUnchecked(r, c) - x[r];
            d += e * e;
        }
        // The test on best accepts the first column even if its squared distance is not below
        // DBL_MAX, so a valid input yields an index and not -1.
        if (d < bestDistance || best < 0) {
            bestDistance = d;
            best = c;
            if (d == 0)
                break;
        }
    }
    if (distance)
        *distance = std::sqrt(bestDistance);
    return best;
}

HLVector ColumnDistances(const HLMatrix& a, const HLMatrix& b)
{
    const int32_t w = a.GetWidth();
    HLVector out(w, 0);
    for (int32_t c = 0; c < w; ++c)
        out[c] = a.GetCol(c).Distance(b.GetCol(c));
    return out;
}

HLStatistic ColumnDistanceStatistic(const HLMatrix& a, const HLMatrix& b)
{
    return VectorStatistic(ColumnDistances(a, b));
}

double ColumnDistanceRMS(const HLMatrix& a, const HLMatrix& b)
{
    const int32_t h = a.GetHeight(), w = a.GetWidth();
    // Operands the column distances refuse raise through them.
    if (b.GetHeight() != h || b.GetWidth() < w)
        return ColumnDistanceStatistic(a, b).GetRMS();
    // From here a and b have equal heights and b has at least as many columns as a, which the
    // unchecked reads need. Further columns of b are ignored.
    double squareSum = 0;
    for (int32_t c = 0; c < w; ++c) {
        double sum = 0;
        for (int32_t r = 0; r < h; ++r) {
            const double d = a.GetUnchecked(r, c) - b.GetUnchecked(r, c);
            sum += d * d;
        }
        // Taking the root and squaring it again looks redundant, but it repeats the rounding of a
        // calculation that starts from column distances; summing the squares directly could change
        // the last digits.
        const double distance = std::sqrt(sum);
        squareSum += distance * distance;
    }
    return w < 1 || squareSum <= 0 ? 0 : std::sqrt(squareSum / w);
}

bool ColumnsWithinTolerance(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    const int32_t h = a.GetHeight();
    const int32_t w = a.GetWidth();
    if (b.GetHeight() != h || b.GetWidth() != w)
        return false;
    // Two matrices of the same size without elements count as equal, and no element is read.
    if (h < 1 || w < 1)
        return true;
    for (int32_t c = 0; c < w; ++c)
        for (int32_t r = 0; r < h; ++r)
            if (!(std::fabs(b.GetUnchecked(r, c) - a.GetUnchecked(r, c)) <= tolerance))
                return false;
    return true;
}

bool AllColumnsMatched(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    if (a.GetHeight() != b.GetHeight())
        return false;
    // Sets that agree column by column are accepted here, which spares the search through all
    // columns of a for each column of b.
    if (ColumnsWithinTolerance(a, b, tolerance))
        return true;
    HLVector column;
    for (int32_t c = 0; c < b.GetWidth(); ++c) {
        column = b.GetCol(c);
        double distance;
        // The index is tested first, so an a without columns fails as soon as b has one. The
        // negated comparison also refuses a NaN distance. A b without columns is matched by
        // anything of its height.
        if (FindNearestColumn(a, column, &distance) < 0 || !(distance <= tolerance))
            return false;
    }
    return true;
}

HLMatrix ConcatColumns(const HLMatrix& a, const HLMatrix& b)
{
    if (b.GetWidth() < 1)
        return a;
    if (a.GetWidth() < 1)
        return b;
    const int32_t wa = a.GetWidth();
    // Only the columns from wa on are written below; those of a come from this copy and have to
    // survive the change of size.
    HLMatrix out(a);
    out.SetSize(a.GetHeight(), wa + b.GetWidth());
    for (int32_t c = 0; c < b.GetWidth(); ++c)
        out.SetCol(wa + c, b.GetCol(c));
    return out;
}

void ClearMatrix(HLMatrix& m)
{
    m = HLMatrix();
}

HLMatrix SelectColumns(const HLMatrix& m, const HLArray<int32_t>& columns)
{
    HLMatrix out(m.GetHeight(), columns.GetCount(), m.GetColorType());
    // An index listed twice gives the column twice. The checked Get is what refuses an index
    // outside m.
    for (int32_t i = 0; i < columns.GetCount(); ++i)
        for (int32_t row = 0; row < m.GetHeight(); ++row)
            out.GetRef(row, i) = m.Get(row, columns[i]);
    return out;
}

HLMatrix ResampleColumns(const HLMatrix& m, int32_t n)
{
    if (m.GetWidth() == n)
        return m;
    const int32_t h = m.GetHeight();
    HLMatrix out(h, n, m.GetColorType());
    for (int32_t r = 0; r < h; ++r)
        out.SetRow(r, m.GetRow(r).Resample(n));
    return out;
}

// Returns one flat list in which the groups follow each other without a separator. Each column is
// compared with the leader of the current group, not with its predecessor, so small steps cannot
// chain: with tolerance 1 and one row 0, 0.8, 1.6 the result is columns 0 and 1, and 1.6 starts a
// new group.
HLArray<int> FindDuplicateColumns(const HLMatrix& m, double tolerance)
{
    HLArray<int> result;
    if (m.GetWidth() < 2)
        return result;
    HLArray<int> order;
    HLSortMatrixColsIndex sorter(&m, &order);
    sorter.Sort();
    int32_t reference = order[0];
    bool grouped = false;
    for (int32_t k = 1; k < order.GetCount(); ++k) {
        const int32_t column = order[k];
        if (!ColumnsClose(m, column, reference, tolerance)) {
            reference = column;
            grouped = false;
            continue;
        }
        // The leader is added only when its first partner turns up, so columns without a partner
        // never enter the result.
        if (!grouped)
            result.Add(reference);
        grouped = true;
        result.Add(column);
    }
    return result;
}

void RemoveDuplicateColumns(HLMatrix& m, HLMatrix& paired, double tolerance)
{
    const int32_t n = m.GetWidth();
    if (n < 2)
        return;
    // When both arguments are one matrix, moving and shrinking m already does the work for paired.
    const bool separate = &paired != &m;
    std::vector<char> kept(static_cast<size_t>(n), 1);
    // The window needs a first row and a finite tolerance. With an infinite tolerance a column
    // starting with infinity is close to a finite one, yet the window leaves it out, so that case
    // tests every pair.
    if (m.GetHeight() > 0 && std::isfinite(tolerance)) {
        const ColumnWindow window(n, [&m](int32_t i) { return m.GetUnchecked(0, i); });
        std::vector<int32_t> near;
        for (int32_t i = 0; i + 1 < n; ++i) {
            // A dropped column drops no others. With tolerance 1 and one row 0, 0.8, 1.6 the
            // second column goes, but the third stays because it is 1.6 away from the first.
            if (!kept[i])
                continue;
            window.After(i, m.GetUnchecked(0, i), tolerance, near);
            for (int32_t j : near)
                if (kept[j] && ColumnsClose(m, j, i, tolerance))
                    kept[j] = 0;
        }
    } else {
        for (int32_t i = 0; i + 1 < n; ++i) {
            if (!kept[i])
                continue;
            for (int32_t j = n - 1; j > i; --j)
                if (kept[j] && ColumnsClose(m, j, i, tolerance))
                    kept[j] = 0;
        }
    }
    const int32_t h = m.GetHeight();
    // Copies of a matrix can share their data, so m needs its own before the writes through
    // unchecked pointers.
    m.Detach();
    // Column 0 is always kept, so packing starts at 1. As k never exceeds j, a column is
    // overwritten only after it was moved or dropped: with kept 1, 0, 1, 1 column 2 moves to 1,
    // column 3 to 2, and the width becomes 3.
    int32_t k = 1;
    for (int32_t j = 1; j < n; ++j) {
        if (!kept[j])
            continue;
        if (j != k) {
            for (int32_t r = 0; r < h; ++r)
                *m.GetUncheckedPtr(r, k) = m.GetUnchecked(r, j);
            if (separate)
                paired.SetCol(k, paired.GetCol(j));
        }
        ++k;
    }
    m.SetSize(h, k);
    if (separate)
        paired.SetSize(paired.GetHeight(), k);
}

// Without key or value columns it returns at once and the outputs keep the caller's values.
// Otherwise merged sums the sizes of the groups, groups counts them, and the two distances are
// taken between value columns, not between keys.
void MergeDuplicateColumns(const HLMatrixData& keys, HLMatrix& values, double tolerance,
                           const HLAverageMethod& method, int32_t* merged, int32_t* groups,
                           double* meanDistance, double* maxDistance)
{
    if (keys.GetWidth() < 1 || values.GetWidth() < 1)
        return;
    const int32_t n = keys.GetWidth();
    const int32_t h = keys.GetHeight();
    if (merged)
        *merged = 0;
    if (groups)
        *groups = 0;
    if (meanDistance)
        *meanDistance = 0;
    if (maxDistance)
        *maxDistance = 0;
    const bool distances = meanDistance || maxDistance;
    double pairs = 0, sum = 0, largest = 0;
    // A set mark keeps a merged column from leading a group of its own; it does not keep it from
    // joining the group of a later leader.
    std::vector<char> done(static_cast<size_t>(n), 0);
    std::vector<int32_t> group;
    // When the keys are the values, merging changes the keys the later columns are compared
    // with: those compare every pair.
    const bool aliased = static_cast<const HLMatrixData*>(&values) == &keys;
    std::unique_ptr<ColumnWindow> window;
    if (!aliased && h > 0 && std::isfinite(tolerance))
        window = std::make_unique<ColumnWindow>(n, [&keys](int32_t i) { return keys.Get(0, i); });
    std::vector<int32_t> near;
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (done[i])
            continue;
        group.assign(1, i);
        if (window) {
            window->After(i, keys.Get(0, i), tolerance, near);
            for (int32_t j : near)
                if (ColumnsClose(keys, j, i, h, tolerance))
                    group.push_back(j);
        } else {
            for (int32_t j = i + 1; j < n; ++j)
                if (ColumnsClose(keys, j, i, h, tolerance))
                    group.push_back(j);
        }
        const int32_t s = static_cast<int32_t>(group.size());
        if (s < 2)
            continue;
        // The columns are copied out before any is overwritten, so the average and the distances
        // use the values from before this group's merge.
        HLArray<HLVector> collected(s);
        for (int32_t g = 0; g < s; ++g)
            collected[g] = values.GetCol(group[g]);
        const HLVector average = method.AverageVectors(collected);
        if (groups)
            ++*groups;
        if (merged)
            *merged += s;
        if (distances) {
            // A group of s columns has s(s - 1) / 2 pairs, so 4 columns add 6.
            pairs += 0.5 * s * (s - 1);
            for (int32_t a = 0; a < s; ++a)
                for (int32_t b = a + 1; b < s; ++b) {
                    const double d = collected[a].Distance(collected[b]);
                    sum += d;
                    largest = std::max(largest, d);
                }
        }
        for (int32_t member : group) {
            values.SetCol(member, average);
            done[member] = 1;
        }
    }
    // Without any group there are no pairs, and the mean stays at the 0 set above instead of
    // becoming 0 / 0.
    if (meanDistance && pairs > 0)
        *meanDistance = sum / pairs;
    if (maxDistance)
        *maxDistance = largest;
}

HLVector RobustCentre(const HLMatrix& points)
{
    HLVector centre = RowMeans(points);
    if (points.GetWidth() <= 2)
        return centre;
    // The points serve as both positions and values, so interpolating at the centroid gives a
    // weighted mean of the points themselves. Up to two points return earlier with the plain mean.
    HLShepardInterpolation shepard(2.0, 0);
    shepard.SetPoints(points, points);
    return shepard.DoTrafo(centre);
}
