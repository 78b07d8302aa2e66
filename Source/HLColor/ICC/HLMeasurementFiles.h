// Measurement data out of chart files and profiles: the data matrix of one colour type, computed
// through the profile when the chart came from one and the caller brings its own samples; device
// and measured data of several files gathered into two growing matrices; and a score of how well
// a profile predicts measured data.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"

class HLCIETrafo;
class HLColorChart;
class HLDataBase;
class HLFileSpec;
class HLICCProfile;

// The chart's data of the type ('CIE ' any CIE type, 'DCS ' the device data). When the reference
// has samples and the chart came from a profile, the result is the profile's absolute
// colorimetric transform of the reference, in the direction the types call for. The chart's
// keywords are merged into keywords when given.
HLMatrix HLGetChartData(const HLColorChart& chart, HLColorType type, const HLMatrix& reference, HLDataBase* keywords);
// The same for a file; keywords, when given, is cleared first. A spec without file name or
// naming no file gives an empty matrix without error.
HLMatrix HLReadMeasurementFile(const HLFileSpec& spec, HLColorType type, const HLMatrix& reference,
                               HLDataBase* keywords);
// Appends the file's device values to device and its measured values to measured (one sample
// per column). A profile without embedded data brings the predefined chart of its colour space
// and its own prediction for it; with a transform the measured values are converted to 'Lab '
// by it.
void HLAppendMeasurementFile(HLMatrix& device, HLMatrix& measured, const HLFileSpec& spec, HLCIETrafo* trafo);
// 19 / (RMS dE + 19) of the profile's absolute colorimetric prediction of the device data
// against the measured data: 1 for a perfect prediction; 0 without profile or samples.
double HLProfileMatchScore(HLICCProfile* profile, const HLMatrix& device, const HLMatrix& measured);
