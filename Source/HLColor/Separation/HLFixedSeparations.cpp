#include "HLColor/Separation/HLFixedSeparations.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLMath/HLSolvers.h"

namespace HLFixedSeparationsLocal {

inline double Min3(const HLVector& v)
{
    return std::min(v.Get(0), std::min(v.Get(1), v.Get(2)));
}

// The density-like scale of full under-colour removal and its inverse.
inline double Dense(double v)
{
    return v * 0.5 / (1 - 0.005 * v);
}

inline double Undense(double u)
{
    return 2 * u / (1 + 0.01 * u);
}

// The smaller real root of a t^2 + b t + c = 0, or the fallback without one.
inline double SmallerRoot(double a, double b, double c, double fallback)
{
    double r1 = 0, r2 = 0;
    const int32_t n = SolveQuadratic(a, b, c, &r1, &r2);
    if (n == 1)
        return r1;
    if (n == 2)
        return std::min(r1, r2);
    return fallback;
}

// The darkness of a CMY grey n and a black k under the fixed grey model.
inline double GreyDarkness(double n, double k)
{
    return 0.9 * n + 0.9 * k - 0.8 * n * k;
}

// The colour with CMY grey n replaced by grey and black by black (fractions); the chromatic
// part is rescaled to the room the new grey leaves.
HLVector Regrey(const HLVector& cmyk, double n, double grey, double black)
{
    HLVector out(cmyk);
    out.Detach();
    double* o = out.GetData();
    const double r = n >= 1 ? 1 : (1 - grey) / (1 - n);
    for (int32_t i = 0; i < 3; ++i)
        o[i] = 100 * grey + (o[i] - 100 * n) * r;
    o[3] = 100 * black;
    return out;
}

}  // namespace HLFixedSeparationsLocal

// ---- full under-colour removal

HLFullUCRSeparation::HLFullUCRSeparation(HLColorType srcType, HLColorType dstType)
    : HLColorSeparationBase(srcType, dstType)
{
}

HLFullUCRSeparation::~HLFullUCRSeparation() = default;

double HLFullUCRSeparation::GetMinBlack(const HLVector& cmy)
{
    return HLFixedSeparationsLocal::Min3(cmy);
}

double HLFullUCRSeparation::GetMaxBlack(const HLVector& cmy)
{
    return HLFixedSeparationsLocal::Min3(cmy);
}

HLVector HLFullUCRSeparation::Separate(const HLVector& cmy, double black)
{
    using namespace HLFixedSeparationsLocal;
    const double hk = Dense(black);
    HLVector out(4, HLColorTypes::kCMYK, Undense(Dense(cmy.Get(0)) - hk), Undense(Dense(cmy.Get(1)) - hk),
                 Undense(Dense(cmy.Get(2)) - hk), black);
    out.Limit(0, 100);
    return out;
}

HLVector HLFullUCRSeparation::Combine(const HLVector& cmyk)
{
    using namespace HLFixedSeparationsLocal;
    const double hk = Dense(cmyk.Get(3));
    HLVector out(3, HLColorTypes::kCMY, Undense(Dense(cmyk.Get(0)) + hk), Undense(Dense(cmyk.Get(1)) + hk),
                 Undense(Dense(cmyk.Get(2)) + hk));
    out.Limit(0, 100);
    return out;
}

// ---- no black

HLNoKSeparation::HLNoKSeparation(HLColorType srcType, HLColorType dstType) : HLColorSeparationBase(srcType, dstType)
{
}

HLNoKSeparation::~HLNoKSeparation() = default;

double HLNoKSeparation::GetMinBlack(const HLVector&)
{
    return 0;
}

double HLNoKSeparation::GetMaxBlack(const HLVector&)
{
    return 0;
}

HLVector HLNoKSeparation::Separate(const HLVector& cmy, double)
{
    return HLVector(4, HLColorTypes::kCMYK, cmy.Get(0), cmy.Get(1), cmy.Get(2), 0);
}

HLVector HLNoKSeparation::Combine(const HLVector& cmyk)
{
    const double k = cmyk.Get(3);
    HLVector out(3, HLColorTypes::kCMY, cmyk.Get(0) + k, cmyk.Get(1) + k, cmyk.Get(2) + k);
    out.Limit(0, 100);
    return out;
}

// ---- RGB pseudo-separation

HLRGBSeparation::HLRGBSeparation(const HLVector& color) : HLColorSeparationBase(0, HLColorTypes::kRGB)
{
    if (HLIsKnownColorType(color.GetColorType()))
        color_ = HLColorConvert(HLColorTypes::kRGB, color);
    else if (!color.GetColorType() && color.GetDim() == 3)
        color_ = HLVector(3, HLColorTypes::kRGB, color.Get(0), color.Get(1), color.Get(2));
    else
        color_ = HLVector(3, HLColorTypes::kRGB);
}

HLRGBSeparation::~HLRGBSeparation() = default;

HLVector HLRGBSeparation::DoTrafo(const HLVector& in)
{
    HLVector out = HLColorTrafo::ConvertTo(HLColorTypes::kRGB, in);
    if (out.GetColorType() == HLColorTypes::kRGB && color_.GetColorType() == HLColorTypes::kRGB &&
        out.GetDim() >= 3) {
        out.Detach();
        double* o = out.GetData();
        // Dark colours are drawn towards the separation's colour.
        const double w = (1 - o[0] / 255) * (1 - o[1] / 255) * (1 - o[2] / 255);
        for (int32_t i = 0; i < 3; ++i)
            o[i] += w * color_.Get(i);
    }
    return out;
}

HLVector HLRGBSeparation::GetMaxInk(double* total)
{
    if (total)
        *total = 300 - color_.Sum() / 255 * 100;
    return color_;
}

// ---- fixed grey split

HLBalanceSeparation::HLBalanceSeparation(double blackShare)
    : HLColorSeparationBase(0, HLColorTypes::kCMYK), cmyShare_(1 - blackShare), blackShare_(blackShare)
{
}

HLBalanceSeparation::~HLBalanceSeparation() = default;

void HLBalanceSeparation::SetBlackShare(double share)
{
    blackShare_ = share;
    cmyShare_ = 1 - share;
}

double HLBalanceSeparation::BalanceWeight(double v) const
{
    return v > 0 ? 1 - upShare_ : -(1 - downShare_);
}

HLVector HLBalanceSeparation::CMYToCMYK(const HLVector& cmy)
{
    const double g = HLFixedSeparationsLocal::Min3(cmy);
    double grey = 0, black = 0;
    HLSplitPercentChange(g, cmyShare_, blackShare_, grey, black);
    HLVector out(4, HLColorTypes::kCMYK);
    double* o = out.GetData();
    for (int32_t i = 0; i < 3; ++i)
        o[i] = HLCombinePercentChange(HLCombinePercentChange(cmy.Get(i), -g), grey);
    o[3] = black;
    const double v = (std::min(o[0], std::min(o[1], o[2])) - black) / 100;
    if (v != 0) {
        const double q = v * BalanceWeight(v);
        const double t = HLFixedSeparationsLocal::SmallerRoot(1, -1, q, q);
        const double a = q != 0 ? t / q : 1;
        for (int32_t i = 0; i < 4; ++i)
            o[i] *= a;
    }
    return out;
}

HLVector HLBalanceSeparation::CMYKToCMY(const HLVector& cmyk)
{
    const double k = cmyk.Get(3);
    const double v = (HLFixedSeparationsLocal::Min3(cmyk) - k) / 100;
    const double a = 1 - v * BalanceWeight(v);
    const double ka = k * a;
    return HLVector(3, HLColorTypes::kCMY, HLCombinePercentChange(cmyk.Get(0) * a, ka),
                    HLCombinePercentChange(cmyk.Get(1) * a, ka), HLCombinePercentChange(cmyk.Get(2) * a, ka));
}

void HLBalanceSeparation::SetBalanceFromColor(HLVector cmyk)
{
    const HLVector cmy = CMYKToCMY(cmyk);
    const double e = cmy.Min();
    if (e > 0) {
        cmyShare_ = HLFixedSeparationsLocal::Min3(cmyk) / e;
        blackShare_ = cmyk.Get(3) / e;
    } else {
        cmyShare_ = 1;
        blackShare_ = 1;
    }
}

// ---- delegating separation

HLCustomSeparation::HLCustomSeparation(HLTrafo* forward, HLTrafo* backward, bool adopt)
    : HLColorSeparationBase(0, HLColorTypes::kCMYK)
{
    SetTrafos(forward, backward, adopt);
}

HLCustomSeparation::~HLCustomSeparation() = default;

void HLCustomSeparation::SetTrafos(HLTrafo* forward, HLTrafo* backward, bool adopt)
{
    forward_.Set(forward, adopt);
    backward_.Set(backward, adopt);
}

HLVector HLCustomSeparation::CMYToCMYK(const HLVector& cmy)
{
    if (!forward_.IsValid())
        return HLColorSeparationBase::CMYToCMYK(cmy);
    HLVector cmyk;
    if (greyInput_) {
        // The colour's grey, min(C, M, Y), goes through the link, and the colour keeps its
        // chromatic part on top of the link's inks for that grey, as the grey replacements do.
        const double g = HLFixedSeparationsLocal::Min3(cmy);
        const HLVector grey =
            HLColorConvert(HLColorTypes::kCMYK, forward_->DoTrafo(HLVector(1, HLColorTypes::kGray, g)));
        cmyk = HLVector(4, HLColorTypes::kCMYK);
        double* o = cmyk.GetData();
        for (int32_t i = 0; i < 3; ++i)
            o[i] = HLCombinePercentChange(HLCombinePercentChange(cmy.Get(i), -g), grey.Get(i));
        o[3] = grey.Get(3);
    } else {
        cmyk = HLColorConvert(HLColorTypes::kCMYK, forward_->DoTrafo(cmy));
    }
    if (inkTotal_ <= 0 || inkTotal_ >= 400)
        return cmyk;
    return HLScaleToInkTotal(cmyk, inkTotal_, false);
}

HLVector HLCustomSeparation::GetMaxInk(double* total)
{
    HLVector black = GetBlackPoint(total);
    if (total && inkTotal_ > 0)
        *total = inkTotal_;
    return black;
}

void HLCustomSeparation::SetInkTotal(double total)
{
    inkTotal_ = total;
}

double HLCustomSeparation::LargestTotalOnGrid(int32_t steps)
{
    const int32_t n = std::max(steps, 2);
    const double step = 100.0 / (n - 1);
    double largest = 0;
    HLVector cmy(3, HLColorTypes::kCMY);
    for (int32_t c = 0; c < n; ++c)
        for (int32_t m = 0; m < n; ++m)
            for (int32_t y = 0; y < n; ++y) {
                cmy[0] = c * step;
                cmy[1] = m * step;
                cmy[2] = y * step;
                largest = std::max(largest, CMYToCMYK(cmy).Sum());
            }
    return largest;
}

HLVector HLCustomSeparation::CMYKToCMY(const HLVector& cmyk)
{
    if (!backward_.IsValid())
        return HLColorSeparationBase::CMYKToCMY(cmyk);
    return HLColorConvert(HLColorTypes::kCMY, backward_->DoTrafo(cmyk));
}

// ---- grey rebalancing

HLCMYKBalanceTrafo::HLCMYKBalanceTrafo(double blackShare) : HLColorTrafo(0, 0), blackShare_(blackShare) {}

HLCMYKBalanceTrafo::~HLCMYKBalanceTrafo() = default;

HLVector HLCMYKBalanceTrafo::DoTrafo(const HLVector& in)
{
    return HLRebalanceGrey(HLNormalizeCMYKGrey(in), blackShare_);
}

double HLGreyShift(double a, double b)
{
    const double d = (a - b) / 2;
    double lo = 0;
    if (a < 0)
        lo = (b < 0 || a <= d) ? d : a;
    else if (b < 0)
        lo = std::min(d, -b);
    double hi = 0;
    if (a > 100 && b > 100)
        hi = (b - a) / 2;
    else if (a > 100)
        hi = std::min(d, a - 100);
    else if (b > 100)
        hi = std::max(d, 100 - b);
    if (lo >= 0 && hi >= 0)
        return std::max(lo, hi);
    if (lo > 0 || hi > 0)
        return lo + hi;
    return std::min(lo, hi);
}

HLVector HLNormalizeCMYKGrey(const HLVector& color)
{
    if (color.GetDim() < 4)
        return color;
    HLVector out(color);
    out.Detach();
    double* o = out.GetData();
    const double s = HLGreyShift(std::min(o[0], std::min(o[1], o[2])), o[3]);
    if (s != 0) {
        for (int32_t i = 0; i < 3; ++i)
            o[i] = HLCombinePercentChange(o[i], -s);
        o[3] = HLCombinePercentChange(o[3], s);
    }
    for (int32_t i = 0; i < 4; ++i)
        o[i] = std::clamp(o[i], 0.0, 100.0);
    return out;
}

HLVector HLRebalanceGrey(const HLVector& cmyk, double a)
{
    using namespace HLFixedSeparationsLocal;
    const double n = Min3(cmyk) / 100, k = cmyk.Get(3) / 100;
    const double g = GreyDarkness(n, k);
    double grey, black;
    if (a <= 0) {
        black = 0;
        grey = g / 0.9;
    } else if (a >= 1) {
        black = g / 0.9;
        grey = 0;
    } else {
        double t = SmallerRoot(-0.8 * (a - a * a), 0.9, -g, 0);
        t = std::min(t, std::min(1 / (1 - a), 1 / a));
        black = a * t;
        grey = (1 - a) * t;
    }
    return Regrey(cmyk, n, grey, black);
}

HLVector HLSetBlackKeepGrey(const HLVector& cmyk, double black)
{
    using namespace HLFixedSeparationsLocal;
    const double n = Min3(cmyk) / 100, k = cmyk.Get(3) / 100;
    const double g = GreyDarkness(n, k);
    const double k2 = black / 100;
    const double divisor = 0.9 - 0.8 * k2;
    const double grey = divisor != 0 ? (g - 0.9 * k2) / divisor : 0;
    return Regrey(cmyk, n, grey, k2);
}

// ---- totals and shares

HLVector HLAdjustInkTotal(const HLVector& color, double total)
{
    HLVector out(color);
    out.Detach();
    double* o = out.GetData();
    const int32_t n = out.GetDim();
    const double s = out.Sum();
    if (n > 2) {
        const double d = o[0] + o[1] + o[2];
        if (total < s && (d > 0 || n > 3)) {
            // The other channels alone above the total empty the first three; black then comes
            // down to the total as well, so that no ink turns negative.
            const double f = d > 0 ? std::max((d + total - s) / d, 0.0) : 0.0;
            for (int32_t i = 0; i < 3; ++i)
                o[i] *= f;
            if (n > 3 && f == 0)
                o[3] = std::max(o[3] - (s - d - total), 0.0);
        } else if (total > s && d < 300) {
            // Spread towards the largest channel (at least 100) so that the hue stays.
            const double e = std::max(std::max(o[0], std::max(o[1], o[2])), 100.0);
            const double q = (3 * e - d - (total - s)) / (3 * e - d);
            for (int32_t i = 0; i < 3; ++i)
                o[i] = e - (e - o[i]) * q;
        } else if (s != total) {
            out.AddScalar((total - s) / n);
        }
    } else if (n > 0) {
        if (s > 0)
            out *= total / s;
        else
            out.AddScalar((total - s) / n);
    }
    return out;
}

void HLNormalizeBlackPoint(HLVector& color, double& total, bool roundToWhole)
{
    for (int32_t i = 4; i < color.GetDim(); ++i)
        color[i] = 0;
    if (total <= 0)
        total = std::max(color.Sum(), 300.0);
    else if (color.Sum() > total)
        color = HLAdjustInkTotal(color, total);
    if (roundToWhole) {
        const int64_t target = static_cast<int64_t>(color.Sum() + 0.5);
        const int32_t n = color.GetDim();
        for (int32_t i = 0; i < n; ++i)
            color[i] = std::round(color.Get(i));
        for (int32_t i = 0; i < n; ++i) {
            const int64_t sum = static_cast<int64_t>(color.Sum());
            if (sum == target)
                break;
            color[i] += sum < target ? 1 : -1;
        }
    }
    total = std::round(std::max(total, color.Sum()));
}

double HLBlackShare(const HLVector& cmyk, double offset)
{
    if (cmyk.GetDim() < 3)
        return 0.5;
    double a = std::max(HLFixedSeparationsLocal::Min3(cmyk), 0.0);
    double k = cmyk.GetDim() > 3 ? std::max(cmyk.Get(3), 0.0) : 0.0;
    const double s = a + k;
    if (offset > s)
        k = offset - s;
    else if (-offset > s)
        a = -s - offset;
    return k + a > 0 ? k / (k + a) : 0.5;
}
