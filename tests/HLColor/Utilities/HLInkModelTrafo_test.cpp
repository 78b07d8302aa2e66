#include "HLColor/Utilities/HLInkModelTrafo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../../HLMath/HLAllocationCount.h"
#include "../../HLTestSupport.h"
#include "../HLCGATSDataBlock.h"
#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLRenderingTestSupport.h"
#include "HLColor/HLToneChanges.h"

namespace {

const HLColorType kCornerModelTwoInks = HLColorTypeForChannels(2);

// A two-ink chart: paper, both solids, their overprint and a half-tone patch; the second solid
// sits at (0, secondAt) so that tests can move it away from its corner.
struct CornerModelChart
{
    HLMatrix device;
    HLMatrix colors;
    HLVector paper = TwoLevelReflectance(0.85, 0.9);
    HLVector first = TwoLevelReflectance(0.2, 0.8);
    HLVector second = TwoLevelReflectance(0.7, 0.3);
    HLVector both = TwoLevelReflectance(0.15, 0.25);
    explicit CornerModelChart(double secondAt = 100, HLColorType type = kCornerModelTwoInks)
        : device(2, 5, type), colors(36, 5, HLColorTypes::kRefl)
    {
        const double samples[5][2] = {{0, 0}, {100, 0}, {0, secondAt}, {100, 100}, {50, 50}};
        const HLVector* spectra[5] = {&paper, &first, &second, &both, &paper};
        for (int32_t j = 0; j < 5; ++j) {
            device.GetRef(0, j) = samples[j][0];
            device.GetRef(1, j) = samples[j][1];
            colors.SetCol(j, *spectra[j]);
        }
        colors.SetCol(4, (paper + both) * 0.5);
    }
};

HLVector CornerModelAmounts(double a, double b) { return HLVector(2, kCornerModelTwoInks, a, b); }

}  // namespace

TEST(HLInkModelTrafo, CornersOfTwoInks)
{
    CornerModelChart chart;
    HLInkModelTrafo model;
    model.Build(chart.device, chart.colors);
    EXPECT_EQ(model.GetSrcType(), kCornerModelTwoInks);
    EXPECT_EQ(model.GetSrcDim(), 2);
    EXPECT_STREQ(model.GetClassName(), "HLCIETrafo");
    const HLSubstractiveInkTrafo& corners = model.GetCornerModel();
    ASSERT_EQ(corners.GetInkCount(), 3);
    // Corner 0 is both inks, then the first alone, then the second alone.
    EXPECT_EQ(corners.GetInkColor(0), chart.both);
    EXPECT_EQ(corners.GetInkColor(1), chart.first);
    EXPECT_EQ(corners.GetInkColor(2), chart.second);
    EXPECT_EQ(corners.GetSubstrate(), chart.paper);
    // The measured corners and the paper come back.
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(0, 0)), chart.paper, 1e-12);
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(100, 0)), chart.first, 1e-12);
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(0, 100)), chart.second, 1e-12);
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(100, 100)), chart.both, 1e-12);
}

TEST(HLInkModelTrafo, CornerWeights)
{
    CornerModelChart chart;
    HLInkModelTrafo model;
    model.Build(chart.device, chart.colors);
    HLSubstractiveInkTrafo corners(model.GetCornerModel());
    auto weights = [](double both, double first, double second) { return HLVector(3, 0, both, first, second); };
    // (50, 30): 0.3 of both inks, 0.2 of the first alone, none of the second alone.
    HLVector got = model.DoTrafo(CornerModelAmounts(50, 30));
    ExpectSpectrumNear(got, corners.DoTrafo(weights(0.3, 0.2, 0)), 1e-12);
    EXPECT_GT(got.Distance(corners.DoTrafo(weights(0.3, 0, 0.2))), 0.01);
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(30, 50)), corners.DoTrafo(weights(0.3, 0, 0.2)),
                              1e-12);
    ExpectSpectrumNear(model.DoTrafo(CornerModelAmounts(0, 40)), corners.DoTrafo(weights(0, 0, 0.4)), 1e-12);
}

TEST(HLInkModelTrafo, BuildAndUseErrors)
{
    HLInkModelTrafo unbuilt;
    HLError before = Raised([&] { unbuilt.DoTrafo(CornerModelAmounts(10, 10)); });
    EXPECT_EQ(before.GetCode(), ArgErr);
    EXPECT_EQ(before.GetLine(), 1177);
    EXPECT_STREQ(before.GetFile(), "MixColors");

    CornerModelChart rgb(100, HLColorTypes::kRGB);
    HLError notInk = Raised([&] { unbuilt.Build(rgb.device, rgb.colors); });
    EXPECT_EQ(notInk.GetCode(), ArgErr);
    EXPECT_EQ(notInk.GetLine(), 1136);
    EXPECT_EQ(unbuilt.GetSrcType(), 0u);

    // A corner sample within 1.0 of the corner counts; one beyond is missing, and the corners
    // found before the missing one stay.
    CornerModelChart near(99.2);
    HLInkModelTrafo model;
    model.Build(near.device, near.colors);
    EXPECT_EQ(model.GetCornerModel().GetInkColor(2), near.second);
    CornerModelChart far(98.9);
    HLError missing = Raised([&] { model.Build(far.device, far.colors); });
    EXPECT_EQ(missing.GetCode(), ArgErr);
    EXPECT_EQ(missing.GetLine(), 1158);
    EXPECT_EQ(model.GetCornerModel().GetInkCount(), 2);
    // The half-built model refuses to print rather than leave corners out.
    EXPECT_EQ(Raised([&] { model.DoTrafo(CornerModelAmounts(10, 10)); }).GetCode(), DimMismatch);
}

TEST(HLInkModelTrafo, PrintedChartCornersAndNoAllocation)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLInkModelTrafo model;
    model.Build(cmyk, lab);
    ASSERT_EQ(model.GetCornerModel().GetInkCount(), 15);
    HLColorDifference de(kDeltaE76);
    double cornerWorst = 0;
    for (int32_t j = 0; j < cmyk.GetWidth(); ++j) {
        HLVector device = cmyk.GetCol(j);
        bool corner = true;
        for (int32_t c = 0; c < 4; ++c)
            corner = corner && (device.At(c) == 0 || device.At(c) == 100);
        if (corner)
            cornerWorst = std::max(cornerWorst, de.Distance(model.DoTrafo(device), lab.GetCol(j)));
    }
    EXPECT_LT(cornerWorst, 0.5);
    // Between paper and solid every single-ink ramp darkens step by step.
    for (int32_t c = 0; c < 4; ++c) {
        HLArray<int32_t> ramp = HLFindChannelRamp(cmyk, c, true);
        ASSERT_GE(ramp.GetCount(), 5) << c;
        double lighter = 101;
        for (int32_t j = 0; j < ramp.GetCount(); ++j) {
            double l = HLColorConvert(HLColorTypes::kLab, model.DoTrafo(cmyk.GetCol(ramp[j]))).At(0);
            EXPECT_LT(l, lighter) << c << " " << j;
            lighter = l;
        }
    }

    HLVector device(4, HLColorTypes::kCMYK, 40, 70, 20, 10);
    double probe = model.DoTrafo(device).At(17);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 50; ++i) {
        device[3] = i;
        probe += model.DoTrafo(device).At(17);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(probe, 0);
}
