#include "HLColor/MeasCo/HLSmoothSampleTrafo.h"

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
