/*
 * Build picks a starting simplex, then repeatedly drops the points already covered, chooses one of
 * the rest and lets AddPoint cone it to the boundary facets it sees. Containment and visibility
 * are both read from barycentric weights, which each simplex derives from its stored edge inverse.
 * Simplices refer to each other and to points by index, so the point matrix has to be in place
 * before any are added, and their order must not change afterwards. The hull queries at the end
 * read nothing but vertex lists and neighbour links: a facet without a neighbour is surface.
 */
#include "HLMath/HLTriangulation.h"

#include <algorithm>
#include <vector>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kHLTriangulationSource = "Source/HLMath/HLMathTools";
constexpr const char* kArraySource = "Source/HLData/HLArray";
// Compared with barycentric weights, not with lengths, so the slack in space grows with the size
// of the simplex.
constexpr double kDefaultTolerance = 0.0001;

}  // namespace

HLSimplex::HLSimplex(const HLArray<int>& vertexIndices, const HLMatrix& points)
{
    SetVertices(vertexIndices, points);
}

void HLSimplex::SetVertices(const HLArray<int>& vertexIndices, const HLMatrix& points)
{
    vertices = vertexIndices;
    // Copied arrays share their storage; without this the sort below would reorder the caller's
    // list too.
    vertices.MakeUnique();
    HLSortArrayClass<int> sorter(&vertices);
    sorter.QuickSort();
    Update(points);
}

void HLSimplex::Update(const HLMatrix& points)
{
    const int32_t k = vertices.GetCount();
    basePoint = points.GetCol(vertices.GetAt(k - 1));
    const int32_t n = points.GetHeight();
    // A single vertex has no edges. The inverse stays empty, and the weight functions then skip
    // their loops and give that vertex weight 1.
    if (k < 2 || n < 1) {
        edgeInverse = HLMatrix();
        return;
    }
    HLMatrix edges(n, k - 1);
    for (int32_t c = 0; c < k - 1; ++c) {
        const int32_t column = vertices.GetAt(c);
        // The reads below are unchecked, so a bad vertex index has to be caught here.
        if (column < 0 || column >= points.GetWidth())
            HLRaise(IndexError, nullptr, kArraySource, 358);
        for (int32_t i = 0; i < n; ++i)
            edges.GetRef(i, c) = points.GetUnchecked(i, column) - basePoint.GetUnchecked(i);
    }
    // With n + 1 independent vertices this is the ordinary inverse. With fewer, the weights
    // describe the projection of a point onto the simplex's affine hull.
    edgeInverse = PseudoInverse(edges, 1e-6);
}

void HLSimplex::Barycentric(const double* p, int64_t stride, double* weights) const
{
    // Vertices (0, 0), (1, 0), (0, 1) in index order make (0, 1) the base point. For p = (0.25,
    // 0.25) the loop yields 0.5 and 0.25, and the last vertex gets the remaining 0.25.
    const int32_t k = vertices.GetCount(), n = basePoint.GetDim();
    double sum = 0;
    for (int32_t i = 0; i < k - 1; ++i) {
        const double* row = edgeInverse.GetUncheckedPtr(i, 0);
        double w = 0;
        for (int32_t j = 0; j < n; ++j)
            w += row[j] * (p[j * stride] - basePoint.GetUnchecked(j));
        weights[i] = w;
        sum += w;
    }
    if (k > 0)
        weights[k - 1] = 1 - sum;
}

double HLSimplex::SmallestWeight(const double* p, int64_t stride) const
{
    // Repeats the arithmetic of Barycentric without a weight buffer, since the searches over many
    // simplices need the minimum alone.
    const int32_t k = vertices.GetCount(), n = basePoint.GetDim();
    double sum = 0, smallest = 0;
    for (int32_t i = 0; i < k - 1; ++i) {
        const double* row = edgeInverse.GetUncheckedPtr(i, 0);
        double w = 0;
        for (int32_t j = 0; j < n; ++j)
            w += row[j] * (p[j * stride] - basePoint.GetUnchecked(j));
        // The first weight replaces the initial 0; otherwise the minimum could never be positive.
        smallest = i == 0 ? w : std::min(smallest, w);
        sum += w;
    }
    return k > 1 ? std::min(smallest, 1 - sum) : 1 - sum;
}

HLVector HLSimplex::Barycentric(const HLVector& p) const
{
    if (p.GetDim() != basePoint.GetDim())
        HLRaise(DimMismatch, nullptr, kHLTriangulationSource, 2012);
    // The call below writes every element, the last one included, so no initial fill is needed.
    HLVector weights(vertices.GetCount(), 0, HLVector::Uninitialized());
    Barycentric(p.GetData(), 1, weights.GetData());
    return weights;
}

void HLSimplex::SetNeighbour(int32_t position, int32_t simplex)
{
    // The list is allocated at the first real link. Storing -1 in an empty list changes nothing,
    // because empty already means no neighbour.
    if (neighbours.IsEmpty()) {
        if (simplex == -1)
            return;
        neighbours = HLArray<int>(vertices.GetCount());
        neighbours.Fill(-1);
    }
    neighbours.ElementAt(position) = simplex;
}

int32_t HLSimplex::GetNeighbour(int32_t position) const
{
    // This also answers for a simplex whose list was never allocated, which makes all its facets
    // boundary facets.
    if (position < 0 || position >= neighbours.GetCount())
        return -1;
    return neighbours.GetAt(position);
}

HLTriangulation::HLTriangulation() : tolerance(kDefaultTolerance)
{
    simplices.SetGrowthStep(10000);
}

HLArray<int> HLTriangulation::InitialSimplex(const HLMatrix& pointSet, const HLArray<int>& candidates) const
{
    const int32_t n = pointSet.GetHeight(), count = candidates.GetCount();
    HLArray<int> result(n + 1);
    // The filler -1 keeps unset slots from matching a candidate in the IndexOf test below.
    result.Fill(-1);
    for (int32_t b = 0; b <= n; ++b) {
        // The projection onto the affine hull of the points chosen so far, as a least-squares
        // solution through one pseudo-inverse for all candidates.
        HLVector last;
        HLMatrix edges, edgeInverse;
        // The first two picks use coordinate sums. From the third on, the last chosen point is the
        // origin and the columns of edges lead from it to the earlier ones.
        if (b >= 2) {
            last = pointSet.GetCol(result.GetAt(b - 1));
            edges = HLMatrix(n, b - 1);
            for (int32_t c = 0; c < b - 1; ++c) {
                const int32_t column = result.GetAt(c);
                for (int32_t i = 0; i < n; ++i)
                    edges.GetRef(i, c) = pointSet.Get(i, column) - last.GetUnchecked(i);
            }
            edgeInverse = PseudoInverse(edges, 1e-6);
        }
        int32_t best = -1;
        double bestScore = 0;
        for (int32_t ci = 0; ci < count; ++ci) {
            const int32_t index = candidates.GetAt(ci);
            if (result.IndexOf(index) >= 0)
                continue;
            const HLVector p = pointSet.GetCol(index);
            double score;
            if (b == 0) {
                score = -p.Sum();
            } else if (b == 1) {
                score = p.Sum();
            } else {
                // Squared distance is enough for ranking. With (0, 0) and (4, 4) chosen, (4, 0)
                // has its foot at (2, 2) and scores 8, while (1, 2) has its foot at (1.5, 1.5) and
                // scores 0.5, so (4, 0) is taken.
                const HLVector foot = edges * (edgeInverse * (p - last)) + last;
                score = p.SquareDistance(foot);
            }
            // The test on best accepts the first candidate even with a negative score; the strict
            // comparison keeps the earlier candidate on a tie.
            if (best < 0 || score > bestScore) {
                best = index;
                bestScore = score;
            }
        }
        // Reached when there are fewer than n + 1 distinct candidates.
        if (best < 0)
            HLRaise(IndexError, nullptr, kArraySource, 358);
        result.ElementAt(b) = best;
    }
    return result;
}

void HLTriangulation::Build(const HLMatrix& pointSet)
{
    // Clear drops the simplices but not the tolerance, so a value set before Build stays in force.
    Clear();
    points = pointSet;
    const int32_t width = points.GetWidth();
    HLArray<int> initial = InitialSimplex(points, [width] {
        HLArray<int> all(width);
        for (int32_t i = 0; i < width; ++i)
            all.ElementAt(i) = i;
        return all;
    }());
    std::vector<char> taken(static_cast<size_t>(width), 0);
    for (int32_t i = 0; i < initial.GetCount(); ++i)
        taken[static_cast<size_t>(initial.GetAt(i))] = 1;
    HLArray<int> remaining;
    remaining.SetCount(width - initial.GetCount());
    for (int32_t i = 0, r = 0; i < width; ++i)
        if (!taken[static_cast<size_t>(i)])
            remaining.ElementAt(r++) = i;
    Append(HLSimplex(initial, points));

    int32_t last = 0;
    for (;;) {
        // Only the simplices added since the previous pass can contain a remaining point.
        HLArray<int> outside;
        outside.SetCount(remaining.GetCount());
        int32_t kept = 0;
        for (int32_t r = 0; r < remaining.GetCount(); ++r) {
            const int32_t index = remaining.GetAt(r);
            // A point covered by a simplex is dropped for good, which holds because simplices are
            // never removed. The others move to the front in their old order.
            if (LocateColumn(index, last, -1) < 0)
                outside.ElementAt(kept++) = index;
        }
        outside.SetCount(kept);
        remaining = outside;
        // Taken before AddPoint runs, so the next pass starts at the first simplex that call
        // appends.
        last = GetSimplexCount();
        if (remaining.IsEmpty())
            return;
        // The result is a position in remaining, not a point index, hence the lookup for AddPoint.
        // Each round removes one point, so the loop ends.
        const int32_t position = FarthestOutsideCandidate(remaining);
        if (position < 0)
            return;
        AddPoint(remaining.GetAt(position));
        remaining.RemoveAt(position);
    }
}

void HLTriangulation::AddPoint(int32_t pointIndex)
{
    if (pointIndex < 0)
        return;
    if (pointIndex >= points.GetWidth())
        HLRaise(IndexError, nullptr, kArraySource, 358);
    // Fixes the range to the simplices that existed on entry; the cones appended below are not
    // examined themselves.
    const int32_t before = GetSimplexCount();
    const double* p = points.GetUncheckedPtr(0, pointIndex);
    const int64_t stride = points.GetWidth();
    std::vector<double> weights;
    for (int32_t i = 0; i < before; ++i) {
        // A copy: the links made below change the stored simplex, not the facets examined here.
        const HLSimplex s = simplices.GetAt(i);
        const int32_t k = s.GetVertexCount();
        weights.resize(static_cast<size_t>(k));
        s.Barycentric(p, stride, weights.data());
        for (int32_t j = 0; j < k; ++j) {
            // Facet j lies opposite vertex j, so a clearly negative weight j means that the point
            // is beyond that facet. A facet with a neighbour is interior and gets no cone.
            if (!(weights[static_cast<size_t>(j)] < -tolerance) || !s.IsBoundaryFacet(j))
                continue;
            HLArray<int> cone = s.vertices;
            // Replacing the opposite vertex leaves the facet plus the new point. For vertices 2,
            // 5, 9 with j = 1 and point 12 the list becomes 2, 12, 9, which the constructor sorts
            // to 2, 9, 12.
            cone.ElementAt(j) = pointIndex;
            Append(HLSimplex(cone, points));
            const int32_t m = GetSimplexCount() - 1;
            // The facet shared with simplex i stops being boundary here. For a point not used
            // before, the cone's other facets all contain that point, so their partners can only
            // be cones from this same call.
            LinkNeighbours(i, m);
            for (int32_t t = before; t < m; ++t)
                LinkNeighbours(t, m);
        }
    }
}

bool HLTriangulation::LinkNeighbours(int32_t a, int32_t b)
{
    const HLArray<int>& va = simplices.GetAt(a).vertices;
    const HLArray<int>& vb = simplices.GetAt(b).vertices;
    const int32_t k = va.GetCount();
    if (vb.GetCount() != k)
        return false;
    const int* x = va.GetConstData();
    const int* y = vb.GetConstData();
    int32_t ia = -1, ib = -1;
    // Finds the one vertex each list has alone. Lists 2, 5, 9 and 5, 9, 12 give ia = 0 for the 2
    // and ib = 2 for the 12. The lookup of direct neighbours relies on ascending order.
    for (int32_t i = 0; i < k; ++i) {
        if (x[i] == y[i])
            continue;
        // Sorted lists that differ in one element are shifted by at most one position.
        if ((i == 0 || x[i] != y[i - 1]) && (i + 1 >= k || x[i] != y[i + 1])) {
            if (ia >= 0)
                return false;
            ia = i;
        }
        if ((i == 0 || y[i] != x[i - 1]) && (i + 1 >= k || y[i] != x[i + 1])) {
            if (ib >= 0)
                return false;
            ib = i;
        }
    }
    // Identical lists return true without writing a link.
    if (ia < 0 && ib < 0)
        return true;
    if (ia < 0 || ib < 0)
        return false;
    // The odd vertex lies opposite the shared facet, so its position is also the facet's slot in
    // the neighbour list.
    simplices.ElementAt(a).SetNeighbour(ia, b);
    simplices.ElementAt(b).SetNeighbour(ib, a);
    return true;
}

int32_t HLTriangulation::Locate(const HLVector& p, int32_t first, int32_t last) const
{
    if (p.GetDim() != points.GetHeight())
        HLRaise(DimMismatch, nullptr, kHLTriangulationSource, 2106);
    const int32_t count = GetSimplexCount();
    if (first < 0)
        first = 0;
    if (last < 0 || last >= count)
        last = count - 1;
    // A point on a shared facet is reported for the lower index. Without simplices, last is -1 and
    // the loop does not run.
    for (int32_t i = first; i <= last; ++i)
        if (simplices.GetAt(i).SmallestWeight(p.GetData(), 1) >= -tolerance)
            return i;
    return -1;
}

int32_t HLTriangulation::LocateColumn(int32_t column, int32_t first, int32_t last) const
{
    if (column < 0 || column >= points.GetWidth())
        HLRaise(IndexError, nullptr, kArraySource, 358);
    const int32_t count = GetSimplexCount();
    if (first < 0)
        first = 0;
    if (last < 0 || last >= count)
        last = count - 1;
    // Reads the column in place with the matrix width as stride, which spares Build a vector copy
    // per point.
    const double* p = points.GetUncheckedPtr(0, column);
    const int64_t stride = points.GetWidth();
    for (int32_t i = first; i <= last; ++i)
        if (simplices.GetAt(i).SmallestWeight(p, stride) >= -tolerance)
            return i;
    return -1;
}

int32_t HLTriangulation::FarthestOutsideCandidate(const HLArray<int>& candidates) const
{
    const int32_t count = candidates.GetCount();
    if (count < 1)
        return -1;
    const int32_t first = candidates.GetAt(0);
    if (first < 0 || first >= points.GetWidth())
        HLRaise(IndexError, nullptr, kArraySource, 358);
    const int64_t stride = points.GetWidth();
    // The first simplex with a boundary facet that the first candidate sees.
    std::vector<double> weights;
    // The first candidate alone decides which simplex serves as the yardstick; all candidates are
    // then measured against that one.
    int32_t seen = -1;
    for (int32_t i = 0; i < GetSimplexCount() && seen < 0; ++i) {
        const HLSimplex& s = simplices.GetAt(i);
        const int32_t k = s.GetVertexCount();
        weights.resize(static_cast<size_t>(k));
        s.Barycentric(points.GetUncheckedPtr(0, first), stride, weights.data());
        for (int32_t j = 0; j < k; ++j)
            if (weights[static_cast<size_t>(j)] < -tolerance && s.IsBoundaryFacet(j)) {
                seen = i;
                break;
            }
    }
    if (seen < 0)
        return -1;
    const HLSimplex& s = simplices.GetAt(seen);
    int32_t best = -1;
    double farthest = 0;
    for (int32_t c = 0; c < count; ++c) {
        const int32_t index = candidates.GetAt(c);
        if (index < 0 || index >= points.GetWidth())
            HLRaise(IndexError, nullptr, kArraySource, 358);
        // The negated smallest weight grows as a point moves outward past a facet. It is relative
        // to this simplex's size and is zero or negative for points inside it.
        const double beyond = -s.SmallestWeight(points.GetUncheckedPtr(0, index), stride);
        if (best < 0 || beyond > farthest) {
            best = c;
            farthest = beyond;
        }
    }
    return farthest < tolerance ? -1 : best;
}

HLArray<int> HLTriangulation::HullVertices() const
{
    HLArray<int> result;
    std::vector<char> found;
    for (int32_t i = 0; i < GetSimplexCount(); ++i) {
        const HLSimplex& s = simplices.GetAt(i);
        const int32_t k = s.GetVertexCount();
        // Segments and single points are skipped, so a one-dimensional triangulation yields an
        // empty list.
        if (k < 3)
            continue;
        for (int32_t j = 0; j < k; ++j) {
            if (!s.IsBoundaryFacet(j))
                continue;
            // Visits the facet's vertices, that is all but j: for k = 4 and j = 2 the positions
            // are 3, 0, 1.
            for (int32_t o = 1; o < k; ++o) {
                const int32_t v = s.vertices.GetAt((j + o) % k);
                // A negative index has no slot in the flag array, so duplicates are found by
                // searching the result.
                if (v < 0) {
                    if (result.IndexOf(v) < 0)
                        result.Add(v);
                    continue;
                }
                if (static_cast<size_t>(v) >= found.size())
                    found.resize(static_cast<size_t>(v) + 1, 0);
                if (!found[static_cast<size_t>(v)]) {
                    found[static_cast<size_t>(v)] = 1;
                    result.Add(v);
                }
            }
        }
    }
    return result;
}

HLArray<HLEdge> HLTriangulation::BoundaryEdges() const
{
    HLEdgeList list;
    for (int32_t i = 0; i < GetSimplexCount(); ++i) {
        const HLSimplex& s = simplices.GetAt(i);
        const int32_t k = s.GetVertexCount();
        if (k <= 2)
            continue;
        for (int32_t j = 0; j < k; ++j) {
            if (!s.IsBoundaryFacet(j))
                continue;
            // The pairs that avoid vertex j are the facet's edges: one for a triangle, three for a
            // tetrahedron. Neighbouring facets offer the same edge more than once. As the vertices
            // are sorted, each edge is passed with its lower index first.
            for (int32_t a = 0; a < k; ++a)
                for (int32_t b = a + 1; b < k; ++b)
                    if (a != j && b != j)
                        list.Insert(HLEdge(s.vertices.GetAt(a), s.vertices.GetAt(b)), false);
        }
    }
    return list.GetEdges();
}
