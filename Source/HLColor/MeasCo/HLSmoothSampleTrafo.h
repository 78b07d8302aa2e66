// The sample model refitted on a regular chart, which smooths it; it lives with the charts it
// samples on.
#pragma once
#include "HLMath/HLMatrix.h"

class HLTrafo;

// A smoothed model: fitted to the samples (those whose destination begins with a negative value
// left out), sampled on the regular chart "RGB-756" in the source type and fitted again.
HLTrafo* HLMakeSmoothSampleTrafo(const HLMatrix& source, const HLMatrix& destination);
