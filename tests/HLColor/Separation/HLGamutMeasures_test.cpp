#include <gtest/gtest.h>

#include <algorithm>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLGamutMeasures.h"
#include "HLTestSupport.h"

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
