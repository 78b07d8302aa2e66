/*
 * Evaluates and inverts two families of tone curves and evens out the gaps between sample
 * positions. The Bezier code keeps its shape in unit coordinates: a setter reduces the request to
 * two control points and two end directions, and a lookup solves a cubic for the parameter and
 * evaluates the other coordinate there. Segments wrap these steps in a scaling to and from their
 * box. The rational curve holds a single factor and needs no solver. The spacing functions sort a
 * copy and rebuild its interior positions.
 */
#include "HLColor/HLCurveHelpers.h"

#include <algorithm>
#include <cmath>

#include "HLMath/HLSolvers.h"
#include "HLMath/HLSortClasses.h"

namespace HLCurveHelpersLocal {

HLVector Pair(double x, double y)
{
    return HLVector(2, 0, x, y);
}

// A direction scaled so that its component of larger magnitude is +1; (1, 1) for a zero vector.
HLVector Direction(double x, double y)
{
    // Dividing by the signed component can also turn the direction round: (-0.5, -0.25), from a
    // second control point at (0.5, 0.75), becomes (1, 0.5), so parameters above 1 lead onwards
    // from (1, 1).
    if (std::fabs(y) < std::fabs(x))
        return Pair(1, y / x);
    // Here |x| <= |y|, so a zero y means both are zero and the division below would be 0 / 0.
    if (y == 0)
        return Pair(1, 1);
    return Pair(x / y, 1);
}

HLVector SortedCopy(const HLVector& positions)
{
    HLVector v = positions;
    HLSortVector sorter(&v);
    sorter.Sort();
    return v;
}

// Needs at least two positions, since the first gap seeds both results.
void GapRange(const HLVector& v, double& gmin, double& gmax)
{
    int32_t n = v.GetDim() - 1;
    gmin = gmax = v.At(1) - v.At(0);
    for (int32_t i = 1; i < n; ++i) {
        double g = v.At(i + 1) - v.At(i);
        gmin = std::min(gmin, g);
        gmax = std::max(gmax, g);
    }
}

void EvenSpacing(HLVector& v)
{
    int32_t n = v.GetDim() - 1;
    double step = (v.At(n) - v.At(0)) / n;
    for (int32_t i = 1; i < n; ++i)
        v[i] = v.At(i - 1) + step;
}

// Halves the index range, keeping the middle position within the gap limits seen from both
// ends, then works on the two halves.
void LimitRange(HLVector& v, int32_t s, int32_t e, double low, double high)
{
    // The left half is handled by recursion and the right half by the loop; both treat the new
    // middle position as a fixed end.
    while (s + 1 < e) {
        int32_t m = (s + e) / 2;
        double x = v.At(m);
        // Where the limits conflict, the later clamp wins. With positions 0, 0.1, 1 and limits 0.2
        // and 0.7, the middle rises to 0.2 for the lower limit, then to 0.3 because the gap to 1
        // may not exceed 0.7.
        x = std::max(x, v.At(s) + (m - s) * low);
        x = std::min(x, v.At(s) + (m - s) * high);
        x = std::min(x, v.At(e) - (e - m) * low);
        x = std::max(x, v.At(e) - (e - m) * high);
        v[m] = x;
        LimitRange(v, s, m, low, high);
        s = m;
    }
}

}  // namespace HLCurveHelpersLocal

HLUnitBezierCurve::HLUnitBezierCurve() = default;

HLUnitBezierCurve::HLUnitBezierCurve(const HLVector& p1, const HLVector& p2)
{
    SetControlPoints(p1, p2);
}

HLUnitBezierCurve::HLUnitBezierCurve(double startSlope, double endSlope, double knee)
{
    SetShape(startSlope, endSlope, knee);
}

HLUnitBezierCurve::~HLUnitBezierCurve() = default;

void HLUnitBezierCurve::SetControlPoints(const HLVector& p1, const HLVector& p2)
{
    HLVector d0 = HLCurveHelpersLocal::Direction(p1.Get(0), p1.Get(1));
    HLVector d1 = HLCurveHelpersLocal::Direction(p2.Get(0) - 1, p2.Get(1) - 1);
    p1_ = p1;
    p2_ = p2;
    d0_ = d0;
    d1_ = d1;
}

void HLUnitBezierCurve::SetShape(double a, double b, double c)
{
    // The larger coordinate is the knee, so a steep slope cannot push the point out of the square:
    // slope 2 with knee 0.5 gives (0.25, 0.5), not (0.5, 1).
    HLVector p1 = a <= 1 ? HLCurveHelpersLocal::Pair(c, a * c) : HLCurveHelpersLocal::Pair(c / a, c);
    HLVector p2 = b <= 1 ? HLCurveHelpersLocal::Pair(c, 1 - b * (1 - c))
                         : HLCurveHelpersLocal::Pair(1 - (1 - c) / b, c);
    SetControlPoints(p1, p2);
}

HLVector HLUnitBezierCurve::Point(double t) const
{
    return HLCurveHelpersLocal::Pair(Component(t, 0), Component(t, 1));
}

double HLUnitBezierCurve::Component(double t, int32_t axis) const
{
    // Outside 0..1 the parameter counts steps along the end direction, not Bezier time; ParamOf
    // inverts it with the same directions.
    if (t <= 0)
        return t * d0_.Get(axis);
    if (t >= 1)
        return 1 + (t - 1) * d1_.Get(axis);
    double u = 1 - t;
    return 3 * t * u * u * p1_.Get(axis) + 3 * t * t * u * p2_.Get(axis) + t * t * t;
}

double HLUnitBezierCurve::ParamOf(double v, int32_t axis) const
{
    if (v <= 0) {
        double d = d0_.Get(axis);
        // With a zero component the coordinate does not change along this tangent, so the end
        // parameter itself is returned.
        return d == 0 ? 0 : v / d;
    }
    if (v >= 1) {
        double d = d1_.Get(axis);
        return d == 0 ? 1 : 1 + (v - 1) / d;
    }
    double p1 = p1_.Get(axis);
    double p2 = p2_.Get(axis);
    double roots[3];
    // Component expanded into powers of t and set equal to v. Control values of 1/3 and 2/3 make
    // the cubic and square terms vanish, leaving t = v.
    int32_t n = SolveCubic(3 * p1 - 3 * p2 + 1, 3 * p2 - 6 * p1, 3 * p1, -v, &roots[0], &roots[1], &roots[2]);
    if (n < 1)
        return 0;
    double t = roots[0];
    for (int32_t i = 1; i < n; ++i) {
        // A root inside 0..1 is at most 0.5 away from the middle and so beats those outside; the
        // final clamp absorbs rounding.
        if (std::fabs(roots[i] - 0.5) < std::fabs(t - 0.5))
            t = roots[i];
    }
    return std::clamp(t, 0.0, 1.0);
}

HLBezierSegment::HLBezierSegment() = default;

HLBezierSegment::HLBezierSegment(const HLVector& start, const HLVector& end, const HLVector& c1, const HLVector& c2)
{
    SetPoints(start, end, c1, c2);
}

HLBezierSegment::HLBezierSegment(const HLVector& start, const HLVector& end, double startSlope, double endSlope,
                                 double knee)
{
    SetShape(start, end, startSlope, endSlope, knee);
}

HLBezierSegment::HLBezierSegment(double x0, double y0, double x1, double y1, double startSlope, double endSlope,
                                 double knee)
{
    SetShape(x0, y0, x1, y1, startSlope, endSlope, knee);
}

HLBezierSegment::~HLBezierSegment() = default;

void HLBezierSegment::SetPoints(const HLVector& start, const HLVector& end, const HLVector& c1, const HLVector& c2)
{
    double dx = end.Get(0) - start.Get(0);
    double dy = end.Get(1) - start.Get(1);
    auto unit = [&](const HLVector& c) {
        double x = c.Get(0) - start.Get(0);
        double y = c.Get(1) - start.Get(1);
        // A box without width or height keeps the plain offset on that axis, avoiding a division
        // by zero. The stored control points are in unit coordinates, and the inherited getters
        // return them that way.
        return HLCurveHelpersLocal::Pair(dx != 0 ? x / dx : x, dy != 0 ? y / dy : y);
    };
    HLVector u1 = unit(c1);
    HLVector u2 = unit(c2);
    start_ = HLCurveHelpersLocal::Pair(start.Get(0), start.Get(1));
    end_ = HLCurveHelpersLocal::Pair(end.Get(0), end.Get(1));
    SetControlPoints(u1, u2);
}

void HLBezierSegment::SetShape(const HLVector& start, const HLVector& end, double a, double b, double c)
{
    SetShape(start.Get(0), start.Get(1), end.Get(0), end.Get(1), a, b, c);
}

void HLBezierSegment::SetShape(double x0, double y0, double x1, double y1, double a, double b, double c)
{
    start_ = HLCurveHelpersLocal::Pair(x0, y0);
    end_ = HLCurveHelpersLocal::Pair(x1, y1);
    double dx = x1 - x0;
    double dy = y1 - y0;
    // Turns absolute slopes into slopes of the unit square: from (0, 0) to (2, 1), the chord's
    // slope 0.5 becomes 1. The knee is a unit coordinate already.
    if (dy != 0) {
        a *= dx / dy;
        b *= dx / dy;
    }
    HLUnitBezierCurve::SetShape(a, b, c);
}

HLVector HLBezierSegment::Point(double t) const
{
    return HLCurveHelpersLocal::Pair(X(t), Y(t));
}

double HLBezierSegment::X(double t) const
{
    // The base class qualifier is required, as the plain name would call this method again without
    // end.
    return start_.Get(0) + (end_.Get(0) - start_.Get(0)) * HLUnitBezierCurve::X(t);
}

double HLBezierSegment::Y(double t) const
{
    return start_.Get(1) + (end_.Get(1) - start_.Get(1)) * HLUnitBezierCurve::Y(t);
}

double HLBezierSegment::ParamOfX(double x) const
{
    double d = end_.Get(0) - start_.Get(0);
    double u = x - start_.Get(0);
    return HLUnitBezierCurve::ParamOfX(d != 0 ? u / d : u);
}

double HLBezierSegment::ParamOfY(double y) const
{
    double d = end_.Get(1) - start_.Get(1);
    double u = y - start_.Get(1);
    return HLUnitBezierCurve::ParamOfY(d != 0 ? u / d : u);
}

// Redefined although the formula matches the base version, because that one is not virtual and is
// bound to the unit X and Y. A call through a base reference therefore works in unit coordinates.
double HLBezierSegment::YOfX(double x) const
{
    return Y(ParamOfX(x));
}

double HLBezierSegment::XOfY(double y) const
{
    return X(ParamOfY(y));
}

HLRationalCurve::HLRationalCurve(double x, double y) : k_(HLRationalFactorFromPoint(x, y)) {}

void HLRationalCurve::SetFromPoint(double x, double y)
{
    k_ = HLRationalFactorFromPoint(x, y);
}

double HLRationalCurve::Map(double x) const
{
    if (x <= 0)
        return k_ * x;
    if (x >= 1)
        return 1 + (x - 1) / k_;
    // For positive k the denominator lies between 1 and k, so it cannot reach zero. With k = 3, x
    // = 0.5 gives 1.5 / 2 = 0.75, and Unmap leads back to 0.5.
    return k_ * x / ((k_ - 1) * x + 1);
}

double HLRationalCurve::Unmap(double y) const
{
    if (y <= 0)
        return y / k_;
    if (y >= 1)
        return 1 + k_ * (y - 1);
    return y / (k_ + y * (1 - k_));
}

double HLRationalCurve::Gain(double x) const
{
    if (x <= 0)
        return k_;
    if (x >= 1)
        return (x + k_ - 1) / (x * k_);
    return k_ / ((k_ - 1) * x + 1);
}

double HLRationalCurve::DiagonalPointU(double s) const
{
    // The identity has u = v = s, and the formula below would divide by k - 1 = 0.
    if (k_ == 1)
        return s;
    // Putting v = 2s - u into the curve equation gives u * u + beta * u - 2s / (k - 1) = 0. For k
    // = 3 and s = 0.5, beta is 1 and u is about 0.366, with v about 0.634.
    double beta = (k_ + 1) / (k_ - 1) - 2 * s;
    double root = std::sqrt(beta * beta / 4 + 2 * s / (k_ - 1));
    // Of the two intersections of the line with the hyperbola, the one on the curve's own branch.
    return k_ > 1 ? root - beta / 2 : -root - beta / 2;
}

double HLRationalCurve::DiagonalPointV(double s) const
{
    return 2 * s - DiagonalPointU(s);
}

HLVector HLRationalCurve::DiagonalPoint(double s) const
{
    double u = DiagonalPointU(s);
    return HLCurveHelpersLocal::Pair(u, 2 * s - u);
}

double HLRationalFactorFromPoint(double x, double y)
{
    // Each case inverts the matching branch of Map, and all three give a positive factor: (0.5,
    // 0.75) gives 3, and (3, 2) gives 2.
    if (x > 0 && x < 1 && y > 0 && y < 1)
        return y * (x - 1) / (x * (y - 1));
    if (x < 0 && y < 0)
        return y / x;
    if (x > 1 && y > 1)
        return (x - 1) / (y - 1);
    return 1;
}

HLVector HLLimitSampleSpacing(const HLVector& positions, double minGap, double maxGap)
{
    if (positions.GetDim() < 2)
        return positions;
    HLVector v = HLCurveHelpersLocal::SortedCopy(positions);
    double gmin, gmax;
    HLCurveHelpersLocal::GapRange(v, gmin, gmax);
    if (gmax > gmin)
        HLCurveHelpersLocal::LimitRange(v, 0, v.GetDim() - 1, std::max(gmin, minGap), std::min(gmax, maxGap));
    else
        HLCurveHelpersLocal::EvenSpacing(v);
    return v;
}

HLVector HLRescaleSampleSpacing(const HLVector& positions, double minGap, double maxGap)
{
    HLVector v = HLCurveHelpersLocal::SortedCopy(positions);
    int32_t n = v.GetDim() - 1;
    if (n < 1)
        return v;
    double w = v.At(n) - v.At(0);
    if (w <= 0)
        return v;
    double gmin, gmax;
    HLCurveHelpersLocal::GapRange(v, gmin, gmax);
    if (!(gmax > gmin)) {
        HLCurveHelpersLocal::EvenSpacing(v);
        return v;
    }
    double span = gmax - gmin;
    double upper = std::min(maxGap, gmax);
    double lower = std::max(minGap, gmin);
    // Sum of the gaps' relative sizes p used in the loop. As the smallest gap has p = 0 and the
    // largest p = 1, both b and n - b are at least 1 and safe to divide by.
    double b = (w - n * gmin) / span;
    double h, i;
    // Smallest gaps become h and largest ones i, with h * (n - b) + i * b = w keeping the span.
    // Only one limit can be met exactly in general: gaps 1, 1, 4 with limits 1.5 and 3.5 would
    // need 6.5 of the available 6, so h stays 1.5 and i drops to 3.
    if (w >= lower * (n - b) + upper * b) {
        h = (w - upper * b) / (n - b);
        i = upper;
    } else {
        h = lower;
        i = (w - lower * (n - b)) / b;
    }
    // The old positions are still needed after v[j] has been overwritten, because the next gap is
    // measured from q.
    HLVector q = v;
    for (int32_t j = 1; j < n; ++j) {
        double p = (q.At(j) - q.At(j - 1) - gmin) / span;
        v[j] = v.At(j - 1) + (1 - p) * h + p * i;
    }
    return v;
}
