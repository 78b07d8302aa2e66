// The object behind a measurement-correction handle of the engine's exports.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/MeasCo/HLMeasurementDataList.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"
#include "Strandmere/HLStrandmere.h"

// The object behind a correction handle: the charts and the options that commands leave for the
// commands after them.
class SMXMeasurementCorrection : public HLObject
{
public:
    static constexpr const char* kSource = "StrandmereCorrection";

    SMXMeasurementCorrection() = default;
    HL_DECLARE_CLASS(SMXMeasurementCorrection, HLObject)

    MeasCoData& GetCharts() { return charts_; }
    HLDataBase& GetOptions() { return options_; }

    virtual void DoCorrection(const HLString& command, const HLString& data, HLProgressProc callback, int32_t user);
    // Adds the chart as loading does: XYZ of reflective range becomes Lab, a chart without
    // samples raises FormatErr.
    void AddChart(const HLColorChart& chart);

private:
    MeasCoData charts_;
    HLDataBase options_;
};
