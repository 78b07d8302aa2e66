#include "HLColor/MeasCo/HLBlackOverprintTool.h"

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLCore/HLError.h"

HLString MeasCoMerge::GetName() const
{
    switch (mode_) {
    case 0:
        return HLString("Merge-Black");
    case 1:
        return HLString("Correct-Gray");
    case 2:
        return HLString("Neutral-Black");
    case 3:
        return HLString("Perfect-Black");
    default:
        return HLString("Correct-Black");
    }
}

void MeasCoMerge::SetOption(const HLString& key, const HLString& value)
{
    if (key != "BlackOverprintMode")
        RaiseUnknownOption(40);
    // The engine interface passes "0" by default, which is the plain merge like every other text.
    if (value == "Gray")
        mode_ = 1;
    else if (value == "Neutral")
        mode_ = 2;
    else if (value == "Perfect")
        mode_ = 3;
    else
        mode_ = 0;
}

void MeasCoMerge::SetParameters(const MeasCoToolParams& params)
{
    mode_ = params.value;
}

bool MeasCoMerge::CanProcess(const HLColorChart& chart) const
{
    return chart.GetData(HLColorTypes::kDeviceClass).GetWidth() > 0 &&
           chart.GetData(HLColorTypes::kCIEClass).GetWidth() > 0;
}

HLColorChart MeasCoMerge::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress)
{
    const HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    const HLMatrix before = chart.GetData(HLColorTypes::kCIEClass);
    HLColorChart result(chart);
    if (!HLIsDeviceColorType(dcs.GetColorType()) || !HLIsCIEColorType(before.GetColorType()))
        return result;
    if (mode_ < 0 || mode_ > 3)
        HLRaise(UndefProc, nullptr, kSource, 70);
    // The tool's modes 0-3 are the colour tool's variants 1-4.
    HLMatrix cie = HLMergeBlackOverprint(dcs, before, mode_ + 1, progress);
    // The chart keeps its spectra, bent to the merged colours.
    if (HLIsSpectralColorType(before.GetColorType()) && !HLIsSpectralColorType(cie.GetColorType()) &&
        before.GetWidth() == cie.GetWidth())
        cie = HLAdjustSpectraToColors(before, cie, nullptr);
    result.AddData(dcs, true);
    result.AddData(cie, true);
    result.SetFileSpec(DerivedFileSpec(chart, "-Black.txt"));
    return result;
}
