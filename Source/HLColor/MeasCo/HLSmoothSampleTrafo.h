// The sample model refitted on a regular chart, which smooths it, and the predictions it makes
// for the special patches a measurement marks; it lives with the charts it samples on.
#pragma once
#include "HLMath/HLMatrix.h"

class HLTrafo;

// A smoothed model: fitted to the samples (those whose destination begins with a negative value
// left out), sampled on the regular chart "RGB-756" in the source type and fitted again.
HLTrafo* HLMakeSmoothSampleTrafo(const HLMatrix& source, const HLMatrix& destination);

// Measurements whose first value is -2, -3 or -4 (rounded towards zero from half a unit below)
// mark special patches instead of colours. A square chart (k x k patches) is first turned into
// the layout that matches the measurements best. An empty reference receives the device values
// of every patch marked -2, else of the one marked -3 with the most ink, else the average of
// those marked -4; the smoothed model of the chart then predicts the reference's colours.
// Without any reference the predictions stay empty.
void HLPredictMarkedSamples(const HLMatrix& measured, const HLMatrix& device, HLMatrix& predicted,
                            HLMatrix& reference);
