// The areas that hand rows to the engine's load-time table. Only the top of the engine knows
// them all; the core's table asks for this list at load, and builds the rows by their numbers.
#include "HLCore/HLStatics.h"

extern const HLStaticsArea kHLIOStatics;
extern const HLStaticsArea kHLToolsStatics;
extern const HLStaticsArea kHLMathStatics;
extern const HLStaticsArea kHLMeasCoStatics;
extern const HLStaticsArea kHLICCStatics;
extern const HLStaticsArea kHLUtilitiesStatics;
extern const HLStaticsArea kHLPDFStatics;
extern const HLStaticsArea kHLProfilerStatics;
extern const HLStaticsArea kHLPixMapStatics;

namespace {

constinit const HLStaticsArea* const kEngineAreas[] = {
    &kHLCoreStatics, &kHLIOStatics, &kHLToolsStatics, &kHLMathStatics, &kHLMeasCoStatics, &kHLICCStatics, &kHLUtilitiesStatics, &kHLPDFStatics,
    &kHLProfilerStatics, &kHLPixMapStatics,
};

}  // namespace

const HLStaticsArea* const* HLEngineStaticsAreas(int32_t& count)
{
    count = static_cast<int32_t>(sizeof kEngineAreas / sizeof kEngineAreas[0]);
    return kEngineAreas;
}
