// Shaping and smoothing of one-dimensional sampled curves (ink and channel curves).
#pragma once
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// A copy whose first maximum becomes the target; the other values move by a triangular share of
// the same difference, so both ends stay unless the peak is there.
HLVector RaisePeak(const HLVector& curve, double target);

// Interval for a value placed between b and c of a curve a, b, c, d with spread e; with first
// set it is written, otherwise intersected with the incoming bounds.
void MiddleValueBounds(double a, double b, double c, double d, double e, bool first, double& low, double& high);
void MiddleValueBoundsVectors(HLVector& low, HLVector& high, const HLVector& a, const HLVector& b,
                              const HLVector& c, const HLVector& d, const HLVector& e);
double ClampMiddleValue(double a, double b, double x, double c, double d, double e);

// The smallest and largest of five predictions for a value between b and c.
void PredictionBounds(double a, double b, double c, double d, bool first, double& low, double& high);
double ClampBetweenPredictions(double a, double b, double x, double c, double d);

// Removes oscillation by clamping each sample between its neighbours' predictions, at window
// widths from one more than the number of direction changes down to 1.
HLVector SmoothCurve(const HLVector& curve);
HLMatrix SmoothRows(const HLMatrix& matrix);
