/*
 * Blends the results of two transforms by a weight, and replaces near-black output by a device
 * black. The blend brings both results to a common type before mixing, while the clipping decides
 * by the reference vector that the chain stored earlier, not by the colour it is handed.
 */
#include "HLColor/HLMergeColorTrafo.h"

#include <cmath>
#include <typeinfo>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"

HLMergeColorTrafo::HLMergeColorTrafo() : HLMergeTrafo(nullptr, nullptr, false, 0.5), dstType_(0) {}

HLMergeColorTrafo::HLMergeColorTrafo(HLTrafo* first, HLTrafo* second, bool adopt, double factor,
                                     HLColorType dstType)
    : HLMergeTrafo(first, second, adopt, factor), dstType_(dstType)
{
}

HLMergeColorTrafo::~HLMergeColorTrafo() = default;

int32_t HLMergeColorTrafo::GetDstDim(int32_t n) const
{
    return dstType_ ? HLColorTypeChannels(dstType_) : HLMergeTrafo::GetDstDim(n);
}

HLColorType HLMergeColorTrafo::GetDstType(HLColorType type) const
{
    return dstType_ ? dstType_ : HLMergeTrafo::GetDstType(type);
}

void HLMergeColorTrafo::SetDstColorType(HLColorType type)
{
    dstType_ = type;
}

HLVector HLMergeColorTrafo::DoTrafo(const HLVector& in)
{
    double w = GetFactorFor(in);
    HLTrafo* first = GetFirst();
    HLTrafo* second = GetSecond();
    HLVector o1;
    HLVector o2;
    if (first) {
        o1 = first->DoTrafo(in);
        if (dstType_)
            o1 = HLColorConvert(dstType_, o1);
    }
    if (second) {
        o2 = second->DoTrafo(in);
        if (dstType_)
            o2 = HLColorConvert(dstType_, o2);
    }
    // A missing side leaves the other at full weight whatever w is; with both missing the result
    // is empty.
    if (!first)
        return o2;
    if (!second)
        return o1;
    o1 *= 1 - w;
    o1 += o2 * w;
    return o1;
}

HLClipBlackTrafo::HLClipBlackTrafo(const HLVector& blackPoint, const HLVector& blackReplacement)
    : blackPoint_(blackPoint.GetDim() ? HLColorConvert(HLColorTypes::kLab, blackPoint) : HLVector()),
      blackReplacement_(blackReplacement)
{
}

HLClipBlackTrafo::~HLClipBlackTrafo() = default;

HLTrafo* HLClipBlackTrafo::MakeWorkerCopy(HLWorkerCopies& copies)
{
    // Copying a subclass through this constructor would cut off its own state, so such an object
    // yields null.
    if (typeid(*this) != typeid(HLClipBlackTrafo))
        return nullptr;
    return WithWorkerRef(new HLClipBlackTrafo(*this), copies);
}

HLVector HLClipBlackTrafo::DoTrafo(const HLVector& in)
{
    return ClipBlack(GetRefVector(), in);
}

HLVector HLClipBlackTrafo::ClipBlack(const HLVector& reference, const HLVector& in)
{
    if (!reference.GetDim() || !blackPoint_.GetDim())
        return in;
    HLVector d = HLColorConvert(HLColorTypes::kLab, reference);
    d -= blackPoint_;
    double dl = d.At(0);
    // A darker reference may stray further in chroma: dl -5 with a chroma distance of 5.5 gives
    // 0.5 and is clipped, dl 0 with 1.2 is not.
    if (dl <= 0 && dl + std::sqrt(d.At(1) * d.At(1) + d.At(2) * d.At(2)) < 1) {
        if (!blackReplacement_.GetDim())
            return HLBlackOfType(in.GetColorType(), 1);
        return HLColorConvert(in.GetColorType(), blackReplacement_);
    }
    return in;
}
