// Replaces a chart's measured colours by colours in which black is an idealised overprint on the
// chromatic inks; spectral data are bent to the new colours.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoMerge : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoMerge";

    MeasCoMerge() = default;
    HL_DECLARE_CLASS(MeasCoMerge, MeasCoTool)

    // "Merge-Black", "Correct-Gray", "Neutral-Black", "Perfect-Black"; "Correct-Black" for a mode
    // set out of range through SetParameters.
    HLString GetName() const override;
    // "BlackOverprintMode": "Gray", "Neutral" or "Perfect" (exactly); any other value is mode 0.
    void SetOption(const HLString& key, const HLString& value) override;
    // value: the mode, unchecked; ProcessChart refuses one outside 0-3.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return HLString("None"); }
    bool CanProcess(const HLColorChart& chart) const override;
    // The info database is not used. Charts with fewer than four device channels: WrongDataType.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_ = 0;
};
