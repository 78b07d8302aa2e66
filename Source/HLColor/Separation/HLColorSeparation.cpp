#include "HLColor/Separation/HLColorSeparation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>

#include "HLColor/HLColorLutTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLError.h"
#include "HLMath/HLSolvers.h"

namespace HLColorSeparationLocal {

// The request's smallest, middle and largest channel and the smaller of cyan and magenta, as
// fractions.
struct Request
{
    explicit Request(const HLVector& cmy)
    {
        const double c = cmy.Get(0) / 100, m = cmy.Get(1) / 100, y = cmy.Get(2) / 100;
        n = std::min(c, std::min(m, y));
        x = std::max(c, std::max(m, y));
        mid = c + m + y - x - n;
        cm = std::min(c, m);
    }
    double n, x, mid, cm;
};

// The length of the three values after subtracting their mean.
inline double CentredLength(double a, double b, double c)
{
    const double mean = (a + b + c) / 3;
    return std::sqrt((a - mean) * (a - mean) + (b - mean) * (b - mean) + (c - mean) * (c - mean));
}

// Narrows black to near-neutral colours for a black width below 100.
inline double WidthWeight(const Request& r, double width)
{
    const double d = r.x - r.cm;
    return 1 - d * d * (2 - 0.02 * width);
}

}  // namespace HLColorSeparationLocal

// ---- product grey model

HLColorSeparation::HLColorSeparation(HLColorType srcType, HLColorType dstType)
    : HLColorSeparationBase(srcType, dstType, true)
{
}

HLColorSeparation::~HLColorSeparation() = default;

HLVector HLColorSeparation::Combine(const HLVector& cmyk)
{
    const double f = GetFactor();
    const double c = cmyk.Get(0), m = cmyk.Get(1), y = cmyk.Get(2), k = cmyk.Get(3);
    const double p = c * m * y / 10000;
    const double s = 1 - k * f / 100;
    const double d = f * k - (p - k * p / 100) * (1 - f);
    return HLVector(3, HLColorTypes::kCMY, c * s + d, m * s + d, y * s + d);
}

HLVector HLColorSeparation::Separate(const HLVector& cmy, double black)
{
    const double f = GetFactor();
    const double c = cmy.Get(0) / 100, m = cmy.Get(1) / 100, y = cmy.Get(2) / 100;
    const double k = std::clamp(black / 100, 0.0, 1.0);
    const double b = f * k;
    const double dd = 1 - b;
    const double d3 = dd * dd * dd;
    const double a3 = 1 - k;
    const double a2 = -(c + m + y) * (1 - k);
    const double a1 = (c * m + c * y + m * y) * (1 - k) - d3 / (1 - f);
    const double a0 = b * d3 / (1 - f) - c * m * y * (1 - k);
    double r1 = 0, r2 = 0, r3 = 0;
    const int32_t roots = SolveCubic(a3, a2, a1, a0, &r1, &r2, &r3);
    const double mn = std::min(c, std::min(m, y));
    double g = r1;
    if (roots == 2 || roots == 3) {
        if (roots == 3 && std::fabs(r1 - mn) > std::fabs(r3 - mn))
            g = r3;
        if (std::fabs(g - mn) > std::fabs(r2 - mn))
            g = r2;
    }
    g = std::min(g, mn);
    HLVector out(4, HLColorTypes::kCMYK, (c - g) / dd * 100, (m - g) / dd * 100, (y - g) / dd * 100, k * 100);
    double* o = out.GetData();
    for (int32_t i = 0; i < 4; ++i)
        o[i] = std::clamp(o[i], 0.0, 100.0);
    return out;
}

double HLColorSeparation::GetMinBlack(const HLVector& cmy)
{
    const double f = GetFactor();
    double v[3] = {cmy.Get(0) / 100, cmy.Get(1) / 100, cmy.Get(2) / 100};
    std::sort(v, v + 3);
    const double lo = v[0], md = v[1], hi = v[2];
    if (lo <= 0 || f >= hi)
        return 0;
    const double f2 = 2 - 1 / f - f;
    const double e = lo + md - 2 * hi;
    const double g = hi * hi - hi * md - hi * lo + lo * md;
    const double a = 1 - 1 / f;
    const double b = e + 1 - hi - f2 - e / f;
    const double c = g - e * f2 - g / f;
    const double d = -f2 * g;
    double r[3] = {0, 0, 0};
    const int32_t roots = SolveCubic(a, b, c, d, &r[0], &r[1], &r[2]);
    double black = 0;
    if (roots >= 1 && roots <= 3) {
        // The variable is t = 1 - f k: the largest root is the least black.
        const double t = *std::max_element(r, r + roots);
        black = (1 - t) * 100 / f;
    }
    return std::clamp(std::min(black, 100 * lo / f), 0.0, 100.0);
}

// ---- ink limits

HLInkLimitSeparation::HLInkLimitSeparation(const HLVector& limits, double inkTotal)
    : HLColorSeparation(0, HLColorTypes::kCMYK)
{
    SetLimits(limits, inkTotal);
}

HLInkLimitSeparation::~HLInkLimitSeparation() = default;

void HLInkLimitSeparation::SetLimits(const HLVector& limits, double inkTotal)
{
    limits_ = limits.GetDim() < 4 ? HLVector(4, HLColorTypes::kCMYK, 100, 100, 100, 100) : limits;
    limitsCMY_ = HLColorSeparation::Combine(limits_);
    inkTotal_ = inkTotal;
    if (inkTotal > 0 && inkTotal < 400) {
        if (!inkLimit_.IsValid())
            inkLimit_.Set(new HLInkLimitTrafo(400), true);
        // The black limit is a hard limit of the black channel; the ink maximum stays full.
        inkLimit_->SetChannelLimits(HLVector(4, HLColorTypes::kCMYK, 100, 100, 100, limits_.Get(3)));
        inkLimit_->SetInkTotal(inkTotal);
        inkLimit_->SetFlags(HLInkLimitTrafo::kKeepGreyBalance | HLInkLimitTrafo::kSoftDarkness);
    } else {
        inkLimit_.Release();
    }
}

HLVector HLInkLimitSeparation::CompressGrey(const HLVector& cmy) const
{
    const double c = cmy.Get(0), m = cmy.Get(1), y = cmy.Get(2);
    const double r = std::min(c, std::min(m, y)) / 100 - 0.02 * HLColorSeparationLocal::CentredLength(c, m, y);
    HLVector out(3, HLColorTypes::kCMY, c, m, y);
    if (r > 0) {
        double* o = out.GetData();
        const double* l = limitsCMY_.GetData();
        for (int32_t i = 0; i < 3; ++i)
            o[i] -= (100 - l[i]) * r;
    }
    return out;
}

HLVector HLInkLimitSeparation::CMYToCMYK(const HLVector& cmy)
{
    const double k = GetBlack(cmy);
    HLVector out = Separate(CompressGrey(cmy), k);
    if (inkLimit_.IsValid())
        out = inkLimit_->DoTrafo(out);
    return out;
}

HLVector HLInkLimitSeparation::CMYKToCMY(const HLVector& cmyk)
{
    HLVector cmy = Combine(cmyk);
    double* o = cmy.GetData();
    const double* l = limitsCMY_.GetData();
    double q[3];
    for (int32_t i = 0; i < 3; ++i) {
        if (l[i] == 0)
            HLRaise(DivZero, nullptr, kSource, 164);
        q[i] = o[i] / l[i];
    }
    const double r = std::min(q[0], std::min(q[1], q[2])) - 2 * HLColorSeparationLocal::CentredLength(q[0], q[1], q[2]);
    if (r > 0)
        for (int32_t i = 0; i < 3; ++i)
            o[i] += (100 - l[i]) * r;
    return cmy;
}

double HLInkLimitSeparation::GetMaxBlack(const HLVector& cmy)
{
    const HLVector c = CompressGrey(cmy);
    return std::clamp(c.Min() / GetFactor(), 0.0, 100.0);
}

double HLInkLimitSeparation::GetMinBlack(const HLVector& cmy)
{
    return std::min(HLColorSeparation::GetMinBlack(cmy), GetMaxBlack(cmy));
}

double HLInkLimitSeparation::GetBlack(const HLVector& cmy)
{
    return GetMaxBlack(cmy) * limits_.Get(3) / 100;
}

HLVector HLInkLimitSeparation::GetMaxInk(double* total)
{
    if (total)
        *total = inkTotal_;
    return limits_;
}

// ---- GCR curves

HLGCRSeparation::HLGCRSeparation(const HLVector& limits, double exponent, double blackStart, double blackWidth,
                                 double inkTotal)
    : HLInkLimitSeparation(limits, inkTotal), exponent_(exponent), blackStart_(blackStart), blackWidth_(blackWidth)
{
}

HLGCRSeparation::~HLGCRSeparation() = default;

double HLGCRSeparation::CurveBlack(const HLVector& cmy, bool smooth)
{
    if (blackStart_ >= 100)
        return 0;
    const double s0 = blackStart_ / 100;
    const double kmax = GetMaxBlack(cmy);
    const HLColorSeparationLocal::Request r(cmy);
    // The black start strengthens the exponent towards 4.
    const double e = exponent_ + (4 - exponent_) * s0;
    const double r0 = r.mid > s0 ? s0 * (1 - r.mid) / (1 - s0) : s0;
    double r1 = r0, n = r.n;
    if (e > 1) {
        r1 = r0 * std::pow(std::fabs(s0 * r.x), (e - 1) / 2);
        n = smooth ? r.n * std::pow(std::fabs(r.x * r.mid), (e - 1) / 2) : r.n * std::pow(std::fabs(r.mid), e - 1);
    }
    if (n <= r1 || r1 >= 1)
        return 0;
    double g = (n - r1) / (1 - r1);
    if (s0 > 0 && r.x > s0) {
        const double u = (r.x - s0) / (1 - s0);
        g = g * 10 * u / (9 * u + 1);
    }
    const double gf = g / GetFactor();
    double v = gf / (gf + 1 - g);
    if (blackWidth_ < 100) {
        const double w = HLColorSeparationLocal::WidthWeight(r, blackWidth_);
        v = w >= 0 ? v * w : 0;
    }
    return std::min(kmax, limits_.Get(3) * v);
}

double HLGCRSeparation::GetBlack(const HLVector& cmy)
{
    return CurveBlack(cmy, false);
}

HLSmoothSeparation::HLSmoothSeparation(const HLVector& limits, double exponent, double blackStart,
                                       double blackWidth, double inkTotal)
    : HLGCRSeparation(limits, exponent, blackStart, blackWidth, inkTotal)
{
}

HLSmoothSeparation::~HLSmoothSeparation() = default;

double HLSmoothSeparation::GetBlack(const HLVector& cmy)
{
    return CurveBlack(cmy, true);
}

HLMinKSeparation::HLMinKSeparation(const HLVector& limits, double inkTotal)
    : HLSmoothSeparation(limits, 0, limits.GetDim() >= 4 ? 80 - 0.2 * limits.Get(3) : 80, 0, inkTotal)
{
}

HLMinKSeparation::~HLMinKSeparation() = default;

HLMaxKSeparation::HLMaxKSeparation(const HLVector& limits, double inkTotal, double blackStart)
    : HLSmoothSeparation(limits, 0, blackStart, 100, inkTotal)
{
}

HLMaxKSeparation::~HLMaxKSeparation() = default;

double HLMaxKSeparation::GetBlack(const HLVector& cmy)
{
    if (blackStart_ > 0)
        return CurveBlack(cmy, true);
    return GetMaxBlack(cmy) * limits_.Get(3) / 100;
}

HLMuchKSeparation::HLMuchKSeparation(const HLVector& limits, double inkTotal, double blackStart)
    : HLMaxKSeparation(limits, inkTotal, blackStart)
{
}

HLMuchKSeparation::~HLMuchKSeparation() = default;

double HLMuchKSeparation::GetBlack(const HLVector& cmy)
{
    const double m = std::min(cmy.Get(0), std::min(cmy.Get(1), cmy.Get(2))) / 100;
    if (m <= 0.9)
        return HLMaxKSeparation::GetBlack(cmy);
    const double s = 0.9 / m;
    const double d = HLMaxKSeparation::GetBlack(HLVector(3, HLColorTypes::kCMY, cmy.Get(0) * s, cmy.Get(1) * s, cmy.Get(2) * s)) / 100;
    return std::min(100 * (d + (1 - d) * (m - 0.9) / (1 - 0.9)), limits_.Get(3));
}

// ---- linear, preferred and imported black

HLLinearKSeparation::HLLinearKSeparation(const HLVector& limits, double level, double width, double inkTotal)
    : HLInkLimitSeparation(limits, inkTotal), level_(level), width_(width)
{
}

HLLinearKSeparation::~HLLinearKSeparation() = default;

double HLLinearKSeparation::GetBlack(const HLVector& cmy)
{
    const double kmax = GetMaxBlack(cmy);
    const HLColorSeparationLocal::Request r(cmy);
    const double l = level_ / 100;
    double f = l * (0.55 + 0.45 * l * l * l);
    if (r.mid > l)
        f = f * (1 - r.mid) / (1 - l);
    const double xm = r.x * r.mid;
    const double c = 0.55 * r.n + 0.45 * xm * xm;
    double g = 0;
    if (c > f && f < 1) {
        g = (c - f) / (1 - f);
        if (g > 0 && width_ < 100)
            g = g * std::max(0.0, HLColorSeparationLocal::WidthWeight(r, width_));
    }
    return std::clamp(limits_.Get(3) * g, 0.0, std::max(kmax, 0.0));
}

HLPreferKSeparation::HLPreferKSeparation(const HLVector& limits, double preferredBlack, double inkTotal)
    : HLInkLimitSeparation(limits, inkTotal), preferred_(preferredBlack)
{
}

HLPreferKSeparation::~HLPreferKSeparation() = default;

double HLPreferKSeparation::GetBlack(const HLVector& cmy)
{
    const double lo = GetMinBlack(cmy), hi = GetMaxBlack(cmy);
    // The middle of the three values.
    const double k = std::max(std::min(preferred_, std::max(lo, hi)), std::min(lo, hi));
    return std::min(k, limits_.Get(3));
}

HLImportSeparation::HLImportSeparation(const HLVector& limits, double inkTotal)
    : HLInkLimitSeparation(limits, inkTotal)
{
}

HLImportSeparation::~HLImportSeparation()
{
    blackTable_.Release();
}

double HLImportSeparation::GetBlack(const HLVector& cmy)
{
    if (!blackTable_.IsValid())
        return GetMaxBlack(cmy) * limits_.Get(3) / 100;
    const double k = blackTable_->DoTrafo(cmy).Get(0);
    return std::clamp(k, 0.0, GetMaxBlack(cmy));
}

void HLImportSeparation::ImportFromTrafo(HLTrafo* trafo, const HLVector& limits, double inkTotal)
{
    blackTable_.Release();
    if (!trafo)
        return;
    const HLColorType lab = HLColorTypes::kLab;
    HLStandardRGBTrafo rgbSpace(HLColorTypes::kRGB, lab, 1);
    HLMatrix rgbLab = rgbSpace.ConvertMatrix(lab, HLGetPredefinedColorChart(
                                                      HLPredefinedChartFromName("RGB-Large"), nullptr));
    rgbLab.SetColorType(lab);
    const HLMatrix labChart = HLGetPredefinedColorChart(HLPredefinedChartFromName("Lab-756"), nullptr);
    HLMatrix colors(3, rgbLab.GetWidth() + labChart.GetWidth(), lab);
    colors.SetSubMatrix(0, 0, rgbLab);
    colors.SetSubMatrix(0, rgbLab.GetWidth(), labChart);
    const HLMatrix samples = trafo->DoTrafoMatrix(colors, nullptr);
    HLVector inkLimits(limits);
    if (inkLimits.GetDim() < 4)
        inkLimits = trafo->DoTrafo(HLVector(3, lab, 0.0, 0.0, 0.0));
    double total = std::max(inkLimits.Sum(), inkTotal);
    for (int32_t j = 0; j < samples.GetWidth(); ++j)
        total = std::max(total, samples.GetCol(j).Sum());
    SetLimits(inkLimits, total);
    ImportSamples(samples);
}

void HLImportSeparation::ImportSamples(const HLMatrix& samples)
{
    const int32_t n = samples.GetWidth();
    HLMatrix black(1, n, HLColorTypes::kGray);
    HLMatrix cmy(3, n, HLColorTypes::kCMY);
    for (int32_t j = 0; j < n; ++j) {
        HLVector sample = samples.GetCol(j);
        sample.SetColorType(HLColorTypes::kCMYK);
        black.GetRef(0, j) = sample.Get(3);
        cmy.SetCol(j, CMYKToCMY(sample));
    }
    // The black of the samples as a function of their CMY equivalents, smoothed, on a 17^3 grid.
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(cmy, black, HLSampleTrafo::kSmooth, 0, nullptr), true);
    HLObjectPtr<HLColorLutTrafo> table(new HLColorLutTrafo(HLColorTypes::kCMY), true);
    HLArray<int32_t> sizes;
    sizes.SetCount(3);
    for (int32_t i = 0; i < 3; ++i)
        sizes.ElementAt(i) = 17;
    table->SetTrafo(model.Get(), sizes, HLTrafoLutTrafo::kFilled);
    blackTable_.Set(table.GetPtr());
}

// ---- names and factory

const char* HLSeparationName(int32_t index)
{
    static const char* const kNames[] = {"UCR",         "GCR2",      "GCR",          "GCRMax", "UCRSmooth",
                                         "GCR2Smooth",  "GCRSmooth", "GCRMaxSmooth", "LinK",   "NoK",
                                         "MinK",        "MaxK",      "MuchK",        "FullUCR", "RGB"};
    if (index < 0 || index >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])))
        return nullptr;
    return kNames[index];
}

namespace HLColorSeparationLocal {

HLColorSeparationBase* Build(const HLString& name, const HLVector& v, double a, double b, double t)
{
    struct Curve
    {
        const char* name;
        double exponent;
        bool smooth;
    };
    static const Curve kCurves[] = {{"UCR", 3.0, false},      {"GCR", 2.0, false},        {"GCR2", 1.5, false},
                                    {"GCRMax", 1.0, false},   {"UCRSmooth", 3.0, true},   {"GCRSmooth", 2.0, true},
                                    {"GCR2Smooth", 1.5, true}, {"GCRMaxSmooth", 1.0, true}};
    for (const Curve& c : kCurves)
        if (name == c.name) {
            if (c.smooth)
                return new HLSmoothSeparation(v, c.exponent, a, b, t);
            return new HLGCRSeparation(v, c.exponent, a, b, t);
        }
    if (name == "LinK")
        return new HLLinearKSeparation(v, a, b, t);
    if (name == "PreferK")
        return new HLPreferKSeparation(v, a, t);
    if (name == "InkLimit")
        return new HLInkLimitSeparation(v, t);
    if (name == "Balance")
        return new HLBalanceSeparation(a * 0.01);
    if (name == "NoK")
        return new HLNoKSeparation(0, HLColorTypes::kCMYK);
    if (name == "MinK")
        return new HLMinKSeparation(v, t);
    if (name == "MaxK")
        return new HLMaxKSeparation(v, t, a);
    if (name == "MuchK")
        return new HLMuchKSeparation(v, t, a);
    if (name == "Auto")
        return new HLSmoothSeparation(v, 2.0, a, b, t);
    if (name == "FullUCR")
        return new HLFullUCRSeparation(0, HLColorTypes::kCMYK);
    if (name == "RGB")
        return new HLRGBSeparation(v);
    const double x = name.ToDouble();
    if (x > 0)
        return new HLGCRSeparation(v, x, a, b, t);
    if (x < 0)
        return new HLSmoothSeparation(v, -x, a, b, t);
    HLRaise(ArgErr, nullptr, HLInkLimitSeparation::kSource, 318);
}

}  // namespace HLColorSeparationLocal

HLColorSeparationBase* HLNewSeparation(const HLString& name, const HLVector& limits, double blackStart,
                                       double blackWidth, double inkTotal)
{
    if (name.IsEmpty() || name == "None")
        return nullptr;
    try {
        return HLColorSeparationLocal::Build(name, limits, blackStart, blackWidth, inkTotal);
    } catch (const std::bad_alloc&) {
        // A null result would read as "no separation wanted".
        HLRaise(MemFullErr, nullptr, HLInkLimitSeparation::kSource, 320);
    }
}

HLTrafo* HLInkLimitSeparation::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    const bool fixed = type == typeid(HLInkLimitSeparation) || type == typeid(HLGCRSeparation) ||
                       type == typeid(HLSmoothSeparation) || type == typeid(HLMinKSeparation) ||
                       type == typeid(HLMaxKSeparation) || type == typeid(HLMuchKSeparation) ||
                       type == typeid(HLLinearKSeparation) || type == typeid(HLPreferKSeparation);
    if (!fixed)
        return nullptr;
    // The limit prepares itself for the type it meets first; the separation gives it CMYK.
    if (inkLimit_.IsValid())
        inkLimit_->Prepare(HLColorTypes::kCMYK);
    return ShareWithWorkers();
}
