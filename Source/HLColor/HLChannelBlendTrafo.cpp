/*
 * Evaluates an operation on one channel value, or a blend of two, and mixes the result with the
 * unchanged input by the opacity. DoTrafo unpacks the vector and calls the const core, Apply or
 * Blend, which reads the mode, opacity and value last stored by the constructor or SetOperation.
 * BuildLink passes the transform itself to the link builder, so those settings have to be in place
 * before it is called. The two functions at the end translate between mode codes and the texts of
 * the name table.
 */
#include "HLColor/HLChannelBlendTrafo.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"

namespace HLChannelBlendTrafoLocal {

constexpr HLColorType kNorm1 = HLMakeColorTypeCode('n', 'm', '0', '1');
constexpr HLColorType kNorm2 = HLMakeColorTypeCode('n', 'm', '0', '2');

// Indexed by mode; the two modes without a name share "Unknown" with codes out of range.
constexpr const char* kBlendModeNames[HLMergeChannelTrafo::kModeCount] = {
    "Paste",        "Darker",       "Lighter",      "Multiply",    "Divide",      "ReverseMultiply",
    "UnderExpose",  "OverExpose",   "Additive",     "Substract",   "Substractive", "GrainExtract",
    "GrainMerge",   "Copy",         "HardLight",    "SoftLight",   "BeamLight",   "Unknown",
    "Unknown",      "LinearLight",  "Difference",   "Exclude",     "Unsharpen",
};

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// At opacity 1 the result is returned as it is, so x does not enter the arithmetic at all.
// Otherwise x 0.2, r 0.8 and opacity 0.25 give 0.15 + 0.2 = 0.35.
double Mix(double x, double r, double opacity)
{
    return opacity == 1.0 ? r : x * (1.0 - opacity) + r * opacity;
}

}  // namespace HLChannelBlendTrafoLocal

HLChannelOperationTrafo::HLChannelOperationTrafo(double opacity, int32_t mode, double value)
    : opacity_(opacity), value_(value), mode_(mode)
{
}

HLChannelOperationTrafo::~HLChannelOperationTrafo() = default;

HLColorType HLChannelOperationTrafo::GetDstType(HLColorType) const
{
    return HLChannelBlendTrafoLocal::kNorm1;
}

// The settings are stored unchecked; an unknown mode shows up only when a value is evaluated at a
// nonzero opacity.
void HLChannelOperationTrafo::SetOperation(int32_t mode, double opacity, double value)
{
    mode_ = mode;
    opacity_ = opacity;
    value_ = value;
}

HLApplyChannelTrafo::HLApplyChannelTrafo(double opacity, int32_t mode, double value)
    : HLChannelOperationTrafo(opacity, mode, value)
{
}

HLApplyChannelTrafo::~HLApplyChannelTrafo() = default;

HLColorType HLApplyChannelTrafo::GetSrcType() const
{
    return HLChannelBlendTrafoLocal::kNorm1;
}

double HLApplyChannelTrafo::Apply(double x) const
{
    if (opacity_ == 0.0)
        return x;
    double r;
    switch (mode_) {
    case 0: r = x; break;
    case 1: r = x * value_; break;
    case 2: r = x + value_; break;
    // x is expected to be non-negative, since a negative x with a fractional exponent gives NaN.
    // 0.25 with the value 0.5 gives 0.5.
    case 3: r = std::pow(x, value_); break;
    default: HLRaise(ArgErr, nullptr, kSource, 101);
    }
    return HLChannelBlendTrafoLocal::Mix(x, r, opacity_);
}

HLVector HLApplyChannelTrafo::DoTrafo(const HLVector& in)
{
    const double r = Apply(in.Get(0));
    return HLVector(1, 0, r);
}

void HLApplyChannelTrafo::BuildLink(HLLinkGenericTrafo* link)
{
    if (!link)
        HLRaise(ArgErr, nullptr, kSource, 102);
    const HLVector lo(1, 0, 0.0), hi(1, 0, 1.0);
    link->BuildFromTrafoListsInRanges(this, nullptr, nullptr, lo, hi, lo, hi, 2, 0, nullptr);
}

HLMergeChannelTrafo::HLMergeChannelTrafo(double opacity, int32_t mode, double value)
    : HLChannelOperationTrafo(opacity, mode, value)
{
}

HLMergeChannelTrafo::~HLMergeChannelTrafo() = default;

HLColorType HLMergeChannelTrafo::GetSrcType() const
{
    return HLChannelBlendTrafoLocal::kNorm2;
}

double HLMergeChannelTrafo::Blend(double x, double y) const
{
    // Leaving before the switch means that an unknown mode raises only when it would affect the
    // result.
    if (opacity_ == 0.0)
        return x;
    const double v = value_;
    double r;
    switch (mode_) {
    case 0: r = y; break;
    case 1: r = std::min(x, y); break;
    case 2: r = std::max(x, y); break;
    case 3: r = x * y; break;
    // x is tested first, so 0 over 0 gives 0 while a positive x over 0 gives 1. Other quotients
    // are not limited: 0.8 over 0.4 gives 2.
    case 4: r = x == 0.0 ? 0.0 : (y == 0.0 ? 1.0 : x / y); break;
    case 5: r = 1.0 - (1.0 - x) * (1.0 - y); break;
    // x 0.3 and y 0.4 give 0.3 / 0.6 = 0.5. For x in range the comparison also keeps the divisor
    // above zero, because at y = 1 it fails and the result is 1.
    case 6: r = x == 0.0 ? 0.0 : (x < 1.0 - y ? x / (1.0 - y) : 1.0); break;
    case 7: r = y > 0.0 ? HLChannelBlendTrafoLocal::Clamp01(1.0 - (1.0 - x) / y) : 0.0; break;
    case 8: r = std::min(x + y, 1.0); break;
    case 9: r = HLChannelBlendTrafoLocal::Clamp01(x - y); break;
    case 10: r = HLChannelBlendTrafoLocal::Clamp01(x + y - 1.0); break;
    case 11: r = x - y + 0.5; break;
    // Plus 0.5 like GrainExtract, not the minus of other programs: stored edits depend on it.
    case 12: r = x + y + 0.5; break;
    // The base x chooses the formula here, whereas mode 14 uses the same two formulas but chooses
    // by y. x 0.25 and y 0.6 give 0.3 here and 0.4 there.
    case 13: r = x <= 0.5 ? 2.0 * x * y : 1.0 - 2.0 * (1.0 - x) * (1.0 - y); break;
    case 14: r = y <= 0.5 ? 2.0 * x * y : 1.0 - 2.0 * (1.0 - x) * (1.0 - y); break;
    // Both branches return x at y = 0.5, so they join without a step; y = 0 gives x squared and y
    // = 1 gives the square root of x.
    case 15: r = y <= 0.5 ? x + (x - x * x) * (2.0 * y - 1.0) : x + (std::sqrt(x) - x) * (2.0 * y - 1.0); break;
    // The outer tests keep both divisors away from zero. Between them x 0.6 and y 0.4 give 1 - 0.4
    // / 0.8 = 0.5, and y = 0.5 returns x.
    case 16:
        if (y <= 0.0)
            r = 0.0;
        else if (y <= 0.5)
            r = 1.0 - (1.0 - x) / (2.0 * y);
        else if (y < 1.0)
            r = x / (2.0 * (1.0 - y));
        else
            r = 1.0;
        break;
    // Limits x to the window from 2y - 1 to 2y: with y 0.8 the window starts at 0.6, so x 0.5
    // becomes 0.6.
    case 17: r = x < 2.0 * y - 1.0 ? 2.0 * y - 1.0 : (x > 2.0 * y ? 2.0 * y : x); break;
    case 18: r = y < 1.0 - x ? 0.0 : 1.0; break;
    case 19: r = x + 2.0 * y - 1.0; break;
    case 20: r = std::fabs(y - x); break;
    case 21: r = x + y - 2.0 * x * y; break;
    // Differences below v leave x alone, those from 2v on are added in full, and the ramp between
    // meets both ends. With v 0.1 and x 0.6, y 0.55 gives 0.6, y 0.45 gives 0.7 and y 0.3 gives
    // 0.9.
    case 22: {
        const double d = std::fabs(y - x);
        if (d < v)
            r = x;
        else if (d >= 2.0 * v)
            r = 2.0 * x - y;
        else
            r = x > y ? x + 2.0 * (x - y - v) : x + 2.0 * (x - y + v);
        break;
    }
    default: HLRaise(ArgErr, nullptr, kSource, 111);
    }
    return HLChannelBlendTrafoLocal::Mix(x, r, opacity_);
}

HLVector HLMergeChannelTrafo::DoTrafo(const HLVector& in)
{
    const double x = in.Get(0);
    const double y = in.Get(1);
    return HLVector(1, 0, Blend(x, y));
}

void HLMergeChannelTrafo::BuildLink(HLLinkGenericTrafo* link)
{
    if (!link)
        HLRaise(ArgErr, nullptr, kSource, 112);
    const HLVector lo(2, 0, 0.0, 0.0), hi(2, 0, 1.0, 1.0);
    const HLVector outLo(1, 0, 0.0), outHi(1, 0, 1.0);
    // The merge goes into the middle slot, not the first one as the single-channel transform does,
    // because its result depends on both inputs together and cannot be split into one curve per
    // input.
    link->BuildFromTrafoListsInRanges(nullptr, this, nullptr, lo, hi, outLo, outHi, kLinkGridPoints, 0, nullptr);
}

HLString HLBlendModeName(int32_t mode)
{
    if (mode < 0 || mode >= HLMergeChannelTrafo::kModeCount)
        return HLString("Unknown");
    return HLString(HLChannelBlendTrafoLocal::kBlendModeNames[mode]);
}

int32_t HLBlendModeFromName(const HLString& name)
{
    for (int32_t mode = 0; mode < HLMergeChannelTrafo::kModeCount; ++mode) {
        if (name == HLChannelBlendTrafoLocal::kBlendModeNames[mode])
            return mode;
    }
    return -1;
}
