// Tools that inspect and edit a chart's data (device values and measurements, one patch per
// column) before a profile is computed from it.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLProgress;

// The measured black and paper white of a data set. Below two patches both come from the
// measurements alone; otherwise the black is the measurement of the patch nearest to the
// four-colour black (for more than three channels the black-only and three-colour blacks compete,
// the darkest by L* + C*/2 winning) and the white that of the patch nearest to the type's white.
void HLGetBlackAndWhitePoint(const HLMatrix& device, const HLMatrix& measured, HLVector& black, HLVector& white);

// The columns of the Lab colours nearest to cyan, magenta, yellow and black references; -1 where
// none qualifies (chromatic inks need a chroma above 15) or a column was already taken.
void HLIdentifyCMYKColors(const HLMatrix& lab, int32_t& cyan, int32_t& magenta, int32_t& yellow, int32_t& black);
// Which device channels act as cyan, magenta, yellow and black, from the measurements of the
// patches nearest to each channel's primary.
void HLIdentifyInkChannels(const HLMatrix& device, const HLMatrix& measured, int32_t& cyan, int32_t& magenta,
                           int32_t& yellow, int32_t& black);
// Keeps the patches that the smaller device type can express (the dropped channels within 0.01
// of 0, or the grey patches for "GRAY") and relabels the data; ArgErr when the types do not reduce.
void HLReduceToColorType(HLMatrix& device, HLMatrix& measured, HLColorType type);
// Drops the channels whose mask value is not 0, with every patch that uses them.
void HLRemoveChannels(HLMatrix& device, HLMatrix& measured, const HLVector& mask);

// Patches with one channel away from the first channel's minimum, patches on the border of the
// device cube, and the others.
void HLCountPatchKinds(const HLMatrix& device, int32_t& single, int32_t& border, int32_t& inner);
// Per channel, how many values fall into each of the bins over the type's range (the row's own
// range for unknown types).
HLMatrix HLChannelHistogram(const HLMatrix& device, int32_t bins);

// A patch whose device values are everywhere at least those of another should not measure
// lighter than it; the repair comes with the chart preparation (until then UndefProc).
HLMatrix HLMakeMonotonic(const HLMatrix& device, const HLMatrix& measured, int32_t mode, HLProgress* progress);
