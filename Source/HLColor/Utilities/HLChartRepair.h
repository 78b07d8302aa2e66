// Repairs of a printed chart's measured colours before a device model is fitted to them. Both
// take device values and measured colours of the same samples and return new measured colours.
#pragma once
#include "HLMath/HLMatrix.h"

class HLProgress;

// Single-channel ramps (RGB data as CMY ramps): repeats of a step are averaged with the
// neighbouring steps (trimmed mean), and on ramps of at most 256 patches measurements that run
// against the device order are exchanged. The result keeps the measurements' size and type.
HLMatrix HLCorrectChannelRamps(const HLMatrix& device, const HLMatrix& measured);
// When any sample lies outside L* 0 .. paper L* + 0.5, every sample becomes the Lab prediction of
// a sample model whose device corners are held to that range; otherwise the measurements come
// back unchanged in their own type. The progress reaches only the refit.
HLMatrix HLAdjustDataToPaperWhite(const HLMatrix& device, const HLMatrix& measured, HLProgress* progress);
