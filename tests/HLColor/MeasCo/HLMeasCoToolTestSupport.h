// Charts and progress recorders of the measurement-correction tool tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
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

// The CMYK grid of steps^4 patches over 0 .. 100, the first channel changing fastest.
inline HLMatrix MakeCMYKGrid(int32_t steps)
{
    int32_t n = 1;
    for (int32_t c = 0; c < 4; ++c)
        n *= steps;
    HLMatrix dcs(4, n, HLColorTypes::kCMYK);
    for (int32_t s = 0; s < n; ++s)
        for (int32_t c = 0, v = s; c < 4; ++c, v /= steps)
            dcs.GetRef(c, s) = (v % steps) * 100.0 / (steps - 1);
    return dcs;
}

// Reflectance of a simple printer at 36 bands from 380 nm: paper 0.9 times the transmittance of
// each ink (cyan absorbs the long, magenta the middle, yellow the short wavelengths, black all).
inline HLMatrix MakePrinterSpectra(const HLMatrix& dcs)
{
    HLMatrix spectra(36, dcs.GetWidth(), HLColorTypes::kRefl);
    for (int32_t s = 0; s < dcs.GetWidth(); ++s)
        for (int32_t b = 0; b < 36; ++b) {
            const double w = b / 35.0;
            const double absorb[4] = {w * w, 4 * w * (1 - w), (1 - w) * (1 - w), 0.9};
            double r = 0.9;
            for (int32_t c = 0; c < 4; ++c)
                r *= 1 - 0.85 * absorb[c] * dcs.Get(c, s) / 100;
            spectra.GetRef(b, s) = r;
        }
    return spectra;
}

// Points the application resource folder at a scratch folder of the name below the test
// program for the scope (with its "Testcharts" folder), and removes it afterwards.
class HLResourceFolderScope
{
public:
    explicit HLResourceFolderScope(const char* name)
    {
        HLFileSpec::SetFolderOverride(HLApplicationResourceFolder, name);
        folder_ = HLFileSpec("x", HLApplicationResourceFolder).GetFolder().GetCString();
        std::filesystem::create_directories(folder_ + "Testcharts");
    }
    ~HLResourceFolderScope()
    {
        std::filesystem::remove_all(folder_);
        HLFileSpec::SetFolderOverride(HLApplicationResourceFolder, HLString());
    }
    HLResourceFolderScope(const HLResourceFolderScope&) = delete;
    HLResourceFolderScope& operator=(const HLResourceFolderScope&) = delete;
    std::string Path(const char* name) const { return folder_ + name; }

private:
    std::string folder_;
};

// Records every fraction it is given.
class HLRecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};
