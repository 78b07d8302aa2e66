// Signed tone-value changes in percent: how two changes combine into one and how one total
// change splits into two weighted parts.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// Two changes of the same sign combine multiplicatively (10 and 10 give 19, -10 and -10 give
// -19); changes of opposite signs offset each other. Values beyond 100 are scaled into range
// first and the result scaled back.
double HLCombinePercentChange(double a, double b);
// Every channel of u combined with the same channel of v (converted to u's type) as above: the
// tone values of two overprinted colours. RGB is combined as 'CMY ' and converted back.
HLVector HLCombinePercentChanges(const HLVector& u, const HLVector& v);

// Splits the total into a part of weight b and a part of weight c whose combination gives the
// total again (for non-negative values); no real split gives both parts 0.
void HLSplitPercentChange(double total, double b, double c, double& partB, double& partC);


// Which hue sector of three primaries q lies in, on the a*b* plane around their mean: 0 between
// p2 and p3 (opposite p1), 1 between p1 and p3, 2 between p1 and p2.
int32_t HLHueSector(const HLVector& p1, const HLVector& p2, const HLVector& p3, const HLVector& q);
// The same with the measured primaries of the first three channels of the data (the patches
// nearest to each channel's full strength).
int32_t HLHueSectorOfColor(const HLMatrix& device, const HLMatrix& measured, const HLVector& q);
// The colour moved away from the middle of its type's range by the distance (its largest channel
// step; from white when the colour is the middle), held within the range.
HLVector HLPushFromCenter(const HLVector& color, double distance);

class HLTrafo;
// The per-channel gammas of an RGB transform's greys (XYZ relative between its black and white),
// 2 for a transform whose white is not above its black.
HLVector HLEstimateModelGamma(HLTrafo* trafo);
// The same from measured greys of RGB data.
HLVector HLEstimateDataGamma(const HLMatrix& device, const HLMatrix& measured);
// Widens a plot range so that its ends fall on steps of 5 or 10 around the values; the length of
// the values is returned.
int32_t HLRoundAxisRange(const HLVector& values, double& low, double& high);

// The patches of one channel's tone ramp (every other channel within 0.01 of 0, so the paper
// belongs to every ramp), ordered by the channel value ascending with equal values in patch
// order; with unique only the first patch of each value.
HLArray<int32_t> HLFindChannelRamp(const HLMatrix& data, int32_t channel, bool unique);

// The patches whose projection onto the segment from a to b falls within it and lies within
// 0.01 of the patch, in patch order; none when a and b coincide. DimMismatch when the patches,
// a and b do not have one channel count.
HLArray<int32_t> HLPatchesOnSegment(const HLMatrix& data, const HLVector& a, const HLVector& b);
// Where the patches on the segment from a to b lie along it, in device values (row 0, sorted
// ascending) and in measured colours (row 1): 0 at the patch nearest a, 1 at the one nearest b.
// Empty when no patch lies within 0.01 of a or of b, or one patch is nearest both; a patch at
// distance 0 from both ends gives 0.
HLMatrix HLSegmentPositions(const HLMatrix& device, const HLMatrix& measured, const HLVector& a, const HLVector& b);
