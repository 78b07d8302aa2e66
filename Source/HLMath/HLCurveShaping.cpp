/*
 * Reshapes sampled curves by limiting values to intervals computed from their neighbours, and
 * moves a curve's peak to a given height. The bounds functions either set an interval or, with
 * first unset, narrow the one passed in, so that several curves can share one. The clamp functions
 * apply such an interval to a single value. SmoothCurve applies PredictionBounds to a whole curve
 * in passes of shrinking width, and SmoothRows does so for each row of a matrix.
 */
#include "HLMath/HLCurveShaping.h"

#include <algorithm>
#include <cmath>

#include "HLCore/HLClamp.h"

HLVector RaisePeak(const HLVector& curve, double target)
{
    HLVector result(curve);
    const int32_t n = curve.GetDim();
    if (n == 0)
        return result;
    int32_t m = 0;
    for (int32_t i = 1; i < n; ++i)
        if (curve.Get(i) > curve.Get(m))
            m = i;
    const double delta = target - curve.Get(m);
    if (delta == 0)
        return result;
    // The share falls linearly from 1 at the peak to 0 at both ends. The curve 0, 2, 4, 3, 1 with
    // target 6 has a difference of 2 and becomes 0, 3, 6, 4, 1. Neither division meets a zero: i <
    // m implies m > 0, and i > m implies m < n - 1.
    for (int32_t i = 0; i < n; ++i) {
        double share = 1;
        if (i < m)
            share = static_cast<double>(i) / m;
        else if (i > m)
            share = static_cast<double>(n - 1 - i) / (n - 1 - m);
        result[i] = curve.Get(i) + delta * share;
    }
    return result;
}

void MiddleValueBounds(double a, double b, double c, double d, double e, bool first, double& low, double& high)
{
    const double e2 = e * e;
    // The limits are the two solutions v of (v - b)(v - c) = e * e. For b = 0, c = 3, e = 2 the
    // root is 5 and the interval -1 to 4; with e = 0 it is just the span from b to c.
    const double r = std::sqrt((c - b) * (c - b) + 4 * e2);
    const double lower = (b + c - r) / 2, upper = (b + c + r) / 2;
    if (first) {
        low = lower;
        high = upper;
    } else {
        low = std::max(low, lower);
        high = std::min(high, upper);
    }
    // The slope from a to b tightens one side further: a rising one lifts the lower limit, a
    // falling one reduces the upper. With a = -8, b = 0, e = 2 the lower limit is at least -0.5.
    // Equal values are skipped, as they would divide by zero.
    if (b != a) {
        const double bound = b - e2 / (b - a);
        if (b > a)
            low = std::max(low, bound);
        else
            high = std::min(high, bound);
    }
    if (c != d) {
        const double bound = c + e2 / (d - c);
        if (c < d)
            high = std::min(high, bound);
        else
            low = std::max(low, bound);
    }
}

void MiddleValueBoundsVectors(HLVector& low, HLVector& high, const HLVector& a, const HLVector& b,
                              const HLVector& c, const HLVector& d, const HLVector& e)
{
    const bool first = low.GetDim() == 0 || high.GetDim() == 0;
    if (first) {
        // These copies only give the vectors their length; with first set, every element is
        // overwritten below.
        low = b;
        high = b;
    }
    for (int32_t i = 0; i < b.GetDim(); ++i) {
        double lo = low.Get(i), hi = high.Get(i);
        MiddleValueBounds(a.Get(i), b.Get(i), c.Get(i), d.Get(i), e.Get(i), first, lo, hi);
        low[i] = lo;
        high[i] = hi;
    }
}

double ClampMiddleValue(double a, double b, double x, double c, double d, double e)
{
    // Without a positive spread, half the gap between b and c is used, so b = 0 and c = 4 give e =
    // 2.
    if (e <= 0)
        e = std::fabs(b - c) / 2;
    double low = 0, high = 0;
    MiddleValueBounds(a, b, c, d, e, true, low, high);
    return HLClamp(x, low, high);
}

void PredictionBounds(double a, double b, double c, double d, bool first, double& low, double& high)
{
    // On a straight line all five agree: for 0, 1, 3, 4 around the middle each gives 2, so the
    // interval shrinks to that point. The more the neighbours bend, the wider it gets.
    const double p[5] = {(2 * c + a) / 3, (b + c) / 2, 2 * b - a, (2 * b + d) / 3, 2 * c - d};
    const double lo = *std::min_element(p, p + 5), hi = *std::max_element(p, p + 5);
    if (first) {
        low = lo;
        high = hi;
    } else {
        low = std::max(low, lo);
        high = std::min(high, hi);
    }
}

double ClampBetweenPredictions(double a, double b, double x, double c, double d)
{
    double low = 0, high = 0;
    PredictionBounds(a, b, c, d, true, low, high);
    return HLClamp(x, low, high);
}

HLVector SmoothCurve(const HLVector& curve)
{
    const int32_t n = curve.GetDim();
    HLVector result(curve);
    if (n < 3)
        return result;
    const double* v = curve.GetData();
    // Flat runs at both ends are left out of the smoothing. For a constant curve first ends at n -
    // 1 and last at 0, so no sample is touched.
    int32_t first = 0;
    while (first + 1 < n && v[first + 1] == v[first])
        ++first;
    int32_t last = n - 1;
    while (last > 0 && v[last - 1] == v[last])
        --last;
    // Counts how often rising turns to not rising or back, plus one; equal neighbours count as not
    // rising. The samples 0, 1, 0, 1 give 3.
    int32_t turns = 1;
    for (int32_t i = 2; i < n; ++i)
        turns += (v[i - 2] < v[i - 1]) != (v[i - 1] < v[i]);
    for (int32_t w = turns; w >= 1; --w) {
        // A pass reads the previous result and writes to a copy, so samples already changed do not
        // influence later ones in the same pass.
        HLVector next(result);
        const double* r = result.GetData();
        for (int32_t c = first + w; c + w <= last; ++c) {
            // Where the outer neighbour would lie beyond the curve, the inner one stands in for
            // it. The loop limits already keep c - w and c + w inside.
            const double y0 = c - 2 * w < 0 ? r[c - w] : r[c - 2 * w];
            const double y3 = c + 2 * w >= n ? r[c + w] : r[c + 2 * w];
            double low = 0, high = 0;
            PredictionBounds(y0, r[c - w], r[c + w], y3, true, low, high);
            next[c] = HLClamp(r[c], low, high);
        }
        result = next;
    }
    return result;
}

HLMatrix SmoothRows(const HLMatrix& matrix)
{
    HLMatrix result(matrix);
    if (matrix.GetWidth() < 3 || matrix.GetHeight() < 1)
        return result;
    for (int32_t row = 0; row < matrix.GetHeight(); ++row)
        result.SetRow(row, SmoothCurve(matrix.GetRow(row)));
    return result;
}
