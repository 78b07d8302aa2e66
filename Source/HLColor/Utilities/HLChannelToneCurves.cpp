#include "HLColor/Utilities/HLChannelToneCurves.h"

#include <algorithm>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLCore/HLError.h"

namespace HLChannelToneCurvesLocal {

// The curves are tables of this many entries over the nominal fraction.
constexpr int32_t kCurvePoints = 101;

}  // namespace HLChannelToneCurvesLocal

void HLChannelToneCurves::Clear()
{
    nominal_.RemoveAll();
    toneValueIncrease_.RemoveAll();
    density_.RemoveAll();
    toneCurve_.RemoveAll();
    densityCurve_.RemoveAll();
}

void HLChannelToneCurves::Calculate(const HLMatrix& device, const HLMatrix& measured)
{
    using HLChannelToneCurvesLocal::kCurvePoints;
    if (device.GetWidth() == 0 || measured.GetWidth() == 0) {
        Clear();
        return;
    }
    HLMatrix d = device;
    const HLColorType sourceType = d.GetColorType();
    if (sourceType == HLColorTypes::kRGB || sourceType == HLColorTypes::kCMY) {
        // The common part of the three inks becomes black, so the grey patches form the black ramp.
        HLFullUCRSeparation separation(sourceType, HLColorTypes::kCMYK);
        d = separation.DoTrafoMatrix(d, nullptr);
    }
    const HLColorType type = d.GetColorType();
    const int32_t channels = d.GetHeight();
    const int32_t patches = std::min(d.GetWidth(), measured.GetWidth());
    nominal_.SetCount(channels);
    toneValueIncrease_.SetCount(channels);
    density_.SetCount(channels);
    toneCurve_.SetCount(channels);
    densityCurve_.SetCount(channels);
    const bool filtered = type == HLColorTypes::kCMY || type == HLColorTypes::kCMYK;
    bool any = false;
    for (int32_t j = 0; j < channels; ++j) {
        HLArray<int32_t> ramp = HLFindChannelRamp(d, j, true);
        // Steps beyond the measured patches cannot be read.
        for (int32_t k = ramp.GetCount() - 1; k >= 0; --k)
            if (ramp[k] >= patches)
                ramp.RemoveAt(k);
        const int32_t n = ramp.GetCount();
        if (n < 2 || d.Get(j, ramp[0]) >= HLColorTypeMin(type, j) + 0.01 ||
            d.Get(j, ramp[n - 1]) <= HLColorTypeMax(type, j) - 0.01)
            continue;
        const HLVector paper = measured.GetCol(ramp[0]);
        const HLVector solid = measured.GetCol(ramp[n - 1]);
        const int32_t filter = filtered ? j : -1;
        const int32_t densityChannel = std::min(j, 3);
        HLVector e(n), gain(n), c(n);
        for (int32_t k = 0; k < n; ++k) {
            const HLVector m = measured.GetCol(ramp[k]);
            e[k] = d.Get(j, ramp[k]);
            gain[k] = 100 * HLToneValueIncrease(paper, solid, m, e[k] * 0.01, filter);
            c[k] = HLColorConvert(HLColorTypes::kDENS, m).At(densityChannel);
        }
        toneCurve_[j].Fit(e * 0.01, (e + gain) * 0.01, 0, kCurvePoints);
        densityCurve_[j].Fit(e * 0.01, c * 0.01, 0, kCurvePoints);
        nominal_[j] = e;
        toneValueIncrease_[j] = gain;
        density_[j] = c;
        any = true;
    }
    if (!any)
        Clear();
}

void HLChannelToneCurves::SetChannel(int32_t channel, const HLVector& nominal, const HLVector& toneValueIncrease)
{
    if (channel < 0)
        HLRaise(IndexError, nullptr, kSource, 120);
    if (nominal_.GetCount() <= channel)
        nominal_.SetCount(channel + 1);
    if (toneValueIncrease_.GetCount() <= channel)
        toneValueIncrease_.SetCount(channel + 1);
    if (toneCurve_.GetCount() <= channel)
        toneCurve_.SetCount(channel + 1);
    nominal_[channel] = nominal;
    toneValueIncrease_[channel] = toneValueIncrease;
    toneCurve_[channel].Fit(nominal * 0.01, (nominal + toneValueIncrease) * 0.01, 0,
                            HLChannelToneCurvesLocal::kCurvePoints);
}

void HLChannelToneCurves::ResampleChannel(int32_t channel)
{
    const HLCurveLinearization& curve = toneCurve_[channel];
    HLVector nominal(6), gain(6);
    for (int32_t i = 0; i < 6; ++i) {
        const double x = 20.0 * i;
        nominal[i] = x;
        // The ends are paper and solid: no gain by definition.
        gain[i] = i == 0 || i == 5 ? 0 : (curve.Evaluate(x * 0.01) - x * 0.01) * 100;
    }
    SetChannel(channel, nominal, gain);
}

double HLChannelToneCurves::GetToneValueIncrease(int32_t channel, double nominal) const
{
    const double x = nominal * 0.01;
    return (toneCurve_[channel].Evaluate(x) - x) * 100;
}

double HLChannelToneCurves::GetDensity(int32_t channel, double nominal) const
{
    return densityCurve_[channel].Evaluate(nominal * 0.01) * 100;
}

void HLRoundCurveAxisRange(const HLChannelToneCurves& curves, double& low, double& high)
{
    for (int32_t c = 0; c < curves.GetChannelCount(); ++c)
        HLRoundAxisRange(curves.GetMeasuredValues(c), low, high);
}
