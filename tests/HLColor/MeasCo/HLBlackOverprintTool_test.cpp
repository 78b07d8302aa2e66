#include "HLColor/MeasCo/HLBlackOverprintTool.h"

#include <gtest/gtest.h>

#include <utility>

#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLColorTools.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMeasCoToolTestSupport.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// The printed fixture as a chart named proof.txt.
HLColorChart PressChart()
{
    HLMatrix cmyk, lab;
    EXPECT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLColorChart chart(cmyk, lab, nullptr);
    chart.SetFileSpec(HLFileSpec("/prints/proof.txt"));
    return chart;
}

int32_t FindPatch(const HLMatrix& device, double c, double m, double y, double k)
{
    for (int32_t i = 0; i < device.GetWidth(); ++i)
        if (device.Get(0, i) == c && device.Get(1, i) == m && device.Get(2, i) == y && device.Get(3, i) == k)
            return i;
    return -1;
}

std::pair<double, double> Chromaticity(const HLVector& color)
{
    const HLVector xyz = HLColorConvert(HLColorTypes::kXYZ, color);
    const double s = xyz.At(0) + xyz.At(1) + xyz.At(2);
    return {xyz.At(0) / s, xyz.At(1) / s};
}

}  // namespace

TEST(MeasCoMergeTest, OptionsSelectTheModeByExactText)
{
    const struct {
        const char* value;
        int32_t mode;
        const char* name;
    } cases[] = {{"gray", 0, "Merge-Black"},  {"0", 0, "Merge-Black"},        {"Gray", 1, "Correct-Gray"},
                 {"Neutral", 2, "Neutral-Black"}, {"Perfect", 3, "Perfect-Black"}, {"perfect", 0, "Merge-Black"}};
    for (const auto& c : cases) {
        MeasCoMerge tool;
        tool.SetOption("BlackOverprintMode", "Perfect");
        tool.SetOption("BlackOverprintMode", c.value);
        EXPECT_EQ(tool.GetMode(), c.mode) << c.value;
        EXPECT_EQ(tool.GetName(), HLString(c.name)) << c.value;
    }
    MeasCoMerge tool;
    EXPECT_EQ(tool.GetName(), HLString("Merge-Black"));
    EXPECT_TRUE(tool.IsReady());
    EXPECT_EQ(tool.GetMessage(), HLString("None"));
    ExpectError([&] { tool.SetOption("BlackOverprint", "Gray"); }, ArgErr, 40);

    MeasCoToolParams params;
    params.value = 4;
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetName(), HLString("Correct-Black"));
    ExpectError([&] { tool.ProcessChart(MakeToolChart(20), nullptr, nullptr); }, UndefProc, 70);
    params.value = 2;
    tool.SetParameters(params);
    EXPECT_EQ(tool.GetName(), HLString("Neutral-Black"));
}

TEST(MeasCoMergeTest, ChartsNeedDeviceAndMeasuredDataAndFourInks)
{
    MeasCoMerge tool;
    EXPECT_TRUE(tool.CanProcess(MakeToolChart(5)));
    const HLColorChart withoutDevice = MakeToolChart(5, 0, 0, "bare");
    EXPECT_FALSE(tool.CanProcess(withoutDevice));
    HLColorChart withoutMeasurements(MakeToolChart(5).GetData(HLColorTypes::kDeviceClass), HLMatrix(), nullptr);
    EXPECT_FALSE(tool.CanProcess(withoutMeasurements));

    // Through the base loop a chart it cannot process comes back as it was, unselected.
    MeasCoData data;
    data.AddChart(withoutDevice, true);
    const MeasCoData result = tool.Apply(data, nullptr);
    ASSERT_EQ(result.Count(), 1);
    EXPECT_FALSE(result.IsSelected(0));
    EXPECT_EQ(result.GetChart(0).GetFileSpec().GetPath(), HLString("bare.txt"));
    EXPECT_EQ(result.GetChart(0).GetData(kLab).Get(0, 3), withoutDevice.GetData(kLab).Get(0, 3));

    const HLColorChart cmy = MakeToolChart(30, HLColorTypes::kCMY);
    const HLMatrix before = cmy.GetData(kLab);
    try {
        tool.ProcessChart(cmy, nullptr, nullptr);
        ADD_FAILURE() << "a three-ink chart was merged";
    } catch (const HLError& error) {
        EXPECT_EQ(error.GetCode(), WrongDataType);
    }
    EXPECT_EQ(cmy.GetData(kLab).Get(0, 7), before.Get(0, 7));
}

TEST(MeasCoMergeTest, EveryModeIsTheColourToolsVariantAndNamesTheChart)
{
    const HLColorChart chart = PressChart();
    const HLMatrix device = chart.GetData(kCMYK);
    const HLMatrix lab = chart.GetData(kLab);
    const int32_t cyan = FindPatch(device, 40, 0, 0, 0), cyanBlack = FindPatch(device, 40, 0, 0, 40);
    ASSERT_GE(cyan, 0);
    ASSERT_GE(cyanBlack, 0);
    for (const char* value : {"0", "Gray", "Neutral", "Perfect"}) {
        MeasCoMerge tool;
        tool.SetOption("BlackOverprintMode", value);
        const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
        EXPECT_EQ(result.GetFileSpec().GetPath(), HLString("proof-Black.txt")) << value;
        const HLMatrix merged = result.GetData(kLab);
        const HLMatrix want = HLMergeBlackOverprint(device, lab, tool.GetMode() + 1, nullptr);
        ASSERT_EQ(merged.GetWidth(), want.GetWidth());
        for (int32_t i : {0, cyan, cyanBlack, 700})
            EXPECT_NEAR(merged.GetCol(i).Distance(want.GetCol(i)), 0, 1e-9) << value << " " << i;
        EXPECT_EQ(result.GetData(kCMYK).Get(3, cyanBlack), 40);
        if (tool.GetMode() == 3) {
            // Perfect black leaves a patch the chromaticity of its chromatic part.
            const auto mixed = Chromaticity(merged.GetCol(cyanBlack));
            const auto plain = Chromaticity(lab.GetCol(cyan));
            EXPECT_NEAR(mixed.first, plain.first, 0.005);
            EXPECT_NEAR(mixed.second, plain.second, 0.005);
        }
    }
    // The input chart is not changed.
    EXPECT_EQ(chart.GetData(kLab).Get(0, cyanBlack), lab.Get(0, cyanBlack));
    EXPECT_EQ(chart.GetFileSpec().GetPath(), HLString("/prints/proof.txt"));
}

TEST(MeasCoMergeTest, SpectralChartsStaySpectral)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    const HLMatrix spectra = HLColorConvertMatrix(HLColorTypes::kRefl, lab);
    HLColorChart chart(cmyk, spectra, nullptr);
    chart.SetFileSpec(HLFileSpec("spectral.txt"));
    MeasCoMerge tool;
    const HLColorChart result = tool.ProcessChart(chart, nullptr, nullptr);
    const HLMatrix cie = result.GetData(HLColorTypes::kCIEClass);
    EXPECT_TRUE(HLIsSpectralColorType(cie.GetColorType()));
    EXPECT_EQ(cie.GetHeight(), spectra.GetHeight());
    EXPECT_EQ(cie.GetWidth(), spectra.GetWidth());
    EXPECT_EQ(result.GetData(kLab).GetWidth(), 0);
    // The spectra follow the merged colours.
    const HLMatrix want = HLMergeBlackOverprint(cmyk, spectra, 1, nullptr);
    const int32_t patch = FindPatch(cmyk, 40, 0, 0, 40);
    ASSERT_GE(patch, 0);
    EXPECT_LT(HLColorConvert(kLab, cie.GetCol(patch)).Distance(want.GetCol(patch)), 0.5);
}
