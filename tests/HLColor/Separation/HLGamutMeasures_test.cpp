#include <gtest/gtest.h>

#include <algorithm>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLGamutMeasures.h"
#include "HLTestSupport.h"

namespace {

// XYZ to RGB as a scale, clipped to 0..255 like a device, or unclipped.
class GamutMeasuresScaleTrafo : public HLColorTypeTrafo
{
public:
    GamutMeasuresScaleTrafo(double scale, bool clip, double offset = 0) : scale_(scale), offset_(offset), clip_(clip) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kXYZ; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kRGB; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, HLColorTypes::kRGB);
        for (int32_t i = 0; i < 3; ++i) {
            double v = in.At(i) * scale_ + offset_;
            out[i] = clip_ ? std::clamp(v, 0.0, 255.0) : v;
        }
        return out;
    }

private:
    double scale_;
    double offset_;
    bool clip_;
};

}  // namespace

TEST(HLFindLineClipping, StopsWhereTheOutputReachesItsLimitsWithinTheTolerance)
{
    GamutMeasuresScaleTrafo t(10, true);
    HLVector point, value;
    const HLVector start = XYZ(0, 0, 0);
    // Clipping starts at h = 25.5; the default tolerance keeps 1/255 of the range (one unit) away.
    double h = HLFindLineClipping(&t, start, XYZ(1, 1, 1), point, value, 0);
    EXPECT_NEAR(h, 25.4, 1e-3);
    ExpectColor(point, HLColorTypes::kXYZ, {h, h, h}, 1e-12);
    ExpectColor(value, HLColorTypes::kRGB, {10 * h, 10 * h, 10 * h}, 1e-9);
    // A coarser tolerance stops earlier: 0.02 of 255.
    EXPECT_NEAR(HLFindLineClipping(&t, start, XYZ(1, 1, 1), point, value, 0.02), (255 - 5.1) / 10, 1e-3);
    // The channel that clips first decides.
    EXPECT_NEAR(HLFindLineClipping(&t, start, XYZ(0.5, 1, 0.25), point, value, 0), 25.4, 1e-3);
}

TEST(HLFindLineClipping, OutputThatNeverClipsDoublesTwentyTimes)
{
    // A constant output (0 scale, mid-grey offset) never leaves its range: the step doubles from 1
    // to 2^20 and the bisection closes in on that last step.
    GamutMeasuresScaleTrafo flat(0, false, 127.5);
    HLVector point, value;
    double h = HLFindLineClipping(&flat, XYZ(0, 0, 0), XYZ(1, 1, 1), point, value, 0);
    EXPECT_NEAR(h, 1048576.0 - 1, 1e-6);

    // A linear output sets its bounds from the probes (h up to 128): the search ends just inside.
    GamutMeasuresScaleTrafo linear(1, false);
    h = HLFindLineClipping(&linear, XYZ(0, 0, 0), XYZ(1, 1, 1), point, value, 0);
    EXPECT_NEAR(h, 128, 1e-3);
    EXPECT_EQ(Raised([] {
                  HLVector p, v;
                  HLFindLineClipping(nullptr, XYZ(0, 0, 0), XYZ(1, 1, 1), p, v, 0);
              }).GetCode(),
              ArgErr);
}

namespace {

// Lab passed through with a* and b* scaled.
class GamutMeasuresLabScale : public HLColorTypeTrafo
{
public:
    explicit GamutMeasuresLabScale(double f) : f_(f) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kLab; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        return HLVector(3, HLColorTypes::kLab, in.At(0), in.At(1) * f_, in.At(2) * f_);
    }

private:
    double f_;
};

}  // namespace

TEST(HLCalcGamutVolume, VolumeOfTheLabBoxAndOfItsImage)
{
    GamutMeasuresLabScale identity(1), half(0.5);
    for (int32_t steps : {0, 2, 5, 9, 17}) {
        EXPECT_NEAR(HLCalcGamutVolume(&identity, steps), 100.0 * 256 * 256, 1e-3) << steps;
        EXPECT_NEAR(HLCalcGamutVolume(&half, steps), 1638400, 1e-3) << steps;
    }
    EXPECT_EQ(HLCalcGamutVolume(nullptr, 9), 0);
    EXPECT_EQ(HLCalcGamutArea(nullptr, 54), 0);
}

TEST(HLCalcGamutVolume, DeviceCubeThroughItsModel)
{
    // An RGB device that reaches a box of 100 x 60 x 40 in Lab: the tetrahedra add up to it.
    class Box : public HLColorTypeTrafo
    {
    public:
        HLColorType GetSrcType() const override { return HLColorTypes::kRGB; }
        HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kLab; }
        HLVector DoTrafo(const HLVector& in) override
        {
            return HLVector(3, HLColorTypes::kLab, in.At(0) / 2.55, in.At(1) / 255 * 60 - 30,
                            in.At(2) / 255 * 40 - 20);
        }
    } box;
    EXPECT_NEAR(HLCalcGamutVolume(&box, 3), 100.0 * 60 * 40, 1e-6);
}

TEST(HLCalcGamutArea, ScalesWithTheSquareOfTheColours)
{
    GamutMeasuresLabScale identity(1), half(0.5);
    const double full = HLCalcGamutArea(&identity, 54);
    EXPECT_GT(full, 0);
    EXPECT_DOUBLE_EQ(HLCalcGamutArea(&identity, 0), full);
    // Halving a* and b* halves every cross product that has an L component, quarters the rest.
    const double reduced = HLCalcGamutArea(&half, 54);
    EXPECT_LT(reduced, full * 0.5 + 1e-9);
    EXPECT_GT(reduced, full * 0.25 - 1e-9);
}
