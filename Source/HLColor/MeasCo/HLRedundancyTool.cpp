#include "HLColor/MeasCo/HLRedundancyTool.h"

#include <algorithm>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLMath/HLStatistic.h"

void MeasCoRemove::SetOption(const HLString& key, const HLString& value)
{
    if (key == "RedundancyMode")
        mode_ = value.ToLong();
    else if (key == "RedundancyRemove")
        removeDuplicates_ = value.ToBool();
    else if (key == "DeltaEMethod")
        deltaEMethod_ = value.ToLong();
    else
        RaiseUnknownOption(60);
}

void MeasCoRemove::SetParameters(const MeasCoToolParams& params)
{
    mode_ = params.value;
    removeDuplicates_ = params.value2 != 0;
}

bool MeasCoRemove::CanProcess(const HLColorChart& chart) const
{
    return chart.GetData(HLColorTypes::kCIEClass).GetWidth() > 0;
}

double MeasCoRemove::Quality(double maxDelta)
{
    return std::clamp(1 - (maxDelta - 0.1) / 4.9, 0.0, 1.0);
}

HLColorChart MeasCoRemove::ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress*)
{
    HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    HLMatrix before = cie;
    const int32_t nd = dcs.GetWidth();
    const int32_t nc = cie.GetWidth();
    // Without device data every patch counts as the same device colour.
    if (nd < 1)
        dcs = HLMatrix(1, nc, HLColorTypes::kGray);
    // Without measurements the device values stand in for them.
    if (nc < 1) {
        cie = dcs;
        before = cie;
    }
    if (mode_ == 0) {
        if (!HLGetMeasCoRepairs().correctChannelRamps)
            HLRaise(UndefProc, nullptr, kSource, 120);
        cie = HLGetMeasCoRepairs().correctChannelRamps(dcs, cie);
    }
    int32_t count = 0, groups = 0;
    MergeDuplicateColumns(dcs, cie, kDeviceTolerance, HLAverageMethod(mode_), &count, &groups, nullptr, nullptr);
    // Without repeated patches the ramp repair is undone: the tool only averages repeats.
    if (mode_ == 0 && count == 0)
        cie = before;

    HLMatrix differences;
    HLColorDifference(deltaEMethod_).DifferenceMatrix(differences, before, cie);
    HLStatistic changes;
    for (int32_t i = 0, n = differences.GetWidth(); i < n; ++i)
        changes.Add(differences.GetCol(i).Norm());
    const double mean = changes.GetCount() > 0 ? changes.GetMean() : 0;
    const double largest = changes.GetCount() > 0 ? changes.GetMax() : 0;

    if (removeDuplicates_)
        RemoveDuplicateColumns(dcs, cie, kDeviceTolerance);

    HLColorChart result(chart);
    if (nd > 0)
        result.AddData(dcs, true);
    if (nc > 0)
        result.AddData(cie, true);
    result.SetFileSpec(DerivedFileSpec(chart, "-RemovedRedundancies.txt"));
    // Removed patches leave the stored layout wrong; the default one for the new count replaces it.
    if (cie.GetWidth() != (nc > 0 ? nc : nd))
        result.SetKeyword("LGOROWLENGTH", HLString().SetLong(HLDefaultChartLayout(dcs.GetWidth())));
    if (info) {
        info->SetDouble("_RedundancyQuality", Quality(largest));
        info->SetInt("_RedundancyCount", count);
        info->SetInt("_RedundancyGroupCount", groups);
        info->SetDouble("_RedundancyAverageDelta", mean);
        info->SetDouble("_RedundancyMaxDelta", largest);
    }
    result.SetKeyword(".RedundanciesRemoved", "true");
    return result;
}
