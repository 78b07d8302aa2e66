/*
 * Turns a proposed CMYK black point into a neutral, dark one by searching a device-to-colour
 * model, and rates separations against the same model. SetTrafo builds the shared chain (printer
 * model, then an optional paper-white step), and the solvers read colours through it, so a model
 * has to be set before a black point is searched. AdjustBlackPoint normalises its input, picks a
 * strategy by mode, corrects the ink total and normalises again; the variants for a transform or a
 * profile prepare the chain first or answer directly from the profile. The strategies combine
 * three steps: lowering black, finding a neutral CMY, and repeating BalanceBlackPoint. The minimum
 * ink total and target colour are members that act on these steps without being passed.
 */
#include "HLColor/Separation/HLAutoSeparation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinSqrTrafo.h"
#include "HLMath/HLSimpleTrafos.h"

namespace HLAutoSeparationLocal {

// Indexed by the mode code, so the order has to follow the constants in HLBlackPointModes.
const char* const kModeNames[] = {"Auto", "Lock", "BalanceCMY", "AutoCMY", "EqualCMY", "Profile", "AdobeBPC",
                                  "AutoProfile"};

// With fewer than three channels there is no CMY triple, and the sum of what is there stands in
// for it.
double CMYSum(const HLVector& v)
{
    return v.GetDim() >= 3 ? v.Get(0) + v.Get(1) + v.Get(2) : v.Sum();
}

// A vector without a fourth channel counts as having no black, so callers need no dimension check
// of their own.
double Black(const HLVector& v)
{
    return v.GetDim() > 3 ? v.Get(3) : 0;
}

void SetCMY(HLVector& v, double c, double m, double y)
{
    v[0] = c;
    v[1] = m;
    v[2] = y;
}

// Channels 0 to 3 stay; inks beyond CMYK take no part in the black-point search or its ink sums.
void ClearExtraChannels(HLVector& v)
{
    for (int32_t i = 4; i < v.GetDim(); ++i)
        v[i] = 0;
}

// Every channel of the vector moved by the offset and limited to low..high.
HLVector OffsetLimited(const HLVector& v, double offset, double low, double high)
{
    HLVector out(v);
    out.Detach();
    for (int32_t i = 0; i < out.GetDim(); ++i)
        out[i] = std::clamp(out.Get(i) + offset, low, high);
    return out;
}

double Chroma(const HLVector& lab)
{
    return std::hypot(lab.Get(1), lab.Get(2));
}

}  // namespace HLAutoSeparationLocal

const char* HLBlackPointModeName(int32_t mode)
{
    if (mode < 1 || mode > 7)
        return HLAutoSeparationLocal::kModeNames[0];
    return HLAutoSeparationLocal::kModeNames[mode];
}

// Counting down matters because the names contain each other: "AutoProfile" holds both "Profile"
// (5) and "Auto" (0), and "AutoCMY" holds "Auto". Mode 7 is tested before 5, and "Auto" comes
// last, so the longer name wins.
int32_t HLBlackPointModeFromName(const HLString& text, int32_t defaultMode)
{
    for (int32_t mode = 7; mode >= 0; --mode)
        if (text.Find(HLBlackPointModeName(mode), 0, false) >= 0)
            return mode;
    return defaultMode;
}

HLAutoSeparation::HLAutoSeparation() : chain_(new HLTrafoList, true)
{
    // The factor 0 makes SetTrafo return before it evaluates the chain, which has no transform to
    // run yet.
    SetTrafo(nullptr, false, 0);
}

HLAutoSeparation::HLAutoSeparation(HLTrafo* trafo, bool adopt, double whiteFactor) : chain_(new HLTrafoList, true)
{
    SetTrafo(trafo, adopt, whiteFactor);
}

HLAutoSeparation::~HLAutoSeparation() = default;

// Replaces the whole chain. The white is measured on the bare transform before the white step is
// appended; measured later, it would already contain the adaptation. A factor of 0 leaves the
// paper white as it is, 1 moves it fully to D50, and values between move it proportionally.
void HLAutoSeparation::SetTrafo(HLTrafo* trafo, bool adopt, double whiteFactor)
{
    using namespace HLColorTypes;
    if (!chain_.GetPtr())
        chain_.Set(new HLTrafoList, true);
    chain_->Clear();
    chain_->Append(trafo, adopt);
    if (whiteFactor == 0)
        return;
    const HLColorType type = chain_->GetSrcType();
    const HLVector white = HLColorConvert(kXYZ, chain_->DoTrafo(HLWhiteOfType(type)));
    // A paper without luminance has no white to adapt from.
    if (!(white.Get(1) > 0))
        HLRaise(ColorErr, "paper white without luminance", kSource, 140);
    // The factor -100 is a marker, compared with a tolerance of 0.5. The lighter the full black,
    // the stronger the adaptation: with a black Y of 5 and a white Y of 80, f is (5 - 1) * 5 / 80
    // = 0.25 and the factor 0.0625. A black Y of 1 or less gives 0, so the target equals the paper
    // white.
    if (std::fabs(whiteFactor + 100) < 0.5) {
        const HLVector black = HLColorConvert(kXYZ, chain_->DoTrafo(HLBlackOfType(type, 1)));
        const double f = std::clamp((black.Get(1) - 1) * 5 / white.Get(1), 0.0, 1.0);
        whiteFactor = f * f;
    }
    HLVector target(white);
    target.Detach();
    const HLVector d50 = HLMakeD50White();
    for (int32_t i = 0; i < 3; ++i)
        target[i] = white.Get(i) + whiteFactor * (d50.Get(i) - white.Get(i));
    chain_->Append(new HLWhiteXYZTrafo(white, target, 0), true);
}

// Raises PtrInvalid without a chain, while the solvers below test for that first and hand their
// input back.
HLVector HLAutoSeparation::ChainLab(const HLVector& device)
{
    if (!chain_.GetPtr())
        HLRaise(PtrInvalid, nullptr, kSource, 160);
    return HLColorConvert(HLColorTypes::kLab, chain_->DoTrafo(device));
}

// The given amounts serve as channel limits, ink limit and reference, so the search runs below the
// proposal. The target is the colour with black at 100, made 0.5 L* lighter and neutral. Fewer
// than three channels come back unchanged.
HLVector HLAutoSeparation::LimitBlack(const HLVector& bp)
{
    using namespace HLColorTypes;
    if (!chain_.GetPtr() || bp.GetDim() < 3)
        return bp;
    HLObjectPtr<HLInvColorTrafoOptimizeBlack> inverse(new HLInvColorTrafoOptimizeBlack, true);
    inverse->SetRefTrafo(chain_.GetPtr(), false);
    inverse->SetColorDifferenceMethod(kDeltaE76);
    HLInkLimitTrafo* limit = new HLInkLimitTrafo(400);
    limit->SetChannelLimits(bp);
    limit->SetInkTotal(bp.Sum());
    inverse->SetClipTrafo(limit, true);
    inverse->SetRefVector(bp);
    HLVector full(bp);
    full.Detach();
    if (full.GetDim() > 3)
        full[3] = 100;
    HLVector target = ChainLab(full);
    target[0] += 0.5;
    target[1] = 0;
    target[2] = 0;
    HLVector a = inverse->DoTrafo(target);
    // A saving of 2 percent or less is not worth a change: for a proposed black of 90 a solution
    // of 88.5 leaves 90, while a solution of 85 is taken.
    if (a.GetDim() > 3 && bp.GetDim() > 3 && bp.Get(3) <= a.Get(3) + 2)
        a[3] = bp.Get(3);
    return a;
}

// Works in two stages: a coarse scan finds the darkest scaling of the given CMY ratio, then the
// solver looks for a neutral colour 0.5 L* above it within the channel and ink limits of the
// input. The black of the input stays in place during the scan. Input without CMY is returned as
// it is, which also avoids dividing by zero.
HLVector HLAutoSeparation::NeutralizeCMY(const HLVector& bp)
{
    using namespace HLColorTypes;
    if (!chain_.GetPtr() || bp.GetDim() < 3)
        return bp;
    const double largest = bp.Max(0, 2);
    if (largest <= 0)
        return bp;
    HLObjectPtr<HLInvColorTrafoOptimizeCMY> inverse(new HLInvColorTrafoOptimizeCMY, true);
    inverse->SetRefTrafo(chain_.GetPtr(), false);
    inverse->SetColorDifferenceMethod(kDeltaE76);
    HLInkLimitTrafo* limit = new HLInkLimitTrafo(400);

    HLVector best = bp;
    HLVector dark = ChainLab(bp);
    for (int32_t step = 0; step <= 10; ++step) {
        // Scales so that the largest of the three channels runs through 0, 10, ..., 100. For CMY
        // 80/60/40, step 5 gives f = 50 / 80 = 0.625 and thus 50/37.5/25.
        const double f = 10.0 * step / largest;
        HLVector c(bp);
        c.Detach();
        HLAutoSeparationLocal::SetCMY(c, bp.Get(0) * f, bp.Get(1) * f, bp.Get(2) * f);
        const HLVector lab = ChainLab(c);
        // More ink can print lighter, so the darkest step need not be the last one. Only a
        // strictly darker step replaces the current best, which starts as the input itself.
        if (lab.Get(0) < dark.Get(0)) {
            best = c;
            dark = lab;
        }
    }
    const HLVector target(3, kLab, dark.Get(0) + 0.5, 0, 0);
    limit->SetChannelLimits(bp);
    limit->SetInkTotal(bp.Sum());
    inverse->SetRefVector(best);
    inverse->SetClipTrafo(limit, true);
    HLVector c = inverse->DoTrafo(target);
    HLLimitColor(c, 0);
    // The solver knows no lower ink limit, so the minimum is applied to its result.
    if (c.Sum() < minInkTotal_)
        c = HLAdjustInkTotal(c, minInkTotal_);
    return c;
}

// Starting from 100/100/100 lets NeutralizeCMY scan the full range with equal amounts, at the
// black of the input. Without a black channel the given ratio is neutralised instead. On equal CMY
// sums the new point is returned.
HLVector HLAutoSeparation::MaximizeCMY(const HLVector& bp)
{
    if (bp.GetDim() <= 3)
        return NeutralizeCMY(bp);
    HLVector n(bp);
    n.Detach();
    HLAutoSeparationLocal::SetCMY(n, 100, 100, 100);
    n = NeutralizeCMY(n);
    if (HLAutoSeparationLocal::CMYSum(bp) < HLAutoSeparationLocal::CMYSum(n))
        return bp;
    return n;
}

HLVector HLAutoSeparation::RefineBlackPoint(const HLVector& bp, const HLVector& target)
{
    HLVector result = bp;
    for (int32_t round = 0; round < 5; ++round) {
        const double s0 = result.Sum();
        result = BalanceBlackPoint(result, target);
        const double s = result.Sum();
        if (s + 0.5 >= s0 || s <= minInkTotal_ + 0.5)
            break;
    }
    return result;
}

// The black is judged with CMY at 0, since under heavy CMY extra black would hardly show. The
// other channels keep their amounts, and the minimum ensures that black is never raised.
HLVector HLAutoSeparation::WithLimitedBlack(const HLVector& bp)
{
    HLVector b(bp);
    b.Detach();
    if (b.GetDim() > 3) {
        // Black alone, as much of it as still darkens.
        HLVector w(b.GetDim(), b.GetColorType());
        w[3] = b.Get(3);
        w = LimitBlack(w);
        b[3] = std::min(b.Get(3), HLAutoSeparationLocal::Black(w));
    }
    return b;
}

// Black is settled first, because the CMY steps balance around the black they are given.
HLVector HLAutoSeparation::AutoBlackPoint(const HLVector& bp)
{
    return AutoCMYBlackPoint(WithLimitedBlack(bp));
}

// Refined twice: the first pass lowers the CMY sum that MaximizeCMY compares against, the second
// balances whichever point that comparison returned.
HLVector HLAutoSeparation::AutoCMYBlackPoint(const HLVector& bp)
{
    HLVector b = RefineBlackPoint(bp, HLVector());
    b = MaximizeCMY(b);
    return RefineBlackPoint(b, HLVector());
}

HLVector HLAutoSeparation::MatchBlackPoint(const HLVector& bp)
{
    HLVector b = WithLimitedBlack(bp);
    if (chain_.GetPtr()) {
        // The target is taken after black is limited but before CMY changes; after MaximizeCMY the
        // colour to be matched would be gone.
        const HLVector t = chain_->DoTrafo(b);
        b = MaximizeCMY(b);
        b = RefineBlackPoint(b, t);
    }
    return b;
}

// Only the a* and b* of the target count; its L* is replaced by the darkest one found. The target
// falls back from the argument to the member and then to Lab black. The steps are a search for the
// darkest lightness, a steadier solution for heavy black, a blend of the two, and a final check of
// the ink total.
HLVector HLAutoSeparation::BalanceBlackPoint(const HLVector& bp, const HLVector& target)
{
    using namespace HLColorTypes;
    using HLAutoSeparationLocal::Black;
    using HLAutoSeparationLocal::CMYSum;
    if (!chain_.GetPtr() || bp.GetDim() < 3)
        return bp;
    HLVector h = target.GetDim() ? target : targetColor_;
    if (!h.GetDim())
        h = HLMakeLabBlack();
    h = HLColorConvert(kLab, h);
    h.Detach();

    // The proposal's own total caps the minimum, so the last step does not push the ink above what
    // was proposed: with a minimum of 300 and a proposal of 280, a result of 260 goes to 280.
    const double minTotal = std::min(minInkTotal_, bp.Sum());
    const double m = CMYSum(bp) / 3;
    HLVector l(bp);
    l.Detach();
    HLAutoSeparationLocal::SetCMY(l, m, m, m);

    HLObjectPtr<HLInvColorTrafoBalanceColorants> inverse(new HLInvColorTrafoBalanceColorants(true), true);
    inverse->SetRefTrafo(chain_.GetPtr(), false);
    inverse->SetPrecision(0.25);
    inverse->SetStartStep(10);
    inverse->SetRefVector(l);
    inverse->SetStartVector(l);
    inverse->SetColorDifferenceMethod(kDeltaLabWeighted);
    HLObjectPtr<HLLimitTrafo> clamp(new HLLimitTrafo, true);

    // The darkest colour of the target's hue.
    HLVector g(3, kLab, 0, 0, 0);
    // Asks for L* 0 at the target's a* and b*, then keeps the lightness actually reached and
    // restores a* and b* for the next request. It ends when the reached colour moves by less than
    // 0.1 between rounds, or after eleven rounds.
    for (int32_t round = 0; round < 11; ++round) {
        const HLVector e = g;
        g[1] = h.Get(1);
        g[2] = h.Get(2);
        l = inverse->DoTrafo(g);
        g = ChainLab(l);
        g.Detach();
        if (g.Distance(e) < 0.1)
            break;
    }
    h[0] = g.Get(0);
    l = inverse->DoTrafo(h);

    HLVector f;
    // Under heavy black CMY hardly changes the colour, so a direct solution can jump about. For a
    // proposed black above 75, CMY is therefore followed from black 0 upwards in steps of 10, and
    // a smooth curve through the steps supplies the reference.
    if (l.GetDim() > 3 && Black(bp) > 75) {
        try {
            const int32_t n = l.GetDim();
            const HLColorType type = l.GetColorType();
            HLMatrix grid(1, 11, kGray);
            HLMatrix solutions(n, 11, type);
            for (int32_t i = 0; i <= 10; ++i)
                grid.GetRef(0, i) = 10.0 * i;
            HLVector lo(l);
            lo.Detach();
            lo.Fill(0);
            HLVector hi(l);
            hi.Detach();
            hi.Fill(100);
            f = l;
            f.Detach();
            HLAutoSeparationLocal::SetCMY(f, m, m, m);
            inverse->SetClipTrafo(clamp.GetPtr(), false);
            const double cmy = CMYSum(l);
            for (int32_t i = 0; i <= 10; ++i) {
                // Equal lower and upper limits pin black to this step and leave only the other
                // channels free.
                f[3] = lo[3] = hi[3] = 10.0 * i;
                clamp->SetLimits(lo, hi);
                inverse->SetRefVector(f);
                inverse->SetDistanceWeight(i == 0 ? 0 : 0.01);
                inverse->SetStartVector(f);
                f = inverse->DoTrafo(h);
                // Each step gets the CMY amount of the direct solution on top of its black, so
                // that the steps differ in balance and not in quantity.
                f = HLAdjustInkTotal(f, 10.0 * i + cmy);
                for (int32_t r = 0; r < n; ++r)
                    solutions.GetRef(r, i) = f.Get(r);
                // Extrapolates linearly to the next step: cyan 60 at black 20 and 57 at black 30
                // predict 54 at black 40, which makes the next window 44 to 64. The stored
                // solution is not touched by this.
                if (i >= 2) {
                    f.Detach();
                    for (int32_t r = 0; r < n; ++r)
                        f[r] = 2 * f.Get(r) - solutions.Get(r, i - 1);
                }
                // The window reaches past 0 and 100, so a channel near an end is not forced onto
                // it and the fit is not bent there.
                lo = HLAutoSeparationLocal::OffsetLimited(f, -10, -20, 120);
                hi = HLAutoSeparationLocal::OffsetLimited(f, 10, -20, 120);
            }
            // The fit smooths the noise of the single steps. Its value at the actual black, scaled
            // to the total of the direct solution, becomes the centre of one last solve within 10
            // percent per channel. f keeps the fitted point for the blend below.
            HLObjectPtr<HLMinSqrTrafo> fit(new HLMinSqrTrafo, true);
            fit->SetParamTrafo(new HLPolynomSrc2ParamTrafo(2, 0), true);
            fit->Fit(grid, solutions, HLMatrix(), nullptr);
            const HLVector fitted = fit->DoTrafo(HLVector(1, kGray, Black(l)));
            f = HLVector(n, type);
            for (int32_t r = 0; r < n && r < fitted.GetDim(); ++r)
                f[r] = fitted.Get(r);
            f[3] = Black(l);
            f = HLAdjustInkTotal(f, l.Sum());
            lo = HLAutoSeparationLocal::OffsetLimited(f, -10, -20, 120);
            hi = HLAutoSeparationLocal::OffsetLimited(f, 10, -20, 120);
            lo[3] = hi[3] = f.Get(3);
            clamp->SetLimits(lo, hi);
            l = f;
            inverse->SetRefVector(l);
            inverse->SetStartVector(l);
            l = inverse->DoTrafo(h);
        } catch (const HLError&) {
            // Without the black curve: the best balance at a black of at most 75, with the
            // black put back. The clamp limits of the abandoned curve no longer apply.
            inverse->SetClipTrafo(nullptr, false);
            inverse->SetDistanceWeight(0);
            f = l;
            f.Detach();
            f[3] = std::min(Black(l), 75.0);
            inverse->SetRefVector(f);
            inverse->SetStartVector(f);
            f = inverse->DoTrafo(h);
            f.Detach();
            f[3] = Black(l);
            HLLimitColor(l, 0);
        }
    }
    // Limits how far the solution may stray from the steadier f, with more freedom as black rises
    // above 75. At black 85, p is 5; if the largest channel difference is 20, the result lies a
    // quarter of the way from f to l. A difference of p or less leaves l as it is.
    if (f.GetDim() && f.GetDim() == l.GetDim()) {
        const double p = (Black(l) - 75) * 0.5;
        const double d = l.MaxDistance(f);
        if (p < d) {
            HLVector blended(l);
            blended.Detach();
            for (int32_t i = 0; i < l.GetDim(); ++i)
                blended[i] = f.Get(i) + p / d * (l.Get(i) - f.Get(i));
            l = blended;
        }
    }
    HLLimitColor(l, 0);

    // Tries the solution again at the full ink of the proposal. That version is kept if its
    // lightness error grows by less than 0.5 and its a*b* error stays below 1.1 times the old one
    // plus 0.25, so an error of 2 may grow to just under 2.45.
    if (bp.Sum() > l.Sum()) {
        HLVector e = HLAdjustInkTotal(l, bp.Sum());
        HLLimitColor(e, 0);
        const HLVector colorE = ChainLab(e);
        const HLVector colorL = ChainLab(l);
        const HLColorDifference lightness(kDeltaL);
        const HLColorDifference hue(kDeltaab);
        if (lightness.Distance(h, colorE) < lightness.Distance(h, colorL) + 0.5 &&
            hue.Distance(h, colorE) < 1.1 * hue.Distance(h, colorL) + 0.25)
            l = e;
    }
    if (l.Sum() < minInkTotal_)
        l = HLAdjustInkTotal(l, minTotal);
    return l;
}

// Changes the black point and the ink total in place; a null total pointer is replaced by a local
// value. The lock mode and points of three or fewer channels are only normalised. Auto,
// AutoProfile and unknown codes share the default branch.
void HLAutoSeparation::AdjustBlackPoint(HLVector& bp, double* inkTotal, int32_t mode, double adjust)
{
    using HLAutoSeparationLocal::Black;
    double localTotal = 0;
    double& total = inkTotal ? *inkTotal : localTotal;
    HLNormalizeBlackPoint(bp, total, false);
    if (mode == HLBlackPointModes::kLock || bp.GetDim() < 3)
        return;
    if (mode == HLBlackPointModes::kProfile || mode == HLBlackPointModes::kAdobeBPC)
        HLRaise(ArgErr, "the black-point mode needs a profile", kSource, 513);
    if (bp.GetDim() == 3) {
        HLNormalizeBlackPoint(bp, total, false);
        return;
    }
    HLVector c(bp);
    c.Detach();
    // Cleared in the working copy only, so s0 and the later sums count CMYK alone.
    HLAutoSeparationLocal::ClearExtraChannels(c);
    const double s0 = c.Sum();
    switch (mode) {
    case HLBlackPointModes::kBalanceCMY: c = RefineBlackPoint(c, HLVector()); break;
    case HLBlackPointModes::kAutoCMY: c = AutoCMYBlackPoint(c); break;
    case HLBlackPointModes::kEqualCMY: {
        const double mean = HLAutoSeparationLocal::CMYSum(c) / 3;
        HLAutoSeparationLocal::SetCMY(c, mean, mean, mean);
        break;
    }
    default: c = AutoBlackPoint(c); break;
    }
    // A total above 300 falls by the ink saved, but not below 300: with a total of 340, a saving
    // of 20 gives 320 and a saving of 60 gives 300.
    if (total > 300 && c.Sum() < s0)
        total = std::max(total - (s0 - c.Sum()), 300.0);
    // The adjustment is added to the larger of ink sum and total, and CMY is scaled to fill the
    // new total while black stays. With CMY 200, black 90, a total of 300 and an adjustment of 10,
    // the total is 310 and f = (310 - 90) / 200 = 1.1. The new amounts need balancing again.
    if (adjust != 0) {
        total = std::clamp(adjust + std::max(c.Sum(), total), 100.0, 400.0);
        c.Detach();
        const double k = Black(c);
        const double cmy = c.Sum() - k;
        if (cmy > 0) {
            const double f = (total - k) / cmy;
            HLAutoSeparationLocal::SetCMY(c, c.Get(0) * f, c.Get(1) * f, c.Get(2) * f);
        } else {
            // No CMY to scale: the ink above the black is shared evenly.
            const double share = (total - k) / 3;
            HLAutoSeparationLocal::SetCMY(c, share, share, share);
            HLLimitColor(c, 0);
        }
        c = RefineBlackPoint(c, HLVector());
    }
    // Channels beyond the fourth keep the caller's amounts, as those in c were cleared.
    bp.Detach();
    for (int32_t i = 0; i < 4 && i < c.GetDim(); ++i)
        bp[i] = c.Get(i);

    // If the model's black is not found at the fourth channel, a point from equal CMY without
    // black competes with the result. L* plus twice the chroma decides, and lower wins: L* 15 with
    // chroma 1 scores 17 and beats L* 12 with chroma 3, which scores 18.
    if (mode == HLBlackPointModes::kAuto && chain_.GetPtr()) {
        int32_t cc = -1, mc = -1, yc = -1, kc = -1;
        HLFindCMYKChannels(chain_.GetPtr(), cc, mc, yc, kc);
        if (kc != 3) {
            HLVector r(bp.GetDim(), bp.GetColorType());
            HLAutoSeparationLocal::SetCMY(r, total / 3, total / 3, total / 3);
            HLLimitColor(r, 0);
            // RefineBlackPoint reads the minimum from the member, so it is lowered for this one
            // call and restored on both the normal and the exception path; otherwise later calls
            // would work with the lower minimum.
            const double saved = minInkTotal_;
            minInkTotal_ = std::min(minInkTotal_, 200.0);
            try {
                r = RefineBlackPoint(r, HLVector());
            } catch (...) {
                minInkTotal_ = saved;
                throw;
            }
            minInkTotal_ = saved;
            const HLVector p = ChainLab(bp);
            const HLVector q = ChainLab(r);
            if (p.Get(0) + 2 * HLAutoSeparationLocal::Chroma(p) > q.Get(0) + 2 * HLAutoSeparationLocal::Chroma(q))
                bp = r;
        }
    }
    HLNormalizeBlackPoint(bp, total, false);
}

// The chain stays set afterwards, so ChooseSeparation can then rate against the same model.
void HLAutoSeparation::AdjustBlackPointForTrafo(HLTrafo* trafo, HLVector& bp, double* inkTotal, int32_t mode,
                                                double adjust)
{
    if (mode == HLBlackPointModes::kLock) {
        double localTotal = 0;
        HLNormalizeBlackPoint(bp, inkTotal ? *inkTotal : localTotal, false);
        // The chain would have taken over the reference.
        if (trafo)
            trafo->Release();
        return;
    }
    SetTrafo(trafo, true, -100);
    AdjustBlackPoint(bp, inkTotal, mode, adjust);
}

// The Profile and AdobeBPC modes are answered here from the profile, because AdjustBlackPoint
// rejects them. Profiles with more than three channels go through the chain; the rest take the
// profile's own black, except for an RGB point.
void HLAutoSeparation::AdjustBlackPointForProfile(HLICCProfile* profile, HLVector& bp, double* inkTotal, int32_t mode,
                                                  double adjust)
{
    using namespace HLColorTypes;
    using namespace HLRenderingIntents;
    double localTotal = 0;
    double& total = inkTotal ? *inkTotal : localTotal;
    if (mode == HLBlackPointModes::kLock) {
        HLNormalizeBlackPoint(bp, total, false);
        return;
    }
    if (!profile)
        HLRaise(PtrInvalid, nullptr, kSource, 610);
    if (mode == HLBlackPointModes::kProfile) {
        bp = profile->GetDeviceBlack(kPerceptual, &total);
        HLNormalizeBlackPoint(bp, total, false);
        return;
    }
    if (mode == HLBlackPointModes::kAdobeBPC) {
        HLVector lab;
        HLVector device;
        profile->DetectDestinationBlackPoint(lab, kRelativeColorimetric, &device, true);
        // Called for the ink total alone; the black it returns is dropped in favour of the
        // detected one.
        profile->GetDeviceBlack(kPerceptual, &total);
        bp = device;
        HLNormalizeBlackPoint(bp, total, false);
        return;
    }
    const HLColorType space = profile->GetColorSpace();
    if (HLColorTypeChannels(space) > 3) {
        // The profile's total acts as an upper limit, and a total of 0 or less counts as not
        // given.
        if (mode == HLBlackPointModes::kAutoProfile) {
            double t = 0;
            profile->GetDeviceBlack(kPerceptual, &t);
            total = total > 0 ? std::min(total, t) : t;
        }
        // The profile's tables are untyped on their device side: a typed entry lets the
        // analysis know the device's white, black and channels.
        HLTrafoList* model = new HLTrafoList;
        model->Append(new HLDefaultColorTrafo(space, space), true);
        model->Append(profile->CreateDeviceToPCSTrafo(kAbsoluteColorimetric, -3, nullptr), true);
        SetTrafo(model, true, -100);
        // The local total is passed on when the caller gave no pointer, so the profile's limit
        // still takes effect.
        AdjustBlackPoint(bp, inkTotal ? inkTotal : &localTotal, mode, adjust);
        return;
    }
    // The RGB point itself is left alone and only the total is derived: 0/0/0 gives 300, 51/51/51
    // gives 300 - 100 * 153 / 255 = 240, and 255/255/255 gives 0.
    if (space == kRGB && bp.GetColorType() == kRGB) {
        total = 300 - 100 * bp.Sum() / 255;
        return;
    }
    bp = profile->GetDeviceBlack(kPerceptual, &total);
    HLNormalizeBlackPoint(bp, total, false);
}

// Names other than "Auto", compared without regard to case, pass straight through. Both candidates
// are built with the same parameters, so the rating compares only the black generation.
HLString HLAutoSeparation::ChooseSeparation(const HLString& name, const HLVector& params, double blackStart,
                                            double blackWidth, double inkTotal)
{
    if (!chain_.GetPtr() || name.CompareNoCase("Auto") != 0)
        return name;
    // The factory knows the name only in its own spelling.
    HLObjectPtr<HLTrafo> automatic(HLNewSeparation("Auto", params, blackStart, blackWidth, inkTotal), true);
    HLObjectPtr<HLTrafo> maxBlack(HLNewSeparation("MaxK", params, blackStart, blackWidth, inkTotal), true);
    if (IsBetter(automatic.GetPtr(), maxBlack.GetPtr()))
        return HLString("MaxK");
    return name;
}

// True when the second separation rates lower than the first. A first rating of 0 cannot be
// beaten, so the second is then not evaluated.
bool HLAutoSeparation::IsBetter(HLTrafo* first, HLTrafo* second)
{
    const double r = RateSeparation(first);
    return r > 0 && RateSeparation(second) < r;
}

// Joins RGB to CMY, the separation, the chain and Lab into one transform and rates the gamut it
// spans, with the colour of RGB grey as centre. The separation and the chain are appended without
// adoption, since they still belong to the caller and to this object.
double HLAutoSeparation::RateSeparation(HLTrafo* separation)
{
    using namespace HLColorTypes;
    if (!chain_.GetPtr() || !separation)
        return 0;
    HLObjectPtr<HLTrafoList> list(new HLTrafoList, true);
    list->Append(new HLDefaultColorTrafo(kRGB, kCMY), true);
    list->Append(separation, false);
    list->Append(new HLDefaultColorTrafo(0, chain_->GetSrcType()), true);
    list->Append(chain_.GetPtr(), false);
    list->Append(new HLDefaultColorTrafo(0, kLab), true);
    const HLVector grey = list->DoTrafo(HLMakeRGBGray());
    HLObjectPtr<HLGamut> gamut(new HLGamut, true);
    gamut->SetTrafo(list.GetPtr(), 5, 0);
    return RateGamut(*gamut, grey);
}

// Samples the line from black to white at 10, 20, ..., 90 percent, without the end points. A
// sample more than 1 outside the surface adds the chroma of its boundary point; two such samples
// with chroma 3 and 4 give 7. A grey axis that stays inside gives 0.
double HLAutoSeparation::RateGamut(HLGamut& gamut, const HLVector& grey)
{
    using namespace HLColorTypes;
    const HLVector centre = HLColorConvert(kLab, grey);
    const HLVector black = gamut.GetBlack();
    const HLVector white = gamut.GetWhite();
    double sum = 0;
    for (int32_t i = 1; i <= 9; ++i) {
        HLVector d(black);
        d.Detach();
        for (int32_t j = 0; j < d.GetDim() && j < white.GetDim(); ++j)
            d[j] = black.Get(j) + i / 10.0 * (white.Get(j) - black.Get(j));
        d = HLColorConvert(kLab, d);
        HLVector boundary;
        const double s = gamut.SignedDistance(d, centre, &boundary);
        if (s > 1)
            sum += HLAutoSeparationLocal::Chroma(HLColorConvert(kLab, boundary));
    }
    return sum;
}
