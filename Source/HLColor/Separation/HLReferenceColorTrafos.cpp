/*
 * Steers an inversion colour by colour: DoTrafo hands the passing colour to the virtual
 * SetRefColor and returns it unchanged. The subclasses compute a modified colour, a start vector
 * or black limits there, and reach the inversion through the helpers of HLSetRefColorTrafo, whose
 * own SetRefColor writes the reference vector. The results live in the referenced inversion, not
 * here, so this step has to run before the inversion converts the same colour. Ink values are on a
 * scale of 0 to 100, while the factors that steer black are mostly fractions.
 */
#include "HLColor/Separation/HLReferenceColorTrafos.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"

namespace HLReferenceColorTrafosLocal {

using namespace HLColorTypes;

// Mask for preferBlackMode. When set, black is capped at four times the source black, so a source
// black of 0 stays 0 and 10 may rise to 40 at most.
constexpr int32_t kPreserveZeroBlackBit = 1;

// A grey colour becomes black alone, a colour of fewer than four channels is converted.
HLVector MadeCMYK(const HLVector& v)
{
    if (v.GetColorType() == kGray && v.GetDim() > 0)
        return HLVector(4, kCMYK, 0, 0, 0, v.At(0));
    if (v.GetDim() < 4)
        return HLColorConvert(kCMYK, v);
    return v;
}

// The grey of a CMYK colour's CMY: their mean, at most twice their smallest.
double GreyOf(const HLVector& v)
{
    const double mean = (v.At(0) + v.At(1) + v.At(2)) / 3;
    // The cap keeps saturated colours from counting as grey: 60, 50, 10 has a mean of 40 but gives
    // 20, while 60, 50, 40 gives its mean of 50.
    return std::min(mean, 2 * std::min({v.At(0), v.At(1), v.At(2)}));
}

// The first four channels as 'CMYK'.
HLVector FirstFour(const HLVector& v)
{
    HLVector r(4, kCMYK, v.At(0), v.At(1), v.At(2), v.At(3));
    return r;
}

}  // namespace HLReferenceColorTrafosLocal

// HLSetRefColorTrafo

HLSetRefColorTrafo::HLSetRefColorTrafo(HLTrafo* inverse)
{
    // Goes through SetRefTrafo, not just the base class, so that the variant pointers are filled
    // from the start.
    SetRefTrafo(inverse, false);
}

HLSetRefColorTrafo::~HLSetRefColorTrafo() = default;

void HLSetRefColorTrafo::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    HLRefTrafo::SetRefTrafo(trafo, adopt);
    // The four casts run on every change, so no pointer to an earlier inversion survives. A null
    // transform, or one that is no inversion, leaves them null and turns the helpers below into
    // no-ops.
    inversion_ = dynamic_cast<HLInvColorTrafo*>(trafo);
    keepSeparation_ = dynamic_cast<HLInvColorTrafoKeepSeparation*>(trafo);
    preferBlack_ = dynamic_cast<HLInvColorTrafoPreferBlack*>(trafo);
    blackAmount_ = dynamic_cast<HLInvColorTrafoBlackAmount*>(trafo);
}

HLVector HLSetRefColorTrafo::DoTrafo(const HLVector& in)
{
    if (inversion_)
        SetRefColor(in);
    return in;
}

void HLSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLReferenceColorTrafosLocal;
    if (!inversion_)
        return;
    HLVector r = MadeCMYK(color);
    // Curves are applied only if they were made for this colour type, and before trimming, because
    // they expect all channels of that type.
    if (linearization_.IsValid() && linearization_.GetPtr()->GetSrcType() == r.GetColorType())
        r = linearization_.GetPtr()->ApplyCurves(r);
    if (trimToCMYK_ && r.GetDim() > 4)
        r = FirstFour(r);
    inversion_->SetRefVector(r);
}

HLTrafo* HLSetRefColorTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLSetRefColorTrafo))
        return nullptr;
    HLTrafo* target = copies.Copy(ref_.GetPtr());
    // Two threads writing their reference vectors into one inversion would overwrite each other,
    // so an inversion that was not really copied rules out a worker copy.
    if (ref_.GetPtr() && (!target || target == ref_.GetPtr()))
        return nullptr;
    auto* copy = new HLSetRefColorTrafo(*this);
    // The copy constructor took over the variant pointers to this object's inversion. Setting the
    // reference again points them at the worker's own one.
    copy->SetRefTrafo(target, false);
    // SetRefTrafo resets the channel information the copy took over.
    for (int32_t i = 0; i < kChannelInfoCount; ++i)
        copy->SetChannelInfo(i, HLTrafo::GetChannelInfo(i));
    return copy;
}

void HLSetRefColorTrafo::SetLinearization(HLColorLinearization* linearization, bool adopt)
{
    linearization_.Set(linearization, adopt);
}

HLVector HLSetRefColorTrafo::LimitInk(const HLVector& color) const
{
    return inversion_ ? inversion_->Clip(color) : color;
}

void HLSetRefColorTrafo::SetStartVector(const HLVector& device) const
{
    if (inversion_)
        inversion_->SetStartVector(device);
}

void HLSetRefColorTrafo::SetBlackTarget(double grey, double black) const
{
    if (keepSeparation_)
        keepSeparation_->SetRatio(grey, black);
    else if (preferBlack_)
        preferBlack_->SetReferenceBlackRange(grey, black);
    else if (blackAmount_)
        blackAmount_->SetBlackRange(grey, black);
}

void HLSetRefColorTrafo::SetBlackBounds(double minimum, double maximum) const
{
    // Keep-separation inversions have no bounds and ignore this call. For a black-amount inversion
    // this sets the same range as SetBlackTarget, whereas prefer-black inversions hold two
    // separate pairs.
    if (preferBlack_)
        preferBlack_->SetBlackRange(minimum, maximum);
    else if (blackAmount_)
        blackAmount_->SetBlackRange(minimum, maximum);
}

// HLPCSSetRefColorTrafo

HLPCSSetRefColorTrafo::HLPCSSetRefColorTrafo(HLTrafo* inverse, HLTrafo* pcsToDevice, HLColorException* exception)
    : HLSetRefColorTrafo(inverse), pcsToDevice_(pcsToDevice), exception_(exception)
{
}

HLPCSSetRefColorTrafo::~HLPCSSetRefColorTrafo() = default;

void HLPCSSetRefColorTrafo::SetRefColor(const HLVector& pcs)
{
    HLVector d = pcsToDevice_.IsValid() ? pcsToDevice_.GetPtr()->DoTrafo(pcs) : pcs;
    // refVector_ is the source colour here and d the device colour to correct. Without a source
    // colour the exception is skipped.
    if (exception_.IsValid() && refVector_.GetDim() > 0) {
        // Contamination removal would pull the reference away from the separation it describes.
        HLColorException* e = exception_.GetPtr();
        const int32_t flags = e->GetFlags();
        e->SetFlags(flags & ~HLExceptionFlags::kPurify);
        d = e->ApplyExceptions(refVector_, d);
        e->SetFlags(flags);
    }
    HLSetRefColorTrafo::SetRefColor(d);
}

// HLPCSSetNormalizedCMYKRefColorTrafo

HLPCSSetNormalizedCMYKRefColorTrafo::HLPCSSetNormalizedCMYKRefColorTrafo(HLTrafo* inverse, HLTrafo* pcsToDevice,
                                                                         int32_t preferBlackMode)
    : HLSetRefColorTrafo(inverse), pcsToDevice_(pcsToDevice), preferBlackMode_(preferBlackMode)
{
}

HLPCSSetNormalizedCMYKRefColorTrafo::~HLPCSSetNormalizedCMYKRefColorTrafo() = default;

void HLPCSSetNormalizedCMYKRefColorTrafo::SetRefColor(const HLVector& pcs)
{
    using namespace HLReferenceColorTrafosLocal;
    HLVector r = refVector_;
    if (pcsToDevice_.IsValid() && Inversion()) {
        HLVector d = pcsToDevice_.GetPtr()->DoTrafo(pcs);
        // The start vector gets the whole device colour, before it is cut to four channels below.
        SetStartVector(d);
        if (r.GetDim() > 3 && d.GetDim() > 3) {
            const HLVector s = FirstFour(r);
            d = FirstFour(d);
            if (preferBlackMode_ & kPreserveZeroBlackBit)
                d[3] = std::min(d.At(3), 4 * s.At(3));
            const double sMin = std::min({s.At(0), s.At(1), s.At(2)});
            const double dMin = std::min({d.At(0), d.At(1), d.At(2)});
            // Compares black to smallest CMY in both colours, multiplied crosswise so that a zero
            // CMY needs no division. With a source of 20 and black 40, a device colour of 30 and
            // black 30 gives 600 <= 1200 and the source stays. A device colour of 10 and black 60
            // gives 1200 > 400 and wins.
            if (sMin * d.At(3) <= dMin * s.At(3))
                d = s;
            // Only the first four channels are replaced; further channels keep the source values.
            for (int32_t i = 0; i < 4; ++i)
                r[i] = d.At(i);
        }
    }
    HLSetRefColorTrafo::SetRefColor(r);
}

// HLInkControlSetRefColorTrafo

HLInkControlSetRefColorTrafo::HLInkControlSetRefColorTrafo(double replaceCMY, double addBlack, double addCMY,
                                                           int32_t preferBlackMode, HLTrafo* inverse)
    : HLSetRefColorTrafo(inverse),
      replaceCMY_(replaceCMY),
      addBlack_(addBlack),
      addCMY_(addCMY),
      preferBlackMode_(preferBlackMode)
{
}

HLInkControlSetRefColorTrafo::~HLInkControlSetRefColorTrafo() = default;

void HLInkControlSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLReferenceColorTrafosLocal;
    if (!Inversion())
        return;
    HLSetRefColorTrafo::SetRefColor(color);
    double q = 0;
    double k = 0;
    if (color.GetColorType() == kGray) {
        k = color.GetDim() > 0 ? color.At(0) : 0;
    } else {
        const HLVector w = LimitInk(MadeCMYK(color));
        q = GreyOf(w);
        k = w.At(3);
    }
    const double limit = (preferBlackMode_ & kPreserveZeroBlackBit) && 4 * k <= 100 ? 4 * k : 100;
    double d = q - k;
    // Bends the excess of grey over black: 50 and more count in full, 40 counts as 30, and below
    // 25 it turns negative, so a positive replaceCMY_ moves nothing. With q = 60, k = 20 and
    // replaceCMY_ = 0.5, d is 30 and e is 15, which gives q = 45 and k = 35.
    if (d < 50)
        d = 2 * d - 50;
    const double e = std::min(replaceCMY_ * d, 100 - k);
    if (e > 0) {
        q -= e;
        k += e;
    }
    // Black grows once grey exceeds 100 * (1 - addBlack_). Continuing with 0.7, f is 0.15 and k
    // rises by 0.15 * 65 to 44.75. The CMY step below works on this raised black, so the order
    // matters.
    const double f = q / 100 - (1 - addBlack_);
    if (f > 0)
        k += f * (100 - k);
    const double g = k / 100 - (1 - addCMY_);
    if (g > 0)
        q += g * (100 - q);
    SetBlackTarget(std::clamp(q, 0.0, 100.0), std::clamp(k, 0.0, limit));
}

// HLCompensateTACSetRefColorTrafo

HLCompensateTACSetRefColorTrafo::HLCompensateTACSetRefColorTrafo(double amount, HLTrafo* inverse)
    : HLSetRefColorTrafo(inverse), amount_(amount)
{
}

HLCompensateTACSetRefColorTrafo::~HLCompensateTACSetRefColorTrafo() = default;

void HLCompensateTACSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLReferenceColorTrafosLocal;
    HLSetRefColorTrafo::SetRefColor(color);
    if (color.GetDim() < 4)
        return;
    const double q = GreyOf(color);
    const double k = color.At(3);
    // The product is scaled so that three full inks give 1, and squaring it confines the effect to
    // dark colours. For 80, 80, 80 and black 50, s is about 0.262 and black grows by about 0.066 *
    // amount_. The factor (100 - k) squared lets the gain fade out towards full black.
    const double p = color.At(0) * color.At(1) * color.At(2) * 1e-6;
    const double s = p * p;
    SetBlackTarget(q, k + amount_ * s * (100 - k) * (100 - k) / 10000);
}

// HLOverlaySeparationSetRefColorTrafo

HLOverlaySeparationSetRefColorTrafo::HLOverlaySeparationSetRefColorTrafo(HLColorSeparationBase* separation,
                                                                         double replaceCMY, double addBlack,
                                                                         double blackMax, int32_t preferBlackMode,
                                                                         HLTrafo* inverse)
    : HLSetRefColorTrafo(inverse),
      separation_(separation),
      replaceCMY_(replaceCMY),
      addBlack_(addBlack),
      blackMax_(blackMax),
      preferBlackMode_(preferBlackMode)
{
    if (!separation_.IsValid()) {
        // The black start falls steeply as replaceCMY grows: 0 gives 100, 0.5 gives 6.25 and 1
        // gives 0.
        const double start = std::pow(1 - replaceCMY, 4) * 100;
        separation_.Set(new HLSmoothSeparation(HLVector(), 2, start, 100, 400), true);
    }
}

HLOverlaySeparationSetRefColorTrafo::~HLOverlaySeparationSetRefColorTrafo() = default;

void HLOverlaySeparationSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLReferenceColorTrafosLocal;
    if (color.GetDim() <= 3) {
        HLSetRefColorTrafo::SetRefColor(color);
        return;
    }
    HLVector v = color;
    const double k0 = v.At(3);
    // The source black may exceed blackMax_ and is then its own limit.
    double limit = std::max(blackMax_, k0);
    if ((preferBlackMode_ & kPreserveZeroBlackBit) && 4 * k0 <= limit)
        limit = 4 * k0;
    const HLVector cmy(3, kCMY, v.At(0), v.At(1), v.At(2));
    const double ks = separation_.GetPtr()->CMYToCMYK(cmy).At(3);
    double l = k0 / 100;
    const double m = ks * replaceCMY_ / 100;
    // A positive factor combines both blacks like overlaid screens, so the result stays below full
    // black while both are below it. With k0 = 30, ks = 50 and a factor of 0.6, m is 0.3 and l
    // becomes 1 - 0.7 * 0.7 = 0.51. A negative factor scales the source black down, here to 0.21
    // for -0.6.
    l = replaceCMY_ >= 0 ? 1 - (1 - m) * (1 - l) : l * (1 + m);
    const double mean = (v.At(0) + v.At(1) + v.At(2)) / 3;
    l = addBlack_ >= 0 ? 1 - (1 - mean * addBlack_ * k0 * 1e-4) * (1 - l) : l * (1 + addBlack_);
    const double s0 = color.Sum();
    v[3] = std::clamp(100 * l, 0.0, limit);
    const double k = v.At(3);
    const double sum = v.Sum();
    // CMY give way so that the extra black does not raise the total ink.
    if (sum > s0 && s0 > k) {
        // Shrinks all inks but black to the room left under the old sum. For 50, 50, 50, 30 with
        // black raised to 55, the scale is 125 / 150 and each of CMY drops to about 41.7. The loop
        // scales black too, so it is put back afterwards.
        const double scale = (s0 - k) / (sum - k);
        for (int32_t i = 0; i < v.GetDim(); ++i)
            v[i] *= scale;
        v[3] = k;
    }
    HLLimitColor(v, 0);
    SetBlackBounds(0, v.At(3));
    HLSetRefColorTrafo::SetRefColor(v);
}

// HLCMYKPlusKSetRefColorTrafo

HLCMYKPlusKSetRefColorTrafo::HLCMYKPlusKSetRefColorTrafo(HLTrafo* list, HLTrafo* inverse)
    : HLSetRefColorTrafo(inverse), list_(list)
{
}

HLCMYKPlusKSetRefColorTrafo::~HLCMYKPlusKSetRefColorTrafo() = default;

void HLCMYKPlusKSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    HLVector v = color;
    if (list_.IsValid()) {
        HLTrafo* list = list_.GetPtr();
        if (v.GetDim() < 4) {
            v = list->DoTrafo(v);
        } else {
            HLVector noBlack = v;
            // Black is taken out first so that the list's black follows from CMY alone.
            noBlack[3] = 0;
            v = list->DoTrafo(noBlack);
            // The smallest resulting CMY already counts towards the source black: with 20, 30, 25,
            // 40 from the list and a source black of 70, the result is max(40, 70 - 20) = 50.
            if (v.GetDim() > 3)
                v[3] = std::max(v.At(3), color.At(3) - std::min({v.At(0), v.At(1), v.At(2)}));
        }
    }
    HLSetRefColorTrafo::SetRefColor(v);
    SetStartVector(v);
}

// HLBlackMinus20SetRefColorTrafo

HLBlackMinus20SetRefColorTrafo::HLBlackMinus20SetRefColorTrafo(HLTrafo* inverse) : HLSetRefColorTrafo(inverse) {}

HLBlackMinus20SetRefColorTrafo::~HLBlackMinus20SetRefColorTrafo() = default;

void HLBlackMinus20SetRefColorTrafo::SetRefColor(const HLVector& color)
{
    HLVector v = HLReferenceColorTrafosLocal::MadeCMYK(color);
    // Black below 20 ends at 0, not at a negative value.
    if (v.GetDim() > 3)
        v[3] = std::max(v.At(3) - 20, 0.0);
    HLSetRefColorTrafo::SetRefColor(v);
}

// HLSetBlackOnlyRefColorTrafo

HLSetBlackOnlyRefColorTrafo::HLSetBlackOnlyRefColorTrafo(HLTrafo* inverse) : HLSetRefColorTrafo(inverse) {}

HLSetBlackOnlyRefColorTrafo::~HLSetBlackOnlyRefColorTrafo() = default;

void HLSetBlackOnlyRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLColorTypes;
    const HLVector grey = HLColorConvert(kGray, color);
    HLSetRefColorTrafo::SetRefColor(HLVector(4, kCMYK, 0, 0, 0, grey.GetDim() > 0 ? grey.At(0) : 0));
}

// HLInkSavingSetRefColorTrafo

HLInkSavingSetRefColorTrafo::HLInkSavingSetRefColorTrafo(double replaceCMY, double blackMax, int32_t preferBlackMode,
                                                         HLTrafo* inverse)
    : HLSetRefColorTrafo(inverse),
      separation_(0, HLColorTypes::kCMYK),
      replaceCMY_(replaceCMY),
      blackMax_(blackMax),
      preferBlackMode_(preferBlackMode)
{
}

HLInkSavingSetRefColorTrafo::~HLInkSavingSetRefColorTrafo() = default;

HLVector& HLInkSavingSetRefColorTrafo::BlackShare(HLVector& out, const HLVector& in)
{
    out = in;
    if (in.GetDim() <= 3)
        return out;
    const HLVector c = separation_.CMYKToCMY(in);
    const double g = separation_.GetMaxBlack(c);
    double ratio = 0;
    if (g > 0) {
        ratio = in.At(3) / g;
        // A source black at or above the maximum is passed on uncapped, so the share can exceed
        // 100: black 60 with a maximum of 50 gives 120.
        if (ratio >= 1) {
            out[3] = 100 * ratio;
            return out;
        }
    }
    if (replaceCMY_ > 0) {
        const double t = std::clamp((1 - replaceCMY_) * 100, 0.0, 100.0);
        const double m = std::min({in.At(0), 0.8 * in.At(1), 0.6 * in.At(2)});
        // Raises the share over a ramp 50 wide that starts at t. For 50, 50, 60, 20 with g = 50
        // and replaceCMY_ = 0.7, t is 30 and m is 36, so the ramp gives 26 / 50 = 0.52 and the
        // ratio goes from 0.4 to 0.712. The factor (1 - ratio) keeps it from passing 1.
        ratio += std::clamp((in.At(3) + m - t) / 50, 0.0, 1.0) * (1 - ratio);
    }
    out[3] = 100 * ratio;
    return out;
}

void HLInkSavingSetRefColorTrafo::SetRefColor(const HLVector& color)
{
    using namespace HLReferenceColorTrafosLocal;
    if (!Inversion())
        return;
    HLVector b;
    BlackShare(b, color);
    HLSetRefColorTrafo::SetRefColor(color);
    const HLVector w = LimitInk(MadeCMYK(color));
    // Replaces the plain source colour, which was the reference during LimitInk, by the colour
    // with the black share. The start vector remains the source colour.
    HLSetRefColorTrafo::SetRefColor(b);
    SetStartVector(color);
    if (color.GetDim() > 3) {
        // The upper bound is never below the limited source black unless the mask caps it:
        // blackMax_ = 60 and a black of 10 give 60, or 40 with the bit set.
        double d = std::max(blackMax_, w.At(3));
        if (preferBlackMode_ & kPreserveZeroBlackBit)
            d = std::min(d, 4 * w.At(3));
        SetBlackBounds(0, d);
    }
}
