// Spectra bent until their colour matches a colorimetric target.
#pragma once
#include "HLMath/HLVector.h"

// When the colour has values and is not spectral while the reference is: the reference, as an
// emission spectrum, bent by the shared spectrum finder until its XYZ is the colour's, returned
// in the reference's type. Otherwise a copy of the colour.
HLVector HLAdjustSpectrumToColor(const HLVector& reference, const HLVector& color);
