#include "HLColor/MeasCo/HLSmoothSampleTrafo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/MeasCo/HLPredefinedColorCharts.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

HLTrafo* HLMakeSmoothSampleTrafo(const HLMatrix& source, const HLMatrix& destination)
{
    // Samples whose destination begins with a negative value are marks, not measurements.
    HLMatrix s = source, d = destination;
    for (int32_t j = d.GetHeight() > 0 ? d.GetWidth() : 0; j-- > 0;)
        if (d.Get(0, j) < 0) {
            s.RemoveCol(j);
            d.RemoveCol(j);
        }
    using namespace HLSampleTrafo;
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(s, d, kResidualCorrection | kSmooth, 0, nullptr), true);
    // The model is sampled on a regular chart of the source type and fitted again from there.
    HLMatrix chart = HLGetPredefinedColorChart(kHLChartRGB756, nullptr);
    if (s.GetColorType() != chart.GetColorType())
        chart = HLColorConvertMatrix(s.GetColorType(), chart);
    return HLMakeSampleTrafo(chart, model->DoTrafoMatrix(chart, nullptr), kSmooth, 0, nullptr);
}

namespace {

// The mark of a measurement: its first value half a unit down, truncated towards zero.
int32_t MarkOf(const HLMatrix& measured, int32_t patch)
{
    return static_cast<int32_t>(std::trunc(measured.Get(0, patch) - 0.5));
}

// The device values of the patches that carry the mark, one per column.
HLMatrix MarkedPatches(const HLMatrix& measured, const HLMatrix& device, int32_t mark)
{
    const int32_t n = std::min(measured.GetHeight() > 0 ? measured.GetWidth() : 0, device.GetWidth());
    std::vector<int32_t> patches;
    for (int32_t j = 0; j < n; ++j)
        if (MarkOf(measured, j) == mark)
            patches.push_back(j);
    HLMatrix found(device.GetHeight(), static_cast<int32_t>(patches.size()), device.GetColorType());
    for (size_t k = 0; k < patches.size(); ++k)
        found.SetCol(static_cast<int32_t>(k), device.GetCol(patches[k]));
    return found;
}

}  // namespace

void HLPredictMarkedSamples(const HLMatrix& measured, const HLMatrix& device, HLMatrix& predicted,
                            HLMatrix& reference)
{
    HLMatrix chart = device;
    const int32_t side = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(device.GetWidth()))));
    if (side > 0 && side * side == device.GetWidth())
        chart = HLFindBestChartLayout(measured, device, side);
    predicted = HLMatrix();
    if (reference.GetWidth() == 0) {
        reference = MarkedPatches(measured, chart, -2);
        if (reference.GetWidth() == 0) {
            const HLMatrix darkest = MarkedPatches(measured, chart, -3);
            int32_t best = -1;
            double most = 0;
            for (int32_t j = 0; j < darkest.GetWidth(); ++j) {
                const double sum = darkest.GetCol(j).Sum();
                if (best < 0 || sum > most) {
                    best = j;
                    most = sum;
                }
            }
            if (best >= 0)
                reference = HLMatrix(darkest.GetCol(best));
        }
        if (reference.GetWidth() == 0) {
            const HLMatrix averaged = MarkedPatches(measured, chart, -4);
            if (averaged.GetWidth() > 0) {
                HLVector mean = averaged.GetCol(0);
                for (int32_t j = 1; j < averaged.GetWidth(); ++j)
                    mean += averaged.GetCol(j);
                mean *= 1.0 / averaged.GetWidth();
                reference = HLMatrix(mean);
            }
        }
    }
    if (reference.GetWidth() > 0) {
        HLObjectPtr<HLTrafo> model(HLMakeSmoothSampleTrafo(chart, measured), true);
        predicted = model->DoTrafoMatrix(reference, nullptr);
    }
}
