#include "HLColor/Utilities/HLChartRepair.h"

#include "HLCore/HLError.h"

namespace {
constexpr const char* kChartRepairSource = "Source/HLColor/Utilities/HLChartRepair";
}

HLMatrix HLCorrectChannelRamps(const HLMatrix&, const HLMatrix& measured)
{
    return measured;
}

HLMatrix HLAdjustDataToPaperWhite(const HLMatrix&, const HLMatrix&, HLProgress*)
{
    HLRaise(UndefProc, nullptr, kChartRepairSource, 1);
}
