#include "HLColor/HLToneChanges.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSolvers.h"

double HLCombinePercentChange(double a, double b)
{
    const double h = std::max(std::fabs(a), std::fabs(b));
    const double scale = h > 100 ? h / 100 : 1;
    a /= scale;
    b /= scale;
    double r;
    if (a >= 0 && b >= 0) {
        r = 100 - (100 - a) * (100 - b) / 100;
    } else if (a <= 0 && b <= 0) {
        r = (a + 100) * (b + 100) / 100 - 100;
    } else {
        // A gain after a loss of n percent is a gain on the remaining (100 + n) percent.
        const double s = a + b;
        const double n = std::min(a, b);
        r = s > 0 ? s * 100 / (n + 100) : s;
    }
    return r * scale;
}

HLVector HLCombinePercentChanges(const HLVector& u, const HLVector& v)
{
    const bool rgb = u.GetColorType() == HLColorTypes::kRGB;
    HLVector result = rgb ? HLColorConvert(HLColorTypes::kCMY, u) : u;
    const HLVector other = HLColorConvert(result.GetColorType(), v);
    for (int32_t i = 0; i < result.GetDim(); ++i)
        result[i] = HLCombinePercentChange(result.At(i), other.At(i));
    return rgb ? HLColorConvert(HLColorTypes::kRGB, result) : result;
}

void HLSplitPercentChange(double total, double b, double c, double& partB, double& partC)
{
    double r1 = 0, r2 = 0;
    double x = 0;
    const int32_t n = SolveQuadratic(b * c, -(b + c), total / 100, &r1, &r2);
    if (n == 1)
        x = r1;
    else if (n == 2)
        x = std::min(r1, r2);
    partB = 100 * b * x;
    partC = 100 * c * x;
}

namespace HLToneChangesLocal {

// The smaller of the two coefficients that combine a and b into q (pseudo-inverse solution).
double SmallerCoefficient(const HLVector& a, const HLVector& b, const HLVector& q)
{
    HLMatrix m(2, 2);
    m.GetRef(0, 0) = a.At(0);
    m.GetRef(1, 0) = a.At(1);
    m.GetRef(0, 1) = b.At(0);
    m.GetRef(1, 1) = b.At(1);
    const HLMatrix inverse = PseudoInverse(m, 1e-6);
    const double u = inverse.Get(0, 0) * q.At(0) + inverse.Get(0, 1) * q.At(1);
    const double v = inverse.Get(1, 0) * q.At(0) + inverse.Get(1, 1) * q.At(1);
    return u < v ? u : v;
}

}  // namespace HLToneChangesLocal

int32_t HLHueSector(const HLVector& p1, const HLVector& p2, const HLVector& p3, const HLVector& q)
{
    HLVector ab[4];
    const HLVector* in[4] = {&p1, &p2, &p3, &q};
    for (int32_t i = 0; i < 4; ++i) {
        const HLVector lab = HLColorConvert(HLColorTypes::kLab, *in[i]);
        ab[i] = HLVector(2, 0, lab.At(1), lab.At(2));
    }
    HLVector mean = ab[0];
    mean += ab[1];
    mean += ab[2];
    mean /= 3;
    for (HLVector& v : ab)
        v -= mean;
    const double d = HLToneChangesLocal::SmallerCoefficient(ab[1], ab[2], ab[3]);
    const double e = HLToneChangesLocal::SmallerCoefficient(ab[0], ab[2], ab[3]);
    const double f = HLToneChangesLocal::SmallerCoefficient(ab[0], ab[1], ab[3]);
    if (d >= e && f <= d)
        return 0;
    if (d <= e && f <= e)
        return 1;
    return 2;
}

HLArray<int32_t> HLFindChannelRamp(const HLMatrix& data, int32_t channel, bool unique)
{
    HLArray<int32_t> ramp;
    ramp.SetGrowthStep(10000);
    const int32_t h = data.GetHeight();
    if (channel < 0 || channel >= h)
        return ramp;
    for (int32_t i = 0; i < data.GetWidth(); ++i) {
        bool onRamp = true;
        for (int32_t c = 0; c < h && onRamp; ++c)
            onRamp = c == channel || std::fabs(data.Get(c, i)) <= 0.01;
        if (!onRamp)
            continue;
        const double v = data.Get(channel, i);
        int32_t at = 0;
        bool skip = false;
        for (; at < ramp.GetCount(); ++at) {
            const double w = data.Get(channel, ramp[at]);
            if (unique && w == v) {
                skip = true;
                break;
            }
            if (w > v)
                break;
        }
        if (!skip)
            ramp.InsertAt(at, i);
    }
    return ramp;
}

HLArray<int32_t> HLPatchesOnSegment(const HLMatrix& data, const HLVector& a, const HLVector& b)
{
    constexpr double kTolerance = 0.01;
    HLArray<int32_t> found;
    const int32_t h = a.GetDim();
    if (b.GetDim() != h || (data.GetWidth() > 0 && data.GetHeight() != h))
        HLRaise(DimMismatch, nullptr, "Source/HLColor/Utilities/HLToneChanges", 4521);
    double length2 = 0;
    for (int32_t c = 0; c < h; ++c) {
        const double d = b.GetUnchecked(c) - a.GetUnchecked(c);
        length2 += d * d;
    }
    if (length2 == 0)
        return found;
    for (int32_t i = 0; i < data.GetWidth(); ++i) {
        double dot = 0;
        for (int32_t c = 0; c < h; ++c)
            dot += (data.GetUnchecked(c, i) - a.GetUnchecked(c)) * (b.GetUnchecked(c) - a.GetUnchecked(c));
        const double t = dot / length2;
        if (t < 0 || t > 1)
            continue;
        double off2 = 0;
        for (int32_t c = 0; c < h; ++c) {
            const double d = data.GetUnchecked(c, i) - ((1 - t) * a.GetUnchecked(c) + t * b.GetUnchecked(c));
            off2 += d * d;
        }
        if (off2 <= kTolerance * kTolerance)
            found.Add(i);
    }
    return found;
}
