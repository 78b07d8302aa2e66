#include "HLColor/Utilities/HLMultiColorGeneration.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

HLMultiColorGeneration::HLMultiColorGeneration() : dstType_(HLColorTypes::kCMY)
{
    Reset();
}

HLMultiColorGeneration::HLMultiColorGeneration(int32_t mode) : HLMultiColorGeneration()
{
    SetMode(mode);
}

HLMultiColorGeneration::~HLMultiColorGeneration() = default;

void HLMultiColorGeneration::Reset()
{
    dstType_ = HLColorTypes::kCMY;
    blackChannel_ = -1;
    sectorInk_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s)
        sectorInk_.SetAt(s, -1);
    defaultStart_ = -1.0;
    defaultPreserve_ = -1.0;
    FillLimits();
}

void HLMultiColorGeneration::FillLimits()
{
    startLimit_.SetCount(3);
    preserveLimit_.SetCount(3);
    for (int32_t s = 0; s < 3; ++s) {
        startLimit_.SetAt(s, defaultStart_);
        preserveLimit_.SetAt(s, defaultPreserve_);
    }
}

void HLMultiColorGeneration::SetMode(int32_t mode)
{
    mode_ = mode;
    FillLimits();
}

void HLMultiColorGeneration::SetStartLimit(double percent)
{
    defaultStart_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetPreserveLimit(double percent)
{
    defaultPreserve_ = percent;
    FillLimits();
}

void HLMultiColorGeneration::SetRefTrafo(HLTrafo* trafo, bool adopt)
{
    refTrafo_.Set(trafo, adopt);
}

void HLMultiColorGeneration::SetChannelInk(int32_t sector, int32_t ink)
{
    if (ink >= HLColorTypeChannels(dstType_))
        dstType_ = HLColorTypeForChannels(ink + 1);
    sectorInk_.SetAt(sector, ink);
}

void HLMultiColorGeneration::Calculate(HLTrafo*)
{
    if (GetMode() == kCustom)
        return;
    HLRaise(UndefProc, nullptr, kSource, 160);
}

int32_t HLMultiColorGeneration::GetSrcDim() const
{
    return HLColorTypeChannels(GetSrcType());
}

int32_t HLMultiColorGeneration::GetDstDim(int32_t) const
{
    return HLColorTypeChannels(GetDstType(GetSrcType()));
}

HLColorType HLMultiColorGeneration::GetSrcType() const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetSrcType();
    return blackChannel_ < 0 ? HLColorTypes::kCMY : HLColorTypes::kCMYK;
}

HLColorType HLMultiColorGeneration::GetDstType(HLColorType type) const
{
    if (GetMode() == kCustom)
        return refTrafo_.Get()->GetDstType(type);
    return dstType_;
}

HLVector HLMultiColorGeneration::DoTrafo(const HLVector&)
{
    HLRaise(UndefProc, nullptr, kSource, 480);
}

const char* HLMultiColorGeneration::GetModeName(int32_t code)
{
    static const char* const names[] = {"CIE-Based", "Preserve", "Standard", "Extreme",
                                        "Substitute", "None", "Custom", "Test"};
    return code >= 0 && code < 8 ? names[code] : nullptr;
}
