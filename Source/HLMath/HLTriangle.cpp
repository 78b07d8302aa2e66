/*
 * Set computes the pseudo-inverse of the two edge vectors that leave p0, and Weights multiplies it
 * with q - p0 to get barycentric weights. Project and ClosestPoint start from these weights, while
 * IntersectLine inverts a system of its own, because the direction is part of it. The vertices and
 * the inverse form one state: assigning p0, p1 or p2 directly leaves edgeInverse on the old edges,
 * so changes have to go through Set.
 */
#include "HLMath/HLTriangle.h"

#include <cmath>

#include "HLCore/HLError.h"
#include "HLCore/HLClamp.h"
#include "HLMath/HLSpline.h"

namespace {

constexpr const char* kHLTriangleSource = "Source/HLMath/HLMathTools";

// a + t (b - a), component by component.
HLVector Blend(const HLVector& a, const HLVector& b, double t)
{
    return (1 - t) * a + t * b;
}

}  // namespace

HLTriangle::HLTriangle(const HLVector& a, const HLVector& b, const HLVector& c)
{
    Set(a, b, c);
}

void HLTriangle::Set(const HLVector& a, const HLVector& b, const HLVector& c)
{
    const int32_t n = a.GetDim();
    if (b.GetDim() != n || c.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kHLTriangleSource, 1742);
    // The dimension check comes first, so mismatched input leaves the old triangle in place.
    edgeInverse = HLMatrix();
    if (n > 0) {
        HLMatrix edges(n, 2);
        for (int32_t i = 0; i < n; ++i) {
            edges.GetRef(i, 0) = b.GetUnchecked(i) - a.GetUnchecked(i);
            edges.GetRef(i, 1) = c.GetUnchecked(i) - a.GetUnchecked(i);
        }
        edgeInverse = PseudoInverse(edges, 1e-6);
    }
    p0 = a;
    p1 = b;
    p2 = c;
}

HLVector HLTriangle::GetVertex(int32_t i) const
{
    switch (i) {
    case 0:
        return p0;
    case 1:
        return p1;
    case 2:
        return p2;
    default:
        HLRaise(ArgErr, nullptr, kHLTriangleSource, 1770);
    }
}

void HLTriangle::Weights(const HLVector& q, double& u, double& v, double& w) const
{
    const int32_t n = p0.GetDim();
    if (q.GetDim() != n || edgeInverse.GetWidth() != n)
        HLRaise(DimMismatch, nullptr, kHLTriangleSource, 1781);
    u = 0;
    v = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = q.GetUnchecked(i) - p0.GetUnchecked(i);
        u += edgeInverse.GetUnchecked(0, i) * d;
        v += edgeInverse.GetUnchecked(1, i) * d;
    }
    // For p0 = (0, 0), p1 = (1, 0), p2 = (0, 1) and q = (0.25, 0.5) this gives u = 0.25, v = 0.5
    // and w = 0.25.
    w = 1 - u - v;
}

bool HLTriangle::Project(const HLVector& q, double* distance, HLVector* foot) const
{
    double u, v, w;
    Weights(q, u, v, w);
    if (distance || foot) {
        HLVector f = w * p0 + u * p1 + v * p2;
        if (distance)
            *distance = q.Distance(f);
        if (foot)
            *foot = f;
    }
    return u >= 0 && v >= 0 && w >= 0;
}

bool HLTriangle::IntersectLine(const HLVector& q, const HLVector& direction, HLVector* hit) const
{
    const int32_t n = p0.GetDim();
    if (q.GetDim() != n || direction.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kHLTriangleSource, 1812);
    // The unknowns are u, v and s in q - p0 = u (p1 - p0) + v (p2 - p0) + s direction, which makes
    // q - s direction the meeting point.
    HLMatrix system(n, 3);
    for (int32_t i = 0; i < n; ++i) {
        system.GetRef(i, 0) = p1.GetUnchecked(i) - p0.GetUnchecked(i);
        system.GetRef(i, 1) = p2.GetUnchecked(i) - p0.GetUnchecked(i);
        system.GetRef(i, 2) = direction.GetUnchecked(i);
    }
    HLMatrix inverse = Invert(system, false);
    if (inverse.IsEmpty()) {
        if (hit)
            *hit = HLVector();
        return false;
    }
    HLVector e = inverse * (q - p0);
    if (hit)
        *hit = q - e.GetUnchecked(2) * direction;
    // The sign of the third unknown is not tested, so hits on either side of q count.
    return e.GetUnchecked(0) >= 0 && e.GetUnchecked(1) >= 0 && e.GetUnchecked(0) + e.GetUnchecked(1) <= 1;
}

double HLTriangle::ClosestPoint(const HLVector& q, HLVector* closest) const
{
    double u, v, w;
    Weights(q, u, v, w);
    HLVector c;
    // A negative weight means that q projects beyond the edge opposite that weight's vertex. The
    // tests run in the order w, u, v and the first negative weight alone picks the edge; clamping
    // the line parameter keeps c between the edge's end points.
    if (w < 0)
        c = Blend(p1, p2, HLClamp(LineParameter(p1, p2, q), 0, 1));
    else if (u < 0)
        c = Blend(p0, p2, HLClamp(LineParameter(p0, p2, q), 0, 1));
    else if (v < 0)
        c = Blend(p0, p1, HLClamp(LineParameter(p0, p1, q), 0, 1));
    else
        c = w * p0 + u * p1 + v * p2;
    // Measured from q itself, so the height above the plane is included.
    const double d = q.Distance(c);
    if (closest)
        *closest = c;
    return d;
}
