/*
 * Evaluates ramps, segments and curves over the columns of a matrix, writing each result into the
 * caller's vector. The linear, square and smooth splines share one mapping from t to a segment and
 * a fraction, which also answers parameters at or beyond the ends; the Bezier and B-spline curves
 * do their own mapping. The Bezier curve must first receive control points, taken from the data by
 * smoothing or by an iterative fit, or set directly. B-spline evaluation uses a work buffer held
 * in the object, so one object cannot serve two evaluations at the same time.
 */
#include "HLMath/HLSpline.h"

#include <algorithm>
#include <cmath>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace {

constexpr const char* kHLSplineSource = "Source/HLMath/HLSpline";

// Gives out n values of the type in storage of its own; the values are then written in place.
double* PrepareOut(HLVector& out, int32_t n, HLColorType type)
{
    // Writing in place to storage shared with other vectors would change them too, so a vector of
    // the right size is detached first.
    if (out.GetDim() != n)
        out = HLVector(n, type, HLVector::Uninitialized{});
    else
        out.Detach();
    out.SetColorType(type);
    return out.GetData();
}

void CheckColumn(const HLMatrix& m, int32_t column);

void CopyColumn(HLVector& out, const HLMatrix& m, int32_t column)
{
    const int32_t h = m.GetHeight();
    // Checked before out is prepared, so a bad column leaves the caller's vector as it was.
    CheckColumn(m, column);
    double* o = PrepareOut(out, h, m.GetColorType());
    for (int32_t r = 0; r < h; ++r)
        o[r] = m.GetUnchecked(r, column);
}

// Raises the matrix's index error for a column that does not exist.
void CheckColumn(const HLMatrix& m, int32_t column)
{
    // As unsigned, a negative column becomes a huge number, so one comparison catches both ends of
    // the range.
    if (static_cast<uint32_t>(column) >= static_cast<uint32_t>(m.GetWidth()))
        (void)m.Get(0, column);
}

// The common parameter mapping of the point curves: false when t selects an end column (which
// is then in out), else the segment start i and fraction f.
bool Segment(HLVector& out, const HLMatrix& m, double t, int32_t& i, double& f)
{
    const int32_t n = m.GetWidth();
    if (t <= 0) {
        CopyColumn(out, m, 0);
        return false;
    }
    if (t >= 1) {
        CopyColumn(out, m, n - 1);
        return false;
    }
    if (n < 2)
        CheckColumn(m, 1);  // a single point has no segment
    // A NaN passes both end tests above, and converting it to an integer below would be undefined.
    if (std::isnan(t)) {
        // No segment to pick: the first one's formula carries the NaN into every value.
        i = 0;
        f = t;
        return true;
    }
    // With 5 columns and t = 0.6, s is 2.4, which gives segment 2 and fraction 0.4.
    const double s = t * (n - 1);
    i = static_cast<int32_t>(std::floor(s));
    f = s - i;
    // The product can round up to n - 1, whose segment would need a column past the last; the end
    // of the final segment is the same point.
    if (i > n - 2) {  // t within rounding of 1
        i = n - 2;
        f = 1;
    }
    return true;
}

// Column c of m as a pointer to its first row; rows are width apart.
struct Columns
{
    const double* data;
    int32_t width;
    double operator()(int32_t r, int32_t c) const { return data[static_cast<int64_t>(r) * width + c]; }
};

// Parameter s of the projection a + s (b - a) of column p onto the line through columns a, b;
// 0 when a = b (the projection is a itself).
double ProjectionParameter(const Columns& m, int32_t h, int32_t p, int32_t a, int32_t b)
{
    // The dot product of p - a with b - a over the squared length of b - a: for a = (0, 0), b =
    // (4, 0), p = (1, 3) this is 4 / 16 = 0.25.
    double num = 0, den = 0;
    for (int32_t r = 0; r < h; ++r) {
        const double d = m(r, b) - m(r, a);
        num += (m(r, p) - m(r, a)) * d;
        den += d * d;
    }
    return den == 0 ? 0 : num / den;
}

}  // namespace

HLLinearRampFunc::HLLinearRampFunc(double x0, double x1, double y0, double y1)
    : x0_(x0), x1_(x1), y0_(y0), y1_(y1)
{
    // Each y value moves with its x: the arguments 10, 0, 1, 5 become x0 = 0, x1 = 10, y0 = 5, y1
    // = 1.
    if (x0_ > x1_) {
        std::swap(x0_, x1_);
        std::swap(y0_, y1_);
    }
}

double HLLinearRampFunc::Evaluate(double x)
{
    if (x < x0_)
        return y0_;
    if (x > x1_)
        return y1_;
    return LinearInterpolate(x0_, y0_, x1_, y1_, x);
}

HLInterpolateVectorFunc::HLInterpolateVectorFunc(const HLVector& a, const HLVector& b) : a_(a), b_(b)
{
}

// The dimensions are not compared here; a mismatch raises DimMismatch at the next Evaluate.
void HLInterpolateVectorFunc::SetEnds(const HLVector& a, const HLVector& b)
{
    a_ = a;
    b_ = b;
}

void HLInterpolateVectorFunc::Evaluate(HLVector& out, double t)
{
    const int32_t n = a_.GetDim();
    if (b_.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kHLSplineSource, 112);
    const double* a = a_.GetData();
    const double* b = b_.GetData();
    // out may be one of the ends: read both before writing.
    if (&out == &a_ || &out == &b_) {
        // The local result is neither end, so the nested call takes the direct path and the
        // recursion stops after one level.
        HLVector result;
        Evaluate(result, t);
        out = result;
        return;
    }
    double* o = PrepareOut(out, n, a_.GetColorType());
    for (int32_t r = 0; r < n; ++r)
        o[r] = a[r] + t * (b[r] - a[r]);
}

void HLLinearSpline::Evaluate(HLVector& out, double t)
{
    int32_t i;
    double f;
    if (!Segment(out, points_, t, i, f))
        return;
    const int32_t h = points_.GetHeight();
    const Columns p{points_.GetData(), points_.GetWidth()};
    double* o = PrepareOut(out, h, points_.GetColorType());
    for (int32_t r = 0; r < h; ++r)
        o[r] = (1 - f) * p(r, i) + f * p(r, i + 1);
}

void HLSquareSpline::Evaluate(HLVector& out, double t)
{
    const int32_t n = points_.GetWidth();
    if (n <= 0) {
        out = HLVector();
        return;
    }
    // A lone point is the answer for every t; Segment would raise an index error for it strictly
    // between 0 and 1.
    if (n < 2) {
        CopyColumn(out, points_, 0);
        return;
    }
    int32_t i;
    double f;
    if (!Segment(out, points_, t, i, f))
        return;
    const int32_t h = points_.GetHeight();
    const Columns p{points_.GetData(), n};
    // Zero at f = 0 and f = 1, so the curve still meets its points, and lowest at -0.25 halfway.
    // With both neighbours present, evenly spaced points on a line stay straight: for 0, 1, 2, 3
    // in the middle segment at f = 0.5 the two terms are +0.25 and -0.25. A neighbour missing at
    // either end of the curve drops its term.
    const double bend = f * f - f;
    double* o = PrepareOut(out, h, points_.GetColorType());
    for (int32_t r = 0; r < h; ++r) {
        double v = p(r, i) + f * (p(r, i + 1) - p(r, i));
        if (i - 1 >= 0)
            v += bend * (p(r, i - 1) - p(r, i));
        if (i + 2 < n)
            v += bend * (p(r, i + 2) - p(r, i + 1));
        o[r] = v;
    }
}

void HLSmoothSpline::SetPoints(const HLMatrix& points)
{
    points_ = points;
}

void HLSmoothSpline::Evaluate(HLVector& out, double t)
{
    const int32_t n = points_.GetWidth();
    if (n <= 0) {
        out = HLVector();
        return;
    }
    if (n < 2) {
        CopyColumn(out, points_, 0);
        return;
    }
    int32_t i;
    double f;
    if (!Segment(out, points_, t, i, f))
        return;
    const int32_t h = points_.GetHeight();
    const Columns p{points_.GetData(), n};
    const bool before = i - 1 >= 0;
    const bool after = i + 2 < n;
    // Each end point of the segment is projected onto the chord between its two neighbours. Should
    // those neighbours coincide, the parameter is 0 and the foot q is the outer neighbour itself.
    const double s0 = before ? ProjectionParameter(p, h, i, i - 1, i + 1) : 0;
    const double s1 = after ? ProjectionParameter(p, h, i + 1, i + 2, i) : 0;
    // Both weights vanish at the segment's ends, so the points are still met; w0 acts mostly near
    // the start and w1 near the end. For points (0, 0), (1, 1), (2, 0) in the second segment at f
    // = 0.5, the foot is (1, 0), w0 is 0.125, and the midpoint (1.5, 0.5) rises to (1.5, 0.625).
    const double w0 = f * (1 - f) * (1 - f);
    const double w1 = f * f * (1 - f);
    double* o = PrepareOut(out, h, points_.GetColorType());
    for (int32_t r = 0; r < h; ++r) {
        double v = p(r, i) + f * (p(r, i + 1) - p(r, i));
        if (before) {
            const double q = p(r, i - 1) + s0 * (p(r, i + 1) - p(r, i - 1));
            v += w0 * (p(r, i) - q);
        }
        if (after) {
            const double q = p(r, i + 2) + s1 * (p(r, i) - p(r, i + 2));
            v += w1 * (p(r, i + 1) - q);
        }
        o[r] = v;
    }
}

HLBezierSpline::HLBezierSpline(const HLMatrix& data, bool fit, double tolerance)
{
    if (fit)
        Fit(data, tolerance);
    else
        SetThroughPoints(data);
}

void HLBezierSpline::Evaluate(HLVector& out, double t)
{
    const int32_t segments = (control_.GetWidth() - 1) / 3;
    if (segments < 2)
        HLRaise(ArgErr, nullptr, kHLSplineSource, 231);
    // Unlike the point splines, this curve does not clamp: a parameter outside the range raises,
    // and the negated test catches NaN as well.
    if (!(t >= 0 && t <= 1))
        HLRaise(ArgErr, nullptr, kHLSplineSource, 233);
    // Position measured in control columns; j is the first of the segment's four columns, and
    // adjacent segments share one. With 7 control points, t = 0.75 gives e = 4.5, j = 3, u = 0.5.
    // At t = 1, j would be 6 with no columns after it, so it steps back to 3 and u becomes 1.
    const double e = 3.0 * segments * t;
    int32_t j = 3 * static_cast<int32_t>(std::floor(e / 3));
    if (j >= 3 * segments)
        j = 3 * segments - 3;
    const double u = (e - j) / 3;
    const double g = 1 - u;
    const double b0 = g * g * g, b1 = 3 * g * g * u, b2 = 3 * g * u * u, b3 = u * u * u;
    const int32_t h = control_.GetHeight();
    const Columns c{control_.GetData(), control_.GetWidth()};
    double* o = PrepareOut(out, h, control_.GetColorType());
    for (int32_t r = 0; r < h; ++r)
        o[r] = b0 * c(r, j) + b1 * c(r, j + 1) + b2 * c(r, j + 2) + b3 * c(r, j + 3);
}

// Data point d gets junction column 3d, with two inner control points at the thirds of each leg
// between data points. Each inner junction is the mean of the control points beside it, which
// keeps the tangent continuous there. A row 0, 6, 0 becomes 0, 2, 4, 4, 4, 2, 0: the curve passes
// near the middle value, not through it. Three points are the fewest that give the two segments
// Evaluate requires.
void HLBezierSpline::SetThroughPoints(const HLMatrix& data)
{
    const int32_t m = data.GetWidth();
    if (m < 3)
        HLRaise(ArgErr, nullptr, kHLSplineSource, 252);
    const int32_t h = data.GetHeight();
    HLMatrix control(h, 3 * m - 2, data.GetColorType());
    for (int32_t r = 0; r < h; ++r) {
        const double* p = data.GetUncheckedPtr(r, 0);
        double* c = control.GetUncheckedPtr(r, 0);
        c[0] = p[0];
        c[3 * (m - 1)] = p[m - 1];
        c[1] = (2 * p[0] + p[1]) / 3;
        c[3 * m - 5] = (p[m - 1] + 2 * p[m - 2]) / 3;
        for (int32_t d = 1; d <= m - 2; ++d) {
            c[3 * d - 2] = (2 * p[d - 1] + p[d]) / 3;
            c[3 * d] = (p[d - 1] + 4 * p[d] + p[d + 1]) / 6;
            c[3 * d + 2] = (p[d] + 2 * p[d + 1]) / 3;
        }
        c[2] = (p[0] + 2 * p[1]) / 3;
    }
    control_ = control;
}

void HLBezierSpline::Fit(const HLMatrix& data, double tolerance, int32_t maxPasses)
{
    // Written as a negation so that a NaN tolerance is refused too.
    if (!(tolerance >= kMinTolerance))
        HLRaise(ArgErr, nullptr, kHLSplineSource, 276);
    SetThroughPoints(data);
    const int32_t m = data.GetWidth();
    const int32_t h = data.GetHeight();
    const int32_t last = 3 * (m - 2);
    // The loops below write through unchecked row pointers, so control_ must own its storage
    // alone.
    control_.Detach();
    for (int32_t pass = 0; pass < maxPasses; ++pass) {
        for (int32_t r = 0; r < h; ++r) {
            const double* p = data.GetUncheckedPtr(r, 0);
            double* c = control_.GetUncheckedPtr(r, 0);
            for (int32_t j = 3; j <= last; j += 3) {
                // The spread 1/4, 1/2, 1, 1, 1, 1/2, 1/4 is what SetThroughPoints would yield if
                // this data point moved by 1.5 delta, so the junctions stay smooth. The outermost
                // columns are skipped because they already equal the end data points. In the row
                // 0, 6, 0 the junction is 4, delta is 2, and one step puts it on 6.
                const double delta = p[j / 3] - c[j];
                if (j != 3)
                    c[j - 3] += delta / 4;
                c[j - 2] += delta / 2;
                c[j - 1] += delta;
                c[j] += delta;
                c[j + 1] += delta;
                c[j + 2] += delta / 2;
                if (j != last)
                    c[j + 3] += delta / 4;
            }
        }
        // Correcting one junction shifts its neighbours by a quarter of delta, so all inner
        // junctions are measured again after the sweep, by Euclidean distance over the rows.
        bool settled = true;
        for (int32_t k = 1; k <= m - 2 && settled; ++k) {
            double d = 0;
            for (int32_t r = 0; r < h; ++r) {
                const double v = data.GetUnchecked(r, k) - control_.GetUnchecked(r, 3 * k);
                d += v * v;
            }
            settled = !(std::sqrt(d) > tolerance);
        }
        if (settled)
            return;
    }
    // Each pass contracts the junction errors, but nothing bounds the passes otherwise.
    HLRaise(MathErr, nullptr, kHLSplineSource, 309);
}

HLBSpline::HLBSpline(const HLMatrix& points, int32_t order, bool open)
    : points_(points), order_(order), open_(open ? 1 : 0)
{
}

// The open form repeats its end knots, which pins the curve to the first and last point: for order
// 3 and 5 points, indices 0 to 2 give 2, then 3 and 4 give themselves, and 5 onwards give 5. The
// periodic form has unit spacing throughout.
double HLBSpline::Knot(int32_t i) const
{
    if (!open_)
        return i;
    const int32_t c = points_.GetWidth();
    if (i < order_)
        return order_ - 1;
    if (i >= c)
        return c;
    return i;
}

void HLBSpline::Evaluate(HLVector& out, double x)
{
    const int32_t k = order_;
    // Order 0 has no point to evaluate: de Boor's scheme would read before its first point.
    if (k < 1)
        HLRaise(ArgErr, nullptr, kHLSplineSource, 331);
    const int32_t c = points_.GetWidth();
    const int32_t h = points_.GetHeight();
    const int32_t spans = open_ ? c + 1 - k : c;
    // The span containing t runs from knot l to l + 1 and is shaped by columns l - k + 1 to l.
    // Open, with order 3, 5 points and x = 0.5: spans = 3, t = 3.5, l = 3, columns 1 to 3. At x =
    // 1 the last span is used at its right end, since no span follows it.
    const double t = spans * x + (k - 1);
    const int32_t whole = static_cast<int32_t>(std::floor(spans * x));
    const int32_t l = k - 1 + whole - (whole >= spans ? 1 : 0);
    work_.resize(static_cast<size_t>(k) * static_cast<size_t>(std::max(h, 1)));
    for (int32_t j = 0; j < k; ++j) {
        int32_t column = l - k + 1 + j;
        // Periodic curves reuse the leading points: with 4 points, columns 3, 4, 5 read 3, 0, 1.
        // The second addition and remainder bring negative columns into range.
        if (!open_ && c > 0)
            column = ((column % c) + c) % c;
        CheckColumn(points_, column);
        for (int32_t r = 0; r < h; ++r)
            work_[static_cast<size_t>(j) * h + r] = points_.GetUnchecked(r, column);
    }
    // De Boor's scheme in place: round r blends each point with its predecessor from the previous
    // round, so j must run downwards or that predecessor would already be overwritten. After k - 1
    // rounds the last block holds the curve point.
    for (int32_t r = 1; r <= k - 1; ++r) {
        for (int32_t j = k - 1; j >= r; --j) {
            const int32_t i = l - k + 1 + j;
            const double ui = Knot(i);
            // The two knots lie on either side of span l, so the divisor is at least 1 even among
            // repeated end knots.
            const double alpha = (t - ui) / (Knot(i + k - r) - ui);
            double* dj = work_.data() + static_cast<size_t>(j) * h;
            const double* dp = dj - h;
            for (int32_t row = 0; row < h; ++row)
                dj[row] = dp[row] + alpha * (dj[row] - dp[row]);
        }
    }
    double* o = PrepareOut(out, h, points_.GetColorType());
    const double* d = work_.data() + static_cast<size_t>(k - 1) * h;
    for (int32_t r = 0; r < h; ++r)
        o[r] = d[r];
}

// The result is not clamped: for start (0, 0), end (2, 0) and p = (3, 1) it is 6 / 4 = 1.5, beyond
// the end.
double LineParameter(const HLVector& start, const HLVector& end, const HLVector& p)
{
    const int32_t n = start.GetDim();
    if (end.GetDim() != n || p.GetDim() != n)
        HLRaise(DimMismatch, nullptr, kHLSplineSource, 356);
    double num = 0, den = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = end.GetUnchecked(i) - start.GetUnchecked(i);
        num += d * (p.GetUnchecked(i) - start.GetUnchecked(i));
        den += d * d;
    }
    return den == 0 ? 0.5 : num / den;
}
