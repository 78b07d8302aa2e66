// Reduces the effect of optical brighteners in the paper: every measured colour of a chart is
// carried from the measured paper white to a corrected one with less blue cast.
#pragma once

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoBrightener : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoBrightener";

    MeasCoBrightener() = default;
    HL_DECLARE_CLASS(MeasCoBrightener, MeasCoTool)

    HLString GetName() const override { return HLString("Brightener"); }
    // "BrightenerAmount" in percent.
    void SetOption(const HLString& key, const HLString& value) override;
    // value: the amount in percent.
    void SetParameters(const MeasCoToolParams& params) override { amount_ = params.value * 0.01; }
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // The chart has colorimetric samples.
    bool CanProcess(const HLColorChart& chart) const override;
    // Spectral data stay spectral, other colorimetric data come back as Lab.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    double GetAmount() const { return amount_; }

private:
    double amount_ = 1.0;
};
