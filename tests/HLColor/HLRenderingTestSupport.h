// Shared helpers of the rendering tests: XYZ colours and two-level reflectance spectra.
#pragma once
#include "HLColor/HLColors.h"
#include "HLColor/HLToneValue.h"
#include "HLMath/HLVector.h"

inline HLVector RenderXYZ(double x, double y, double z)
{
    return HLVector(3, HLColorTypes::kXYZ, x, y, z);
}

// A reflectance of low below 560 nm and high from there on.
inline HLVector TwoLevelReflectance(double low, double high)
{
    HLVector r = HLMakeConstantSpectrum(HLColorTypes::kRefl, low);
    for (int32_t i = 18; i < 36; ++i)
        r[i] = high;
    return r;
}
