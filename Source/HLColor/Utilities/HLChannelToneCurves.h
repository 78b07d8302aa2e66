// The tone reproduction of each ink channel of a printed chart: per channel the single-channel
// ramp from paper to solid, with every step's nominal tone value, tone value increase (dot gain)
// and density, and two fitted curves (nominal to printed tone value, nominal to density).
#pragma once
#include <cstdint>

#include "HLColor/HLLinearization.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLChannelToneCurves
{
public:
    static constexpr const char* kSource = "Source/HLColor/Utilities/HLChannelToneCurves";

    // Recomputes every channel from a chart (one patch per column in both). A channel is kept
    // only when its ramp starts at paper and ends at the solid; RGB and CMY charts are measured
    // as CMYK after full under-colour removal. Without any kept channel the object has no curves.
    void Calculate(const HLMatrix& device, const HLMatrix& measured);
    // Six points 0, 20 .. 100 read from the channel's own tone curve (no gain at the ends) become
    // its values; the density data stay.
    void ResampleChannel(int32_t channel);
    // Stores nominal values and increases (percent) for a channel, growing the tone arrays when
    // needed, and refits that channel's tone curve only.
    void SetChannel(int32_t channel, const HLVector& nominal, const HLVector& toneValueIncrease);

    bool HasCurves() const { return !nominal_.IsEmpty(); }
    int32_t GetChannelCount() const { return nominal_.GetCount(); }
    const HLVector& GetNominalValues(int32_t channel) const { return nominal_[channel]; }
    const HLVector& GetToneValueIncreases(int32_t channel) const { return toneValueIncrease_[channel]; }
    const HLVector& GetDensities(int32_t channel) const { return density_[channel]; }
    // The printed tone value less the nominal one at a nominal percent, from the fitted curve.
    double GetToneValueIncrease(int32_t channel, double nominal) const;
    // The density at a nominal percent, from the fitted curve.
    double GetDensity(int32_t channel, double nominal) const;
    const HLCurveLinearization& GetToneCurve(int32_t channel) const { return toneCurve_[channel]; }
    const HLCurveLinearization& GetDensityCurve(int32_t channel) const { return densityCurve_[channel]; }

    // The names the correction tools use for the same accessors.
    int32_t GetCount() const { return GetChannelCount(); }
    bool HasChannels() const { return HasCurves(); }
    const HLVector& GetToneValues(int32_t channel) const { return GetNominalValues(channel); }
    const HLVector& GetMeasuredValues(int32_t channel) const { return GetToneValueIncreases(channel); }
    const HLVector& GetToneIncrease(int32_t channel) const { return GetToneValueIncreases(channel); }
    double GetTVI(int32_t channel, double nominal) const { return GetToneValueIncrease(channel, nominal); }
    double GetCorrectedTone(int32_t channel, double nominal) const { return GetDensity(channel, nominal); }

private:
    void Clear();

    HLArray<HLVector> nominal_;
    HLArray<HLVector> toneValueIncrease_;
    HLArray<HLVector> density_;
    HLArray<HLCurveLinearization> toneCurve_;
    HLArray<HLCurveLinearization> densityCurve_;
};

// HLRoundAxisRange over the tone value increases of every channel in turn, with one low and high.
void HLRoundCurveAxisRange(const HLChannelToneCurves& curves, double& low, double& high);
