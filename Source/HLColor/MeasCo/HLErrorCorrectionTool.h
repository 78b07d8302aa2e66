// Repairs the measured colours of a printed chart before a profile is computed from it: patches
// printed twice get one colour, colours that break a single-channel ramp are mended and all are
// smoothed over the device values, overprints are made monotonic, and the data are brought to
// the measured paper white.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoCorrect : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoCorrect";
    // Bits of the mode.
    static constexpr int32_t kCorrectErrors = 1;
    static constexpr int32_t kCorrectOverprint = 2;

    MeasCoCorrect() = default;
    HL_DECLARE_CLASS(MeasCoCorrect, MeasCoTool)

    HLString GetName() const override { return HLString("Correction"); }
    // "CorrectErrors" and "CorrectOverprint" switch one bit of the mode each, "CorrectMode" sets
    // both, "DeltaEMethod" chooses the colour difference of the result values.
    void SetOption(const HLString& key, const HLString& value) override;
    // value: the mode.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // Device values and measurements, at least one of each.
    bool CanProcess(const HLColorChart& chart) const override;
    // Writes "_CorrectQuality", "_CorrectAverageDelta" and "_CorrectMaxDelta" when given a database.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    // 1 when nothing changed; falls with the largest change and with changes that are large on
    // average rather than in a few patches.
    static double Quality(double mean, double largest);

    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_ = kCorrectErrors | kCorrectOverprint;
    int32_t deltaEMethod_ = 0;
};
