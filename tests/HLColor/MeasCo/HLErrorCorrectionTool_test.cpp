/*
 * Tests the tool that corrects measured charts by merging repeated patches, mending outliers and
 * darkening overprints that measure too light. A two-bit mode switches the last two steps, and
 * repeats are merged even at mode 0. The tests build a CMYK grid with a simulated printer, spoil
 * one patch and check how far ProcessChart brings it back. ProcessChart reports its change figures
 * through the optional info base, while Apply runs the correction over a chart list.
 */
#include "HLColor/MeasCo/HLErrorCorrectionTool.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRefl;

TEST(MeasCoCorrectTest, OptionsSwitchOneBitEach)
{
    MeasCoCorrect tool;
    EXPECT_EQ(tool.GetName(), "Correction");
    // Bit 1 stands for error correction and bit 2 for overprint correction, and both are on at the
    // start.
    EXPECT_EQ(tool.GetMode(), 3);
    const struct {
        const char* key;
        const char* value;
        int32_t mode;
    } steps[] = {{"CorrectErrors", "0", 2},   {"CorrectOverprint", "no", 0}, {"CorrectErrors", "yes", 1},
                 {"CorrectOverprint", "2", 3}, {"CorrectMode", "1", 1},      {"CorrectOverprint", "TRUE", 3}};
    for (const auto& step : steps) {
        tool.SetOption(step.key, step.value);
        EXPECT_EQ(tool.GetMode(), step.mode) << step.key << " " << step.value;
    }
    tool.SetOption("DeltaEMethod", "3");
    // Keys are case sensitive, and an unknown one raises here.
    ExpectError([&] { tool.SetOption("correctMode", "1"); }, ArgErr, 50);
    MeasCoToolParams params;
    params.value = 2;
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetMode(), 2);
    EXPECT_TRUE(tool.IsReady());
    EXPECT_TRUE(tool.CanProcess(MakeToolChart(2)));
    // A chart built with type 0 in place of a device colour type cannot be corrected.
    EXPECT_FALSE(tool.CanProcess(MakeToolChart(2, 0)));
}

TEST(MeasCoCorrectTest, QualityFallsWithTheLargestAndTheAverageChange)
{
    const struct {
        // An average of 0.1 still scores just 0.025 when the largest change is 20, so one badly
        // changed patch is enough to pull the quality down.
        double mean, largest, quality;
    } cases[] = {{0, 0, 1}, {1, 10, 0.5}, {0.2, 2, 0.9}, {0.1, 20, 0.025}};
    for (const auto& c : cases)
        EXPECT_NEAR(MeasCoCorrect::Quality(c.mean, c.largest), c.quality, 1e-12) << c.mean << " " << c.largest;
}

// Lab colours of the simple printer of the test support.
HLMatrix CorrectPrinterLab(const HLMatrix& dcs)
{
    // Going through the spectra keeps Lab charts and spectral charts of the same grid consistent
    // with each other.
    return HLColorConvertMatrix(kLab, MakePrinterSpectra(dcs));
}

TEST(MeasCoCorrectTest, ModeZeroOnlyMergesRepeatsAndKeepsPaperWhite)
{
    HLMatrix dcs = MakeCMYKGrid(2);
    HLMatrix lab = CorrectPrinterLab(dcs);
    // Patch 16 repeats patch 5 and was measured 2 L* lighter.
    HLMatrix dcsMore(4, 17, kCMYK), labMore(3, 17, kLab);
    for (int32_t s = 0; s < 16; ++s) {
        dcsMore.SetCol(s, dcs.GetCol(s));
        labMore.SetCol(s, lab.GetCol(s));
    }
    dcsMore.SetCol(16, dcs.GetCol(5));
    labMore.SetCol(16, lab.GetCol(5));
    // Only L* of the repeat is raised, so the merged value is exactly 1 above patch 5 and 1 below
    // patch 16.
    labMore.GetRef(0, 16) += 2;
    HLColorChart chart(dcsMore, labMore, nullptr);
    chart.SetFileSpec(HLFileSpec("/data/press.txt"));

    MeasCoCorrect tool;
    tool.SetOption("CorrectMode", "0");
    HLDataBase info;
    const HLColorChart result = tool.ProcessChart(chart, &info, nullptr);
    EXPECT_EQ(result.GetFileSpec().GetPath(), "press-Corrected.txt");
    const HLMatrix out = result.GetData(kLab);
    // Merging averages the values but keeps both patches, so the chart still has 17 columns.
    ASSERT_EQ(out.GetWidth(), 17);
    EXPECT_NEAR(out.Get(0, 5), lab.Get(0, 5) + 1, 1e-9);
    EXPECT_NEAR(out.Get(0, 16), lab.Get(0, 5) + 1, 1e-9);
    for (int32_t s : {0, 1, 15})
        EXPECT_NEAR(out.Get(0, s), lab.Get(0, s), 1e-9) << s;
    EXPECT_NEAR(info.GetDouble("_CorrectMaxDelta", -1), 1, 1e-6);
    // Two patches move by 1 each and the other 15 by nothing, which averages to 2 / 17, about
    // 0.118. The expected quality is then 1 - 0.1 * (1 - 0.588), about 0.959.
    EXPECT_NEAR(info.GetDouble("_CorrectAverageDelta", -1), 2.0 / 17, 1e-6);
    EXPECT_NEAR(info.GetDouble("_CorrectQuality", -1), 1 - 0.1 * (1 - 5 * (2.0 / 17)), 1e-6);
    // The input stays as it was.
    EXPECT_EQ(chart.GetData(kLab).Get(0, 16), labMore.Get(0, 16));
    EXPECT_EQ(chart.GetFileSpec().GetPath(), "/data/press.txt");
}

TEST(MeasCoCorrectTest, ErrorsAreMendedAndSpectraKept)
{
    // A 5-step grid measured as spectra, with one cyan ramp patch measured far too light.
    const HLMatrix dcs = MakeCMYKGrid(5);
    HLMatrix spectra = MakePrinterSpectra(dcs);
    const int32_t bad = 2;  // cyan 50
    // Guards the patch index against a change in the grid order, where cyan varies fastest.
    ASSERT_EQ(dcs.Get(0, bad), 50);
    for (int32_t b = 0; b < 36; ++b)
        spectra.GetRef(b, bad) = std::min(0.95, spectra.Get(b, bad) * 1.5);
    HLColorChart chart(dcs, spectra, nullptr);
    chart.SetFileSpec(HLFileSpec("spectral.txt"));
    const HLMatrix labIn = HLColorConvertMatrix(kLab, spectra);
    const HLMatrix labTrue = CorrectPrinterLab(dcs);

    MeasCoCorrect tool;
    // Leaves mode 1, so the change can come only from error correction and merging.
    tool.SetOption("CorrectOverprint", "0");
    HLDataBase info;
    const HLColorChart result = tool.ProcessChart(chart, &info, nullptr);
    const HLMatrix out = result.GetData(HLColorTypes::kCIEClass);
    // The correction is judged in Lab, but the result must come back as spectra, with no
    // additional data block beside the two the chart was built from.
    EXPECT_EQ(out.GetColorType(), kRefl);
    ASSERT_EQ(out.GetWidth(), dcs.GetWidth());
    EXPECT_EQ(result.GetDataCount(), 2);
    const HLMatrix labOut = HLColorConvertMatrix(kLab, out);
    const double before = std::fabs(labIn.Get(0, bad) - labTrue.Get(0, bad));
    const double after = std::fabs(labOut.Get(0, bad) - labTrue.Get(0, bad));
    // Makes sure the planted error is large enough for the halving check below to mean something.
    EXPECT_GT(before, 5);
    EXPECT_LT(after, before / 2);
    EXPECT_GT(info.GetDouble("_CorrectMaxDelta", -1), 2);
    EXPECT_LT(info.GetDouble("_CorrectQuality", -1), 1);
    EXPECT_GE(info.GetDouble("_CorrectQuality", -1), 0);
}

TEST(MeasCoCorrectTest, OverprintThatMeasuresLighterThanItsPartIsDarkened)
{
    const HLMatrix dcs = MakeCMYKGrid(3);
    HLMatrix lab = CorrectPrinterLab(dcs);
    // Patch 4 is cyan 50 over magenta 50, patch 1 cyan 50 alone.
    ASSERT_EQ(dcs.Get(0, 4), 50);
    ASSERT_EQ(dcs.Get(1, 4), 50);
    // Adding magenta ink should not make cyan lighter, yet the overprint now reads 4 L* above cyan
    // alone.
    lab.GetRef(0, 4) = lab.Get(0, 1) + 4;
    HLColorChart chart(dcs, lab, nullptr);
    MeasCoCorrect tool;
    tool.SetOption("CorrectErrors", "0");
    const HLMatrix out = tool.ProcessChart(chart, nullptr, nullptr).GetData(kLab);
    // The overprint may end up at most 0.5 L* lighter than its part.
    EXPECT_LE(out.Get(0, 4), out.Get(0, 1) + 0.5);
    // Mode drops from 2 to 0. The grid has no repeats to merge, so the planted value must come
    // through unchanged.
    tool.SetOption("CorrectOverprint", "0");
    EXPECT_NEAR(tool.ProcessChart(chart, nullptr, nullptr).GetData(kLab).Get(0, 4), lab.Get(0, 4), 1e-9);
}

TEST(MeasCoCorrectTest, ApplyCorrectsTheConsideredChartsOnly)
{
    const HLMatrix dcs = MakeCMYKGrid(2);
    HLColorChart press(dcs, CorrectPrinterLab(dcs), nullptr);
    press.SetFileSpec(HLFileSpec("press.txt"));
    MeasCoData data;
    data.AddChart(press, true);
    // This chart is unselected next to a selected one and also has no device colour type, so Apply
    // must pass it on under its old name.
    data.AddChart(MakeToolChart(3, 0), false);
    MeasCoCorrect tool;
    tool.SetOption("CorrectMode", "2");
    ASSERT_TRUE(tool.CanApply(data));
    HLRecordingProgress progress;
    const MeasCoData result = tool.Apply(data, &progress);
    ASSERT_EQ(result.Count(), 2);
    EXPECT_EQ(result.GetChart(0).GetFileSpec().GetPath(), "press-Corrected.txt");
    EXPECT_TRUE(result.IsSelected(0));
    EXPECT_EQ(result.GetChart(1).GetFileSpec().GetPath(), "chart.txt");
    ASSERT_FALSE(progress.fractions.empty());
    // Progress has to finish at exactly 1, even though one of the two charts is skipped.
    EXPECT_DOUBLE_EQ(progress.fractions.back(), 1);
    // Apply writes no result values.
    EXPECT_FALSE(result.GetEntryInfo(0).Contains("_CorrectQuality"));
}

}  // namespace
