// Mixing of two colours as reflectance spectra, the way two inks or papers combine in a tint.
#pragma once
#include "HLMath/HLVector.h"

// Both colours as "refl"; w = 1 gives the first, w = 0 the second, otherwise per band
// (w r1^(1/n) + (1 - w) r2^(1/n))^n with signed powers and negative sums raised to 0.
HLVector HLMixSpectra(const HLVector& color1, const HLVector& color2, double w, double n);
