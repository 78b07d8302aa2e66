// The pixel maps' part of the load-time table: no rows of their own, only the connection of the
// chart files, which write charts as images through the pixel maps, and the built-in image class,
// the Photoshop documents and TIFF images, registered by name like the classes of plug-in libraries.
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLStatics.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLPixMap/HLPixMapTiff.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTools/HLModuleMgr.h"

namespace {

void ConnectPixMaps()
{
    HLConnectChartImages(HLPixMapWriteChartImage);
    HLRegisterPixMapPSD(HLAddBuiltInModule);
    HLRegisterPixMapTiff(HLAddBuiltInModule);
}

}  // namespace

extern const HLStaticsArea kHLPixMapStatics;
constinit const HLStaticsArea kHLPixMapStatics = {nullptr, 0, ConnectPixMaps};
