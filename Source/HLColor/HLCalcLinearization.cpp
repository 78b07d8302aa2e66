/*
 * Builds one curve per device channel from the patches of a measured chart, where column j of the
 * device matrix and column j of the measured matrix are the same patch. Calculate resets the set,
 * picks and sorts each channel's ramp, reduces it to tone pairs and hands them to the virtual
 * FitChannel, which scales them and ends in FitCurve. The derived classes override FitChannel to
 * choose the direction or range of the curve, and the reference variant also makes its pairs in
 * another way. The null tests on the set are repeated at each level because the fitting methods
 * can be called directly.
 */
#include "HLColor/HLCalcLinearization.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLCurveHelpers.h"
#include "HLColor/HLToneValue.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

namespace HLCalcLinearizationLocal {

// Method numbers of the colour difference for which ToneValues has branches of its own.
constexpr int32_t kDensityMethod = 26;
constexpr int32_t kISO20654Method = 33;

// The columns in the order of ascending device sums (equal sums keep their order).
void SortBySum(HLMatrix& device, HLMatrix& measured)
{
    const int32_t n = device.GetWidth();
    std::vector<double> sums(n);
    for (int32_t j = 0; j < n; ++j)
        sums[j] = device.GetCol(j).Sum();
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted instead of columns, so that one order can be applied to both matrices and
    // the patches stay paired.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return sums[a] < sums[b]; });
    HLMatrix d(device.GetHeight(), n, device.GetColorType()), m(measured.GetHeight(), n, measured.GetColorType());
    for (int32_t j = 0; j < n; ++j) {
        d.SetCol(j, device.GetCol(order[j]));
        m.SetCol(j, measured.GetCol(order[j]));
    }
    device = d;
    measured = m;
}

// False, with the channel's curve reset, when the tone pairs are too few or have no positive
// maximum; false without a set.
bool ToneAxesUsable(int32_t channel, const HLVector& x, const HLVector& y, HLColorLinearization* set)
{
    if (!set)
        return false;
    // Two entries are too few because ToneValues always puts the pair (0, 0) first. The tests on
    // the maxima keep Normalized from dividing by zero.
    if (x.GetDim() <= 2 || y.GetDim() <= 2 || x.Max() <= 0 || y.Max() <= 0) {
        set->GetCurve(channel).SetIdentity();
        return false;
    }
    return true;
}

// Divides by the largest value, which need not be the last: 0, 55, 110, 99 becomes 0, 0.5, 1, 0.9.
// The caller must have ruled out a maximum of zero.
HLVector Normalized(const HLVector& v)
{
    HLVector r(v);
    r /= v.Max();
    return r;
}

}  // namespace HLCalcLinearizationLocal

void HLCalcColorLinearization::SetData(const HLMatrix& device, const HLMatrix& measured)
{
    device_ = device;
    measured_ = measured;
}

void HLCalcColorLinearization::SetDeltaEMethod(int32_t method)
{
    if (method >= 0)
        difference_.SetMethod(method);
}

HLMatrix HLCalcColorLinearization::MakeChart(HLColorType type, int32_t count)
{
    static const double kSteps[] = {0,   0.02, 0.03, 0.05, 0.07, 0.1,  0.15, 0.2,  0.25, 0.3, 0.4,
                                    0.5, 0.6,  0.7,  0.75, 0.8,  0.85, 0.9,  0.95, 0.98, 1};
    HLVector steps;
    // A count of 1 takes the fixed list too, which keeps the division by count - 1 away from zero.
    if (count > 1) {
        steps = HLVector(count);
        for (int32_t i = 0; i < count; ++i)
            steps[i] = static_cast<double>(i) / (count - 1);
    } else {
        steps = HLVector(21, 0, kSteps);
    }
    const int32_t k = steps.GetDim();
    const int32_t n = HLColorTypeChannels(type);
    const HLVector white = HLWhiteOfType(type), black = HLBlackOfType(type, 0);
    HLMatrix chart(n, k * (n + 1), type);
    int32_t column = 0;
    // The pass with c == n is the combined ramp. Four channels with 21 steps make 21 * 5 = 105
    // columns.
    for (int32_t c = 0; c <= n; ++c)
        for (int32_t i = 0; i < k; ++i) {
            HLVector v = white;
            const double s = steps.At(i);
            for (int32_t r = 0; r < n; ++r)
                if ((c < n && r == c) || (c == n && r < 3))
                    v[r] = white.At(r) + s * (black.At(r) - white.At(r));
            // The step runs from white to black whichever is larger: at s = 0.25 a channel going
            // from 0 to 100 gets 25, one going from 100 to 0 gets 75.
            chart.SetCol(column++, v);
        }
    return chart;
}

// Projects the point onto the line and compares the remaining distance with the tolerance. From
// (0, 0) to (100, 0), the point (50, 0.005) gives f = 0.5 and a distance of 0.005. f is not
// clamped, so points on the extension beyond either end are accepted as well.
bool HLCalcColorLinearization::IsOnLine(const HLVector& start, const HLVector& end, const HLVector& point,
                                        double tolerance)
{
    HLVector u = end;
    u -= start;
    HLVector d = point;
    d -= start;
    double uu = 0, ud = 0;
    for (int32_t i = 0; i < u.GetDim(); ++i) {
        uu += u.At(i) * u.At(i);
        ud += u.At(i) * d.At(i);
    }
    // When start and end coincide, f = 0 turns the test into the plain distance from start.
    const double f = uu > 0 ? ud / uu : 0;
    double e = 0;
    for (int32_t i = 0; i < u.GetDim(); ++i) {
        const double x = f * u.At(i) - d.At(i);
        e += x * x;
    }
    return std::sqrt(e) < tolerance;
}

void HLCalcColorLinearization::SelectOnLine(const HLVector& start, const HLVector& end, const HLMatrix& device,
                                            const HLMatrix& measured, HLMatrix& deviceOut, HLMatrix& measuredOut)
{
    std::vector<int32_t> kept;
    for (int32_t j = 0; j < device.GetWidth(); ++j)
        if (IsOnLine(start, end, device.GetCol(j), 0.01))
            kept.push_back(j);
    const int32_t k = static_cast<int32_t>(kept.size());
    // The outputs are replaced while the inputs are still to be read, so they must be different
    // objects from the inputs. With no patch on the line they have zero columns.
    deviceOut = HLMatrix(device.GetHeight(), k, device.GetColorType());
    measuredOut = HLMatrix(measured.GetHeight(), k, measured.GetColorType());
    for (int32_t j = 0; j < k; ++j) {
        deviceOut.SetCol(j, device.GetCol(kept[j]));
        measuredOut.SetCol(j, measured.GetCol(kept[j]));
    }
}

void HLCalcColorLinearization::ExtractRamp(int32_t channel, const HLMatrix& device, const HLMatrix& measured,
                                           HLMatrix& deviceRamp, HLMatrix& measuredRamp) const
{
    const HLColorType type = device.GetColorType();
    const HLVector start = HLWhiteOfType(type);
    HLVector end = start;
    // Only this channel moves, so the line follows one device axis; the white patch lies on it for
    // every channel.
    end[channel] = HLBlackOfType(type, 0).At(channel);
    SelectOnLine(start, end, device, measured, deviceRamp, measuredRamp);
    // With one channel varying, the order of the sums is the order of that channel's values. In
    // RGB the sum grows towards white, so the paper patch comes last there and ToneValues walks
    // the ramp backwards.
    HLCalcLinearizationLocal::SortBySum(deviceRamp, measuredRamp);
}

void HLCalcColorLinearization::ToneValues(int32_t channel, const HLMatrix& deviceRamp, const HLMatrix& measuredRamp,
                                          HLVector& deviceTones, HLVector& measuredTones, double step) const
{
    using namespace HLCalcLinearizationLocal;
    const HLColorType type = deviceRamp.GetColorType();
    const int32_t n = deviceRamp.GetWidth();
    // Additive types sort their solid first: walk them from the paper end.
    const bool reversed = type == HLColorTypes::kRGB;
    auto column = [&](const HLMatrix& m, int32_t o) { return m.GetCol(reversed ? n - 1 - o : o); };
    // The first and last patches serve as paper and solid for all the tones below, so the ramp
    // must be sorted and not empty. Both callers here give up at two columns or fewer.
    const HLVector paperDev = column(deviceRamp, 0), solidDev = column(deviceRamp, n - 1);
    const HLVector paper = column(measuredRamp, 0), solid = column(measuredRamp, n - 1);
    // Device tones use method 0 whatever method is set for the measured colours.
    const HLColorDifference deviceDistance(0);
    const int32_t method = difference_.GetMethod();
    const int32_t toneChannel = type == HLColorTypes::kCMY || type == HLColorTypes::kCMYK ? channel : -1;
    // The paper patch is entered as (0, 0) without being measured against itself; the loop starts
    // at the patch after it.
    std::vector<double> x{0}, y{0};
    double last = 0;
    for (int32_t o = 1; o < n; ++o) {
        const HLVector d = column(deviceRamp, o);
        const double u = deviceDistance.Distance(paperDev, d), v = deviceDistance.Distance(solidDev, d);
        // The share of the distance from paper in the distances to both ends: 30 from paper and 70
        // from solid gives 30, and the solid itself, with v = 0, gives 100.
        const double t = u + v > 0 ? 100 * u / (u + v) : 0;
        // last moves only with accepted patches, so the device tones strictly ascend for a step of
        // zero or more. Of several patches with the same device value the first one walked is
        // used; they are not averaged.
        if (t <= last + step)
            continue;
        last = t;
        const HLVector patch = column(measuredRamp, o);
        double tone;
        if (method == kDensityMethod) {
            // The increase is a fraction and is added to the device tone: t = 50 with an increase
            // of 0.14 gives 64.
            tone = t + 100 * HLToneValueIncrease(paper, solid, patch, t / 100, toneChannel);
        } else if (method == kISO20654Method) {
            // Relative to the direct distance from paper to solid, so a patch farther from paper
            // than the solid exceeds 100. With full = 60 and a patch 40 from both ends this gives
            // 66.7, where the branch below gives 50.
            const double full = difference_.Distance(paper, solid);
            tone = full > 0 ? 100 * difference_.Distance(patch, paper) / full : 0;
        } else {
            const double a = difference_.Distance(paper, patch), b = difference_.Distance(solid, patch);
            tone = a + b > 0 ? 100 * a / (a + b) : 0;
        }
        x.push_back(t);
        y.push_back(tone);
    }
    deviceTones = HLVector(static_cast<int32_t>(x.size()), 0, x.data());
    measuredTones = HLVector(static_cast<int32_t>(y.size()), 0, y.data());
}

void HLCalcColorLinearization::Calculate(HLColorLinearization* set)
{
    if (!set)
        return;
    const HLColorType type = device_.GetColorType();
    set->SetColorType(type);
    set->SetChannelCount(device_.GetHeight());
    // Channels skipped below for want of patches keep this identity curve.
    set->SetIdentity();
    for (int32_t c = 0; c < device_.GetHeight(); ++c) {
        HLMatrix d, m;
        ExtractRamp(c, device_, measured_, d, m);
        if (d.GetWidth() <= 2)
            continue;
        HLVector x, y;
        ToneValues(c, d, m, x, y, 0.01);
        // Virtual, so the derived class decides what the curve maps to what.
        FitChannel(c, x, y, set);
    }
}

void HLCalcColorLinearization::CalculateCombined(HLColorLinearization* set)
{
    if (!set)
        return;
    const HLColorType type = device_.GetColorType();
    set->SetColorType(type);
    set->SetChannelCount(device_.GetHeight());
    set->SetIdentity();
    HLMatrix d, m;
    SelectOnLine(HLMinColorOfType(type), HLMaxColorOfType(type), device_, measured_, d, m);
    if (d.GetWidth() <= 2)
        return;
    // SelectOnLine keeps the chart's order, unlike ExtractRamp, so the ramp has to be sorted
    // before ToneValues takes its ends.
    HLCalcLinearizationLocal::SortBySum(d, m);
    HLVector x, y;
    // The channel -1 says that the ramp belongs to no single ink; the one list of pairs then
    // serves every channel.
    ToneValues(-1, d, m, x, y, 0.01);
    for (int32_t c = 0; c < device_.GetHeight(); ++c)
        FitChannel(c, x, y, set);
}

void HLCalcColorLinearization::FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                                          HLColorLinearization* set)
{
    if (!HLCalcLinearizationLocal::ToneAxesUsable(channel, deviceTones, measuredTones, set))
        return;
    const HLVector x = PrepareAxis(HLCalcLinearizationLocal::Normalized(deviceTones), minGap_);
    const HLVector y = PrepareAxis(HLCalcLinearizationLocal::Normalized(measuredTones), minGap_);
    // The axes are swapped on purpose: measured tone is the input and device tone the output. If
    // device 0.5 measures as 0.64, the curve sends 0.64 to 0.5 and so cancels the gain.
    FitCurve(channel, y, x, set);
}

void HLCalcColorLinearization::FitCurve(int32_t channel, const HLVector& x, const HLVector& y, HLColorLinearization* set)
{
    if (set)
        set->GetCurve(channel).Fit(x, y, 0, 256);
}

HLVector HLCalcColorLinearization::PrepareAxis(const HLVector& values, double gap)
{
    HLVector v(values);
    const int32_t n = v.GetDim();
    if (n == 0)
        return v;
    // The end values bound the rest in either direction: 0, 0.6, 1, 0.97 becomes 0, 0.6, 0.97,
    // 0.97. This can leave equal neighbours, which the respacing below then separates.
    const double a = v.At(0), b = v.At(n - 1);
    v.Limit(std::min(a, b), std::max(a, b));
    if (gap >= 0)
        v = HLLimitSampleSpacing(v, gap, 1000000);
    return v;
}

void HLCalcLinearizationCurves::FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                                           HLColorLinearization* set)
{
    if (!HLCalcLinearizationLocal::ToneAxesUsable(channel, deviceTones, measuredTones, set))
        return;
    // Here device tone is the input, and neither axis goes through PrepareAxis, so measured tones
    // that turn back near the solid are kept as they are.
    FitCurve(channel, HLCalcLinearizationLocal::Normalized(deviceTones),
             HLCalcLinearizationLocal::Normalized(measuredTones), set);
}

void HLCalcInkLimitColorLinearization::FitChannel(int32_t channel, const HLVector& deviceTones,
                                                  const HLVector& measuredTones, HLColorLinearization* set)
{
    // The base class fits the full curve first; the rest only compresses it. On any return below,
    // that curve stays in the set unchanged.
    HLCalcColorLinearization::FitChannel(channel, deviceTones, measuredTones, set);
    const HLColorType type = device_.GetColorType();
    if (!set || type == HLColorTypes::kRGB || limits_.GetColorType() != type)
        return;
    HLCurveLinearization& curve = set->GetCurve(channel);
    double e = 0;
    // The limit as a fraction of the channel's range: 80 of a maximum of 100 gives 0.8.
    if (channel < limits_.GetDim())
        e = limits_.At(channel) / HLColorTypeMax(type, channel);
    // Without a positive limit one is taken from the curve itself: a value of 0.78 at input 0.95
    // gives 0.88, and the result is held between 0.5 and 1. The negated test also catches an
    // undefined value.
    if (!(e > 0))
        e = std::clamp(curve.Apply(0.95) + 0.1, 0.5, 1.0);
    // The input at which the curve reaches the limit; 1 means there is nothing to compress.
    const double f = curve.ApplyInverse(e);
    if (f == 1 || curve.GetForm() < 2)
        return;
    HLVector table = curve.GetValues();
    const int32_t m = table.GetDim();
    // Stretches the part up to f over the whole input range: with f = 0.9 the last entry reads the
    // curve at 0.9, which is the limit. The curve is replaced only after the loop, because Apply
    // must go on reading the uncompressed one.
    for (int32_t i = 0; i < m; ++i)
        table[i] = curve.Apply(static_cast<double>(i) / (m - 1) * f);
    curve.SetValues(table);
}

void HLCalcRefColorLinearization::Calculate(HLColorLinearization* set)
{
    if (!set)
        return;
    set->SetColorType(device_.GetColorType());
    set->SetChannelCount(device_.GetHeight());
    // No identity reset is needed beforehand, since FitChannel sets it for a channel without
    // usable pairs.
    for (int32_t c = 0; c < device_.GetHeight(); ++c) {
        HLVector x, y;
        MakeChannelPairs(c, x, y);
        FitChannel(c, x, y, set);
    }
}

void HLCalcRefColorLinearization::MakeChannelPairs(int32_t channel, HLVector& x, HLVector& y)
{
    auto ramp = [&](const HLMatrix& device, const HLMatrix& measured, HLVector& dev, HLVector& len) {
        HLMatrix d, m;
        ExtractRamp(channel, device, measured, d, m);
        const int32_t n = d.GetWidth();
        dev = HLVector(n);
        len = HLVector(n);
        for (int32_t i = 0; i < n; ++i) {
            dev[i] = d.Get(channel, i);
            // Distances between neighbouring patches are summed along the ramp: 3, 4 and 5 give
            // the lengths 0, 3, 7, 12.
            len[i] = i ? len.At(i - 1) + difference_.Distance(m.GetCol(i - 1), m.GetCol(i)) : 0;
        }
    };
    HLVector rDev, rLen, mDev, mLen;
    ramp(refDevice_, refMeasured_, rDev, rLen);
    ramp(device_, measured_, mDev, mLen);
    x = mDev;
    y = HLVector(x.GetDim());
    if (rDev.GetDim() < 2 || mDev.GetDim() < 2)
        return;
    // Read from the inside out: the device value's position in the reference ramp, the length
    // reached there, the position of that length in the measured ramp, and the device value at it.
    // If the reference has length 30 at 50 and the measured ramp reaches 30 at 45, then 50 maps to
    // 45.
    for (int32_t i = 0; i < x.GetDim(); ++i)
        y[i] = mDev.Interpolate(mLen.InverseInterpolate(rLen.Interpolate(rDev.InverseInterpolate(x.At(i)))));
}

void HLCalcRefColorLinearization::FitChannel(int32_t channel, const HLVector& x, const HLVector& y,
                                             HLColorLinearization* set)
{
    if (!set)
        return;
    // Without a ramp on either side the pairs say nothing, and fitting them would zero the channel.
    if (x.GetDim() <= 2 || x.Max() <= 0 || y.Max() <= 0) {
        set->GetCurve(channel).SetIdentity();
        return;
    }
    HLVector px(x), py(y);
    // Both axes are device values and share one divisor. With a top of 100, a y ending at 92 must
    // end at 0.92; dividing it by its own maximum would stretch it to 1.
    const double top = x.Max();
    px /= top;
    py /= top;
    FitCurve(channel, PrepareAxis(px, minGap_), PrepareAxis(py, minGap_), set);
}

HLColorLinearization* HLCalcTrafoLinearization(HLTrafo* trafo, const HLVector& limits)
{
    if (!trafo)
        return nullptr;
    const HLColorType type = trafo->GetSrcType();
    HLObjectPtr<HLColorLinearization> set(new HLColorLinearization(type), true);
    const HLMatrix chart = HLCalcColorLinearization::MakeChart(type, 0);
    // The transform's output for the chart stands in for the measurement.
    HLCalcInkLimitColorLinearization calc(chart, trafo->DoTrafoMatrix(chart, nullptr), limits);
    calc.Calculate(set.GetPtr());
    // The extra reference keeps the set alive when the local pointer goes out of scope; the caller
    // has to release it.
    set->AddRef();
    return set.GetPtr();
}
