/*
 * Turns a colorimetric target into a spectrum by bringing both sides to the types the fit needs,
 * XYZ for the target and emission for the reference. The nearest-column and matrix versions pick
 * or walk the columns and leave the fit to the single-spectrum function. Input that fails the type
 * tests comes back as the unchanged colour rather than as an error, so a caller has to look at the
 * colour type of the result.
 */
#include "HLColor/HLSpectrumAdjust.h"

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLXYZ2Emission.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"

HLVector HLAdjustSpectrumToColor(const HLVector& reference, const HLVector& color)
{
    if (color.GetDim() == 0 || HLIsSpectralColorType(color.GetColorType()) ||
        !HLIsSpectralColorType(reference.GetColorType()))
        return color;
    HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    HLVector start = HLColorConvert(HLColorTypes::kEmis, reference);
    HLVector fitted = HLSpectrumFromXYZ(xyz, HLGetDefaultColorTrafo().GetWeights(), start);
    // The type is set by hand because the conversion back reads the source type from the vector.
    fitted.SetColorType(HLColorTypes::kEmis);
    return HLColorConvert(reference.GetColorType(), fitted);
}

HLVector HLAdjustSpectrumToNearest(const HLMatrix& references, const HLVector& color)
{
    if (color.GetDim() == 0 || HLIsSpectralColorType(color.GetColorType()) ||
        !HLIsSpectralColorType(references.GetColorType()) || references.GetWidth() == 0)
        return color;
    const HLMatrix lab = HLColorConvertMatrix(HLColorTypes::kLab, references);
    double distance = 0;
    const int32_t nearest = FindNearestColumn(lab, HLColorConvert(HLColorTypes::kLab, color), &distance);
    return HLAdjustSpectrumToColor(references.GetCol(nearest), color);
}

HLMatrix HLAdjustSpectraToColors(const HLMatrix& spectra, const HLMatrix& colors, HLProgress* progress)
{
    if (colors.GetWidth() == 0 || HLIsSpectralColorType(colors.GetColorType()) ||
        !HLIsSpectralColorType(spectra.GetColorType()))
        return colors;
    const int32_t n = spectra.GetWidth();
    if (colors.GetWidth() < n)
        HLRaise(IndexError, "fewer colours than spectra", "Source/HLColor/Utilities/HLSpectrumAdjust", 40);
    HLMatrix out(spectra.GetHeight(), n, spectra.GetColorType());
    uint32_t reported = HLClock();
    for (int32_t i = 0; i < n; ++i) {
        out.SetCol(i, HLAdjustSpectrumToColor(spectra.GetCol(i), colors.GetCol(i)));
        // The last column stands for 1.0 but is reported only if more than 200 ticks have passed
        // since the last report; n > 1 keeps a single column from dividing by 0.
        if (progress && HLElapsedTicks(reported) > 200) {
            progress->SetProgress(n > 1 ? double(i) / (n - 1) : 1.0);
            reported = HLClock();
        }
    }
    return out;
}
