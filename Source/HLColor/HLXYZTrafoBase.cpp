/*
 * Carries XYZ colours from one medium's black and white range to another's. The point setters
 * convert to XYZ and mark the transform changed; the next DoTrafo then runs Prepare, which derives
 * the neutral blacks, before it maps each channel. With neutral blacks in use, the colour is first
 * shifted onto the neutral source black, mapped linearly, and shifted from the neutral destination
 * black to the real one. The blend hands its points to two members and mixes their results,
 * leaving the preparation to them.
 */
#include "HLColor/HLXYZTrafoBase.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLMathTools.h"
#include "HLCore/HLError.h"

// Keeps the black's total but takes the white's proportions: white (90, 100, 80) and a black
// summing to 2.7 give the factor 0.01 and the black (0.9, 1, 0.8).
HLVector HLNeutralBlack(const HLVector& black, const HLVector& white)
{
    double whiteSum = white.Sum();
    if (whiteSum == 0) {
        HLVector zero = white;
        zero.Fill(0);
        return zero;
    }
    return white * (black.Sum() / whiteSum);
}

// Nothing is clamped, so values outside the source range are extrapolated. With source 0 to 100
// and destination 2 to 92, v = 50 gives 2 + 90 x 0.5 = 47.
double HLXYZLinearMap(double v, double sB, double dB, double sW, double dW)
{
    if (std::fabs(sW - sB) <= 1e-8)
        return (dB + dW) / 2;
    return dB + (dW - dB) * (v - sB) / (sW - sB);
}

HLVector HLShiftNearBlack(const HLVector& color, const HLVector& fromBlack, const HLVector& toBlack,
                          const HLVector& white)
{
    HLVector a = HLCIEConvert(HLColorTypes::kXYZ, color);
    HLVector b = HLCIEConvert(HLColorTypes::kXYZ, fromBlack);
    HLVector c = HLCIEConvert(HLColorTypes::kXYZ, toBlack);
    HLVector d = HLCIEConvert(HLColorTypes::kXYZ, white);
    double sumB = b.Sum();
    double sumD = d.Sum();
    double r = std::max(std::max(sumB, c.Sum()), 0.0);
    // Sets how quickly the shift fades, from the larger black sum as a share of the white sum. A
    // share of 0 gives 50, 0.015 gives 20, and 0.04 or more gives 10. The fade ends at 1/r of the
    // way from black to white, so at 2% for zero blacks and 10% for high ones.
    r = 0.5 / (r / sumD + 0.01);
    r = std::clamp(r, 10.0, 50.0);
    double m = (a.Sum() - sumB) * r / (sumD - sumB);
    // m is 0 at the black and 1 where the fade ends. Below the black the full shift applies; at m
    // = 0.5 a quarter of it remains; from 1 upwards the colour is returned unshifted.
    double w = m < 0 ? 1 : (m < 1 ? (1 - m) * (1 - m) : 0);
    if (w == 0)
        return a;
    for (int32_t i = 0; i < 3; ++i)
        a[i] = a.At(i) + w * (c.At(i) - b.At(i));
    return a;
}

HLXYZTrafoBase::HLXYZTrafoBase(int32_t neutralBlackFlag)
    : srcBlack_(HLMakeXYZBlack()),
      dstBlack_(HLMakeXYZBlack()),
      neutralSrcBlack_(HLMakeXYZBlack()),
      neutralDstBlack_(HLMakeXYZBlack()),
      srcWhite_(HLMakeD50White()),
      dstWhite_(HLMakeD50White()),
      neutralBlackFlag_(neutralBlackFlag)
{
}

HLXYZTrafoBase::~HLXYZTrafoBase() = default;

HLColorType HLXYZTrafoBase::GetSrcType() const
{
    return HLColorTypes::kXYZ;
}

HLColorType HLXYZTrafoBase::GetDstType(HLColorType) const
{
    return HLColorTypes::kXYZ;
}

void HLXYZTrafoBase::SetSrcBlack(const HLVector& color)
{
    srcBlack_ = HLCIEConvert(HLColorTypes::kXYZ, color);
    changed_ = true;
}

void HLXYZTrafoBase::SetSrcWhite(const HLVector& color)
{
    srcWhite_ = HLCIEConvert(HLColorTypes::kXYZ, color);
    changed_ = true;
}

void HLXYZTrafoBase::SetDstBlack(const HLVector& color)
{
    dstBlack_ = HLCIEConvert(HLColorTypes::kXYZ, color);
    changed_ = true;
}

void HLXYZTrafoBase::SetDstWhite(const HLVector& color)
{
    dstWhite_ = HLCIEConvert(HLColorTypes::kXYZ, color);
    changed_ = true;
}

// The neutral blacks depend on the whites as well as the blacks, so a change to either kind of
// point must lead here before they are read.
void HLXYZTrafoBase::Prepare()
{
    neutralSrcBlack_ = HLNeutralBlack(srcBlack_, srcWhite_);
    neutralDstBlack_ = HLNeutralBlack(dstBlack_, dstWhite_);
    changed_ = false;
}

// The setters are virtual, so a derived class that overrides them receives these calls; this is
// how HLMergeXYZTrafo passes a whole set of points to its members.
void HLXYZTrafoBase::SetReferencePoints(const HLVector& srcBlack, const HLVector& srcWhite, const HLVector& dstBlack,
                                        const HLVector& dstWhite)
{
    SetSrcBlack(srcBlack);
    SetDstBlack(dstBlack);
    SetSrcWhite(srcWhite);
    SetDstWhite(dstWhite);
}

void HLXYZTrafoBase::SetWhitePoints(const HLVector& srcWhite, const HLVector& dstWhite)
{
    SetSrcBlack(HLMakeXYZBlack());
    SetDstBlack(HLMakeXYZBlack());
    SetSrcWhite(srcWhite);
    SetDstWhite(dstWhite);
}

HLVector HLXYZTrafoBase::DoTrafo(const HLVector& in)
{
    HLVector out = HLCIEConvert(HLColorTypes::kXYZ, in);
    // Must precede the use of the neutral blacks below, which would otherwise still belong to the
    // earlier points.
    PrepareIfChanged();
    bool neutral = UsesNeutralBlack();
    const HLVector& sB = neutral ? neutralSrcBlack_ : srcBlack_;
    const HLVector& dB = neutral ? neutralDstBlack_ : dstBlack_;
    // Puts the real source black exactly on the neutral one, so that the linear map sends it to
    // the neutral destination black.
    if (neutral)
        out = HLShiftNearBlack(out, srcBlack_, neutralSrcBlack_, srcWhite_);
    for (int32_t i = 0; i < 3; ++i)
        out[i] = HLXYZLinearMap(out.At(i), sB.At(i), dB.At(i), srcWhite_.At(i), dstWhite_.At(i));
    // The counterpart on the destination side: the neutral black lands on the real destination
    // black, and colours beyond the fade keep their mapped value.
    if (neutral)
        out = HLShiftNearBlack(out, neutralDstBlack_, dstBlack_, dstWhite_);
    return out;
}

HLDummyXYZTrafo::HLDummyXYZTrafo() : HLXYZTrafoBase(0) {}

HLDummyXYZTrafo::~HLDummyXYZTrafo() = default;

HLVector HLDummyXYZTrafo::DoTrafo(const HLVector& in)
{
    return HLCIEConvert(HLColorTypes::kXYZ, in);
}

HLMergeXYZTrafo::HLMergeXYZTrafo(HLXYZTrafoBase* first, HLXYZTrafoBase* second, bool adopt, double weight)
    : HLXYZTrafoBase(0), first_(first, adopt), second_(second, adopt), weight_(weight)
{
}

HLMergeXYZTrafo::~HLMergeXYZTrafo() = default;

// Calls through the member pointer dispatch virtually, so a member's own override runs. The
// blend's inherited points are not touched and keep their constructor values.
void HLMergeXYZTrafo::Forward(void (HLXYZTrafoBase::*set)(const HLVector&), const HLVector& color)
{
    if (first_.IsValid())
        (first_.GetPtr()->*set)(color);
    if (second_.IsValid())
        (second_.GetPtr()->*set)(color);
}

void HLMergeXYZTrafo::SetSrcBlack(const HLVector& color)
{
    Forward(&HLXYZTrafoBase::SetSrcBlack, color);
}

void HLMergeXYZTrafo::SetSrcWhite(const HLVector& color)
{
    Forward(&HLXYZTrafoBase::SetSrcWhite, color);
}

void HLMergeXYZTrafo::SetDstBlack(const HLVector& color)
{
    Forward(&HLXYZTrafoBase::SetDstBlack, color);
}

void HLMergeXYZTrafo::SetDstWhite(const HLVector& color)
{
    Forward(&HLXYZTrafoBase::SetDstWhite, color);
}

HLVector HLMergeXYZTrafo::DoTrafo(const HLVector& in)
{
    if (!first_.IsValid() && !second_.IsValid())
        return in;
    // Converted once here so that both members start from the same XYZ colour.
    HLVector x = HLCIEConvert(HLColorTypes::kXYZ, in);
    // With a single member its result is returned whole and the weight plays no part.
    if (!second_.IsValid())
        return first_->DoTrafo(x);
    if (!first_.IsValid())
        return second_->DoTrafo(x);
    HLVector a = first_->DoTrafo(x);
    HLVector b = second_->DoTrafo(x);
    HLVector out = a;
    // A weight of 0.25 with results 40 and 80 gives 30 + 20 = 50. The weight is not limited to
    // 0..1.
    for (int32_t i = 0; i < out.GetDim(); ++i)
        out[i] = (1 - weight_) * a.At(i) + weight_ * b.At(i);
    return out;
}

HLTrafo* HLXYZTrafoBase::MakeWorkerCopy(HLWorkerCopies&)
{
    try {
        // Done before sharing because Prepare writes members; once it has cleared the changed
        // mark, DoTrafo of this class no longer calls it and only reads them.
        PrepareIfChanged();
    } catch (const HLError&) {
        // Points it cannot convert with: every conversion raises, on one thread.
        return nullptr;
    }
    return ShareWithWorkers();
}

HLTrafo* HLMergeXYZTrafo::MakeWorkerCopy(HLWorkerCopies&)
{
    return nullptr;
}
