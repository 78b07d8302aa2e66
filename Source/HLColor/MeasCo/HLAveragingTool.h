// Averages several measurements of one chart into one chart, sample by sample.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoAverage : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoAverage";

    MeasCoAverage() = default;
    HL_DECLARE_CLASS(MeasCoAverage, MeasCoTool)

    HLString GetName() const override;
    // "AveragingMode": 0 Auto, 1 Arithmetic, 2 Median, 3 Weighted.
    void SetOption(const HLString& key, const HLString& value) override;
    void SetParameters(const MeasCoToolParams& params) override { mode_ = params.value; }
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return message_; }
    // At least two considered charts with colorimetric data of one sample count; when every
    // chart has device data they must also share their device values.
    bool CanApply(const MeasCoData& data) const override;
    // The charts that are not considered, unselected, then the average of the considered ones,
    // selected; the considered charts themselves are dropped.
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;

    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_ = 0;
};
