// Charts and progress recorders of the measurement-correction tool tests.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLColorChart.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLMatrix.h"

// A chart of n samples: device values of the type (channel c of sample s is (s * 7 + c * 3) % 101,
// or empty for type 0) and Lab values L* = 20 + s + lOffset, a* = s - 5, b* = 2 s; file "<name>.txt".
inline HLColorChart MakeToolChart(int32_t n, HLColorType deviceType = HLColorTypes::kCMYK, double lOffset = 0,
                                  const char* name = "chart")
{
    HLMatrix device;
    if (deviceType != 0) {
        int32_t channels = HLColorTypeChannels(deviceType);
        device = HLMatrix(channels, n, deviceType);
        for (int32_t s = 0; s < n; ++s)
            for (int32_t c = 0; c < channels; ++c)
                device.GetRef(c, s) = (s * 7 + c * 3) % 101;
    }
    HLMatrix lab(3, n, HLColorTypes::kLab);
    for (int32_t s = 0; s < n; ++s) {
        lab.GetRef(0, s) = 20 + s + lOffset;
        lab.GetRef(1, s) = s - 5;
        lab.GetRef(2, s) = 2 * s;
    }
    HLColorChart chart(device, lab, nullptr);
    HLString file(name);
    file += ".txt";
    chart.SetFileSpec(HLFileSpec(file));
    return chart;
}

// Records every fraction it is given.
class HLRecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};
