#include "HLColor/Utilities/HLSmoothing.h"

#include "HLCore/HLError.h"

HLSmoothing::HLSmoothing(int32_t method) : method_(method) {}

HLMatrix HLSmoothing::Smooth(const HLMatrix&, const HLMatrix&, HLProgress*) const
{
    HLRaise(UndefProc, nullptr, "HLSmoothing", 1);
}
