#include "HLMath/HLVectorGeometry.h"

#include <cmath>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kHLVectorGeometrySource = "Source/HLMath/HLMathTools";
// A walk that starts no farther than a few border lengths outside the square settles in a few
// folds; this many means the coordinates are beyond any meaningful walk.
constexpr int32_t kMaxFolds = 1000;

void HLVectorGeometryStore(double* out, double value)
{
    if (out)
        *out = value;
}

// Folds (x, y) into the unit square; false when it does not settle.
bool Fold(double& x, double& y)
{
    for (int32_t n = 0; n < kMaxFolds; ++n) {
        if (x < 0) {
            y = y < 0.5 ? y + std::fabs(x) : y - std::fabs(x);
            x = 0;
        } else if (x > 1) {
            y = y >= 0.5 ? y - (x - 1) : y + (x - 1);
            x = 1;
        } else if (y < 0) {
            x = x < 0.5 ? x + std::fabs(y) : x - std::fabs(y);
            y = 0;
        } else if (y > 1) {
            x = x >= 0.5 ? x - (y - 1) : x + (y - 1);
            y = 1;
        } else {
            return true;
        }
    }
    return false;
}

}  // namespace

void CartesianToPolar(double x, double y, double* radius, double* angle)
{
    HLVectorGeometryStore(radius, std::sqrt(x * x + y * y));
    HLVectorGeometryStore(angle, std::atan2(y, x));
}

void PolarToCartesian(double radius, double angle, double* x, double* y)
{
    HLVectorGeometryStore(x, radius * std::cos(angle));
    HLVectorGeometryStore(y, radius * std::sin(angle));
}

void CartesianToSpherical(double x, double y, double z, double* radius, double* azimuth, double* inclination)
{
    double r = std::sqrt(x * x + y * y + z * z);
    HLVectorGeometryStore(radius, r);
    HLVectorGeometryStore(azimuth, std::atan2(y, x));
    HLVectorGeometryStore(inclination, r == 0 ? 0 : std::acos(z / r));
}

void SphericalToCartesian(double radius, double azimuth, double inclination, double* x, double* y, double* z)
{
    double s = std::sin(inclination);
    HLVectorGeometryStore(x, radius * std::cos(azimuth) * s);
    HLVectorGeometryStore(y, radius * std::sin(azimuth) * s);
    HLVectorGeometryStore(z, radius * std::cos(inclination));
}

int32_t CounterClockwise(double x0, double y0, double x1, double y1, double x2, double y2)
{
    double dx1 = x1 - x0, dy1 = y1 - y0;
    double dx2 = x2 - x0, dy2 = y2 - y0;
    if (dx1 * dy2 > dy1 * dx2)
        return 1;
    if (dx1 * dy2 < dy1 * dx2)
        return -1;
    if (dx1 * dx2 < 0 || dy1 * dy2 < 0)
        return -1;
    if (dx2 * dx2 + dy2 * dy2 > dx1 * dx1 + dy1 * dy1)
        return 1;
    return 0;
}

double CosAngle(const HLVector& u, const HLVector& v)
{
    double dot = DotProduct(u, v);
    if (dot == 0)
        return 0;
    return dot / (u.Norm() * v.Norm());
}

bool InBox(const HLVector& v, const HLVector& low, const HLVector& high)
{
    for (int32_t i = 0, n = v.GetDim(); i < n; ++i) {
        double x = v.GetUnchecked(i);
        if (x < low.Get(i) || x > high.Get(i))
            return false;
    }
    return true;
}

double TriangleArea(const HLVector& p, const HLVector& a, const HLVector& b)
{
    HLVector u = a - p;
    HLVector w = b - p;
    double uw = DotProduct(u, w);
    double radicand = u.SquareSum() * w.SquareSum() - uw * uw;
    return radicand <= 0 ? 0 : 0.5 * std::sqrt(radicand);
}

HLVector ProjectOntoLine(const HLVector& a, const HLVector& b, const HLVector& p)
{
    HLVector d = b - a;
    double length = d.SquareSum();
    if (length == 0)
        return a;
    double t = DotProduct(p - a, d) / length;
    return a + t * d;
}

HLVector PerpendicularVector(const HLVector& v)
{
    HLVector best;
    double bestLength = -1;
    for (int32_t k = 0; k < 3; ++k) {
        HLVector axis(3);
        axis[k] = 1;
        HLVector c = CrossProduct(v, axis);
        double length = c.SquareSum();
        if (length > bestLength) {
            best = c;
            bestLength = length;
        }
    }
    return best;
}

HLVector MoveAlongSquareBorder(const HLVector& v, double a, double b)
{
    HLVector out = v;
    double v0 = v.Get(0), v1 = v.Get(1), v2 = v.Get(2);
    if (!std::isfinite(v0) || !std::isfinite(v1) || !std::isfinite(v2) || !std::isfinite(a) || !std::isfinite(b))
        return out;
    double da = std::fmod(a, 4.0);
    double db = std::fmod(b, 4.0);

    double x = v0 < v1 ? v0 - da : v0 + da;
    double y = v1;
    if (!Fold(x, y))
        return out;
    double p[3] = {x, y, v2};

    int32_t k = std::fabs(p[0] - 0.5) <= std::fabs(p[1] - 0.5) ? 1 : 0;
    x = p[2] < p[k] ? p[2] - db : p[2] + db;
    y = p[k];
    if (!Fold(x, y))
        return out;
    p[2] = x;
    p[k] = y;
    for (int32_t i = 0; i < 3; ++i)
        out[i] = p[i];
    return out;
}

HLVector LeastSquaresSolve(const HLMatrix& m, const HLVector& v)
{
    return PseudoInverse(m, 1e-6) * v;
}

HLMatrix CompleteOrthonormalBasis(const HLMatrix& m)
{
    int32_t n = m.GetHeight(), k = m.GetWidth();
    if (k > n)
        HLRaise(ArgErr, nullptr, kHLVectorGeometrySource, 1377);
    HLMatrix r(n, n);
    r.Fill(0);
    for (int32_t c = 0; c < k; ++c)
        for (int32_t i = 0; i < n; ++i)
            r.GetRef(i, c) = m.Get(i, c);
    HLMatrix candidates(n, n);
    for (int32_t c = k; c < n; ++c) {
        int32_t best = -1;
        double bestLength = 0;
        for (int32_t j = 0; j < n; ++j) {
            double length = 0;
            for (int32_t i = 0; i < n; ++i) {
                double w = i == j ? 1 : 0;
                for (int32_t q = 0; q < c; ++q)
                    w -= r.GetUnchecked(j, q) * r.GetUnchecked(i, q);
                candidates.GetRef(i, j) = w;
                length += w * w;
            }
            if (length > bestLength) {
                best = j;
                bestLength = length;
            }
        }
        // Without a candidate the column read fails with the matrix's index error.
        HLVector w = candidates.GetCol(best);
        r.SetCol(c, w / std::sqrt(bestLength));
    }
    return r;
}

HLVector Circumcenter(const HLMatrix& points, double* radius)
{
    int32_t n = points.GetHeight(), k = points.GetWidth();
    HLVectorGeometryStore(radius, 0);
    if (n < 1 || k < 1)
        return HLVector();
    HLVector p0 = points.GetCol(0);
    if (k == 1)
        return p0;
    if (k == 2) {
        HLVector mid = 0.5 * (p0 + points.GetCol(1));
        HLVectorGeometryStore(radius, mid.Distance(p0));
        return mid;
    }
    HLMatrix a(k - 1, n);
    HLVector rhs(k - 1);
    for (int32_t i = 1; i < k; ++i) {
        double square = 0;
        for (int32_t j = 0; j < n; ++j) {
            double d = points.GetUnchecked(j, i) - p0.GetUnchecked(j);
            a.GetRef(i - 1, j) = d;
            square += d * d;
        }
        rhs[i - 1] = square / 2;
    }
    HLVector centre = LeastSquaresSolve(a, rhs) + p0;
    HLVectorGeometryStore(radius, centre.Distance(p0));
    return centre;
}

HLVector ProjectOntoSimplex(const HLMatrix& vertices, const HLVector& p, bool* inside, HLVector* barycentric)
{
    int32_t n = vertices.GetHeight(), k = vertices.GetWidth();
    if (k < 2)
        HLRaise(ArgErr, nullptr, kHLVectorGeometrySource, 1326);
    HLVector last = vertices.GetCol(k - 1);
    HLMatrix e(n, k - 1);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < k - 1; ++j)
            e.GetRef(i, j) = vertices.GetUnchecked(i, j) - last.GetUnchecked(i);
    HLVector c = LeastSquaresSolve(e, p - last);
    double sum = c.Sum();
    if (inside)
        *inside = c.Min() >= 0 && sum <= 1;
    if (barycentric) {
        HLVector weights(k, 0, HLVector::Uninitialized());
        for (int32_t j = 0; j < k - 1; ++j)
            weights.GetData()[j] = c.GetUnchecked(j);
        weights.GetData()[k - 1] = 1 - sum;
        *barycentric = weights;
    }
    return e * c + last;
}
