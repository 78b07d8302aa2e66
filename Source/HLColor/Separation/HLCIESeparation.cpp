#include "HLColor/Separation/HLCIESeparation.h"

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"

HLCIESeparation::HLCIESeparation(int32_t type) : type_(type >= 1 && type <= 3 ? type : 2) {}
HLCIESeparation::~HLCIESeparation() = default;

HLColorType HLCIESeparation::GetSrcType() const
{
    return HLColorTypes::kLab;
}

HLColorType HLCIESeparation::GetDstType(HLColorType) const
{
    return printer_.IsValid() ? printer_.GetPtr()->GetSrcType() : 0;
}

HLVector HLCIESeparation::DoTrafo(const HLVector&)
{
    HLRaise(UndefProc, nullptr, kSource, 120);
}

void HLCIESeparation::SetTrafo(HLTrafo* printer)
{
    printer_.Set(printer);
}
