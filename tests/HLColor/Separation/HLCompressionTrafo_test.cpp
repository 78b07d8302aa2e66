/*
 * Checks when device transforms are sampled and how the rendering intent shapes the result, with
 * small formula devices in place of real profiles. A counting device tells a lookup of the white
 * point from the building of a gamut. The last test sends Lab colours through a pair of transforms
 * and reads the colour difference that the round trip leaves.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLCIETools.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLCompressionTrafo.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// An RGB device in Lab that counts its evaluations: a gamut costs hundreds, the points two.
class CompressionCountingModel : public HLColorTypeTrafo
{
public:
    explicit CompressionCountingModel(double chroma) : chroma_(chroma) {}
    HLColorType GetSrcType() const override { return kRGB; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        const double r = in.At(0) / 255, g = in.At(1) / 255, b = in.At(2) / 255;
        // Equal RGB values give a* = b* = 0, with L* 10 for black and 90 for white, so the black
        // points passed in the test match the model. Pure red has a* equal to the chroma.
        return HLVector(3, kLab, 10 + 80 * (r + g + b) / 3, chroma_ * (r - g), chroma_ * (g - b));
    }
    int32_t calls = 0;

private:
    double chroma_;
};

// Lab halved in a* and b*, and its inverse.
class CompressionScaleAB : public HLColorTypeTrafo
{
public:
    explicit CompressionScaleAB(double f) : f_(f) {}
    HLColorType GetSrcType() const override { return kLab; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Lightness passes unchanged; only the chroma is scaled.
        return HLVector(3, kLab, in.At(0), in.At(1) * f_, in.At(2) * f_);
    }

private:
    double f_;
};

}  // namespace

TEST(HLCompressionTrafo, UnconfiguredItIsTheIdentity)
{
    HLCompressionTrafo t;
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    for (HLColorType type : {kLab, kXYZ, kCMYK})
        EXPECT_EQ(t.GetDstType(type), type);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 40, 10, -20)), kLab, {40, 10, -20}, 0);
}

TEST(HLCompressionTrafo, OnlyGamutCompressionSamplesDevicesWhosePointsAreKnown)
{
    // Both devices share one lightness range, but red has a* 60 in the source and 30 in the
    // destination. They are declared before the transform that uses them and so are destroyed
    // after it.
    CompressionCountingModel source(60), destination(30);
    const HLVector sourceBlack(3, kLab, 10, 0, 0), destinationBlack(3, kLab, 10, 0, 0);
    HLCompressionTrafo t;
    t.SetTrafos(&source, &destination, HLRenderingIntents::kRelativeColorimetric, sourceBlack, destinationBlack);
    // The white of each device, nothing more: no gamut was built.
    EXPECT_EQ(source.calls, 1);
    EXPECT_EQ(destination.calls, 1);
    ASSERT_NE(t.GetRenderingTrafo(), nullptr);
    EXPECT_EQ(t.GetChromaScaler(), nullptr);
    EXPECT_EQ(t.GetDstType(kLab), kXYZ);

    // Cleared so that the counts below belong to the second SetTrafos alone.
    source.calls = destination.calls = 0;
    t.SetTrafos(&source, &destination, HLRenderingIntents::kGamutCompression, sourceBlack, destinationBlack);
    EXPECT_GT(source.calls, 100);
    EXPECT_GT(destination.calls, 100);
    ASSERT_NE(t.GetChromaScaler(), nullptr);
    // The chroma scaler changes the output type from XYZ to kLcs, so results are converted to Lab
    // before they are compared.
    EXPECT_EQ(t.GetDstType(kLab), kLcs);
    // The destination holds half the chroma: saturated source colours lose chroma, neutrals stay.
    const HLVector grey = HLColorConvert(kLab, t.DoTrafo(HLVector(3, kLab, 50, 0, 0)));
    EXPECT_NEAR(grey.At(1), 0, 0.5);
    const HLVector sourceRed = source.DoTrafo(HLVector(3, kRGB, 255, 0, 0));
    const HLVector red = HLColorConvert(kLab, t.DoTrafo(sourceRed));
    HLCompressionTrafo relative;
    relative.SetTrafos(&source, &destination, HLRenderingIntents::kRelativeColorimetric, sourceBlack,
                       destinationBlack);
    // The same red under the relative intent is the yardstick: the test asks for less chroma than
    // this and fixes no exact value.
    const HLVector redRelative = HLColorConvert(kLab, relative.DoTrafo(sourceRed));
    EXPECT_LT(std::hypot(red.At(1), red.At(2)), std::hypot(redRelative.At(1), redRelative.At(2)));

    // Without either transform: the default points, no scaler.
    t.SetTrafos(nullptr, nullptr, HLRenderingIntents::kGamutCompression, HLVector(), HLVector());
    ASSERT_NE(t.GetRenderingTrafo(), nullptr);
    EXPECT_EQ(t.GetChromaScaler(), nullptr);
}

TEST(HLCalcIntegrityTrafo, RoundTripOfExactInversesIsZero)
{
    HLCalcIntegrityTrafo t;
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    EXPECT_EQ(t.GetSrcType(), kLab);
    EXPECT_EQ(t.GetDstType(kLab), kGray);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 50, 20, 20)), kGray, {0}, 0);

    // Halving and then doubling is exact in binary floating point, which is why a tolerance of 0
    // works.
    t.SetTrafos(new CompressionScaleAB(0.5), new CompressionScaleAB(2), true);
    for (const HLVector& c : {HLVector(3, kLab, 50, 20, 20), HLVector(3, kLab, 90, -60, 10)})
        ExpectColor(t.DoTrafo(c), kGray, {0}, 0);
    // A lossy pair answers the DeltaE-76 of the round trip.
    t.SetTrafos(new CompressionScaleAB(0.5), nullptr, true);
    // With no second transform the halved colour is compared as it is: 30, 40 becomes 15, 20, and
    // the distance is the length of (15, 20), which is 25.
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 50, 30, 40)), kGray, {25}, 1e-9);
}
