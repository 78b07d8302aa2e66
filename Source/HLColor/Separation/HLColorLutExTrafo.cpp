#include "HLColor/Separation/HLColorLutExTrafo.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"

HLColorLutExTrafo::HLColorLutExTrafo(HLColorType type, double totalInk, const HLVector& inkLimits)
    : HLColorLutTrafo(type)
{
    if (HLIsInkColorType(inkLimits.GetColorType()))
        inkLimit_.Set(new HLInkLimitTrafo(totalInk, inkLimits), true);
}

HLColorLutExTrafo::~HLColorLutExTrafo() = default;

void HLColorLutExTrafo::SetNodeByIndex(int32_t node, const HLVector& value)
{
    if (!inkLimit_.GetPtr() || value.GetDim() <= 3) {
        HLColorLutTrafo::SetNodeByIndex(node, value);
        return;
    }
    limited_ = inkLimit_->DoTrafo(value);
    const int32_t n = value.GetDim() < limited_.GetDim() ? value.GetDim() : limited_.GetDim();
    for (int32_t i = 0; i < n; ++i) {
        const double v = value.At(i);
        if ((v < 0 && limited_.At(i) <= 0.1) || (v > 100 && limited_.At(i) >= 99.9))
            limited_[i] = v;
    }
    HLColorLutTrafo::SetNodeByIndex(node, limited_);
}
