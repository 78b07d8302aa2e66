// One-dimensional minimisation (downhill bracketing, then Brent's parabolic search), the line
// minimisation along a direction, and Powell's direction-set method with its minimiser form.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLSpline.h"
#include "HLMath/HLVector.h"

class HLVectorToDoubleFunc
{
public:
    virtual ~HLVectorToDoubleFunc() = default;
    virtual double Calc(const HLVector& v) = 0;
};

// function(point + t x direction); none of the three is owned.
class HLLinMin1DFunc : public HLDoubleFunc
{
public:
    HLLinMin1DFunc(HLVectorToDoubleFunc* function, const HLVector* point, const HLVector* direction)
        : function_(function), point_(point), direction_(direction)
    {
    }
    double Evaluate(double t) override;

private:
    HLVectorToDoubleFunc* function_;
    const HLVector* point_;
    const HLVector* direction_;
};

// An error function's scalar error as a vector-to-number function (not owned).
class HLMinimize2VectorFunc : public HLVectorToDoubleFunc
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLPowell";

    explicit HLMinimize2VectorFunc(HLErrorFunc* errorFunc) : errorFunc_(errorFunc) {}
    // PtrInvalid without an error function.
    double Calc(const HLVector& v) override;

private:
    HLErrorFunc* errorFunc_;
};

// Walks downhill from a through b until a, b, c bracket a minimum (f(b) below f(a) and f(c)).
void HLBracketMinimum(double& a, double& b, double& c, double& fa, double& fb, double& fc, HLDoubleFunc& function);
// The minimum inside the bracket a, b, c and its abscissa; NotFound after 100 iterations.
double HLBrentMinimize(double a, double b, double c, double tolerance, double& xmin, HLDoubleFunc& function);
// Moves the point to the minimum along the direction; the direction becomes the step taken.
void HLLineMinimize(HLVector& point, HLVector& direction, double& fmin, HLVectorToDoubleFunc& function);
// Powell's method from the point along the columns of directions; returns the iterations done.
int32_t HLPowell(double& fmin, HLVector& point, HLMatrix& directions, HLVectorToDoubleFunc& function, double ftol,
                 int32_t maxIterations);

// Powell's method along the coordinate axes, scaled by the start step.
class HLMinimizePowell : public HLMinimize
{
public:
    double Search(HLVector& params) override;
};
