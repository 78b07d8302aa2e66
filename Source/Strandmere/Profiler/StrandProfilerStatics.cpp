// The profiler's part of the engine's load: it has no rows of its own, only the services it
// connects to the areas below it.
#include "HLColor/ICC/HLICCBuiltInProfiles.h"
#include "HLCore/HLStatics.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "Strandmere/Profiler/HLDefaultProfiles.h"

namespace {

void ConnectProfiler()
{
    HLConnectBuiltInProfiles(HLGetDefaultProfile);
    PDFConnectGrayProfileConversion(HLMakeGrayProfile);
}

}  // namespace

extern const HLStaticsArea kHLProfilerStatics;
constinit const HLStaticsArea kHLProfilerStatics = {nullptr, 0, ConnectProfiler};
