// The measurement data's rows of the load-time table: the empty chart and the chart lookup's text.
#include <new>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLString.h"

// Row 1: the empty chart, built in place at load (its constructor allocates).
alignas(HLColorChart) static unsigned char gHLEmptyChartStorage[sizeof(HLColorChart)];
static HLColorChart* gHLEmptyChart = nullptr;

const HLColorChart& HLGetEmptyColorChart()
{
    return *gHLEmptyChart;
}

// Row 2: the text that marks a custom chart in the chart lookup.
constinit HLNoDestroy<HLString> gHLCustomChartSuffix;

namespace {

constinit const HLStaticsRow kMeasCoRows[] = {
    {1, [] { gHLEmptyChart = new (gHLEmptyChartStorage) HLColorChart(); },
     [] {
         if (gHLEmptyChart)
             gHLEmptyChart->~HLColorChart();
         gHLEmptyChart = nullptr;
     }},
    {2, [] { gHLCustomChartSuffix.value = " - (Custom)"; }, [] { gHLCustomChartSuffix.value = HLString(); }},
};

}  // namespace

extern const HLStaticsArea kHLMeasCoStatics;
constinit const HLStaticsArea kHLMeasCoStatics = {
    kMeasCoRows, static_cast<int32_t>(sizeof kMeasCoRows / sizeof kMeasCoRows[0]), nullptr};
