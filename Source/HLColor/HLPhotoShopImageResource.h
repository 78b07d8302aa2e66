// Photoshop side information: the colour record (a colour-space id and four 16-bit values) that
// channel display settings and swatch files carry, with its conversions to and from colours.
#pragma once
#include <cstdint>

#include "HLMath/HLVector.h"

// Colour-space ids 0 RGB, 1 HSB, 2 CMYK (inverted: 0 is full ink), 7 Lab (L x 100 unsigned,
// a x 100 and b x 100 signed), 8 grey (x 100 in the first value). Values a space does not use are 0.
struct HLPSColor
{
    uint16_t space = 0;
    uint16_t values[4] = {0, 0, 0, 0};
};

// Any other id gives an empty colour of type 0.
HLVector HLPSColorToVector(const HLPSColor& record);
// 'CMYK', 'GRAY', 'HSV ', 'Lab ' and 'RGB ' directly; any other colour goes through 'CMYK'.
void HLVectorToPSColor(HLPSColor& record, const HLVector& color);
