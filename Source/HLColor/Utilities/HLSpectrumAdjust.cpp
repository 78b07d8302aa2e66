#include "HLColor/Utilities/HLSpectrumAdjust.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZ2Emission.h"

HLVector HLAdjustSpectrumToColor(const HLVector& reference, const HLVector& color)
{
    if (color.GetDim() == 0 || HLIsSpectralColorType(color.GetColorType()) ||
        !HLIsSpectralColorType(reference.GetColorType()))
        return color;
    HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    HLVector start = HLColorConvert(HLColorTypes::kEmis, reference);
    HLVector fitted = HLSpectrumFromXYZ(xyz, HLGetDefaultColorTrafo().GetWeights(), start);
    fitted.SetColorType(HLColorTypes::kEmis);
    return HLColorConvert(reference.GetColorType(), fitted);
}
