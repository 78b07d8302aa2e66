#include "HLColor/Utilities/HLChannelToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../HLTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kDENS;

struct ToneCurvesPatch {
    double c, m, y, k;
    double red, green, blue, visual;
};

// Paper density 0.10; cyan 0/25/50/75/100 with red densities 0.10/0.30/0.60/0.95/1.45 (a second
// 50 percent patch of another density), magenta, yellow and black ramps 0/50/100.
std::vector<ToneCurvesPatch> ToneCurvesChart(double lastCyan)
{
    return {{0, 0, 0, 0, 0.10, 0.10, 0.10, 0.10},      {25, 0, 0, 0, 0.30, 0.15, 0.12, 0.20},
            {50, 0, 0, 0, 0.60, 0.20, 0.14, 0.30},     {50, 0, 0, 0, 0.90, 0.25, 0.15, 0.35},
            {75, 0, 0, 0, 0.95, 0.26, 0.16, 0.45},     {lastCyan, 0, 0, 0, 1.45, 0.30, 0.18, 0.55},
            {0, 50, 0, 0, 0.15, 0.55, 0.20, 0.30},     {0, 100, 0, 0, 0.20, 1.40, 0.40, 0.60},
            {0, 0, 50, 0, 0.11, 0.15, 0.50, 0.20},     {0, 0, 100, 0, 0.12, 0.20, 1.00, 0.30},
            {0, 0, 0, 50, 0.50, 0.50, 0.50, 0.70},     {0, 0, 0, 100, 1.50, 1.50, 1.50, 1.60}};
}

void ToneCurvesData(const std::vector<ToneCurvesPatch>& patches, HLMatrix& device, HLMatrix& measured)
{
    const int32_t n = static_cast<int32_t>(patches.size());
    device = HLMatrix(4, n, kCMYK);
    measured = HLMatrix(4, n, kDENS);
    for (int32_t i = 0; i < n; ++i) {
        const ToneCurvesPatch& p = patches[i];
        device.SetCol(i, HLVector(4, kCMYK, p.c, p.m, p.y, p.k));
        measured.SetCol(i, HLVector(4, kDENS, p.red, p.green, p.blue, p.visual));
    }
}

HLChannelToneCurves ToneCurvesOf(double lastCyan)
{
    HLMatrix device, measured;
    ToneCurvesData(ToneCurvesChart(lastCyan), device, measured);
    HLChannelToneCurves curves;
    curves.Calculate(device, measured);
    return curves;
}

void ExpectValues(const HLVector& v, std::initializer_list<double> expected, double tolerance)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size()));
    int32_t i = 0;
    for (double e : expected) {
        EXPECT_NEAR(v.At(i), e, tolerance) << i;
        ++i;
    }
}

}  // namespace

TEST(HLChannelToneCurves, DensityChartGivesMurrayDaviesIncreases)
{
    const HLChannelToneCurves curves = ToneCurvesOf(100);
    ASSERT_TRUE(curves.HasCurves());
    ASSERT_EQ(curves.GetChannelCount(), 4);
    // The second 50 percent patch is dropped, so its density 0.90 appears nowhere.
    ExpectValues(curves.GetNominalValues(0), {0, 25, 50, 75, 100}, 0);
    ExpectValues(curves.GetToneValueIncreases(0), {0, 13.63, 21.57, 14.89, 0}, 0.01);
    ExpectValues(curves.GetDensities(0), {0.10, 0.30, 0.60, 0.95, 1.45}, 1e-9);
    EXPECT_NEAR(curves.GetToneValueIncrease(0, 50), 21.57, 0.05);
    EXPECT_NEAR(curves.GetDensity(0, 50), 0.60, 0.01);
    EXPECT_NEAR(curves.GetToneValueIncrease(0, 0), 0, 0.05);
    EXPECT_NEAR(curves.GetToneValueIncrease(0, 100), 0, 0.05);
    // Magenta and yellow read their own filters, black the fourth (visual) density.
    ExpectValues(curves.GetDensities(1), {0.10, 0.55, 1.40}, 1e-9);
    ExpectValues(curves.GetDensities(2), {0.10, 0.50, 1.00}, 1e-9);
    ExpectValues(curves.GetDensities(3), {0.10, 0.70, 1.60}, 1e-9);
    EXPECT_NEAR(curves.GetDensity(3, 50), 0.70, 0.01);
    // Murray-Davies on the visual densities of the black ramp.
    const double black = (1 - std::pow(10.0, -0.6)) / (1 - std::pow(10.0, -1.5)) * 100 - 50;
    EXPECT_NEAR(curves.GetToneValueIncreases(3).At(1), black, 1e-6);
    // The names the correction tools use read the same data.
    EXPECT_EQ(curves.GetCount(), 4);
    EXPECT_TRUE(curves.HasChannels());
    EXPECT_EQ(curves.GetToneValues(2), curves.GetNominalValues(2));
    EXPECT_EQ(curves.GetMeasuredValues(2), curves.GetToneValueIncreases(2));
    EXPECT_EQ(curves.GetToneIncrease(2), curves.GetToneValueIncreases(2));
    EXPECT_DOUBLE_EQ(curves.GetTVI(0, 40), curves.GetToneValueIncrease(0, 40));
    EXPECT_DOUBLE_EQ(curves.GetCorrectedTone(0, 40), curves.GetDensity(0, 40));
}

TEST(HLChannelToneCurves, OnlyRampsFromPaperToSolidCount)
{
    // Cyan ends at 95: no cyan curve, the others stay.
    const HLChannelToneCurves short95 = ToneCurvesOf(95);
    ASSERT_TRUE(short95.HasCurves());
    ASSERT_EQ(short95.GetChannelCount(), 4);
    EXPECT_EQ(short95.GetNominalValues(0).GetDim(), 0);
    ExpectValues(short95.GetNominalValues(1), {0, 50, 100}, 0);
    ExpectValues(short95.GetNominalValues(3), {0, 50, 100}, 0);

    // Patches without a measurement are not read: the black solid is the last patch.
    HLMatrix device, measured;
    ToneCurvesData(ToneCurvesChart(100), device, measured);
    HLMatrix unmeasured(4, 11, kDENS);
    for (int32_t i = 0; i < 11; ++i)
        unmeasured.SetCol(i, measured.GetCol(i));
    HLChannelToneCurves partial;
    partial.Calculate(device, unmeasured);
    EXPECT_EQ(partial.GetNominalValues(3).GetDim(), 0);
    ExpectValues(partial.GetNominalValues(2), {0, 50, 100}, 0);

    // Without any complete ramp, and with no data on either side, the object has no curves.
    ToneCurvesData({{0, 0, 0, 0, 0.1, 0.1, 0.1, 0.1}, {50, 0, 0, 0, 0.6, 0.2, 0.1, 0.3}}, device, measured);
    HLChannelToneCurves none;
    none.Calculate(device, measured);
    EXPECT_FALSE(none.HasCurves());
    EXPECT_EQ(none.GetChannelCount(), 0);
    for (int32_t side = 0; side < 2; ++side) {
        HLChannelToneCurves curves = ToneCurvesOf(100);
        ToneCurvesData(ToneCurvesChart(100), device, measured);
        curves.Calculate(side == 0 ? HLMatrix(4, 0, kCMYK) : device, side == 1 ? HLMatrix(4, 0, kDENS) : measured);
        EXPECT_FALSE(curves.HasCurves()) << side;
        EXPECT_EQ(curves.GetChannelCount(), 0) << side;
    }
}

TEST(HLChannelToneCurves, ThreeInkChartsAreMeasuredAsCMYK)
{
    // A CMY (and the same as RGB) chart: cyan ramp, and grey patches that full under-colour
    // removal turns into black steps.
    const double cmy[][3] = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {50, 50, 50}, {100, 100, 100}};
    const double dens[][4] = {{0.1, 0.1, 0.1, 0.1},
                              {0.6, 0.2, 0.1, 0.3},
                              {1.4, 0.3, 0.2, 0.5},
                              {0.6, 0.6, 0.6, 0.6},
                              {1.5, 1.5, 1.5, 1.5}};
    for (HLColorType type : {HLColorTypes::kCMY, HLColorTypes::kRGB}) {
        HLMatrix device(3, 5, type), measured(4, 5, kDENS);
        for (int32_t i = 0; i < 5; ++i) {
            const HLVector v(3, HLColorTypes::kCMY, cmy[i][0], cmy[i][1], cmy[i][2]);
            device.SetCol(i, type == HLColorTypes::kRGB ? HLColorConvert(type, v) : v);
            measured.SetCol(i, HLVector(4, kDENS, dens[i][0], dens[i][1], dens[i][2], dens[i][3]));
        }
        HLChannelToneCurves curves;
        curves.Calculate(device, measured);
        ASSERT_EQ(curves.GetChannelCount(), 4) << type;
        ExpectValues(curves.GetNominalValues(0), {0, 50, 100}, 1e-9);
        ExpectValues(curves.GetNominalValues(3), {0, 50, 100}, 1e-9);
        ExpectValues(curves.GetDensities(3), {0.1, 0.6, 1.5}, 1e-9);
        EXPECT_EQ(curves.GetNominalValues(1).GetDim(), 0);
    }
}

TEST(HLChannelToneCurves, ResampleAndSetChannel)
{
    HLChannelToneCurves curves = ToneCurvesOf(100);
    const HLVector density = curves.GetDensities(0);
    const double at40 = curves.GetToneValueIncrease(0, 40);
    const double density40 = curves.GetDensity(0, 40);
    curves.ResampleChannel(0);
    ExpectValues(curves.GetNominalValues(0), {0, 20, 40, 60, 80, 100}, 0);
    const HLVector& tvi = curves.GetToneValueIncreases(0);
    EXPECT_EQ(tvi.At(0), 0);
    EXPECT_EQ(tvi.At(5), 0);
    EXPECT_NEAR(tvi.At(2), at40, 1e-9);
    EXPECT_GT(tvi.At(2), 15);
    EXPECT_NEAR(curves.GetToneValueIncrease(0, 40), at40, 0.5);
    EXPECT_EQ(curves.GetDensities(0), density);
    EXPECT_DOUBLE_EQ(curves.GetDensity(0, 40), density40);

    const HLVector nominal(3, 0, 0, 50, 100), gain(3, 0, 0, 10, 0);
    curves.SetChannel(5, nominal, gain);
    EXPECT_EQ(curves.GetChannelCount(), 6);
    EXPECT_EQ(curves.GetNominalValues(5), nominal);
    EXPECT_EQ(curves.GetToneValueIncreases(5), gain);
    EXPECT_NEAR(curves.GetToneValueIncrease(5, 50), 10, 0.05);
    EXPECT_EQ(curves.GetNominalValues(4).GetDim(), 0);
    // Density data stay at four channels.
    ExpectError([&] { curves.GetDensities(4); }, IndexError, 358);
    ExpectError([&] { curves.GetDensity(5, 50); }, IndexError, 358);
    EXPECT_EQ(Raised([&] { curves.SetChannel(-1, nominal, gain); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { curves.GetNominalValues(6); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { curves.GetToneValueIncrease(-1, 50); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { curves.ResampleChannel(6); }).GetCode(), IndexError);
    HLChannelToneCurves empty;
    EXPECT_FALSE(empty.HasCurves());
    EXPECT_EQ(Raised([&] { empty.ResampleChannel(0); }).GetCode(), IndexError);
}

TEST(HLRoundCurveAxisRange, EveryChannelWidensOneRange)
{
    HLChannelToneCurves curves;
    curves.SetChannel(0, HLVector(3, 0, 0.0, 50.0, 100.0), HLVector(3, 0, -7.0, 12.0, 38.0));
    curves.SetChannel(1, HLVector(2, 0, 0.0, 100.0), HLVector(2, 0, 3.0, 47.0));
    double low = 0, high = 40;
    HLRoundCurveAxisRange(curves, low, high);
    EXPECT_EQ(low, -20);
    EXPECT_EQ(high, 60);
    // No channels: the range stays.
    low = 1;
    high = 2;
    HLRoundCurveAxisRange(HLChannelToneCurves(), low, high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 2);
}
