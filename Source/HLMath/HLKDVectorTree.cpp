/*
 * Builds a k-d tree over the columns of a matrix and answers box, nearest-point and
 * nearest-per-sector queries on it. Nodes hold column numbers, the coordinates lie in a flat
 * array, and the split axis cycles with the depth. Build must come before the queries, which walk
 * the tree with an explicit stack of frames instead of recursion and leave their answers in
 * members for the getters. The next query discards the previous results, and since even the
 * pruning offsets are shared members, one tree serves one query at a time.
 */
#include "HLMath/HLKDVectorTree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "HLCore/HLError.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

[[noreturn]] void RaiseArrayIndexError()
{
    // The selections are arrays of the engine; a bad index is the array's read error.
    HLRaise(IndexError, nullptr, HLArray<int>::kSource, 358);
}

}  // namespace

// Zero has no sign here: (-1, 2) differs, while (-1, 0) and (0, 2) do not.
bool SignsDiffer(double a, double b)
{
    return (a < 0 && b > 0) || (a > 0 && b < 0);
}

HLKDVectorTree::HLKDVectorTree() : bestDistance_(DBL_MAX)
{
}

HLKDVectorTree::~HLKDVectorTree() = default;

void HLKDVectorTree::Build(const HLMatrix& points)
{
    root_.Release();
    depth_ = 0;
    points_ = points;
    const int32_t k = points_.GetHeight();
    const int32_t n = points_.GetWidth();
    coords_.clear();
    offsets_.assign(static_cast<size_t>(std::max(k, 0)), 0.0);
    // Points without coordinates cannot be split on any axis: such a tree stays empty.
    if (k < 1 || n < 1 || points_.IsEmpty())
        return;
    // The matrix is stored transposed, point after point, so that a node's k values lie together:
    // with k = 3, coordinate 1 of column 2 is at index 2 * 3 + 1 = 7.
    coords_.resize(static_cast<size_t>(k) * static_cast<size_t>(n));
    for (int32_t r = 0; r < k; ++r) {
        const double* row = points_.GetUncheckedPtr(r, 0);
        for (int32_t c = 0; c < n; ++c)
            coords_[static_cast<size_t>(c) * k + r] = row[c];
    }

    // The region of the last inserted node: the points whose walk from the root reaches it
    // (lo inclusive, hi exclusive on every axis). A point inside it would pass the same
    // ancestors, so its walk may start there; sorted input then costs one step per point.
    std::vector<double> lastLo(static_cast<size_t>(k)), lastHi(static_cast<size_t>(k));
    std::vector<double> lo(static_cast<size_t>(k)), hi(static_cast<size_t>(k));
    Node* last = nullptr;
    int32_t lastAxis = 0;
    int32_t lastDepth = 0;
    for (int32_t c = 0; c < n; ++c) {
        const double* p = coords_.data() + static_cast<size_t>(c) * k;
        Node* node = new Node(&c);
        if (!last) {
            root_.Set(node, true);
            std::fill(lastLo.begin(), lastLo.end(), -kInfinity);
            std::fill(lastHi.begin(), lastHi.end(), kInfinity);
            last = node;
            lastAxis = 0;
            lastDepth = 0;
            continue;
        }
        bool inside = true;
        for (int32_t a = 0; a < k && inside; ++a)
            inside = lastLo[a] <= p[a] && p[a] < lastHi[a];
        Node* at;
        int32_t axis;
        int32_t depth;
        // With one axis and the points 1, 2, 3, inserting 2 leaves the region from 1 up to
        // infinity; 3 lies inside it, so its walk starts at node 2 instead of the root.
        if (inside) {
            at = last;
            axis = lastAxis;
            depth = lastDepth;
            lo = lastLo;
            hi = lastHi;
        } else {
            at = root_.GetPtr();
            axis = 0;
            depth = 0;
            std::fill(lo.begin(), lo.end(), -kInfinity);
            std::fill(hi.begin(), hi.end(), kInfinity);
        }
        for (;;) {
            const double split = Coords(at)[axis];
            // Ties go right: a left subtree holds strictly smaller values on the split axis, a
            // right one equal or larger values. The pruning in all three queries relies on this,
            // so the comparison cannot be changed here alone.
            const bool left = split > p[axis];
            if (left)
                hi[axis] = std::min(hi[axis], split);
            else
                lo[axis] = std::max(lo[axis], split);
            Node* next = left ? at->GetLeft() : at->GetRight();
            axis = axis + 1 == k ? 0 : axis + 1;
            ++depth;
            if (!next) {
                if (left)
                    at->SetLeft(node, true);
                else
                    at->SetRight(node, true);
                break;
            }
            at = next;
        }
        last = node;
        lastAxis = axis;
        lastDepth = depth;
        depth_ = std::max(depth_, depth);
        // lo and hi now bound the new node's region. The vectors swapped out hold stale bounds,
        // which both branches above overwrite before the next walk.
        lastLo.swap(lo);
        lastHi.swap(hi);
    }
}

void HLKDVectorTree::GetPoints(HLMatrix& out) const
{
    out = points_;
}

// Every query starts here. The sector tables are not cleared, so they keep the answers of the last
// SectorQuery through later range and nearest queries.
void HLKDVectorTree::ResetQuery()
{
    bestDistance_ = DBL_MAX;
    visits_ = 0;
    bestIndex_ = -1;
    results_.clear();
    stack_.clear();
    // A walk holds one frame per level: room for the deepest one once, so that no query grows
    // the stack (a copied tree starts without the room).
    const size_t frames = static_cast<size_t>(depth_) + 2;
    if (stack_.capacity() < frames)
        stack_.reserve(frames);
}

void HLKDVectorTree::CheckPosition(const HLVector& position) const
{
    // A position with fewer values than the points have axes raises the vector's index error.
    if (root_.IsValid())
        (void)position.Get(Dim() - 1);
}

// The squared distance from the position to the nearest spot of the region about to be entered, a
// lower bound for every point in it. Summing afresh means that putting one offset back is enough
// to undo a step.
double HLKDVectorTree::OffsetSquareSum() const
{
    double sum = 0;
    for (double o : offsets_)
        sum += o * o;
    return sum;
}

// Collects the columns inside the box, bounds included. Each frame is seen twice: first to go
// left, then, with the left subtree finished, to test the node itself and go right. A box whose
// minimum exceeds its maximum on some axis gives no results.
void HLKDVectorTree::RangeQuery(const HLVector& minimum, const HLVector& maximum)
{
    ResetQuery();
    boxMin_ = minimum;
    boxMax_ = maximum;
    if (!root_.IsValid())
        return;
    CheckPosition(minimum);
    CheckPosition(maximum);
    const int32_t k = Dim();
    const double* lo = boxMin_.GetData();
    const double* hi = boxMax_.GetData();
    stack_.push_back({root_.GetPtr(), 0, 0, 0.0});
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        Node* node = f.node;
        const int32_t a = f.axis;
        const double* p = Coords(node);
        const int32_t next = a + 1 == k ? 0 : a + 1;
        if (f.phase == 0) {
            ++visits_;
            // Set before the push, which may move the frames and leave f dangling.
            f.phase = 1;
            if (p[a] >= lo[a] && node->GetLeft())
                stack_.push_back({node->GetLeft(), next, 0, 0.0});
            continue;
        }
        stack_.pop_back();
        bool inside = true;
        for (int32_t i = 0; i < k && inside; ++i)
            inside = lo[i] <= p[i] && p[i] <= hi[i];
        if (inside)
            AddResult(*node->GetValuePtr());
        // Equality must count here, because points equal to the split on this axis are in the
        // right subtree.
        if (p[a] <= hi[a] && node->GetRight())
            stack_.push_back({node->GetRight(), next, 0, 0.0});
    }
}

// Each node passes through phases: 0 measures it and descends to the side of the position, 1
// decides on the far side, 2 cleans up after the far side. Going to the near side first shrinks
// bestDistance_ early, so more far sides can be skipped.
void HLKDVectorTree::NearestQuery(const HLVector& position)
{
    ResetQuery();
    position_ = position;
    std::fill(offsets_.begin(), offsets_.end(), 0.0);
    if (!root_.IsValid())
        return;
    CheckPosition(position);
    const int32_t k = Dim();
    const double* x = position_.GetData();
    stack_.push_back({root_.GetPtr(), 0, 0, 0.0});
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        Node* node = f.node;
        const int32_t a = f.axis;
        const double* p = Coords(node);
        const bool nearIsLeft = p[a] > x[a];
        if (f.phase == 0) {
            ++visits_;
            double d = 0;
            for (int32_t i = 0; i < k; ++i) {
                const double v = p[i] - x[i];
                d += v * v;
            }
            // Distances stay squared throughout. Among equally near points the first one visited
            // wins.
            if (d < bestDistance_) {
                bestDistance_ = d;
                bestIndex_ = *node->GetValuePtr();
            }
            f.phase = 1;
            Node* nearNode = nearIsLeft ? node->GetLeft() : node->GetRight();
            if (nearNode)
                stack_.push_back({nearNode, a + 1 == k ? 0 : a + 1, 0, 0.0});
        } else if (f.phase == 1) {
            Node* farNode = nearIsLeft ? node->GetRight() : node->GetLeft();
            f.saved = offsets_[a];
            // On the far side the position is at least this far from every point along axis a. It
            // replaces an earlier offset of the same axis instead of adding to it. With offsets 3
            // and 4 on two axes the bound is 9 + 16 = 25, and the far side is entered only while
            // the best squared distance is above 25.
            offsets_[a] = x[a] - p[a];
            if (farNode && OffsetSquareSum() < bestDistance_) {
                f.phase = 2;
                stack_.push_back({farNode, a + 1 == k ? 0 : a + 1, 0, 0.0});
            } else {
                offsets_[a] = f.saved;
                stack_.pop_back();
            }
        } else {
            // The offset must be put back before the parent frame goes on, or its bound would
            // include a split that no longer applies.
            offsets_[a] = f.saved;
            stack_.pop_back();
        }
    }
    // The index is still -1 when no squared distance was below DBL_MAX, for instance after an
    // overflow to infinity; the result list then stays empty.
    if (bestIndex_ >= 0)
        AddResult(bestIndex_);
}

// Decides whether a subtree beyond a split can still improve a sector on that side. A sector
// without a point always says yes, so positions at the edge of the data, where sectors stay empty,
// cost more visits.
bool HLKDVectorTree::FarSideWanted(int32_t axis, double difference, double bound) const
{
    // The far side holds the points below the position on this axis when the split does not
    // exceed it (the left side of a split at or below the position), else those not below.
    const int32_t farBit = difference <= 0 ? 1 : 0;
    const int32_t count = static_cast<int32_t>(sectorPoints_.size());
    for (int32_t j = 0; j < count; ++j) {
        // For axis 1 of two axes and farBit 1, this leaves sectors 2 and 3.
        if (((j >> axis) & 1) != farBit)
            continue;
        if (sectorPoints_[j] < 0 || bound < sectorDistances_[j])
            return true;
    }
    return false;
}

// Finds the nearest point in each of the 2^k sectors around the position and returns the sector
// count, also for an empty tree. The axis limit is checked before the shift and before the tables
// are sized, since both grow as 2^k.
int32_t HLKDVectorTree::SectorQuery(const HLVector& position)
{
    ResetQuery();
    position_ = position;
    const int32_t k = Dim();
    if (k > kMaxSectorAxes)
        HLRaise(ArgErr, nullptr, kSource, 310);
    const int32_t sectors = 1 << std::max(k, 0);
    std::fill(offsets_.begin(), offsets_.end(), 0.0);
    sectorDistances_.assign(static_cast<size_t>(sectors), -1.0);
    sectorPoints_.assign(static_cast<size_t>(sectors), -1);
    if (!root_.IsValid())
        return sectors;
    CheckPosition(position);
    const double* x = position_.GetData();
    stack_.push_back({root_.GetPtr(), 0, 0, 0.0});
    while (!stack_.empty()) {
        Frame& f = stack_.back();
        Node* node = f.node;
        const int32_t a = f.axis;
        const double* p = Coords(node);
        const bool nearIsLeft = p[a] > x[a];
        if (f.phase == 0) {
            ++visits_;
            double d = 0;
            int32_t s = 0;
            for (int32_t i = 0; i < k; ++i) {
                const double v = p[i] - x[i];
                // Bit i is set when the point lies below the position on axis i; equal values
                // count as not below. For position (5, 5) the point (3, 8) falls in sector 1.
                // FarSideWanted depends on this numbering.
                if (v < 0)
                    s |= 1 << i;
                d += v * v;
            }
            if (sectorPoints_[s] < 0 || d < sectorDistances_[s]) {
                sectorPoints_[s] = *node->GetValuePtr();
                sectorDistances_[s] = d;
            }
            f.phase = 1;
            Node* nearNode = nearIsLeft ? node->GetLeft() : node->GetRight();
            if (nearNode)
                stack_.push_back({nearNode, a + 1 == k ? 0 : a + 1, 0, 0.0});
        } else if (f.phase == 1) {
            Node* farNode = nearIsLeft ? node->GetRight() : node->GetLeft();
            f.saved = offsets_[a];
            offsets_[a] = x[a] - p[a];
            if (farNode && FarSideWanted(a, p[a] - x[a], OffsetSquareSum())) {
                f.phase = 2;
                stack_.push_back({farNode, a + 1 == k ? 0 : a + 1, 0, 0.0});
            } else {
                offsets_[a] = f.saved;
                stack_.pop_back();
            }
        } else {
            offsets_[a] = f.saved;
            stack_.pop_back();
        }
    }
    // Results follow the sector order but leave out empty sectors, so a result index is not a
    // sector number; GetSectorPoint keeps that link.
    for (int32_t j = 0; j < sectors; ++j) {
        const int32_t point = sectorPoints_[j];
        if (point >= 0 && std::find(results_.begin(), results_.end(), point) == results_.end())
            AddResult(point);
    }
    return sectors;
}

void HLKDVectorTree::AddResult(int32_t column)
{
    results_.push_back(column);
}

HLArray<int> HLKDVectorTree::GetResults() const
{
    const int32_t n = GetResultCount();
    HLArray<int> out(n);
    for (int32_t i = 0; i < n; ++i)
        out[i] = results_[i];
    return out;
}

int32_t HLKDVectorTree::GetResult(int32_t i) const
{
    if (i < 0 || i >= GetResultCount())
        RaiseArrayIndexError();
    return results_[static_cast<size_t>(i)];
}

// Gives -1 for a sector in which no point was found.
int32_t HLKDVectorTree::GetSectorPoint(int32_t sector) const
{
    if (sector < 0 || sector >= static_cast<int32_t>(sectorPoints_.size()))
        RaiseArrayIndexError();
    return sectorPoints_[static_cast<size_t>(sector)];
}

// The distance is squared, unlike the one from GetStatistics, and is -1 for an empty sector.
double HLKDVectorTree::GetSectorDistance(int32_t sector) const
{
    if (sector < 0 || sector >= static_cast<int32_t>(sectorDistances_.size()))
        RaiseArrayIndexError();
    return sectorDistances_[static_cast<size_t>(sector)];
}

// Null pointers skip a value. Only NearestQuery lowers bestDistance_, so after any other query the
// distance is the root of DBL_MAX.
void HLKDVectorTree::GetStatistics(int32_t* pointCount, int32_t* visitCount, double* distance) const
{
    if (pointCount)
        *pointCount = points_.GetWidth();
    if (visitCount)
        *visitCount = visits_;
    if (distance)
        *distance = std::sqrt(bestDistance_);
}
