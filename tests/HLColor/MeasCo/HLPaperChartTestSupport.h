// A small printed chart with a paper patch and a full-ink black, for the tools that work from the
// measured paper white.
#pragma once
#include <cstdint>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"

// Four CMYK patches: paper, full black, cyan and magenta. The measurements are Lab with a paper
// of b* = paperB, in the given CIE type; spectral charts get smooth reflectance curves instead
// (a flat paper of 0.9). File "paper.txt".
inline HLColorChart MakePaperChart(HLColorType measuredType, double paperB = -6)
{
    using namespace HLColorTypes;
    HLMatrix dcs(4, 4, kCMYK);
    dcs.Fill(0);
    for (int32_t c = 0; c < 4; ++c)
        dcs.GetRef(c, 1) = 100;
    dcs.GetRef(0, 2) = 100;
    dcs.GetRef(1, 3) = 100;
    HLMatrix measured;
    if (measuredType == kRefl) {
        measured = HLMatrix(kHLSpectralBands, 4, kRefl);
        for (int32_t b = 0; b < kHLSpectralBands; ++b) {
            const double t = static_cast<double>(b) / (kHLSpectralBands - 1);
            measured.GetRef(b, 0) = 0.9;
            measured.GetRef(b, 1) = 0.03;
            measured.GetRef(b, 2) = 0.1 + 0.6 * (1 - t);
            measured.GetRef(b, 3) = 0.1 + 0.7 * t * t;
        }
    } else {
        HLMatrix lab(3, 4, kLab);
        const double values[4][3] = {{95, 1, paperB}, {12, 0, 1}, {55, -35, -50}, {48, 72, -4}};
        for (int32_t s = 0; s < 4; ++s)
            for (int32_t c = 0; c < 3; ++c)
                lab.GetRef(c, s) = values[s][c];
        measured = HLColorConvertMatrix(measuredType, lab);
    }
    HLColorChart chart(dcs, measured, nullptr);
    chart.SetFileSpec(HLFileSpec("paper.txt"));
    return chart;
}
