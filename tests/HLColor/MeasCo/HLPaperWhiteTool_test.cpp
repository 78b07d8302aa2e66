/*
 * Runs MeasCoWhite through its whole use: options set as text, a chart mapped so that its paper
 * takes the chosen white, and the choice of the one chart to work on. The input comes from
 * MakePaperChart, whose column 0 is the paper and column 1 the full black, so the checks read
 * those two columns. Options are stored by SetOption and take effect when ProcessChart or Apply
 * runs.
 */
#include "HLColor/MeasCo/HLPaperWhiteTool.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLPaperChartTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

void ExpectColor(const HLVector& color, HLColorType type, double a, double b, double c, double tolerance)
{
    EXPECT_EQ(color.GetColorType(), type);
    // ASSERT_EQ leaves this helper but not the calling test, so a colour of another size never
    // reaches the Get calls below.
    ASSERT_EQ(color.GetDim(), 3);
    EXPECT_NEAR(color.Get(0), a, tolerance);
    EXPECT_NEAR(color.Get(1), b, tolerance);
    EXPECT_NEAR(color.Get(2), c, tolerance);
}

TEST(MeasCoWhiteTest, TargetWhiteIsParsedStrictly)
{
    MeasCoWhite tool;
    EXPECT_EQ(tool.GetName(), HLString("White Correction"));
    ExpectColor(tool.GetWhite(), kXYZ, 96.42, 100, 82.49, 1e-9);
    EXPECT_EQ(tool.GetMode(), 0);
    EXPECT_TRUE(tool.IsReady());
    // Three bare numbers are read as Lab; a type name in front, as in the XYZ text below, selects
    // that type.
    tool.SetOption("WhiteColor", "95 0 -2");
    ExpectColor(tool.GetWhite(), kLab, 95, 0, -2, 1e-12);
    tool.SetOption("WhiteColor", "XYZ 90 95 80");
    ExpectColor(tool.GetWhite(), kXYZ, 90, 95, 80, 1e-12);
    // Incomplete or non-numeric colours raise and keep the white.
    EXPECT_EQ(Raised([&] { tool.SetOption("WhiteColor", "0"); }).GetCode(), BufferTooSmall);
    EXPECT_EQ(Raised([&] { tool.SetOption("WhiteColor", "a b c"); }).GetCode(), WrongDataType);
    ExpectColor(tool.GetWhite(), kXYZ, 90, 95, 80, 1e-12);
    tool.SetOption("WhiteMode", "2");
    EXPECT_EQ(tool.GetMode(), 2);
    ExpectError([&] { tool.SetOption("White", "1"); }, ArgErr, 60);
    ExpectError([&] { tool.SetParameters(MeasCoToolParams()); }, ArgErr, 90);
}

TEST(MeasCoWhiteTest, EveryModeMapsTheMeasuredPaperOntoTheTarget)
{
    for (const char* mode : {"0", "1", "2"}) {
        MeasCoWhite tool;
        tool.SetOption("WhiteColor", "92 1 3");
        tool.SetOption("WhiteMode", mode);
        // The paper starts at Lab 95, 1, -6, so L* has to fall by 3 and b* to rise by 9 while a*
        // stays at 1.
        const HLColorChart chart = MakePaperChart(kXYZ);
        const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
        const HLMatrix lab = result.GetData(kCIEClass);
        // XYZ comes back as Lab.
        ASSERT_EQ(lab.GetColorType(), kLab) << mode;
        ExpectColor(lab.GetCol(0), kLab, 92, 1, 3, 1e-6);
        EXPECT_EQ(result.GetFileSpec().GetFileName(), HLString("paper-White.txt"));
        EXPECT_EQ(result.GetData(kDeviceClass).GetWidth(), 4);
        // The modes that keep the measured black leave the black patch where it was.
        if (mode[0] != '2')
            ExpectColor(lab.GetCol(1), kLab, 12, 0, 1, 1e-6);
    }
}

TEST(MeasCoWhiteTest, SpectraStaySpectralAndUnknownModesRaiseWhenProcessing)
{
    MeasCoWhite tool;
    tool.SetOption("WhiteColor", "90 0 0");
    const HLColorChart result = tool.ProcessChart(MakePaperChart(kRefl), nullptr, nullptr);
    const HLMatrix spectra = result.GetData(kCIEClass);
    ASSERT_TRUE(HLIsSpectralColorType(spectra.GetColorType()));
    const HLVector paper = HLColorConvert(kLab, spectra.GetCol(0));
    EXPECT_NEAR(paper.Get(0), 90, 0.5);
    EXPECT_NEAR(paper.Get(1), 0, 0.5);
    EXPECT_NEAR(paper.Get(2), 0, 0.5);

    // Setting the mode must not raise, since an exception here would end the test. The unknown
    // mode is reported when a chart is processed.
    tool.SetOption("WhiteMode", "3");
    ExpectError([&] { tool.ProcessChart(MakePaperChart(kLab), nullptr, nullptr); }, ArgErr, 120,
                "MeasCoWhite");
}

TEST(MeasCoWhiteTest, WorksOnExactlyOneChartWithReflectiveMeasurements)
{
    MeasCoWhite tool;
    HLMatrix emission(kHLSpectralBands, 2, kEmis);
    emission.Fill(1);
    HLColorChart emissive(HLMatrix(), emission, nullptr);
    EXPECT_FALSE(tool.CanProcess(emissive));
    HLMatrix dcs(4, 2, kCMYK);
    dcs.Fill(0);
    EXPECT_FALSE(tool.CanProcess(HLColorChart(dcs, HLMatrix(), nullptr)));
    EXPECT_TRUE(tool.CanProcess(MakePaperChart(kLab)));

    // A single usable chart needs no selection. With three charts the selection decides: none
    // selected and the emissive chart 1 selected are both refused, and chart 2 alone is accepted.
    MeasCoData data;
    data.AddChart(MakePaperChart(kLab), false);
    EXPECT_TRUE(tool.CanApply(data));
    data.AddChart(emissive, false);
    data.AddChart(MakePaperChart(kXYZ), false);
    EXPECT_FALSE(tool.CanApply(data));
    data.Select(1, true);
    EXPECT_FALSE(tool.CanApply(data));
    data.Select(1, false);
    data.Select(2, true);
    EXPECT_TRUE(tool.CanApply(data));
    const MeasCoData result = tool.Apply(data, nullptr);
    // Apply returns the full set with the selection kept; chart 2 gets the new name and chart 0
    // keeps its own.
    ASSERT_EQ(result.Count(), 3);
    EXPECT_TRUE(result.IsSelected(2));
    EXPECT_EQ(result.GetFileName(2), HLString("paper-White.txt"));
    EXPECT_EQ(result.GetFileName(0), HLString("paper.txt"));
}

}  // namespace
