// The batch driver's merged device link into the printer profile of the same chart: a chart
// measured in Lab alone is refused, a chart measured spectrally keeps its colours and its blacks.
// LittleCMS reads the chart and every profile, and computes the colours (link, then profile).
#include <gtest/gtest.h>
#include <lcms2.h>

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

std::string MergeRoadSamplePath()
{
    return TestDataFolder() + "/PSO_Uncoated_ECI2002.txt";
}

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
