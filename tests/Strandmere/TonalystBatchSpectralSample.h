// The bundled CMYK sample as LittleCMS reads it, and its spectral form for the roads that need
// reflectance spectra.
#pragma once
#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLTestSupport.h"

// One patch of the bundled sample: its CMYK percentages and its measured Lab.
struct HLBatchPatch
{
    double cmyk[4];
    cmsCIELab lab;
};

inline std::string HLBatchSamplePath()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

// The sample's patches as LittleCMS's CGATS reader gives them.
inline std::vector<HLBatchPatch> HLBatchSamplePatches()
{
    std::vector<HLBatchPatch> patches;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, HLBatchSamplePath().c_str());
    EXPECT_NE(it8, nullptr);
    if (!it8)
        return patches;
    const char* const fields[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"};
    int columns[7];
    for (int i = 0; i < 7; ++i)
        columns[i] = cmsIT8FindDataFormat(it8, fields[i]);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int r = 0; r < rows; ++r) {
        HLBatchPatch p{};
        for (int c = 0; c < 4; ++c)
            p.cmyk[c] = cmsIT8GetDataRowColDbl(it8, r, columns[c]);
        p.lab = {cmsIT8GetDataRowColDbl(it8, r, columns[4]), cmsIT8GetDataRowColDbl(it8, r, columns[5]),
                 cmsIT8GetDataRowColDbl(it8, r, columns[6])};
        patches.push_back(p);
    }
    cmsIT8Free(it8);
    return patches;
}

// The sample measured spectrally: each patch's reflectance is the built-in ink set's spectrum of
// its CMYK bent until it has the patch's Lab, written as SPECTRAL_NM fields without Lab.
inline void HLWriteSpectralSample(const std::vector<HLBatchPatch>& patches, const std::string& path)
{
    HLCMYKInkModelTrafo inks;
    std::string text = "CGATS.17\nDESCRIPTOR \"spectral form of the sample\"\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
    for (int nm = 380; nm <= 730; nm += 10)
        text += " SPECTRAL_NM_" + std::to_string(nm);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
    for (size_t i = 0; i < patches.size(); ++i) {
        const HLBatchPatch& p = patches[i];
        const HLVector device(4, HLColorTypes::kCMYK, p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]);
        const HLVector spectrum =
            HLAdjustSpectrumToColor(inks.DoTrafo(device), HLVector(3, HLColorTypes::kLab, p.lab.L, p.lab.a, p.lab.b));
        text += std::to_string(i + 1);
        for (double v : p.cmyk)
            text += HLString().Format(" %g", v).GetCString();
        for (int32_t b = 0; b < spectrum.GetDim(); ++b)
            text += HLString().Format(" %.5f", spectrum.At(b)).GetCString();
        text += "\n";
    }
    text += "END_DATA\n";
    std::ofstream(path, std::ios::binary) << text;
}

