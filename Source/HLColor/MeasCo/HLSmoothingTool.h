// Reduces measurement noise: repeated patches are averaged, every colour moves towards a smooth
// printer model's value at its device values, and the light patches near paper are protected.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoSmooth : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoSmooth";

    MeasCoSmooth() = default;
    HL_DECLARE_CLASS(MeasCoSmooth, MeasCoTool)

    HLString GetName() const override { return HLString("Smooth"); }
    // "SmoothAmount" and "SmoothProtectLights" in percent, "SmoothMinPatches", "DeltaEMethod".
    void SetOption(const HLString& key, const HLString& value) override;
    // value: amount in percent; value2: minimum patches; text: a database whose "ProtectLights"
    // is the protected fraction.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    bool CanProcess(const HLColorChart& chart) const override;
    // Writes "_SmoothQuality", "_SmoothAverageDelta" and "_SmoothMaxDelta" when given a database.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;
    // Patches within the protected fraction of the device range from paper keep their colour
    // before smoothing; beyond a band of max(0.05, p / 2) the smoothed colour takes over.
    virtual HLMatrix ProtectLights(const HLMatrix& dcs, const HLMatrix& smoothed, const HLMatrix& before) const;

    // From the mean and largest colour change.
    static double Quality(double mean, double largest);

    int32_t GetMinPatches() const { return minPatches_; }
    double GetAmount() const { return amount_; }
    double GetProtectLights() const { return protectLights_; }

private:
    int32_t minPatches_ = 1;
    double amount_ = 1.0;
    double protectLights_ = 0.0;
    int32_t deltaEMethod_ = 0;
};
