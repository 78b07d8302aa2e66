// Device values corrected from measurements of a print: a sample whose measured colour misses
// its target has the model's prediction shifted by the measured deviation and its device value
// searched again at the shifted colour, keeping its black ratio. The link optimiser builds on it:
// the link's output values are refined and a scattered correction maps old onto new values.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafo.h"

class HLProgress;

class HLDeviceValueRefiner
{
public:
    // A negative method leaves the inverse's own colour difference.
    HLDeviceValueRefiner(int32_t method, double limit) : method_(method), limit_(limit) {}

    void SetMethod(int32_t method) { method_ = method; }
    void SetLimit(double limit) { limit_ = limit; }
    int32_t GetMethod() const { return method_; }
    double GetLimit() const { return limit_; }

    // The device values F refined so that the forward model's prediction moves by the measured
    // deviation of G from the targets E (one colour per column of F, any CIE type). With
    // corrected, it receives the corrected targets in 'Lab '. No model: ArgErr.
    HLMatrix Refine(HLTrafo* model, const HLMatrix& device, const HLMatrix& measured, const HLMatrix& targets,
                    HLMatrix* corrected, HLProgress* progress) const;

private:
    int32_t method_;
    double limit_;
};

class HLDeviceLinkOptimizer
{
public:
    static constexpr const char* kSource = "Source/HLColor/Separation/HLDeviceLinkOptimizer";

    HLDeviceLinkOptimizer(int32_t method, double limit) : refiner_(method, limit) {}

    // [link, correction of the link's output, limit to the output type's range] from the link's
    // input values S printed and measured as M against the targets T, with the destination
    // model as forward transform (one reference for the caller). Link or model null: ArgErr.
    HLTrafo* Optimize(HLTrafo* link, HLTrafo* model, const HLMatrix& input, const HLMatrix& measured,
                      const HLMatrix& targets, HLProgress* progress) const;
    // [S1 → S2 as a sample transform, correction of S2 from its measurements M3 against T].
    // Model null: ArgErr.
    HLTrafo* CorrectFromMeasurements(HLTrafo* model, const HLMatrix& first, const HLMatrix& second,
                                     const HLMatrix& measured, const HLMatrix& targets, HLProgress* progress) const;

    const HLDeviceValueRefiner& GetRefiner() const { return refiner_; }

private:
    HLDeviceValueRefiner refiner_;
};

// The scattered correction taking each column of old onto the same column of refined, identity
// between them (one reference for the caller).
HLTrafo* HLMakeDeviceValueCorrection(const HLMatrix& old, const HLMatrix& refined);
