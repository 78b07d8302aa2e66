/*
 * Exercises the basic conversion between CMY and CMYK, the factor that sets how dark full black
 * alone is, and the creation of separations by name. Separating and combining are checked as a
 * pair, mostly with numbers that follow from the factor 0.9, under which 100 black counts as 90 on
 * the CMY scale. A separation reads the global gSeparationDefaultFactor when it is constructed, so
 * tests that change the global create a guard first. The factory test walks a table of names and
 * compares the class and parameters of what comes back.
 */
#include "HLColor/Separation/HLColorSeparationBase.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLColor/Separation/HLSeparationTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

using namespace HLColorTypes;

// Restores the engine-wide factor after a test changed it.
class FactorGuard
{
public:
    // Being scope-bound, the guard puts the old value back even when an ASSERT leaves the test
    // early or an exception unwinds it. It has to be created before the first assignment to the
    // global, or it would save the test's own value.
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
    // Passes the three inks through and sets black to 0. Only this direction is overridden;
    // combining stays that of the base class.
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
    // The least channel fixes the black: 50 / 0.9 = 55.56, which leaves no cyan. Black now covers
    // half the scale, so the remaining 10 and 20 are stretched by 1 / (1 - 0.5) to 20 and 40.
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, 50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    // The way back: black gives 0.9 x 55.56 = 50, and the inks add 20 x 0.5 and 40 x 0.5 on top of
    // it.
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 0, 20, 40, 500.0 / 9)), kCMY, {50, 60, 70}, 1e-9);
    // Full black alone and full C, M, Y alone are both 90 on the CMY scale.
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 0, 0, 0, 100)), kCMY, {90, 90, 90}, 1e-12);
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 100, 100, 100, 0)), kCMY, {90, 90, 90}, 1e-12);
    // Together they reach 100 and not 180, because an overlap of 80 is taken off.
    ExpectColor(s.CMYKToCMY(HLVector(4, kCMYK, 100, 100, 100, 100)), kCMY, {100, 100, 100}, 1e-12);
    // Separating limits to 0-100; combining does not.
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, 100, 100, 100)), kCMYK, {100, 100, 100, 100}, 1e-9);
    // The least channel -10 would need a negative black, which is limited to 0. Cyan becomes -10 /
    // 0.9 = -100/9 and the others lie 30 and 40 above it, so magenta is 170/9 = 20 - 10/9. Raising
    // cyan to 0 comes last and does not move the other two.
    ExpectColor(s.CMYToCMYK(HLVector(3, kCMY, -10, 20, 30)), kCMYK, {0, 20 - 10.0 / 9, 30 - 10.0 / 9, 0}, 1e-9);
    // These requests need no ink outside 0 to 100, so nothing is cut off and the round trip has to
    // be exact.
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
    // The object built under factor 1 must not follow this change; a lookup of the global at each
    // call would answer 0.8 below.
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
    // CMY input is separated first, then the inks beyond CMYK are filled with 0.
    ExpectColor(s.ExtendChannels(HLVector(3, kCMY, 50, 60, 70), k6CLR), k6CLR, {0, 20, 40, 500.0 / 9, 0, 0}, 1e-9);
    HLVector six(6, k6CLR);
    // The fifth ink is 30, yet the result below is the CMY of the first four alone, and its type
    // is kCMY although seven inks are asked for.
    six[0] = 0, six[1] = 20, six[2] = 40, six[3] = 500.0 / 9, six[4] = 30;
    ExpectColor(s.ExtendChannels(six, HLColorTypeForInks(7)), kCMY, {50, 60, 70}, 1e-9);
    // A two-ink colour is not separated: its values keep their places and the added channels are
    // 0.
    ExpectColor(s.ExtendChannels(HLVector(2, HLColorTypeForInks(2), 10, 20), k6CLR), k6CLR, {10, 20, 0, 0, 0, 0});
    // DoTrafo reaches CMYK through the separation's own slots.
    ExpectColor(s.DoTrafo(HLVector(3, kCMY, 50, 60, 70)), kCMYK, {0, 20, 40, 500.0 / 9}, 1e-9);
    NoBlackSeparation noBlack;
    // The RGB input corresponds to CMY 0, 100, 50, to which the override adds black 0.
    ExpectColor(noBlack.DoTrafo(HLVector(3, kRGB, 255, 0, 127.5)), kCMYK, {0, 100, 50, 0}, 1e-9);
    EXPECT_STREQ(noBlack.GetClassName(), "HLCIETrafo");
}

TEST(HLColorSeparationBase, SeparateCombineAndBlackRange)
{
    HLColorSeparationBase s(0, kCMYK);
    ExpectColor(s.Separate(SepCMY(50, 50, 50), 0), kCMYK, {500.0 / 9, 500.0 / 9, 500.0 / 9, 0}, 1e-9);
    ExpectColor(s.Combine(SepCMYK(500.0 / 9, 500.0 / 9, 500.0 / 9, 0)), kCMY, {50, 50, 50}, 1e-9);
    // The most black a neutral can hold is the amount that replaces its inks entirely: 0.9 k = 50.
    // Separating with that black below leaves C, M and Y at 0.
    EXPECT_NEAR(s.GetMaxBlack(SepCMY(50, 50, 50)), 500.0 / 9, 1e-9);
    ExpectColor(s.Separate(SepCMY(50, 50, 50), 500.0 / 9), kCMYK, {0, 0, 0, 500.0 / 9}, 1e-9);
    struct MinCase
    {
        double grey, black;
    };
    // Inks at 100 with black k combine to 90 + 0.1 k, so a neutral above 90 needs at least 10 x
    // (grey - 90): 50 for 95 and 100 for 100. For 80 the inks suffice, and the answer is 0 instead
    // of a negative number.
    for (const MinCase& c : {MinCase{100, 100}, MinCase{95, 50}, MinCase{80, 0}, MinCase{0, 0}})
        EXPECT_NEAR(s.GetMinBlack(SepCMY(c.grey, c.grey, c.grey)), c.black, 1e-9) << c.grey;
    // With exactly the least black the inks just reach their limit: (95 - 45) / (0.9 - 0.8 x 0.5)
    // = 100.
    ExpectColor(s.Separate(SepCMY(95, 95, 95), 50), kCMYK, {100, 100, 100, 50}, 1e-9);
    // Black is limited before use, every output channel after.
    ExpectColor(s.Separate(SepCMY(50, 60, 70), 120), kCMYK, {0, 0, 0, 100}, 1e-9);
    // Black -5 counts as 0. Only the common part 50 is scaled, to 55.56; the 10 and 20 above it
    // are added unchanged.
    ExpectColor(s.Separate(SepCMY(50, 60, 70), -5), kCMYK, {50 + 50.0 / 9, 60 + 50.0 / 9, 70 + 50.0 / 9, 0}, 1e-9);
    // The black point goes through the object's own black strategy.
    double total = 0;
    ExpectColor(s.GetBlackPoint(&total), kCMYK, {100, 100, 100, 100}, 1e-9);
    EXPECT_NEAR(total, 400, 1e-9);
    HLNoKSeparation noK(0, kCMYK);
    ExpectColor(noK.GetBlackPoint(&total), kCMYK, {100, 100, 100, 0});
    EXPECT_EQ(total, 300);
}

TEST(HLColorSeparationBase, UnusableFactorsBecomeDefault)
{
    SepFactorGuard guard;
    // Zero, negative values and values above 1 are replaced when the object is constructed, while
    // the global itself keeps the bad value.
    for (double f : {0.0, 1.5, -1.0}) {
        gSeparationDefaultFactor = f;
        HLColorSeparationBase s(0, kCMYK);
        EXPECT_EQ(s.GetFactor(), 0.9) << f;
        ExpectColor(s.Combine(SepCMYK(0, 0, 0, 100)), kCMY, {90, 90, 90}, 1e-9);
        // The converter's own CMY steps take the same care.
        ExpectColor(HLColorConvert(kCMY, SepCMYK(0, 0, 0, 100)), kCMY, {90, 90, 90}, 1e-9);
        HLGCRSeparation g(HLVector(), 2, 0, 100, 400);
        EXPECT_EQ(g.GetFactor(), 0.9);
        // 27.03 is the black that belongs to 0.9, so the replacement reaches the calculation and
        // not just the getter.
        EXPECT_NEAR(g.GetBlack(SepCMY(50, 50, 50)), 27.03, 0.005);
    }
    // Full strength suits the base model but not the product model.
    gSeparationDefaultFactor = 1;
    HLColorSeparationBase s(0, kCMYK);
    EXPECT_EQ(s.GetFactor(), 1);
    // With factor 1 this is x + k - x k / 100, for cyan 20 + 30 - 6 = 44.
    ExpectColor(s.Combine(SepCMYK(20, 40, 60, 30)), kCMY, {44, 58, 72}, 1e-9);
    // Both denominators vanish at full black; the result is black alone.
    ExpectColor(s.Separate(SepCMY(50, 50, 50), 100), kCMYK, {0, 0, 0, 100}, 1e-12);
    ExpectColor(s.CMYToCMYK(SepCMY(100, 100, 100)), kCMYK, {0, 0, 0, 100}, 1e-12);
    HLGCRSeparation g(HLVector(), 2, 0, 100, 400);
    EXPECT_EQ(g.GetFactor(), 0.9);
    // The setter applies the same rule as the constructor: the product model turns 1 into 0.9, and
    // the base class does so with 0 further down.
    g.SetFactor(1);
    EXPECT_EQ(g.GetFactor(), 0.9);
    s.SetFactor(0);
    EXPECT_EQ(s.GetFactor(), 0.9);
    s.SetFactor(0.8);
    EXPECT_EQ(s.GetFactor(), 0.8);
}

TEST(HLColorSeparationBase, FactoryByName)
{
    const HLVector limits = SepCMYK(100, 100, 100, 100);
    struct Case
    {
        const char* name;
        const char* className;
        // Compared only for the kinds gcr and smooth; the 0 and -1 in the other rows are fillers.
        double exponent;
    };
    // A number given as name is an exponent: a positive one selects the plain GCR class, a minus
    // sign the smooth class with the magnitude, and a decimal comma is accepted.
    const Case cases[] = {{"UCR", "gcr", 3},          {"GCR", "gcr", 2},          {"GCR2", "gcr", 1.5},
                          {"GCRMax", "gcr", 1},       {"UCRSmooth", "smooth", 3}, {"GCRSmooth", "smooth", 2},
                          {"GCR2Smooth", "smooth", 1.5}, {"GCRMaxSmooth", "smooth", 1}, {"Auto", "smooth", 2},
                          {"2.5", "gcr", 2.5},        {"-2", "smooth", 2},        {"1,5", "gcr", 1.5},
                          {"MinK", "mink", 0},        {"MaxK", "maxk", 0},        {"MuchK", "muchk", 0},
                          {"LinK", "link", -1},       {"PreferK", "preferk", -1}, {"InkLimit", "inklimit", -1},
                          {"Balance", "balance", -1}, {"NoK", "nok", -1},         {"FullUCR", "fullucr", -1},
                          {"RGB", "rgb", -1}};
    for (const Case& c : cases) {
        // The argument 20 means different things by kind: the start of black, the preferred black
        // or, as 20 / 100, the black share 0.2.
        HLColorSeparationBase* s = HLNewSeparation(c.name, limits, 20, 100, 300);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->GetRefCount(), 1);
        const std::string kind = c.className;
        // Stays false unless a branch confirms the object, so a misspelt kind in the table fails
        // as well.
        bool right = false;
        if (kind == "gcr" || kind == "smooth") {
            auto* g = dynamic_cast<HLGCRSeparation*>(s);
            right = g && (dynamic_cast<HLSmoothSeparation*>(s) != nullptr) == (kind == "smooth") &&
                    g->GetExponent() == c.exponent && g->GetBlackStart() == 20 && g->GetBlackWidth() == 100 &&
                    g->GetInkTotal() == 300;
        } else if (kind == "mink") {
            right = dynamic_cast<HLMinKSeparation*>(s) != nullptr;
        } else if (kind == "maxk") {
            right = dynamic_cast<HLMaxKSeparation*>(s) && !dynamic_cast<HLMuchKSeparation*>(s) &&
                    dynamic_cast<HLMaxKSeparation*>(s)->GetBlackStart() == 20;
        } else if (kind == "muchk") {
            right = dynamic_cast<HLMuchKSeparation*>(s) != nullptr;
        } else if (kind == "link") {
            right = dynamic_cast<HLLinearKSeparation*>(s) != nullptr;
        } else if (kind == "preferk") {
            right = dynamic_cast<HLPreferKSeparation*>(s) && dynamic_cast<HLPreferKSeparation*>(s)->GetPreferredBlack() == 20;
        } else if (kind == "inklimit") {
            // The exact type is demanded here, since a dynamic_cast would also accept a class
            // derived from this one.
            right = typeid(*s) == typeid(HLInkLimitSeparation);
        } else if (kind == "balance") {
            right = dynamic_cast<HLBalanceSeparation*>(s) && dynamic_cast<HLBalanceSeparation*>(s)->GetBlackShare() == 0.2;
        } else if (kind == "nok") {
            right = dynamic_cast<HLNoKSeparation*>(s) != nullptr;
        } else if (kind == "fullucr") {
            right = dynamic_cast<HLFullUCRSeparation*>(s) != nullptr;
        } else if (kind == "rgb") {
            right = dynamic_cast<HLRGBSeparation*>(s) != nullptr;
        }
        EXPECT_TRUE(right) << c.name;
        // The factory hands over one reference, which the caller has to give up.
        s->Release();
    }
    EXPECT_EQ(HLNewSeparation("", limits, 0, 100, 400), nullptr);
    EXPECT_EQ(HLNewSeparation("None", limits, 0, 100, 400), nullptr);
    // Names are case-sensitive: "gcr" and "none" raise an error where "GCR" and "None" do not. An
    // exponent of 0 is refused too.
    for (const char* bad : {"gcr", "0", "Foo", "none"}) {
        const HLError e = Raised([&] { HLNewSeparation(bad, limits, 0, 100, 400); });
        EXPECT_EQ(e.GetCode(), ArgErr) << bad;
        // The reported position is part of the expected error, so a change to that number must be
        // repeated here.
        EXPECT_EQ(e.GetLine(), 318);
        EXPECT_STREQ(e.GetFile(), "ColorSeparation");
    }
    EXPECT_STREQ(HLSeparationName(1), "GCR2");
    EXPECT_STREQ(HLSeparationName(2), "GCR");
    EXPECT_STREQ(HLSeparationName(14), "RGB");
    EXPECT_EQ(HLSeparationName(15), nullptr);
    EXPECT_EQ(HLSeparationName(-1), nullptr);
}
