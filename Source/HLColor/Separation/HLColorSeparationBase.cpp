#include "HLColor/Separation/HLColorSeparationBase.h"

#include "HLTools/HLGlobalData.h"

HLColorSeparationBase::HLColorSeparationBase(HLColorType srcType, HLColorType dstType)
    : HLColorTrafo(srcType, dstType), factor_(gSeparationDefaultFactor)
{
}

HLColorSeparationBase::~HLColorSeparationBase() = default;

HLVector HLColorSeparationBase::CMYToCMYK(const HLVector& cmy)
{
    return HLDefaultCMYToCMYK(cmy, factor_);
}

HLVector HLColorSeparationBase::CMYKToCMY(const HLVector& cmyk)
{
    return HLDefaultCMYKToCMY(cmyk, factor_);
}

HLVector HLColorSeparationBase::ExtendChannels(const HLVector& color, HLColorType type)
{
    if (color.GetColorType() == HLColorTypes::kCMY)
        return HLColorTrafo::ExtendChannels(CMYToCMYK(color), type);
    if (color.GetDim() > 3)
        return CMYKToCMY(HLColorTrafo::ExtendChannels(color, HLColorTypes::kCMYK));
    return HLColorTrafo::ExtendChannels(color, type);
}
