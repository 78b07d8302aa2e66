// Measures of what a device reproduces, taken through its transform.
#pragma once

#include "HLMath/HLVector.h"

class HLTrafo;

// How far along start + h direction the transform's output stays inside the range its outputs
// span: h for the last point inside, found by doubling and then twenty bisection steps, with
// point and value the last probe and its output. A tolerance of 0 or below is 1/255 of the range.
double HLFindLineClipping(HLTrafo* trafo, const HLVector& start, const HLVector& direction, HLVector& point,
                          HLVector& value, double tolerance);
