// The black values of a profile: the black point of its device side and the black that a
// conversion into it ends up at (each with its earlier algorithm), the 'bkpt' and round-trip
// blacks, and the device black with the largest ink total.
#include <algorithm>
#include <cmath>
#include <exception>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"
#include "HLIO/HLGlobalData.h"

namespace HLICCBlackPointLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";

HLVector BlackXYZ()
{
    return HLVector(3, HLColorTypes::kXYZ, 0.0, 0.0, 0.0);
}

HLVector BlackLab()
{
    return HLVector(3, HLColorTypes::kLab, 0.0, 0.0, 0.0);
}

HLVector ToLab(const HLVector& color)
{
    return HLColorConvert(HLColorTypes::kLab, color);
}

// Black points live in 0 <= L* <= 50.
HLVector& Finish(HLVector& lab, bool neutral)
{
    // Dropping a* and b* leaves a gray of the same lightness. The vector is changed in place and
    // the same reference is returned, so callers can finish their out parameter directly.
    if (neutral) {
        lab[1] = 0;
        lab[2] = 0;
    }
    if (lab.At(0) > 50)
        lab[0] = 50;
    return lab;
}

HLVector Apply(HLTrafo* trafo, const HLVector& in)
{
    // Takes over the caller's reference, so a transform created in the argument list is released
    // even when DoTrafo raises an error.
    HLObjectPtr<HLTrafo> t(trafo, true);
    return t->DoTrafo(in);
}

// The round trip Lab -> PCS-to-device (intent) -> device-to-PCS (readBack) -> Lab.
HLObjectPtr<HLTrafoList> RoundTrip(HLICCProfile& profile, HLTrafo* toDevice, int32_t readBack)
{
    HLObjectPtr<HLTrafoList> r(new HLTrafoList(), true);
    r->Append(new HLDefaultColorTrafo(HLColorTypes::kLab, profile.GetPCS()), true);
    // Appended without giving up the reference, because the callers still need this transform for
    // DeviceOf after the round trip. The other members belong to the list alone.
    r->Append(toDevice, false);
    r->Append(profile.CreateDeviceToPCSTrafo(readBack, kHLLinkNoTable, nullptr), true);
    r->Append(new HLDefaultColorTrafo(profile.GetPCS(), HLColorTypes::kLab), true);
    return r;
}

// y = c0 + c1 x + c2 x^2 by least squares over the points from first to last.
void FitQuadratic(const double* x, const double* y, int32_t first, int32_t last, double c[3])
{
    // s[k] collects the sums of x^k and t[k] those of x^k y, which form the normal equations;
    // Cramer's rule solves them below. For the points (0,0), (1,1), (2,4) s is 3, 3, 5, 9, 17 and
    // t is 5, 9, 17, which gives c = 0, 0, 1.
    double s[5] = {0, 0, 0, 0, 0};
    double t[3] = {0, 0, 0};
    for (int32_t i = first; i <= last; ++i) {
        double p = 1;
        for (int32_t k = 0; k < 5; ++k) {
            s[k] += p;
            if (k < 3)
                t[k] += p * y[i];
            p *= x[i];
        }
    }
    const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    // The determinant vanishes when there are fewer than three different x values, so callers pass
    // at least three points.
    const double d = det(m);
    if (d == 0)
        HLRaise(DivZero, nullptr, kSource, 1960);
    for (int32_t k = 0; k < 3; ++k) {
        double a[3][3];
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t col = 0; col < 3; ++col)
                a[r][col] = col == k ? t[r] : m[r][col];
        c[k] = det(a) / d;
    }
}

// The PCS-to-device transform applied to the answer, for the device value.
void DeviceOf(HLTrafo* toDevice, const HLVector& answer, HLVector* device)
{
    if (device)
        *device = toDevice->DoTrafo(answer);
}

// The PCS colour of the profile's device black e, which the device vector receives: what a
// printer of four or more inks prints for the PCS black, else the black of the colour space (with
// darker set: for CIE spaces Lab black, for others the darker of the space's black and white).
// Any error gives XYZ 0 0 0.
HLVector SourceBlackPCS(HLICCProfile& profile, int32_t intent, HLVector* device, bool darker)
{
    const HLColorType space = profile.GetColorSpace();
    try {
        HLVector e;
        if (profile.GetDeviceClass() == HLICCSig("prtr") && HLColorTypeChannels(space) >= 4) {
            // The device black is made with intent 0 whatever intent was asked for; intent applies
            // only to the way back to the PCS.
            e = Apply(profile.CreatePCSToDeviceTrafo(0, kHLLinkNoTable, nullptr), BlackXYZ());
        } else if (!darker) {
            e = HLBlackOfType(space, 1);
        } else if (HLIsCIEColorType(space)) {
            e = HLBlackOfType(HLColorTypes::kLab, 1);
        } else {
            HLObjectPtr<HLTrafo> d(profile.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), true);
            const HLVector white = HLWhiteOfType(space);
            const HLVector black = HLBlackOfType(space, 1);
            // Both ends are sent through the profile and compared by L*, so the choice follows
            // what the device shows and not what the space calls black. Equal lightness selects
            // black.
            e = ToLab(d->DoTrafo(white)).At(0) < ToLab(d->DoTrafo(black)).At(0) ? white : black;
        }
        // Stored before the last transform runs, so the caller keeps the device value even if that
        // step fails and the colour falls back to XYZ 0 0 0. An earlier failure leaves the vector
        // untouched.
        if (device)
            *device = e;
        return Apply(profile.CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, nullptr), e);
    } catch (const HLError&) {
        return BlackXYZ();
    }
}

// The earlier destination black point, the device read back through the table of readBack.
HLVector& DestinationBlackOld(HLICCProfile& profile, HLVector& out, int32_t intent, int32_t readBack, HLVector* device)
{
    if (!profile.FindTag(profile.GetA2BSignature(intent), true))
        return profile.DetectBlackPoint(out, intent, device, true);
    HLObjectPtr<HLTrafo> toDevice(profile.CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr), true);
    HLObjectPtr<HLTrafoList> r = RoundTrip(profile, toDevice.Get(), readBack);
    // Bit 0x40 is masked out, so 0x41 counts as relative colorimetric just like 1. For other
    // intents b0 stays at Lab 0 0 0.
    const bool relative = (intent & ~0x40) == 1;
    HLVector b0 = BlackLab();
    if (relative)
        profile.DetectBlackPoint(b0, 1, device, true);
    auto lightness = [&](double l, double a, double b) {
        return r->DoTrafo(HLVector(3, HLColorTypes::kLab, l, a, b)).At(0);
    };
    HLVector answer = b0;
    bool straight = relative;
    if (relative) {
        const double minL = lightness(0, b0.At(1), b0.At(2));
        const double maxL = lightness(100, b0.At(1), b0.At(2));
        // Looks for a lightness response that follows its input above the lowest fifth of the
        // range. With minL 10 and maxL 95 the test starts above 27; an output of 40 for k = 35 is
        // off by 5 and ends it. A straight response keeps b0 as the answer.
        for (int32_t k = 0; k <= 100 && straight; ++k) {
            const double pk = lightness(k, b0.At(1), b0.At(2));
            if (pk > minL + 0.2 * (maxL - minL) && std::fabs(pk - k) > 4)
                straight = false;
        }
    }
    if (!straight) {
        double x[101], y[101];
        double c0 = 0, c100 = 0;
        for (int32_t h = 0; h <= 100; ++h) {
            x[h] = h;
            y[h] = lightness(h, 0, 0);
        }
        c0 = y[0];
        c100 = y[100];
        const double lo = relative ? 0.1 : 0.03, hi = relative ? 0.5 : 0.25;
        int32_t first = -1, last = -1;
        for (int32_t h = 0; h <= 100; ++h) {
            // Rescales the response to 0..1 so that the limits lo and hi mean the same share of
            // the range for every profile.
            y[h] = (y[h] - c0) / (c100 - c0);
            if (y[h] >= lo && y[h] <= hi) {
                if (first < 0)
                    first = h;
                last = h;
            }
        }
        if (first < 0)
            HLRaise(IndexError, nullptr, kSource, 2080);
        double c[3] = {0, 0, 0};
        // Three or more points get the quadratic, two get the line through them and a single one a
        // constant. The fit runs over everything from first to last, including points in between
        // that leave the limits if the response is not monotonic.
        if (last > first + 1) {
            FitQuadratic(x, y, first, last, c);
        } else if (last > first) {
            c[1] = (y[last] - y[first]) / (x[last] - x[first]);
            c[0] = y[first] - c[1] * x[first];
        } else {
            c[0] = y[first];
        }
        double l = 0;
        bool useB0 = false;
        if (c[2] == 0) {
            if (c[1] == 0)
                useB0 = true;
            else
                l = -c[0] / c[1];
        } else {
            const double d = c[1] * c[1] - 4 * c[2] * c[0];
            // Takes the zero at which the curve rises. For c = -0.11, 0.01, 0.0001 the
            // discriminant is 0.000144, its root 0.012, and l = 0.002 / 0.0002 = 10. A negative
            // discriminant gives the vertex instead.
            l = ((d > 0 ? std::sqrt(d) : 0) - c[1]) / (2 * c[2]);
        }
        // A zero is accepted only from 0 up to twice the lightness of b0, with 2 as the smallest
        // limit: b0 at L* 8 allows up to 16. Anything else keeps b0. For intents other than
        // relative b0 is 0, so the limit is 2.
        if (!useB0 && l >= 0 && !(std::max(2.0, 2 * b0.At(0)) < l))
            answer = HLVector(3, HLColorTypes::kLab, l, 0.0, 0.0);
    }
    // Overwrites the device value that DetectBlackPoint may have stored while b0 was computed.
    DeviceOf(toDevice.Get(), answer, device);
    out = answer;
    return out;
}

}  // namespace HLICCBlackPointLocal

HLVector& HLICCProfile::DetectBlackPoint(HLVector& out, int32_t intent, HLVector* device, bool neutral)
{
    using namespace HLICCBlackPointLocal;
    // The global switch diverts to the earlier algorithm, which ignores the neutral argument and
    // gives a gray in any case.
    if (HLGetGlobalBool("UseOldBPC", false, false))
        return DetectBlackPointOld(out, intent, device);
    // Without a CIE PCS the answer is XYZ and not Lab, and the device vector is not written.
    if (!HLIsCIEColorType(GetPCS())) {
        out = BlackXYZ();
        return out;
    }
    out = ToLab(SourceBlackPCS(*this, intent, device, true));
    return Finish(out, neutral);
}

HLVector& HLICCProfile::DetectBlackPointOld(HLVector& out, int32_t intent, HLVector* device)
{
    using namespace HLICCBlackPointLocal;
    if (!HLIsCIEColorType(GetPCS())) {
        out = BlackXYZ();
        return out;
    }
    // Differs from DetectBlackPoint in passing false for darker: the black of the colour space is
    // used without comparing it with white.
    out = ToLab(SourceBlackPCS(*this, intent, device, false));
    return Finish(out, true);
}

HLVector& HLICCProfile::DetectDestinationBlackPoint(HLVector& out, int32_t intent, HLVector* device, bool neutral)
{
    return DetectDestinationBlackPointThrough(out, intent, 1, device, neutral);
}

HLVector& HLICCProfile::DetectDestinationBlackPointThrough(HLVector& out, int32_t intent, int32_t readBack,
                                                          HLVector* device, bool neutral)
{
    using namespace HLICCBlackPointLocal;
    if (HLGetGlobalBool("UseOldBPC", false, false))
        return DestinationBlackOld(*this, out, intent, readBack, device);
    // Without the device-to-PCS table there is no round trip to measure, so the source black point
    // stands in, forced to neutral.
    if (!FindTag(GetA2BSignature(intent), true))
        return DetectBlackPoint(out, intent, device, true);
    HLObjectPtr<HLTrafo> toDevice(CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr), true);
    HLObjectPtr<HLTrafoList> r = RoundTrip(*this, toDevice.Get(), readBack);
    HLVector b0 = BlackLab();
    // Only CMYK profiles have the starting black made neutral here; for others its a* and b*,
    // limited to -50..50 below, tint the dark end of the ramp.
    if ((intent & ~0x40) == 1)
        DetectBlackPoint(b0, 1, device, GetColorSpace() == HLColorTypes::kCMYK);
    const double a0 = std::clamp(b0.At(1), -50.0, 50.0);
    const double bb0 = std::clamp(b0.At(2), -50.0, 50.0);

    HLMatrix ramp(3, 256, HLColorTypes::kLab);
    double in[256], y[256];
    // The ramp goes from L* 0 with the tint of b0 to neutral L* 100, one colour per column. At i =
    // 51 f is 0.2, so L* is 20 and 0.8 of the tint remains.
    for (int32_t i = 0; i < 256; ++i) {
        const double f = i / 255.0;
        in[i] = 100 * f;
        ramp.GetRef(0, i) = in[i];
        ramp.GetRef(1, i) = (1 - f) * a0;
        ramp.GetRef(2, i) = (1 - f) * bb0;
    }
    const HLMatrix result = r->DoTrafoMatrix(ramp, nullptr);
    double o[256];
    for (int32_t i = 0; i < 256; ++i)
        o[i] = result.Get(0, i);
    // Working down from the light end, each value is limited to its upper neighbour: 12, 11, 15
    // becomes 11, 11, 15. Afterwards o never falls, so o[0] is the minimum, o[255] the maximum,
    // and the points selected for the fit lie side by side.
    for (int32_t i = 254; i >= 0; --i)
        if (o[i + 1] < o[i])
            o[i] = o[i + 1];

    HLVector answer = BlackLab();
    const bool relative = (intent & ~0x40) == 1;
    // Keeps the division by maxL - minL away from zero. A flat response leaves the answer at Lab 0
    // 0 0, as do fewer than three points in the fitting range.
    if (o[255] > o[0]) {
        const double minL = o[0], maxL = o[255];
        bool straight = true;
        if (relative)
            for (int32_t i = 0; i < 256 && straight; ++i)
                if (in[i] > minL + 0.2 * (maxL - minL) && std::fabs(in[i] - o[i]) >= 4)
                    straight = false;
        if (relative && straight) {
            answer = b0;
        } else {
            const double lo = relative ? 0.1 : 0.03, hi = relative ? 0.5 : 0.25;
            int32_t first = -1, last = -1;
            for (int32_t i = 0; i < 256; ++i) {
                y[i] = (o[i] - minL) / (maxL - minL);
                // The upper limit is exclusive here, whereas DestinationBlackOld includes it.
                if (y[i] >= lo && y[i] < hi) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            if (first >= 0 && last - first + 1 >= 3) {
                double c[3];
                FitQuadratic(in, y, first, last, c);
                double l;
                if (std::fabs(c[2]) < 1e-10) {
                    // Nearly no curvature, so the zero of the line is used: c[0] = -0.1 and c[1] =
                    // 0.02 give 5. A constant has no zero and goes to 50 if positive, else to 0.
                    l = c[1] == 0 ? (c[0] > 0 ? 50 : 0) : std::clamp(-c[0] / c[1], 0.0, 50.0);
                } else {
                    const double d = c[1] * c[1] - 4 * c[2] * c[0];
                    // The same rising zero as in DestinationBlackOld, but limited to 0..50 instead
                    // of being rejected, and 0 when the discriminant is not positive.
                    l = d <= 0 ? 0 : std::clamp((std::sqrt(d) - c[1]) / (2 * c[2]), 0.0, 50.0);
                }
                answer = HLVector(3, HLColorTypes::kLab, l, 0.0, 0.0);
            }
        }
    }
    // The device value belongs to the answer before neutral is applied, so it still reflects the
    // tint of b0 when a straight response returned b0.
    DeviceOf(toDevice.Get(), answer, device);
    if (neutral) {
        answer[1] = 0;
        answer[2] = 0;
    }
    out = answer;
    return out;
}

HLVector& HLICCProfile::DetectDestinationBlackPointOld(HLVector& out, int32_t intent, HLVector* device)
{
    // Runs the earlier algorithm whatever the global switch says, but the source black it builds
    // on comes from DetectBlackPoint, which does obey the switch.
    return HLICCBlackPointLocal::DestinationBlackOld(*this, out, intent, 1, device);
}

HLVector HLICCProfile::GetBlackPoint(bool compute)
{
    using namespace HLICCBlackPointLocal;
    HLICCTag* tag = FindTag(HLICCSig("bkpt"), true);
    auto* xyz = tag ? static_cast<HLICCXYZTag*>(tag->DynamicCast("HLICCXYZTag")) : nullptr;
    if (xyz) {
        HLVector black = xyz->GetXYZ();
        // The tag stores XYZ with white at 1 while colours here have it at 100, so a stored Y of
        // 0.0035 becomes 0.35.
        black *= 100.0;
        return black;
    }
    // Perceptual into the device and absolute colorimetric back, so the result is relative to no
    // media white.
    return compute ? CalcRoundTripBlack(0, 3) : BlackXYZ();
}

HLVector HLICCProfile::CalcRoundTripBlack(int32_t intentA, int32_t intentB)
{
    using namespace HLICCBlackPointLocal;
    if (!HLIsCIEColorType(GetPCS()))
        return BlackXYZ();
    try {
        HLVector device = Apply(CreatePCSToDeviceTrafo(intentA, kHLLinkNoTable, nullptr), BlackXYZ());
        return Apply(CreateDeviceToPCSTrafo(intentB, kHLLinkNoTable, nullptr), device);
    } catch (const HLError&) {
    } catch (const std::exception&) {
    }
    // Reached only after an error, which both handlers swallow: callers get XYZ 0 0 0 and no
    // exception.
    return BlackXYZ();
}

HLVector HLICCProfile::GetDeviceBlack(int32_t intent, double* totalInk)
{
    using namespace HLICCBlackPointLocal;
    HLVector result = BlackXYZ();
    // This early return leaves totalInk unwritten, so the caller has to initialise it.
    if (!HLIsCIEColorType(GetPCS()))
        return result;
    const HLColorType space = GetColorSpace();
    double chartInk = 0;
    try {
        HLObjectPtr<HLTrafo> t(CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr), true);
        result = t->DoTrafo(BlackXYZ());
        if (totalInk && HLIsInkColorType(space)) {
            HLMatrix chart = HLGenerateSurfaceGridChart(HLColorTypes::kLab, 7);
            HLMatrix device = t->DoTrafoMatrix(chart, nullptr);
            // Columns are the chart's colours and rows the inks, so each column sum is the ink
            // total of one colour, and the largest is kept.
            for (int32_t j = 0; j < device.GetWidth(); ++j) {
                double sum = 0;
                for (int32_t i = 0; i < device.GetHeight(); ++i)
                    sum += device.Get(i, j);
                chartInk = std::max(chartInk, sum);
            }
        }
    } catch (const HLError&) {
        // Also applies when only the chart step failed: the black already found is then replaced,
        // and the chart's total is discarded.
        result = HLBlackOfType(space, 1);
        chartInk = 0;
    }
    if (totalInk) {
        double sum = 0;
        for (int32_t i = 0; i < result.GetDim(); ++i)
            sum += result.At(i);
        *totalInk = space == HLColorTypes::kRGB ? 300 - sum / 255 * 100 : std::max(chartInk, sum);
    }
    return result;
}
