/*
 * Works on device tone values and the colours measured for them, with free functions that keep no
 * state between calls. Percent changes are combined and split by one multiplicative rule. Hue
 * sectors are found on the a*b* plane, with primaries either passed in or looked up among measured
 * patches. Ramp and segment searches return patch indices, and the segment positions use those
 * indices on device and measured data alike. Both gamma estimates collect greys in one shared
 * accumulator and fall back to 2 where it has nothing to average.
 */
#include "HLColor/HLToneChanges.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLSolvers.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLTrafo.h"

double HLCombinePercentChange(double a, double b)
{
    // The larger magnitude is brought to 100, which keeps the factors below from changing sign.
    // 200 and 50 become 100 and 25, combine to 100 and are returned as 200.
    const double h = std::max(std::fabs(a), std::fabs(b));
    const double scale = h > 100 ? h / 100 : 1;
    a /= scale;
    b /= scale;
    double r;
    if (a >= 0 && b >= 0) {
        // What each change leaves over is multiplied: 50 and 50 leave 0.5 * 0.5 = 0.25, so the
        // result is 75.
        r = 100 - (100 - a) * (100 - b) / 100;
    } else if (a <= 0 && b <= 0) {
        r = (a + 100) * (b + 100) / 100 - 100;
    } else {
        // A gain after a loss of n percent is a gain on the remaining (100 + n) percent.
        const double s = a + b;
        // 50 and -20 give s = 30 and n = -20, hence 30 * 100 / 80 = 37.5, while -50 and 20 simply
        // give -30. A division by 0 would need n = -100, but then s cannot be positive, since the
        // other value is at most 100.
        const double n = std::min(a, b);
        r = s > 0 ? s * 100 / (n + 100) : s;
    }
    return r * scale;
}

HLVector HLCombinePercentChanges(const HLVector& u, const HLVector& v)
{
    const bool rgb = u.GetColorType() == HLColorTypes::kRGB;
    // RGB values fall as tone rises, so the combination is done on CMY amounts; v follows into
    // whichever type the result has.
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
    // With parts 100bx and 100cx the combination rule becomes bc x^2 - (b + c) x + total / 100 =
    // 0. For total 19 and b = c = 1 the roots are 0.1 and 1.9; the smaller one gives 10 and 10,
    // the larger would give parts of 190. Without a root x stays 0.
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
    // a and b form the columns, so the solution (u, v) satisfies u * a + v * b = q. A negative
    // smaller coefficient means that q lies outside the wedge between a and b.
    HLMatrix m(2, 2);
    m.GetRef(0, 0) = a.At(0);
    m.GetRef(1, 0) = a.At(1);
    m.GetRef(0, 1) = b.At(0);
    m.GetRef(1, 1) = b.At(1);
    // The pseudo-inverse still gives an answer when a and b are parallel or zero, where an
    // ordinary inverse does not exist.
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
    // After the shift the three primaries add up to 0 and surround the origin, so their pairs
    // divide the plane into three wedges.
    for (HLVector& v : ab)
        v -= mean;
    // Each value belongs to the wedge of one pair, and the largest wins. For q = -p1 = p2 + p3
    // (all centred) d is 1 while e and f are -1, which selects sector 0. Ties go to the lower
    // number, so a q at the mean gives 0.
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
        // The ramp is kept sorted while it grows. The scan passes equal values and stops at the
        // first larger one, which keeps equal values in patch order: with 0, 50, 100 present,
        // another 50 goes in at index 2, or is dropped when unique is set.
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
    // The height of the data is tested only when it has columns, so an empty matrix of any height
    // is accepted and yields no patches.
    if (b.GetDim() != h || (data.GetWidth() > 0 && data.GetHeight() != h))
        HLRaise(DimMismatch, nullptr, "Source/HLColor/Utilities/HLToneChanges", 4521);
    double length2 = 0;
    for (int32_t c = 0; c < h; ++c) {
        const double d = b.GetUnchecked(c) - a.GetUnchecked(c);
        length2 += d * d;
    }
    // Also keeps the projection below from dividing by 0.
    if (length2 == 0)
        return found;
    for (int32_t i = 0; i < data.GetWidth(); ++i) {
        double dot = 0;
        for (int32_t c = 0; c < h; ++c)
            dot += (data.GetUnchecked(c, i) - a.GetUnchecked(c)) * (b.GetUnchecked(c) - a.GetUnchecked(c));
        // Position of the patch's foot point, 0 at a and 1 at b. For a = (0, 0), b = (100, 0) and
        // a patch (50, 0.005), t is 5000 / 10000 = 0.5.
        const double t = dot / length2;
        // No tolerance applies along the segment: a patch at (-0.005, 0) in that example is
        // dropped although it is within 0.01 of a.
        if (t < 0 || t > 1)
            continue;
        double off2 = 0;
        for (int32_t c = 0; c < h; ++c) {
            const double d = data.GetUnchecked(c, i) - ((1 - t) * a.GetUnchecked(c) + t * b.GetUnchecked(c));
            off2 += d * d;
        }
        // Compares squares and so saves the root; 0.005 off the line gives 0.000025 against a
        // limit of 0.0001.
        if (off2 <= kTolerance * kTolerance)
            found.Add(i);
    }
    return found;
}

int32_t HLHueSectorOfColor(const HLMatrix& device, const HLMatrix& measured, const HLVector& q)
{
    HLVector primaries[3];
    // The column index found in the device data is used on the measurements, so both matrices must
    // list the same patches in the same order.
    for (int32_t c = 0; c < 3; ++c)
        primaries[c] = measured.GetCol(FindNearestColumn(device, HLChannelPrimary(device.GetColorType(), c), nullptr));
    return HLHueSector(primaries[0], primaries[1], primaries[2], q);
}

HLVector HLPushFromCenter(const HLVector& color, double distance)
{
    // Returns before the limiting step, so a colour outside its range stays outside when the
    // distance is 0.
    if (distance == 0)
        return color;
    const HLColorType type = color.GetColorType();
    const HLVector low = HLMinColorOfType(type), high = HLMaxColorOfType(type);
    HLVector center(color.GetDim(), type);
    double largest = 0;
    for (int32_t i = 0; i < color.GetDim(); ++i) {
        center[i] = (low.At(i) + high.At(i)) / 2;
        largest = std::max(largest, std::fabs(color.At(i) - center.At(i)));
    }
    HLVector d(color.GetDim(), type);
    double factor = distance;
    if (largest == 0) {
        const HLVector white = HLWhiteOfType(type);
        for (int32_t i = 0; i < d.GetDim(); ++i)
            d[i] = white.At(i) - center.At(i);
    } else {
        for (int32_t i = 0; i < d.GetDim(); ++i)
            d[i] = color.At(i) - center.At(i);
        // Scales the offsets so that the largest one moves by exactly the distance and the
        // direction is kept. Offsets 40, -20 and 0 with distance 10 give the factor 0.25 and steps
        // of 10, -5 and 0. A negative distance moves towards the middle.
        factor = distance / largest;
    }
    HLVector result(color.GetDim(), type);
    for (int32_t i = 0; i < result.GetDim(); ++i)
        result[i] = color.At(i) + factor * d.At(i);
    HLLimitColor(result, 0);
    return result;
}

namespace HLToneChangesLocal {

constexpr double kDefaultGamma = 2.0;

// A grey of RGB data: every channel between 10 and 245 and within 1 of the others.
bool IsGrey(const HLVector& rgb)
{
    double lo = rgb.At(0), hi = rgb.At(0);
    for (int32_t i = 0; i < 3; ++i) {
        // Close to 255 the logarithm of the device share goes to 0, and dividing by it would
        // magnify small measuring errors.
        if (rgb.At(i) < 10 || rgb.At(i) > 245)
            return false;
        lo = std::min(lo, rgb.At(i));
        hi = std::max(hi, rgb.At(i));
    }
    return hi - lo <= 1;
}

// Gamma terms of greys between the black k and white w (XYZ): ln of the relative XYZ over ln of
// the relative device value, per channel. Terms whose ratio is not in (0, 1) have no logarithm
// and are left out; a channel without terms keeps the default.
class GammaTerms
{
public:
    GammaTerms(const HLVector& black, const HLVector& white) : k_(black), w_(white) {}
    bool Usable() const
    {
        // Has to hold before Add is called, which divides by the difference of white and black.
        // The negated comparison also turns NaN away.
        for (int32_t j = 0; j < 3; ++j)
            if (!(w_.At(j) > k_.At(j)))
                return false;
        return true;
    }
    void Add(const HLVector& rgb, const HLVector& xyz)
    {
        for (int32_t j = 0; j < 3; ++j) {
            const double e = (xyz.At(j) - k_.At(j)) / (w_.At(j) - k_.At(j));
            const double g = rgb.At(j) / 255;
            if (e > 0 && e < 1 && g > 0 && g < 1) {
                // From e = g^gamma follows gamma = ln e / ln g: e = 0.25 at g = 0.5 gives 2. Red
                // is paired with X, green with Y and blue with Z.
                sums_[j] += std::log(e) / std::log(g);
                ++counts_[j];
            }
        }
    }
    HLVector Gammas() const
    {
        HLVector gammas(3, 0);
        for (int32_t j = 0; j < 3; ++j)
            gammas[j] = counts_[j] > 0 ? sums_[j] / counts_[j] : kDefaultGamma;
        return gammas;
    }

private:
    HLVector k_, w_;
    double sums_[3] = {};
    int32_t counts_[3] = {};
};

HLVector DefaultGammas()
{
    return HLVector(3, 0, kDefaultGamma, kDefaultGamma, kDefaultGamma);
}

}  // namespace HLToneChangesLocal

HLVector HLEstimateModelGamma(HLTrafo* trafo)
{
    using namespace HLToneChangesLocal;
    using namespace HLColorTypes;
    // The transform is used without a null check and has to take RGB input; its output may be of
    // any type that converts to XYZ.
    const HLVector black = HLColorConvert(kXYZ, trafo->DoTrafo(HLVector(3, kRGB, 0.0, 0.0, 0.0)));
    const HLVector white = HLColorConvert(kXYZ, trafo->DoTrafo(HLVector(3, kRGB, 255.0, 255.0, 255.0)));
    GammaTerms terms(black, white);
    if (!terms.Usable())
        return DefaultGammas();
    // Nine steps from 25.5 to 229.5, that is device shares of 0.1 to 0.9, which leaves out the end
    // points that have no usable logarithm.
    for (int32_t u = 1; u <= 9; ++u) {
        const double g = 25.5 * u;
        const HLVector grey(3, kRGB, g, g, g);
        if (IsGrey(grey))
            terms.Add(grey, HLColorConvert(kXYZ, trafo->DoTrafo(grey)));
    }
    return terms.Gammas();
}

HLVector HLEstimateDataGamma(const HLMatrix& device, const HLMatrix& measured)
{
    using namespace HLToneChangesLocal;
    using namespace HLColorTypes;
    const int32_t n = std::min(device.GetWidth(), measured.GetWidth());
    if (n < 1)
        return DefaultGammas();
    HLVector black(3, kXYZ), white(3, kXYZ);
    for (int32_t i = 0; i < n; ++i) {
        const HLVector xyz = HLColorConvert(kXYZ, measured.GetCol(i));
        // Black and white are the extremes of each XYZ channel over all patches, greys or not, so
        // their three values may come from different patches. A single patch makes both equal, and
        // the default gammas are returned.
        for (int32_t j = 0; j < 3; ++j) {
            black[j] = i == 0 ? xyz.At(j) : std::min(black.At(j), xyz.At(j));
            white[j] = i == 0 ? xyz.At(j) : std::max(white.At(j), xyz.At(j));
        }
    }
    GammaTerms terms(black, white);
    if (!terms.Usable())
        return DefaultGammas();
    // A second pass is needed because the terms are relative to a black and white known only after
    // every patch has been seen.
    for (int32_t i = 0; i < n; ++i) {
        const HLVector rgb = HLColorConvert(kRGB, device.GetCol(i));
        if (IsGrey(rgb))
            terms.Add(rgb, HLColorConvert(kXYZ, measured.GetCol(i)));
    }
    return terms.Gammas();
}

int32_t HLRoundAxisRange(const HLVector& values, double& low, double& high)
{
    double step = high < 50 && low > -50 ? 5 : 10;
    for (int32_t i = 0; i < values.GetDim(); ++i) {
        const double c = values.At(i);
        // Once a value beyond 45 has set the step to 10, it stays 10 for the values that follow.
        step = step < 10 && std::fabs(c) <= 45 ? 5 : 10;
        // The remainder needs integers, so fractions of the ends are cut off for this test. It
        // matters when the step grows: an end at 15 fits steps of 5 but moves to 20 for steps of
        // 10.
        if (low < 0 && static_cast<int64_t>(low) % static_cast<int64_t>(step) != 0)
            low -= 5;
        if (high > 0 && static_cast<int64_t>(high) % static_cast<int64_t>(step) != 0)
            high += 5;
        // The quarter step decides how much room is left around a value. With both ends at 0, a
        // value of 12 has step 5 and g = 3, so high becomes 20; -12 has f = -3, so low becomes
        // -20.
        const double g = std::ceil(c / step - 0.25);
        const double f = std::floor(c / step + 0.25);
        if (step * (g + 1) > high)
            high = step * (g + 1);
        else if (c < 0 && step * f - step < low)
            low = c < -step / 2 ? step * f - step : -step;
    }
    return values.GetDim();
}

namespace HLToneChangesLocal {

// |p - a| / (|p - a| + |p - b|) over the columns of m, 0 when both distances are 0.
double RelativePosition(const HLMatrix& m, int32_t p, int32_t a, int32_t b)
{
    // Uses plain distances, not a projection, so it also works for measured colours that bend away
    // from the straight line: distances 30 and 10 give 0.75.
    double da = 0, db = 0;
    for (int32_t c = 0; c < m.GetHeight(); ++c) {
        const double u = m.Get(c, p) - m.Get(c, a), v = m.Get(c, p) - m.Get(c, b);
        da += u * u;
        db += v * v;
    }
    da = std::sqrt(da);
    db = std::sqrt(db);
    return da + db > 0 ? da / (da + db) : 0.0;
}

}  // namespace HLToneChangesLocal

HLMatrix HLSegmentPositions(const HLMatrix& device, const HLMatrix& measured, const HLVector& a, const HLVector& b)
{
    using namespace HLToneChangesLocal;
    double distanceA = 0, distanceB = 0;
    const int32_t nearA = FindNearestColumn(device, a, &distanceA);
    const int32_t nearB = FindNearestColumn(device, b, &distanceB);
    // Both ends need a patch of their own, since positions are taken relative to these patches and
    // not to a and b. Equal widths are required because device indices are applied to the
    // measurements.
    if (nearA < 0 || nearB < 0 || nearA == nearB || distanceA > 0.01 || distanceB > 0.01 ||
        measured.GetWidth() != device.GetWidth())
        return HLMatrix();
    const HLArray<int32_t> patches = HLPatchesOnSegment(device, a, b);
    HLVector x(patches.GetCount()), y(patches.GetCount());
    for (int32_t k = 0; k < patches.GetCount(); ++k) {
        x[k] = RelativePosition(device, patches[k], nearA, nearB);
        y[k] = RelativePosition(measured, patches[k], nearA, nearB);
    }
    // Sorts by x and carries y along, so that each pair stays together; the upper bound is the
    // last index, not the count.
    HLSortRefVector(&x, &y).ShellSort(0, x.GetDim() - 1);
    HLMatrix result(2, x.GetDim());
    for (int32_t k = 0; k < x.GetDim(); ++k) {
        result.GetRef(0, k) = x.At(k);
        result.GetRef(1, k) = y.At(k);
    }
    return result;
}
