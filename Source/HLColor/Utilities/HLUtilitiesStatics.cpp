// The colour utilities' part of the load-time table: no rows of their own, only the chart
// repairs that the measurement-correction tools below them call.
#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLColor/Utilities/HLChartRepair.h"
#include "HLCore/HLStatics.h"

namespace {

void ConnectUtilities()
{
    HLConnectMeasCoRepairs({HLCorrectChannelRamps});
}

}  // namespace

extern const HLStaticsArea kHLUtilitiesStatics;
constinit const HLStaticsArea kHLUtilitiesStatics = {nullptr, 0, ConnectUtilities};
