// The pixel maps' part of the load-time table: no rows of their own, only the built-in image
// class, the Photoshop documents, registered by name like the classes of plug-in libraries.
#include "HLCore/HLStatics.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLTools/HLModuleMgr.h"

namespace {

void ConnectPixMaps()
{
    HLRegisterPixMapPSD(HLAddBuiltInModule);
}

}  // namespace

extern const HLStaticsArea kHLPixMapStatics;
constinit const HLStaticsArea kHLPixMapStatics = {nullptr, 0, ConnectPixMaps};
