/*
 * Holds tone curves over 0..1 and sets of them with one curve per channel. A curve has one of four
 * forms: with a non-zero code_ a built-in formula, otherwise, by its number of values, the
 * identity (none), a gamma (one) or an evenly spaced table (two or more); evaluating and inverting
 * branch on this. Fitting works out a table and hands it to SetValues, which also clears code_. A
 * colour set normalises colours of known types before its curves run and converts them back
 * afterwards. Further functions derive curves from another transform by measuring how far its
 * results move.
 */
#include "HLColor/HLLinearization.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCurveHelpers.h"
#include "HLCore/HLError.h"
#include "HLMath/HLCalcICCParametricCurve.h"
#include "HLMath/HLCurveShaping.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSpline.h"

namespace HLLinearizationLocal {

constexpr const char* kSource = HLCurveLinearization::kSource;

// The inverse CIE lightness function on 0..1 (lightness/100 to Y/100).
double LightnessDecode(double x)
{
    // Lightness 50 (x = 0.5) gives a = 66 / 116 = 0.569 and a cube of 0.184. At or below 6/29 the
    // tangent line replaces the cube, which also covers negative x.
    const double a = (100 * x + 16) / 116;
    constexpr double e = 6.0 / 29;
    return a > e ? a * a * a : 3 * e * e * (a - 4.0 / 29);
}

double LightnessEncode(double x)
{
    // The threshold is the cube of 6/29, the point where LightnessDecode changes branch, so the
    // two functions undo each other on both sides of it.
    const double f = x > 0.008856451679 ? std::cbrt(x) : 7.787037037037037 * x + 16.0 / 116;
    return (116 * f - 16) / 100;
}

// The thresholds 0.03928 and 0.00304 are kept as the engine's curves have always had them; they
// are not those of the current sRGB standard (0.04045 and 0.0031308).
double SRGBDecode(double x)
{
    // Negative x stays on the straight part, so pow gets no negative base here. The limit matches
    // the one in SRGBEncode: 0.03928 / 12.92 = 0.00304.
    return x < 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double SRGBEncode(double x)
{
    return x < 0.00304 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

double SignedPow(double x, double g)
{
    // Mirrors the curve through the origin, because pow of a negative base with a fractional
    // exponent is not a number: -0.25 with g = 0.5 gives -0.5.
    return x < 0 ? -std::pow(-x, g) : std::pow(x, g);
}

// The entries of a table a builder makes: a count of one or none, which has no spacing between
// entries, stands for the usual 256.
int32_t TableEntries(int32_t count)
{
    return count <= 1 ? 256 : count;
}

// A table of count entries read from y where x reaches each even position.
HLVector TableFromPairs(const HLVector& x, const HLVector& y, int32_t count)
{
    count = TableEntries(count);
    HLVector table(count);
    // Finds the position 0..1 along x at which it reaches the entry's value, then reads y at that
    // same position. With x = (0, 0.25, 1) and y = (0, 0.5, 1) the value 0.25 lies at position
    // 0.5, so the entry is 0.5.
    for (int32_t i = 0; i < count; ++i)
        table[i] = y.Interpolate(x.InverseInterpolate(static_cast<double>(i) / (count - 1)));
    table.Limit(0, 1);
    return table;
}

}  // namespace HLLinearizationLocal

// HLCurveLinearization

double HLCurveLinearization::Evaluate(double x) const
{
    using namespace HLLinearizationLocal;
    // A non-zero code_ takes precedence over values_. A code that names no built-in formula is not
    // noticed when it is set, only here, where it raises ArgErr.
    switch (code_) {
    case 0:
        break;
    case kLightnessDecode:
        return LightnessDecode(x);
    case kLightnessEncode:
        return LightnessEncode(x);
    case kSRGBDecode:
        return SRGBDecode(x);
    case kSRGBEncode:
        return SRGBEncode(x);
    default:
        HLRaise(ArgErr, nullptr, kSource, 64);
    }
    const int32_t n = values_.GetDim();
    if (n == 0)
        return x;
    // Two or more values are a table spread evenly over 0..1, so the argument serves directly as
    // the position in the vector.
    if (n > 1)
        return values_.Interpolate(x);
    const double g = values_.GetUnchecked(0);
    if (g <= 0)
        HLRaise(ArgErr, nullptr, kSource, 70);
    if (g == 1)
        return x;
    // The same result as SignedPow with an exponent of 2, including the sign, without the cost of
    // pow.
    if (g == 2)
        return x * std::fabs(x);
    return SignedPow(x, g);
}

double HLCurveLinearization::EvaluateInverse(double y) const
{
    using namespace HLLinearizationLocal;
    // Each formula is undone by its partner, so the cases answer crosswise to those of Evaluate.
    switch (code_) {
    case 0:
        break;
    case kLightnessDecode:
        return LightnessEncode(y);
    case kLightnessEncode:
        return LightnessDecode(y);
    case kSRGBDecode:
        return SRGBEncode(y);
    case kSRGBEncode:
        return SRGBDecode(y);
    default:
        HLRaise(ArgErr, nullptr, kSource, 109);
    }
    const int32_t n = values_.GetDim();
    if (n == 0)
        return y;
    // Searches the table for the position at which it reaches y; no inverse table is built or
    // kept.
    if (n > 1)
        return values_.InverseInterpolate(y);
    const double g = values_.GetUnchecked(0);
    if (g <= 0)
        HLRaise(ArgErr, nullptr, kSource, 115);
    if (g == 1)
        return y;
    if (g == 2)
        return y < 0 ? -std::sqrt(-y) : std::sqrt(y);
    return SignedPow(y, 1 / g);
}

bool HLCurveLinearization::IsIdentity(double) const
{
    // A built-in formula never counts as the identity. A gamma of 1 and a table on the diagonal
    // do, within a fixed 1e-8 that does not depend on the argument.
    if (code_)
        return false;
    const int32_t n = values_.GetDim();
    if (n == 0)
        return true;
    if (n == 1)
        return std::fabs(values_.At(0) - 1) < 1e-8;
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(values_.At(i) - static_cast<double>(i) / (n - 1)) > 1e-8)
            return false;
    return true;
}

void HLCurveLinearization::SetIdentity()
{
    values_ = HLVector();
    code_ = 0;
}

void HLCurveLinearization::SetValues(const HLVector& values)
{
    // Values and code change together; with an old code left in place Evaluate would ignore the
    // new values. Nothing is checked here, so a single value of 0 or less is accepted and raises
    // only when the curve is evaluated or inverted.
    values_ = values;
    code_ = 0;
}

void HLCurveLinearization::SetGamma(double g)
{
    // Positive numbers are exponents; 0 and negative numbers select built-in formulas.
    if (g > 0) {
        values_ = HLVector(1, 0, g);
        code_ = 0;
        return;
    }
    values_ = HLVector();
    // Subtracting 0.5 before the cast, which cuts towards zero, rounds a negative number to the
    // nearest integer: -1.6 becomes -2.1 and then -2.
    code_ = g == 0 ? kLightnessDecode : static_cast<int32_t>(g - 0.5);
    // A small negative number such as -0.3 is cut to 0, which together with the emptied values
    // would read as the identity; it is taken as -1 instead.
    if (code_ == 0)
        code_ = -1;
}

void HLCurveLinearization::SetGammaFromMidtone(double y)
{
    // Solves 0.5 ^ g = y: a midtone of 0.25 gives a gamma of 2, one of 0.5 gives 1. y has to lie
    // strictly between 0 and 1; a y of 1 gives g = 0, which SetGamma takes as the lightness
    // formula.
    SetGamma(std::log(y) / std::log(0.5));
}

void HLCurveLinearization::Resample(int32_t count)
{
    // A curve that already has this number of values stays as it is, and because this comes before
    // the check of count, a gamma asked for one entry also returns unchanged.
    if (!code_ && count == values_.GetDim())
        return;
    if (count < 2)
        HLRaise(ArgErr, nullptr, HLLinearizationLocal::kSource, 179);
    // Filled apart from values_, because Evaluate still reads the old form until SetValues
    // replaces it.
    HLVector table(count);
    for (int32_t i = 0; i < count; ++i)
        table[i] = Evaluate(static_cast<double>(i) / (count - 1));
    SetValues(table);
}

void HLCurveLinearization::Invert()
{
    using namespace HLLinearizationLocal;
    switch (code_) {
    case 0:
        break;
    case kLightnessDecode:
    case kLightnessEncode:
        // The sum of the two codes minus the current one is the other code, so formulas are
        // inverted exactly, without a table.
        code_ = kLightnessDecode + kLightnessEncode - code_;
        return;
    case kSRGBDecode:
    case kSRGBEncode:
        code_ = kSRGBDecode + kSRGBEncode - code_;
        return;
    default:
        HLRaise(ArgErr, nullptr, kSource, 144);
    }
    const int32_t n = values_.GetDim();
    if (n == 0)
        return;
    if (n == 1) {
        // A gamma of 0 (possible through SetValues or FromString) has no inverse.
        if (values_.At(0) <= 0)
            HLRaise(ArgErr, nullptr, kSource, 148);
        values_ = HLVector(1, 0, 1 / values_.At(0));
        return;
    }
    // At least 4096 entries, because a flat stretch of the table becomes a steep one in the
    // inverse, where a coarse grid would lose detail. A short table therefore grows considerably.
    const int32_t count = n > 4096 ? n : 4096;
    HLVector table(count);
    for (int32_t i = 0; i < count; ++i)
        table[i] = EvaluateInverse(static_cast<double>(i) / (count - 1));
    values_ = table;
}

void HLCurveLinearization::SetFromCurve(const HLCurveLinearization& other, int32_t count)
{
    // The result is the other curve applied after this one. When this one is the identity the
    // other is taken over in its own form, so a gamma or formula stays exact instead of becoming a
    // table.
    if (IsIdentity(0)) {
        values_ = other.values_;
        code_ = other.code_;
        return;
    }
    // Formulas count as having no entries. The result then gets count entries if that is more than
    // this curve has, else the other's number if larger and at least 3, else 256 when this curve
    // has fewer than 3. A gamma followed by a 1024-entry table gives 1024 with a count of 0; two
    // gammas give 256.
    const int32_t own = code_ ? 0 : values_.GetDim();
    const int32_t theirs = other.code_ ? 0 : other.values_.GetDim();
    if (count > 1 && own < count)
        Resample(count);
    else if (theirs > own && theirs >= 3)
        Resample(theirs);
    else if (own < 3)
        Resample(256);
    // values_ is a table and code_ is 0 by now: either Resample ran, or this curve already had
    // three entries or more, which are only counted without a formula.
    HLVector table = values_;
    for (int32_t i = 0; i < table.GetDim(); ++i)
        table[i] = other.Evaluate(table.At(i));
    values_ = table;
}

void HLCurveLinearization::SetFromVectors(const HLVector& inputs, const HLVector& outputs, int32_t count)
{
    SetValues(HLLinearizationLocal::TableFromPairs(inputs, outputs, count));
}

void HLCurveLinearization::Interpolate(const HLVector& inputs, const HLVector& outputs, int32_t count)
{
    // With so few points the inputs are not looked at: two outputs become a straight line over
    // 0..1, and a single one is taken as a gamma.
    if (inputs.GetDim() <= 2)
        SetValues(outputs);
    else
        SetFromVectors(inputs, outputs, count);
}

void HLCurveLinearization::SetFromParametric(int32_t type, const HLVector& parameters, int32_t count)
{
    count = HLLinearizationLocal::TableEntries(count);
    HLVector table(count);
    for (int32_t i = 0; i < count; ++i)
        table[i] = HLEvalICCParametricCurve(static_cast<uint32_t>(type), parameters,
                                            static_cast<double>(i) / (count - 1));
    table.Limit(0, 1);
    SetValues(table);
}

void HLCurveLinearization::Fit(const HLVector& inputs, const HLVector& outputs, int32_t kind, int32_t count)
{
    // Two points or fewer leave nothing to shape, so they are joined linearly whatever the kind,
    // even one that would raise below.
    if (inputs.GetDim() <= 2) {
        SetFromVectors(inputs, outputs, count);
        return;
    }
    // Kind 1 runs a Bezier spline through the points and kind 2 fits one with a tolerance of 1e-5;
    // the remaining kinds use the smooth spline.
    if (kind > 3)
        HLRaise(ArgErr, nullptr, HLLinearizationLocal::kSource, 424);
    const int32_t n = inputs.GetDim();
    HLMatrix points(2, n);
    points.SetRow(0, inputs);
    points.SetRow(1, outputs);
    count = HLLinearizationLocal::TableEntries(count);
    HLSmoothSpline smooth(points);
    HLBezierSpline bezier;
    if (kind == 1)
        bezier.SetThroughPoints(points);
    else if (kind == 2)
        bezier.Fit(points, 1e-5);
    // The casts give both operands the common base type that the conditional operator needs for a
    // reference.
    HLDoubleToVectorFunc& curve = kind == 1 || kind == 2 ? static_cast<HLDoubleToVectorFunc&>(bezier)
                                                         : static_cast<HLDoubleToVectorFunc&>(smooth);
    HLVector x(count), y(count), p;
    // The splines are parametric: both x and y follow from the running parameter, so the samples
    // are not evenly spaced in x. TableFromPairs below puts them on the even grid.
    for (int32_t i = 0; i < count; ++i) {
        curve.Evaluate(p, static_cast<double>(i) / (count - 1));
        x[i] = p.At(0);
        y[i] = p.At(1);
    }
    if (kind == 1)
        y = RaisePeak(y, outputs.Max());
    SetValues(HLLinearizationLocal::TableFromPairs(x, y, count));
}

namespace HLLinearizationFitLocal {

// The coefficient vector of a fit through measured points: the points j..k with an input
// strictly inside (0, 1) (and, where asked, a positive output) give their own coefficient, the
// other points of that range the one of the nearest such point, the points before j and after k
// those of j and k.
template <typename Coefficient>
HLVector LocalCoefficients(const HLVector& inputs, const HLVector& outputs, double ymax, int32_t line,
                           bool positiveOutputs, Coefficient coefficient)
{
    // Finds the range j..k by skipping inputs at or below 0 from the front and at or above 1 from
    // the back. Inputs (0, 0.25, 0.5, 1) give j = 1 and k = 2. At 0 and 1 the coefficient formulas
    // of both fits would divide by zero or take the logarithm of 0.
    const int32_t n = inputs.GetDim();
    int32_t j = 0;
    while (j < n && inputs.At(j) <= 0)
        ++j;
    int32_t k = n - 1;
    while (k >= 0 && inputs.At(k) >= 1)
        --k;
    if (k < j)
        HLRaise(ArgErr, nullptr, HLCurveLinearization::kSource, line);
    auto usable = [&](int32_t i) {
        const double x = inputs.At(i);
        return x > 0 && x < 1 && (!positiveOutputs || outputs.At(i) > 0);
    };
    HLVector c(n);
    for (int32_t i = j; i <= k; ++i)
        if (usable(i))
            c[i] = coefficient(inputs.At(i), outputs.At(i));
    // Gaps are filled in a second pass that copies from usable points only, so a filled value is
    // never passed on. At equal distance the point with the lower index wins.
    for (int32_t i = j; i <= k; ++i) {
        if (usable(i))
            continue;
        int32_t nearest = -1;
        for (int32_t d = 1; nearest < 0 && (i - d >= j || i + d <= k); ++d) {
            if (i - d >= j && usable(i - d))
                nearest = i - d;
            else if (i + d <= k && usable(i + d))
                nearest = i + d;
        }
        // Reached when the range exists but has no usable point, for example when its outputs are
        // all 0 and positive ones are required.
        if (nearest < 0)
            HLRaise(ArgErr, nullptr, HLCurveLinearization::kSource, line);
        c[i] = c.At(nearest);
    }
    for (int32_t i = 0; i < j; ++i)
        c[i] = c.At(j);
    for (int32_t i = k + 1; i < n; ++i)
        c[i] = c.At(k);
    return c;
}

// A table of count entries: at x the coefficient read where the inputs reach x, then entry.
template <typename Entry>
HLVector LocalCoefficientTable(const HLVector& inputs, const HLVector& coefficients, int32_t count, Entry entry)
{
    count = HLLinearizationLocal::TableEntries(count);
    HLVector table(count);
    for (int32_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) / (count - 1);
        // The coefficient is interpolated, not the output, so between two points the curve keeps
        // the shape that entry describes instead of running straight.
        table[i] = entry(x, coefficients.Interpolate(inputs.InverseInterpolate(x)));
    }
    return table;
}

}  // namespace HLLinearizationFitLocal

void HLCurveLinearization::FitGammaToOutputs(const HLVector& outputs, int32_t count)
{
    const int32_t n = outputs.GetDim();
    // A single output has no spacing to spread over 0..1; it is stored as it is and so acts as a
    // gamma.
    if (n <= 1) {
        SetValues(outputs);
        return;
    }
    HLVector inputs(n);
    for (int32_t i = 0; i < n; ++i)
        inputs[i] = static_cast<double>(i) / (n - 1);
    FitGamma(inputs, outputs, count);
}

void HLCurveLinearization::FitGamma(const HLVector& inputs, const HLVector& outputs, int32_t count)
{
    using namespace HLLinearizationFitLocal;
    if (inputs.GetDim() <= 2) {
        SetValues(outputs);
        return;
    }
    // Every exponent is taken relative to the largest output, which must be positive.
    const double ymax = outputs.Max();
    // Written as a negated comparison so that a maximum that is not a number is refused too.
    if (!(ymax > 0))
        HLRaise(ArgErr, nullptr, kSource, 228);
    const HLVector g = LocalCoefficients(inputs, outputs, ymax, 228, true, [ymax](double x, double y) {
        // The exponent that carries the curve through this point: with ymax = 1 the point (0.5,
        // 0.25) gives ln 0.25 / ln 0.5 = 2. An output of 0 has no logarithm, which is why positive
        // outputs are asked for.
        return std::log(y / ymax) / std::log(x);
    });
    SetValues(LocalCoefficientTable(inputs, g, count, [ymax](double x, double e) { return std::pow(x, e) * ymax; }));
}

void HLCurveLinearization::FitQuadratic(const HLVector& inputs, const HLVector& outputs, int32_t count)
{
    using namespace HLLinearizationFitLocal;
    if (inputs.GetDim() <= 2) {
        SetValues(outputs);
        return;
    }
    const double ymax = outputs.Max();
    const HLVector a = LocalCoefficients(inputs, outputs, ymax, 322, false, [ymax](double x, double y) {
        // Measures the distance from the straight line to ymax in units of x - x * x. With ymax =
        // 1 the point (0.5, 0.7) gives 0.2 / 0.25 = 0.8, and the table turns that back into 0.25 *
        // 0.8 + 0.5 = 0.7. The ends stay at 0 and ymax whatever the coefficient is.
        return (y - x * ymax) / (x - x * x);
    });
    HLVector table = LocalCoefficientTable(inputs, a, count, [ymax](double x, double c) {
        return (x - x * x) * c + x * ymax;
    });
    table.Limit(0, 1);
    SetValues(table);
}

void HLCurveLinearization::SetFromTrafo(HLTrafo* trafo, const HLVector& from, const HLVector& to, int32_t kind,
                                        int32_t count)
{
    if (!trafo) {
        SetIdentity();
        return;
    }
    // Walks from one colour to the other in even steps and records which share of the way the
    // transformed colour has covered. An image 10 from the start and 30 from the end has covered
    // 10 / 40 = 0.25.
    count = HLLinearizationLocal::TableEntries(count);
    const HLVector f = trafo->DoTrafo(from);
    const HLVector e = trafo->DoTrafo(to);
    HLVector t(count), share(count);
    for (int32_t i = 0; i < count; ++i) {
        const double s = static_cast<double>(i) / (count - 1);
        HLVector blend = to * s + from * (1 - s);
        // The type is set again on the blended vector so that the transform sees the same colour
        // type as for the two end colours.
        blend.SetColorType(from.GetColorType());
        const HLVector g = trafo->DoTrafo(blend);
        const double travelled = g.Distance(f);
        const double sum = g.Distance(e) + travelled;
        t[i] = s;
        // Two colours with one image give no measure of the way: the blend stays as it is.
        share[i] = sum > 0 ? travelled / sum : s;
    }
    Fit(t, share, kind, count);
}

HLString HLCurveLinearization::ToString(const char* format) const
{
    // Only the values are written, so the identity and a built-in formula give the same text.
    return values_.ToString(format ? format : "%f ");
}

void HLCurveLinearization::FromString(const HLString& text)
{
    HLVector values;
    values.FromString(text);
    SetValues(values);
}

// HLVectorLinearization

int32_t HLVectorLinearization::GetChannelInfo(int32_t index)
{
    // The value is filled in on the first query, and only while the base class still reports -1,
    // so one set earlier is kept.
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 1);
    return HLTrafo::GetChannelInfo(index);
}

void HLVectorLinearization::SetIdentity()
{
    for (HLCurveLinearization& c : curves_)
        c.SetIdentity();
}

bool HLVectorLinearization::IsIdentity(double tolerance) const
{
    for (const HLCurveLinearization& c : curves_)
        if (!c.IsIdentity(tolerance))
            return false;
    return true;
}

void HLVectorLinearization::ApplyInPlace(HLVector& v, bool inverse) const
{
    const int32_t n = static_cast<int32_t>(curves_.size());
    // Checked before anything is written, so a vector that is too short raises with its values
    // untouched. Channels beyond the last curve pass unchanged.
    if (v.GetDim() < n)
        v.At(n - 1);  // raises IndexError
    // Has to come before GetData: the loop writes through the raw pointer, and the callers hand in
    // a copy whose source must keep its values.
    v.Detach();
    double* p = v.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = inverse ? curves_[i].EvaluateInverse(p[i]) : curves_[i].Evaluate(p[i]);
}

HLVector HLVectorLinearization::ApplyCurves(const HLVector& in)
{
    HLVector out(in);
    ApplyInPlace(out, false);
    return out;
}

HLVector HLVectorLinearization::ApplyInverseCurves(const HLVector& in)
{
    HLVector out(in);
    ApplyInPlace(out, true);
    return out;
}

void HLVectorLinearization::Invert()
{
    for (HLCurveLinearization& c : curves_)
        c.Invert();
}

void HLVectorLinearization::SetChannelCount(int32_t count)
{
    if (count == GetChannelCount())
        return;
    // Curves below the new count are kept. Resizing can move the curves, so references obtained
    // from GetCurve do not outlive this call.
    curves_.resize(count > 0 ? count : 0);
}

void HLVectorLinearization::SetGamma(double g)
{
    for (HLCurveLinearization& c : curves_)
        c.SetGamma(g);
}

HLCurveLinearization& HLVectorLinearization::GetCurve(int32_t i)
{
    if (i < 0 || i >= GetChannelCount())
        HLRaise(IndexError, nullptr, kSource, 348);
    return curves_[i];
}

const HLCurveLinearization& HLVectorLinearization::GetCurve(int32_t i) const
{
    if (i < 0 || i >= GetChannelCount())
        HLRaise(IndexError, nullptr, kSource, 348);
    return curves_[i];
}

HLString HLVectorLinearization::ToString(const char* format) const
{
    HLString text;
    // The count is a single character. Above 9 it runs on into the characters after the digit 9,
    // which FromString turns back by the same subtraction.
    text += static_cast<char>('0' + GetChannelCount());
    text += ' ';
    for (const HLCurveLinearization& c : curves_)
        text += c.ToString(format);
    return text;
}

void HLVectorLinearization::FromString(const HLString& text)
{
    const int32_t length = text.GetLength();
    if (length == 0) {
        SetChannelCount(0);
        return;
    }
    const char first = text.GetCString()[0];
    if (first < '1')
        HLRaise(ArgErr, nullptr, kSource, 648);
    const int32_t count = first - '0';
    SetChannelCount(count);
    // The text after the two header characters is cut into equal pieces, so the curves must have
    // been written with equal length. Three curves of two "%f " values each take 18 characters,
    // and a text of 56 gives (56 - 2) / 3 = 18.
    const int32_t piece = length > 2 ? (length - 2) / count : 0;
    for (int32_t i = 0; i < count; ++i)
        curves_[i].FromString(piece > 0 ? text.Mid(2 + i * piece, piece) : HLString());
}

void HLVectorLinearization::ComposeWith(const HLVectorLinearization* other)
{
    if (!other)
        return;
    // The other set needs at least as many channels; otherwise GetCurve raises IndexError after
    // the earlier channels have already been composed. The count of 0 leaves the table size to the
    // two curves.
    for (int32_t i = 0; i < GetChannelCount(); ++i)
        curves_[i].SetFromCurve(other->GetCurve(i), 0);
}

// HLColorLinearization

HLColorLinearization::HLColorLinearization(HLColorType type)
{
    SetColorType(type);
}

void HLColorLinearization::SetColorType(HLColorType type)
{
    type_ = type;
    SetChannelCount(HLColorTypeChannels(type));
}

HLVector HLColorLinearization::Normalized(const HLVector& in, bool inverse)
{
    const HLColorType type = in.GetColorType();
    // The curves work on 0..1. A known type is scaled there and back; values of an unknown type go
    // to the curves as they are.
    if (!HLIsKnownColorType(type)) {
        HLVector out(in);
        ApplyInPlace(out, inverse);
        return out;
    }
    HLVector norm = HLColorToNorm(in);
    ApplyInPlace(norm, inverse);
    return HLNormToColor(norm, type);
}

HLVector HLColorLinearization::ApplyCurves(const HLVector& in)
{
    return Normalized(in, false);
}

HLVector HLColorLinearization::ApplyInverseCurves(const HLVector& in)
{
    return Normalized(in, true);
}

void HLColorLinearization::LimitSlope(HLColorLinearization* set, double minSlope, double maxSlope)
{
    if (!set)
        return;
    for (int32_t c = 0; c < set->GetChannelCount(); ++c) {
        HLCurveLinearization& curve = set->GetCurve(c);
        const HLVector v = curve.GetValues();
        const int32_t m = curve.GetForm();
        if (m <= 1)
            continue;
        const double r = v.Max() - v.Min();
        // The slopes are relative to the average one. With 256 entries, a range of 1 and a
        // maxSlope of 2, neighbouring entries may differ by up to 2 / 255 = 0.0078.
        curve.SetValues(HLLimitSampleSpacing(v, minSlope * r / (m - 1), maxSlope * r / (m - 1)));
    }
}

void HLColorLinearization::Smooth(HLColorLinearization* set, double amount)
{
    if (!set || amount <= 0)
        return;
    // The number of support points falls as the amount grows: 0.5 gives 10 + 1.5, cut to 11, and 1
    // gives 2, which leaves a straight line. Amounts near 0 reach the cap of 100.
    int32_t n = static_cast<int32_t>(std::pow(10.0, 2 - 2 * amount) + 1.5);
    n = n < 2 ? 2 : n > 100 ? 100 : n;
    HLVector grid(n);
    for (int32_t i = 0; i < n; ++i)
        grid[i] = static_cast<double>(i) / (n - 1);
    for (int32_t c = 0; c < set->GetChannelCount(); ++c) {
        HLCurveLinearization& curve = set->GetCurve(c);
        if (curve.GetForm() <= 1)
            continue;
        curve.Fit(grid, curve.GetValues().Resample(n), 1, 256);
    }
}

HLColorLinearization* HLColorLinearization::FromTrafo(HLTrafo* trafo)
{
    if (!trafo || trafo->GetSrcDim() < 1)
        return nullptr;
    HLColorType type = trafo->GetSrcType();
    // An input channel is compared with the same channel of the output, which only makes sense
    // when both have the same type.
    if (trafo->GetDstType(type) != type)
        HLRaise(ArgErr, nullptr, HLLinearizationLocal::kSource, 620);
    if (!HLIsKnownColorType(type))
        type = HLNormColorType(trafo->GetSrcDim());
    const HLVector lo = HLMinColorOfTypeEncoded(type, 0);
    const HLVector hi = HLMaxColorOfTypeEncoded(type, 0);
    HLObjectPtr<HLColorLinearization> set(new HLColorLinearization(type), true);
    constexpr int32_t kEntries = 256;
    HLVector table(kEntries);
    for (int32_t c = 0; c < set->GetChannelCount() && c < lo.GetDim(); ++c) {
        const double low = lo.At(c);
        const double span = hi.At(c) - low;
        for (int32_t j = 0; j < kEntries; ++j) {
            // Starts from the minimum colour each time, so only channel c moves. What a channel
            // does to the others, or how it behaves while they are raised, is not recorded.
            HLVector v = lo;
            v[c] = low + span * j / (kEntries - 1);
            // Both input and output are measured on the channel's own range, which gives a curve
            // over 0..1; a channel without a range gets zeros instead of a division by 0.
            table[j] = span != 0 ? (trafo->DoTrafo(v).At(c) - low) / span : 0;
        }
        set->GetCurve(c).SetValues(table);
    }
    // The local pointer gives up its reference on return, so this extra one is what the caller
    // receives and has to release.
    set->AddRef();
    return set.GetPtr();
}

// Whole-set tools

HLColorLinearization* HLColorLinearization::FromGammaRamp(const uint16_t* const ramps[3], int32_t entries)
{
    HLObjectPtr<HLColorLinearization> set(new HLColorLinearization(HLColorTypes::kRGB), true);
    if (ramps && entries > 0) {
        HLVector table(entries);
        for (int32_t c = 0; c < 3; ++c) {
            // A missing ramp leaves its channel's curve as the new set created it.
            if (!ramps[c])
                continue;
            for (int32_t j = 0; j < entries; ++j)
                table[j] = ramps[c][j] / 65535.0;
            set->GetCurve(c).SetValues(table);
        }
    }
    set->AddRef();
    return set.GetPtr();
}

void HLColorLinearization::AverageCurves(HLColorLinearization* set, int32_t first, int32_t last)
{
    if (!set || first >= last)
        return;
    constexpr int32_t kEntries = 256;
    HLVector sum(kEntries);
    for (int32_t c = first; c <= last; ++c) {
        HLCurveLinearization& curve = set->GetCurve(c);
        // Brings gammas, formulas and tables of different lengths to the same grid, so that they
        // can be added entry by entry. The curves of the range all end up as the same 256-entry
        // table.
        curve.Resample(kEntries);
        sum += curve.GetValues();
    }
    sum /= static_cast<double>(last - first + 1);
    for (int32_t c = first; c <= last; ++c)
        set->GetCurve(c).SetValues(sum);
}

void HLColorLinearization::SetToneValueIncrease(HLColorLinearization* set, int32_t channel, const HLVector& positions,
                                                const HLVector& increases)
{
    if (!set)
        return;
    const int32_t k = increases.GetDim();
    HLVector x, y;
    if (positions.GetDim() == 1) {
        // A single position gets the fixed ends 0 and 1 added, since the fit needs more than two
        // points: position 0.5 with increase 0.2 gives the points (0, 0), (0.5, 0.7) and (1, 1).
        x = HLVector(3, 0, 0.0, positions.At(0), 1.0);
        y = HLVector(3, 0, 0.0, positions.At(0) + increases.At(0), 1.0);
    } else {
        x = HLVector(k);
        y = HLVector(k);
        for (int32_t i = 0; i < k; ++i) {
            x[i] = positions.At(i);
            // The first and last points count as the ends of the scale, so their increases are not
            // used.
            y[i] = i == 0 || i == k - 1 ? x[i] : x[i] + increases.At(i);
        }
    }
    for (int32_t c = 0; c < set->GetChannelCount(); ++c)
        if (channel < 0 || c == channel)
            set->GetCurve(c).FitQuadratic(x, y, 256);
}

void HLColorLinearization::Normalize(HLColorLinearization* set)
{
    if (!set)
        return;
    for (int32_t c = 0; c < set->GetChannelCount(); ++c) {
        HLCurveLinearization& curve = set->GetCurve(c);
        // Identity, gamma and built-in curves are already normalised; only tables are stretched.
        if (curve.GetForm() < 2)
            continue;
        HLVector v = curve.GetValues();
        // Sorting makes the table rise, so its first entry is the minimum that is subtracted next.
        // The values 0.1, 0.5, 0.3, 0.9 end as 0, 0.25, 0.5, 1, while a flat table becomes the
        // straight line.
        std::sort(v.GetData(), v.GetData() + v.GetDim());
        v.SubtractScalar(v.At(0));
        const double top = v.Max();
        if (top > 0)
            v /= top;
        else
            v = HLVector(2, 0, 0.0, 1.0);
        curve.SetValues(v);
    }
}

namespace HLLinearizationClipLocal {

// The i-th value of a limit vector, its last value past the end, the fallback when empty.
double ClipLimit(const HLVector& limits, int32_t i, double fallback)
{
    const int32_t n = limits.GetDim();
    return n == 0 ? fallback : limits.At(i < n ? i : n - 1);
}

HLVector ClipNormalized(const HLVector& limits)
{
    const HLColorType type = limits.GetColorType();
    if (limits.GetDim() == 0 || !HLIsKnownColorType(type))
        return limits;
    return HLColorConvert(HLNormColorTypeOf(type), limits);
}

double ClipLinear(double x, double a, double b)
{
    // A positive a lifts the bottom: with a = 0.1, 0 goes to 0.1 and the curve rejoins the
    // diagonal at 0.2. A negative a cuts instead: with -0.1 everything below 0.1 becomes 0, and
    // double slope leads back to the diagonal at 0.2. The top mirrors this, lowered for b < 1 and
    // cut to 1 for b > 1.
    double v = x;
    if (x < 2 * a)
        v = 0.5 * x + a;
    else if (x < -a)
        v = 0;
    else if (x < -2 * a)
        v = 2 * x + 2 * a;
    const double e = 2 * b - 1;
    if (x > e)
        v = 0.5 * x + 0.5 * e;
    else if (x > 2 - b)
        v = 1;
    else if (x > 3 - 2 * b)
        v = 2 * x - (3 - 2 * b);
    return v;
}

double ClipSmooth(double x, double a, double b, const HLUnitBezierCurve& low, const HLUnitBezierCurve& high)
{
    // Only a stretch as wide as the limit at each end is reshaped. For x within 0..1 no divisor is
    // 0: x < a needs a positive a, and x > b needs b below 1.
    double v = x;
    if (x < a)
        v = a * low.YOfX(x / a);
    else if (x < -a)
        v = -a * low.YOfX(x / -a);
    const double m = 2 - b;
    if (x > b)
        v = b + (1 - b) * high.YOfX((x - b) / (1 - b));
    else if (x > m)
        v = m + (b - 1) * high.YOfX((x - m) / (1 - m));
    return v;
}

double ClipHard(double x, double a, double b)
{
    // A positive a is a floor, a negative one a cut: with a = -0.02 everything below 0.02 becomes
    // 0. In the same way b = 1.05 sends everything above 0.95 to 1.
    double v = x;
    if (x < a)
        v = a;
    else if (x < -a)
        v = 0;
    if (x > b)
        v = b;
    else if (x > 2 - b)
        v = 1;
    return v;
}

}  // namespace HLLinearizationClipLocal

HLColorLinearization* HLMakeClipLinearization(HLColorType type, const HLVector& lo, const HLVector& hi, int32_t flags)
{
    using namespace HLLinearizationClipLocal;
    HLObjectPtr<HLColorLinearization> set(new HLColorLinearization(type), true);
    const HLVector low = ClipNormalized(lo);
    const HLVector high = ClipNormalized(hi);
    constexpr int32_t kEntries = 1024;
    HLVector table(kEntries);
    for (int32_t i = 0; i < set->GetChannelCount(); ++i) {
        const double a = ClipLimit(low, i, 0);
        const double b = ClipLimit(high, i, 1);
        const HLUnitBezierCurve lowShape(a > 0 ? 10 : 0.1, 1, 0.9);
        const HLUnitBezierCurve highShape(1, b < 1 ? 10 : 0.1, 0.1);
        for (int32_t j = 0; j < kEntries; ++j) {
            const double x = static_cast<double>(j) / (kEntries - 1);
            // Flag 2 wins over flag 4, and without either the clipping is hard.
            table[j] = flags & 2   ? ClipLinear(x, a, b)
                       : flags & 4 ? ClipSmooth(x, a, b, lowShape, highShape)
                                   : ClipHard(x, a, b);
        }
        // Set after the clipping, so 0x10 keeps an input of 0 at exactly 0 even where a positive
        // lower limit lifts the rest; 0x20 does the same for 1 at the top.
        if (flags & 0x10)
            table[0] = 0;
        if (flags & 0x20)
            table[kEntries - 1] = 1;
        set->GetCurve(i).SetValues(table);
    }
    set->AddRef();
    return set.GetPtr();
}

// HLMultiLinearization

void HLMultiLinearization::SetTrafo(HLTrafo* trafo, bool adopt)
{
    ref_.Set(trafo, adopt);
}

HLVector HLMultiLinearization::DoTrafo(const HLVector& in)
{
    if (!ref_.GetPtr())
        HLRaise(ArgErr, nullptr, kSource, 1100);
    HLVector out = in;
    const HLColorType type = in.GetColorType() ? in.GetColorType() : ref_->GetSrcType();
    const HLVector lows = HLMinColorOfType(type);
    const HLVector highs = HLMaxColorOfType(type);
    const HLVector col = ref_->DoTrafo(in);
    HLVector probe = in;
    // Moves one channel at a time to both ends of its range while the others keep their input
    // values, and compares the results with that of the colour itself. This costs two transforms
    // per channel plus one, so nine for four channels.
    for (int32_t i = 0; i < in.GetDim() && i < lows.GetDim(); ++i) {
        const double lo = lows.At(i);
        const double hi = highs.At(i);
        probe[i] = lo;
        const double l = difference_.Distance(col, ref_->DoTrafo(probe));
        probe[i] = hi;
        const double m = difference_.Distance(col, ref_->DoTrafo(probe));
        // Put back before the next channel, so that each channel is probed around the original
        // colour.
        probe[i] = in.At(i);
        if (l + m > 0 && hi != lo) {
            const double pos = (in.At(i) - lo) / (hi - lo);
            // Nine tenths of the new position come from the share of the colour difference and one
            // tenth from the old position. On a range 0 to 100, an input of 50 with l = 10 and m =
            // 30 gives 0.05 + 0.225 = 0.275, so 27.5. A channel that changes nothing keeps its
            // value.
            out[i] = lo + (hi - lo) * (0.1 * pos + 0.9 * l / (l + m));
        }
    }
    return out;
}

void HLCalcBlendCurve(HLCurveLinearization* curve, HLTrafo* trafo, const HLVector& from, const HLVector& to,
                      HLColorType type)
{
    if (!curve)
        return;
    if (!trafo || from == to) {
        curve->SetIdentity();
        return;
    }
    HLVector first = trafo->DoTrafo(from), last = trafo->DoTrafo(to);
    // Distances are measured in the requested type, or in the type the transform delivers when
    // none is given; both ends and each blend are converted to it so that they compare.
    if (type == 0)
        type = first.GetColorType();
    first = HLColorConvert(type, first);
    last = HLColorConvert(type, last);
    constexpr int32_t kSteps = 20;
    HLVector x(kSteps + 1), y(kSteps + 1);
    for (int32_t i = 0; i <= kSteps; ++i) {
        const double s = double(i) / kSteps;
        HLVector blend = from + (to - from) * s;
        blend.SetColorType(from.GetColorType());
        const HLVector g = HLColorConvert(type, trafo->DoTrafo(blend));
        const double p = g.Distance(first), q = g.Distance(last);
        x[i] = s;
        y[i] = p + q == 0 ? s : p / (p + q);
    }
    // The 21 measured points go through the smooth spline, which gives the 256 entries.
    curve->Fit(x, y, 0, 256);
}

void HLCalcChannelBlendCurve(HLCurveLinearization* curve, HLTrafo* trafo, HLColorType type)
{
    if (!curve)
        return;
    if (!trafo) {
        curve->SetIdentity();
        return;
    }
    const HLColorType source = trafo->GetSrcType();
    HLVector to;
    // The blend runs from white to full strength of the last channel for two-channel, CMY and 3CLR
    // sources, and to the type's black for the others.
    if (source == HLColorTypeForChannels(2))
        to = HLVector(2, source, 0.0, 100.0);
    else if (source == HLColorTypes::kCMY || source == HLMakeColorTypeCode('3', 'C', 'L', 'R'))
        to = HLVector(3, source, 0.0, 0.0, 100.0);
    else
        to = HLBlackOfType(source, 2);
    HLCalcBlendCurve(curve, trafo, HLWhiteOfType(source), to, type);
}

HLTrafo* HLVectorLinearization::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    // Tests the exact class, so a derived class does not inherit the sharing; it gets a null
    // pointer here unless it overrides this method.
    return type == typeid(HLVectorLinearization) || type == typeid(HLColorLinearization) ? ShareWithWorkers() : nullptr;
}
