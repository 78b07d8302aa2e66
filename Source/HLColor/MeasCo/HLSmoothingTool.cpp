#include "HLColor/MeasCo/HLSmoothingTool.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLColumnTools.h"

void MeasCoSmooth::SetOption(const HLString& key, const HLString& value)
{
    if (key == "SmoothAmount")
        amount_ = value.ToDouble() * 0.01;
    else if (key == "SmoothProtectLights")
        protectLights_ = value.ToDouble() * 0.01;
    else if (key == "SmoothMinPatches")
        minPatches_ = std::max(value.ToLong(), 1);
    else if (key == "DeltaEMethod")
        deltaEMethod_ = value.ToLong();
    else
        RaiseUnknownOption(60);
}

void MeasCoSmooth::SetParameters(const MeasCoToolParams& params)
{
    amount_ = params.value * 0.01;
    minPatches_ = std::max(params.value2, 1);
    HLDataBase db;
    try {
        db.FromText(params.text);
    } catch (const HLError&) {
        db.Clear();
    }
    protectLights_ = db.GetDouble("ProtectLights", 0);
}

bool MeasCoSmooth::CanProcess(const HLColorChart& chart) const
{
    return chart.GetData(HLColorTypes::kDeviceClass).GetWidth() >= minPatches_ &&
           chart.GetData(HLColorTypes::kCIEClass).GetWidth() >= minPatches_;
}

double MeasCoSmooth::Quality(double mean, double largest)
{
    const double q1 = std::clamp(1 - 0.2 * mean, 0.0, 1.0);
    const double q2 = std::clamp(1 - 0.05 * largest, 0.0, 1.0);
    return std::clamp(std::sqrt(q1 * q2), 0.0, 1.0);
}

HLMatrix MeasCoSmooth::ProtectLights(const HLMatrix& dcs, const HLMatrix& smoothed, const HLMatrix& before) const
{
    const double p = protectLights_;
    if (p <= 0)
        return smoothed;
    const HLColorType type = dcs.GetColorType();
    const HLVector white = HLWhiteOfType(type);
    const double range = HLColorTypeRange(type);
    const double k = 1 + std::max(0.05 / p, 0.5);
    HLMatrix result = smoothed;
    for (int32_t i = 0, n = std::min(dcs.GetWidth(), smoothed.GetWidth()); i < n; ++i) {
        double sum = 0;
        for (int32_t c = 0, h = dcs.GetHeight(); c < h; ++c) {
            const double d = dcs.GetUnchecked(c, i) - (c < white.GetDim() ? white.Get(c) : 0);
            sum += d * d;
        }
        const double distance = std::sqrt(sum) / range;
        const double w = distance < p ? 0 : distance < p * k ? (distance - p) / (p * (k - 1)) : 1;
        result.SetCol(i, HLBlendColors(before.GetCol(i), smoothed.GetCol(i), w, 1));
    }
    return result;
}

HLColorChart MeasCoSmooth::ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress)
{
    HLMatrix dcs = chart.GetData(HLColorTypes::kDeviceClass);
    HLMatrix cie = chart.GetData(HLColorTypes::kCIEClass);
    HLColorChart result(chart);
    HLSubProgress sub(progress, 0, 1);
    if (dcs.GetWidth() < minPatches_)
        return result;
    result.SetFileSpec(DerivedFileSpec(chart, "-Smoothed.txt"));
    if (!HLGetMeasCoRepairs().smooth)
        HLRaise(UndefProc, nullptr, kSource, 150);

    MergeDuplicateColumns(dcs, cie, 0.1, HLAverageMethod(HLAverageMethod::kTrimmedMean), nullptr, nullptr, nullptr,
                          nullptr);
    const HLMatrix kept = cie;
    sub.NextRange(0.95);
    cie = HLColorConvertMatrix(HLColorTypes::kLab, cie);
    const HLMatrix before = cie;
    const HLMatrix smoothed =
        HLColorConvertMatrix(HLColorTypes::kLab, HLGetMeasCoRepairs().smooth(3, cie, dcs, &sub));
    HLMatrix blend = before;
    for (int32_t r = 0, h = blend.GetHeight(); r < h; ++r)
        for (int32_t c = 0, w = blend.GetWidth(); c < w; ++c)
            blend.GetRef(r, c) = (1 - amount_) * before.Get(r, c) + amount_ * smoothed.Get(r, c);
    cie = ProtectLights(dcs, blend, before);
    sub.NextRange(1);
    // The chart keeps its spectra, bent to the new colours.
    StoreColours(result, kept, cie, sub, progress);
    if (info)
        WriteChanges(*info, "Smooth", chart, result, deltaEMethod_, Quality);
    return result;
}
