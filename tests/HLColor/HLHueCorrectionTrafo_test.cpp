/*
 * Checks a correction that shifts an a/b pair near a reference hue, its inverse, and a windowed
 * variant that turns the pair instead. Corrected and Uncorrected work on bare pairs, while DoTrafo
 * runs the same formulas on colour vectors, with direction and working space fixed when the object
 * is set up. Expected values come from hand-worked points, from points that must not move, and
 * from round trips over grids.
 */
#include "HLColor/HLHueCorrectionTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

struct Pair {
    double a, b;
};

// Takes the base class by reference, so a windowed object passed here still runs its own Correct
// through the virtual call. The pair is a copy that Correct changes in place, so the caller's
// point stays available for comparison.
Pair Corrected(const HLHueCorrectionTrafo& t, Pair p)
{
    t.Correct(p.a, p.b);
    return p;
}

Pair Uncorrected(const HLHueCorrectionTrafo& t, Pair p)
{
    t.Uncorrect(p.a, p.b);
    return p;
}

}  // namespace

TEST(HLHueCorrectionTrafo, BendsBetweenGreyAndReference)
{
    const HLHueCorrectionTrafo t(100, 0, 20, false);
    const Pair bent = Corrected(t, {50, 0});
    EXPECT_DOUBLE_EQ(bent.a, 50);
    // Halfway to the reference, a stays and b moves by 100 * 0.5 * 0.349 * 0.5 = 8.727, with the
    // 20 degrees taken in radians.
    EXPECT_NEAR(bent.b, 100 * 0.5 * (20 * M_PI / 180) * 0.5, 1e-12);
    EXPECT_NEAR(bent.b, 8.727, 1e-3);
    const Pair back = Uncorrected(t, bent);
    EXPECT_NEAR(back.a, 50, 1e-12);
    EXPECT_NEAR(back.b, 0, 1e-12);
    // Points that must stay: the reference itself, grey, the opposite hue, and 30/40, whose hue of
    // 53 degrees lies outside the wedge.
    for (Pair fixed : {Pair{100, 0}, Pair{0, 0}, Pair{-50, 0}, Pair{30, 40}}) {
        const Pair p = Corrected(t, fixed);
        EXPECT_DOUBLE_EQ(p.a, fixed.a);
        EXPECT_DOUBLE_EQ(p.b, fixed.b);
    }
}

// Uncorrect inverts Correct for every point of the wedge, on both sides of the reference and for
// a reference that is not on an axis.
TEST(HLHueCorrectionTrafo, UncorrectInvertsCorrect)
{
    for (const HLHueCorrectionTrafo& t :
         {HLHueCorrectionTrafo(100, 0, 20, false), HLHueCorrectionTrafo(-66, -20, -14, false),
          HLHueCorrectionTrafo(0, -100, 10, false)}) {
        for (double a = -120; a <= 120; a += 7)
            for (double b = -120; b <= 120; b += 7) {
                const Pair back = Uncorrected(t, Corrected(t, {a, b}));
                EXPECT_NEAR(back.a, a, 1e-9);
                EXPECT_NEAR(back.b, b, 1e-9);
            }
    }
}

TEST(HLHueCorrectionTrafo, TransformAndTypes)
{
    HLHueCorrectionTrafo t(HLVector(3, kLab, 50.0, 100.0, 0.0), 20, false);
    EXPECT_EQ(t.GetSrcType(), 0u);
    EXPECT_EQ(t.GetDstType(0), kLab);
    EXPECT_EQ(t.GetSrcDim(), 0);
    EXPECT_EQ(t.GetDstDim(5), 3);
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    // A colour of another type is converted to the working space first.
    const HLVector lab(3, kLab, 60.0, 50.0, 0.0);
    const HLVector out = t.DoTrafo(HLColorConvert(kXYZ, lab));
    EXPECT_EQ(out.GetColorType(), kLab);
    EXPECT_NEAR(out.Get(0), 60, 1e-9);
    EXPECT_NEAR(out.Get(1), 50, 1e-9);
    EXPECT_NEAR(out.Get(2), 8.727, 1e-3);
    HLHueCorrectionTrafo inverse(HLVector(3, kLab, 50.0, 100.0, 0.0), 20, true);
    const HLVector undone = inverse.DoTrafo(out);
    EXPECT_NEAR(undone.Get(2), 0, 1e-9);

    // Set up from numbers the working space is 0: colours keep their type.
    HLHueCorrectionTrafo plain(100, 0, 20, false);
    EXPECT_EQ(plain.GetDstType(kLab), 0u);
    EXPECT_EQ(plain.DoTrafo(HLVector(3, kLuv, 50.0, 50.0, 0.0)).GetColorType(), kLuv);
    EXPECT_EQ(Raised([&] { plain.DoTrafo(HLVector(2, kLuv, 50.0, 50.0)); }).GetCode(), IndexError);
}

TEST(HLHueCorrectionTrafo, SingularReferenceKeepsTheOldSetUp)
{
    HLHueCorrectionTrafo t(HLVector(3, kLab, 50.0, 100.0, 0.0), 20, false);
    // The refused call asks for another reference, angle, direction and working space; the checks
    // below show that none of them was taken over.
    const HLError e = Raised([&] { t.SetUp(0, 0, 30, true); });
    EXPECT_EQ(e.GetCode(), SingularMatrixErr);
    const Pair p = Corrected(t, {50, 0});
    EXPECT_NEAR(p.b, 8.727, 1e-3);
    EXPECT_EQ(t.GetDstType(0), kLab);
    EXPECT_EQ(t.DoTrafo(HLVector(3, kLab, 50.0, 50.0, 0.0)).Get(2), p.b);
}

TEST(HLHueCorrectionExTrafo, TurnsWithinTheWindow)
{
    const HLHueCorrectionExTrafo t(100, 0, 20, 30, false);
    // The hue turns by 10 of the 20 degrees and the radius stays 50, giving 49.24/8.68, where the
    // plain correction gives 50/8.73.
    const Pair turned = Corrected(t, {50, 0});
    EXPECT_NEAR(std::atan2(turned.b, turned.a) * 180 / M_PI, 10, 1e-12);
    EXPECT_NEAR(std::hypot(turned.a, turned.b), 50, 1e-12);
    // Unmoved here: a hue of 45 degrees beyond the window of 30, a radius past the reference's
    // 100, grey, and the opposite hue.
    for (Pair fixed : {Pair{50, 50}, Pair{120, 0}, Pair{0, 0}, Pair{-50, 0}}) {
        const Pair p = Corrected(t, fixed);
        EXPECT_DOUBLE_EQ(p.a, fixed.a);
        EXPECT_DOUBLE_EQ(p.b, fixed.b);
    }
    for (double a = 5; a < 100; a += 6)
        for (double b = -45; b <= 45; b += 6) {
            const Pair back = Uncorrected(t, Corrected(t, {a, b}));
            EXPECT_NEAR(back.a, a, 1e-9) << a << " " << b;
            EXPECT_NEAR(back.b, b, 1e-9) << a << " " << b;
        }
    // The transform uses the windowed formulas through the virtual slots.
    HLHueCorrectionExTrafo typed(HLVector(3, kLab, 50.0, 100.0, 0.0), 20, 30, false);
    const HLVector out = typed.DoTrafo(HLVector(3, kLab, 50.0, 50.0, 0.0));
    EXPECT_NEAR(out.Get(1), turned.a, 1e-9);
    EXPECT_NEAR(out.Get(2), turned.b, 1e-9);
}
