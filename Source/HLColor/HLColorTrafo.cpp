#include "HLColor/HLColorTrafo.h"

#include "HLMath/HLTrafoList.h"

namespace HLColorTrafoLocal {

// The classes whose values have natural units: colorimetric, device and density types.
bool HasNaturalUnits(HLColorType type)
{
    HLColorSpaceClass c = HLColorSpaceClassOf(type);
    return c == HLColorTypes::kCIEClass || c == HLColorTypes::kDeviceClass || c == HLColorTypes::kOtherClass;
}

}  // namespace HLColorTrafoLocal

HLColor2NormTrafo::HLColor2NormTrafo(HLColorType type)
{
    SetColorType(type);
}

HLColor2NormTrafo::~HLColor2NormTrafo() = default;

void HLColor2NormTrafo::SetColorType(HLColorType type)
{
    if (type == colorType_)
        return;
    HLColorType normType = HLNormColorTypeOf(type);
    HLVector min = HLMinColorOfTypeEncoded(type, 0);
    span_ = HLMaxColorOfTypeEncoded(type, 0) - min;
    min_ = min;
    colorType_ = type;
    normType_ = normType;
}

HLColorType HLColor2NormTrafo::GetSrcType() const
{
    return colorType_;
}

HLColorType HLColor2NormTrafo::GetDstType(HLColorType) const
{
    return normType_;
}

HLVector HLColor2NormTrafo::DoTrafo(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLVector out(n, normType_, HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = (in.GetUnchecked(i) - min_.Get(i)) / span_.GetUnchecked(i);
    return out;
}

int32_t HLColor2NormTrafo::GetChannelInfo(int32_t index)
{
    if (index == 1 && HLTrafo::GetChannelInfo(1) == -1)
        SetChannelInfo(1, 1);
    return HLTrafo::GetChannelInfo(index);
}

HLNorm2ColorTrafo::HLNorm2ColorTrafo(HLColorType type) : HLColor2NormTrafo(type) {}

HLNorm2ColorTrafo::~HLNorm2ColorTrafo() = default;

HLColorType HLNorm2ColorTrafo::GetSrcType() const
{
    return normType_;
}

HLColorType HLNorm2ColorTrafo::GetDstType(HLColorType) const
{
    return colorType_;
}

HLVector HLNorm2ColorTrafo::DoTrafo(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLVector out(n, colorType_, HLVector::Uninitialized{});
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i)
        p[i] = min_.Get(i) + in.GetUnchecked(i) * span_.GetUnchecked(i);
    return out;
}

HLVector HLColorToNorm(const HLVector& in)
{
    int32_t n = in.GetDim();
    HLColorType type = in.GetColorType();
    HLVector out = in;
    out.SetColorType(HLNormColorType(n));
    if (HLIsNormColorType(type) || !HLIsKnownColorType(type))
        return out;
    out.Detach();
    double* p = out.GetData();
    for (int32_t i = 0; i < n; ++i) {
        double min = HLColorTypeMin(type, i);
        p[i] = (p[i] - min) / (HLColorTypeMax(type, i) - min);
    }
    return out;
}

HLVector HLNormToColor(const HLVector& in, HLColorType type)
{
    if (type == HLColorTypes::kNormClass || !HLIsKnownColorType(type)) {
        HLVector out = in;
        out.SetColorType(type);
        return out;
    }
    int32_t n = HLColorTypeChannels(type);
    int32_t given = in.GetDim();
    HLVector out(n, type);
    double* p = out.GetData();
    for (int32_t i = 0; i < n && i < given; ++i) {
        double min = HLColorTypeMin(type, i);
        p[i] = min + in.GetUnchecked(i) * (HLColorTypeMax(type, i) - min);
    }
    return out;
}

void HLNormalizeTrafoList(HLTrafoList* list)
{
    if (!list || list->GetCount() == 0)
        return;
    HLColorType src = list->GetSrcType();
    HLColorType dst = list->GetDstType(0);
    if (HLColorTrafoLocal::HasNaturalUnits(src))
        list->Prepend(new HLNorm2ColorTrafo(src), true);
    if (HLColorTrafoLocal::HasNaturalUnits(dst))
        list->Append(new HLColor2NormTrafo(dst), true);
}

void HLDenormalizeTrafoList(HLTrafoList* list, HLColorType srcType, HLColorType dstType)
{
    if (!list)
        return;
    if (HLColorTrafoLocal::HasNaturalUnits(srcType))
        list->Prepend(new HLColor2NormTrafo(srcType), true);
    if (HLColorTrafoLocal::HasNaturalUnits(dstType))
        list->Append(new HLNorm2ColorTrafo(dstType), true);
}
