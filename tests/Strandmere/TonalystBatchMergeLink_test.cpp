// The batch driver's merged device link into the printer profile of the same chart: a chart
// measured in Lab alone is refused, a chart measured spectrally keeps its colours and its blacks.
// LittleCMS reads the chart and every profile, and computes the colours (link, then profile).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TonalystBatchSupport.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/HLSpectrumAdjust.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

struct MergeRoadPatch
{
    double cmyk[4];
    cmsCIELab lab;
};

std::string MergeRoadSamplePath()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

// The sample's patches as LittleCMS's CGATS reader gives them.
std::vector<MergeRoadPatch> MergeRoadSample()
{
    std::vector<MergeRoadPatch> patches;
    cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, MergeRoadSamplePath().c_str());
    EXPECT_NE(it8, nullptr);
    if (!it8)
        return patches;
    const char* const fields[] = {"CMYK_C", "CMYK_M", "CMYK_Y", "CMYK_K", "LAB_L", "LAB_A", "LAB_B"};
    int columns[7];
    for (int i = 0; i < 7; ++i)
        columns[i] = cmsIT8FindDataFormat(it8, fields[i]);
    const int rows = static_cast<int>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (int r = 0; r < rows; ++r) {
        MergeRoadPatch p{};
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
void MergeRoadWriteSpectralChart(const std::vector<MergeRoadPatch>& patches, const std::string& path)
{
    HLCMYKInkModelTrafo inks;
    std::string text = "CGATS.17\nDESCRIPTOR \"spectral form of the sample\"\nBEGIN_DATA_FORMAT\n"
                       "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K";
    for (int nm = 380; nm <= 730; nm += 10)
        text += " SPECTRAL_NM_" + std::to_string(nm);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS " + std::to_string(patches.size()) + "\nBEGIN_DATA\n";
    for (size_t i = 0; i < patches.size(); ++i) {
        const MergeRoadPatch& p = patches[i];
        const HLVector device(4, kCMYK, p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]);
        const HLVector spectrum =
            HLAdjustSpectrumToColor(inks.DoTrafo(device), HLVector(3, kLab, p.lab.L, p.lab.a, p.lab.b));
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

// The Lab the printer profile gives for the link's output of a CMYK colour, absolutely.
struct MergeRoadPrint
{
    MergeRoadPrint(const std::string& linkPath, const std::string& printerPath)
        : link_(linkPath), printer_(printerPath), print_(printer_, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true)
    {
        if (link_)
            transform_ = cmsCreateTransform(link_.Get(), TYPE_CMYK_DBL, nullptr, TYPE_CMYK_DBL, INTENT_PERCEPTUAL,
                                            cmsFLAGS_NOOPTIMIZE);
    }
    ~MergeRoadPrint()
    {
        if (transform_)
            cmsDeleteTransform(transform_);
    }
    explicit operator bool() const { return transform_ && print_; }
    cmsCIELab Lab(const double* cmyk, double* out) const
    {
        cmsDoTransform(transform_, cmyk, out, 1);
        const HLVector lab = print_.Apply(HLVector(4, kCMYK, out[0], out[1], out[2], out[3]), kLab);
        return {lab.At(0), lab.At(1), lab.At(2)};
    }

private:
    HLLcmsProfile link_;
    HLLcmsProfile printer_;
    HLLcmsTransform print_;
    cmsHTRANSFORM transform_ = nullptr;
};

}  // namespace

TEST(TonalystBatchMergeLink, AChartMeasuredInLabAloneIsRefused)
{
    HLScratchFolder scratch;
    const std::string sample = HLShellQuoted(MergeRoadSamplePath());
    ASSERT_EQ(HLRunTonalystBatch(scratch, sample + " own.icc", scratch.Path()).code, 0);
    const HLBatchRun run = HLRunTonalystBatch(
        scratch, sample + " ml.icc --set ProfileType=MergeDeviceLink --set DstProfile=own.icc", scratch.Path());
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.errors.find("code 3 (the colour of ink 0 is Lab, not a spectrum: the ink-mixing model mixes "
                              "reflectance spectra, such as measurements with SPECTRAL_NM fields)"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(std::ifstream(scratch.Path("ml.icc")).good());
}

TEST(TonalystBatchMergeLink, ASpectralChartMergedIntoItsOwnProfileKeepsItsColoursAndBlacks)
{
    HLScratchFolder scratch;
    const std::vector<MergeRoadPatch> patches = MergeRoadSample();
    ASSERT_GT(patches.size(), 1000u);
    MergeRoadWriteSpectralChart(patches, scratch.Path("spectral.txt"));
    ASSERT_EQ(HLRunTonalystBatch(scratch, "spectral.txt own.icc", scratch.Path()).code, 0);
    {
        // The spectra have the sample's colours: its own profile gives them back.
        const HLLcmsProfile own(scratch.Path("own.icc"));
        const HLLcmsTransform measure(own, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
        ASSERT_TRUE(measure);
        double sum = 0;
        for (const MergeRoadPatch& p : patches) {
            const HLVector lab = measure.Apply(HLVector(4, kCMYK, p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]), kLab);
            const cmsCIELab printed{lab.At(0), lab.At(1), lab.At(2)};
            sum += cmsCIE2000DeltaE(&printed, &p.lab, 1, 1, 1);
        }
        EXPECT_LT(sum / double(patches.size()), 0.5);
    }

    struct Intent
    {
        const char* rendering;
        double meanDE00 = 0;
        double blackL[2] = {};
    };
    Intent intents[] = {{"0"}, {"3"}};
    // Black 100 % and all inks 400 %, with the lightness the chart measures.
    const double blacks[2][4] = {{0, 0, 0, 100}, {100, 100, 100, 100}};
    double measuredBlackL[2] = {};
    for (const MergeRoadPatch& p : patches)
        for (int k = 0; k < 2; ++k)
            if (std::equal(p.cmyk, p.cmyk + 4, blacks[k]))
                measuredBlackL[k] = p.lab.L;
    ASSERT_TRUE(std::all_of(measuredBlackL, measuredBlackL + 2, [](double l) { return l > 0; }));
    for (Intent& intent : intents) {
        const std::string link = std::string("ml-") + intent.rendering + ".icc";
        const HLBatchRun run = HLRunTonalystBatch(scratch,
                                                  "spectral.txt " + link +
                                                      " --set ProfileType=MergeDeviceLink --set DstProfile=own.icc"
                                                      " --set Rendering=" + intent.rendering,
                                                  scratch.Path());
        ASSERT_EQ(run.code, 0) << run.errors;
        const MergeRoadPrint print(scratch.Path(link), scratch.Path("own.icc"));
        ASSERT_TRUE(print) << link;
        double sum = 0, out[4];
        for (const MergeRoadPatch& p : patches) {
            const cmsCIELab printed = print.Lab(p.cmyk, out);
            sum += cmsCIE2000DeltaE(&printed, &p.lab, 1, 1, 1);
        }
        intent.meanDE00 = sum / double(patches.size());
        for (int k = 0; k < 2; ++k)
            intent.blackL[k] = print.Lab(blacks[k], out).L;
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(intents[0].blackL[k], measuredBlackL[k], 2.0) << "perceptual black " << k;
    EXPECT_LE(intents[0].meanDE00, intents[1].meanDE00 + 1.0);
}
