// The linearisation exports, called through the loaded library with C types only.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Strandmere/HLStrandmere.h"
#include "StrandEngineLibrary.h"

namespace {

constexpr uint32_t kStrandLinCMYK = 0x434D594B;  // 'CMYK'
constexpr uint32_t kStrandLinLab = 0x4C616220;   // 'Lab '

// A chart of single-ink ramps (paper first): 0, 25, 50, 75, 100 percent of each ink, and a printer
// whose inks print lighter than asked, L* falling with the square root of the tone.
struct StrandLinChart {
    std::vector<std::vector<double>> device;
    int failAt = -1;
    int calls = 0;

    StrandLinChart()
    {
        device.push_back({0, 0, 0, 0});
        for (int channel = 0; channel < 4; ++channel) {
            for (int step = 1; step <= 4; ++step) {
                std::vector<double> patch(4, 0.0);
                patch[channel] = step * 25.0;
                device.push_back(patch);
            }
        }
        // Three grey patches keep the chart at 20 samples.
        for (double tone : {25.0, 50.0, 75.0})
            device.push_back({tone, tone, tone, 0});
    }
    int Count() const { return static_cast<int>(device.size()); }
};

int32_t StrandLinDeviceSample(int32_t index, double* values, void* user)
{
    auto* chart = static_cast<StrandLinChart*>(user);
    ++chart->calls;
    if (index == chart->failAt)
        return 1;
    for (int i = 0; i < 4; ++i)
        values[i] = chart->device[static_cast<size_t>(index)][static_cast<size_t>(i)];
    return 0;
}

int32_t StrandLinMeasuredSample(int32_t index, double* values, void* user)
{
    auto* chart = static_cast<StrandLinChart*>(user);
    ++chart->calls;
    double ink = 0;
    for (int i = 0; i < 4; ++i)
        ink = std::max(ink, chart->device[static_cast<size_t>(index)][static_cast<size_t>(i)] / 100.0);
    values[0] = 100.0 - 80.0 * std::sqrt(ink);
    values[1] = 0;
    values[2] = 0;
    return 0;
}

// A CMY grid of 5 x 5 x 5 patches and a black ramp, printed by block dyes whose C = M = Y grey
// turns red in the middle tones (the full three-colour black and the paper are neutral).
struct StrandGreyChart {
    std::vector<std::vector<double>> device;

    StrandGreyChart()
    {
        for (int c = 0; c < 5; ++c)
            for (int m = 0; m < 5; ++m)
                for (int y = 0; y < 5; ++y)
                    device.push_back({25.0 * c, 25.0 * m, 25.0 * y, 0});
        for (int k = 1; k <= 4; ++k)
            device.push_back({0, 0, 0, 25.0 * k});
    }
    int Count() const { return static_cast<int>(device.size()); }
};

int32_t StrandGreyDeviceSample(int32_t index, double* values, void* user)
{
    const auto* chart = static_cast<StrandGreyChart*>(user);
    for (int i = 0; i < 4; ++i)
        values[i] = chart->device[static_cast<size_t>(index)][static_cast<size_t>(i)];
    return 0;
}

int32_t StrandGreyMeasuredSample(int32_t index, double* values, void* user)
{
    static const double kAbsorb[4][3] = {
        {0.88, 0.22, 0.08}, {0.12, 0.84, 0.30}, {0.03, 0.1795, 0.841}, {0.80, 0.80, 0.80}};
    const auto* chart = static_cast<StrandGreyChart*>(user);
    const std::vector<double>& d = chart->device[static_cast<size_t>(index)];
    double band[3] = {0.9, 0.9, 0.9};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 3; ++b)
            band[b] *= 1 - kAbsorb[i][b] * d[static_cast<size_t>(i)] / 100;
    // Linear RGB to D50 XYZ, then CIELAB against the matrix's own white.
    const double xyz[3] = {0.4360747 * band[0] + 0.3850649 * band[1] + 0.1430804 * band[2],
                           0.2225045 * band[0] + 0.7168786 * band[1] + 0.0606169 * band[2],
                           0.0139322 * band[0] + 0.0971045 * band[1] + 0.7141733 * band[2]};
    const double white[3] = {0.9642200, 1.0, 0.8252100};
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double t = xyz[i] / white[i];
        f[i] = t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    }
    values[0] = 116 * f[1] - 16;
    values[1] = 500 * (f[0] - f[1]);
    values[2] = 200 * (f[1] - f[2]);
    return 0;
}

}  // namespace

class StrandmereLinearization : public StrandEngineLibrary
{
protected:
    std::vector<double> Apply(HLTrafoRef linearization, std::vector<double> cmyk)
    {
        std::vector<double> out(4, -1.0);
        EXPECT_EQ(STRAND_BIND(HLDoTrafo)(linearization, cmyk.data(), out.data()), 0);
        return out;
    }
    void Sets(StrandLinChart* chart)
    {
        EXPECT_EQ(STRAND_BIND(HLInitVectorDataSet)(&device_, kStrandLinCMYK, StrandLinDeviceSample, chart), &device_);
        EXPECT_EQ(STRAND_BIND(HLInitVectorDataSet)(&measured_, kStrandLinLab, StrandLinMeasuredSample, chart),
                  &measured_);
    }
    HLVectorDataSet device_{};
    HLVectorDataSet measured_{};
};

TEST_F(StrandmereLinearization, DataSetsStoreWhatTheyAreGiven)
{
    int user = 0;
    HLVectorDataSet set{};
    EXPECT_EQ(STRAND_BIND(HLInitVectorDataSet)(&set, kStrandLinLab, StrandLinDeviceSample, &user), &set);
    EXPECT_EQ(set.colorType, kStrandLinLab);
    EXPECT_EQ(set.getSample, &StrandLinDeviceSample);
    EXPECT_EQ(set.user, &user);
    EXPECT_EQ(STRAND_BIND(HLInitVectorDataSet)(nullptr, kStrandLinLab, StrandLinDeviceSample, &user), nullptr);
}

TEST_F(StrandmereLinearization, NewHandleLeavesColoursUnchanged)
{
    HLTrafoRef linearization = STRAND_BIND(HLNewHLLinearizationRef)();
    ASSERT_NE(linearization, nullptr);
    EXPECT_EQ(STRAND_BIND(HLGetTrafoSrcType)(linearization), kStrandLinCMYK);
    const std::vector<double> out = Apply(linearization, {10, 20, 30, 40});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[static_cast<size_t>(i)], 10.0 * (i + 1), 1e-9);
    STRAND_BIND(HLFreeHLLinearizationRef)(linearization);
    STRAND_BIND(HLFreeHLLinearizationRef)(nullptr);
}

TEST_F(StrandmereLinearization, CalculationLinearisesTheChannelsUnderTheInkLimits)
{
    HLTrafoRef linearization = STRAND_BIND(HLNewHLLinearizationRef)();
    StrandLinChart chart;
    Sets(&chart);
    ASSERT_EQ(STRAND_BIND(HLCalcLinearization)(linearization, chart.Count(), &device_, &measured_, nullptr), 0);
    EXPECT_EQ(chart.calls, 2 * chart.Count());
    // The printer gives too much tone at 25 %: the linearised request is smaller, and the full
    // value stays at the default limit of 100.
    const std::vector<double> quarter = Apply(linearization, {25, 25, 25, 25});
    const std::vector<double> full = Apply(linearization, {100, 100, 100, 100});
    for (int i = 0; i < 4; ++i) {
        EXPECT_LT(quarter[static_cast<size_t>(i)], 20.0) << i;
        EXPECT_NEAR(full[static_cast<size_t>(i)], 100.0, 0.5) << i;
    }

    // Limits compress the curves so that the full request ends at each channel's limit.
    const double limits[4] = {80, 90, 100, 70};
    ASSERT_EQ(STRAND_BIND(HLCalcLinearization)(linearization, chart.Count(), &device_, &measured_, limits), 0);
    const std::vector<double> limited = Apply(linearization, {100, 100, 100, 100});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(limited[static_cast<size_t>(i)], limits[i], 0.5) << i;

    // Slopes limited in place change the curves.
    ASSERT_EQ(STRAND_BIND(HLLimitSlope)(linearization, 0.5, 2.0), 0);
    const std::vector<double> slopeLimited = Apply(linearization, {25, 25, 25, 25});
    EXPECT_NE(slopeLimited, Apply(linearization, {30, 30, 30, 30}));
    STRAND_BIND(HLFreeHLLinearizationRef)(linearization);
}

TEST_F(StrandmereLinearization, UnusableArgumentsAndSamplesLeaveTheCurves)
{
    auto* calc = STRAND_BIND(HLCalcLinearization);
    HLTrafoRef linearization = STRAND_BIND(HLNewHLLinearizationRef)();
    StrandLinChart chart;
    Sets(&chart);
    EXPECT_EQ(calc(linearization, 1, &device_, &measured_, nullptr), 3);
    EXPECT_EQ(chart.calls, 0);
    EXPECT_EQ(calc(linearization, chart.Count(), nullptr, &measured_, nullptr), 3);
    EXPECT_EQ(calc(nullptr, chart.Count(), &device_, &measured_, nullptr), 3);

    chart.failAt = 5;
    EXPECT_EQ(calc(linearization, chart.Count(), &device_, &measured_, nullptr), 23);
    EXPECT_EQ(chart.calls, 6);
    EXPECT_NEAR(Apply(linearization, {25, 25, 25, 25})[0], 25.0, 1e-9);

    // Only linearisation handles take the calculations.
    HLTrafoRef plain = STRAND_BIND(HLNewHLTrafoRef)();
    chart.failAt = -1;
    EXPECT_EQ(STRAND_BIND(HLLimitSlope)(plain, 0.5, 2.0), 3);
    EXPECT_EQ(calc(plain, chart.Count(), &device_, &measured_, nullptr), 3);

    auto* reference = STRAND_BIND(HLCalcReferenceLinearization);
    EXPECT_EQ(reference(linearization, chart.Count(), &device_, &measured_, 1, &device_, &measured_), 3);
    EXPECT_EQ(reference(linearization, chart.Count(), &device_, &measured_, chart.Count(), nullptr, &measured_), 3);
    EXPECT_EQ(reference(linearization, chart.Count(), &device_, &measured_, chart.Count(), &device_, &measured_), 0);

    // Grey balance takes the same checks; a failing sample ends it with the source's code.
    EXPECT_EQ(STRAND_BIND(HLCalcGrayBalance)(linearization, 1, &device_, &measured_), 3);
    EXPECT_EQ(STRAND_BIND(HLCalcGrayBalance)(plain, chart.Count(), &device_, &measured_), 3);
    EXPECT_EQ(STRAND_BIND(HLAdjustGrayBalance)(plain, chart.Count(), &device_, &measured_), 3);
    EXPECT_EQ(STRAND_BIND(HLAdjustGrayBalance)(linearization, chart.Count(), nullptr, &measured_), 3);
    chart.failAt = 5;
    EXPECT_EQ(STRAND_BIND(HLCalcGrayBalance)(linearization, chart.Count(), &device_, &measured_), 23);
    EXPECT_EQ(STRAND_BIND(HLAdjustGrayBalance)(linearization, chart.Count(), &device_, &measured_), 23);
    STRAND_BIND(HLFreeHLTrafoRef)(plain);
    STRAND_BIND(HLFreeHLLinearizationRef)(linearization);
}

TEST_F(StrandmereLinearization, GreyBalanceMovesTheThreeColourCurvesOnly)
{
    HLTrafoRef linearization = STRAND_BIND(HLNewHLLinearizationRef)();
    StrandGreyChart chart;
    HLVectorDataSet device{}, measured{};
    STRAND_BIND(HLInitVectorDataSet)(&device, kStrandLinCMYK, StrandGreyDeviceSample, &chart);
    STRAND_BIND(HLInitVectorDataSet)(&measured, kStrandLinLab, StrandGreyMeasuredSample, &chart);
    ASSERT_EQ(STRAND_BIND(HLCalcGrayBalance)(linearization, chart.Count(), &device, &measured), 0);
    const std::vector<double> grey = Apply(linearization, {50, 50, 50, 40});
    // The grey is reddish: cyan must rise against magenta and yellow.
    EXPECT_GT(grey[0] - grey[1], 2) << grey[0] << " " << grey[1] << " " << grey[2];
    EXPECT_NEAR(grey[3], 40, 1e-9);
    const std::vector<double> ends = Apply(linearization, {100, 100, 100, 100});
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(ends[static_cast<size_t>(i)], 100, 1e-6) << i;

    // The adjustment composes its correction onto the curves present: the same measurements
    // again shift the grey about twice as far from the nominal values.
    ASSERT_EQ(STRAND_BIND(HLAdjustGrayBalance)(linearization, chart.Count(), &device, &measured), 0);
    const std::vector<double> adjusted = Apply(linearization, {50, 50, 50, 40});
    EXPECT_NE(adjusted, grey);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(adjusted[static_cast<size_t>(i)] - 50, 2 * (grey[static_cast<size_t>(i)] - 50), 3) << i;
    STRAND_BIND(HLFreeHLLinearizationRef)(linearization);
}
