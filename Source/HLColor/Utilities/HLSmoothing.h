// Smoothing of measured colours over their device values: each measurement is pulled towards
// what its neighbours and a fitted model predict. Method 0 (and -1) interpolates the samples with
// Gaussian weights, method 1 predicts every sample from the others, method 2 moves a sample by
// the difference between its residual against a device model and its neighbours' residuals, and
// method 3 replaces every sample by the device model's prediction.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLProgress;

// The mean of the columns, each weighted by 1 / (1 + its length); ArgErr without columns.
HLVector WeightedMean(const HLMatrix& columns);

class HLSmoothing
{
public:
    static constexpr const char* kSource = "HLSmoothing";

    // Which device model methods 2 and 3 fitted: the sample transform (grid 0) or the fast ink
    // model with its grid size, and the source channel count.
    struct ModelRecord {
        bool sampleTrafo;
        int32_t channels;
        int32_t grid;
    };
    using ModelObserver = void (*)(const ModelRecord&);
    // A process-wide observer for tests; null removes it.
    static void SetModelObserver(ModelObserver observer);

    explicit HLSmoothing(int32_t method);

    void SetMethod(int32_t method) { method_ = method; }
    void SetSmoothFactor(double factor) { smoothFactor_ = factor; }
    void SetMaxDeviation(double deviation) { maxDeviation_ = deviation; }
    int32_t GetMethod() const { return method_; }

    // The smoothed measurements (dst, one sample per column) over the device values (src);
    // ArgErr for a method other than -1 .. 3, PtrInvalid when no device model can be built.
    HLMatrix Smooth(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;

private:
    HLMatrix SmoothInterpolated(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;
    HLMatrix SmoothLeaveOneOut(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;
    HLMatrix SmoothResiduals(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;
    HLMatrix SmoothByModel(const HLMatrix& dst, const HLMatrix& src, HLProgress* progress) const;
    // The move from d to c shortened to the largest deviation.
    void Clamp(const HLVector& d, HLVector& c) const;

    int32_t method_;
    double smoothFactor_ = 0.0;
    double maxDeviation_ = 1000000.0;
};
