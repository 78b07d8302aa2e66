// Spectra bent until their colour matches a colorimetric target.
#pragma once
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLProgress;

// When the colour has values and is not spectral while the reference is: the reference, as an
// emission spectrum, bent by the shared spectrum finder until its XYZ is the colour's, returned
// in the reference's type. Otherwise a copy of the colour.
HLVector HLAdjustSpectrumToColor(const HLVector& reference, const HLVector& color);
// The same from the reference column whose Lab is nearest to the colour's.
HLVector HLAdjustSpectrumToNearest(const HLMatrix& references, const HLVector& color);
// Column i of the spectra bent to colour i, in the spectra's type; progress (may be null) hears
// of the share done at most every 200 ms. Fewer colours than spectra raise IndexError.
HLMatrix HLAdjustSpectraToColors(const HLMatrix& spectra, const HLMatrix& colors, HLProgress* progress);
