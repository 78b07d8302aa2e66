#include "HLColor/Separation/HLFixedSeparations.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Separation/HLSeparationTestSupport.h"
#include "HLMath/HLTrafo.h"

namespace {

using namespace HLColorTypes;

// A CMY-to-CMYK link with all grey in black: K = min(C, M, Y), the others less K.
class GreyInBlackLink : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& cmy) override
    {
        const double k = std::min({cmy.Get(0), cmy.Get(1), cmy.Get(2)});
        return SepCMYK(cmy.Get(0) - k, cmy.Get(1) - k, cmy.Get(2) - k, k);
    }
};

// A Gray-to-CMYK link whose grey g (an amount of ink) prints 0.6 g / 0.5 g / 0.5 g / 0.4 g.
class GreyLink : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& grey) override
    {
        const double g = grey.Get(0);
        return SepCMYK(0.6 * g, 0.5 * g, 0.5 * g, 0.4 * g);
    }
};

}  // namespace

TEST(HLFixedSeparations, FullUCRAndNoBlack)
{
    HLFullUCRSeparation ucr(0, kCMYK);
    ExpectColor(ucr.Separate(SepCMY(50, 50, 50), 50), kCMYK, {0, 0, 0, 50}, 1e-9);
    const HLVector cmyk = ucr.Separate(SepCMY(80, 60, 50), 50);
    ExpectColor(cmyk, kCMYK, {50, 17.39, 0, 50}, 0.005);
    ExpectColor(ucr.Combine(cmyk), kCMY, {80, 60, 50}, 1e-9);
    EXPECT_EQ(ucr.GetMinBlack(SepCMY(80, 60, 50)), 50);
    EXPECT_EQ(ucr.GetMaxBlack(SepCMY(80, 60, 50)), 50);
    ExpectColor(ucr.CMYToCMYK(SepCMY(80, 60, 50)), kCMYK, {50, 17.39, 0, 50}, 0.005);

    HLNoKSeparation noK(0, kCMYK);
    ExpectColor(noK.Combine(SepCMYK(20, 30, 40, 50)), kCMY, {70, 80, 90});
    ExpectColor(noK.Combine(SepCMYK(60, 30, 40, 50)), kCMY, {100, 80, 90});
    ExpectColor(noK.Separate(SepCMY(120, 30, -5), 40), kCMYK, {120, 30, -5, 0});
    EXPECT_EQ(noK.GetMaxBlack(SepCMY(90, 90, 90)), 0);
    ExpectColor(noK.CMYToCMYK(SepCMY(90, 90, 90)), kCMYK, {90, 90, 90, 0});
}

TEST(HLFixedSeparations, RGBSeparation)
{
    HLRGBSeparation s(HLVector(3, 0, -40, -40, -40));
    ExpectColor(s.GetColor(), kRGB, {-40, -40, -40});
    ExpectColor(s.DoTrafo(HLVector(3, kRGB, 0, 0, 0)), kRGB, {-40, -40, -40}, 1e-9);
    ExpectColor(s.DoTrafo(SepCMY(100, 100, 100)), kRGB, {-40, -40, -40}, 1e-9);
    ExpectColor(s.DoTrafo(HLVector(3, kRGB, 255, 255, 255)), kRGB, {255, 255, 255}, 1e-9);
    double total = 0;
    ExpectColor(s.GetMaxInk(&total), kRGB, {-40, -40, -40});
    EXPECT_NEAR(total, 347.06, 0.005);
    // A typed colour is converted; anything else is black.
    ExpectColor(HLRGBSeparation(SepCMY(0, 100, 100)).GetColor(), kRGB, {255, 0, 0}, 1e-9);
    ExpectColor(HLRGBSeparation(HLVector(2, 0, 1, 2)).GetColor(), kRGB, {0, 0, 0});
}

TEST(HLFixedSeparations, BalanceSeparation)
{
    HLBalanceSeparation half(0.5);
    ExpectColor(half.CMYToCMYK(SepCMY(50, 50, 50)), kCMYK, {29.29, 29.29, 29.29, 29.29}, 0.005);
    HLBalanceSeparation s(0.3);
    EXPECT_NEAR(s.GetCMYShare(), 0.7, 1e-12);
    const HLVector cmyk = s.CMYToCMYK(SepCMY(50, 50, 50));
    ExpectColor(cmyk, kCMYK, {41.73, 41.73, 41.73, 17.88}, 0.005);
    ExpectColor(s.CMYKToCMY(cmyk), kCMY, {50, 50, 50}, 1e-9);
    // Chromatic requests keep their chromatic part on the round trip too.
    for (const HLVector& cmy : {SepCMY(80, 40, 20), SepCMY(10, 90, 60), SepCMY(95, 95, 95)})
        ExpectColor(s.CMYKToCMY(s.CMYToCMYK(cmy)), kCMY, {cmy.Get(0), cmy.Get(1), cmy.Get(2)}, 1e-9);
    s.SetBlackShare(0.6);
    EXPECT_NEAR(s.GetCMYShare(), 0.4, 1e-12);
    // The shares read from a colour: grey 20 and black 20 combine to CMY grey 36.
    s.SetBalanceFromColor(SepCMYK(20, 20, 20, 20));
    EXPECT_NEAR(s.GetBlackShare(), 20 / 36.0, 1e-9);
    EXPECT_NEAR(s.GetCMYShare(), 20 / 36.0, 1e-9);
    s.SetBalanceFromColor(SepCMYK(0, 0, 0, 0));
    EXPECT_EQ(s.GetBlackShare(), 1);
    EXPECT_EQ(s.GetCMYShare(), 1);
}

TEST(HLFixedSeparations, CustomSeparationDelegates)
{
    HLNoKSeparation* forward = new HLNoKSeparation(0, kCMYK);
    HLCustomSeparation s(forward, nullptr, true);
    EXPECT_EQ(forward->GetRefCount(), 1);
    ExpectColor(s.CMYToCMYK(SepCMY(50, 60, 70)), kCMYK, {50, 60, 70, 0});
    // No backward transform: the base model combines.
    ExpectColor(s.CMYKToCMY(SepCMYK(0, 0, 0, 100)), kCMY, {90, 90, 90}, 1e-9);
    // Full under-colour removal towards CMY combines 0/0/0/50 to 50, the base model to 45.
    HLFullUCRSeparation backward(0, kCMY);
    s.SetTrafos(nullptr, &backward, false);
    EXPECT_EQ(backward.GetRefCount(), 2);
    ExpectColor(s.CMYToCMYK(SepCMY(50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    ExpectColor(s.CMYKToCMY(SepCMYK(0, 0, 0, 50)), kCMY, {50, 50, 50}, 1e-9);
    s.SetTrafos(nullptr, nullptr, false);
    EXPECT_EQ(backward.GetRefCount(), 1);
}

// A device link's separation as it stands within an ink total: what it gives above the total
// keeps its black and loses colour ink; its black point is its own darkest colour, and the most
// ink it carries is the total, not that black point's sum.
TEST(HLFixedSeparations, CustomSeparationStaysWithinItsInkTotal)
{
    // All grey in black, as a CMY-to-CMYK link with full grey replacement: K = min(C, M, Y).
    HLCustomSeparation s(new GreyInBlackLink(), nullptr, true);
    double total = 0;
    ExpectColor(s.GetBlackPoint(&total), kCMYK, {0, 0, 0, 100}, 1e-9);
    EXPECT_NEAR(total, 100, 1e-9);
    // Without a total it limits nothing and carries what its black point does.
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {100, 100, 0, 0}, 1e-9);
    ExpectColor(s.GetMaxInk(&total), kCMYK, {0, 0, 0, 100}, 1e-9);
    EXPECT_NEAR(total, 100, 1e-9);
    EXPECT_NEAR(s.GetMostInk(), 100, 1e-9);

    s.SetInkTotal(300);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {100, 100, 0, 0}, 1e-9);
    ExpectColor(s.GetMaxInk(&total), kCMYK, {0, 0, 0, 100}, 1e-9);
    EXPECT_EQ(total, 300);
    EXPECT_EQ(s.GetMostInk(), 300);
    s.SetInkTotal(150);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {75, 75, 0, 0}, 1e-9);
    ExpectColor(s.CMYToCMYK(SepCMY(50, 40, 30)), kCMYK, {20, 10, 0, 30}, 1e-9);
    // 80 + 80 of colour ink over 20 black: scaled by (150 - 20) / 160.
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 20)), kCMYK, {65, 65, 0, 20}, 1e-9);
    EXPECT_EQ(s.GetMostInk(), 150);
    // 400 and more limit nothing, as for the other separations.
    s.SetInkTotal(400);
    EXPECT_EQ(s.GetMostInk(), 400);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {100, 100, 0, 0}, 1e-9);
}

// A link from gray gives the grey of a colour, min(C, M, Y), and the colour keeps its chromatic
// part on top of it: greys print as the link prints them, colours keep their colour.
TEST(HLFixedSeparations, AGreyLinkSeparatesTheGreyOfAColour)
{
    HLCustomSeparation s(new GreyLink(), nullptr, true);
    s.SetGreyInput(true);
    ExpectColor(s.CMYToCMYK(SepCMY(50, 50, 50)), kCMYK, {30, 25, 25, 20}, 1e-9);
    ExpectColor(s.CMYToCMYK(SepCMY(0, 0, 0)), kCMYK, {0, 0, 0, 0}, 1e-9);
    // Grey 20 under the chromatic part 75 / 25 / 0: 100 - 25 x 88 / 100 = 78 of cyan.
    ExpectColor(s.CMYToCMYK(SepCMY(80, 40, 20)), kCMYK, {78, 32.5, 10, 8}, 1e-9);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {100, 100, 0, 0}, 1e-9);
    double total = 0;
    ExpectColor(s.GetBlackPoint(&total), kCMYK, {60, 50, 50, 40}, 1e-9);
    EXPECT_NEAR(total, 200, 1e-9);
    s.SetInkTotal(150);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 0)), kCMYK, {75, 75, 0, 0}, 1e-9);
}

TEST(HLFixedSeparations, GreyRebalancing)
{
    // The grey's darkness 0.9 n + 0.9 k - 0.8 n k stays while the share moves it.
    const auto darkness = [](const HLVector& c) {
        const double n = std::min(c.Get(0), std::min(c.Get(1), c.Get(2))) / 100, k = c.Get(3) / 100;
        return 0.9 * n + 0.9 * k - 0.8 * n * k;
    };
    const HLVector colour = SepCMYK(60, 50, 40, 30);
    for (double share : {-1.0, 0.0, 0.25, 0.5, 0.8, 1.0}) {
        const HLVector r = HLRebalanceGrey(colour, share);
        EXPECT_NEAR(darkness(r), darkness(colour), 1e-9) << share;
        // The chromatic differences shrink or grow together.
        EXPECT_NEAR((r.Get(0) - r.Get(2)) / (r.Get(1) - r.Get(2)), 2, 1e-9);
    }
    EXPECT_EQ(HLRebalanceGrey(colour, 0).Get(3), 0);
    const HLVector kept = HLSetBlackKeepGrey(colour, 50);
    EXPECT_EQ(kept.Get(3), 50);
    EXPECT_NEAR(darkness(kept), darkness(colour), 1e-9);

    struct Shift
    {
        double a, b, s;
    };
    for (const Shift& c : {Shift{50, 50, 0}, Shift{-20, 50, -20}, Shift{-20, -40, 10}, Shift{20, -10, 10},
                           Shift{120, 50, 20}, Shift{50, 130, -30}, Shift{120, 140, 10}})
        EXPECT_NEAR(HLGreyShift(c.a, c.b), c.s, 1e-12) << c.a << " " << c.b;
    // Negative CMY grey moves into black's room: cyan -20 and black 50 become 0 and 37.5.
    ExpectColor(HLNormalizeCMYKGrey(SepCMYK(-20, -20, -20, 50)), kCMYK, {0, 0, 0, 37.5}, 1e-9);
    ExpectColor(HLNormalizeCMYKGrey(SepCMY(1, 2, 3)), kCMY, {1, 2, 3});
    HLCMYKBalanceTrafo t(0.5);
    EXPECT_NEAR(darkness(t.DoTrafo(colour)), darkness(colour), 1e-9);
    t.SetBlackShare(0.2);
    EXPECT_EQ(t.GetBlackShare(), 0.2);
}

TEST(HLFixedSeparations, InkTotalsAndBlackShare)
{
    ExpectColor(HLAdjustInkTotal(SepCMYK(80, 80, 80, 40), 240), kCMYK, {200.0 / 3, 200.0 / 3, 200.0 / 3, 40}, 1e-9);
    ExpectColor(HLAdjustInkTotal(SepCMYK(20, 20, 20, 0), 120), kCMYK, {40, 40, 40, 0}, 1e-9);
    ExpectColor(HLAdjustInkTotal(SepCMYK(100, 100, 100, 50), 380), kCMYK, {107.5, 107.5, 107.5, 57.5}, 1e-9);
    ExpectColor(HLAdjustInkTotal(HLVector(2, 0, 10, 30), 80), 0, {20, 60}, 1e-9);
    ExpectColor(HLAdjustInkTotal(HLVector(2, 0, 0, 0), 80), 0, {40, 40}, 1e-9);
    // A total below the black empties CMY and brings black down to it, never to negative CMY.
    ExpectColor(HLAdjustInkTotal(SepCMYK(50, 40, 30, 90), 60), kCMYK, {0, 0, 0, 60}, 1e-9);
    ExpectColor(HLAdjustInkTotal(SepCMYK(0, 0, 0, 90), 50), kCMYK, {0, 0, 0, 50}, 1e-9);
    ExpectColor(HLAdjustInkTotal(SepCMYK(40, 30, 30, 100), 100), kCMYK, {0, 0, 0, 100}, 1e-9);
    for (const double small : {0.1, 1.0, 50.0, 99.0}) {
        HLVector point = SepCMYK(86.8, 80, 73.2, 100);
        double smallTotal = small;
        HLNormalizeBlackPoint(point, smallTotal, false);
        EXPECT_GE(point.Min(), 0) << small << ": " << point.ToString().GetCString();
        EXPECT_NEAR(point.Sum(), small, 1e-9) << small;
    }

    HLVector c = SepCMYK(33.4, 33.3, 33.3, 0.4);
    double total = 0;
    HLNormalizeBlackPoint(c, total, true);
    ExpectColor(c, kCMYK, {34, 33, 33, 0});
    EXPECT_EQ(total, 300);
    HLVector over = SepCMYK(100, 100, 100, 100);
    total = 320;
    HLNormalizeBlackPoint(over, total, false);
    EXPECT_NEAR(over.Sum(), 320, 1e-9);
    EXPECT_EQ(over.Get(3), 100);
    EXPECT_EQ(total, 320);
    HLVector six(6, HLColorTypeForInks(6));
    six.Fill(50);
    total = 1000;
    HLNormalizeBlackPoint(six, total, false);
    EXPECT_EQ(six.Get(4), 0);
    EXPECT_EQ(total, 1000);

    EXPECT_EQ(HLBlackShare(SepCMYK(0, 0, 0, 0), 0), 0.5);
    EXPECT_EQ(HLBlackShare(SepCMYK(50, 50, 50, 50), 0), 0.5);
    EXPECT_EQ(HLBlackShare(SepCMYK(20, 30, 40, 60), 0), 0.75);
    EXPECT_EQ(HLBlackShare(HLVector(2, 0, 20, 30), 0), 0.5);
    // Small sums are widened by the offset: on the black side when positive, else on the grey side.
    EXPECT_NEAR(HLBlackShare(SepCMYK(2, 2, 2, 2), 10), 6.0 / 8, 1e-12);
    EXPECT_NEAR(HLBlackShare(SepCMYK(2, 2, 2, 2), -10), 2.0 / 8, 1e-12);
}
