/*
 * Picks the source points, stored as matrix columns, from which a value at a query colour is to be
 * interpolated. SetSrcPoints comes first, then a FindPoints variant fills the selection with
 * column indices, and GetPoints and GetValues copy those columns out of the source and destination
 * matrices. The variants differ in their rule: nearest distance, one point per orthant, points not
 * hidden behind others, a simplex around the query, or shared box faces. Selection and scratch
 * buffers live in the finder and are overwritten by the next search, so one finder serves one
 * search at a time. The end of the code builds regular simplices and counts how often each point
 * is selected.
 */
#include "HLMath/HLFindInterpolationPoints.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "HLCore/HLError.h"
#include "HLMath/HLPointInterpolation.h"

// ---- base ------------------------------------------------------------------------------------

void HLFindInterpolationPoints::SetSrcPoints(const HLMatrix& points)
{
    src_ = points;
    const int32_t h = src_.GetHeight();
    const int32_t w = src_.GetWidth();
    // Cleared before the early return, so an empty matrix leaves no coordinates of the previous
    // points.
    coords_.clear();
    if (h < 1 || w < 1 || src_.IsEmpty())
        return;
    // The matrix is stored by rows, the copy by points, so that one point's channels lie next to
    // each other. With 3 channels, row 1 of column 1 goes to 1 * 3 + 1 = 4.
    coords_.resize(static_cast<size_t>(h) * static_cast<size_t>(w));
    for (int32_t r = 0; r < h; ++r) {
        const double* row = src_.GetUncheckedPtr(r, 0);
        for (int32_t c = 0; c < w; ++c)
            coords_[static_cast<size_t>(c) * h + r] = row[c];
    }
}

void HLFindInterpolationPoints::SetDstPoints(const HLMatrix& points)
{
    dst_ = points;
}

HLArray<int> HLFindInterpolationPoints::GetIndices() const
{
    const int32_t n = GetSelectionCount();
    HLArray<int> out(n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = selected_[static_cast<size_t>(i)];
    return out;
}

void HLFindInterpolationPoints::Reserve(int32_t count, int32_t dim)
{
    if (count < 1 || dim < 1)
        return;
    // Reserving only raises the capacity; the selection and the coordinates keep their contents.
    selected_.reserve(static_cast<size_t>(count) + 1);
    coords_.reserve(static_cast<size_t>(count) * static_cast<size_t>(dim));
}

void HLFindNextSectorPoints::Reserve(int32_t count, int32_t dim)
{
    HLFindInterpolationPoints::Reserve(count, dim);
    // There is one slot per orthant, 8 for three channels. The limit on the dimension keeps the
    // shift within range, and FindSectorPoints raises above it.
    if (dim >= 0 && dim <= HLKDVectorTree::kMaxSectorAxes) {
        sectorPoints_.reserve(size_t(1) << dim);
        sectorDistances_.reserve(size_t(1) << dim);
    }
}

void HLFindConvexHullPoints::Reserve(int32_t count, int32_t dim)
{
    HLFindInterpolationPoints::Reserve(count, dim);
    if (dim < 1)
        return;
    // One slot more than the limit, because the candidate under test is stored behind the points
    // already held.
    offsets_.reserve(static_cast<size_t>(kMaxPoints + 1) * static_cast<size_t>(dim));
    squares_.reserve(static_cast<size_t>(kMaxPoints + 1));
}

void HLAutoFindPoints::Reserve(int32_t count, int32_t dim)
{
    HLFindNextSectorPoints::Reserve(count, dim);
    hull_.Reserve(count, dim);
}

void HLFindInterpolationPoints::SelectColumns(const HLMatrix& m, HLMatrix& out, int32_t line) const
{
    const int32_t h = m.GetHeight();
    const int32_t w = m.GetWidth();
    const int32_t n = GetSelectionCount();
    // All indices are checked before the output is touched, so a raise leaves it as it was. The
    // unsigned comparison also catches negative indices.
    for (int32_t k = 0; k < n; ++k)
        if (static_cast<uint32_t>(selected_[static_cast<size_t>(k)]) >= static_cast<uint32_t>(w))
            HLRaise(IndexError, nullptr, kSource, line);
    // A matrix of the right size is reused to save an allocation, but not one whose data is
    // shared, since writing through the raw pointers would change the other holders' values too.
    if (out.GetHeight() != h || out.GetWidth() != n || out.GetShareCount() > 1 || (h > 0 && n > 0 && out.IsEmpty()))
        out = HLMatrix(h, n, m.GetColorType());
    else
        out.SetColorType(m.GetColorType());
    if (h < 1 || n < 1)
        return;
    for (int32_t r = 0; r < h; ++r) {
        const double* row = m.GetUncheckedPtr(r, 0);
        double* o = out.GetUncheckedPtr(r, 0);
        for (int32_t k = 0; k < n; ++k)
            o[k] = row[selected_[static_cast<size_t>(k)]];
    }
}

void HLFindInterpolationPoints::GetPoints(HLMatrix& out) const
{
    SelectColumns(src_, out, 61);
}

void HLFindInterpolationPoints::GetValues(HLMatrix& out) const
{
    SelectColumns(dst_, out, 66);
}

void HLFindInterpolationPoints::CheckInput(const HLVector& in) const
{
    if (in.GetDim() != src_.GetHeight())
        HLRaise(DimMismatch, nullptr, kSource, 72);
}

// ---- nearest points --------------------------------------------------------------------------

HLFindNearestPoints::HLFindNearestPoints(int32_t count, double minDistance, double maxDistance)
    : count_(count), minDistance_(minDistance), maxDistance_(maxDistance)
{
}

double HLFindNearestPoints::Distance(const HLVector& a, const HLVector& b)
{
    return a.Distance(b);
}

void HLFindNearestPoints::FindPoints(const HLVector& in)
{
    selected_.clear();
    distances_.clear();
    const int32_t h = src_.GetHeight();
    const int32_t w = src_.GetWidth();
    // With fewer points than requested, every point within the distance limits is selected.
    const int32_t slots = std::min(count_, w);
    if (slots < 1 || src_.IsEmpty())
        return;
    if (column_.GetDim() != h)
        column_ = HLVector(h, src_.GetColorType());
    // Detached before the raw pointer is taken, so that filling the scratch column cannot write
    // into data another vector shares.
    column_.Detach();
    double* p = column_.GetData();
    double largest = -1;
    for (int32_t i = 0; i < w; ++i) {
        const double* q = Point(i);
        for (int32_t r = 0; r < h; ++r)
            p[r] = q[r];
        const double d = Distance(in, column_);
        // A limit of zero or less is switched off.
        if ((minDistance_ > 0 && d < minDistance_) || (maxDistance_ > 0 && d > maxDistance_))
            continue;
        if (static_cast<int32_t>(selected_.size()) < slots) {
            selected_.push_back(i);
            distances_.push_back(d);
            largest = std::max(largest, d);
            continue;
        }
        // A tie with the largest held distance keeps the earlier point.
        if (!(d < largest))
            continue;
        // With two slots and the distances 5, 3, 4, the first two are held and the 4 replaces the
        // 5, which makes 4 the new largest. Replacing in place means that the selection is not
        // sorted by distance. The indices and distances must stay parallel for this lookup.
        const auto slot = std::find(distances_.begin(), distances_.end(), largest) - distances_.begin();
        selected_[static_cast<size_t>(slot)] = i;
        distances_[static_cast<size_t>(slot)] = d;
        largest = *std::max_element(distances_.begin(), distances_.end());
    }
}

HLFindNearestPointsWeightBlack::HLFindNearestPointsWeightBlack(int32_t count, double minDistance,
                                                               double maxDistance)
    : HLFindNearestPoints(count, minDistance, maxDistance)
{
}

double HLFindNearestPointsWeightBlack::Distance(const HLVector& a, const HLVector& b)
{
    const int32_t n = a.GetDim();
    if (n <= 3)
        return a.Distance(b);
    if (b.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kSource, 131);
    const double* x = a.GetData();
    const double* y = b.GetData();
    // The smaller fourth channel of the two colours sets one factor for both, so the distance is
    // the same in either direction. With 50 and 100 the factor is 1 - 0.008 * 50 = 0.6, and a
    // difference of 10 in another channel counts as 6. The fourth channel itself is not scaled.
    const double f = 1 - 0.008 * std::min(x[3], y[3]);
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = i == 3 ? x[i] - y[i] : f * x[i] - f * y[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// ---- sector points ---------------------------------------------------------------------------

HLFindNextSectorPoints::HLFindNextSectorPoints(double epsilon) : epsilon_(epsilon)
{
}

void HLFindNextSectorPoints::FindPoints(const HLVector& in)
{
    FindSectorPoints(in, nullptr, 0);
}

bool HLFindNextSectorPoints::AllSectorsFilled() const
{
    // An exact hit ends the scan early, so the sector table is then incomplete and says nothing
    // about the surroundings.
    if (exactHit_)
        return false;
    return std::all_of(sectorPoints_.begin(), sectorPoints_.end(), [](int32_t p) { return p >= 0; });
}

void HLFindNextSectorPoints::FindSectorPoints(const HLVector& in, const int32_t* candidates, int32_t count)
{
    selected_.clear();
    exactHit_ = false;
    const int32_t n = src_.GetHeight();
    // Checked before the shift below, whose result also sizes both tables.
    if (n > HLKDVectorTree::kMaxSectorAxes)
        HLRaise(ArgErr, nullptr, kSource, 165);
    const int32_t sectors = 1 << n;
    const int32_t all = sectors - 1;
    // -1 marks an empty sector, and the largest double lets the first point in a sector win. Both
    // tables are reset before the early return, so an empty source reports unfilled sectors and
    // not those of the last query.
    sectorPoints_.assign(static_cast<size_t>(sectors), -1);
    sectorDistances_.assign(static_cast<size_t>(sectors), DBL_MAX);
    const int32_t w = src_.GetWidth();
    if (w < 1 || src_.IsEmpty())
        return;
    CheckInput(in);
    const double* x = in.GetData();
    // Without a candidate list all columns are scanned.
    const int32_t total = candidates ? count : w;
    for (int32_t k = 0; k < total; ++k) {
        const int32_t i = candidates ? candidates[k] : k;
        if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(w))
            HLRaise(IndexError, nullptr, kSource, 180);
        double a = 0;
        // Bit r of s says that the point lies below the query in channel r, and bit r of decided
        // says that the offset is large enough to tell the side. With epsilon 0.01 and the offsets
        // (-5, 0, 3), s is 1 and decided is 5.
        int32_t s = 0, decided = 0;
        const double* p = Point(i);
        for (int32_t r = 0; r < n; ++r) {
            const double v = p[r] - x[r];
            a += std::fabs(v);
            // Without branches: the signs of random offsets cannot be predicted.
            const int32_t below = v < -epsilon_;
            const int32_t above = v >= epsilon_;
            s |= below << r;
            decided |= (below | above) << r;
        }
        // The sum of the absolute offsets is within epsilon, so this point alone is the answer and
        // anything gathered so far is dropped.
        if (a < epsilon_) {
            selected_.assign(1, i);
            exactHit_ = true;
            return;
        }
        if (decided == all) {
            // The strict comparison keeps the earlier point when two are equally far.
            if (a < sectorDistances_[static_cast<size_t>(s)]) {
                sectorDistances_[static_cast<size_t>(s)] = a;
                sectorPoints_[static_cast<size_t>(s)] = i;
            }
            continue;
        }
        // Undecided channels: every orthant that agrees on the decided ones.
        for (int32_t j = 0; j < sectors; ++j) {
            // For s = 1 and decided = 5 the sectors 1 and 3 pass, as they differ only in the
            // undecided channel 1. A point level with the query thus serves both sides of that
            // channel.
            if ((j & decided) != s)
                continue;
            if (a < sectorDistances_[static_cast<size_t>(j)]) {
                sectorDistances_[static_cast<size_t>(j)] = a;
                sectorPoints_[static_cast<size_t>(j)] = i;
            }
        }
    }
    for (int32_t j = 0; j < sectors; ++j) {
        const int32_t p = sectorPoints_[static_cast<size_t>(j)];
        // One point can hold several sectors but enters the selection once, so the selection can
        // be shorter than the number of filled sectors.
        if (p >= 0 && std::find(selected_.begin(), selected_.end(), p) == selected_.end())
            selected_.push_back(p);
    }
}

HLKDFindNextSectorPoints::HLKDFindNextSectorPoints(double epsilon) : HLFindNextSectorPoints(epsilon)
{
}

void HLKDFindNextSectorPoints::SetSrcPoints(const HLMatrix& points)
{
    HLFindNextSectorPoints::SetSrcPoints(points);
    if (!tree_.IsValid())
        tree_.Set(new HLKDVectorTree, true);
    // The tree's results are used as column indices into the source, so it has to be rebuilt from
    // the same matrix whenever the points change.
    tree_->Build(points);
}

void HLKDFindNextSectorPoints::FindPoints(const HLVector& in)
{
    if (!tree_.IsValid()) {
        FindSectorPoints(in, nullptr, 0);
        return;
    }
    // The dimension is checked before the tree sees the query.
    if (src_.GetWidth() > 0)
        CheckInput(in);
    tree_->SectorQuery(in);
    // The tree only narrows the candidates; the sector rule and the exact hit are decided by the
    // same code as in the full scan.
    FindSectorPoints(in, tree_->GetResultData(), tree_->GetResultCount());
}

// ---- surrounding points ----------------------------------------------------------------------

HLFindConvexHullPoints::HLFindConvexHullPoints(double threshold) : threshold_(threshold)
{
}

void HLFindConvexHullPoints::FindPoints(const HLVector& in)
{
    selected_.clear();
    const int32_t n = src_.GetHeight();
    const int32_t w = src_.GetWidth();
    if (w < 1 || src_.IsEmpty())
        return;
    CheckInput(in);
    const double* x = in.GetData();
    const double t = threshold_;
    offsets_.resize(static_cast<size_t>(kMaxPoints + 1) * static_cast<size_t>(n));
    squares_.resize(static_cast<size_t>(kMaxPoints + 1));
    int32_t held = 0;
    for (int32_t i = 0; i < w; ++i) {
        // The candidate's offset goes into the slot after the held ones.
        double* v = offsets_.data() + static_cast<size_t>(held) * n;
        // h becomes the squared distance to the query, so the threshold below is compared with a
        // square.
        double h = 0;
        const double* p = Point(i);
        for (int32_t r = 0; r < n; ++r) {
            v[r] = p[r] - x[r];
            h += v[r] * v[r];
        }
        if (h < t) {
            selected_.assign(1, i);
            return;
        }
        bool hidden = false;
        // The index advances only at the end of the body, because after a removal another point
        // stands in the same place and must be compared as well.
        for (int32_t j = 0; j < held;) {
            const double* u = offsets_.data() + static_cast<size_t>(j) * n;
            double dot = 0;
            for (int32_t r = 0; r < n; ++r)
                dot += u[r] * v[r];
            // The held point hides the candidate when the candidate lies beyond the plane through
            // the held point, perpendicular to its offset. With the query at the origin, a held
            // (1, 0) and a candidate (3, 1), the dot product 3 exceeds the squared length 1, so
            // the candidate is dropped.
            if (dot > squares_[static_cast<size_t>(j)] + t) {
                hidden = true;
                break;
            }
            // The same test with the roles exchanged: a candidate (0.5, 0) has the dot product 0.5
            // with a held (1, 0), more than its own squared length 0.25, so the held point goes.
            if (dot > h + t) {
                // The last held point takes the removed one's place and is compared next; the
                // candidate's offset moves down with the end of the list.
                --held;
                if (j != held) {
                    std::copy_n(offsets_.data() + static_cast<size_t>(held) * n, n,
                                offsets_.data() + static_cast<size_t>(j) * n);
                    squares_[static_cast<size_t>(j)] = squares_[static_cast<size_t>(held)];
                    selected_[static_cast<size_t>(j)] = selected_[static_cast<size_t>(held)];
                }
                // Keeps the selection as long as the held count, so that an index means the same
                // point in the offsets, squares and selection.
                selected_.pop_back();
                // The candidate must stay directly behind the held points, where it becomes the
                // next held one without another copy. The two slots are neighbours and do not
                // overlap.
                double* moved = offsets_.data() + static_cast<size_t>(held) * n;
                std::copy_n(v, n, moved);
                v = moved;
                continue;
            }
            ++j;
        }
        // A full list takes no further point unless the candidate has just removed one and so made
        // room.
        if (hidden || held >= kMaxPoints)
            continue;
        squares_[static_cast<size_t>(held)] = h;
        selected_.push_back(i);
        ++held;
    }
}

// ---- automatic points ------------------------------------------------------------------------

HLAutoFindPoints::HLAutoFindPoints(double epsilon) : HLFindNextSectorPoints(epsilon), hull_(epsilon)
{
}

void HLAutoFindPoints::SetSrcPoints(const HLMatrix& points)
{
    HLFindNextSectorPoints::SetSrcPoints(points);
    // The inner finder searches its own copy of the points; both must get the same matrix, since
    // their indices are merged.
    hull_.SetSrcPoints(points);
}

void HLAutoFindPoints::SetDstPoints(const HLMatrix& points)
{
    HLFindNextSectorPoints::SetDstPoints(points);
    hull_.SetDstPoints(points);
}

void HLAutoFindPoints::FindPoints(const HLVector& in)
{
    FindSectorPoints(in, nullptr, 0);
    // With a point in each orthant the query is enclosed, and the second search is skipped.
    if (AllSectorsFilled())
        return;
    hull_.FindPoints(in);
    const int32_t* extra = hull_.GetSelection();
    // The count is fixed before the merge: comparing with the sector points is enough, because the
    // inner search does not repeat an index itself.
    const size_t sectorCount = selected_.size();
    for (int32_t k = 0; k < hull_.GetSelectionCount(); ++k)
        if (std::find(selected_.begin(), selected_.begin() + static_cast<std::ptrdiff_t>(sectorCount), extra[k]) ==
            selected_.begin() + static_cast<std::ptrdiff_t>(sectorCount))
            selected_.push_back(extra[k]);
}

// ---- simplex points --------------------------------------------------------------------------

void HLFindLinearInterpolationPoints::FindPoints(const HLVector& in)
{
    selected_.clear();
    const int32_t n = src_.GetHeight();
    const int32_t w = src_.GetWidth();
    if (w < 1 || src_.IsEmpty())
        return;
    CheckInput(in);
    const double* x = in.GetData();
    int32_t nearest = 0;
    double best = DBL_MAX;
    for (int32_t i = 0; i < w; ++i) {
        double d = 0;
        const double* p = Point(i);
        for (int32_t r = 0; r < n; ++r) {
            const double v = p[r] - x[r];
            d += v * v;
        }
        // Squared distances rank the points the same way, so no root is needed.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    selected_.push_back(nearest);
    // The simplex grows by one vertex per round, starting from the nearest point. With three
    // channels the rounds build 2, 3 and then 4 vertices, and vertices chosen earlier are not
    // reconsidered.
    for (int32_t k = 2; k <= n + 1; ++k) {
        vertices_ = HLMatrix(n, k, src_.GetColorType());
        // The chosen vertices fill the first k - 1 columns once per round; the last column is
        // overwritten by each candidate in turn.
        for (int32_t j = 0; j + 1 < k; ++j)
            for (int32_t r = 0; r < n; ++r)
                *vertices_.GetUncheckedPtr(r, j) = src_.GetUnchecked(r, selected_[static_cast<size_t>(j)]);
        int32_t chosen = -1;
        double chosenWeight = 0;
        for (int32_t i = 0; i < w; ++i) {
            if (std::find(selected_.begin(), selected_.end(), i) != selected_.end())
                continue;
            for (int32_t r = 0; r < n; ++r)
                *vertices_.GetUncheckedPtr(r, k - 1) = src_.GetUnchecked(r, i);
            HLLinearPointExtrapolation::AffineWeights(weights_, vertices_, in);
            NormalizeWeightVector(weights_);
            const double own = weights_.Get(k - 1);
            // A candidate must carry positive weight and leave no weight below a small negative
            // tolerance, so that the query stays inside the simplex or at its edge. The negated
            // form also rejects NaN weights.
            if (!(own > 0) || !(weights_.Min() > -0.001))
                continue;
            // The largest own weight wins. With affine weights in one channel, a query at 4 and
            // the nearest point 3, the point 5 has weight 0.5 and the point 10 only 1/7, so 5 is
            // taken.
            if (chosen < 0 || own > chosenWeight) {
                chosen = i;
                chosenWeight = own;
            }
        }
        // No candidate fits, for example when the query lies outside the points; the selection
        // then stays shorter than a full simplex.
        if (chosen < 0)
            break;
        selected_.push_back(chosen);
    }
}

// ---- border points ---------------------------------------------------------------------------

HLFindBorderPoints::HLFindBorderPoints(const HLVector& lower, const HLVector& upper) : lower_(lower), upper_(upper)
{
}

void HLFindBorderPoints::FindPoints(const HLVector& in)
{
    selected_.clear();
    const int32_t n = src_.GetHeight();
    const int32_t w = src_.GetWidth();
    if (w < 1 || src_.IsEmpty())
        return;
    CheckInput(in);
    // Corners shorter than the points raise the vectors' index error.
    if (n > 0) {
        (void)lower_.Get(n - 1);
        (void)upper_.Get(n - 1);
    }
    const double* x = in.GetData();
    const double* lo = lower_.GetData();
    const double* hi = upper_.GetData();
    constexpr double kEdge = 1e-6;
    for (int32_t i = 0; i < w; ++i) {
        // A point is kept when it lies on every box face that the query touches or passes. In a
        // box from 0 to 100, the query (0, 50) keeps the points whose first channel is at most
        // 1e-6. A query inside the box touches no face and keeps all points.
        bool onFaces = true;
        for (int32_t r = 0; r < n && onFaces; ++r) {
            const double q = Point(i)[r];
            if (x[r] < lo[r] + kEdge && !(q <= lo[r] + kEdge))
                onFaces = false;
            else if (x[r] > hi[r] - kEdge && !(q >= hi[r] - kEdge))
                onFaces = false;
        }
        if (onFaces)
            selected_.push_back(i);
    }
}

HLMatrix RegularSimplexVertices(int32_t n)
{
    if (n < 0)
        HLRaise(ArgErr, nullptr, HLFindInterpolationPoints::kSource, 412);
    HLMatrix m(n, n + 1);
    m.Fill(0);
    // Each round adds a dimension: the k + 1 existing vertices move down to -1 / (k + 1), their
    // older coordinates shrink to keep unit length, and a new vertex goes to the top at 1. The
    // heights add up to 0, so the centre stays at the origin. For n = 2 the result is about
    // (-0.866, -0.5), (0.866, -0.5) and (0, 1).
    for (int32_t k = 0; k < n; ++k) {
        const double x = -1.0 / (k + 1);
        const double scale = std::sqrt(1 - x * x);
        for (int32_t c = 0; c <= k; ++c) {
            for (int32_t r = 0; r < k; ++r)
                *m.GetUncheckedPtr(r, c) *= scale;
            *m.GetUncheckedPtr(k, c) = x;
        }
        *m.GetUncheckedPtr(k, k + 1) = 1;
    }
    return m;
}

HLExtractInterpolationPoints::HLExtractInterpolationPoints(const HLMatrix& points) : points_(points)
{
    usage_.SetGrowthStep(10000);
}

HLExtractInterpolationPoints::~HLExtractInterpolationPoints() = default;

void HLExtractInterpolationPoints::SetPoints(const HLMatrix& points)
{
    // The usage counts still belong to the previous points until CountUsage runs again, so run it
    // before asking for the used points.
    points_ = points;
}

void HLExtractInterpolationPoints::CountUsage(const HLMatrix& queries, HLFindInterpolationPoints* finder)
{
    HLObjectPtr<HLFindInterpolationPoints> used(finder);
    // Without a finder a sector search of its own is used and released at the end.
    if (!finder)
        used.Set(new HLKDFindNextSectorPoints(0.01), true);
    // This replaces the source points of a finder passed in, and they stay replaced after the
    // call.
    used->SetSrcPoints(points_);
    const int32_t candidates = points_.GetWidth();
    usage_.SetCount(candidates);
    // Counts start from zero at each call and do not add up over several query sets.
    for (int32_t i = 0; i < candidates; ++i)
        usage_[i] = 0;
    HLVector query;
    for (int32_t c = 0; c < queries.GetWidth(); ++c) {
        query = queries.GetCol(c);
        used->FindPoints(query);
        const HLArray<int> indices = used->GetIndices();
        for (int32_t k = 0; k < indices.GetCount(); ++k)
            ++usage_[indices[k]];
    }
}

HLArray<int32_t> HLExtractInterpolationPoints::GetUsedIndices() const
{
    HLArray<int32_t> indices;
    // The scan gives ascending indices without duplicates, so the extracted points keep their
    // original order.
    for (int32_t i = 0; i < usage_.GetCount(); ++i)
        if (usage_[i] > 0)
            indices.Add(i);
    return indices;
}

HLMatrix HLExtractInterpolationPoints::GetUsedPoints() const
{
    const HLArray<int32_t> indices = GetUsedIndices();
    HLMatrix used(points_.GetHeight(), indices.GetCount(), points_.GetColorType());
    for (int32_t k = 0; k < indices.GetCount(); ++k)
        used.SetCol(k, points_.GetCol(indices[k]));
    return used;
}
