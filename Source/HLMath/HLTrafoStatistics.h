// Measures of a transform rather than applications of it: difference quotients at a point, where
// the images of a straight ramp land between the images of its end points, and statistics of the
// Euclidean distance between two transforms, or between a transform and target data, over a data
// set, a straight segment or random points of a box. Data matrices hold one sample per column.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLVector.h"

class HLTrafo;

// One row per output channel, one column per input channel. Inputs are taken to lie in 0 .. 1:
// a channel above 1 - h is stepped backwards so that the step stays inside.
HLMatrix TrafoDerivativeMatrix(HLTrafo& trafo, double h, const HLVector& x);
// n values: for the i-th of n evenly spaced ramp points from a to b, the distance of its image
// to the image of a over the sum of its distances to both end images (0 where both are 0). A
// single point is the start point.
HLVector TrafoRampCurve(HLTrafo& trafo, const HLVector& a, const HLVector& b, int32_t n);
// The distance between both transforms' images of each column, in column order.
HLStatistic TrafoDifferenceStatistic(HLTrafo& first, HLTrafo& second, const HLMatrix& data);
// The distance between the image of each source column and the target column of the same index.
HLStatistic TrafoErrorStatistic(HLTrafo& trafo, const HLMatrix& source, const HLMatrix& target);
// The difference statistic over count evenly spaced points from a to b (one point: a).
HLStatistic TrafoDifferenceOnSegment(HLTrafo& first, HLTrafo& second, const HLVector& a, const HLVector& b,
                                     int32_t count);
// The difference statistic over count points of the box spanned by a and b, drawn from the
// engine's shared generator (so repeated calls give other points; not for concurrent use). The
// points have first's source dimension (a's, when first takes any number).
HLStatistic TrafoDifferenceRandom(HLTrafo& first, HLTrafo& second, const HLVector& a, const HLVector& b,
                                  int32_t count);
