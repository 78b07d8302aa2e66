// The pixel maps' part of the load-time table: no rows of their own, only the connection of the
// chart files, which write charts as images through the pixel maps.
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLStatics.h"
#include "HLPixMap/HLPixMapTools.h"

namespace {

void ConnectPixMaps()
{
    HLConnectChartImages(HLPixMapWriteChartImage);
}

}  // namespace

extern const HLStaticsArea kHLPixMapStatics;
constinit const HLStaticsArea kHLPixMapStatics = {nullptr, 0, ConnectPixMaps};
