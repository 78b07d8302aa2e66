// Error functions for the minimiser tests: residuals target - matrix x params, with every
// evaluated point recorded.
#pragma once
#include <vector>

#include "HLMath/HLMathTestSupport.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLMinimize.h"
#include "HLMath/HLVector.h"

class RecordingLinearError : public HLErrorFunc
{
public:
    RecordingLinearError(const HLMatrix& matrix, const HLVector& target) : matrix_(matrix), target_(target) {}

    double Calc(HLVector& residuals, HLVector& params) override
    {
        points.push_back(params);
        residuals = target_ - matrix_ * params;
        return residuals.Norm();
    }

    std::vector<HLVector> points;

private:
    HLMatrix matrix_;
    HLVector target_;
};

