/*
 * Inverts a forward device transform by searching over a few parameters instead of all device
 * channels. A conversion sets the target, takes a start colour, turns it into parameters with
 * DeviceToParams, passes them to the inherited Minimize and clips the colour that ParamsToDevice
 * builds from the outcome. The variants differ mainly in that pair of mappings, which must agree
 * with each other because the search goes both ways. They share the reference colour, stored as
 * converted and as clipped. SetRefTrafo has to come before SetRefVector, since a valid forward
 * transform resets the reference to mid-range.
 */
#include "HLColor/Separation/HLParametricInvColorTrafo.h"

#include <algorithm>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLToneChanges.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLClamp.h"
#include "HLMath/HLTrafoList.h"

namespace {

double ParametricMin3(const HLVector& v)
{
    return std::min({v.At(0), v.At(1), v.At(2)});
}

// The separation's own CMY of a device colour cut to its first four channels.
HLVector ParametricSeparationCMY(HLCIETrafo& separation, const HLVector& device)
{
    // Channels past the fourth are dropped because the CMYK type has four; SetColorType then
    // relabels the values without converting them.
    HLVector cmyk = device.GetDim() > 4 ? device.Sub(0, 4) : device;
    cmyk.SetColorType(HLColorTypes::kCMYK);
    return separation.ConvertTo(HLColorTypes::kCMY, cmyk);
}

// The clipped reference with channels 0-3 replaced by the CMYK colour.
HLVector ParametricReplaceCMYK(const HLVector& reference, const HLVector& cmyk)
{
    // A reference with no black channel offers nothing to keep, so the CMYK colour is returned as
    // it is.
    if (reference.GetDim() < 4)
        return cmyk;
    HLVector d = reference;
    for (int32_t i = 0; i < 4; ++i)
        d[i] = cmyk.At(i);
    return d;
}

}  // namespace

// ---- HLParametricInvColorTrafo

HLParametricInvColorTrafo::HLParametricInvColorTrafo() = default;
HLParametricInvColorTrafo::~HLParametricInvColorTrafo() = default;

HLVector HLParametricInvColorTrafo::FirstCMY(const HLVector& color)
{
    return HLVector(3, HLColorTypes::kCMY, color.At(0), color.At(1), color.At(2));
}

HLVector HLParametricInvColorTrafo::ReferenceWithCMY(const HLVector& params) const
{
    // Black and the extra inks come from the reference, which needs at least three channels here,
    // as do the parameters.
    HLVector d = clippedReference_;
    for (int32_t i = 0; i < 3; ++i)
        d[i] = params.At(i);
    return d;
}

void HLParametricInvColorTrafo::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    // The base goes first: the device type and the validity of ref_ used below depend on the new
    // transform.
    HLInvColorTrafo::SetRefTrafo(trafo, adopt);
    if (ref_.IsValid()) {
        const HLColorType device = GetDstType(0);
        HLVector middle = HLBlackOfType(device, 1) + HLWhiteOfType(device);
        middle *= 0.5;
        middle.SetColorType(device);
        // A virtual call, so a variant's own derived values, such as a black ratio, are renewed
        // for the new device as well.
        SetRefVector(middle);
    }
    // Cleared in every case, so that a change to a device of four or fewer inks does not keep a
    // separation for the previous transform.
    cieSeparation_.Set(nullptr);
    if (ref_.IsValid() && ref_.GetPtr()->GetSrcDim() > 4) {
        cieSeparation_.Set(new HLCIESeparation(0), true);
        cieSeparation_->SetTrafo(ref_.GetPtr());
    }
    SetStartStep(0);
}

void HLParametricInvColorTrafo::SetRefVector(const HLVector& v)
{
    refVector_ = v;
    const HLColorType device = GetDstType(0);
    // The converted colour is kept beside its clipped form because some variants measure offsets
    // or black from the unclipped values. Clip is virtual, so a variant's own limits shape
    // clippedReference_ too.
    reference_ = device ? HLColorConvert(device, v) : v;
    clippedReference_ = Clip(reference_);
}

HLVector HLParametricInvColorTrafo::ClampParams(const HLVector& params)
{
    HLVector p = params;
    p.Limit(0, reference_.GetColorType() == HLColorTypes::kRGB ? 255 : 100);
    return p;
}

HLVector HLParametricInvColorTrafo::GetStartVector()
{
    // Extra inks are estimated only when the reference came in another colour type than the
    // device's; a reference given in device channels keeps its own. Reads target_, so SetTarget
    // must have run.
    if (cieSeparation_.IsValid() && clippedReference_.GetColorType() != refVector_.GetColorType()) {
        const HLVector e = cieSeparation_->DoTrafo(target_);
        const int32_t n = std::min(e.GetDim(), std::min(clippedReference_.GetDim(), reference_.GetDim()));
        for (int32_t i = 4; i < n; ++i) {
            const double ei = e.At(i);
            const double ri = reference_.At(i);
            // An ink the separation wants at least as strongly as the reference is taken as is.
            // Otherwise the reference may exceed it by a margin that shrinks to nothing at 100:
            // for 10 wanted and 60 in the reference, 13 + 20 - 0.5 gives 32.5; for 50 wanted the
            // bound is 72.5, so 60 stays. Written into clippedReference_, the value holds during
            // the search, while reference_ stays intact for the next target.
            clippedReference_[i] = ei < ri ? std::min(ri, 1.3 * ei + 20 - 0.005 * ei * ei) : ei;
        }
    }
    // An explicit start vector wins. Otherwise the reference passes through the parameters and
    // back, so the search starts from a colour the variant can produce, for example one with zero
    // black in the no-black variant.
    const HLVector start =
        startVector_.GetDim() > 0 ? startVector_ : ParamsToDevice(DeviceToParams(clippedReference_));
    return Clip(HLColorConvert(GetDstType(0), start));
}

// The parameters are both input and output: the caller gets back the clamped, possibly re-derived
// values, and the residuals belong to the clipped colour.
double HLParametricInvColorTrafo::Calc(HLVector& residuals, HLVector& params)
{
    params = ClampParams(params);
    const HLVector d = ParamsToDevice(params);
    HLVector c = Clip(d);
    // Compares a squared distance, so tiny clipping differences leave the parameters alone instead
    // of disturbing the search with a round trip through DeviceToParams.
    if (c.SquareDistance(d) > 0.5 * GetPrecision())
        params = DeviceToParams(c);
    HLVector color;
    return Evaluate(residuals, color, c);
}

HLVector HLParametricInvColorTrafo::DoTrafo(const HLVector& in)
{
    // The target must be set before the start vector is requested, because the estimate of the
    // extra inks reads it.
    SetTarget(in);
    const HLVector start = GetStartVector();
    HLVector p = DeviceToParams(start);
    p = Minimize(p);
    result_ = Clip(ParamsToDevice(p));
    return result_;
}

// ---- the simple variants

HLVector HLInvColorTrafoOptimizeBlack::ParamsToDevice(const HLVector& params)
{
    // Only channel 3 varies. The others come from the unclipped reference, converted anew on each
    // call; the callers in the base class clip the result.
    HLVector d = HLColorConvert(GetDstType(0), refVector_);
    d[3] = params.At(0);
    return d;
}

HLVector HLInvColorTrafoOptimizeBlack::DeviceToParams(const HLVector& device)
{
    return HLVector(1, 0, device.At(3));
}

HLVector HLInvColorTrafoOptimizeCMY::ParamsToDevice(const HLVector& params)
{
    return ReferenceWithCMY(params);
}

HLVector HLInvColorTrafoOptimizeCMY::DeviceToParams(const HLVector& device)
{
    return FirstCMY(device);
}

HLVector HLInvColorTrafoNoBlack::ParamsToDevice(const HLVector& params)
{
    HLVector d = ReferenceWithCMY(params);
    // Extra inks keep their reference values; a three-channel device has no black to clear.
    if (d.GetDim() > 3)
        d[3] = 0;
    return d;
}

HLVector HLInvColorTrafoNoBlack::DeviceToParams(const HLVector& device)
{
    return FirstCMY(device);
}

// ---- HLInvColorTrafoOptimizeCMYK

void HLInvColorTrafoOptimizeCMYK::SetRefVector(const HLVector& v)
{
    HLParametricInvColorTrafo::SetRefVector(v);
    // Computed after the base call because it needs the converted reference. Below four channels
    // the share is 0 and the parameters are the device channels themselves.
    blackShare_ = reference_.GetDim() >= 4 ? HLBlackShare(reference_, -1) : 0;
}

HLVector HLInvColorTrafoOptimizeCMYK::ParamsToDevice(const HLVector& params)
{
    if (reference_.GetDim() < 4) {
        HLVector d = params;
        d.SetColorType(GetDstType(0));
        return d;
    }
    HLVector d = reference_;
    for (int32_t i = 0; i < 3; ++i)
        d[i] += params.At(i);
    const double k = d.At(3);
    // The change of the smallest CMY channel is the grey change, and the black share of it moves
    // from CMY into black. With reference 50/40/30/20, share 0.4 and offsets of 10, the grey rises
    // by 10, s is 4 and the result is 56/46/36/24. The clamp keeps black within 0-100 for a share
    // between 0 and 1.
    const double s = HLClamp(ParametricMin3(d) - ParametricMin3(reference_), -k, 100 - k) * blackShare_;
    for (int32_t i = 0; i < 3; ++i)
        d[i] -= s;
    d[3] += s;
    return d;
}

HLVector HLInvColorTrafoOptimizeCMYK::DeviceToParams(const HLVector& device)
{
    if (reference_.GetDim() < 4)
        return device;
    // Reverses ParamsToDevice: what black gained was taken from each CMY channel, so it is added
    // back. For 56/46/36/24 against 50/40/30/20, cyan gives 56 - 50 + 4 = 10.
    const double dk = device.At(3) - reference_.At(3);
    HLVector p(3, 0);
    for (int32_t i = 0; i < 3; ++i)
        p[i] = device.At(i) - reference_.At(i) + dk;
    return p;
}

HLVector HLInvColorTrafoOptimizeCMYK::ClampParams(const HLVector& params)
{
    if (reference_.GetDim() < 4)
        return HLParametricInvColorTrafo::ClampParams(params);
    HLVector p = params;
    // Offsets may pass the plain channel range by the amount black can give back. With cyan 50,
    // black 20 and share 0.4 the lower limit is -58: cyan falls to -8, and a full black reduction
    // returns 8, which makes 0.
    const double q = reference_.At(3) * blackShare_;
    for (int32_t i = 0; i < 3 && i < p.GetDim(); ++i)
        p[i] = HLClamp(p.At(i), -reference_.At(i) - q, 100 - reference_.At(i) + q);
    return p;
}

// ---- HLInvColorTrafoKeepSeparation

HLInvColorTrafoKeepSeparation::HLInvColorTrafoKeepSeparation(int32_t mode) : mode_(mode) {}

void HLInvColorTrafoKeepSeparation::SetRatio(double grey, double black)
{
    const double sum = grey + black;
    ratio_ = sum != 0 ? black / sum : 0;
}

void HLInvColorTrafoKeepSeparation::SetRefVector(const HLVector& v)
{
    // The ratio is taken from the clipped reference, so the base has to set it first. With fewer
    // than three channels the former ratio stays.
    HLParametricInvColorTrafo::SetRefVector(v);
    const HLVector& r = clippedReference_;
    if (r.GetDim() < 3)
        return;
    double grey;
    if (mode_ == 0)
        grey = ParametricMin3(r);
    else if (mode_ == 1)
        grey = std::min(r.Mean(0, 2), 2 * ParametricMin3(r));
    else
        HLRaise(ArgErr, nullptr, kSource, 707);
    // Without a black channel, black counts as equal to grey, which gives a ratio of 0.5 unless
    // the grey is 0.
    SetRatio(grey, r.GetDim() > 3 ? r.At(3) : grey);
}

HLVector HLInvColorTrafoKeepSeparation::ParamsToDevice(const HLVector& params)
{
    if (clippedReference_.GetDim() < 4) {
        HLVector d = params;
        d.SetColorType(GetDstType(0));
        return d;
    }
    // A parameter is half the sum of a colour channel and black, so the channel is 2 * p - k. In
    // mode 0, reference 40/30/20/20 has ratio 0.5 and parameters 30/25/20; k becomes 2 * 0.5 * 20
    // = 20 and the reference comes back exactly.
    const double lowest = ParametricMin3(params);
    double k;
    if (mode_ == 0)
        k = 2 * ratio_ * lowest;
    else if (mode_ == 1)
        k = std::min({2 * ratio_ * params.Mean(0, 2), (ratio_ + 1) * lowest, 4 * ratio_ * lowest});
    else
        HLRaise(ArgErr, nullptr, kSource, 805);
    HLVector d = clippedReference_;
    for (int32_t i = 0; i < 3; ++i)
        d[i] = 2 * params.At(i) - k;
    d[3] = k;
    return d;
}

HLVector HLInvColorTrafoKeepSeparation::DeviceToParams(const HLVector& device)
{
    // Checked ahead of the early return, so a bad mode raises for devices without black too.
    if (mode_ != 0 && mode_ != 1)
        HLRaise(ArgErr, nullptr, kSource, 744);
    if (clippedReference_.GetDim() < 4 || device.GetDim() < 4)
        return device;
    HLVector p(3, HLColorTypes::kCMY);
    for (int32_t i = 0; i < 3; ++i)
        p[i] = 0.5 * (device.At(i) + device.At(3));
    return p;
}

// ---- HLInvColorTrafoPreferBlack

HLInvColorTrafoPreferBlack::HLInvColorTrafoPreferBlack(double refBlackMin, double refBlackMax, double blackMin,
                                                       double blackMax)
    : separation_(HLColorTypes::kCMY, HLColorTypes::kCMYK),
      refBlackMin_(refBlackMin),
      refBlackMax_(refBlackMax),
      blackMin_(blackMin),
      blackMax_(blackMax)
{
}

HLInvColorTrafoPreferBlack::~HLInvColorTrafoPreferBlack() = default;

// Takes effect at the next SetRefVector; a reference already set keeps its black.
void HLInvColorTrafoPreferBlack::SetReferenceBlackRange(double minimum, double maximum)
{
    refBlackMin_ = minimum;
    refBlackMax_ = maximum;
}

void HLInvColorTrafoPreferBlack::SetBlackRange(double minimum, double maximum)
{
    blackMin_ = minimum;
    blackMax_ = maximum;
}

void HLInvColorTrafoPreferBlack::SetRefVector(const HLVector& v)
{
    HLVector raised = v;
    if (raised.GetDim() >= 4) {
        const double k = raised.At(3);
        // Black is raised no further than its own value plus the smallest CMY channel. For
        // 50/40/30/5 and a minimum of 40 it becomes 35, not 40. The CMY channels are not lowered
        // in exchange here.
        raised[3] = HLClamp(k, std::min(ParametricMin3(raised) + k, refBlackMin_), refBlackMax_);
    }
    HLParametricInvColorTrafo::SetRefVector(raised);
}

HLVector HLInvColorTrafoPreferBlack::ParamsToDevice(const HLVector& params)
{
    const HLVector c = FirstCMY(params);
    double k = reference_.GetDim() > 3 ? reference_.At(3) : 0;
    // The separation's limits come first and the black range second, so the range wins where they
    // conflict: reference black 60 with limits 10-45 and range 0-40 gives 45, then 40.
    k = HLClamp(k, separation_.GetMinBlack(c), separation_.GetMaxBlack(c));
    k = HLClamp(k, blackMin_, blackMax_);
    return ParametricReplaceCMYK(clippedReference_, separation_.Separate(c, k));
}

HLVector HLInvColorTrafoPreferBlack::DeviceToParams(const HLVector& device)
{
    return ParametricSeparationCMY(separation_, device);
}

// ---- HLInvColorTrafoBlackAmount

HLInvColorTrafoBlackAmount::HLInvColorTrafoBlackAmount() : separation_(HLColorTypes::kCMY, HLColorTypes::kCMYK) {}
HLInvColorTrafoBlackAmount::~HLInvColorTrafoBlackAmount() = default;

void HLInvColorTrafoBlackAmount::SetBlackRange(double minimum, double maximum)
{
    blackMin_ = minimum;
    blackMax_ = maximum;
}

HLVector HLInvColorTrafoBlackAmount::ParamsToDevice(const HLVector& params)
{
    const HLVector c = FirstCMY(params);
    const double share = clippedReference_.GetDim() > 3 ? clippedReference_.At(3) : 0;
    // The reference's black is read as a percentage, not as an ink amount: 50 with a largest
    // possible black of 80 prints 40, before the black range applies.
    const double k = HLClamp(separation_.GetMaxBlack(c) * share / 100, blackMin_, blackMax_);
    return ParametricReplaceCMYK(clippedReference_, separation_.Separate(c, k));
}

HLVector HLInvColorTrafoBlackAmount::DeviceToParams(const HLVector& device)
{
    return ParametricSeparationCMY(separation_, device);
}

// ---- HLInvColorTrafoBalanceColorants

HLInvColorTrafoBalanceColorants::HLInvColorTrafoBalanceColorants(bool free) : free_(free) {}

HLVector HLInvColorTrafoBalanceColorants::Clip(const HLVector& device)
{
    // SetRefVector clips through here as well, so after SetFree an existing clippedReference_
    // keeps its old clipping until the reference is set again.
    if (!free_)
        return HLInvColorTrafo::Clip(device);
    return clip_.IsValid() ? clip_.GetPtr()->DoTrafo(device) : device;
}

HLVector HLInvColorTrafoBalanceColorants::ParamsToDevice(const HLVector& params)
{
    HLVector d = clippedReference_;
    // With a reference of 50/40/30 the sum is 120, so parameters 60 and 45 leave 15 for the third
    // channel.
    const double sum = d.At(0) + d.At(1) + d.At(2);
    d[0] = params.At(0);
    d[1] = params.At(1);
    d[2] = sum - params.At(0) - params.At(1);
    return d;
}

HLVector HLInvColorTrafoBalanceColorants::DeviceToParams(const HLVector& device)
{
    return HLVector(2, 0, device.At(0), device.At(1));
}

HLVector HLInvColorTrafoBalanceColorants::ClampParams(const HLVector& params)
{
    HLVector p = params;
    const double m = HLColorTypeMax(clippedReference_.GetColorType(), 0);
    if (free_) {
        p.Limit(-m, 2 * m);
        return p;
    }
    // The third channel takes the rest of the first three channels' sum, so the pair is held
    // where that rest stays in range too.
    const double s = clippedReference_.At(0) + clippedReference_.At(1) + clippedReference_.At(2);
    p.Limit(0, m);
    // The second clamp uses the already corrected first value and makes up what the first could
    // not. For sum 250, maximum 100 and parameters 20/20, the first wants 130 and stops at 100;
    // the second then rises to 50, leaving 100 for the third channel.
    p[0] = HLClamp(HLClamp(p.At(0), s - m - p.At(1), s - p.At(1)), 0, m);
    p[1] = HLClamp(HLClamp(p.At(1), s - m - p.At(0), s - p.At(0)), 0, m);
    return p;
}

// Unlike the base step this evaluates the colour unclipped, since clipping single channels would
// change the sum that the parameters are meant to hold. The final result is still clipped in
// DoTrafo.
double HLInvColorTrafoBalanceColorants::Calc(HLVector& residuals, HLVector& params)
{
    params = ClampParams(params);
    HLVector device = ParamsToDevice(params);
    HLVector color;
    return Evaluate(residuals, color, device);
}

// ---- HLInvColorTrafoSeparation

HLInvColorTrafoSeparation::HLInvColorTrafoSeparation(HLTrafo* separation, bool adopt)
{
    separation_.Set(separation, adopt);
}

HLInvColorTrafoSeparation::~HLInvColorTrafoSeparation() = default;

HLVector HLInvColorTrafoSeparation::ParamsToDevice(const HLVector& params)
{
    const HLVector c = FirstCMY(params);
    // A transform that is not an HLCIETrafo is treated like none, and the default conversion
    // applies. DeviceToParams makes the same choice, which keeps the two directions consistent.
    HLCIETrafo* conversion =
        separation_.IsValid() ? dynamic_cast<HLCIETrafo*>(separation_.GetPtr()) : nullptr;
    const HLVector cmyk =
        conversion ? conversion->ConvertTo(HLColorTypes::kCMYK, c) : HLColorConvert(HLColorTypes::kCMYK, c);
    return ParametricReplaceCMYK(clippedReference_, cmyk);
}

HLVector HLInvColorTrafoSeparation::DeviceToParams(const HLVector& device)
{
    HLCIETrafo* conversion =
        separation_.IsValid() ? dynamic_cast<HLCIETrafo*>(separation_.GetPtr()) : nullptr;
    if (conversion)
        return ParametricSeparationCMY(*conversion, device);
    HLVector cmyk = device.GetDim() > 4 ? device.Sub(0, 4) : device;
    cmyk.SetColorType(HLColorTypes::kCMYK);
    return HLColorConvert(HLColorTypes::kCMY, cmyk);
}

double HLInvColorTrafoSeparation::Calc(HLVector& residuals, HLVector& params)
{
    // The range is fixed at 0-100 because the parameters are CMY whatever the reference's type;
    // ClampParams is not consulted and the colour is evaluated unclipped.
    params.Limit(0, 100);
    HLVector device = ParamsToDevice(params);
    HLVector color;
    return Evaluate(residuals, color, device);
}

// ---- HLInvColorTrafoCIESeparation

HLInvColorTrafoCIESeparation::HLInvColorTrafoCIESeparation() = default;
HLInvColorTrafoCIESeparation::~HLInvColorTrafoCIESeparation() = default;

// Only stores the separation; the CMYK inverse still reflects the former one until Build runs.
void HLInvColorTrafoCIESeparation::SetSeparation(HLTrafo* separation, bool adopt)
{
    separation_.Set(separation, adopt);
}

// The inverse is built for the current forward transform and colour difference method, so a change
// of either needs another Build. Without a separation it stays empty and DoTrafo uses the
// colorimetric separation alone.
void HLInvColorTrafoCIESeparation::Build()
{
    cmykInverse_.Set(nullptr);
    if (separation_.IsValid()) {
        HLInvColorTrafoBuilder builder(GetColorDifferenceMethod(), separation_.GetPtr(), nullptr, false);
        cmykInverse_.Set(builder.BuildSeparationInverse(ref_.GetPtr()), true);
    }
    ownSeparation_.SetTrafo(ref_.GetPtr());
}

HLVector HLInvColorTrafoCIESeparation::Clip(const HLVector& device)
{
    // An empty upper_ means that no per-colour limit is in force.
    if (upper_.GetDim() <= 2)
        return HLParametricInvColorTrafo::Clip(device);
    HLVector d = device;
    d.LimitToVectors(lower_, upper_, 0, 2);
    return HLParametricInvColorTrafo::Clip(d);
}

HLVector HLInvColorTrafoCIESeparation::DoTrafo(const HLVector& in)
{
    // Limits of the previous colour must go first, or Clip would apply them to this one.
    upper_ = HLVector();
    HLVector e = ownSeparation_.DoTrafo(in);
    if (cmykInverse_.IsValid()) {
        const HLVector w = cmykInverse_->DoTrafo(in);
        // When extra inks matter, black comes from the CMYK inverse and each of C, M and Y may
        // exceed that inverse's value by at most 10: 30 there allows up to 40 here. This keeps the
        // search from replacing the extra inks with much more CMY.
        if (e.GetDim() > 4 && e.Max(4) > 1) {
            e[3] = w.At(3);
            upper_ = w;
            upper_.AddScalar(10);
            HLLimitColor(upper_, 0);
            lower_ = HLVector(upper_.GetDim(), upper_.GetColorType());
        } else if (!clip_.IsValid()) {
            // With no extra inks and no clip transform the CMYK inverse is already the answer, so
            // the search is skipped; result_ is set here because the base DoTrafo is not reached.
            result_ = w;
            return w;
        } else {
            e = w;
        }
    }
    // Must follow the setting of upper_, because SetRefVector clips the reference with these
    // limits. The search then varies CMY only, so the black chosen above stays.
    SetRefVector(e);
    return HLParametricInvColorTrafo::DoTrafo(in);
}

// ---- HLInvColorTrafoChannels

HLInvColorTrafoChannels::HLInvColorTrafoChannels()
{
    channels_.SetGrowthStep(10000);
}

HLInvColorTrafoChannels::~HLInvColorTrafoChannels() = default;

void HLInvColorTrafoChannels::AddChannel(int32_t channel)
{
    // A channel listed twice would get two parameters, of which the later would overwrite the
    // earlier in ParamsToDevice. SetChannels takes its list without this check.
    for (int32_t i = 0; i < channels_.GetCount(); ++i)
        if (channels_.GetAt(i) == channel)
            return;
    channels_.Add(channel);
}

void HLInvColorTrafoChannels::SetChannels(const HLArray<int32_t>& channels)
{
    channels_ = channels;
}

HLVector HLInvColorTrafoChannels::ParamsToDevice(const HLVector& params)
{
    // Parameter i belongs to the i-th list entry, so list order matters; unlisted channels keep
    // the clipped reference's values.
    HLVector d = clippedReference_;
    for (int32_t i = 0; i < params.GetDim(); ++i)
        d[channels_.GetAt(i)] = params.At(i);
    return d;
}

HLVector HLInvColorTrafoChannels::DeviceToParams(const HLVector& device)
{
    HLVector p(channels_.GetCount(), 0);
    for (int32_t i = 0; i < channels_.GetCount(); ++i)
        p[i] = device.At(channels_.GetAt(i));
    return p;
}

// ---- HLOptimizeOverprintInvColorTrafo

HLOptimizeOverprintInvColorTrafo::HLOptimizeOverprintInvColorTrafo() = default;

HLOptimizeOverprintInvColorTrafo::~HLOptimizeOverprintInvColorTrafo() = default;

HLVector HLOptimizeOverprintInvColorTrafo::Forward(const HLVector& device)
{
    if (overprintColor_.GetDim() < 1)
        return HLInvColorTrafoChannels::Forward(device);
    HLTrafo* forward = ref_.Get();
    // The overprint colour is added only for the prediction. The device colour being searched is
    // left unchanged, so the result does not include what is already on the sheet.
    const HLVector printed = forward->DoTrafo(HLCombinePercentChanges(device, overprintColor_));
    return HLColorConvert(forward->GetDstType(0), printed);
}

// Defined here rather than in the header, so the variants that use it need their MakeWorkerCopy in
// this file for the template to be instantiated.
template <typename Variant>
HLTrafo* HLParametricInvColorTrafo::CopyForWorker(Variant& self, HLWorkerCopies& copies)
{
    // A subclass inheriting MakeWorkerCopy, such as the colorimetric variant of the CMY search,
    // would be cut down to its base by the copy below and lose its own members; it gets null
    // instead.
    if (typeid(self) != typeid(Variant))
        return nullptr;
    HLTrafo* separation = copies.Copy(self.cieSeparation_.GetPtr());
    // Tested before the new object is allocated, so giving up here leaves nothing to delete.
    if (self.cieSeparation_.GetPtr() && !separation)
        return nullptr;
    auto* copy = new Variant(self);
    // The copy constructor took over the original's separation; this replaces it with the
    // worker's, which the copy does not own.
    copy->cieSeparation_.Set(dynamic_cast<HLCIESeparation*>(separation), false);
    return WithWorkerMembers(copy, copies);
}

HLTrafo* HLInvColorTrafoOptimizeBlack::MakeWorkerCopy(HLWorkerCopies& copies)
{
    return CopyForWorker(*this, copies);
}

HLTrafo* HLInvColorTrafoOptimizeCMY::MakeWorkerCopy(HLWorkerCopies& copies)
{
    return CopyForWorker(*this, copies);
}

HLTrafo* HLInvColorTrafoNoBlack::MakeWorkerCopy(HLWorkerCopies& copies)
{
    return CopyForWorker(*this, copies);
}

HLTrafo* HLInvColorTrafoOptimizeCMYK::MakeWorkerCopy(HLWorkerCopies& copies)
{
    return CopyForWorker(*this, copies);
}

// The ratio and mode are plain values that the copy constructor carries over, so the worker starts
// with the same black ratio and afterwards changes only its own.
HLTrafo* HLInvColorTrafoKeepSeparation::MakeWorkerCopy(HLWorkerCopies& copies)
{
    return CopyForWorker(*this, copies);
}
