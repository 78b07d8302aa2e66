// Charts as ICC profiles: a named-colour profile read into a chart or written from one, and the
// characterisation data that other profiles carry. The charts reach these through the handlers
// the profile code connects at load.
#pragma once
#include "HLMath/HLMatrix.h"

class HLColorChart;
class HLFileSpec;

// A named-colour profile fills the chart with its colours; another profile gives its device and
// measured data, its keywords going to the chart's.
void HLReadChartProfile(HLColorChart& chart, const HLFileSpec& spec, HLMatrix& device, HLMatrix& measured);
void HLWriteChartProfile(const HLColorChart& chart, const HLFileSpec& spec);
