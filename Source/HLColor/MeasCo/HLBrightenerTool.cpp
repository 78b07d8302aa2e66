#include "HLColor/MeasCo/HLBrightenerTool.h"

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLWhiteXYZTrafo.h"

void MeasCoBrightener::SetOption(const HLString& key, const HLString& value)
{
    if (key == "BrightenerAmount")
        amount_ = value.ToDouble() * 0.01;
    else
        RaiseUnknownOption(60);
}

bool MeasCoBrightener::CanProcess(const HLColorChart& chart) const
{
    return chart.GetData(HLColorTypes::kCIEClass).GetWidth() > 0;
}

HLColorChart MeasCoBrightener::ProcessChart(const HLColorChart& chart, HLDataBase*, HLProgress* progress)
{
    const HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    HLColorChart result(chart);
    if (!HLIsCIEColorType(cie.GetColorType()))
        return result;
    HLVector black, paper;
    HLGetBlackAndWhitePoint(dcs, cie, black, paper);
    HLBrightenerCorrectionTrafo trafo;
    trafo.SetPaperWhite(paper, amount_);
    cie = trafo.DoTrafoMatrix(cie, progress);
    if (!HLIsSpectralColorType(cie.GetColorType()))
        cie = HLColorConvertMatrix(HLColorTypes::kLab, cie);
    result.AddData(dcs, true);
    result.AddData(cie, true);
    result.SetFileSpec(DerivedFileSpec(chart, "-Brightener.txt"));
    return result;
}
