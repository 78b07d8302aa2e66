#include "HLColor/Spot/HLSpotColorOptimizer.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLPatchClasses.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLColor/Spot/HLSpotColor.h"
#include "HLColor/Spot/HLSpotColorTrafos.h"
#include "HLColor/Spot/HLTrafoCacheMgr.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLGlobalData.h"
#include "HLMath/HLMathTools.h"
#include "HLTools/HLDebug.h"

namespace HLSpotColorOptimizerLocal {

constexpr int32_t kMaxMinValueRounds = 100;
constexpr int32_t kMethodDeltaE76 = 2;
constexpr int32_t kMethodDeltaE2000 = 8;
constexpr int32_t kMaskBits = 32;

bool InMask(int32_t mask, int32_t channel)
{
    return channel >= 0 && channel < kMaskBits && IsBitSet(static_cast<uint32_t>(mask), channel);
}

int32_t Without(int32_t mask, int32_t channel)
{
    return static_cast<int32_t>(SetBit(static_cast<uint32_t>(mask), channel, false));
}

// Restores the channel mask on every way out of an optimisation.
class MaskRestore
{
public:
    explicit MaskRestore(int32_t& mask) : mask_(mask), saved_(mask) {}
    ~MaskRestore() { mask_ = saved_; }
    MaskRestore(const MaskRestore&) = delete;
    MaskRestore& operator=(const MaskRestore&) = delete;

private:
    int32_t& mask_;
    int32_t saved_;
};

}  // namespace HLSpotColorOptimizerLocal

HLVector HLMaskChannels(const HLVector& v, int32_t mask)
{
    HLVector out = v;
    for (int32_t i = 0; i < out.GetDim(); ++i)
        if (!HLSpotColorOptimizerLocal::InMask(mask, i))
            out[i] = 0;
    return out;
}

SpotColorOptimizer::SpotColorOptimizer()
    : HLColorTrafo(0, 0), saveInfo_(HLGetGlobalBool("SpotColorOptimizerSaveInfo", false, false))
{
    SetOptions(0, 2, 0.0, 1.0, 0, false, 0.0);
    LoadClipOptions();
}

SpotColorOptimizer::~SpotColorOptimizer() = default;

void SpotColorOptimizer::DropInverses()
{
    inverseTrafo_.Release();
    channelInverse_.Release();
}

HLTrafo* SpotColorOptimizer::Forward(int32_t line) const
{
    if (!forwardTrafo_.IsValid())
        HLRaise(PtrInvalid, nullptr, kHLSpotColorTrafoSource, line);
    return forwardTrafo_.GetPtr();
}

void SpotColorOptimizer::SetTrafo(HLTrafo* trafo, bool adopt)
{
    if (trafo != forwardTrafo_.GetPtr())
        DropInverses();
    forwardTrafo_.Set(trafo, adopt);
    blackChannel_ = -1;
    if (trafo) {
        int32_t c = -1, m = -1, y = -1, k = -1;
        HLFindCMYKChannels(trafo, c, m, y, k);
        blackChannel_ = k;
    }
    SetSrcType(trafo ? trafo->GetDstType(trafo->GetSrcType()) : 0);
    SetDstType(trafo ? trafo->GetSrcType() : 0);
}

void SpotColorOptimizer::SetProfile(HLICCProfile* profile, int32_t intent)
{
    if (!profile)
        HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, 68);
    double total = 0.0;
    const HLVector darkest = profile->GetDeviceBlack(intent, &total);
    SetTrafo(HLTrafoCacheMgr::GetInstance()->GetDeviceToPCSTrafo(profile, intent, 0, 0), true);
    SetInkLimits(darkest, total);
}

void SpotColorOptimizer::SetInkLimits(const HLVector& limits, double totalInk)
{
    if (limits != inkLimits_ || limits.GetColorType() != inkLimits_.GetColorType() || totalInk != totalInk_)
        DropInverses();
    inkLimits_ = limits;
    totalInk_ = totalInk;
}

void SpotColorOptimizer::SetOptions(int32_t mask, int32_t method, double tolerance, double deltaFactor,
                                    int32_t maxChannels, bool keepFirstIfBetter, double minValue)
{
    if (method != colorDifference_)
        DropInverses();
    tolerance_ = tolerance;
    deltaFactor_ = deltaFactor;
    colorDifference_ = method;
    maxChannels_ = maxChannels;
    keepFirstIfBetter_ = keepFirstIfBetter;
    minValue_ = minValue;
    channelMask_ = tolerance > 0 ? -1 : mask;
}

void SpotColorOptimizer::LoadClipOptions()
{
    clipLo_ = HLGetGlobalDouble("SpotColorOptimizerClipLo", 5, false);
    clipHi_ = HLGetGlobalDouble("SpotColorOptimizerClipHi", 95, false);
    blackChannelClipLo_ = HLGetGlobalDouble("SpotColorOptimizerBlackChannelClipLo", 10, false);
    singleChannelClipLo_ = HLGetGlobalDouble("SpotColorOptimizerSingleChannelClipLo", 50, false);
    singleChannelClipHi_ = HLGetGlobalDouble("SpotColorOptimizerSingleChannelClipHi", 95, false);
}

double SpotColorOptimizer::ColorDifference(const HLVector& a, const HLVector& b, int32_t method) const
{
    HLColorDifference difference(method == -1 ? colorDifference_ : method);
    return difference.Distance(a, b);
}

double SpotColorOptimizer::Position(const HLVector& v, int32_t channel) const
{
    const HLColorType type = Forward(250)->GetSrcType();
    const double lo = HLColorTypeMin(type, channel);
    const double hi = HLColorTypeMax(type, channel);
    return (v.At(channel) - lo) / (hi - lo);
}

void SpotColorOptimizer::TraceText(const char* text)
{
    if (saveInfo_)
        info_ += text;
}

void SpotColorOptimizer::Trace(const char* prefix, const HLVector& target, const HLVector& device)
{
    if (saveInfo_)
        info_ += FormatInfoLine(prefix, target, device);
}

HLString SpotColorOptimizer::FormatInfoLine(const char* prefix, const HLVector& target, const HLVector& device)
{
    const HLVector printed = Forward(250)->DoTrafo(device);
    HLString line;
    line.Format("%s%s, dE76: %.02f, dE2000: %.02f, dE(%d): %.02f\n", prefix, device.ToString("%.1f ").GetCString(),
                ColorDifference(target, printed, HLSpotColorOptimizerLocal::kMethodDeltaE76),
                ColorDifference(target, printed, HLSpotColorOptimizerLocal::kMethodDeltaE2000),
                static_cast<int>(colorDifference_), D(target, printed));
    return line;
}

void SpotColorOptimizer::BuildInverse()
{
    HLObjectPtr<HLTrafo> separation(new HLMaxKSeparation(inkLimits_, totalInk_, 0), true);
    HLInvColorTrafoBuilder builder(colorDifference_, separation.GetPtr(), nullptr, false);
    inverseTrafo_.Set(builder.BuildInverse(Forward(250)), true);
}

HLVector SpotColorOptimizer::Optimize(const HLVector& target, const HLVector& start)
{
    using namespace HLSpotColorOptimizerLocal;
    MaskRestore restore(channelMask_);
    LoadClipOptions();
    info_ = HLString();
    HLTrafo* forward = Forward(250);
    HLVector s = start;
    if (s.GetColorType() != forward->GetSrcType()) {
        if (!inverseTrafo_.IsValid())
            BuildInverse();
        s = inverseTrafo_->DoTrafo(target);
        if (start.GetColorType() == s.GetColorType())
            for (int32_t i = 0; i < s.GetDim() && i < start.GetDim(); ++i)
                if (InMask(channelMask_, i))
                    s[i] = start.At(i);
    }
    HLVector r = Search(target, s);
    int32_t rounds = 0;
    while (minValue_ > 0) {
        const double limit = minValue_ * 0.01;
        bool small = false;
        for (int32_t i = 0; i < r.GetDim(); ++i) {
            const double p = Position(r, i);
            small = small || (InMask(channelMask_, i) && p > 0 && p < limit);
        }
        if (!small)
            break;
        HLVector fresh = s;
        for (int32_t i = 0; i < r.GetDim(); ++i) {
            if (InMask(channelMask_, i) && Position(r, i) < limit) {
                channelMask_ = Without(channelMask_, i);
                fresh[i] = 0;
                r[i] = 0;
            }
        }
        bool left = false;
        for (int32_t i = 0; i < forward->GetSrcDim(); ++i)
            left = left || InMask(channelMask_, i);
        if (!left)
            break;
        r = Search(target, fresh);
        if (++rounds > kMaxMinValueRounds)
            HLRaise(GeneralErr, nullptr, kHLSpotColorTrafoSource, 289);
    }
    return r;
}

HLMatrix SpotColorOptimizer::OptimizeMatrix(const HLMatrix& targets, const HLMatrix& starts)
{
    HLMatrix result;
    for (int32_t i = 0; i < targets.GetWidth(); ++i) {
        const HLVector r = Optimize(targets.GetCol(i), i < starts.GetWidth() ? starts.GetCol(i) : HLVector());
        if (i == 0)
            result = HLMatrix(r.GetDim(), targets.GetWidth(), r.GetColorType());
        result.SetCol(i, r);
    }
    return result;
}

void SpotColorOptimizer::AddChannelSubsets(HLArray<int32_t>& list, int32_t k, int32_t mask, int32_t n) const
{
    using HLSpotColorOptimizerLocal::InMask;
    const auto bit = [](int32_t i) { return static_cast<int32_t>(1u << i); };
    n = n < HLSpotColorOptimizerLocal::kMaskBits ? n : HLSpotColorOptimizerLocal::kMaskBits;
    switch (k) {
    case 1:
        for (int32_t i = 0; i < n; ++i)
            if (InMask(mask, i))
                list.Add(bit(i));
        break;
    case 2:
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j < n; ++j)
                if (InMask(mask, i) && InMask(mask, j))
                    list.Add(bit(i) | bit(j));
        break;
    case 3: {
        const bool blackAllowed = InMask(mask, blackChannel_);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j < n; ++j)
                for (int32_t l = j + 1; l < n; ++l) {
                    if (!InMask(mask, i) || !InMask(mask, j) || !InMask(mask, l))
                        continue;
                    const bool withBlack = i == blackChannel_ || j == blackChannel_ || l == blackChannel_;
                    if (blackAllowed && !withBlack && l - i < 3)
                        continue;
                    list.Add(bit(i) | bit(j) | bit(l));
                }
        break;
    }
    default:
        HLRaise(UndefProc, nullptr, kHLSpotColorTrafoSource, 188);
    }
}

HLVector SpotColorOptimizer::InvertChannels(const HLVector& target, const HLVector& start, int32_t mask)
{
    using HLSpotColorOptimizerLocal::InMask;
    HLTrafo* forward = Forward(250);
    HLVector out = start;
    const int32_t n = forward->GetSrcDim();
    bool any = false;
    for (int32_t i = 0; i < n; ++i)
        any = any || InMask(mask, i);
    if (!any)
        return out;
    const double range = HLColorTypeRange(start.GetColorType());
    // The per-channel caps stay at 100; the total is the profile's, when it has one.
    HLObjectPtr<HLInkLimitTrafo> limit(new HLInkLimitTrafo(400, HLVector()), true);
    if (HLIsDeviceColorType(inkLimits_.GetColorType()))
        limit->SetLimits(inkLimits_);
    if (totalInk_ > 0)
        limit->SetInkTotal(totalInk_);
    if (!channelInverse_.IsValid()) {
        HLObjectPtr<HLInvColorTrafoChannels> inverse(new HLInvColorTrafoChannels(), true);
        inverse->SetRefTrafo(forward, false);
        inverse->SetClipTrafo(limit.GetPtr(), false);
        inverse->SetColorDifferenceMethod(colorDifference_);
        inverse->SetStartStep(range * 0.1);
        channelInverse_ = inverse;
    }
    channelInverse_->ClearChannels();
    for (int32_t i = 0; i < n; ++i)
        if (InMask(mask, i))
            channelInverse_->AddChannel(i);
    channelInverse_->SetRefVector(out);
    channelInverse_->SetStartVector(out);
    return channelInverse_->DoTrafo(target);
}

bool SpotColorOptimizer::IsAcceptable(const HLVector& target, const HLVector& oldColor, const HLVector& newColor) const
{
    const double a = D(target, oldColor);
    const double b = D(target, newColor);
    if (b >= a + deltaFactor_ * a + tolerance_)
        return false;
    return D(oldColor, newColor) < deltaFactor_ * a + 2 * tolerance_;
}

bool SpotColorOptimizer::TryChannels(const HLVector& target, const HLVector& start, HLVector& current, int32_t mask,
                                     int32_t& resultMask)
{
    using namespace HLSpotColorOptimizerLocal;
    const HLColorType type = Forward(250)->GetSrcType();
    const HLVector p = F(current);
    HLVector c = InvertChannels(target, start, mask);
    Trace("TEST: ", target, c);
    if (!IsAcceptable(target, p, F(c)))
        return false;
    current = c;
    resultMask = mask;
    TraceText("OK\n");
    for (int32_t i = 0; i < current.GetDim(); ++i) {
        if (!InMask(mask, i))
            continue;
        if (Position(c, i) < clipLo_ * 0.01) {
            c[i] = HLColorTypeMin(type, i);
            mask = Without(mask, i);
        }
        if (Position(c, i) > clipHi_ * 0.01) {
            c[i] = HLColorTypeMax(type, i);
            mask = Without(mask, i);
        }
    }
    if (c != current) {
        c = InvertChannels(target, c, mask);
        Trace("TEST: ", target, c);
        if (IsAcceptable(target, p, F(c))) {
            current = c;
            resultMask = mask;
            TraceText("OK\n");
        }
    }
    return true;
}

void SpotColorOptimizer::ReduceChannels(const HLVector& target, HLVector& u, int32_t& w)
{
    using namespace HLSpotColorOptimizerLocal;
    const HLColorType type = Forward(250)->GetSrcType();
    const int32_t n = u.GetDim();
    for (;;) {
        bool found = false;
        double bestError = 0;
        HLVector bestColor;
        int32_t bestMask = 0;
        for (int32_t j = 0; j < n; ++j) {
            if (!InMask(w, j))
                continue;
            const bool candidate = j == blackChannel_ ? u.At(j) < blackChannelClipLo_
                                                      : Position(u, j) < singleChannelClipLo_ * 0.01;
            if (!candidate)
                continue;
            HLVector v = u;
            HLVector d = u;
            v[j] = HLColorTypeMin(type, j);
            const int32_t m = Without(w, j);
            int32_t accepted = m;
            if (v != u && TryChannels(target, v, d, m, accepted)) {
                const double e = D(target, F(d));
                if (!found || e < bestError) {
                    found = true;
                    bestError = e;
                    bestColor = d;
                    bestMask = accepted;
                }
            }
        }
        if (!found)
            return;
        u = bestColor;
        w = bestMask;
    }
}

HLVector SpotColorOptimizer::Search(const HLVector& target, const HLVector& start)
{
    using namespace HLSpotColorOptimizerLocal;
    HLTrafo* forward = Forward(250);
    const HLColorType type = forward->GetSrcType();
    LoadClipOptions();
    info_ = HLString();
    if (start.GetColorType() != type)
        HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, 342);
    const int32_t n = start.GetDim();
    if (saveInfo_)
        info_ += "start " + start.ToString("%.1f ") + "\n";
    if (!HLIsKnownColorType(type))
        return start;
    const bool device = HLIsDeviceColorType(type);
    int32_t w = channelMask_;
    HLVector u;
    if (device && (tolerance_ > 0 || maxChannels_ > 0)) {
        const int32_t k = maxChannels_ >= 1 ? maxChannels_ : 2;
        HLArray<int32_t> masks;
        for (int32_t size = 1; size <= k; ++size)
            AddChannelSubsets(masks, size, w, n);
        const int32_t method = maxChannels_ == 1
                                   ? HLGetGlobalInt("SpotColorOptimizerColorDifferenceSingleChannel", kMethodDeltaE2000, false)
                                   : colorDifference_;
        const HLVector white = HLWhiteOfType(start.GetColorType());
        int32_t best = -1;
        double bestError = 0;
        HLVector bestResult;
        for (int32_t i = 0; i < masks.GetCount(); ++i) {
            HLVector v = start;
            for (int32_t c = 0; c < n; ++c)
                if (!InMask(masks.GetAt(i), c))
                    v[c] = white.At(c);
            const HLVector result = InvertChannels(target, v, masks.GetAt(i));
            const double error = ColorDifference(target, F(result), method);
            if (best < 0 || error < bestError) {
                best = i;
                bestError = error;
                bestResult = result;
            }
        }
        if (maxChannels_ >= 1) {
            u = bestResult;
            w = masks.GetAt(best);
        } else {
            u = InvertChannels(target, start, channelMask_);
            const double unrestricted = D(target, F(u));
            if (best < 0 ? unrestricted > 0 : unrestricted > bestError) {
                u = bestResult;
                w = masks.GetAt(best);
            }
        }
    } else {
        u = InvertChannels(target, start, channelMask_);
    }
    Trace("  --> ", target, u);
    const HLVector first = u;
    if (device && tolerance_ > 0) {
        const HLVector lo = HLMinColorOfType(type);
        const HLVector hi = HLMaxColorOfType(type);
        for (int32_t j = 0; j < u.GetDim(); ++j)
            if (u.At(j) <= lo.At(j) || u.At(j) >= hi.At(j))
                w = Without(w, j);
        HLVector v = u;
        int32_t m = w;
        for (int32_t j = 0; j < u.GetDim(); ++j) {
            if (InMask(m, j) && j != blackChannel_ && Position(u, j) < clipLo_ * 0.01) {
                v[j] = lo.At(j);
                m = Without(m, j);
            }
        }
        if (v != u)
            TryChannels(target, v, u, m, w);
        v = u;
        m = w;
        for (int32_t j = 0; j < u.GetDim(); ++j) {
            if (InMask(m, j) && Position(u, j) > clipHi_ * 0.01) {
                v[j] = hi.At(j);
                m = Without(m, j);
            }
        }
        if (v != u)
            TryChannels(target, v, u, m, w);
        if (maxChannels_ != 1 && !(HLGetPatchClasses(u, 1e-8) & kPatchPrimary))
            ReduceChannels(target, u, w);
        for (int32_t p = n - 1; p >= 0; --p) {
            int32_t c = p;
            if (blackChannel_ >= 0 && p == blackChannel_)
                c = 0;
            else if (blackChannel_ >= 0 && p == 0)
                c = blackChannel_;
            v = u;
            if (InMask(w, c) && Position(u, c) > singleChannelClipHi_ * 0.01) {
                v[c] = hi.At(c);
                if (v != u)
                    TryChannels(target, v, u, Without(w, c), w);
            }
        }
    }
    if (keepFirstIfBetter_ && D(target, F(first)) < D(target, F(u)))
        u = first;
    for (int32_t j = 0; j < u.GetDim(); ++j) {
        if (!InMask(w, j))
            continue;
        const double p = Position(u, j);
        if (p < 0.001) {
            u[j] = HLColorTypeMin(type, j);
            w = Without(w, j);
        } else if (p > 0.999) {
            u[j] = HLColorTypeMax(type, j);
        }
    }
    if (saveInfo_)
        HLDebugGetResultsDataBase()->SetString("SpotColorOptimizer", info_);
    return u;
}

// ---- set-up for a spot colour -----------------------------------------------------------------

namespace HLSpotColorOptimizerLocal {

struct SetupLines {
    int32_t choice;
    int32_t source;
};

void Configure(SpotColorOptimizer& optimizer, int32_t choice, int32_t option, int32_t mask, double minValue,
               HLTrafo* trafo, const HLVector& inkLimits, double totalInk, HLICCProfile* profile, SetupLines lines)
{
    const double deltaFactor = HLGetGlobalDouble("SpotColorOptimizerDeltaFactor", 0.1, false);
    int32_t method = 0;
    double tolerance = 0.0;
    switch (choice) {
    case 0:
        method = HLGetGlobalInt("SpotColorOptimizerColorDifference", kMethodDeltaE2000, false);
        tolerance = HLGetGlobalDouble("SpotColorOptimizerDeltaTolerance", option >= 2 && option <= 5 ? 2.0 : 1.3, false);
        break;
    case 1: method = kMethodDeltaE76; break;
    case 2: method = kMethodDeltaE2000; break;
    default: HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, lines.choice);
    }
    if (trafo) {
        optimizer.SetTrafo(trafo, false);
        optimizer.SetInkLimits(inkLimits, totalInk);
    } else if (profile) {
        optimizer.SetProfile(profile, 3);
    } else {
        HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, lines.source);
    }
    const int32_t maxChannels = option == 3 ? 1 : option == 4 ? 2 : 0;
    optimizer.SetOptions(mask, method, tolerance, deltaFactor, maxChannels, option == 5, minValue);
}

}  // namespace HLSpotColorOptimizerLocal

HLVector HLOptimizeSpotColor(SpotColorOptimizer* optimizer, const HLSpotColor* color, const HLVector& target,
                             int32_t differenceChoice, int32_t defaultOption, double minValue, HLTrafo* trafo,
                             const HLVector& inkLimits, double totalInk, HLICCProfile* profile)
{
    if (!optimizer || !color)
        HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, 874);
    const int32_t option = color->GetOption() != 0 ? color->GetOption() : defaultOption;
    HLVector start;
    if (differenceChoice != 0) {
        start = color->GetDstValueVector();
        if (trafo && trafo->GetSrcType() != start.GetColorType())
            start = HLVector();
    }
    HLSpotColorOptimizerLocal::Configure(*optimizer, differenceChoice, option, color->GetActiveChannels(), minValue,
                                         trafo, inkLimits, totalInk, profile, {916, 928});
    return optimizer->Optimize(target, start);
}

void HLSetupSpotColorOptimizer(SpotColorOptimizer* optimizer, int32_t differenceChoice, int32_t option, int32_t mask,
                               double minValue, HLTrafo* trafo, const HLVector& inkLimits, double totalInk,
                               HLICCProfile* profile)
{
    if (!optimizer)
        HLRaise(ArgErr, nullptr, kHLSpotColorTrafoSource, 815);
    HLSpotColorOptimizerLocal::Configure(*optimizer, differenceChoice, option, mask, minValue, trafo, inkLimits,
                                         totalInk, profile, {847, 859});
}
