#include "HLColor/Separation/HLColorSeparationBase.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLTools/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

// Restores the engine-wide factor after a test changed it.
class FactorGuard
{
public:
    FactorGuard() : saved_(gSeparationDefaultFactor) {}
    ~FactorGuard() { gSeparationDefaultFactor = saved_; }

private:
    double saved_;
};

// A separation without black, to show that the converter's steps go through the virtual slots.
class NoBlackSeparation : public HLColorSeparationBase
{
public:
    NoBlackSeparation() : HLColorSeparationBase(0, kCMYK) {}
    HLVector CMYToCMYK(const HLVector& cmy) override
    {
        return HLVector(4, kCMYK, cmy.Get(0), cmy.Get(1), cmy.Get(2), 0.0);
    }
};

}  // namespace

TEST(HLColorSeparationBase, DefaultBlackGeneration)
{
    HLColorSeparationBase s(0, kCMYK);
    EXPECT_EQ(s.GetFactor(), 0.9);
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, 50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 0, 20, 40, 500.0 / 9)), kCMY, {50, 60, 70}, 1e-9);
    // Full black alone and full C, M, Y alone are both 90 on the CMY scale.
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 0, 0, 0, 100)), kCMY, {90, 90, 90}, 1e-12);
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 100, 100, 100, 0)), kCMY, {90, 90, 90}, 1e-12);
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 100, 100, 100, 100)), kCMY, {100, 100, 100}, 1e-12);
    // Separating limits to 0-100; combining does not.
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, 100, 100, 100)), kCMYK, {100, 100, 100, 100}, 1e-9);
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, -10, 20, 30)), kCMYK, {0, 20 - 10.0 / 9, 30 - 10.0 / 9, 0}, 1e-9);
    for (double c : {0.0, 10.0, 45.0, 80.0})
        for (double m : {5.0, 50.0, 85.0})
            for (double y : {20.0, 60.0}) {
                const HLVector cmy(3, kCMY, c, m, y);
                ExpectColor(s.CMYKToCMY(s.CMYToCMYK(cmy)), kCMY, {c, m, y}, 1e-9);
            }
    // The colour converter's own steps give the same results.
    ExpectColor(HLColorConvert(kCMYK, HLVector(3, kCMY, 50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
}

TEST(HLColorSeparationBase, FactorIsCopiedAtConstruction)
{
    FactorGuard guard;
    gSeparationDefaultFactor = 1;
    HLColorSeparationBase full(0, kCMYK);
    gSeparationDefaultFactor = 0.8;
    EXPECT_EQ(full.GetFactor(), 1);
    // With f = 1 the classical combination x + k - x k.
    ExpectColor(full.CMYKToCMY(HLVector(4, kCMYK, 50, 20, 0, 50)), kCMY, {75, 60, 50}, 1e-12);
    HLColorSeparationBase light(0, kCMYK);
    EXPECT_EQ(light.GetFactor(), 0.8);
    light.SetFactor(0.9);
    EXPECT_EQ(light.GetFactor(), 0.9);
}

TEST(HLColorSeparationBase, ExtendChannelsAndConversions)
{
    HLColorSeparationBase s(0, kCMYK);
    const HLColorType k6CLR = HLColorTypeForInks(6);
    ExpectColor(s.ExtendChannels(HLVector(3, kCMY, 50, 60, 70), k6CLR), k6CLR, {0, 20, 40, 500.0 / 9, 0, 0}, 1e-9);
    HLVector six(6, k6CLR);
    six[0] = 0, six[1] = 20, six[2] = 40, six[3] = 500.0 / 9, six[4] = 30;
    ExpectColor(s.ExtendChannels(six, HLColorTypeForInks(7)), kCMY, {50, 60, 70}, 1e-9);
    ExpectColor(s.ExtendChannels(HLVector(2, HLColorTypeForInks(2), 10, 20), k6CLR), k6CLR, {10, 20, 0, 0, 0, 0});
    // DoTrafo reaches CMYK through the separation's own slots.
    ExpectColor(s.DoTrafo(HLVector(3, kCMY, 50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    NoBlackSeparation noBlack;
    ExpectColor(noBlack.DoTrafo(HLVector(3, kRGB, 255, 0, 127.5)), kCMYK, {0, 100, 50, 0}, 1e-9);
    EXPECT_STREQ(noBlack.GetClassName(), "HLCIETrafo");
}
