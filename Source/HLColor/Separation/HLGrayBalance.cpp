#include "HLColor/Separation/HLGrayBalance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCompressionTrafos.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLSpinLock.h"
#include "HLMath/HLColumnTools.h"

namespace HLGrayBalanceLocal {

using namespace HLColorTypes;

constexpr int32_t kCurveEntries = 256;
constexpr double kMinGap = 0.0001;
constexpr int32_t kRampSteps = 20;

// The G7 grey-balance table (cyan to magenta = yellow, percent).
constexpr double kG7Cyan[] = {0,    1.96, 3.92, 5.88, 7.84, 10.2, 14.9, 20,   25.1, 30.2, 34.9, 40,  45.1,
                              49.8, 54.9, 60,   65.1, 69.8, 74.9, 80,   85.1, 89.8, 94.9, 98.04, 100};
constexpr double kG7Balance[] = {0,     1.38,  2.77,  4.15,  5.61,  7.41,  11,    14.9,  18.8,
                                 22.91, 26.78, 30.98, 35.48, 39.89, 44.71, 49.8,  54.9,  60.16,
                                 66.07, 71.77, 78.06, 84.61, 92.2,  96.86, 100};
constexpr int32_t kG7Points = static_cast<int32_t>(sizeof(kG7Cyan) / sizeof(kG7Cyan[0]));

// The G7 tone correction: a sine and a cosine term, each 0 at both ends (the divisors are
// 1 - 0.1^sin 1 and 0.1 - 0.1^cos 1), weighted and scaled.
double G7Correction(double tone, double sineWeight, double cosineWeight, double scale)
{
    const double x = tone / 100;
    const double a = ((1 - std::pow(0.1, std::sin(x))) / 0.8559448 - x) * sineWeight;
    const double b = ((0.1 - std::pow(0.1, std::cos(x))) / -0.1882025 - x) * cosineWeight;
    return (a - b) * scale;
}

// One table for every G7 curve and thread: fitted once, read under the same lock.
int32_t gG7TableLock = 0;

HLCurveLinearization& G7Table()
{
    static HLCurveLinearization table;
    return table;
}

// The reference primaries and secondaries that complete a chart's three-colour data.
struct ReferencePrimary {
    double c, m, y, l, a, b;
};
constexpr ReferencePrimary kReferencePrimaries[] = {
    {100, 0, 0, 57.72, -41.66, -49.55}, {0, 100, 0, 49.51, 78.3, -1.92},  {0, 0, 100, 93.48, -5.1, 99.61},
    {0, 100, 100, 49.61, 71.13, 47.86}, {100, 0, 100, 50.87, -70.13, 30.5}, {100, 100, 0, 25.88, 16.55, -46.76},
};

HLVector Lab(double l, double a, double b)
{
    return HLVector(3, kLab, l, a, b);
}

HLVector FromValues(const std::vector<double>& values, HLColorType type = 0)
{
    return HLVector(static_cast<int32_t>(values.size()), type, values.data());
}

// Nominal grey-balance steps of the calibration curves.
const std::vector<double>& NominalSteps()
{
    static const std::vector<double> steps{0, 5, 10, 20, 30, 40, 50, 62.5, 75, 87.5, 100};
    return steps;
}

// The inverse's common settings for the calibration searches: the model, the start as reference
// and start vector, and the first step.
void PrepareInverse(HLInvColorTrafo& inverse, HLTrafo* model, const HLVector& start)
{
    inverse.SetRefTrafo(model, false);
    inverse.SetRefVector(start);
    inverse.SetStartVector(start);
    inverse.SetStartStep(20);
}

// Entry 0 and the last entry of a ramp table are fixed at 0 and 1.
HLVector RampTable()
{
    HLVector v(kRampSteps + 1);
    v[kRampSteps] = 1;
    return v;
}

}  // namespace HLGrayBalanceLocal

// ---- target curves

HLVector HLGrayBalanceCurveBase::GetBalanceCMY(double cyan) const
{
    const double b = GetBalance(cyan);
    return HLVector(3, HLColorTypes::kCMY, cyan, b, b);
}

double HLGrayBalanceCurveBase::GetDensity(double y, double paperY) const
{
    return y > 0.0001 * paperY ? std::log10(paperY / y) : 4;
}

HLVector HLGrayBalanceCurveBase::GetGrayAim(double tone, const HLVector& solid, const HLVector& paper,
                                            double blendStart) const
{
    using namespace HLColorTypes;
    const HLVector s = HLColorConvert(kXYZ, solid), p = HLColorConvert(kXYZ, paper);
    const double y = GetGrayTarget(tone, s.At(1), p.At(1));
    HLVector aim = HLColorConvert(kLab, MakeAimColor(y, tone, s, p));
    aim.Detach();
    const double start = blendStart <= 0 ? 75 : std::min(blendStart, 95.0);
    if (tone > start) {
        const HLVector solidLab = HLColorConvert(kLab, s);
        const double w = (tone - start) / (100 - start);
        for (int32_t i = 1; i < 3; ++i)
            aim[i] = aim.At(i) + w * (solidLab.At(i) - aim.At(i));
    }
    return aim;
}

HLVector HLGrayBalanceCurveBase::GetBlackAim(double tone, const HLVector& black, const HLVector& paper) const
{
    using namespace HLColorTypes;
    const HLVector k = HLColorConvert(kXYZ, black), p = HLColorConvert(kXYZ, paper);
    const double y = GetBlackTarget(tone, k.At(1), p.At(1));
    HLVector aim = k + ((y - k.At(1)) / (p.At(1) - k.At(1))) * (p - k);
    aim.SetColorType(kXYZ);
    return aim;
}

double HLG7Curve::GrayCorrection(double tone)
{
    return HLGrayBalanceLocal::G7Correction(tone, 2.744, 0.594, 25.2);
}

double HLG7Curve::BlackCorrection(double tone)
{
    return HLGrayBalanceLocal::G7Correction(tone, 2.2295, 1.0395, 20.1);
}

double HLG7Curve::GetGrayTarget(double tone, double solidY, double paperY) const
{
    return paperY - (tone + GrayCorrection(tone)) * (paperY - solidY) / 100;
}

double HLG7Curve::GetBlackTarget(double tone, double blackY, double paperY) const
{
    return paperY - (tone + BlackCorrection(tone)) * (paperY - blackY) / 100;
}

double HLG7Curve::GetBalance(double cyan) const
{
    using namespace HLGrayBalanceLocal;
    HLSpinLock lock(&gG7TableLock);
    HLCurveLinearization& table = G7Table();
    if (table.IsIdentity(0)) {
        HLVector c(kG7Points, 0, kG7Cyan), b(kG7Points, 0, kG7Balance);
        c /= 100;
        b /= 100;
        table.Fit(c, b, 0, kCurveEntries);
    }
    return 100 * table.Evaluate(cyan / 100);
}

HLVector HLG7Curve::MakeAimColor(double aimY, double tone, const HLVector&, const HLVector& paper) const
{
    HLVector lab = HLColorConvert(HLColorTypes::kLab, paper);
    lab.Detach();
    lab[0] = HLLabF(aimY);
    lab[1] = lab.At(1) * (100 - tone) / 100;
    lab[2] = lab.At(2) * (100 - tone) / 100;
    return lab;
}

double HLTR015Curve::GrayTone(double p)
{
    return p + 1.31587 * p - 0.0221633 * p * p + 0.000132926 * p * p * p - 0.0000004288 * p * p * p * p;
}

double HLTR015Curve::BlackTone(double p)
{
    return p + 0.967175 * p - 0.0152545 * p * p + 0.000091347 * p * p * p - 0.0000003552 * p * p * p * p;
}

double HLTR015Curve::RelativeLuminance(double tone, double q, double d)
{
    const double r = 1 - 0.01 * d * tone;
    const double m = std::pow(0.3 * std::cbrt(q) + 0.7, 3);
    if (r > m)
        return r;
    const double h = 1 - q;
    return r - std::pow((m - r) / (m - 1 + d), 1 + 0.5 * h) * (h - d);
}

double HLTR015Curve::GetGrayTarget(double tone, double solidY, double paperY) const
{
    return paperY * RelativeLuminance(GrayTone(tone), solidY / paperY, 0.956649);
}

double HLTR015Curve::GetBlackTarget(double tone, double blackY, double paperY) const
{
    return paperY * RelativeLuminance(BlackTone(tone), blackY / paperY, 0.978223);
}

double HLTR015Curve::GetBalance(double c) const
{
    return 0.747 * c - 0.00041 * c * c + 0.0000294 * c * c * c;
}

HLVector HLTR015Curve::MakeAimColor(double aimY, double, const HLVector& solid, const HLVector& paper) const
{
    // The D50 white at the paper's luminance: the neutral is moved onto the paper's white point
    // while the solid stays where it is.
    const double py = paper.At(1);
    const double white[3] = {96.42 * py / 100, py, 82.49 * py / 100};
    HLVector aim(3, HLColorTypes::kXYZ);
    for (int32_t i = 0; i < 3; ++i) {
        const double neutral = white[i] * aimY / py;
        if (i == 1) {
            aim[i] = neutral;
            continue;
        }
        const double k = (paper.At(i) - white[i]) / (white[i] - solid.At(i));
        aim[i] = (k + 1) * neutral - k * solid.At(i);
    }
    return aim;
}

HLVector HLTR015LegacyCurve::MakeAimColor(double aimY, double tone, const HLVector& solid, const HLVector& paper) const
{
    return HLG7Curve().MakeAimColor(aimY, tone, solid, paper);
}

// ---- grey-balance curves through a device transform

HLCalcGrayBalanceCurves::HLCalcGrayBalanceCurves(HLTrafo* trafo, bool adopt)
{
    trafo_.Set(trafo, adopt);
}

HLCalcGrayBalanceCurves::~HLCalcGrayBalanceCurves() = default;

void HLCalcGrayBalanceCurves::SetTrafo(HLTrafo* trafo, bool adopt)
{
    trafo_.Set(trafo, adopt);
}

void HLCalcGrayBalanceCurves::SetLimits(double grayReductionStart, const HLVector& inkLimits)
{
    grayReductionStart_ = grayReductionStart;
    inkLimits_ = inkLimits;
}

void HLCalcGrayBalanceCurves::SetCurveType(int32_t type)
{
    HLGrayBalanceCurve* curve = nullptr;
    switch (type) {
        case 0: curve = new HLG7Curve; break;
        case 1: curve = new HLTR015LegacyCurve; break;
        case 2: curve = new HLTR015Curve; break;
        default: HLRaise(ArgErr, nullptr, kSource, 1210);
    }
    curve_.Set(curve, true);
    CompleteInkLimits();
}

void HLCalcGrayBalanceCurves::CompleteInkLimits()
{
    if (!trafo_.IsValid())
        return;
    const HLColorType type = trafo_->GetSrcType();
    if (type == HLColorTypes::kRGB) {
        inkLimits_ = HLVector(3, HLColorTypes::kCMY, 100, 100, 100);
        return;
    }
    const int32_t n = trafo_->GetSrcDim();
    const int32_t given = inkLimits_.GetDim();
    if (given >= n)
        return;
    HLVector limits(n, type);
    for (int32_t i = 0; i < n; ++i)
        limits[i] = i < given ? inkLimits_.At(i) : 100;
    inkLimits_ = limits;
}

void HLCalcGrayBalanceCurves::NormalizeRange(HLVector& values, double maximum)
{
    const int32_t n = values.GetDim();
    if (n < 2)
        return;
    std::vector<double> v(values.GetData(), values.GetData() + n);
    std::sort(v.begin(), v.end());
    const double first = v.front();
    for (double& x : v)
        x -= first;
    const double last = v.back();
    for (int32_t i = 0; i < n; ++i)
        v[i] = last > 0 ? v[i] * maximum / last : i * maximum / (n - 1);
    values = HLGrayBalanceLocal::FromValues(v, values.GetColorType());
}

HLTrafo* HLCalcGrayBalanceCurves::RequireTrafo(int32_t line) const
{
    if (!trafo_.IsValid())
        HLRaise(PtrInvalid, "no device transform", kSource, line);
    return trafo_.GetPtr();
}

HLGrayBalanceCurve* HLCalcGrayBalanceCurves::RequireCurve(int32_t line) const
{
    if (!curve_.IsValid())
        HLRaise(PtrInvalid, "no target curve", kSource, line);
    return curve_.GetPtr();
}

HLVector HLCalcGrayBalanceCurves::Paper()
{
    HLTrafo* t = RequireTrafo(1310);
    return t->DoTrafo(HLWhiteOfType(t->GetSrcType()));
}

HLVector HLCalcGrayBalanceCurves::ThreeColorBlack()
{
    HLTrafo* t = RequireTrafo(1320);
    const HLColorType type = t->GetSrcType();
    HLVector b = HLBlackOfType(type, 3);
    // Ink limits are percentages of subtractive inks; an additive device's black stays its own.
    if (type != HLColorTypes::kRGB && inkLimits_.GetColorType() != HLColorTypes::kRGB)
        for (int32_t i = 0; i < 3 && i < inkLimits_.GetDim() && i < b.GetDim(); ++i)
            b[i] = inkLimits_.At(i);
    return t->DoTrafo(b);
}

HLVector HLCalcGrayBalanceCurves::BlackSolid()
{
    HLTrafo* t = RequireTrafo(1330);
    HLVector w = HLWhiteOfType(t->GetSrcType());
    if (w.GetDim() > 3)
        w[3] = inkLimits_.GetDim() > 3 ? inkLimits_.At(3) : 100;
    return t->DoTrafo(w);
}

HLVector HLCalcGrayBalanceCurves::NominalGray(double tone) const
{
    HLVector w = HLWhiteOfType(trafo_->GetSrcType());
    const double b = curve_->GetBalance(tone);
    w[0] = tone;
    w[1] = b;
    w[2] = b;
    return w;
}

HLVector HLCalcGrayBalanceCurves::GetAim(double tone, HLColorType type, bool black)
{
    HLGrayBalanceCurve* curve = RequireCurve(1410);
    if (HLIsDeviceColorType(type)) {
        HLVector w = HLWhiteOfType(type);
        if (black) {
            w[3] = tone;
        } else {
            const double b = curve->GetBalance(tone);
            w[0] = tone;
            w[1] = b;
            w[2] = b;
        }
        return w;
    }
    const HLVector aim = black ? curve->GetBlackAim(tone, BlackSolid(), Paper())
                               : curve->GetGrayAim(tone, ThreeColorBlack(), Paper(), grayReductionStart_);
    return HLColorConvert(type, aim);
}

HLVector HLCalcGrayBalanceCurves::SolveGrayMY(double tone)
{
    HLTrafo* t = RequireTrafo(1510);
    HLGrayBalanceCurve* curve = RequireCurve(1511);
    const HLVector aim = curve->GetGrayAim(tone, ThreeColorBlack(), Paper(), grayReductionStart_);
    HLObjectPtr<HLInvColorTrafoChannels> inverse(new HLInvColorTrafoChannels, true);
    HLGrayBalanceLocal::PrepareInverse(*inverse.GetPtr(), t, NominalGray(tone));
    inverse->AddChannel(1);
    inverse->AddChannel(2);
    inverse->SetErrorLimit(0.01);
    inverse->SetColorDifferenceMethod(kDeltaab);
    return inverse->DoTrafo(aim);
}

HLVector HLCalcGrayBalanceCurves::SolveGrayCMY(double tone, const HLVector& start)
{
    HLTrafo* t = RequireTrafo(1520);
    HLGrayBalanceCurve* curve = RequireCurve(1521);
    const HLVector aim = curve->GetGrayAim(tone, ThreeColorBlack(), Paper(), grayReductionStart_);
    const bool own = start.GetDim() && start.GetColorType() == t->GetSrcType();
    HLObjectPtr<HLInvColorTrafoNoBlack> inverse(new HLInvColorTrafoNoBlack, true);
    HLGrayBalanceLocal::PrepareInverse(*inverse.GetPtr(), t, own ? start : NominalGray(tone));
    inverse->SetErrorLimit(0.01);
    return inverse->DoTrafo(aim);
}

HLVector HLCalcGrayBalanceCurves::SolveBlack(double tone)
{
    HLTrafo* t = RequireTrafo(1530);
    HLGrayBalanceCurve* curve = RequireCurve(1531);
    const HLVector aim = curve->GetBlackAim(tone, BlackSolid(), Paper());
    HLVector start = HLWhiteOfType(t->GetSrcType());
    start[3] = tone;
    HLObjectPtr<HLInvColorTrafoOptimizeBlack> inverse(new HLInvColorTrafoOptimizeBlack, true);
    HLGrayBalanceLocal::PrepareInverse(*inverse.GetPtr(), t, start);
    return inverse->DoTrafo(aim);
}

void HLCalcGrayBalanceCurves::Calculate(HLColorLinearization* set, int32_t flags)
{
    using namespace HLGrayBalanceLocal;
    if (!set)
        return;
    HLTrafo* t = RequireTrafo(1610);
    const int32_t n = t->GetSrcDim();
    const HLColorType type = t->GetSrcType();
    CompleteInkLimits();
    if (flags == 0)
        flags = kGrayModeMask | kBlackCurve | kExtraChannels;
    const int32_t mode = flags & kGrayModeMask;

    const std::vector<double>& steps = NominalSteps();
    const int32_t count = static_cast<int32_t>(steps.size());
    HLVector h = FromValues(steps);
    HLVector c = h, m = h, y = h, k = h, g = h;
    c.Detach();
    m.Detach();
    y.Detach();
    k.Detach();
    g.Detach();
    if (type != HLColorTypes::kRGB) {
        HLGrayBalanceCurve* curve = RequireCurve(1620);
        for (int32_t i = 0; i < count; ++i)
            g[i] = curve->GetBalance(h.At(i)) * 0.01;
    }

    if (mode != 0) {
        HLVector prev;
        for (int32_t i = 1; i < count - 1; ++i) {
            // The next search starts halfway between the last answer and the nominal tone.
            if (prev.GetDim() > 3)
                for (int32_t j = 0; j < 3; ++j)
                    prev[j] = (prev.At(j) + c.At(i)) / 2;
            HLVector b;
            if (mode == kGrayMY) {
                b = SolveGrayMY(h.At(i));
            } else {
                b = SolveGrayCMY(h.At(i), prev);
                prev = b;
                prev.Detach();
            }
            if (mode == kGrayCMYAveraged) {
                const double mean = (b.At(0) + b.At(1) + b.At(2)) / 3;
                c[i] = m[i] = y[i] = mean;
            } else {
                c[i] = b.At(0);
                m[i] = b.At(1);
                y[i] = b.At(2);
            }
        }
    }
    if (n > 3 && (flags & kBlackCurve))
        for (int32_t i = 1; i < count - 1; ++i)
            k[i] = SolveBlack(h.At(i)).At(3);

    auto limit = [&](int32_t i) { return inkLimits_.At(i) / 100; };
    NormalizeRange(h, 1);
    NormalizeRange(g, 1);
    NormalizeRange(c, limit(0));
    NormalizeRange(m, limit(1));
    NormalizeRange(y, limit(2));
    if (n > 3)
        NormalizeRange(k, limit(3));

    set->SetColorType(type);
    set->SetChannelCount(n);
    set->GetCurve(0).Fit(h, c, 0, kCurveEntries);
    set->GetCurve(1).Fit(g, m, 0, kCurveEntries);
    set->GetCurve(2).Fit(g, y, 0, kCurveEntries);
    if (n > 3)
        set->GetCurve(3).Fit(h, k, 0, kCurveEntries);

    if (n > 4 && (flags & kExtraChannels)) {
        HLObjectPtr<HLColorLinearization> extra(HLCalcTrafoLinearization(t, inkLimits_), true);
        for (int32_t i = 4; i < n && i < extra->GetChannelCount(); ++i) {
            HLCurveLinearization& curve = set->GetCurve(i);
            curve.SetValues(extra->GetCurve(i).GetValues());
            curve.SetName(extra->GetCurve(i).GetName());
        }
    }
}

void HLCalcGrayBalanceCurves::CalculateTargetDensity(HLColorLinearization* set)
{
    using namespace HLColorTypes;
    if (!set)
        return;
    HLTrafo* t = RequireTrafo(1710);
    HLGrayBalanceCurve* curve = RequireCurve(1711);
    const HLColorType type = t->GetSrcType();
    const double paperY = HLColorConvert(kXYZ, t->DoTrafo(HLWhiteOfType(type))).At(1);
    const double solidY = HLColorConvert(kXYZ, t->DoTrafo(HLBlackOfType(type, 3))).At(1);
    const double blackY = HLColorConvert(kXYZ, t->DoTrafo(HLBlackOfType(type, 2))).At(1);
    HLVector gray(101), black(101);
    for (int32_t tone = 0; tone <= 100; ++tone) {
        gray[tone] = 0.1 * curve->GetDensity(curve->GetGrayTarget(tone, solidY, paperY), paperY);
        black[tone] = 0.1 * curve->GetDensity(curve->GetBlackTarget(tone, blackY, paperY), paperY);
    }
    const int32_t n = t->GetSrcDim();
    set->SetColorType(type);
    set->SetChannelCount(n);
    for (int32_t i = 0; i < n; ++i)
        set->GetCurve(i).SetValues(i == 3 ? black : gray);
}

// ---- grey balance from measurements

HLGrayBalance::HLGrayBalance(const HLMatrix& device, const HLMatrix& measured)
    : HLCalcColorLinearization(device, measured)
{
}

HLGrayBalance::HLGrayBalance(HLTrafo* trafo, bool adopt)
{
    trafo_.Set(trafo, adopt);
}

HLGrayBalance::~HLGrayBalance() = default;

void HLGrayBalance::SelectCMYSamples(HLMatrix& device, HLMatrix& measured) const
{
    using namespace HLColorTypes;
    const int32_t rows = device_.GetHeight();
    std::vector<int32_t> kept;
    for (int32_t j = 0; j < device_.GetWidth(); ++j) {
        bool cmy = true;
        for (int32_t r = 3; r < rows && cmy; ++r)
            cmy = device_.Get(r, j) == 0;
        if (cmy)
            kept.push_back(j);
    }
    const int32_t k = static_cast<int32_t>(kept.size());
    device = HLMatrix(std::min(rows, 3), k, device_.GetColorType() == kRGB ? kRGB : kCMY);
    measured = HLMatrix(measured_.GetHeight(), k, measured_.GetColorType());
    for (int32_t j = 0; j < k; ++j) {
        for (int32_t r = 0; r < device.GetHeight(); ++r)
            device.GetRef(r, j) = device_.Get(r, kept[j]);
        measured.SetCol(j, measured_.GetCol(kept[j]));
    }
}

void HLGrayBalance::AddReferencePrimaries(HLMatrix& device, HLMatrix& measured)
{
    using namespace HLGrayBalanceLocal;
    const HLColorType deviceType = device.GetColorType(), measuredType = measured.GetColorType();
    for (const ReferencePrimary& p : kReferencePrimaries) {
        const HLVector value = HLColorConvert(deviceType, HLVector(3, kCMY, p.c, p.m, p.y));
        double distance = 0;
        const int32_t nearest = FindNearestColumn(device, value, &distance);
        if (nearest >= 0 && distance * distance <= 0.1)
            continue;
        device = ConcatColumns(device, HLMatrix(value));
        device.SetColorType(deviceType);
        measured = ConcatColumns(measured, HLMatrix(HLColorConvert(measuredType, Lab(p.l, p.a, p.b))));
        measured.SetColorType(measuredType);
    }
}

HLVector HLGrayBalance::PaperColor(HLTrafo* model)
{
    if (!model)
        HLRaise(ArgErr, "no model", kSource, 2110);
    return model->DoTrafo(HLWhiteOfType(model->GetSrcType()));
}

HLVector HLGrayBalance::CMYBlackColor(HLTrafo* model)
{
    if (!model)
        HLRaise(ArgErr, "no model", kSource, 2120);
    const HLColorType type = model->GetSrcType();
    HLVector black = HLBlackOfType(type, 0);
    const HLVector white = HLWhiteOfType(type);
    for (int32_t i = 3; i < black.GetDim(); ++i)
        black[i] = white.At(i);
    return model->DoTrafo(black);
}

HLVector HLGrayBalance::RefineGray(const HLVector& aim, const HLVector& device, HLTrafo* model)
{
    HLObjectPtr<HLInvColorTrafoBalanceColorants> inverse(new HLInvColorTrafoBalanceColorants(false), true);
    inverse->SetRefTrafo(model, false);
    inverse->SetColorDifferenceMethod(kDeltaab);
    inverse->SetStartStep(0.025 * HLColorTypeRange(device.GetColorType()));
    inverse->SetRefVector(device);
    return inverse->DoTrafo(aim);
}

void HLGrayBalance::CMYData(HLMatrix& device, HLMatrix& lab) const
{
    SelectCMYSamples(device, lab);
    AddReferencePrimaries(device, lab);
    lab = HLColorConvertMatrix(HLColorTypes::kLab, lab);
}

HLTrafo* HLGrayBalance::MakeCMYModel() const
{
    HLMatrix device, lab;
    CMYData(device, lab);
    HLTrafo* model = HLMakeSampleTrafo(device, lab, HLSampleTrafo::kSmooth, 0, nullptr);
    if (!model)
        HLRaise(PtrInvalid, "no three-colour model", kSource, 2210);
    return model;
}

void HLGrayBalance::PrepareSet(HLColorLinearization* set, HLColorType type, int32_t channels)
{
    if (set->GetSrcType() != type) {
        set->SetColorType(type);
        set->SetChannelCount(channels);
    }
    if (set->GetChannelCount() < channels)
        set->SetChannelCount(channels);
}

void HLGrayBalance::FitCMY(const HLVector& x, HLVector c, HLVector m, HLVector y, HLColorLinearization* set)
{
    using HLGrayBalanceLocal::kMinGap;
    FitChannel(0, x, PrepareAxis(c, kMinGap), set);
    FitChannel(1, x, PrepareAxis(m, kMinGap), set);
    FitChannel(2, x, PrepareAxis(y, kMinGap), set);
}

void HLGrayBalance::Calculate(HLColorLinearization* set)
{
    using namespace HLGrayBalanceLocal;
    if (!set)
        return;
    HLObjectPtr<HLTrafo> model(trafo_);
    HLColorType type;
    int32_t n;
    if (model.IsValid()) {
        type = model->GetSrcType();
        n = model->GetSrcDim();
    } else {
        type = device_.GetColorType();
        n = device_.GetHeight();
        model.Set(MakeCMYModel(), true);
    }
    PrepareSet(set, type, n);

    // The grey is judged in L*a*b* whatever colour the model gives.
    const HLVector paper = HLColorConvert(kLab, PaperColor(model.GetPtr()));
    const HLVector black = HLColorConvert(kLab, CMYBlackColor(model.GetPtr()));
    if (paper.At(0) == black.At(0))
        HLRaise(ColorErr, "paper and three-colour black have the same lightness", kSource, 2310);
    const HLColorType modelType = model->GetSrcType();
    const HLVector lo = HLMinColorOfType(modelType);
    HLVector hi = HLMaxColorOfType(modelType);
    for (int32_t i = 4; i < hi.GetDim(); ++i)
        hi[i] = lo.At(i);

    HLRelCompressionTrafo compression(1);
    compression.SetReferencePoints(Lab(0, 0, 0), Lab(100, 0, 0), black, paper);

    HLVector x = RampTable(), c = RampTable(), m = RampTable(), y = RampTable();
    for (int32_t i = 1; i < kRampSteps; ++i) {
        const double s = static_cast<double>(i) / kRampSteps;
        HLVector d = s * hi + (1 - s) * lo;
        d.SetColorType(modelType);
        const HLVector g = HLColorConvert(kLab, model->DoTrafo(d));
        const double q = (paper.At(0) - g.At(0)) / (paper.At(0) - black.At(0));
        const HLVector aim = HLColorConvert(kLab, compression.DoTrafo(Lab((1 - q) * 100, 0, 0)));
        d = RefineGray(aim, d, model.GetPtr());
        x[i] = s;
        c[i] = d.At(0) / hi.At(0);
        m[i] = d.At(1) / hi.At(1);
        y[i] = d.At(2) / hi.At(2);
    }
    FitCMY(x, c, m, y, set);
}

void HLGrayBalance::FitChannel(int32_t channel, const HLVector& x, const HLVector& values, HLColorLinearization* set)
{
    FitCurve(channel, x, values, set);
}

void HLOptimizeGrayBalance::FitChannel(int32_t channel, const HLVector& x, const HLVector& values,
                                       HLColorLinearization* set)
{
    using HLGrayBalanceLocal::kCurveEntries;
    if (!set)
        return;
    HLCurveLinearization correction;
    correction.Fit(x, values, 0, kCurveEntries);
    HLCurveLinearization& curve = set->GetCurve(channel);
    // A curve without a table composes over the identity so that the correction is not lost.
    const int32_t form = curve.GetForm();
    const int32_t m = form >= 2 ? form : kCurveEntries;
    HLVector table(m);
    for (int32_t i = 0; i < m; ++i)
        table[i] = curve.Evaluate(correction.Evaluate(static_cast<double>(i) / (m - 1)));
    curve.SetValues(table);
}

HLTrafo* HLCIEGrayBalance::MakeModel(const HLMatrix& from, const HLMatrix& to, int32_t control)
{
    HLTrafo* model = nullptr;
    if (from.GetWidth() == 0 || from.GetWidth() != to.GetWidth())
        HLRaise(PtrInvalid, "no samples for the model", kSource, 2410);
    try {
        model = HLMakeSampleTrafo(from, to, control, 0, nullptr);
    } catch (const HLError&) {
        // Data the fit refuses (too few or mismatched samples) leave the calculation without a model.
        model = nullptr;
    }
    if (!model)
        HLRaise(PtrInvalid, "no sample model", kSource, 2411);
    return model;
}

HLVector HLCIEGrayBalance::ModelColor(const HLMatrix& from, const HLMatrix& to, const HLVector& color)
{
    HLObjectPtr<HLTrafo> model(MakeModel(from, to, 1), true);
    return model->DoTrafo(color);
}

HLVector HLCIEGrayBalance::DataPaperColor() const
{
    return ModelColor(device_, measured_, HLWhiteOfType(device_.GetColorType()));
}

HLVector HLCIEGrayBalance::DataCMYBlackColor() const
{
    const HLColorType type = device_.GetColorType();
    return ModelColor(device_, measured_, HLBlackOfType(type, 3));
}

void HLCIEGrayBalance::Calculate(HLColorLinearization* set)
{
    using namespace HLGrayBalanceLocal;
    if (!set)
        return;
    const HLColorType type = device_.GetColorType();
    PrepareSet(set, type, device_.GetHeight());
    HLMatrix cmy, lab;
    CMYData(cmy, lab);

    const HLVector paperXYZ = HLColorConvert(kXYZ, DataPaperColor());
    const HLVector blackXYZ = HLColorConvert(kXYZ, DataCMYBlackColor());
    const double paperL = HLColorConvert(kLab, paperXYZ).At(0), blackL = HLColorConvert(kLab, blackXYZ).At(0);
    if (paperXYZ.At(1) == blackXYZ.At(1))
        HLRaise(ColorErr, "paper and three-colour black have the same luminance", kSource, 2510);
    const HLVector hi = HLMaxColorOfType(type);

    HLPercCompressionTrafo compression(1);
    compression.SetReferencePoints(HLVector(3, kXYZ, 0, 0, 0), paperXYZ, blackXYZ, paperXYZ);

    HLObjectPtr<HLInvColorTrafoKeepSeparation> inverse;
    if (directModel_ == 0) {
        inverse.Set(new HLInvColorTrafoKeepSeparation(1), true);
        HLObjectPtr<HLTrafo> forward(MakeModel(cmy, lab, HLSampleTrafo::kSmooth), true);
        inverse->SetRefTrafo(forward.GetPtr(), false);
    }
    // One model from colour to device serves every step.
    HLObjectPtr<HLTrafo> direct(MakeModel(lab, cmy, 1), true);

    HLVector x = RampTable(), c = RampTable(), m = RampTable(), y = RampTable();
    for (int32_t v = 1; v < kRampSteps; ++v) {
        const double s = static_cast<double>(v) / kRampSteps;
        const double w = type == kRGB ? 1 - s : s;
        const double aimY = HLLightnessToY((1 - w) * paperL + w * blackL);
        const double k = (aimY - blackXYZ.At(1)) / (paperXYZ.At(1) - blackXYZ.At(1));
        const HLVector aim = HLColorConvert(kLab, compression.DoTrafo(k * paperXYZ));
        HLVector d = direct->DoTrafo(aim);
        if (inverse.IsValid()) {
            inverse->SetRefVector(d);
            d = inverse->DoTrafo(aim);
        }
        x[v] = s;
        c[v] = d.At(0) / hi.At(0);
        m[v] = d.At(1) / hi.At(1);
        y[v] = d.At(2) / hi.At(2);
    }
    FitCMY(x, c, m, y, set);
}
