// Linearisation curves from the single-ink ramps of a measured chart: for every device channel the
// ramp patches become (device tone, measured tone) pairs and a curve is fitted through them.
#pragma once
#include <cstdint>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLLinearization.h"
#include "HLMath/HLMatrix.h"

class HLTrafo;

// Linearising curves: a wanted measured tone to the device value that produces it.
class HLCalcColorLinearization
{
public:
    HLCalcColorLinearization() = default;
    HLCalcColorLinearization(const HLMatrix& device, const HLMatrix& measured) : device_(device), measured_(measured) {}
    virtual ~HLCalcColorLinearization() = default;

    virtual void Calculate(HLColorLinearization* set);
    // Every channel from the one ramp of all channels together.
    virtual void CalculateCombined(HLColorLinearization* set);
    virtual void FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                            HLColorLinearization* set);
    // A smoothing spline at 256 entries.
    virtual void FitCurve(int32_t channel, const HLVector& x, const HLVector& y, HLColorLinearization* set);
    // Clamped between its end values and respaced to gaps of at least gap (gap < 0 clamps only).
    virtual HLVector PrepareAxis(const HLVector& values, double gap);

    void SetData(const HLMatrix& device, const HLMatrix& measured);
    // Negative methods are ignored.
    void SetDeltaEMethod(int32_t method);

    // Each channel's steps from white to its full value, then the grey ramp of all channels with
    // those from the fourth on left white; count > 1 gives even steps, else a fixed 21-step list.
    static HLMatrix MakeChart(HLColorType type, int32_t count);
    // The patches on the line from white to the channel's full value, lightest first.
    void ExtractRamp(int32_t channel, const HLMatrix& device, const HLMatrix& measured, HLMatrix& deviceRamp,
                     HLMatrix& measuredRamp) const;
    static void SelectOnLine(const HLVector& start, const HLVector& end, const HLMatrix& device,
                             const HLMatrix& measured, HLMatrix& deviceOut, HLMatrix& measuredOut);
    static bool IsOnLine(const HLVector& start, const HLVector& end, const HLVector& point, double tolerance);
    // Percent tone pairs along a ramp; patches that do not advance the device tone by more than
    // step are skipped.
    void ToneValues(int32_t channel, const HLMatrix& deviceRamp, const HLMatrix& measuredRamp, HLVector& deviceTones,
                    HLVector& measuredTones, double step) const;

protected:
    HLMatrix device_;
    HLMatrix measured_;
    HLColorDifference difference_;
    double minGap_ = 0.0001;
};

// Response curves: device tone to measured tone.
class HLCalcLinearizationCurves : public HLCalcColorLinearization
{
public:
    HLCalcLinearizationCurves(const HLMatrix& device, const HLMatrix& measured)
        : HLCalcColorLinearization(device, measured)
    {
    }
    void FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                    HLColorLinearization* set) override;
};

// The linearising curves compressed so that input 1 ends at each channel's ink limit.
class HLCalcInkLimitColorLinearization : public HLCalcColorLinearization
{
public:
    HLCalcInkLimitColorLinearization(const HLMatrix& device, const HLMatrix& measured, const HLVector& limits)
        : HLCalcColorLinearization(device, measured), limits_(limits)
    {
    }
    void FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                    HLColorLinearization* set) override;

private:
    HLVector limits_;
};

// Curves that make the measured device reproduce the accumulated colour distances of a reference.
class HLCalcRefColorLinearization : public HLCalcColorLinearization
{
public:
    HLCalcRefColorLinearization(const HLMatrix& device, const HLMatrix& measured, const HLMatrix& refDevice,
                                const HLMatrix& refMeasured)
        : HLCalcColorLinearization(device, measured), refDevice_(refDevice), refMeasured_(refMeasured)
    {
    }
    void Calculate(HLColorLinearization* set) override;
    void FitChannel(int32_t channel, const HLVector& deviceTones, const HLVector& measuredTones,
                    HLColorLinearization* set) override;
    virtual void MakeChannelPairs(int32_t channel, HLVector& x, HLVector& y);

private:
    HLMatrix refDevice_;
    HLMatrix refMeasured_;
};

// The curve set of a device transform from the 21-step chart run through it (null for null).
HLColorLinearization* HLCalcTrafoLinearization(HLTrafo* trafo, const HLVector& limits);
