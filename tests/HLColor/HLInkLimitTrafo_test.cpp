#include "HLColor/HLInkLimitTrafo.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Separation/HLSeparationTestSupport.h"

namespace {

using namespace HLColorTypes;

// Total 300 with a full ink maximum: black stays, C, M, Y are scaled to 66.67 and then shifted
// back to keep the grey's hue.
const std::vector<double> kInkMax300 = {72.2222222, 63.8888889, 63.8888889, 100};

}  // namespace

TEST(HLInkLimitTrafo, TotalsAndInactiveDefaults)
{
    HLInkLimitTrafo t(400);
    for (double total : {0.0, -5.0}) {
        t.SetInkTotal(total);
        EXPECT_EQ(t.GetInkTotal(), 200);
    }
    t.SetInkTotal(50);
    EXPECT_EQ(t.GetInkTotal(), 100);
    t.SetInkTotal(320);
    EXPECT_EQ(t.GetInkTotal(), 320);

    HLInkLimitTrafo plain;
    for (const HLVector& c : {SepCMYK(100, 100, 100, 100), SepCMYK(80, 120, 3, 99), SepCMY(100, 100, 100)})
        ExpectColor(plain.DoTrafo(c), c.GetColorType(), std::vector<double>(c.GetData(), c.GetData() + c.GetDim()));
    EXPECT_FALSE(plain.IsLimiting());
    EXPECT_STREQ(plain.GetClassName(), "HLCIETrafo");
}

TEST(HLInkLimitTrafo, TotalLimitKeepsGreyBalance)
{
    HLInkLimitTrafo t(300);
    ExpectColor(t.DoTrafo(SepCMYK(100, 100, 100, 100)), kCMYK, kInkMax300, 1e-6);
    EXPECT_TRUE(t.IsLimiting());
    ExpectColor(t.GetLimits(), kCMYK, kInkMax300, 1e-6);
    // Colours within the total pass unchanged.
    ExpectColor(t.DoTrafo(SepCMYK(50, 40, 30, 20)), kCMYK, {50, 40, 30, 20}, 1e-12);

    HLInkLimitTrafo flat(300);
    flat.SetFlags(0);
    ExpectColor(flat.DoTrafo(SepCMYK(100, 100, 100, 100)), kCMYK, {200.0 / 3, 200.0 / 3, 200.0 / 3, 100}, 1e-9);
    // Without black the channels scale by the total alone.
    HLInkLimitTrafo cmy(150);
    cmy.SetFlags(0);
    ExpectColor(cmy.DoTrafo(SepCMY(100, 50, 50)), kCMY, {75, 37.5, 37.5}, 1e-9);
    ExpectColor(HLScaleToInkTotal(SepCMYK(100, 100, 100, 100), 300, false), kCMYK,
                {200.0 / 3, 200.0 / 3, 200.0 / 3, 100}, 1e-9);
}

TEST(HLInkLimitTrafo, InkVectorScaledToTotal)
{
    // Only C, M and Y give way; black and further inks stay.
    const HLColorType sixColours = HLMakeColorTypeCode('6', 'C', 'L', 'R');
    HLVector six(6, sixColours);
    for (int32_t i = 0; i < 6; ++i)
        six[i] = i < 3 ? 100 : 50;
    ExpectColor(HLScaleInkVectorToTotal(six, 300), sixColours, {50, 50, 50, 50, 50, 50}, 1e-9);
    ExpectColor(HLScaleInkVectorToTotal(SepCMYK(90, 60, 30, 100), 250), kCMYK, {75, 50, 25, 100}, 1e-9);
    ExpectColor(HLScaleInkVectorToTotal(SepCMYK(90, 60, 30, 100), 400), kCMYK, {90, 60, 30, 100}, 1e-12);
    // Black alone over the total leaves no CMY, never negative amounts.
    ExpectColor(HLScaleInkVectorToTotal(SepCMYK(50, 50, 50, 100), 80), kCMYK, {0, 0, 0, 100}, 1e-12);
    ExpectColor(HLScaleInkVectorToTotal(SepCMYK(0, 0, 0, 100), 80), kCMYK, {0, 0, 0, 100}, 1e-12);
}

// A limit below the black alone takes the other inks away and brings black down to it: no ink
// turns negative, as it did when the other inks were scaled by (limit - black) / (sum - black).
TEST(HLInkLimitTrafo, ALimitBelowTheBlackLeavesNoNegativeInk)
{
    struct Case
    {
        HLVector colour;
        double limit;
        std::vector<double> limited;
    };
    const Case cases[] = {
        {SepCMYK(50, 40, 30, 90), 60, {0, 0, 0, 60}},
        {SepCMYK(0, 0, 0, 100), 50, {0, 0, 0, 50}},
        {SepCMYK(80, 80, 80, 100), 100, {0, 0, 0, 100}},
        {SepCMYK(80, 80, 80, 100), 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        for (const bool keepGreyBalance : {false, true})
            ExpectColor(HLScaleToInkTotal(c.colour, c.limit, keepGreyBalance), kCMYK, c.limited, 1e-12);

    // A light ink maximum limits dark colours without grey (whose black the black limit leaves)
    // towards its own sum, below their black: black alone is left, at that limit.
    HLInkLimitTrafo light(200, SepCMYK(5, 5, 5, 5));
    for (const HLVector& dark : {SepCMYK(50, 0, 0, 100), SepCMYK(0, 90, 40, 95)}) {
        const HLVector limited = light.DoTrafo(dark);
        EXPECT_EQ(limited.Min(), 0) << limited.ToString().GetCString();
        EXPECT_GT(limited.Get(3), 0) << limited.ToString().GetCString();
        EXPECT_LT(limited.Get(3), dark.Get(3)) << limited.ToString().GetCString();
    }
}

TEST(HLInkLimitTrafo, BlackLimitAndChannelLimits)
{
    HLInkLimitTrafo t(400, SepCMYK(100, 100, 100, 80));
    // Little grey: black may exceed the ink maximum's; much grey: it falls to 100 - 20 (90 - 20) / 80.
    ExpectColor(t.DoTrafo(SepCMYK(0, 0, 0, 90)), kCMYK, {0, 0, 0, 90}, 1e-12);
    ExpectColor(t.DoTrafo(SepCMYK(90, 90, 90, 90)), kCMYK, {90, 90, 90, 82.5}, 1e-12);
    ExpectColor(t.DoTrafo(SepCMYK(100, 100, 100, 100)), kCMYK, {100, 100, 100, 80}, 1e-12);

    HLInkLimitTrafo clip;
    clip.SetChannelLimits(SepCMYK(90, 80, 100, 70));
    ExpectColor(clip.DoTrafo(SepCMYK(95, 95, 50, 95)), kCMYK, {90, 80, 50, 70}, 1e-12);
    ExpectColor(clip.GetChannelLimits(), kCMYK, {90, 80, 100, 70});
    clip.SetChannelLimit(60);
    ExpectColor(clip.DoTrafo(SepCMYK(95, 10, 50, 95)), kCMYK, {60, 10, 50, 60}, 1e-12);
}

TEST(HLInkLimitTrafo, ColourTypes)
{
    HLInkLimitTrafo t(300);
    t.SetFlags(0);
    const HLVector lab(3, kLab, 50, 10, -20);
    ExpectColor(t.DoTrafo(lab), kLab, {50, 10, -20});
    // RGB is limited as CMY: 0/0/0 is CMY 100/100/100 (total 300, nothing to do) ...
    ExpectColor(t.DoTrafo(HLVector(3, kRGB, 0, 0, 0)), kRGB, {0, 0, 0}, 1e-9);
    t.SetInkTotal(150);
    // ... and with a total of 150 every CMY channel halves.
    ExpectColor(t.DoTrafo(HLVector(3, kRGB, 0, 0, 0)), kRGB, {127.5, 127.5, 127.5}, 1e-9);

    // A colour of another device type prepares again; Apply itself refuses it.
    HLInkLimitTrafo u(300);
    u.SetFlags(0);
    ExpectColor(u.DoTrafo(SepCMYK(100, 100, 100, 100)), kCMYK, {200.0 / 3, 200.0 / 3, 200.0 / 3, 100}, 1e-9);
    const HLError e = Raised([&] { u.Apply(SepCMY(100, 100, 100)); });
    EXPECT_EQ(e.GetCode(), WrongDataType);
    EXPECT_EQ(e.GetLine(), 105);
    ExpectColor(u.DoTrafo(SepCMY(100, 100, 100)), kCMY, {100, 100, 100}, 1e-9);
    const HLColorType k6 = HLColorTypeForInks(6);
    HLVector six(6, k6);
    six.Fill(100);
    const HLVector limited = u.DoTrafo(six);
    EXPECT_EQ(limited.GetColorType(), k6);
    EXPECT_NEAR(limited.Sum(), 300, 1e-9);
    EXPECT_NEAR(limited.Get(3), 100, 1e-12);
    EXPECT_EQ(Raised([&] { u.Prepare(kLab); }).GetLine(), 50);
}

TEST(HLInkLimitTrafo, ScaledCorners)
{
    HLScaledInkLimitTrafo t(300);
    ExpectColor(t.DoTrafo(SepCMYK(100, 100, 100, 100)), kCMYK, kInkMax300, 1e-6);
    ExpectColor(t.DoTrafo(SepCMYK(0, 0, 0, 0)), kCMYK, {0, 0, 0, 0}, 1e-12);
    EXPECT_TRUE(t.IsLimiting());
    const HLMatrix& corners = t.GetCorners();
    ASSERT_EQ(corners.GetHeight(), 4);
    ASSERT_EQ(corners.GetWidth(), 16);
    // Corner 0b1010 is cyan and yellow full, within the total: it stays.
    EXPECT_EQ(corners.Get(0, 10), 100);
    EXPECT_EQ(corners.Get(1, 10), 0);
    EXPECT_EQ(corners.Get(2, 10), 100);
    // A colour within reach of no limited corner interpolates the untouched ones: a cyan ramp.
    ExpectColor(t.DoTrafo(SepCMYK(40, 0, 0, 0)), kCMYK, {40, 0, 0, 0}, 1e-12);
    // The mapping is smooth and stays under the total along the grey ramp.
    double last = 0;
    for (double x = 10; x <= 100; x += 10) {
        const HLVector v = t.DoTrafo(SepCMYK(x, x, x, x));
        EXPECT_LE(v.Sum(), 300 + 1e-6);
        EXPECT_GT(v.Sum(), last);
        last = v.Sum();
    }
    const HLError e = Raised([&] { t.Apply(SepCMY(1, 2, 3)); });
    EXPECT_EQ(e.GetCode(), WrongDataType);
    EXPECT_EQ(e.GetLine(), 317);
    // More than 16 channels would need 2^n corners.
    HLVector many(17, HLColorTypeForInks(17));
    EXPECT_EQ(Raised([&] { t.DoTrafo(many); }).GetCode(), DimMismatch);
    EXPECT_EQ(Raised([&] { t.BuildCorners(kLab); }).GetLine(), 355);
}
