// A point interpolation over the 2^n corners of the device cube: the destination points are the
// values at the corners in grid order (HLGenerateGridChart with two steps, the first channel
// varying slowest), and an input is weighed by the pyramid corner weights of its position in the
// normalised cube.
#pragma once
#include "HLMath/HLPointInterpolation.h"

class HLHyperSquareTrafoPointInterpolation : public HLPointInterpolation
{
public:
    HLHyperSquareTrafoPointInterpolation() = default;

    // The 2^n corner weights of the colour, converted to the normalised type of its channel
    // count and limited to the unit cube; DimMismatch when the points are not 2^n corners.
    HLVector GetWeights(const HLVector& color) const;
    void ComputeWeights(HLVector& weights, const HLVector& input, int32_t& cell) override;
};
