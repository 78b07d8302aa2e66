// Measures of what a device reproduces, taken through its transform.
#pragma once

#include "HLMath/HLVector.h"

class HLTrafo;

// The volume in cubic Lab units of what the transform reaches from its cube (the device cube,
// or the Lab box for a CIE input): the tetrahedra between the image of the cube's grey centre and
// the two triangles of every cell of a steps x steps grid on each face (steps <= 1: 9). A null
// transform gives 0.
double HLCalcGamutVolume(HLTrafo* trafo, int32_t steps);
// Half the summed cross products of consecutive Lab images of a full and a half-strength HSV hue
// ramp of count colours each (count < 3: 54). A null transform gives 0.
double HLCalcGamutArea(HLTrafo* trafo, int32_t count);
