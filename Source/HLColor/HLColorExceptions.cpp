#include "HLColor/HLColorExceptions.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"

HLColorException::HLColorException(HLColorType srcType, HLColorType dstType) : srcType_(srcType), dstType_(dstType)
{
}

HLColorException::~HLColorException() = default;

int32_t HLColorException::GetSrcDim() const
{
    return HLColorTypeChannels(srcType_);
}

int32_t HLColorException::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(dstType_);
}

HLVector HLColorException::DoTrafo(const HLVector& in)
{
    return ApplyExceptions(refVector_, in);
}

void HLColorException::SetLinearizations(HLColorLinearization* source, HLColorLinearization* destination,
                                         HLCurveLinearization* grey, bool adopt)
{
    srcLinearization_.Set(source, adopt);
    dstLinearization_.Set(destination, adopt);
    greyCurve_.Set(grey, adopt);
}

void HLColorException::SetInkLimits(const HLVector& limits, double totalInk)
{
    inkLimits_ = limits;
    totalInk_ = totalInk;
}

HLVector HLColorException::ApplyExceptions(const HLVector&, const HLVector& color)
{
    return color;
}

bool HLColorException::IsRequired(int32_t, int32_t, const HLString&)
{
    return false;
}

int32_t HLExceptionNormalizeFlags(int32_t current, HLColorType, HLColorType, int32_t, int32_t requested)
{
    return current | requested;
}
