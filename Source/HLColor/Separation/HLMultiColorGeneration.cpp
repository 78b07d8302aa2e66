/*
 * Turns CMY or CMYK percentages into the channels of a printer with extra inks, and analyses a
 * printer model to decide which ink serves which hue sector. Calculate finds the channels, builds
 * the linearisation and the optional ink split, assigns the inks and then searches the limits,
 * each stage relying on the state left by the one before. DoTrafo then places the primaries,
 * applies the rule of at most one sector, and sends the result through the ink split. The limit
 * search puts this same object in front of the printer, so a limit under trial has to be in the
 * member arrays before the volume is measured.
 */
#include "HLColor/Separation/HLMultiColorGeneration.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "HLColor/HLCalcLinearization.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/Separation/HLGamutMeasures.h"
#include "HLColor/Separation/HLInkSplitTrafo.h"
#include "HLColor/HLToneChanges.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLTrafoList.h"

namespace HLMultiColorGenerationLocal {

// The colour in the destination type: cyan, magenta, yellow and black of the input on the
// device's channels for them (a negative channel drops that input), every other channel 0.
void WithoutBlack(HLVector& out, const HLVector& in, HLColorType type, const int32_t (&channels)[4])
{
    const int32_t n = HLColorTypeChannels(type);
    out.SetDim(n);
    out.SetColorType(type);
    for (int32_t i = 0; i < n; ++i)
        out[i] = 0.0;
    // A CMY input has no fourth value, so the black channel keeps the 0 written above; input
    // values past the fourth are ignored.
    const int32_t m = std::min(4, in.GetDim());
    for (int32_t i = 0; i < m; ++i)
        if (channels[i] >= 0 && channels[i] < n)
            out[channels[i]] = in.At(i);
}

// (1 - j) a' + j x1 towards the input once the smaller primary passes 1 - o.
void Preserve(double mn, double o, double x1, double x2, double& a, double& b)
{
    if (mn > 1 - o) {
        // j starts at 0 where the condition first holds, so there is no jump, and grows to o at
        // full overprint. With o = 0.5 and mn = 0.8, j is 0.3 and the result is 0.7 a + 0.3 x1.
        const double j = mn - (1 - o);
        a = (1 - j) * a + j * x1;
        b = (1 - j) * b + j * x2;
    }
}

// The two primaries and the ink from fractions back to percent.
HLVector& Store(HLVector& out, int32_t c1, int32_t c2, int32_t ink, double a, double b, double e)
{
    out[c1] = 100 * a;
    out[c2] = 100 * b;
    out[ink] = 100 * e;
    return out;
}

// The tints of one channel through a printer model, compared in Lab with a target colour.
class TintErrorFunc : public HLErrorFunc
{
public:
    TintErrorFunc(HLTrafo* trafo, int32_t channel, const HLVector& target)
        : trafo_(trafo), device_(HLChannelPrimary(trafo->GetSrcType(), channel)), channel_(channel), target_(target)
    {
    }

    // Only the one channel of device_ is rewritten per call; the others keep the values of the
    // channel's primary colour.
    HLVector Colour(double t)
    {
        device_[channel_] = 100 * t;
        return HLColorConvert(HLColorTypes::kLab, trafo_->DoTrafo(device_));
    }

    double Calc(HLVector& residuals, HLVector& params) override
    {
        // The clamp is written back into params, so a trial step outside 0..1 is evaluated at the
        // nearest end of the tint scale instead of sending the printer model an impossible
        // percentage.
        params[0] = std::clamp(params.At(0), 0.0, 1.0);
        residuals = Colour(params.At(0)) - target_;
        return residuals.Norm();
    }

private:
    HLTrafo* trafo_;
    HLVector device_;
    int32_t channel_;
    HLVector target_;
};

// The Lab colour of one channel at full strength, the others at 0.
HLVector SolidLab(HLTrafo* trafo, HLColorType type, int32_t channel)
{
    return HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(HLChannelPrimary(type, channel)));
}

}  // namespace HLMultiColorGenerationLocal

double HLInkMixSimilarity(HLTrafo* trafo, int32_t primary, int32_t ink, HLVector* mixture)
{
    using namespace HLMultiColorGenerationLocal;
    if (!trafo)
        return 0;
    const int32_t n = trafo->GetSrcDim();
    if (primary < 0 || ink < 0 || primary >= n || ink >= n || primary == ink)
        return 0;
    const HLColorType type = trafo->GetSrcType();
    const HLVector paper = HLColorConvert(HLColorTypes::kLab, trafo->DoTrafo(HLWhiteOfType(type)));
    const HLVector solid = SolidLab(trafo, type, primary);
    const HLVector inkSolid = SolidLab(trafo, type, ink);
    TintErrorFunc tints(trafo, primary, inkSolid);
    HLMinimizeHooke hooke;
    hooke.SetStartStep(0.25);
    hooke.SetMinStep(0.001);
    HLVector t(1, 0, 0.5);
    hooke.Minimize(&tints, t);
    // The search result is clamped once more because the colour is computed here from t itself,
    // outside Calc.
    const HLVector mix = tints.Colour(std::clamp(t.At(0), 0.0, 1.0));
    if (mixture)
        *mixture = mix;
    const double d = inkSolid.Distance(mix);
    const double nearer = std::min(paper.Distance(mix), solid.Distance(mix));
    // With d = 4 and nearer = 20 the answer is 0.8, which is already enough for AssignInks to
    // reject the ink. The strict comparison also covers nearer = 0, where the division would be
    // undefined: d cannot be below 0, so the answer is 0.
    return d < nearer ? 1 - d / nearer : 0;
}

HLMultiColorGeneration::HLMultiColorGeneration() : dstType_(HLColorTypes::kCMY)
{
    Reset();
}

HLMultiColorGeneration::HLMultiColorGeneration(int32_t mode) : HLMultiColorGeneration()
{
    SetMode(mode);
}

HLMultiColorGeneration::~HLMultiColorGeneration() = default;

// Keeps the mode, the reference transform and the fitted test curves; the two default limits go
// back to -1, which stands for automatic.
void HLMultiColorGeneration::Reset()
{
    dstType_ = HLColorTypes::kCMY;
    blackChannel_ = -1;
    SetDefaultChannels();
    sectorInk_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s)
        sectorInk_.SetAt(s, -1);
    linearization_.Set(nullptr);
    inkSplit_.Set(nullptr);
    defaultStart_ = -1.0;
    defaultPreserve_ = -1.0;
    FillLimits();
}

void HLMultiColorGeneration::SetDefaultChannels()
{
    for (int32_t i = 0; i < 4; ++i)
        channels_[i] = i;
}

// The black channel passes this test, so AssignInks has to exclude it separately.
bool HLMultiColorGeneration::IsExtraInk(int32_t ink) const
{
    return ink >= 0 && ink != channels_[0] && ink != channels_[1] && ink != channels_[2];
}

void HLMultiColorGeneration::FillLimits()
{
    startLimit_.SetCount(3);
    preserveLimit_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s) {
        startLimit_.SetAt(s, defaultStart_);
        preserveLimit_.SetAt(s, defaultPreserve_);
    }
}

// Refilling the limits discards any values Calculate has searched, and SetStartLimit and
// SetPreserveLimit do the same. After such a call the rules use the defaults, or their own
// fallbacks when these are negative, until Calculate runs again. The sector inks are kept.
void HLMultiColorGeneration::SetMode(int32_t mode)
{
    mode_ = mode;
    FillLimits();
}

void HLMultiColorGeneration::SetStartLimit(double percent)
{
    defaultStart_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetPreserveLimit(double percent)
{
    defaultPreserve_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    refTrafo_.Set(trafo, adopt);
}

// An ink of -1 clears the sector and never widens the type. Channel 6 on a three-channel type
// selects the type for 7 channels.
void HLMultiColorGeneration::SetChannelInk(int32_t sector, int32_t ink)
{
    if (ink >= HLColorTypeChannels(dstType_))
        dstType_ = HLColorTypeForChannels(ink + 1);
    sectorInk_.SetAt(sector, ink);
}

void HLMultiColorGeneration::Calculate(HLTrafo* printer)
{
    if (GetMode() == kCustom)
        return;
    dstType_ = HLColorTypes::kCMY;
    blackChannel_ = -1;
    SetDefaultChannels();
    for (int32_t s = 0; s < 3; ++s)
        sectorInk_.SetAt(s, -1);
    inkSplit_.Set(nullptr);
    FillLimits();
    if (!printer)
        return;
    dstType_ = printer->GetSrcType();
    linearization_.Set(HLCalcTrafoLinearization(printer, HLVector(0)), true);
    int32_t c, m, y, k;
    HLFindCMYKChannels(printer, c, m, y, k);
    blackChannel_ = k;
    // The primaries stay on the first three channels unless all three were found elsewhere.
    if (c >= 0 && m >= 0 && y >= 0 && c != k && m != k && y != k) {
        channels_[0] = c;
        channels_[1] = m;
        channels_[2] = y;
    }
    // A k of -1 makes WithoutBlack drop the input's black, in step with GetSrcType, which then
    // reports CMY.
    channels_[3] = k;
    // The split has to be known before AssignInks, which skips the channels the split fills. It is
    // kept only when CalcAuto returns at least 1; otherwise inkSplit_ stays null and DoTrafo
    // leaves that stage out.
    if (IsInkSplitting()) {
        const int32_t n = printer->GetSrcDim();
        HLObjectPtr<HLInkSplitTrafo> split(new HLInkSplitTrafo(), true);
        split->SetSize(n, n, true);
        split->SetMode(1);
        if (split->CalcAuto(printer, 100, 100, 0) >= 1)
            inkSplit_ = split;
    }
    AssignInks(printer);
    const int32_t mode = GetMode();
    if (mode != kStandard && mode != kSubstitute && mode != kTest)
        return;
    // All preserve limits are searched before the start limits, so during the first round an
    // automatic start limit is still negative and the rules use their fallback for it. Limits set
    // to 0 or more by the caller are not searched.
    for (HLArray<double>* limits : {&preserveLimit_, &startLimit_})
        for (int32_t s = 0; s < 3; ++s)
            if (IsExtraInk(sectorInk_.GetAt(s)) && limits->GetAt(s) < 0)
                SearchLimit(*limits, s, printer);
}

void HLMultiColorGeneration::AssignInks(HLTrafo* printer)
{
    using namespace HLColorTypes;
    const int32_t n = printer->GetSrcDim();
    if (n <= 3 || (n == 4 && blackChannel_ >= 0))
        return;
    // The gamut the printer reaches with cyan, magenta and yellow alone, placed on their channels.
    HLObjectPtr<HLMultiColorGeneration> place(new HLMultiColorGeneration(kNone), true);
    // In mode kNone this helper only moves its three inputs onto the device channels found above.
    // Its own black channel stays -1, so it takes CMY, and the gamut below comes from the three
    // primaries without black or extra inks.
    place->dstType_ = dstType_;
    for (int32_t i = 0; i < 3; ++i)
        place->channels_[i] = channels_[i];
    place->channels_[3] = -1;
    HLObjectPtr<HLTrafoList> cmy(new HLTrafoList(), true);
    cmy->Append(place.GetPtr(), false);
    cmy->Append(printer, false);
    HLGamut gamut;
    gamut.SetTrafo(cmy.GetPtr(), 11, 0);
    HLVector primaries[3];
    for (int32_t p = 0; p < 3; ++p)
        primaries[p] = printer->DoTrafo(HLChannelPrimary(dstType_, channels_[p]));
    double chroma[3] = {0, 0, 0};
    for (int32_t i = 0; i < n; ++i) {
        if (!IsExtraInk(i) || i == blackChannel_ || (inkSplit_.GetPtr() && inkSplit_->IsSplitOutput(i)))
            continue;
        const HLVector solid = HLColorConvert(kLCh, printer->DoTrafo(HLChannelPrimary(dstType_, i)));
        const int32_t s = HLHueSector(primaries[0], primaries[1], primaries[2], solid);
        // A distance of 0 or less means the solid does not reach beyond what cyan, magenta and
        // yellow already print, so the ink would gain nothing.
        if (gamut.SignedDistance(solid, HLVector(), nullptr) <= 0)
            continue;
        if (HLInkMixSimilarity(printer, channels_[(s + 1) % 3], i) >= 0.8 ||
            HLInkMixSimilarity(printer, channels_[(s + 2) % 3], i) >= 0.8)
            continue;
        // Several inks can fall into one sector; the one with the highest chroma wins, and on a
        // tie the lower channel stays.
        if (sectorInk_.GetAt(s) < 0 || chroma[s] < solid.At(1)) {
            SetChannelInk(s, i);
            chroma[s] = solid.At(1);
        }
    }
}

// Narrows 20..50 in two halvings, replacing the end with the smaller volume by the midpoint, then
// stores the better end. If the volume rises with the limit, the range goes 20..50, 35..50,
// 42.5..50 and the answer is 50; if it falls, 20..35 and 20..27.5 lead to 20. Each limit costs
// four volume calculations. Limits found earlier stay in place and influence the later searches.
void HLMultiColorGeneration::SearchLimit(HLArray<double>& limits, int32_t s, HLTrafo* printer)
{
    double lo = 20, hi = 50;
    limits.SetAt(s, lo);
    double vLo = GamutVolume(printer);
    limits.SetAt(s, hi);
    double vHi = GamutVolume(printer);
    for (int32_t step = 0; step < 2; ++step) {
        const double mid = (lo + hi) / 2;
        limits.SetAt(s, mid);
        const double v = GamutVolume(printer);
        if (vLo <= vHi) {
            lo = mid;
            vLo = v;
        } else {
            hi = mid;
            vHi = v;
        }
    }
    limits.SetAt(s, vLo <= vHi ? hi : lo);
}

double HLMultiColorGeneration::GamutVolume(HLTrafo* printer)
{
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(this, printer), true);
    return HLCalcGamutVolume(chain.GetPtr(), 0);
}

int32_t HLMultiColorGeneration::GetSrcDim() const
{
    return HLColorTypeChannels(GetSrcType());
}

int32_t HLMultiColorGeneration::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(GetDstType(GetSrcType()));
}

HLColorType HLMultiColorGeneration::GetSrcType() const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetSrcType();
    return blackChannel_ < 0 ? HLColorTypes::kCMY : HLColorTypes::kCMYK;
}

HLColorType HLMultiColorGeneration::GetDstType(HLColorType type) const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetDstType(type);
    return dstType_;
}

HLVector HLMultiColorGeneration::DoTrafo(const HLVector& in)
{
    using namespace HLMultiColorGenerationLocal;
    HLVector out;
    if (GetMode() == kCustom) {
        HLTrafo* reference = refTrafo_.Get();
        // The reference transform defines its own channel order, so the analysed channels_ are not
        // used for it.
        static constexpr int32_t kInOrder[4] = {0, 1, 2, 3};
        WithoutBlack(out, in, reference->GetSrcType(), kInOrder);
        return reference->DoTrafo(out);
    }
    WithoutBlack(out, in, dstType_, channels_);
    // The CIE-Based and Preserve modes also go this way, but have no rule in ApplyMode: a colour
    // that reaches a sector with an ink then raises ArgErr.
    if (GetMode() != kNone)
        ApplySectorRule(out);
    if (inkSplit_.GetPtr())
        out = inkSplit_->DoTrafo(out);
    return out;
}

void HLMultiColorGeneration::ApplySectorRule(HLVector& out)
{
    HLColorLinearization* curves = linearization_.GetPtr();
    // The curves are skipped when their type differs from the colour's, as after SetChannelInk has
    // widened the destination type. Extreme works on the device percentages directly.
    const bool linear = curves && GetMode() != kExtreme && curves->GetSrcType() == out.GetColorType();
    if (linear)
        out = curves->ApplyInverseCurves(out);
    for (int32_t s = 0; s < 3; ++s) {
        const int32_t ink = sectorInk_.GetAt(s), own = channels_[s];
        const int32_t c1 = channels_[(s + 1) % 3], c2 = channels_[(s + 2) % 3];
        // The sector's own primary must be strictly the smallest of the three, so at most one
        // sector matches, and a colour whose two smallest primaries are equal gets no extra ink.
        if (IsExtraInk(ink) && out.At(own) < out.At(c1) && out.At(own) < out.At(c2)) {
            const HLVector v = out;
            ApplyMode(out, v, ink, c1, c2, s);
            // The rule has just changed the two primaries, so testing further sectors on the new
            // values could apply a second rule to the same colour.
            break;
        }
    }
    if (linear)
        out = curves->ApplyCurves(out);
}

HLVector& HLMultiColorGeneration::ApplyMode(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                            int32_t s)
{
    switch (GetMode()) {
    case kStandard:
        return ApplyStandard(out, in, ink, c1, c2, s);
    case kExtreme:
        return ApplyExtreme(out, in, ink, c1, c2, s);
    case kSubstitute:
        return ApplySubstitute(out, in, ink, c1, c2, s);
    case kTest:
        return ApplyTest(out, in, ink, c1, c2, s);
    case kNone:
        // DoTrafo skips the rules in this mode, so this serves direct callers of ApplyMode.
        out = in;
        return out;
    default:
        HLRaise(ArgErr, nullptr, kSource, 630);
    }
}

HLMultiColorGeneration::RuleFractions HLMultiColorGeneration::ReadFractions(const HLVector& in, int32_t c1, int32_t c2,
                                                                           int32_t s, double startFallback) const
{
    RuleFractions f;
    f.x1 = in.At(c1) / 100;
    f.x2 = in.At(c2) / 100;
    f.x = in.At(channels_[s]) / 100;
    f.k = blackChannel_ >= 0 ? in.At(blackChannel_) / 100 : 0;
    f.mn = std::min(f.x1, f.x2);
    f.mx = std::max(f.x1, f.x2);
    f.t = startLimit_.GetAt(s);
    f.t = f.t < 0 ? startFallback : f.t / 100;
    // A limit of 100 % would divide by zero below. Left at 1, it keeps the rules from applying at
    // all, as the smaller primary cannot exceed 1.
    if (f.t < 1) {
        const double p = (1 - (f.mx - f.mn)) * (1 - (f.mx - f.x)) * (1 - (f.mn - f.x));
        // For equal amounts of all three primaries p is 1 and a limit of 20 % becomes 0.2 / 0.8 =
        // 0.25; for a solid overprint of two primaries p is 0 and the ink starts at once. With x1
        // = 0.8, x2 = 0.6 and x = 0.2, p is 0.8 * 0.4 * 0.6 = 0.192 and t becomes 0.048.
        f.t = f.t * p / (1 - f.t);
    }
    return f;
}

double HLMultiColorGeneration::PreserveFraction(int32_t s, double fallback) const
{
    const double o = preserveLimit_.GetAt(s);
    return o < 0 ? fallback : o / 100;
}

HLVector& HLMultiColorGeneration::ApplyStandard(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                                int32_t c2, int32_t s)
{
    out = in;
    const RuleFractions f = ReadFractions(in, c1, c2, s, 0.2);
    const double o = PreserveFraction(s, 0.5);
    if (!(f.mn > f.x + f.t && f.k < 1))
        return out;
    // u is the amount handed to the ink. It is 0 at the threshold, so the rule sets in without a
    // jump, and black weakens it by its fourth power: k = 0.5 still leaves 0.9375 of it. For x1 =
    // 0.8, x2 = 0.6, x = 0.2, t = 0.048 and no black, u is 0.352 * 0.6 = 0.2112, giving a = 0.772,
    // b = 0.562 and e = 0.378.
    const double u = (f.mn - f.t - f.x) * (f.mx - f.x) * (1 - f.k * f.k * f.k * f.k);
    double a = std::sqrt(std::max(0.0, f.x1 * f.x1 - u * u));
    double b = std::sqrt(std::max(0.0, f.x2 * f.x2 - u * u));
    double e = 2 * u - u * u;
    // Goes halfway to restoring the input's larger primary as the largest value, and only upwards.
    // In the example h is 1.018 and the ink ends at 38.5 %. The divisor is above 0 because the
    // condition above makes u, and with it e, positive.
    const double h = 0.5 + 0.5 * f.mx / std::max({a, b, e});
    if (h > 1) {
        a *= h;
        b *= h;
        e *= h;
    }
    // Applied after the scaling and only to the primaries; the ink keeps its amount. A solid
    // overprint has a = b = 0 and e = 1 here, and with o = 0.5 ends as 50 % of each primary under
    // the full ink.
    HLMultiColorGenerationLocal::Preserve(f.mn, o, f.x1, f.x2, a, b);
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

HLVector& HLMultiColorGeneration::ApplyExtreme(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                               int32_t c2, int32_t s)
{
    out = in;
    const RuleFractions f = ReadFractions(in, c1, c2, s, 0.0);
    if (!(f.mn > f.x + f.t && f.k < 1))
        return out;
    // The preserve limit plays no part in this rule. Two primaries at 0.5 with nothing else and no
    // start limit give u = d = 0.5, so both drop to 0 and the ink alone prints at 100 %.
    const double u = (f.mn - f.t - f.x) * (1 - f.k * f.k * f.k * f.k);
    const double d = u * (1 - f.x);
    double a = std::max(2 * f.x1 - 1, f.x1 - d);
    double b = std::max(2 * f.x2 - 1, f.x2 - d);
    const double e = std::min(2 * u, 1.0);
    double r = std::max(a, b);
    if (r > 0) {
        // Where r is below 1 it cuts the sum of the primaries to the larger one times (2.5 - e).
        // Two solid primaries give a = b = 1 and e = 1, so r = 0.75 and the total is 75 + 75 + 100
        // = 250 %. The test for r > 0 avoids 0 / 0 when both primaries are fully replaced.
        r = r * (2.5 - e) / (a + b);
        if (r < 1) {
            a *= r;
            b *= r;
        }
    }
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

HLVector& HLMultiColorGeneration::ApplySubstitute(HLVector& out, const HLVector& in, int32_t ink, int32_t c1,
                                                  int32_t c2, int32_t s)
{
    out = in;
    const RuleFractions f = ReadFractions(in, c1, c2, s, 0.0);
    const double o = PreserveFraction(s, 0.0);
    if (!(f.mn > f.x + f.t))
        return out;
    // Unlike the other rules this one ignores black. The cap at 1 keeps the base 1 - g below from
    // turning negative, where a fractional power is undefined.
    const double g = std::min(1.0, f.mn - f.t - f.x);
    double a = f.x1 - std::pow(g, 1 + 5 * (f.x1 - g));
    double b = f.x2 - std::pow(g, 1 + 5 * (f.x2 - g));
    // For x1 = x2 = 0.5, x = 0 and no start limit, g is 0.5, both primaries become 0 and the ink
    // is 1 - 0.5^2.25, about 0.79. With the preserve fallback of 0 a solid overprint is replaced
    // by the ink entirely.
    const double e = 1 - std::pow(1 - g, 5 * f.mx * f.mn + 1 - 4 * f.x);
    HLMultiColorGenerationLocal::Preserve(f.mn, o, f.x1, f.x2, a, b);
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

void HLMultiColorGeneration::FitTestCurves()
{
    const double x[] = {0, 0.25, 0.5, 0.75, 1};
    const double b5[] = {0, 0.5, 0.95, 1, 1}, c[] = {0, 0.5, 0.95, 0.98, 1}, d[] = {0, 0, 0, 0.25, 1};
    const HLVector inputs(5, 0, x);
    testB5_.Fit(inputs, HLVector(5, 0, b5), 1, 256);
    testC_.Fit(inputs, HLVector(5, 0, c), 1, 256);
    testD_.Fit(inputs, HLVector(5, 0, d), 1, 256);
    testCurvesFitted_ = true;
}

// The curve depends on o, so it is cached per sector and refitted when the limit changes, as
// happens repeatedly during the limit search. The initial -1 never equals an o, since
// PreserveFraction turns negative limits into the fallback, so first use fits too.
const HLCurveLinearization& HLMultiColorGeneration::TestCurveA(int32_t s, double o)
{
    if (testAPreserve_[s] != o) {
        const double x[] = {0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1};
        const double y[] = {0, 0, 0, 1 - o, 1 - o, 1, 1, 1};
        testA_[s].Fit(HLVector(8, 0, x), HLVector(8, 0, y), 1, 256);
        testAPreserve_[s] = o;
    }
    return testA_[s];
}

HLVector& HLMultiColorGeneration::ApplyTest(HLVector& out, const HLVector& in, int32_t ink, int32_t c1, int32_t c2,
                                            int32_t s)
{
    out = in;
    const RuleFractions f = ReadFractions(in, c1, c2, s, 0.2);
    const double o = PreserveFraction(s, 0.5);
    // Black, the start limit and the sector's own primary each push the threshold up. It is never
    // below x, so passing the test also ensures mx > x and start < 1, on which the divisions below
    // depend.
    const double start = 1 - (1 - f.k * f.k * f.k * f.k) * (1 - f.t) * (1 - f.x);
    if (!(start < f.mn))
        return out;
    if (!testCurvesFitted_)
        FitTestCurves();
    const HLCurveLinearization& curveA = TestCurveA(s, o);
    // r is the balance of the two primaries: 0.5 when equal, towards 0 when x1 dominates and
    // towards 1 when x2 does. For 0.8, 0.6 and x = 0.2 it is 0.33, so curve A is read at 0.33 for
    // x1 and 0.67 for x2, and the weaker primary gives up the larger share.
    const double r = 0.5 + 0.5 * (f.x2 - f.x1) / (f.mx - f.x);
    const double a = f.x1 - curveA.Evaluate(r) * (f.x1 - start);
    const double b = f.x2 - curveA.Evaluate(1 - r) * (f.x2 - start);
    const double e = testC_.Evaluate((f.mx - start) / (1 - start)) * testB5_.Evaluate((f.mn - start) / (1 - start)) *
                     (1 - testD_.Evaluate(start));
    return HLMultiColorGenerationLocal::Store(out, c1, c2, ink, a, b, e);
}

const char* HLMultiColorGeneration::GetModeName(int32_t code)
{
    static const char* const names[] = {"CIE-Based", "Preserve", "Standard", "Extreme",
                                        "Substitute", "None", "Custom", "Test"};
    return code >= 0 && code < 8 ? names[code] : nullptr;
}

// Returns null for a derived class, whose extra state this copy would lose, and when the members
// cannot be copied. A new object is made even if the members come back unchanged, because
// ApplyTest writes to the curve members while transforming.
HLTrafo* HLMultiColorGeneration::MakeWorkerCopy(HLWorkerCopies& copies)
{
    if (typeid(*this) != typeid(HLMultiColorGeneration))
        return nullptr;
    HLTrafo* const members[2] = {refTrafo_.GetPtr(), inkSplit_.GetPtr()};
    HLTrafo* copied[2] = {};
    bool same = true;
    if (!copies.CopyAll(2, members, copied, same))
        return nullptr;
    auto* split = dynamic_cast<HLInkSplitTrafo*>(copied[1]);
    if (copied[1] && !split)
        return nullptr;
    auto* copy = new HLMultiColorGeneration(*this);
    copy->refTrafo_.Set(copied[0], false);
    copy->inkSplit_.Set(split, false);
    return copy;
}
