#include "HLColor/Utilities/HLMixInkTrafo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/Utilities/HLMixSpectra.h"
#include "HLColor/Utilities/HLSpectrumAdjust.h"
#include "HLCore/HLError.h"
#include "HLMath/HLSpline.h"

namespace {

bool MixInkSpectral(const HLVector& v) { return HLIsSpectralColorType(v.GetColorType()); }

}  // namespace

HLMixInkTrafo::HLMixInkTrafo() : substrate_(HLMakeConstantSpectrum(HLColorTypes::kRefl, 1.0)) {}

HLMixInkTrafo::~HLMixInkTrafo() = default;

int32_t HLMixInkTrafo::GetSrcDim() const { return inks_.GetCount(); }

HLColorType HLMixInkTrafo::GetSrcType() const
{
    return inks_.GetCount() == 0 ? 0 : HLColorTypeForChannels(inks_.GetCount());
}

HLVector HLMixInkTrafo::DoTrafo(const HLVector& in) { return DoTrafoInIndexOrder(in); }

void HLMixInkTrafo::SetSubstrate(const HLVector& color)
{
    if (!HLIsKnownColorType(color.GetColorType()))
        HLRaise(ArgErr, "substrate colour of unknown type", kSource, 260);
    substrate_ = HLColorConvert(HLColorTypes::kRefl, color);
}

int32_t HLMixInkTrafo::AddInk(const HLVector& color)
{
    if (!HLIsColorSpaceClass(HLColorSpaceClassOf(color.GetColorType())) || color.GetColorType() == 0)
        HLRaise(ArgErr, "ink colour of unknown type", kSource, 60);
    HLMixInk ink;
    ink.spectrum = HLColorConvert(HLColorTypes::kRefl, color);
    inks_.Add(ink);
    return inks_.GetCount() - 1;
}

void HLMixInkTrafo::SetInkColor(int32_t index, const HLVector& color)
{
    if (!HLIsColorSpaceClass(HLColorSpaceClassOf(color.GetColorType())) || color.GetColorType() == 0)
        HLRaise(ArgErr, "ink colour of unknown type", kSource, 72);
    CheckInk(index);
    inks_[index].spectrum = HLColorConvert(HLColorTypes::kRefl, color);
}

HLVector HLMixInkTrafo::GetInkColor(int32_t index) const
{
    CheckInk(index);
    return inks_[index].spectrum;
}

void HLMixInkTrafo::ClearInks() { inks_.SetCount(0); }

void HLMixInkTrafo::CheckInk(int32_t index) const
{
    if (index < 0 || index >= inks_.GetCount())
        HLRaise(IndexError, "ink index outside the inks", kSource, 90);
}

template <typename T, typename F>
void HLMixInkTrafo::SetField(int32_t index, T value, F field)
{
    if (index < 0) {
        for (int32_t i = 0; i < inks_.GetCount(); ++i)
            inks_[i].*field = value;
        return;
    }
    CheckInk(index);
    inks_[index].*field = value;
}

template <typename F>
double HLMixInkTrafo::MeanField(int32_t index, F field) const
{
    if (index >= 0) {
        CheckInk(index);
        return inks_[index].*field;
    }
    if (inks_.GetCount() == 0)
        return 0.0;
    double sum = 0;
    for (int32_t i = 0; i < inks_.GetCount(); ++i)
        sum += inks_[i].*field;
    return sum / inks_.GetCount();
}

void HLMixInkTrafo::SetOpacity(int32_t index, double value) { SetField(index, value, &HLMixInk::opacity); }
void HLMixInkTrafo::SetMixCorrection(int32_t index, double value) { SetField(index, value, &HLMixInk::mixCorrection); }
void HLMixInkTrafo::SetYuleNielsenFactor(int32_t index, double value)
{
    SetField(index, value, &HLMixInk::yuleNielsenFactor);
}
void HLMixInkTrafo::SetCurveCorrection(int32_t index, double value)
{
    SetField(index, value, &HLMixInk::curveCorrection);
}
void HLMixInkTrafo::SetMixMode(int32_t index, int32_t value) { SetField(index, value, &HLMixInk::mixMode); }
void HLMixInkTrafo::SetCurveType(int32_t index, int32_t value) { SetField(index, value, &HLMixInk::curveType); }

double HLMixInkTrafo::GetOpacity(int32_t index) const { return MeanField(index, &HLMixInk::opacity); }
double HLMixInkTrafo::GetMixCorrection(int32_t index) const { return MeanField(index, &HLMixInk::mixCorrection); }
double HLMixInkTrafo::GetYuleNielsenFactor(int32_t index) const
{
    return MeanField(index, &HLMixInk::yuleNielsenFactor);
}
double HLMixInkTrafo::GetCurveCorrection(int32_t index) const
{
    return MeanField(index, &HLMixInk::curveCorrection);
}

int32_t HLMixInkTrafo::GetMixMode(int32_t index) const
{
    CheckInk(index);
    return inks_[index].mixMode;
}

int32_t HLMixInkTrafo::GetCurveType(int32_t index) const
{
    CheckInk(index);
    return inks_[index].curveType;
}

void HLMixInkTrafo::CopyInk(int32_t dst, const HLMixInkTrafo* other, int32_t src)
{
    if (!other)
        return;
    if (dst < 0 || dst >= GetSrcDim())
        HLRaise(ArgErr, "destination ink outside the inks", kSource, 275);
    other->CheckInk(src);
    inks_[dst] = other->inks_[src];
}

HLVector HLMixInkTrafo::MixAdditive(const HLVector& amounts)
{
    if (amounts.GetDim() == 0)
        return HLVector();
    HLVector a = HLColorToNorm(amounts);
    HLVector result;
    for (int32_t i = 0; i < amounts.GetDim(); ++i) {
        CheckInk(i);
        const HLVector& solid = inks_[i].spectrum;
        HLColorType work = MixInkSpectral(amounts) && MixInkSpectral(solid) ? HLColorTypes::kRefl
                                                                            : HLColorTypes::kXYZ;
        HLVector c = HLColorConvert(work, solid) * a.At(i);
        c.SetColorType(work);
        result = i == 0 ? c : AddColors(result, c);
    }
    return result;
}

HLVector HLMixInkTrafo::DoTrafoInOrder(const HLVector& amounts, const HLArray<int32_t>& order)
{
    HLVector a = HLColorToNorm(amounts);
    HLVector result = substrate_;
    HLColorType type = substrate_.GetColorType();
    for (int32_t i = 0; i < a.GetDim(); ++i) {
        int32_t k = i < order.GetCount() ? order[i] : i;
        CheckInk(k);
        const HLMixInk& ink = inks_[k];
        if (HLIsSpectralColorType(type)) {
            type = ink.spectrum.GetColorType();
            result = HLColorConvert(type, result);
        }
        double t = a.At(k);
        if (t > kMinAmount) {
            HLVector at = InkAtAmount(k, t);
            const HLMixInk& inkNow = inks_[k];
            if (inkNow.mixMode == 1)
                result = at;
            else
                result = MixInk(result, at, substrate_, inkNow.opacity * t, inkNow.spectrum, inkNow.mixCorrection);
        }
    }
    return HLColorConvert(type, result);
}

HLVector HLMixInkTrafo::DoTrafoInIndexOrder(const HLVector& amounts)
{
    return DoTrafoInOrder(amounts, HLArray<int32_t>());
}

HLVector HLMixInkTrafo::InkAtAmount(int32_t index, double t)
{
    CheckInk(index);
    const HLMixInk& ink = inks_[index];
    const HLVector& solid = ink.spectrum;
    const HLVector& paper = substrate_;
    if (t == 0)
        return paper;
    if (t == 1)
        return solid;
    int32_t curveType = ink.curveType;
    if (curveType == 0)
        curveType = ink.toneColors.GetWidth() >= 2                           ? 5
                    : solid.GetColorType() == HLColorTypes::kRefl ? 3
                                                                            : 4;
    double n = ink.yuleNielsenFactor;
    double tc = t + (t - t * t) * ink.curveCorrection;
    HLVector k;
    switch (curveType) {
    case 1:
    case 4: {
        HLColorType space = curveType == 1 ? HLColorTypes::kLab : HLColorTypes::kLcs;
        HLVector p = HLColorConvert(space, paper);
        k = p + (HLColorConvert(space, solid) - p) * tc;
        k.SetColorType(space);
        break;
    }
    case 2: {
        HLVector p = HLColorConvert(HLColorTypes::kXYZ, paper).Pow(0.5);
        HLVector s = HLColorConvert(HLColorTypes::kXYZ, solid).Pow(0.5);
        k = (p + (s - p) * tc).Pow(2.0);
        k.SetColorType(HLColorTypes::kXYZ);
        break;
    }
    case 3:
        k = HLYuleNielsenBlend(solid, paper, tc, n);
        break;
    case 5:
        if (tc > 0 && tc < 1) {
            if (ink.toneValues.GetDim() >= 3) {
                double last = ink.toneValues.At(ink.toneValues.GetDim() - 1);
                double x = ink.toneValues.InverseInterpolate(tc * last);
                HLSmoothSpline spline(ink.toneColors);
                spline.Evaluate(k, x);
                k.SetColorType(ink.toneColors.GetColorType());
            } else {
                k = paper + (solid - paper) * tc;
                k.SetColorType(solid.GetColorType());
            }
        }
        break;
    default:
        HLRaise(ArgErr, "unknown tone curve type", kSource, 652);
    }
    if (k.GetDim() != solid.GetDim()) {
        HLVector blend = HLYuleNielsenBlend(solid, paper, tc, n);
        k = k.GetDim() == 0 ? blend : HLAdjustSpectrumToColor(blend, k);
    }
    return HLColorConvert(solid.GetColorType(), k);
}

HLVector HLMixInkTrafo::AddColors(const HLVector& a, const HLVector& b)
{
    HLColorType work = MixInkSpectral(a) && MixInkSpectral(b) ? HLColorTypes::kRefl : HLColorTypes::kXYZ;
    HLVector sum = HLColorConvert(work, a) + HLColorConvert(work, b);
    sum.SetColorType(work);
    return sum;
}

HLVector HLMixInkTrafo::MixInk(const HLVector& under, const HLVector& inkAt, const HLVector& substrate,
                               double x, const HLVector& solid, double k)
{
    HLColorType work = MixInkSpectral(under) || MixInkSpectral(inkAt) ? HLColorTypes::kRefl : HLColorTypes::kXYZ;
    HLVector l = HLColorConvert(work, under);
    HLVector h = HLColorConvert(work, inkAt);
    HLVector g = HLColorConvert(work, substrate);
    HLVector f;
    if (x > 0) {
        f = solid.GetDim() == 0 ? h : HLColorConvert(work, solid);
        h = h - f * x;
    }
    HLVector m = ElementQuotient(ElementProduct(l, h), g);
    if (k != 0)
        m = m + ((m - h) + (g - l)) * (0.1 * k);
    if (x > 0)
        m = m + f * x;
    m.SetColorType(work);
    return m;
}

HLVector HLYuleNielsenBlend(const HLVector& a, const HLVector& b, double coverage, double n)
{
    // A factor of 0 divides by zero and a negative one turns the blend inside out.
    if (!(n > 0))
        HLRaise(ArgErr, "Yule-Nielsen factor not positive", HLMixInkTrafo::kSource, 700);
    HLVector blend = HLMixSpectra(a, b, coverage, n);
    blend.SetColorType(HLColorTypes::kRefl);
    return blend;
}

double HLFitYuleNielsenFactor(HLTrafo* trafo, int32_t first, int32_t last, double* error)
{
    if (!trafo)
        return 2.0;
    HLColorType type = trafo->GetSrcType();
    if (last < 0)
        last = trafo->GetSrcDim() - 1;
    HLVector paper = HLColorConvert(HLColorTypes::kRefl, trafo->DoTrafo(HLWhiteOfType(type)));
    static constexpr double kTints[4] = {1.0, 0.75, 0.5, 0.25};
    struct ChannelSamples { HLVector tint[4]; };
    std::vector<ChannelSamples> samples;
    for (int32_t i = first; i <= last; ++i) {
        ChannelSamples s;
        for (int32_t j = 0; j < 4; ++j) {
            HLVector device = HLChannelPrimary(type, i) * kTints[j];
            device.SetColorType(type);
            s.tint[j] = HLColorConvert(HLColorTypes::kRefl, trafo->DoTrafo(device));
        }
        samples.push_back(s);
    }
    HLColorDifference difference(kDeltaE76);
    double best = 1.0;
    double bestError = 1000000;
    for (double n = 1.0; n <= 4.0; n += 0.1) {
        double e = 0;
        for (const ChannelSamples& s : samples)
            for (int32_t j = 1; j < 4; ++j) {
                double d = 1000000;
                for (double c = 0.10; c < 0.9; c += 0.05)
                    d = std::min(d, difference.Distance(s.tint[j], HLYuleNielsenBlend(s.tint[0], paper, c, n)));
                e += d * d;
            }
        // The first n of the smallest error wins; a tie keeps the earlier one.
        if (e < bestError) {
            bestError = e;
            best = n;
        }
    }
    if (error)
        *error = bestError;
    return best;
}
