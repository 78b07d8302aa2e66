#include "HLColor/Utilities/HLMultiColorGeneration.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLError.h"

namespace HLMultiColorGenerationLocal {

// The colour in the destination type without black: the first channels as given, the rest 0.
void WithoutBlack(HLVector& out, const HLVector& in, HLColorType type)
{
    const int32_t n = HLColorTypeChannels(type);
    out.SetDim(n);
    out.SetColorType(type);
    const int32_t m = std::min(n, in.GetDim());
    for (int32_t i = 0; i < n; ++i)
        out[i] = i < m ? in.At(i) : 0.0;
}

// (1 - j) a' + j x1 towards the input once the smaller primary passes 1 - o.
void Preserve(double mn, double o, double x1, double x2, double& a, double& b)
{
    if (mn > 1 - o) {
        const double j = mn - (1 - o);
        a = (1 - j) * a + j * x1;
        b = (1 - j) * b + j * x2;
    }
}

// The two primaries and the ink from fractions back to percent.
HLVector& Store(HLVector& out, int32_t c1, int32_t c2, int32_t ink, double a, double b, double e)
{
    out[c1] = 100 * a;
    out[c2] = 100 * b;
    out[ink] = 100 * e;
    return out;
}

}  // namespace HLMultiColorGenerationLocal

HLMultiColorGeneration::HLMultiColorGeneration() : dstType_(HLColorTypes::kCMY)
{
    Reset();
}

HLMultiColorGeneration::HLMultiColorGeneration(int32_t mode) : HLMultiColorGeneration()
{
    SetMode(mode);
}

HLMultiColorGeneration::~HLMultiColorGeneration() = default;

void HLMultiColorGeneration::Reset()
{
    dstType_ = HLColorTypes::kCMY;
    blackChannel_ = -1;
    sectorInk_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s)
        sectorInk_.SetAt(s, -1);
    linearization_.Set(nullptr);
    defaultStart_ = -1.0;
    defaultPreserve_ = -1.0;
    FillLimits();
}

void HLMultiColorGeneration::FillLimits()
{
    startLimit_.SetCount(3);
    preserveLimit_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s) {
        startLimit_.SetAt(s, defaultStart_);
        preserveLimit_.SetAt(s, defaultPreserve_);
    }
}

void HLMultiColorGeneration::SetMode(int32_t mode)
{
    mode_ = mode;
    FillLimits();
}

void HLMultiColorGeneration::SetStartLimit(double percent)
{
    defaultStart_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetPreserveLimit(double percent)
{
    defaultPreserve_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    refTrafo_.Set(trafo, adopt);
}

void HLMultiColorGeneration::SetChannelInk(int32_t sector, int32_t ink)
{
    if (ink >= HLColorTypeChannels(dstType_))
        dstType_ = HLColorTypeForChannels(ink + 1);
    sectorInk_.SetAt(sector, ink);
}

void HLMultiColorGeneration::Calculate(HLTrafo* printer)
{
    if (GetMode() == kCustom)
        return;
    dstType_ = HLColorTypes::kCMY;
    blackChannel_ = -1;
    for (int32_t s = 0; s < 3; ++s)
        sectorInk_.SetAt(s, -1);
    FillLimits();
    if (!printer)
        return;
    const int32_t n = printer->GetSrcDim();
    dstType_ = printer->GetSrcType();
    linearization_.Set(HLCalcTrafoLinearization(printer, HLVector(0)), true);
    int32_t c, m, y, k;
    HLFindCMYKChannels(printer, c, m, y, k);
    blackChannel_ = k;
    for (int32_t i = 3; i < n; ++i)
        if (i != blackChannel_)
            HLRaise(UndefProc, nullptr, kSource, 160);
}

int32_t HLMultiColorGeneration::GetSrcDim() const
{
    return HLColorTypeChannels(GetSrcType());
}

int32_t HLMultiColorGeneration::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(GetDstType(GetSrcType()));
}

HLColorType HLMultiColorGeneration::GetSrcType() const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetSrcType();
    return blackChannel_ < 0 ? HLColorTypes::kCMY : HLColorTypes::kCMYK;
}

HLColorType HLMultiColorGeneration::GetDstType(HLColorType type) const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetDstType(type);
    return dstType_;
}

HLVector HLMultiColorGeneration::DoTrafo(const HLVector& in)
{
    using namespace HLMultiColorGenerationLocal;
    HLVector out;
    if (GetMode() == kCustom) {
        HLTrafo* reference = refTrafo_.Get();
        WithoutBlack(out, in, reference->GetSrcType());
        return reference->DoTrafo(out);
    }
    WithoutBlack(out, in, dstType_);
    if (GetMode() == kNone)
        return out;
    HLColorLinearization* curves = linearization_.GetPtr();
    const bool linear = curves && GetMode() != kExtreme && curves->GetSrcType() == out.GetColorType();
    if (linear)
        out = curves->ApplyInverseCurves(out);
    for (int32_t s = 0; s < 3; ++s) {
        const int32_t ink = sectorInk_.GetAt(s), c1 = (s + 1) % 3, c2 = (s + 2) % 3;
        if (ink > 2 && out.At(s) < out.At(c1) && out.At(s) < out.At(c2)) {
            const HLVector v = out;
            ApplyMode(out, v, ink, c1, c2, s);
            break;
        }
    }
    if (linear)
        out = curves->ApplyCurves(out);
    return out;
}

HLVector& HLMultiColorGeneration::ApplyMode(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                            int32_t s)
{
    switch (GetMode()) {
    case kStandard:
        return ApplyStandard(out, in, ink, c1, c2, s);
    case kExtreme:
        return ApplyExtreme(out, in, ink, c1, c2, s);
    case kSubstitute:
        return ApplySubstitute(out, in, ink, c1, c2, s);
    case kTest:
        return ApplyTest(out, in, ink, c1, c2, s);
    case kNone:
        out = in;
        return out;
    default:
        HLRaise(ArgErr, nullptr, kSource, 630);
    }
}

double HLMultiColorGeneration::StartFraction(int32_t s, double fallback, double x1, double x2, double x) const
{
    double t = startLimit_.GetAt(s);
    t = t < 0 ? fallback : t / 100;
    if (t < 1) {
        const double mn = std::min(x1, x2), mx = std::max(x1, x2);
        const double p = (1 - (mx - mn)) * (1 - (mx - x)) * (1 - (mn - x));
        t = t * p / (1 - t);
    }
    return t;
}

HLVector& HLMultiColorGeneration::ApplyStandard(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                                int32_t c2, int32_t s)
{
    out = in;
    const double x1 = in.At(c1) / 100, x2 = in.At(c2) / 100, x = in.At(s) / 100;
    const double k = blackChannel_ >= 0 ? in.At(blackChannel_) / 100 : 0;
    const double mn = std::min(x1, x2), mx = std::max(x1, x2);
    const double t = StartFraction(s, 0.2, x1, x2, x);
    double o = preserveLimit_.GetAt(s);
    o = o < 0 ? 0.5 : o / 100;
    if (!(mn > x + t && k < 1))
        return out;
    const double u = (mn - t - x) * (mx - x) * (1 - k * k * k * k);
    double a = std::sqrt(std::max(0.0, x1 * x1 - u * u));
    double b = std::sqrt(std::max(0.0, x2 * x2 - u * u));
    double e = 2 * u - u * u;
    const double h = 0.5 + 0.5 * mx / std::max({a, b, e});
    if (h > 1) {
        a *= h;
        b *= h;
        e *= h;
    }
    HLMultiColorGenerationLocal::Preserve(mn, o, x1, x2, a, b);
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

HLVector& HLMultiColorGeneration::ApplyExtreme(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                               int32_t c2, int32_t s)
{
    out = in;
    const double x1 = in.At(c1) / 100, x2 = in.At(c2) / 100, x = in.At(s) / 100;
    const double k = blackChannel_ >= 0 ? in.At(blackChannel_) / 100 : 0;
    const double mn = std::min(x1, x2);
    const double t = StartFraction(s, 0.0, x1, x2, x);
    if (!(mn > x + t && k < 1))
        return out;
    const double u = (mn - t - x) * (1 - k * k * k * k);
    const double d = u * (1 - x);
    double a = std::max(2 * x1 - 1, x1 - d);
    double b = std::max(2 * x2 - 1, x2 - d);
    const double e = std::min(2 * u, 1.0);
    double r = std::max(a, b);
    if (r > 0) {
        r = r * (2.5 - e) / (a + b);
        if (r < 1) {
            a *= r;
            b *= r;
        }
    }
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

HLVector& HLMultiColorGeneration::ApplySubstitute(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                                  int32_t c2, int32_t s)
{
    out = in;
    const double x1 = in.At(c1) / 100, x2 = in.At(c2) / 100, x = in.At(s) / 100;
    const double mn = std::min(x1, x2), mx = std::max(x1, x2);
    const double t = StartFraction(s, 0.0, x1, x2, x);
    double o = preserveLimit_.GetAt(s);
    o = o < 0 ? 0.0 : o / 100;
    if (!(mn > x + t))
        return out;
    const double g = std::min(1.0, mn - t - x);
    double a = x1 - std::pow(g, 1 + 5 * (x1 - g));
    double b = x2 - std::pow(g, 1 + 5 * (x2 - g));
    const double e = 1 - std::pow(1 - g, 5 * mx * mn + 1 - 4 * x);
    HLMultiColorGenerationLocal::Preserve(mn, o, x1, x2, a, b);
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

HLVector& HLMultiColorGeneration::ApplyTest(HLVector& out, const HLVector&, int32_t, int32_t, int32_t, int32_t)
{
    HLRaise(UndefProc, nullptr, kSource, 700);
    return out;
}

const char* HLMultiColorGeneration::GetModeName(int32_t code)
{
    static const char* const names[] = {"CIE-Based", "Preserve", "Standard", "Extreme",
                                        "Substitute", "None", "Custom", "Test"};
    return code >= 0 && code < 8 ? names[code] : nullptr;
}
