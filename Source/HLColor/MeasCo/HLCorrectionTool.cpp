#include "HLColor/MeasCo/HLCorrectionTool.h"

#include "HLCore/HLError.h"

static MeasCoRepairHandlers gHLMeasCoRepairs = {};

void HLConnectMeasCoRepairs(const MeasCoRepairHandlers& handlers)
{
    gHLMeasCoRepairs = handlers;
}

const MeasCoRepairHandlers& HLGetMeasCoRepairs()
{
    return gHLMeasCoRepairs;
}

void MeasCoTool::SetParameters(const MeasCoToolParams&)
{
    HLRaise(ArgErr, nullptr, kSource, 90);
}

HLString MeasCoTool::GetInfo(const HLString&) const
{
    return HLString();
}

bool MeasCoTool::CanApply(const MeasCoData& data) const
{
    for (int32_t i = 0, n = data.Count(); i < n; ++i)
        if (data.IsConsidered(i, false) && CanProcess(data.GetChart(i)))
            return true;
    return false;
}

bool MeasCoTool::CanApplyAll(const MeasCoData& data) const
{
    int32_t n = data.Count();
    if (n < 1)
        return false;
    int32_t reference = data.NoneSelected() ? 0 : data.NextSelected(-1);
    for (int32_t i = 0; i < n; ++i) {
        if (!data.IsConsidered(i, false))
            continue;
        if (data.GetDCS(i).GetColorType() != data.GetDCS(reference).GetColorType() ||
            !CanProcess(data.GetChart(i)))
            return false;
        reference = i;
    }
    return true;
}

bool MeasCoTool::CanProcess(const HLColorChart&) const
{
    return true;
}

MeasCoData MeasCoTool::Apply(const MeasCoData& data, HLProgress* progress)
{
    MeasCoData result;
    int32_t n = data.Count();
    bool none = data.NoneSelected();
    int32_t k = none ? n : data.SelectedCount();
    double step = k > 0 ? 1.0 / k : 1.0;
    double start = 0;
    for (int32_t i = 0; i < n; ++i) {
        bool sel = data.IsSelected(i);
        const HLColorChart& chart = data.GetChart(i);
        if ((none || sel) && CanProcess(chart)) {
            HLSubProgress sub(progress, start, start + step);
            result.AddChart(ProcessChart(chart, nullptr, &sub), sel);
            start += step;
        } else {
            result.AddChart(chart, false);
        }
        result.GetEntryInfoForWrite(i) = data.GetEntryInfo(i);
    }
    return result;
}

HLColorChart MeasCoTool::ProcessChart(const HLColorChart&, HLDataBase*, HLProgress*)
{
    HLRaise(UndefProc, nullptr, kSource, 170);
}

HLFileSpec MeasCoTool::DerivedFileSpec(const HLColorChart& chart, const char* suffix)
{
    HLString name = chart.GetFileSpec().GetBaseName();
    name += suffix;
    return HLFileSpec(name);
}

void MeasCoTool::RaiseUnknownOption(int32_t line)
{
    HLRaise(ArgErr, nullptr, kSource, line);
}
