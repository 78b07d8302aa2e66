// Finds patches printed with the same device values, gives each group one averaged measurement
// and optionally keeps only the first patch of every group.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoRemove : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoRemove";
    // Device values that agree within this in every channel are the same patch.
    static constexpr double kDeviceTolerance = 0.1;

    MeasCoRemove() = default;
    HL_DECLARE_CLASS(MeasCoRemove, MeasCoTool)

    HLString GetName() const override { return HLString("Redundancies"); }
    // "RedundancyMode" (an averaging method number), "RedundancyRemove", "DeltaEMethod".
    void SetOption(const HLString& key, const HLString& value) override;
    // value: the averaging method; value2 non-zero: remove the duplicates.
    void SetParameters(const MeasCoToolParams& params) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    bool CanProcess(const HLColorChart& chart) const override;
    // Writes "_RedundancyQuality", "_RedundancyCount", "_RedundancyGroupCount",
    // "_RedundancyAverageDelta" and "_RedundancyMaxDelta" into the info database when given.
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    // 1 at a largest colour change of 0.1 or less, 0 at 5 or more, linear between.
    static double Quality(double maxDelta);

    int32_t GetMode() const { return mode_; }
    bool GetRemoveDuplicates() const { return removeDuplicates_; }
    int32_t GetDeltaEMethod() const { return deltaEMethod_; }

private:
    int32_t mode_ = 0;
    bool removeDuplicates_ = false;
    int32_t deltaEMethod_ = 0;
};
