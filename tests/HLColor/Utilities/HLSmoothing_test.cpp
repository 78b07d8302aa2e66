#include "HLColor/Utilities/HLSmoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../../HLTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLIO/HLProgress.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

std::vector<HLSmoothing::ModelRecord> gSmoothingModels;

void SmoothingRecordModel(const HLSmoothing::ModelRecord& record)
{
    gSmoothingModels.push_back(record);
}

class SmoothingProgressLog : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

// A grid over the type (all corners included) measured by a smooth made-up printer with a fixed
// pseudo-random noise of up to the given size in every channel (none on the paper).
void SmoothingChart(HLColorType type, int32_t steps, HLMatrix& device, HLMatrix& lab, double noiseSize = 1.5)
{
    device = HLGenerateGridChart(type, steps);
    const int32_t n = device.GetHeight();
    lab = HLMatrix(3, device.GetWidth(), kLab);
    uint32_t seed = 12345;
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        double ink[8] = {};
        for (int32_t i = 0; i < n; ++i)
            ink[i] = device.Get(i, j) / HLColorTypeMax(type, i);
        double l = 95, a = 0, b = -2;
        for (int32_t i = 0; i < n; ++i)
            l *= 1 - 0.22 * ink[i];
        a += 60 * ink[1] - 30 * ink[0] + 10 * ink[std::min(4, n - 1)] * (n > 4);
        b += 70 * ink[2] - 45 * ink[0] - 20 * ink[1] * ink[0];
        double noise[3];
        for (double& v : noise) {
            seed = seed * 1103515245u + 12345u;
            v = j == 0 ? 0 : (((seed >> 16) % 3001) / 1500.0 - 1) * noiseSize;
        }
        lab.SetCol(j, HLVector(3, kLab, l + noise[0], a + noise[1], b + noise[2]));
    }
}

}  // namespace

TEST(HLSmoothing, MethodNumbersAndWeightedMean)
{
    HLMatrix device, lab;
    SmoothingChart(HLColorTypes::kCMY, 3, device, lab);
    for (int32_t method : {4, -2})
        ExpectError([&] { HLSmoothing(method).Smooth(lab, device, nullptr); }, ArgErr, 55, "Smoothing");
    EXPECT_EQ(Raised([] { WeightedMean(HLMatrix(3, 0)); }).GetLine(), 190);
    HLMatrix two(3, 2);
    two.SetCol(0, HLVector(3, 0, 3, 4, 0));
    two.SetCol(1, HLVector(3, 0, 0, 0, 0));
    const HLVector mean = WeightedMean(two);
    EXPECT_NEAR(mean.At(0), 3.0 / 7, 1e-15);
    EXPECT_NEAR(mean.At(1), 4.0 / 7, 1e-15);
    EXPECT_EQ(mean.At(2), 0);
    // The default method-0 object changes nothing.
    const HLMatrix same = HLSmoothing(0).Smooth(lab, device, nullptr);
    for (int32_t j = 0; j < lab.GetWidth(); ++j)
        for (int32_t r = 0; r < 3; ++r)
            ASSERT_EQ(same.Get(r, j), lab.Get(r, j));
}

TEST(HLSmoothing, MaximumDeviationShortensLongMoves)
{
    HLMatrix device, lab;
    SmoothingChart(HLColorTypes::kCMY, 3, device, lab);
    for (int32_t method : {0, 1}) {
        HLSmoothing free(method), limited(method);
        free.SetSmoothFactor(30);
        limited.SetSmoothFactor(30);
        limited.SetMaxDeviation(0.5);
        const HLMatrix loose = free.Smooth(lab, device, nullptr);
        const HLMatrix tight = limited.Smooth(lab, device, nullptr);
        int32_t shortened = 0;
        for (int32_t j = 0; j < lab.GetWidth(); ++j) {
            const HLVector d = lab.GetCol(j), c = loose.GetCol(j), t = tight.GetCol(j);
            const double move = d.Distance(c);
            if (move > 0.5) {
                ++shortened;
                const HLVector expected = d + (c - d) * (0.5 / move);
                EXPECT_NEAR(t.Distance(expected), 0, 1e-9) << method << " " << j;
            } else {
                EXPECT_NEAR(t.Distance(c), 0, 1e-12) << method << " " << j;
            }
        }
        EXPECT_GT(shortened, 0) << method;
    }
}

TEST(HLSmoothing, OneSampleAndVertexPatches)
{
    HLMatrix one(3, 1, HLColorTypes::kCMY), oneLab(3, 1, kLab);
    one.SetCol(0, HLVector(3, HLColorTypes::kCMY, 20, 30, 40));
    oneLab.SetCol(0, HLVector(3, kLab, 60, 10, 10));
    HLSmoothing smoothing(0);
    smoothing.SetSmoothFactor(5);
    SmoothingProgressLog log;
    const HLMatrix out = smoothing.Smooth(oneLab, one, &log);
    EXPECT_NEAR(out.Get(0, 0), 60, 1e-9);
    ASSERT_FALSE(log.fractions.empty());
    for (double f : log.fractions)
        EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(log.fractions.back(), 1.0);

    // Method 1 leaves the corners of the cube and predicts a repeated sample from the others only.
    HLMatrix device, lab;
    SmoothingChart(HLColorTypes::kCMY, 3, device, lab);
    const HLMatrix out1 = HLSmoothing(1).Smooth(lab, device, nullptr);
    int32_t inner = -1;
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        const HLVector v = device.GetCol(j);
        bool vertex = true;
        for (int32_t r = 0; r < 3; ++r)
            vertex = vertex && (v.At(r) == 0 || v.At(r) == 100);
        if (vertex) {
            for (int32_t r = 0; r < 3; ++r)
                EXPECT_EQ(out1.Get(r, j), lab.Get(r, j)) << j;
        } else if (v.At(0) == 50 && v.At(1) == 50 && v.At(2) == 50) {
            inner = j;
        }
    }
    ASSERT_GE(inner, 0);
    HLMatrix repeated(3, device.GetWidth() + 1, device.GetColorType()), repeatedLab(3, lab.GetWidth() + 1, kLab);
    repeated.SetSubMatrix(0, 0, device);
    repeatedLab.SetSubMatrix(0, 0, lab);
    repeated.SetCol(device.GetWidth(), device.GetCol(inner));
    repeatedLab.SetCol(lab.GetWidth(), HLVector(3, kLab, 10, 50, 50));
    const HLMatrix out2 = HLSmoothing(1).Smooth(repeatedLab, repeated, nullptr);
    EXPECT_NEAR(out2.GetCol(inner).Distance(out1.GetCol(inner)), 0, 1e-9);
    EXPECT_NEAR(out2.GetCol(device.GetWidth()).Distance(out1.GetCol(inner)), 0, 1e-9);
    EXPECT_GT(out1.GetCol(inner).Distance(lab.GetCol(inner)), 0);
}

TEST(HLSmoothing, ResidualSmoothingOnANoisyCMYKChart)
{
    HLMatrix device, lab;
    SmoothingChart(kCMYK, 6, device, lab, 4);
    const HLMatrix xyz = HLColorConvertMatrix(HLColorTypes::kXYZ, lab);
    const HLMatrix out = HLSmoothing(2).Smooth(xyz, device, nullptr);
    EXPECT_EQ(out.GetColorType(), kLab);
    ASSERT_EQ(out.GetWidth(), lab.GetWidth());
    // Method 3 on four channels is the same device model: its prediction gives the residuals.
    const HLMatrix model = HLSmoothing(3).Smooth(lab, device, nullptr);
    int32_t moved = 0;
    for (int32_t j = 0; j < lab.GetWidth(); ++j) {
        const double move = out.GetCol(j).Distance(lab.GetCol(j));
        EXPECT_LE(move, 2 * lab.GetCol(j).Distance(model.GetCol(j)) + 1e-6) << j;
        moved += move > 1e-6;
    }
    EXPECT_GT(moved, 0);
    // The paper has no neighbour in its direction.
    EXPECT_NEAR(out.GetCol(0).Distance(lab.GetCol(0)), 0, 1e-6);
    // Device-typed measurements keep their type.
    HLMatrix deviceDst(lab);
    deviceDst.SetColorType(HLColorTypes::kCMY);
    EXPECT_EQ(HLSmoothing(2).Smooth(deviceDst, device, nullptr).GetColorType(), HLColorTypes::kCMY);
}

TEST(HLSmoothing, DeviceModelsByChannelCount)
{
    struct Case {
        int32_t method;
        HLColorType type;
        int32_t steps;
        bool sampleTrafo;
        int32_t grid;
    } cases[] = {{2, kCMYK, 3, true, 0},
                 {2, HLColorTypes::kCMY, 3, false, 11},
                 {2, HLColorTypeForChannels(6), 2, false, 6},
                 {3, HLColorTypes::kCMY, 3, true, 0},
                 {3, kCMYK, 3, true, 0},
                 {3, HLColorTypeForChannels(6), 2, false, 11}};
    HLSmoothing::SetModelObserver(SmoothingRecordModel);
    for (const Case& c : cases) {
        HLMatrix device, lab;
        SmoothingChart(c.type, c.steps, device, lab);
        gSmoothingModels.clear();
        const HLMatrix out = HLSmoothing(c.method).Smooth(lab, device, nullptr);
        EXPECT_EQ(out.GetWidth(), lab.GetWidth());
        ASSERT_EQ(gSmoothingModels.size(), 1u);
        EXPECT_EQ(gSmoothingModels[0].sampleTrafo, c.sampleTrafo) << c.method << " " << device.GetHeight();
        EXPECT_EQ(gSmoothingModels[0].grid, c.grid) << c.method << " " << device.GetHeight();
        EXPECT_EQ(gSmoothingModels[0].channels, device.GetHeight());
    }
    HLSmoothing::SetModelObserver(nullptr);
}
