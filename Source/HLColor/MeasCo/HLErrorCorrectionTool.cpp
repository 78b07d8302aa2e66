/*
 * Carries a chart's measured colours through a fixed chain in which each step takes the colours
 * the one before it left. The two mode bits switch the ramp repair with its smoothing and the
 * overprint step; merging duplicates and adjusting to the paper white run in every mode. Three of
 * the repairs are handlers fetched from HLGetMeasCoRepairs, which must be in place before
 * ProcessChart runs.
 */
#include "HLColor/MeasCo/HLErrorCorrectionTool.h"

#include <algorithm>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"

namespace {

constexpr double kDeviceTolerance = 0.1;
constexpr int32_t kSmoothingMethod = 2;
constexpr int32_t kFittedModel = 0;

}  // namespace

void MeasCoCorrect::SetOption(const HLString& key, const HLString& value)
{
    // Switching a bit off masks with the other bit's constant: from mode 3, a false
    // "CorrectErrors" gives 3 & 2 = 2.
    if (key == "CorrectErrors")
        mode_ = value.ToBool() ? mode_ | kCorrectErrors : mode_ & kCorrectOverprint;
    else if (key == "CorrectOverprint")
        mode_ = value.ToBool() ? mode_ | kCorrectOverprint : mode_ & kCorrectErrors;
    else if (key == "CorrectMode")
        mode_ = value.ToLong();
    else if (key == "DeltaEMethod")
        deltaEMethod_ = value.ToLong();
    else
        RaiseUnknownOption(50);
}

void MeasCoCorrect::SetParameters(const MeasCoToolParams& params)
{
    mode_ = params.value;
}

bool MeasCoCorrect::CanProcess(const HLColorChart& chart) const
{
    return chart.GetData(HLColorTypes::kDeviceClass).GetWidth() > 0 &&
           chart.GetData(HLColorTypes::kCIEClass).GetWidth() > 0;
}

double MeasCoCorrect::Quality(double mean, double largest)
{
    // A largest change of 0 takes the fixed 1, which avoids a division by zero and makes the
    // result 1.
    const double q1 = largest > 0 ? std::clamp(5 * mean / largest, 0.0, 1.0) : 1.0;
    const double q2 = std::clamp(1 - largest / 10, 0.0, 1.0);
    return std::clamp(1 - (1 - q2) * (1 - q1), 0.0, 1.0);
}

HLColorChart MeasCoCorrect::ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress)
{
    const MeasCoRepairHandlers& repairs = HLGetMeasCoRepairs();
    // Checked before any work and whatever the mode, so a missing handler raises even when the
    // mode would skip its step.
    if (!repairs.correctChannelRamps || !repairs.smooth || !repairs.adjustToPaperWhite)
        HLRaise(UndefProc, nullptr, kSource, 100);
    const HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    HLColorChart result(chart);
    result.SetFileSpec(DerivedFileSpec(chart, "-Corrected.txt"));
    HLSubProgress sub(progress, 0, 1);

    MergeDuplicateColumns(dcs, cie, kDeviceTolerance, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr,
                          nullptr, nullptr, nullptr);
    // Kept after the merge and before the repairs: StoreColours gets these as the starting colours
    // beside the repaired ones.
    const HLMatrix reference = cie;
    if (mode_ & kCorrectErrors) {
        sub.NextRange(0.8);
        cie = repairs.correctChannelRamps(dcs, cie);
        cie = repairs.smooth(kSmoothingMethod, cie, dcs, &sub);
    }
    if (mode_ & kCorrectOverprint) {
        sub.NextRange(0.9);
        cie = HLMakeMonotonic(dcs, cie, kFittedModel, &sub);
    }
    sub.NextRange(0.95);
    cie = repairs.adjustToPaperWhite(dcs, cie, &sub);
    sub.NextRange(1);
    // The chart keeps its spectra, bent to the new colours.
    StoreColours(result, reference, cie, sub, progress);
    if (info)
        WriteChanges(*info, "Correct", chart, result, deltaEMethod_, Quality);
    return result;
}
