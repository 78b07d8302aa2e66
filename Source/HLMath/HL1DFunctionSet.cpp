/*
 * Evaluates one member of a function family at x, each class holding at most the constants of its
 * family.
 */
#include "HLMath/HL1DFunctionSet.h"

#include <cmath>

#include "HLMath/HLMathTools.h"

double HLGammaFunctions::Calc(int32_t index, double x)
{
    return std::pow(x, index * step_ + offset_);
}

double HLBernsteinFunctions::Calc(int32_t index, double x)
{
    return Bernstein(degree_, index, x);
}

double HLPowerFunctions::Calc(int32_t index, double x)
{
    double y = 1.0;
    for (int32_t i = 0; i < index; ++i)
        y *= x;
    return y;
}

double HLSymmetricPowerFunctions::Calc(int32_t index, double x)
{
    if (index == 0)
        return 0.5;
    if (index == 1)
        return x;
    if (x < 0)
        return 0;
    if (x > 1)
        return 1;
    // Mirrors the lower half: for index 2 and x 0.75 this is 1 - 0.5 * 0.5^2 = 0.875. As 1 - x is
    // below 0.5, the recursion goes one level deep.
    if (x > 0.5)
        return 1 - Calc(index, 1 - x);
    return 0.5 * std::pow(2 * x, index);
}

double HLFourierFunctions::Calc(int32_t index, double x)
{
    if (index == 0)
        return 1;
    // Index 3 gives sin 2x and index 4 gives cos 2x.
    if (index % 2)
        return std::sin(x * (index + 1) / 2);
    return std::cos(x * index / 2);
}
