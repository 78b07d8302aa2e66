// Smoothing of measured colours over their device values: each measurement is pulled towards
// what its neighbours and a fitted model predict.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"

class HLProgress;

class HLSmoothing
{
public:
    explicit HLSmoothing(int32_t method);

    // The smoothed measurements (dst, one sample per column) over the device values (src); the
    // methods come with the chart preparation, until then UndefProc.
    HLMatrix Smooth(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;
    int32_t GetMethod() const { return method_; }

private:
    int32_t method_;
    double smoothFactor_ = 0.0;
    double maxDeviation_ = 1000000.0;
};
