// Repairs of a printed chart's measured colours before a device model is fitted to them. Both
// take device values and measured colours of the same samples and return new measured colours.
#pragma once
#include "HLMath/HLMatrix.h"

class HLProgress;

// Single-channel ramps whose measurements run against the device values are put back in order;
// the repair itself comes with the chart preparation, until then the measurements pass unchanged.
HLMatrix HLCorrectChannelRamps(const HLMatrix& device, const HLMatrix& measured);
// Measurements lighter than the paper are refitted to it (not available yet: UndefProc).
HLMatrix HLAdjustDataToPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);
