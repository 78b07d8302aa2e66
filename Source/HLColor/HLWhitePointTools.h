// Helpers around white points and sets of colours measured against them: primaries scaled so
// that they add up to a white, the white and the black of a set of measurements, the spectral
// mixing weight of two colours that best matches a target, and the fitted curve of the standard
// display function.
#pragma once
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLColorDifference;

// Each primary, in XYZ, scaled so that the three sum to the white; written back in its own type.
void HLScalePrimariesToWhite(HLVector& p1, HLVector& p2, HLVector& p3, const HLVector& white);
// The 3 x 3 matrix whose columns are the three primaries.
HLMatrix HLPrimariesMatrix(const HLVector& p1, const HLVector& p2, const HLVector& p3);
// The same with one factor per XYZ component (the white's component where the sum is 0).
void HLScalePrimariesToWhitePerChannel(HLVector& p1, HLVector& p2, HLVector& p3, const HLVector& white);
// The white is the column of largest X + Y + Z, the black the one of smallest L* + C*/2 relative
// to that white (the first of equal ones); both are copied in the samples' own type.
void HLFindWhiteAndBlack(const HLMatrix& samples, HLVector& black, HLVector& white);
// Tries spectral mixes of c1 with c2 at weights 0.99 down to 0.51 and 1.01 up to 1.49, each way
// until the error doubles; returns the best weight (1 for c1 itself) and writes its mix to best.
double HLFindBestMixWeight(const HLVector& target, const HLVector& c1, const HLVector& c2, HLVector& best,
                           const HLColorDifference& difference);
// The luminance in cd/m^2 of the grayscale standard display function at JND index x; 0 below 1.
double HLEvalLogRationalCurve(double x);
