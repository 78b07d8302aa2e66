// The colour-list profile types' steps that can be checked on their own: the spot-colour
// optimiser of "NamedColors" set up from the options, and the targets of "OptimizeColors"
// carried from the destination's medium to the measured paper.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLICCProfile;
class SpotColorOptimizer;
class StrandProfiler;

// The optimiser over the reference for the intent, with the method of "OOGMethod", the
// tolerances "ClipAbsTolerance" and "ClipRelTolerance" (defaults stored) and "MaxChannels",
// where more than three channels mean no limit.
void StrandSetUpColorListOptimizer(StrandProfiler& profiler, SpotColorOptimizer& optimizer, HLICCProfile* reference,
                                   int32_t intent);

// The targets (one colour per column) unchanged for the absolute colorimetric intents 3 and 18;
// for any other intent moved by the intent's XYZ rendering from the destination black and white
// to the destination black and the paper white, in the targets' colour type.
HLMatrix StrandPaperRelativeTargets(const HLMatrix& targets, int32_t intent, const HLVector& dstBlack,
                                    const HLVector& dstWhite, const HLVector& paperWhite);
