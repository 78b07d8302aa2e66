#include "HLMath/HLHalfSpaceSet.h"

#include <cmath>
#include <limits>

#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLMathTools.h"

namespace {

constexpr const char* kHLHalfSpaceSetSource = "Source/HLMath/HLMathTools";
constexpr double kBoundaryTolerance = 1e-6;

// The index of the largest excess (the first of equal ones) and that excess. The normals' rows
// lie contiguously; the three-dimensional sets of the colour spaces read them as three streams.
int32_t LargestExcess(const HLHalfSpaceSet& set, const double* x, double* excess)
{
    const int32_t n = set.normals.GetHeight(), k = set.normals.GetWidth();
    const double* a = set.normals.GetData();
    const double* b = set.offsets.GetData();
    int32_t best = -1;
    double largest = -std::numeric_limits<double>::infinity();
    const auto take = [&](int32_t j, double r) {
        if (best < 0 || r > largest) {
            best = j;
            largest = r;
        }
    };
    if (n == 3) {
        const double x0 = x[0], x1 = x[1], x2 = x[2];
        const double *a0 = a, *a1 = a + k, *a2 = a + 2 * static_cast<int64_t>(k);
        for (int32_t j = 0; j < k; ++j) {
            double sum = 0;
            sum += x0 * a0[j];
            sum += x1 * a1[j];
            sum += x2 * a2[j];
            take(j, sum - b[j]);
        }
    } else {
        for (int32_t j = 0; j < k; ++j) {
            double sum = 0;
            for (int32_t i = 0; i < n; ++i)
                sum += x[i] * a[static_cast<int64_t>(i) * k + j];
            take(j, sum - b[j]);
        }
    }
    *excess = largest;
    return best;
}

void CheckPoint(const HLHalfSpaceSet& set, const HLVector& x, int32_t line)
{
    if (x.GetDim() != set.normals.GetHeight() || set.offsets.GetDim() != set.normals.GetWidth())
        HLRaise(DimMismatch, nullptr, kHLHalfSpaceSetSource, line);
}

}  // namespace

HLVector HLHalfSpaceSet::ConstraintValues(const HLVector& x) const
{
    return x * normals;
}

void HLHalfSpaceSet::Fit(const HLMatrix& points)
{
    normals.SetColorType(points.GetColorType());
    offsets = SupportValues(points);
}

HLVector HLHalfSpaceSet::SupportValues(const HLMatrix& points) const
{
    const int32_t n = normals.GetHeight(), k = normals.GetWidth(), m = points.GetWidth();
    if (points.GetHeight() != n && m > 0)
        HLRaise(DimMismatch, nullptr, kHLHalfSpaceSetSource, 1843);
    HLVector b(k, 0, HLVector::Uninitialized());
    for (int32_t j = 0; j < k; ++j) {
        double largest = -std::numeric_limits<double>::infinity();
        for (int32_t c = 0; c < m; ++c) {
            double sum = 0;
            for (int32_t i = 0; i < n; ++i)
                sum += points.GetUnchecked(i, c) * normals.GetUnchecked(i, j);
            if (c == 0 || sum > largest)
                largest = sum;
        }
        b.GetData()[j] = largest;
    }
    return b;
}

double HLHalfSpaceSet::MaxExcess(const HLVector& x) const
{
    CheckPoint(*this, x, 1861);
    double excess;
    LargestExcess(*this, x.GetData(), &excess);
    return excess;
}

HLVector HLHalfSpaceSet::MoveToBoundary(const HLVector& x) const
{
    CheckPoint(*this, x, 1870);
    const int32_t n = normals.GetHeight(), k = normals.GetWidth();
    HLVector y = x;
    y.Detach();
    double* p = y.GetData();
    for (int32_t pass = 0; pass < k; ++pass) {
        double r;
        const int32_t g = LargestExcess(*this, p, &r);
        if (std::fabs(r) <= kBoundaryTolerance)
            break;
        // The step divides by the normal's sum of absolute values, not its squared length.
        double s = 0;
        for (int32_t i = 0; i < n; ++i)
            s += std::fabs(normals.GetUnchecked(i, g));
        if (s > 0)
            for (int32_t i = 0; i < n; ++i)
                p[i] -= r / s * normals.GetUnchecked(i, g);
    }
    return y;
}

void AppendCubeSurfaceDirections(HLMatrix& matrix, int32_t n, int32_t steps)
{
    if (n < 1 || steps < 1)
        return;
    int64_t count = 1;
    for (int32_t i = 0; i < n; ++i) {
        count *= steps;
        if (count > HLMatrix::kMaxElements)
            HLRaise(ArgErr, nullptr, kHLHalfSpaceSetSource, 1896);
    }
    // Grid points off the surface are the interior ones, (steps - 2)^n of them.
    int64_t interior = 1;
    for (int32_t i = 0; i < n; ++i)
        interior *= steps > 2 ? steps - 2 : 0;
    if (steps == 1)
        interior = count;  // the single point has no defined coordinates: not on the surface
    const int64_t surface = count - interior;
    if (surface < 1)
        return;
    HLMatrix directions(n, static_cast<int32_t>(surface));
    int32_t column = 0;
    for (int32_t index = 0; index < count; ++index) {
        const HLVector v = GridIndexToVector(index, n, steps);
        bool onSurface = false;
        for (int32_t i = 0; i < n && !onSurface; ++i)
            onSurface = v.GetUnchecked(i) <= 0 || v.GetUnchecked(i) >= 1;
        if (!onSurface)
            continue;
        for (int32_t i = 0; i < n; ++i)
            directions.GetRef(i, column) = 2 * v.GetUnchecked(i) - 1;
        ++column;
    }
    matrix = ConcatColumns(matrix, directions);
}
