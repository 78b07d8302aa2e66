/*
 * Reshapes colour values near the ends of their range and carries a transform past them. The two
 * compressions first convert the input to their destination type and then change the channels by
 * formulas chosen from the colour type and the mode. The extrapolation limits its input to the
 * range, evaluates its inner transform there and adds a correction built from further evaluations
 * at points chosen by the mode. The amount, mode, range and inner transform are stored beforehand
 * and read at each conversion.
 */
#include "HLColor/Separation/HLDeviceCompression.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

namespace {

bool DeviceCompressionLabLike(HLColorType type)
{
    using namespace HLColorTypes;
    return type == kLab || type == kLcs || type == kJab || type == kLuv;
}

// v_i (1 - 2a) + full a + shift for every channel.
void DeviceCompressionTowardsMiddle(HLVector& v, double a, double full, double shift)
{
    // With a = 0.25, full = 255 and no shift, 0 becomes 63.75 and 255 becomes 191.25; the amount
    // -0.5 then doubles and subtracts 127.5, which restores both. At a = 0.5 every channel lands
    // on the middle and no amount can undo it.
    for (int32_t i = 0; i < v.GetDim(); ++i)
        v[i] = v.GetUnchecked(i) * (1 - 2 * a) + full * a + shift;
}

// The first three channels pulled towards the mean of the first count channels.
void DeviceCompressionDesaturate(HLVector& v, double a, int32_t count)
{
    // The mean is complete before the first write, as the loop below overwrites the channels it is
    // made from. Inks 90, 30, 0 with a = 0.5 have the mean 40 and become 65, 35, 20.
    double mean = 0;
    for (int32_t i = 0; i < count; ++i)
        mean += v.GetUnchecked(i);
    mean /= count;
    for (int32_t i = 0; i < 3; ++i)
        v[i] = v.GetUnchecked(i) - (v.GetUnchecked(i) - mean) * a;
}

}  // namespace

// ---- colour compression

HLColorCompressionTrafo::HLColorCompressionTrafo(HLColorType srcType, HLColorType dstType)
    : HLColorTrafo(srcType, dstType)
{
    SetChannelInfo(1, 0);
}

HLColorCompressionTrafo::~HLColorCompressionTrafo() = default;

void HLColorCompressionTrafo::SetCompression(double amount, int32_t mode)
{
    amount_ = amount;
    mode_ = mode;
    SetChannelInfo(1, amount >= 0 && mode == 0 ? 1 : 0);
}

HLVector HLColorCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector v = ConvertTo(GetDstType(in.GetColorType()), in);
    const HLColorType type = v.GetColorType();
    const double a = amount_;
    const int32_t n = v.GetDim();
    if (type == HLColorTypes::kRGB) {
        // The maximum is taken before the call changes v. The shift leaves the largest channel at
        // (1 - a) times its value: with a = 0.1, 200 gives 160 + 25.5 - 5.5 = 180.
        if (mode_ == 1)
            DeviceCompressionTowardsMiddle(v, a, 255, -a * (255 - v.Max()));
        else if (mode_ == 2 && n >= 3)
            DeviceCompressionDesaturate(v, a, n);
        else if (mode_ != 2)
            DeviceCompressionTowardsMiddle(v, a, 255, 0);
    } else if (HLIsInkColorType(type)) {
        // Here the smallest ink sets the shift: with a = 0.1, a minimum of 20 becomes 16 + 10 + 2
        // = 28.
        if (mode_ == 1)
            DeviceCompressionTowardsMiddle(v, a, 100, a * v.Min());
        else if (mode_ == 2) {
            // Only the first three inks enter the mean and change; black and further inks stay as
            // converted.
            if (n >= 3)
                DeviceCompressionDesaturate(v, a, 3);
        } else
            DeviceCompressionTowardsMiddle(v, a, 100, 0);
    } else if (DeviceCompressionLabLike(type)) {
        if (mode_ != 1 && mode_ != 2)
            v[0] = v.Get(0) * (1 - 2 * a) + 100 * a;
        // Mode 1 starts at channel 0, so lightness shrinks towards 0 with the other two channels;
        // mode 2 leaves lightness alone.
        for (int32_t i = mode_ == 1 ? 0 : 1; i < std::min(n, 3); ++i)
            v[i] = v.GetUnchecked(i) * (1 - a);
    } else {
        // Other types have no full value to use here, so they are compressed as 0..1 fractions, in
        // the same way for every mode.
        HLVector norm = HLColorToNorm(v);
        for (int32_t i = 0; i < norm.GetDim(); ++i)
            norm[i] = norm.GetUnchecked(i) * (1 - 2 * a) + a;
        v = HLNormToColor(norm, type);
    }
    return v;
}

// ---- channel compression

HLChannelCompressionTrafo::HLChannelCompressionTrafo(HLColorType srcType, HLColorType dstType)
    : HLColorTrafo(srcType, dstType)
{
}

HLChannelCompressionTrafo::~HLChannelCompressionTrafo() = default;

void HLChannelCompressionTrafo::SetRange(const HLVector& low, const HLVector& high)
{
    low_ = low;
    high_ = high;
    const bool inside = (!low.GetDim() || low.Min() >= 0) && (!high.GetDim() || high.Max() <= 1);
    SetChannelInfo(1, inside ? 1 : 0);
}

HLVector HLChannelCompressionTrafo::DoTrafo(const HLVector& in)
{
    HLVector v = ConvertTo(GetDstType(in.GetColorType()), in);
    const HLColorType type = v.GetColorType();
    // The nominal limits are kept between calls and fetched again only when the colour type
    // changes, so a conversion can write to the object.
    if (min_.GetColorType() != type || !min_.GetDim()) {
        min_ = HLMinColorOfTypeEncoded(type, 0);
        max_ = HLMaxColorOfTypeEncoded(type, 0);
    }
    // Channels without both a low and a high fraction keep their converted value; before SetRange
    // that is all of them.
    const int32_t n = std::min({v.GetDim(), low_.GetDim(), high_.GetDim()});
    for (int32_t i = 0; i < n; ++i) {
        const double lo = min_.Get(i), span = max_.Get(i) - lo;
        double r = (in.Get(i) - lo) / span;
        // For a channel running from 0 to 100 with the fractions 0.1 and 0.9, 0 becomes 10, 25
        // becomes 30 and 100 becomes 90.
        r = low_.Get(i) + (high_.Get(i) - low_.Get(i)) * r;
        v[i] = lo + span * r;
    }
    return v;
}

// ---- extrapolation

HLExtrapolationTrafo::HLExtrapolationTrafo() = default;

HLExtrapolationTrafo::~HLExtrapolationTrafo()
{
    inner_.Release();
}

HLColorType HLExtrapolationTrafo::GetSrcType() const
{
    return inner_.IsValid() ? inner_->GetSrcType() : 0;
}

HLColorType HLExtrapolationTrafo::GetDstType(HLColorType type) const
{
    return inner_.IsValid() ? inner_->GetDstType(type) : 0;
}

void HLExtrapolationTrafo::SetTrafo(HLTrafo* inner, bool adopt)
{
    inner_.Set(inner, adopt);
}

// The mode is stored unchecked; a bad one raises at the next conversion.
void HLExtrapolationTrafo::SetMode(int32_t mode)
{
    mode_ = mode;
}

// Evaluates the inner transform at the limited colour w and adds the excess x - w to its inks,
// after moving part of an excess shared by all three into black.
HLVector HLExtrapolationTrafo::CMYExcessToBlack(const HLVector& x, const HLVector& w)
{
    if (x.GetColorType() != HLColorTypes::kCMY)
        HLRaise(WrongDataType, "the black extension needs CMY input", kSource, 231);
    HLVector v = inner_->DoTrafo(w);
    if (v.GetDim() < 4)
        HLRaise(WrongDataType, "the black extension needs four output channels", kSource, 235);
    double t[3], lowest = 0, highest = 0;
    for (int32_t i = 0; i < 3; ++i) {
        t[i] = x.Get(i) - w.Get(i);
        lowest = i ? std::min(lowest, t[i]) : t[i];
        highest = i ? std::max(highest, t[i]) : t[i];
    }
    const double black = v.Get(3);
    if (black > 0) {
        // For an excess of 10, 20, 30 and an inner result of 60 in all four inks, p is 0.5 and the
        // shift 5: black becomes 65 and the others 65, 75, 85. Excesses of mixed sign give no
        // shift, and without black the whole excess stays in the three inks.
        const double p = black / (std::min({v.Get(0), v.Get(1), v.Get(2)}) + black);
        // An excess common to all three inks goes into black.
        const double shift = lowest > 0 ? p * lowest : highest < 0 ? p * highest : 0;
        v[3] = black + shift;
        for (double& e : t)
            e -= shift;
    }
    for (int32_t i = 0; i < 3; ++i)
        v[i] = v.Get(i) + t[i];
    return v;
}

HLVector HLExtrapolationTrafo::DoTrafo(const HLVector& x)
{
    using namespace HLExtrapolationMode;
    if (!inner_.IsValid())
        HLRaise(ArgErr, "no transform to extrapolate", kSource, 186);
    if (mode_ < kPointReflection || mode_ > kRadial)
        HLRaise(UndefProc, "unknown extrapolation mode", kSource, 305);
    HLTrafo& f = *inner_.GetPtr();
    HLVector w(x);
    HLLimitColor(w, 0);
    const double m = x.GetColorType() == HLColorTypes::kRGB ? 128 : 50;
    const int32_t n = x.GetDim();
    switch (mode_) {
    case kClip:
        return f.DoTrafo(w);
    case kCMYExcessToBlack:
        return CMYExcessToBlack(x, w);
    case kRadial: {
        HLVector t(x);
        // d is the largest distance of any channel beyond the range, and the result is moved away
        // from the middle grey's result by d / m. With m = 50 and one channel at 110, d / m is
        // 0.2, so a result of 80 against a grey of 50 becomes 86.
        double d = 0;
        for (int32_t i = 0; i < n; ++i) {
            t[i] = std::clamp(x.GetUnchecked(i), 0.0, 2 * m);
            d = std::max(d, std::fabs(x.GetUnchecked(i) - t.GetUnchecked(i)));
        }
        HLVector r = f.DoTrafo(t);
        if (d == 0)
            return r;
        HLVector grey(x);
        for (int32_t i = 0; i < n; ++i)
            grey[i] = m;
        const HLVector g = f.DoTrafo(grey);
        for (int32_t i = 0; i < r.GetDim(); ++i)
            r[i] = r.GetUnchecked(i) + d / m * (r.GetUnchecked(i) - g.Get(i));
        return r;
    }
    default:
        break;
    }
    const HLVector fw = f.DoTrafo(w);
    HLVector r(fw);
    if (mode_ == kPointReflection) {
        bool inside = true;
        HLVector mirror(x);
        for (int32_t i = 0; i < n; ++i) {
            inside = inside && w.GetUnchecked(i) == x.GetUnchecked(i);
            // An input of 110 limited to 100 is mirrored to 90, and the result 2 f(100) - f(90)
            // joins f without a step at the edge. The mirror point stays in range only while the
            // excess is no larger than the range itself.
            mirror[i] = 2 * w.GetUnchecked(i) - x.GetUnchecked(i);
        }
        if (inside)
            return r;
        const HLVector fm = f.DoTrafo(mirror);
        for (int32_t i = 0; i < r.GetDim(); ++i)
            r[i] = 2 * fw.GetUnchecked(i) - fm.Get(i);
        return r;
    }
    // Channel reflection and slope: one correction per channel beyond the range, all from f(w).
    for (int32_t c = 0; c < n; ++c) {
        const double wc = w.GetUnchecked(c), xc = x.GetUnchecked(c);
        if (wc == xc)
            continue;
        HLVector probe(w);
        probe[c] = mode_ == kChannelReflection ? 2 * wc - xc : m;
        // For 110 limited to 100 with m = 50, the slope mode probes at 50 and adds 0.2 of the
        // change from there to the edge; channel reflection probes at 90 and adds the whole
        // change.
        const double k = mode_ == kChannelReflection ? 1 : (xc - wc) / (wc - m);
        const HLVector fp = f.DoTrafo(probe);
        for (int32_t i = 0; i < r.GetDim(); ++i)
            r[i] = r.GetUnchecked(i) + k * (fw.GetUnchecked(i) - fp.Get(i));
    }
    return r;
}

HLTrafo* HLColorCompressionTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    const std::type_info& type = typeid(*this);
    // Matches the exact class only, so a derived class, which may hold state that changes during
    // conversion, gets null unless it overrides this.
    return type == typeid(HLColorCompressionTrafo) ? ShareWithWorkers() : nullptr;
}
