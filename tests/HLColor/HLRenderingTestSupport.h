// Shared helpers of the rendering tests: XYZ colours, two-level reflectance spectra and their
// band-by-band comparison.
#pragma once
#include <gtest/gtest.h>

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

// Equal band counts and, band by band, values within the tolerance.
inline void ExpectSpectrumNear(const HLVector& got, const HLVector& want, double tolerance)
{
    ASSERT_EQ(got.GetDim(), want.GetDim());
    for (int32_t i = 0; i < got.GetDim(); ++i)
        EXPECT_NEAR(got.At(i), want.At(i), tolerance) << "band " << i;
}
