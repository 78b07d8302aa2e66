#include "HLColor/MeasCo/HLPaperWhiteTool.h"

#include "HLColor/HLBlackPointTrafos.h"
#include "HLColor/HLColorText.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLCore/HLError.h"

MeasCoWhite::MeasCoWhite() : white_(HLMakeD50White()) {}

void MeasCoWhite::SetOption(const HLString& key, const HLString& value)
{
    if (key == "WhiteColor")
        white_ = HLParseColor(HLColorTypes::kLab, value, true);
    else if (key == "WhiteMode")
        mode_ = value.ToLong();
    else
        RaiseUnknownOption(60);
}

bool MeasCoWhite::IsReady() const
{
    return HLIsKnownColorType(white_.GetColorType());
}

bool MeasCoWhite::CanApply(const MeasCoData& data) const
{
    return (data.SelectedCount() == 1 || data.Count() == 1) && CanProcess(data.GetChart(data.NextSelected(-1)));
}

bool MeasCoWhite::CanProcess(const HLColorChart& chart) const
{
    const HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    return cie.GetWidth() > 0 && cie.GetColorType() != HLColorTypes::kEmis;
}

HLColorChart MeasCoWhite::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress)
{
    const HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    const HLMatrix reference = cie;
    HLColorChart result(chart);
    HLSubProgress sub(progress, 0, 1);
    if (!HLIsCIEColorType(cie.GetColorType()))
        return result;
    HLVector black, paper;
    HLGetBlackAndWhitePoint(dcs, cie, black, paper);
    HLObjectPtr<HLXYZTrafoBase> trafo;
    if (mode_ == 0)
        trafo.Set(new HLPaperXYZTrafo(0), true);
    else if (mode_ == 1 || mode_ == 2)
        trafo.Set(new HLXYZTrafoBase(0), true);
    else
        HLRaise(ArgErr, nullptr, kSource, 120);
    if (mode_ == 2)
        trafo->SetReferencePoints(HLMakeXYZBlack(), paper, HLMakeXYZBlack(), white_);
    else
        trafo->SetReferencePoints(black, paper, black, white_);
    sub.NextRange(0.8);
    cie = trafo->DoTrafoMatrix(cie, &sub);
    if (!HLIsSpectralColorType(cie.GetColorType()))
        cie = HLColorConvertMatrix(HLColorTypes::kLab, cie);
    sub.NextRange(1);
    // The chart keeps its spectra, bent to the new colours.
    if (HLIsSpectralColorType(reference.GetColorType()) && !HLIsSpectralColorType(cie.GetColorType()) &&
        reference.GetWidth() == cie.GetWidth())
        cie = HLAdjustSpectraToColors(reference, cie, &sub);
    if (progress)
        sub.SetProgressTimed(1, 500);
    result.AddData(dcs, true);
    result.AddData(cie, true);
    result.SetFileSpec(DerivedFileSpec(chart, "-White.txt"));
    return result;
}
