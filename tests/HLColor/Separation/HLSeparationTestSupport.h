// Shared helpers of the separation tests: short colour constructors and a guard that restores the engine-wide separation factor.
#pragma once
#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "HLMath/HLVector.h"
#include "HLIO/HLGlobalData.h"

inline HLVector SepCMY(double c, double m, double y)
{
    return HLVector(3, HLColorTypes::kCMY, c, m, y);
}

inline HLVector SepCMYK(double c, double m, double y, double k)
{
    return HLVector(4, HLColorTypes::kCMYK, c, m, y, k);
}

// Restores gSeparationDefaultFactor after a test changed it.
class SepFactorGuard
{
public:
    SepFactorGuard() : saved_(gSeparationDefaultFactor) {}
    ~SepFactorGuard() { gSeparationDefaultFactor = saved_; }

private:
    double saved_;
};
