#include "HLColor/HLCAM02Conditions.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

HLVector Conditions(double la, double yb, double f, double c, double nc)
{
    HLVector v(5);
    v[0] = la;
    v[1] = yb;
    v[2] = f;
    v[3] = c;
    v[4] = nc;
    return v;
}

const HLVector kD50 = XYZ(96.42, 100, 82.49);

}  // namespace

// The worked example of the model's publication (CIE 159:2004).
TEST(HLCAM02Conditions, PublishedExample)
{
    const HLVector white = XYZ(98.88, 90, 32.03);
    const HLVector jch = HLXYZToJCh(XYZ(19.31, 23.93, 10.14), white, Conditions(200, 18, 1, 0.69, 1));
    EXPECT_EQ(jch.GetColorType(), HLColorTypes::kJCh);
    EXPECT_NEAR(jch.Get(0), 48.0314, 2e-3);
    EXPECT_NEAR(jch.Get(1), 38.7789, 2e-3);
    EXPECT_NEAR(jch.Get(2), 191.0452, 2e-3);
    const HLCAM02Conditions prepared(white, Conditions(200, 18, 1, 0.69, 1));
    EXPECT_NEAR(prepared.FL, 1, 1e-9);
    EXPECT_NEAR(prepared.D, 0.98, 1e-4);
    EXPECT_NEAR(prepared.n, 0.2, 1e-12);
    EXPECT_NEAR(prepared.Nbb, 1.0003, 1e-4);
    EXPECT_NEAR(prepared.z, 1.9272, 1e-4);
}

TEST(HLCAM02Conditions, WhiteBlackAndDefaults)
{
    const HLVector none;
    const HLVector white = HLXYZToJCh(kD50, kD50, none);
    EXPECT_NEAR(white.Get(0), 100, 1e-9);
    // D is below 1 at the default adapting luminance, so the white keeps a little chroma.
    EXPECT_NEAR(white.Get(1), 2.32, 0.01);
    const HLVector black = HLXYZToJCh(XYZ(0, 0, 0), kD50, none);
    EXPECT_NEAR(black.Get(0), 0, 1e-9);
    EXPECT_NEAR(black.Get(1), 0, 1e-9);

    // Missing trailing conditions take the defaults, whatever the count.
    const HLCAM02Conditions two(kD50, HLVector(2, 0, 60.0, 20.0));
    EXPECT_EQ(two.LA, 60);
    EXPECT_EQ(two.Yb, 20);
    EXPECT_EQ(two.F, 1);
    EXPECT_EQ(two.c, 0.69);
    EXPECT_EQ(two.Nc, 1);
    const HLCAM02Conditions empty(kD50, none);
    EXPECT_EQ(empty.LA, 4);
    const HLVector sample = XYZ(30, 20, 10);
    EXPECT_TRUE(VectorEqual(HLXYZToJCh(sample, kD50, none),
                            HLXYZToJCh(sample, kD50, Conditions(4, 20, 1, 0.69, 1))));
    // Full adaptation (D = 1) leaves the white without chroma.
    HLCAM02Conditions full(kD50, none);
    full.D = 1;
    full.Aw = full.ComputeAw();
    EXPECT_NEAR(full.XYZToJCh(kD50).Get(1), 0, 0.01);
}

TEST(HLCAM02Conditions, ResponsesAndNegativeValues)
{
    const HLCAM02Conditions cond(kD50, HLVector());
    for (double x : {-20.0, -1.0, 0.0, 0.5, 10.0, 100.0, 500.0})
        EXPECT_NEAR(cond.Decompress(cond.Compress(x)), x, 1e-9 * (1 + std::fabs(x))) << x;
    EXPECT_EQ(cond.Compress(0), 0.1);

    // Outside the spectrum locus with a negative achromatic signal: J < 0 and a finite C.
    const HLVector dark = cond.XYZToJCh(XYZ(-1, -2, 3));
    EXPECT_LT(dark.Get(0), 0);
    EXPECT_TRUE(std::isfinite(dark.Get(1)));
    EXPECT_TRUE(std::isfinite(dark.Get(2)));

    // C = 0 makes the inverse's p1 infinite: a grey of the lightness.
    const HLVector grey = cond.JChToXYZ(HLVector(3, HLColorTypes::kJCh, 50.0, 0.0, 0.0));
    EXPECT_TRUE(std::isfinite(grey.Get(0)));
    EXPECT_EQ(grey.GetColorType(), HLColorTypes::kXYZ);
    EXPECT_EQ(Raised([&] { cond.XYZToJCh(HLVector(2, HLColorTypes::kXYZ)); }).GetCode(), IndexError);
}

// The inverse uses five-decimal constants: it returns colours closely, not exactly.
TEST(HLCAM02Conditions, RoundTrip)
{
    for (const HLVector& conditions : {HLVector(), Conditions(4, 20, 0.9, 0.59, 0.95), Conditions(4, 20, 0.8, 0.525, 0.8),
                                       Conditions(318.31, 20, 1, 0.69, 1)}) {
        const HLCAM02Conditions cond(kD50, conditions);
        for (double x : {5.0, 30.0, 70.0})
            for (double y : {5.0, 30.0, 70.0})
                for (double z : {5.0, 30.0, 70.0}) {
                    const HLVector back = cond.JChToXYZ(cond.XYZToJCh(XYZ(x, y, z)));
                    EXPECT_NEAR(back.Get(0), x, 2e-3 * x);
                    EXPECT_NEAR(back.Get(1), y, 2e-3 * y);
                    EXPECT_NEAR(back.Get(2), z, 2e-3 * z);
                }
    }
}

// LittleCMS implements the same published model; it differs in the rounding of the combined
// cone matrix, and in the treatment of negative cone responses: colours near the spectrum locus are left out.
TEST(HLCAM02Conditions, AgreesWithLittleCMS)
{
    struct Surround {
        cmsUInt32Number code;
        double F, c, Nc;
    };
    // Only the average surround: LittleCMS adapts its dim and dark surrounds differently.
    const Surround surrounds[] = {{AVG_SURROUND, 1, 0.69, 1}};
    for (const Surround& s : surrounds) {
        for (double la : {4.0, 31.83, 200.0}) {
            cmsViewingConditions vc;
            vc.whitePoint = {96.42, 100, 82.49};
            vc.Yb = 20;
            vc.La = la;
            vc.surround = s.code;
            vc.D_value = -1;
            cmsHANDLE model = cmsCIECAM02Init(nullptr, &vc);
            ASSERT_NE(model, nullptr);
            const HLCAM02Conditions cond(kD50, Conditions(la, 20, s.F, s.c, s.Nc));
            for (double x : {3.0, 20.0, 45.0, 90.0})
                for (double y : {3.0, 20.0, 45.0, 90.0})
                    for (double z : {3.0, 20.0, 45.0, 90.0}) {
                        HLVector cones = cond.mCAT02 * XYZ(x, y, z);
                        for (int32_t i = 0; i < 3; ++i)
                            cones[i] *= 100 * cond.D / (cond.mCAT02 * kD50).Get(i) + 1 - cond.D;
                        cones = cond.mH * cones;
                        if (cones.Min() <= 2)
                            continue;
                        cmsCIEXYZ in = {x, y, z};
                        cmsJCh theirs;
                        cmsCIECAM02Forward(model, &in, &theirs);
                        const HLVector ours = cond.XYZToJCh(XYZ(x, y, z));
                        EXPECT_NEAR(ours.Get(0), theirs.J, 1e-3 * (1 + theirs.J));
                        EXPECT_NEAR(ours.Get(1), theirs.C, 1e-3 * (1 + theirs.C));
                        if (theirs.C > 1) {
                            double dh = std::fabs(ours.Get(2) - theirs.h);
                            EXPECT_LT(std::min(dh, 360 - dh), 0.05);
                        }
                    }
            cmsCIECAM02Done(model);
        }
    }
}
