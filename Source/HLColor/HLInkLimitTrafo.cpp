/*
 * Holds ink colours, in percent, to a total and to a limit per channel. DoTrafo takes RGB through
 * CMY, calls Prepare when the colour type differs from the prepared one, and runs Apply only if
 * active_ says that a limit can take effect. The plain class limits black, then the total, then
 * each channel; the scaled class limits the corners of the ink cube once and interpolates between
 * them for each colour. The setters mark the transform unprepared, because Prepare derives
 * active_, the fitted vectors and the corners from what they change.
 */
#include "HLColor/HLInkLimitTrafo.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLInterpolation.h"

namespace HLInkLimitTrafoLocal {

// The vector lengthened to n values, new entries taking its largest value (or the fallback
// when it was empty), and typed.
void Lengthen(HLVector& v, int32_t n, HLColorType type, double fallback)
{
    const int32_t old = v.GetDim();
    // A vector that already has n or more values keeps them all and only changes its type; 90, 80,
    // 70 lengthened to 4 becomes 90, 80, 70, 90.
    if (old < n) {
        const double fill = old ? v.Max() : fallback;
        HLVector longer(n, type);
        for (int32_t i = 0; i < n; ++i)
            longer.GetData()[i] = i < old ? v.Get(i) : fill;
        v = longer;
    }
    v.SetColorType(type);
}

inline double Min3(const double* d)
{
    return std::min(d[0], std::min(d[1], d[2]));
}

inline HLVector AsCMY(const HLVector& c)
{
    return c.GetColorType() == HLColorTypes::kRGB ? HLColorConvert(HLColorTypes::kCMY, c) : c;
}

}  // namespace HLInkLimitTrafoLocal

// Black, the fourth ink, is kept and the others pay for the excess: 80, 80, 80, 60 with a limit of
// 200 is scaled by (200 - 60) / (300 - 60) = 0.583 to 46.7 three times plus 60. With fewer than
// four inks all are scaled alike.
HLVector HLScaleToInkTotal(const HLVector& color, double limit, bool keepGreyBalance)
{
    HLVector v = HLInkLimitTrafoLocal::AsCMY(color);
    const double s = v.Sum();
    // Returns the input itself, so an RGB colour within the limit is spared the conversion to CMY
    // and back.
    if (s <= limit)
        return color;
    // The raw pointer below writes in place, so the data must not be shared with the caller's
    // colour.
    v.Detach();
    double* d = v.GetData();
    const int32_t n = v.GetDim();
    const bool shift = keepGreyBalance && n >= 3;
    if (shift) {
        const double m = HLInkLimitTrafoLocal::Min3(d);
        // p is 0 at m = 0 and m = 100 and peaks at 25 for m = 50. The three shifts add up to zero,
        // so the sum s taken above still holds.
        const double p = m - 0.01 * m * m;
        d[0] -= 0.25 * p;
        d[1] += 0.125 * p;
        d[2] += 0.125 * p;
    }
    if (n >= 4) {
        const double k = d[3];
        if (k >= limit) {
            // Black alone reaches the limit: the other inks go and black comes down to it, so
            // that no ink turns negative.
            for (int32_t i = 0; i < n; ++i)
                d[i] = i == 3 ? std::max(limit, 0.0) : 0;
        } else {
            // Here k < limit < s, so the divisor is positive and the factor lies between 0 and 1.
            const double f = (limit - k) / (s - k);
            for (int32_t i = 0; i < n; ++i)
                if (i != 3)
                    d[i] *= f;
        }
    } else {
        const double f = limit / s;
        for (int32_t i = 0; i < n; ++i)
            d[i] *= f;
    }
    if (shift) {
        // The shift is taken back with the new minimum, since scaling has changed it; the total
        // stays at the limit.
        const double m = HLInkLimitTrafoLocal::Min3(d);
        const double p = m - 0.01 * m * m;
        d[0] += 0.25 * p;
        d[1] -= 0.125 * p;
        d[2] -= 0.125 * p;
    }
    if (color.GetColorType() == HLColorTypes::kRGB)
        return HLColorConvert(HLColorTypes::kRGB, v);
    return v;
}

// Only the first three inks are reduced. If the remaining inks alone exceed the total, the factor
// stops at 0 and the sum stays above the total.
HLVector HLScaleInkVectorToTotal(const HLVector& vector, double total)
{
    const double sum = vector.Sum();
    const int32_t n = std::min(vector.GetDim(), 3);
    const double cmy = n > 0 ? vector.Sum(0, n - 1) : 0;
    if (sum <= total || cmy <= 0)
        return vector;
    const double f = std::max((cmy + total - sum) / cmy, 0.0);
    HLVector out(vector);
    out.Detach();
    for (int32_t i = 0; i < n; ++i)
        out[i] = out.Get(i) * f;
    return out;
}

HLInkLimitTrafo::HLInkLimitTrafo(double total, const HLVector& limits)
    : HLColorTrafo(0, 0),
      channelLimits_(4, HLColorTypes::kCMYK, 100, 100, 100, 100),
      inkMax_(4, HLColorTypes::kCMYK, 100, 100, 100, 100)
{
    // The argument sets the ink maximum, not the channel limits; an empty vector keeps 100 for
    // each ink.
    if (limits.GetDim())
        SetLimits(limits);
    SetInkTotal(total);
}

HLInkLimitTrafo::~HLInkLimitTrafo() = default;

void HLInkLimitTrafo::SetInkTotal(double total)
{
    // Zero or less selects 200, and smaller totals are raised to 100, so one full ink always fits:
    // 0 becomes 200, 60 becomes 100, 320 stays.
    total_ = total <= 0 ? 200 : (total <= 100 ? 100 : total);
    MarkUnprepared();
}

void HLInkLimitTrafo::SetLimits(const HLVector& inkMax)
{
    inkMax_ = HLInkLimitTrafoLocal::AsCMY(inkMax);
    MarkUnprepared();
}

void HLInkLimitTrafo::SetChannelLimits(const HLVector& limits)
{
    channelLimits_ = HLInkLimitTrafoLocal::AsCMY(limits);
    MarkUnprepared();
}

void HLInkLimitTrafo::SetChannelLimit(double limit)
{
    // Fills the present entries only; Lengthen later gives added channels the largest entry, which
    // is the same limit.
    channelLimits_.Fill(limit);
    MarkUnprepared();
}

void HLInkLimitTrafo::SetFlags(int32_t flags)
{
    flags_ = flags;
    MarkUnprepared();
}

void HLInkLimitTrafo::TakeLimitsOf(const HLInkLimitTrafo& other)
{
    // Members are copied directly because the setters would mark the copy unprepared; with the
    // types below it takes over the prepared state.
    channelLimits_ = other.channelLimits_;
    inkMax_ = other.inkMax_;
    total_ = other.total_;
    active_ = other.active_;
    flags_ = other.flags_;
    SetSrcType(other.GetSrcType());
    SetDstType(other.GetDstType(0));
    for (int32_t i = 0; i < kChannelInfoCount; ++i)
        HLTrafo::SetChannelInfo(i, const_cast<HLInkLimitTrafo&>(other).HLTrafo::GetChannelInfo(i));
}

HLTrafo* HLInkLimitTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    // A derived class without its own version gets a null pointer here, not a copy reduced to this
    // base.
    if (typeid(*this) != typeid(HLInkLimitTrafo))
        return nullptr;
    auto* copy = new HLInkLimitTrafo(total_);
    copy->TakeLimitsOf(*this);
    return copy;
}

HLVector HLInkLimitTrafo::DoTrafo(const HLVector& in)
{
    HLVector c = HLInkLimitTrafoLocal::AsCMY(in);
    // Colours that are not ink amounts pass unchanged.
    if (!HLIsInkColorType(c.GetColorType()))
        return in;
    if (c.GetColorType() != PreparedType())
        Prepare(c.GetColorType());
    if (active_)
        c = Apply(c);
    if (in.GetColorType() == HLColorTypes::kRGB)
        return HLColorConvert(HLColorTypes::kRGB, c);
    return c;
}

// Limiting the ink maximum itself to the total is what makes a low total switch active_ on: four
// inks of 100 with a total of 300 become 66.7 three times and 100, so the minimum drops below 100.
// With a total of 400 and no lower limits, active_ stays false and DoTrafo skips Apply.
void HLInkLimitTrafo::PrepareVectors(HLColorType type)
{
    if (type == HLColorTypes::kRGB)
        type = HLColorTypes::kCMY;
    const int32_t n = HLColorTypeChannels(type);
    HLInkLimitTrafoLocal::Lengthen(channelLimits_, n, type, 100);
    active_ = channelLimits_.GetDim() > 0 && channelLimits_.Min() < 100;
    HLInkLimitTrafoLocal::Lengthen(inkMax_, n, type, 100);
    inkMax_ = LimitTotal(inkMax_);
    inkMax_.SetColorType(type);
    if (!active_)
        active_ = inkMax_.GetDim() > 0 && inkMax_.Min() < 100;
}

void HLInkLimitTrafo::Prepare(HLColorType type)
{
    if (!HLIsDeviceColorType(type))
        HLRaise(WrongDataType, nullptr, kSource, 50);
    if (type == PreparedType())
        return;
    SetSrcType(type);
    SetDstType(type);
    PrepareVectors(type);
}

HLVector HLInkLimitTrafo::Apply(const HLVector& in)
{
    HLVector c = HLInkLimitTrafoLocal::AsCMY(in);
    if (c.GetColorType() != PreparedType())
        HLRaise(WrongDataType, nullptr, kSource, 105);
    // Black comes first because LimitTotal keeps it and scales the other inks around it. Clipping
    // comes last and only lowers values, so it cannot break the total again.
    c = ClipChannels(LimitTotal(LimitBlack(c)));
    if (in.GetColorType() == HLColorTypes::kRGB)
        c = HLColorConvert(HLColorTypes::kRGB, c);
    c.SetColorType(in.GetColorType());
    return c;
}

HLVector HLInkLimitTrafo::LimitBlack(const HLVector& in)
{
    if (in.GetDim() <= 3 || inkMax_.GetDim() <= 3)
        return in;
    const double* im = inkMax_.GetData();
    const double bl = im[3];
    if (in.Get(3) <= bl)
        return in;
    HLVector c(in);
    c.Detach();
    double* d = c.GetData();
    const double g = HLInkLimitTrafoLocal::Min3(d);
    const double dm = HLInkLimitTrafoLocal::Min3(im);
    // e is at most three quarters of dm, so the slope below never divides by zero; with dm = 0 the
    // second branch applies. Black may reach 100 where the other inks are light and falls to the
    // maximum's black as they grow: dm = 80 and bl = 90 give e = 20, and g = 50 allows 100 - 10 *
    // 30 / 60 = 95.
    const double e = std::min(0.75 * dm, 20.0);
    double allowed;
    if (g < e)
        allowed = 100;
    else if (g >= dm)
        allowed = bl;
    else
        allowed = 100 - (100 - bl) * (g - e) / (dm - e);
    d[3] = std::min(d[3], allowed);
    return c;
}

HLVector HLInkLimitTrafo::LimitTotal(const HLVector& c)
{
    const double t = total_;
    double limit = t;
    if (c.GetDim() > 3) {
        const double s = inkMax_.Sum();
        // The margin of 0.1 absorbs rounding when PrepareVectors has scaled the ink maximum to
        // just this total.
        if (t > s + 0.1) {
            // Dark colours are held to the ink maximum's total, light ones may use the full total.
            const double* d = c.GetData();
            const double m = HLInkLimitTrafoLocal::Min3(d);
            const double k = d[3];
            // h is 0 without black and 1 at full black. For k = m = 50 it is (1 - 0.25) * 0.5 =
            // 0.375, so with t = 300 and s = 260 the limit becomes 285. The soft variant lowers
            // that weight to 0.107; the larger one already reaches 1 at 50. If both flags are set,
            // the soft one wins.
            const double h = (1 - (1 - k / 100) * (1 - m / 100)) * k / 100;
            double w;
            if (flags_ & kSoftDarkness)
                w = 0.2 * h / (0.2 * h + 1 - h);
            else if (flags_ & kLargerDarkness)
                w = std::min(2 * std::max(m, k) / 100, 1.0);
            else
                w = h;
            limit = t - std::clamp(w, 0.0, 1.0) * (t - s);
        }
    }
    return HLScaleToInkTotal(c, limit, (flags_ & kKeepGreyBalance) != 0);
}

HLVector HLInkLimitTrafo::ClipChannels(const HLVector& in)
{
    HLVector c(in);
    c.Detach();
    double* d = c.GetData();
    const double* lim = channelLimits_.GetData();
    const int32_t n = std::min(c.GetDim(), channelLimits_.GetDim());
    for (int32_t i = 0; i < n; ++i)
        d[i] = std::min(d[i], lim[i]);
    return c;
}

HLScaledInkLimitTrafo::HLScaledInkLimitTrafo(double total) : HLInkLimitTrafo(total, HLVector())
{
}

HLScaledInkLimitTrafo::~HLScaledInkLimitTrafo() = default;

void HLScaledInkLimitTrafo::Prepare(HLColorType type)
{
    if (type == PreparedType())
        return;
    // Refused before anything changes, so that the transform is not left half prepared.
    if (HLIsDeviceColorType(type) && HLColorTypeChannels(type) > kMaxChannels)
        HLRaise(DimMismatch, nullptr, kSource, 356);
    // The base sets the types and fits the vectors, and the corners are then built from those.
    HLInkLimitTrafo::Prepare(type);
    BuildCorners(type == HLColorTypes::kRGB ? HLColorTypes::kCMY : type);
}

void HLScaledInkLimitTrafo::BuildCorners(HLColorType type)
{
    if (!HLIsDeviceColorType(type))
        HLRaise(WrongDataType, nullptr, kSource, 355);
    if (type == HLColorTypes::kRGB)
        type = HLColorTypes::kCMY;
    const int32_t n = HLColorTypeChannels(type);
    // The many-ink types reach 1295 channels; 2^n corners are only feasible for few.
    if (n > kMaxChannels)
        HLRaise(DimMismatch, nullptr, kSource, 356);
    PrepareVectors(type);
    const int32_t count = 1 << n;
    corners_ = HLMatrix(n, count, type);
    weights_.assign(count, 0.0);
    const double* lim = channelLimits_.GetData();
    for (int32_t q = 0; q < count; ++q) {
        HLVector corner(n, type);
        // The first channel is the highest bit, so with four inks q = 8 is the first ink alone, q
        // = 1 the fourth alone and the last column all inks at their limits. Apply relies on this
        // order when it pairs columns with weights.
        for (int32_t i = 0; i < n; ++i)
            corner.GetData()[i] = (q >> (n - 1 - i)) & 1 ? lim[i] : 0;
        if (corner.Sum() > total_) {
            corner = LimitTotal(LimitBlack(corner));
            // A single corner over the total is enough to need Apply, even if the vectors alone
            // left active_ false.
            active_ = true;
        }
        for (int32_t i = 0; i < n; ++i)
            *corners_.GetUncheckedPtr(i, q) = corner.Get(i);
    }
}

HLTrafo* HLScaledInkLimitTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    if (typeid(*this) != typeid(HLScaledInkLimitTrafo))
        return nullptr;
    auto* copy = new HLScaledInkLimitTrafo(total_);
    copy->TakeLimitsOf(*this);
    copy->corners_ = corners_;
    // Apply writes its weights into this buffer, so each copy needs its own; the corners are only
    // read there.
    copy->weights_.assign(weights_.size(), 0.0);
    return copy;
}

// Blends the limited corners by the colour's place in the cube, so inks are scaled smoothly and
// not cut off: with a channel limit of 80 and a total that leaves that corner alone, 50 of one ink
// becomes 0.5 * 80 = 40.
HLVector HLScaledInkLimitTrafo::Apply(const HLVector& c)
{
    if (c.GetColorType() != PreparedType())
        HLRaise(WrongDataType, nullptr, kSource, 317);
    const int32_t n = corners_.GetHeight();
    const int32_t count = corners_.GetWidth();
    const HLVector t = HLColorToNorm(c);
    if (t.GetDim() < n)
        HLRaise(DimMismatch, nullptr, kSource, 318);
    double* w = weights_.data();
    HyperCubeWeights(t.GetData(), n, w);
    HLVector out(n, c.GetColorType(), HLVector::Uninitialized());
    double* o = out.GetData();
    for (int32_t i = 0; i < n; ++i) {
        const double* row = corners_.GetUncheckedPtr(i, 0);
        double sum = 0;
        for (int32_t q = 0; q < count; ++q)
            sum += row[q] * w[q];
        o[i] = sum;
    }
    // Skipped when the ink maximum has more entries than the colour, as the four defaults have for
    // CMY. At 100 in every ink r and the last weight are both 1, so the result is exactly the ink
    // maximum; with one ink at 90, a is 0.81 * 0.9 = 0.729.
    if (n == inkMax_.GetDim()) {
        // Pulls the full corner onto the ink maximum, fading out within 100 of it.
        double dist = 0;
        for (int32_t i = 0; i < n; ++i) {
            const double x = c.Get(i) - 100;
            dist += x * x;
        }
        const double r = 1 - std::sqrt(dist) / 100;
        if (r > 0) {
            const double a = r * r * w[count - 1];
            const double* im = inkMax_.GetData();
            for (int32_t i = 0; i < n; ++i)
                o[i] += a * (im[i] - corners_.GetUnchecked(i, count - 1));
        }
    }
    return out;
}
