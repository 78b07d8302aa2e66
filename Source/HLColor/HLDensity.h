// Status densities: the cyan, magenta, yellow and visual densities ("DENS") of a 36-band
// reflectance under the engine-wide density standard, with the ISO status response tables.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The density standards; any other code computes with Status E and is named "Unknown".
enum HLDensityStandard : int32_t {
    kHLStatusA = 0,
    kHLStatusE = 1,
    kHLStatusI = 2,
    kHLStatusT = 3,
    kHLStatusM = 4,
    kHLMaximumDensity = 5,
};

// The current standard is the tuning variable gDensityMode itself, read and written without a
// lock: the engine changes it only from its settings and options.
int32_t HLGetDensityStandard();
void HLSetDensityStandard(int32_t code);
const char* HLDensityStandardName(int32_t code);

// The densities under the current standard, read once per call.
HLVector HLReflectanceToDENS(const HLVector& reflectance);

// 4 x 36 "DENS" response tables: rows red (cyan density), green (magenta), blue (yellow), visual.
HLMatrix HLStatusAResponse();
HLMatrix HLStatusEResponse();
HLMatrix HLStatusIResponse();
HLMatrix HLStatusTResponse();
HLMatrix HLStatusMResponse();
