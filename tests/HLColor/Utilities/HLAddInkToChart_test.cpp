#include <gtest/gtest.h>

#include "../../HLTestSupport.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLColor/Utilities/HLInkModelTrafo.h"
#include "HLColor/Utilities/HLTestChartGenerator.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

// 100 CMYK patches printed by the preset ink model, measured as Lab: the 3-level grid and a
// cyan ramp of 19 steps.
void PrintedChart(HLMatrix& device, HLMatrix& lab)
{
    const HLMatrix grid = HLGenerateGridChart(kCMYK, 3);
    device = HLMatrix(4, 100, kCMYK);
    device.SetSubMatrix(0, 0, grid);
    for (int32_t k = 0; k < 19; ++k)
        device.SetCol(81 + k, HLVector(4, kCMYK, 5.0 * (k + 1), 0.0, 0.0, 0.0));
    HLCMYKInkModelTrafo printer;
    lab = HLColorConvertMatrix(kLab, printer.DoTrafoMatrix(device, nullptr));
}

}  // namespace

TEST(HLAddInkToChart, AppendsPredictedPatchesOfTheNewInk)
{
    HLMatrix device, lab;
    PrintedChart(device, lab);
    const HLMatrix before = device;
    const HLVector orange(3, kLab, 65.0, 45.0, 70.0);
    HLAddInkToChart(device, lab, orange);

    ASSERT_EQ(device.GetHeight(), 5);
    EXPECT_EQ(device.GetColorType(), HLColorTypeForChannels(5));
    ASSERT_EQ(lab.GetWidth(), device.GetWidth());
    EXPECT_EQ(lab.GetColorType(), kLab);
    // 100 + 100 / 4 = 125 to 137 patches asked of the generator, which knows the chart and the
    // new ink's solid; those without the new ink are dropped.
    const int32_t added = device.GetWidth() - 100;
    HLMatrix known = device.GetSubMatrix(0, 0, 5, 101), knownLab = lab.GetSubMatrix(0, 0, 3, 101);
    known.SetCol(100, HLChannelPrimary(device.GetColorType(), 4));
    knownLab.SetCol(100, orange);
    const HLMatrix asked = HLTestChartGenerator(known, knownLab).Generate(device.GetColorType(), 125, 137);
    int32_t withInk = 0;
    for (int32_t j = 0; j < asked.GetWidth(); ++j)
        withInk += asked.Get(4, j) >= 1;
    EXPECT_EQ(added, withInk);
    EXPECT_GT(added, 0);
    for (int32_t j = 0; j < 100; ++j) {
        EXPECT_EQ(device.Get(4, j), 0) << j;
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(device.Get(c, j), before.Get(c, j));
    }
    const HLColorDifference dE(kDeltaE76);
    bool solidSeen = false;
    for (int32_t j = 100; j < device.GetWidth(); ++j) {
        EXPECT_GE(device.Get(4, j), 1) << j;
        EXPECT_LE(device.Get(4, j), 100.1) << j;
        // The new ink alone at full strength on paper is the ink's colour.
        const HLVector patch = device.GetCol(j);
        if (patch.At(4) == 100 && patch.At(0) + patch.At(1) + patch.At(2) + patch.At(3) == 0) {
            solidSeen = true;
            EXPECT_LT(dE.Distance(lab.GetCol(j), orange), 3) << j;
        }
        // Ink over ink is darker than the ink alone.
        EXPECT_LT(lab.Get(0, j), lab.Get(0, 0)) << j;
    }
    EXPECT_TRUE(solidSeen);
}

TEST(HLAddInkToChart, UnmeasuredChartsAndTheirLimits)
{
    // An empty ink colour changes nothing.
    HLMatrix device, lab;
    PrintedChart(device, lab);
    HLAddInkToChart(device, lab, HLVector());
    EXPECT_EQ(device.GetHeight(), 4);
    EXPECT_EQ(device.GetWidth(), 100);
    EXPECT_EQ(lab.GetWidth(), 100);

    // Without measurements only device values are added, at least one per corner of the new cube.
    HLMatrix cmy = HLGenerateGridChart(HLColorTypes::kCMY, 2), none;
    HLAddInkToChart(cmy, none, HLVector(3, kLab, 50.0, 0.0, -40.0));
    EXPECT_EQ(cmy.GetHeight(), 4);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_GT(cmy.GetWidth(), 8);
    for (int32_t j = 8; j < cmy.GetWidth(); ++j)
        EXPECT_GE(cmy.Get(3, j), 1) << j;

    // So many channels that the corners alone exceed what the generator makes: refused there,
    // the chart left as it was.
    const HLColorType wide = HLColorTypeForChannels(40);
    HLMatrix many(40, 2, wide);
    many.Fill(0);
    const HLError error = Raised([&] { HLAddInkToChart(many, none, HLVector(3, kLab, 50.0, 0.0, 0.0)); });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_EQ(many.GetHeight(), 40);
    EXPECT_EQ(many.GetWidth(), 2);
}
