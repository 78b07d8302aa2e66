// The pixel maps' built-in module: the Photoshop document class, created by name like the
// image classes of plug-in libraries.
#include "HLCore/HLStatics.h"
#include "HLPixMap/HLPixMapPSD.h"
#include "HLTools/HLModuleMgr.h"

namespace {

void ConnectPixMaps()
{
    HLRegisterPixMapPSD(HLAddBuiltInModule);
}

}  // namespace

extern const HLStaticsArea kHLPixMapPSDStatics;
constinit const HLStaticsArea kHLPixMapPSDStatics = {nullptr, 0, ConnectPixMaps};
