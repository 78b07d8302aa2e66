// The exception flags a device link's build reads, the split of the optimisation flags, and the
// two searches of the build: the shadow compensation and the automatic bypass-black level.
#pragma once
#include <cstdint>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorExceptions.h"

class HLCompensateTACSetRefColorTrafo;
class HLInvColorTrafo;
class HLProgress;
class HLTrafo;

namespace HLDeviceLinkFlags {
using namespace HLExceptionFlags;
// The optimisation flags that move into the optimisation exception.
constexpr int32_t kOptimisationMask = 0x0FF8FBF1;
// The optimisation flags of the final table's exception for an RGB source.
constexpr int32_t kFinalMaskRGB = 0x03F8FBF1;
// What keeping the tone-value increase leaves of the optimisation part: without "PurePrimaries",
// "PureC", "PureM", "PureY" and the four upper flags. The number once written for it, 0x0FF8FFDF,
// kept the three single primaries, which the tone-value exception would then fight.
constexpr int32_t kPreserveTVIMask = 0x0F88FFDF;
}  // namespace HLDeviceLinkFlags

// The part of the optimisation flags the optimisation exception takes.
int32_t HLDeviceLinkOptimisationPart(int32_t optimisationFlags);
// The compensation amount (0, 10, ..., 90) with the smallest inversion error for the CMY black;
// a later amount wins only when it lowers the error by more than 1.0. Nothing without tac.
void HLOptimizeShadowCompensation(HLTrafo* chain, HLInvColorTrafo* inverse, HLCompensateTACSetRefColorTrafo* tac);
// The lowest black level the pre- and post-processing may bypass without a visible change.
double HLCalcAutoBypassBlack(HLTrafo* chain, HLTrafo* dstModel, int32_t method, HLRenderingIntent intent);
// The chain sampled on the test colours of its source type; null when no test-chart generator
// is connected (the chain then stays unsampled).
HLTrafo* HLSampleChainFromTestColors(HLTrafo* chain, HLProgress* progress);
