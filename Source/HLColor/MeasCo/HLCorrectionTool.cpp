#include "HLColor/MeasCo/HLCorrectionTool.h"

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLCore/HLError.h"
#include "HLMath/HLStatistic.h"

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

void MeasCoTool::WriteChanges(HLDataBase& info, const char* name, const HLColorChart& before,
                              const HLColorChart& after, int32_t method, double (*quality)(double, double))
{
    HLVector distances;
    HLColorDifference(method).Distances(distances, before.GetData(HLColorTypes::kCIEClass),
                                        after.GetData(HLColorTypes::kCIEClass));
    HLStatistic changes;
    for (int32_t i = 0, n = distances.GetDim(); i < n; ++i)
        changes.Add(distances.Get(i));
    const double mean = changes.GetCount() > 0 ? changes.GetMean() : 0;
    const double largest = changes.GetCount() > 0 ? changes.GetMax() : 0;
    const HLString prefix = HLString("_") + name;
    info.SetDouble(prefix + "Quality", quality(mean, largest));
    info.SetDouble(prefix + "AverageDelta", mean);
    info.SetDouble(prefix + "MaxDelta", largest);
}

HLMatrix MeasCoTool::KeepSpectra(const HLMatrix& spectra, const HLMatrix& colours, HLProgress* progress)
{
    if (HLIsSpectralColorType(spectra.GetColorType()) && !HLIsSpectralColorType(colours.GetColorType()) &&
        spectra.GetWidth() == colours.GetWidth())
        return HLAdjustSpectraToColors(spectra, colours, progress);
    return colours;
}

void MeasCoTool::StoreColours(HLColorChart& result, const HLMatrix& spectra, const HLMatrix& colours,
                              HLSubProgress& sub, HLProgress* progress)
{
    const HLMatrix stored = KeepSpectra(spectra, colours, &sub);
    if (progress)
        sub.SetProgressTimed(1, 500);
    else
        sub.SetProgress(1);
    result.AddData(stored, true);
}
