// Families of functions of one variable, f_i(x) for i = 0, 1, 2, ...: the building blocks of the
// function-set basis of the least-squares transform.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"

class HL1DFunctionSet : public HLObject
{
public:
    virtual double Calc(int32_t index, double x) = 0;
};

// x^(i b + a).
class HLGammaFunctions : public HL1DFunctionSet
{
public:
    HLGammaFunctions(double offset, double step) : offset_(offset), step_(step) {}
    double Calc(int32_t index, double x) override;

private:
    double offset_;
    double step_;
};

// The Bernstein polynomials of a degree (at most 30: UndefProc beyond).
class HLBernsteinFunctions : public HL1DFunctionSet
{
public:
    explicit HLBernsteinFunctions(int32_t degree) : degree_(degree) {}
    double Calc(int32_t index, double x) override;

private:
    int32_t degree_;
};

// x^i by repeated multiplication; i <= 0 gives 1.
class HLPowerFunctions : public HL1DFunctionSet
{
public:
    double Calc(int32_t index, double x) override;
};

// 0.5, x, then S-curves through (0.5, 0.5): 0.5 (2x)^i below the middle, mirrored above, 0 and 1
// outside 0..1.
class HLSymmetricPowerFunctions : public HL1DFunctionSet
{
public:
    double Calc(int32_t index, double x) override;
};

// 1, sin x, cos x, sin 2x, cos 2x, ...
class HLFourierFunctions : public HL1DFunctionSet
{
public:
    double Calc(int32_t index, double x) override;
};
