// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs that the measurement-correction tools below them call.
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLColor/Utilities/HLSmoothing.h"
#include "HLCore/HLStatics.h"

namespace {

HLMatrix SmoothMeasurements(int32_t method, const HLMatrix& measured, const HLMatrix& device, HLProgress* progress)
{
    return HLSmoothing(method).Smooth(measured, device, progress);
}

void ConnectUtilities()
{
    HLConnectMeasCoRepairs({HLCorrectChannelRamps, SmoothMeasurements});
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
