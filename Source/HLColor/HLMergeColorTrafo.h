// Transforms that the profile and device-link builders wrap around colour models: a blend of two
// transforms' results in a common colour type, and the exact device black for the colours that
// entered the chain at or below the measured black point.
#pragma once
#include <cstdint>

#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafo.h"

// (1 - w) first (in) + w second (in), both converted to the output type first when it is set.
class HLMergeColorTrafo : public HLMergeTrafo
{
public:
    HLMergeColorTrafo();
    HLMergeColorTrafo(HLTrafo* first, HLTrafo* second, bool adopt, double factor, HLColorType dstType);
    ~HLMergeColorTrafo() override;

    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    // 0 blends the results in the types they come in.
    virtual void SetDstColorType(HLColorType type);
    HLColorType GetDstColorType() const { return dstType_; }

private:
    HLColorType dstType_;
};

// Behind an HLSetRefVectorTrafo: when the colour that entered the chain is not lighter than the
// black point and lies within 1 of it (lightness below plus chroma distance), the output becomes
// the device black. The referenced transform is not used.
class HLClipBlackTrafo : public HLRefTrafo
{
public:
    // The black point may be of any type the shared converter turns into 'Lab '; an empty
    // replacement stands for the full black of the output's type.
    HLClipBlackTrafo(const HLVector& blackPoint, const HLVector& blackReplacement);
    ~HLClipBlackTrafo() override;

    HLVector DoTrafo(const HLVector& in) override;
    virtual HLVector ClipBlack(const HLVector& reference, const HLVector& in);
    // A copy of its own: the chain sets its reference vector at every colour.
    HLTrafo* MakeWorkerCopy(HLWorkerCopies& copies) override;

    const HLVector& GetBlackPoint() const { return blackPoint_; }

private:
    HLVector blackPoint_;
    HLVector blackReplacement_;
};
