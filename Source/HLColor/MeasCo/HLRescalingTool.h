// Brings measurements of any chart onto a prescribed set of device values (a reference layout
// such as a predefined chart, a chart file or a custom wedge): when every reference patch was
// measured the measurements are picked in reference order, otherwise a printer model fitted to
// them (or a profile corrected towards them) gives the reference patches' colours.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoRescale : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoRescale";
    // Largest Euclidean distance of device values that counts as the same patch.
    static constexpr double kMatchTolerance = 0.2;

    MeasCoRescale() = default;
    HL_DECLARE_CLASS(MeasCoRescale, MeasCoTool)

    HLString GetName() const override { return HLString("Rescale"); }
    // "RescaleData" (chart text), "RescaleFile" ("Auto", a predefined chart's name, a chart file,
    // or a wedge name followed by " - (Custom)") and "RescaleProfile" (a profile as printer model).
    void SetOption(const HLString& key, const HLString& value) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    bool CanApply(const MeasCoData& data) const override { return CanApplyAll(data); }
    // Device values and measurements; with "Auto" also enough patches for a reference.
    bool CanProcess(const HLColorChart& chart) const override;
    // A copy of the chart when there is no reference; info is not used.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    // The reference device values from "RescaleData" or "RescaleFile" (empty when none) and
    // their layout value (0 when unknown).
    HLMatrix GetReferenceDCS(int32_t& layout) const;
    // The predefined chart "Auto" chooses for the device values; 0 for none.
    static int32_t AutoReferenceChart(const HLMatrix& dcs);

private:
    bool IsAuto() const { return rescaleFile_ == "Auto"; }

    HLString rescaleData_;
    HLString rescaleFile_;
    HLString rescaleProfile_;
};
