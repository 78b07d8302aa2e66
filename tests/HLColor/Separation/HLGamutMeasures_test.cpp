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
