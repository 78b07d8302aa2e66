// Re-targets the measured colours of one chart to another paper white, as if the chart had been
// printed on that paper.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"
#include "HLMath/HLVector.h"

class MeasCoWhite : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoWhite";

    // Targets D50 paper-relatively.
    MeasCoWhite();
    HL_DECLARE_CLASS(MeasCoWhite, MeasCoTool)

    HLString GetName() const override { return HLString("White Correction"); }
    // "WhiteColor": a colour, Lab unless the text starts with a type name; a text that is not a
    // whole colour raises and keeps the white. "WhiteMode": 0 paper-relative, 1 white and black
    // points, 2 white point only.
    void SetOption(const HLString& key, const HLString& value) override;
    bool IsReady() const override;
    HLString GetMessage() const override { return message_; }
    // Exactly one chart selected, or a list of one, and that chart can be processed.
    bool CanApply(const MeasCoData& data) const override;
    // Colorimetric samples that are not emission data.
    bool CanProcess(const HLColorChart& chart) const override;
    // A mode outside 0-2 raises ArgErr here. Spectral data stay spectral, others come back Lab.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    const HLVector& GetWhite() const { return white_; }
    int32_t GetMode() const { return mode_; }

private:
    HLVector white_;
    int32_t mode_ = 0;
};
