#include "HLColor/Separation/HLColorLutExTrafo.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLTools/HLParallelLoop.h"

#include <typeinfo>

HLColorLutExTrafo::HLColorLutExTrafo(HLColorType type, double totalInk, const HLVector& inkLimits)
    : HLColorLutTrafo(type)
{
    if (HLIsInkColorType(inkLimits.GetColorType()))
        inkLimit_.Set(new HLInkLimitTrafo(totalInk, inkLimits), true);
}

HLColorLutExTrafo::~HLColorLutExTrafo() = default;

void HLColorLutExTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    HLInkLimitTrafo* limit = inkLimit_.GetPtr();
    if (!limit || value.GetDim() <= 3) {
        HLColorLutTrafo::SetNodeByIndex(node, value);
        return;
    }
    // A colour of another ink type would prepare the shared limit again: on a worker it goes
    // through a limit of its own.
    HLObjectPtr<HLInkLimitTrafo> own;
    const HLColorType type = value.GetColorType() == HLColorTypes::kRGB ? HLColorTypes::kCMY : value.GetColorType();
    if (HLInParallelLoop() && HLIsInkColorType(type) && type != limit->GetPreparedType()) {
        own.Set(new HLInkLimitTrafo(), true);
        own->TakeLimitsOf(*limit);
        limit = own.Get();
    }
    HLVector limited = limit->DoTrafo(value);
    const int32_t n = value.GetDim() < limited.GetDim() ? value.GetDim() : limited.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        const double v = value.At(i);
        if ((v < 0 && limited.At(i) <= 0.1) || (v > 100 && limited.At(i) >= 99.9))
            limited[i] = v;
    }
    HLColorLutTrafo::SetNodeByIndex(node, limited);
}

bool HLColorLutExTrafo::StoresConcurrently()
{
    if (typeid(*this) != typeid(HLColorLutExTrafo))
        return false;
    HLInkLimitTrafo* limit = inkLimit_.GetPtr();
    if (!limit)
        return true;
    if (typeid(*limit) != typeid(HLInkLimitTrafo))
        return false;
    const HLColorType type = GetDstType(0);
    if (HLIsInkColorType(type) && HLColorTypeChannels(type) > 3) {
        // Converting a colour of the type prepares the limit for it.
        limit->DoTrafo(HLVector(HLColorTypeChannels(type), type));
    }
    return true;
}
