// The IO's row of the load-time table: the location of the global settings file.
#include "HLCore/HLStatics.h"
#include "HLIO/HLFileSpec.h"

// Row 9: the location of the global settings file.
constinit HLNoDestroy<HLFileSpec> gHLGlobalDataFileSpec;

namespace {

constinit const HLStaticsRow kIORows[] = {
    {9, [] {}, [] { gHLGlobalDataFileSpec.value = HLFileSpec(); }},
};

}  // namespace

extern const HLStaticsArea kHLIOStatics;
constinit const HLStaticsArea kHLIOStatics = {kIORows, static_cast<int32_t>(sizeof kIORows / sizeof kIORows[0]), nullptr};
