// The batch driver's merged device link into the printer profile of the same chart: a chart
// measured in Lab alone is refused, a chart measured spectrally keeps its colours and its blacks.
// LittleCMS reads the chart and every profile, and computes the colours (link, then profile).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TonalystBatchSpectralSample.h"
#include "TonalystBatchSupport.h"

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLIO/HLScratchFolder.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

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
    const std::string sample = HLShellQuoted(HLBatchSamplePath());
    ASSERT_EQ(HLRunTonalystBatch(scratch, sample + " own.icc" + kHLBatchSmallTables, scratch.Path()).code, 0);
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
    const std::vector<HLBatchPatch> patches = HLBatchSamplePatches();
    ASSERT_GT(patches.size(), 1000u);
    HLWriteSpectralSample(patches, scratch.Path("spectral.txt"));
    // The printer profile prints the links' colours only; its 9-point tables keep the sample's
    // colours to a few hundredths of the bounds below, the solids and 400 % at their corners.
    ASSERT_EQ(HLRunTonalystBatch(scratch, std::string("spectral.txt own.icc") + kHLBatchSmallTables, scratch.Path()).code,
              0);
    {
        // The spectra have the sample's colours: its own profile gives them back.
        const HLLcmsProfile own(scratch.Path("own.icc"));
        const HLLcmsTransform measure(own, TYPE_CMYK_DBL, true, INTENT_ABSOLUTE_COLORIMETRIC, true);
        ASSERT_TRUE(measure);
        double sum = 0;
        for (const HLBatchPatch& p : patches) {
            const HLVector lab = measure.Apply(HLVector(4, kCMYK, p.cmyk[0], p.cmyk[1], p.cmyk[2], p.cmyk[3]), kLab);
            const cmsCIELab printed{lab.At(0), lab.At(1), lab.At(2)};
            sum += cmsCIE2000DeltaE(&printed, &p.lab, 1, 1, 1);
        }
        EXPECT_LT(sum / double(patches.size()), 0.5);
    }

    // The absolute intent last: the others are held against it. A perceptual link maps the
    // model's black to the printer's, so its blacks print as measured; the model's own error in
    // the shadows stays with the colorimetric ones.
    struct Intent
    {
        const char* rendering;
        bool blacksAsMeasured;
        double meanDE00 = 0;
        double blackL[2] = {};
    };
    Intent intents[] = {{"0", true}, {"1", false}, {"3", false}};
    // Black 100 % and all inks 400 %, with the lightness the chart measures.
    const double blacks[2][4] = {{0, 0, 0, 100}, {100, 100, 100, 100}};
    double measuredBlackL[2] = {};
    for (const HLBatchPatch& p : patches)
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
        for (const HLBatchPatch& p : patches) {
            const cmsCIELab printed = print.Lab(p.cmyk, out);
            sum += cmsCIE2000DeltaE(&printed, &p.lab, 1, 1, 1);
        }
        intent.meanDE00 = sum / double(patches.size());
        for (int k = 0; k < 2; ++k)
            intent.blackL[k] = print.Lab(blacks[k], out).L;
    }
    const Intent& absolute = intents[2];
    for (const Intent& intent : intents) {
        EXPECT_LE(intent.meanDE00, absolute.meanDE00 + 1.0) << "rendering " << intent.rendering;
        for (int k = 0; k < 2 && intent.blacksAsMeasured; ++k)
            EXPECT_NEAR(intent.blackL[k], measuredBlackL[k], 2.0) << "rendering " << intent.rendering << ", black " << k;
    }
}
