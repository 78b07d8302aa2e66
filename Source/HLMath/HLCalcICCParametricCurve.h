// The parametric tone curves of ICC profiles (parametricCurveType, function types 0-4).
#pragma once
#include <cstdint>

#include "HLMath/HLVector.h"

// The curve of the function type at x in 0..1, parameters in the ICC order g, a, b, c, d, e, f.
// Only the leading parameters the type needs are read; the result is clamped to 0..1.
double HLEvalICCParametricCurve(uint32_t type, const HLVector& parameters, double x);
