// Colour transforms between a colour type's natural units and the 0..1 units of look-up tables,
// ICC LUT tags and PDF functions, as free functions and as links of a transform chain.
#pragma once

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLVector.h"

class HLTrafoList;

// Colour values of one type to the normalised type of its channel count, scaled by the type's
// nominal limits per channel, without clipping. Reports the class name "HLTrafo".
class HLColor2NormTrafo : public HLColorTypeTrafo
{
public:
    explicit HLColor2NormTrafo(HLColorType type);
    ~HLColor2NormTrafo() override;

    // Also sets the normalised type and the per-channel limits; a type without channels keeps
    // the transform at no channels.
    void SetColorType(HLColorType type);
    HLColorType GetColorType() const { return colorType_; }
    // The normalised type; 0 while the colour type is 0.
    HLColorType GetNormType() const { return normType_; }

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    // A channel beyond the colour type's count raises IndexError.
    HLVector DoTrafo(const HLVector& in) override;
    // Channel info 1 reads 1 until someone sets it.
    int32_t GetChannelInfo(int32_t index) override;

protected:
    HLColorType colorType_ = 0;
    HLColorType normType_ = 0;
    HLVector min_;
    HLVector span_;
};

// The reverse: normalised values to colour values of the type.
class HLNorm2ColorTrafo : public HLColor2NormTrafo
{
public:
    explicit HLNorm2ColorTrafo(HLColorType type);
    ~HLNorm2ColorTrafo() override;

    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;
};

// The values scaled to 0..1 by the nominal limits of their type, typed as the normalised code
// of their count; normalised or unknown types are copied unchanged.
HLVector HLColorToNorm(const HLVector& in);
// Normalised values scaled into the type's range, with 0 for channels the input lacks; the
// normalised class itself and unknown types only relabel a copy.
HLVector HLNormToColor(const HLVector& in, HLColorType type);
// Wraps the chain so that it takes normalised values of its source type and returns normalised
// values of its destination type; ends that are already normalised or untyped stay as they are.
void HLNormalizeTrafoList(HLTrafoList* list);
// The opposite wrapping of a chain that works on normalised values, for the types given.
void HLDenormalizeTrafoList(HLTrafoList* list, HLColorType srcType, HLColorType dstType);
