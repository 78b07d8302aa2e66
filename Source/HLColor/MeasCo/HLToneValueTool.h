// Makes a measured chart look as if the press had printed other tone-value curves: the chart's
// own model gives every patch the colour it prints at the device value that reaches the wanted
// tone value. The wanted curves come from a reference profile, manual targets per channel, grey
// balance or the ISO 20654 linearisation; the device values stay as they are.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoToneValue : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoToneValue";
    // The modes of "ToneValueMode".
    static constexpr int32_t kProfile = 0;
    static constexpr int32_t kG7 = 1;
    static constexpr int32_t kManual = 2;
    static constexpr int32_t kTR015 = 3;
    static constexpr int32_t kISO20654 = 4;

    MeasCoToneValue() = default;
    HL_DECLARE_CLASS(MeasCoToneValue, MeasCoTool)

    HLString GetName() const override { return HLString("Tone Value Correction"); }
    // "ToneValueMode" ("Profile", "G7", "Manual", "TR015", "ISO20654", exactly; any other word
    // raises ArgErr), "ToneValueProfile" and "ToneValueParams" (one shared field: the profile path
    // in mode 0, the manual targets in mode 2), "TVAlwaysUseXYZ".
    void SetOption(const HLString& key, const HLString& value) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // The tool works on one chart: the list holds one entry or has one selected.
    bool CanApply(const MeasCoData& data) const override;
    // Device and measured samples, a device type other than 'RGB ' and at least one channel ramp.
    bool CanProcess(const HLColorChart& chart) const override;
    // The info database is not used. Manual targets the chart already meets give it back with its
    // data unchanged, named by its base name alone.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    // Manual targets (an HLDataBase text: per channel "%d/Act", "%d/TV", "%d/TVI"; "TVAlwaysUseXYZ",
    // default true) that some active channel of the chart does not meet: its measured tone-value
    // increases have another count or lie 0.01 or more away.
    static bool NeedsManualCorrection(const HLString& params, const HLColorChart& chart);

    int32_t GetMode() const { return mode_; }
    const HLString& GetParams() const { return params_; }
    bool GetAlwaysUseXYZ() const { return alwaysUseXYZ_; }

private:
    HLString params_;
    int32_t mode_ = kProfile;
    bool alwaysUseXYZ_ = false;
};
