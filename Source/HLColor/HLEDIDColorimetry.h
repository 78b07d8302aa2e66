// Primaries of a display from the chromaticities of its EDID or any other source.
#pragma once

#include "HLMath/HLVector.h"
#include "HLSystem/HLEDID.h"

// Yxy primaries whose luminances sum to 100 and whose mixture has the white chromaticity; a
// singular set of chromaticities raises the matrix inverse's error.
void HLPrimariesFromChromaticities(HLVector& red, HLVector& green, HLVector& blue, double redX, double redY,
                                   double greenX, double greenY, double blueX, double blueY, double whiteX,
                                   double whiteY);
// The EDID's chromaticities as Yxy primaries, white (Y 100) and black (Y 0 at the white point).
void HLEDIDGetColorimetry(const HLEDIDBlock& block, HLVector& red, HLVector& green, HLVector& blue,
                          HLVector& white, HLVector& black);
