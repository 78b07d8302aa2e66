#include "HLColor/HLRealColorTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLStandardRGBTrafo.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

using HLColorTypes::kLab;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

HLVector RealColorTestLab(double l, double a, double b)
{
    return HLVector(3, kLab, l, a, b);
}

// The point of the path from b towards the grey of lightness clamp(L*, 15, 70) at fraction e.
HLVector RealColorTestPathPoint(const HLVector& b, double e)
{
    HLVector c(b);
    c[0] = b.At(0) - e * (b.At(0) - std::fmin(std::fmax(b.At(0), 15), 70));
    c[1] = b.At(1) * (1 - e);
    c[2] = b.At(2) * (1 - e);
    return c;
}

TEST(HLRealColorTrafo, LocusIsAClosedConvexPolygonAroundTheWhite)
{
    HLRealColorTrafo real;
    const HLMatrix& locus = real.GetLocus();
    ASSERT_EQ(locus.GetHeight(), 2);
    ASSERT_GE(locus.GetWidth(), 10);
    ASSERT_LE(locus.GetWidth(), 37);
    const int32_t last = locus.GetWidth() - 1;
    EXPECT_EQ(locus.Get(0, last), locus.Get(0, 0));
    EXPECT_EQ(locus.Get(1, last), locus.Get(1, 0));
    // The D50 chromaticity lies inside (clockwise of) every edge.
    const HLVector d50 = HLXYZToYxy(HLMakeD50White());
    for (int32_t i = 0; i < last; ++i) {
        const double ex = locus.Get(0, i + 1) - locus.Get(0, i), ey = locus.Get(1, i + 1) - locus.Get(1, i);
        const double px = d50.At(1) - locus.Get(0, i), py = d50.At(2) - locus.Get(1, i);
        EXPECT_LT(ex * py - ey * px, 0) << i;
    }
}

TEST(HLRealColorTrafo, RealColorsAndTheirComplementsLieInsideTheLocus)
{
    HLRealColorTrafo real;
    EXPECT_TRUE(real.IsRealColor(XYZ(0, 0, 0)));
    EXPECT_TRUE(real.IsRealColor(HLMakeD50White()));
    EXPECT_TRUE(real.IsRealColor(RealColorTestLab(50, 20, -30)));
    EXPECT_FALSE(real.IsRealColor(XYZ(-1, 50, 40)));
    // Lighter than D50 in X (the complement has a negative X), and in Y.
    EXPECT_FALSE(real.IsRealColor(XYZ(97, 50, 40)));
    EXPECT_FALSE(real.IsRealColor(XYZ(50, 101, 40)));
    // A chromaticity outside the locus: beyond the monochromatic green.
    EXPECT_FALSE(real.IsRealColor(XYZ(2, 40, 2)));
    // A very light saturated yellow has a complement outside the locus.
    EXPECT_FALSE(real.IsRealColor(RealColorTestLab(97, -5, 95)));
}

TEST(HLRealColorTrafo, MakeRealStopsJustOutsideTheLimit)
{
    HLRealColorTrafo real;
    // A realisable colour comes back unchanged in its own type.
    const HLVector rgbLab = RealColorTestLab(60, 10, 10);
    const HLVector same = real.DoTrafo(rgbLab);
    ExpectColor(same, kLab, {60, 10, 10});
    const HLVector xyz = XYZ(30, 40, 20);
    ExpectColor(real.DoTrafo(xyz), kXYZ, {30, 40, 20});

    // L* 90 moves towards L* 70 and chroma 0, the hue kept.
    const HLVector light = RealColorTestLab(90, 0, 200);
    const HLVector out = real.DoTrafo(light);
    EXPECT_EQ(out.GetColorType(), kLab);
    EXPECT_GT(out.At(0), 70);
    EXPECT_LT(out.At(0), 90);
    EXPECT_NEAR(std::atan2(out.At(2), out.At(1)) * 180 / M_PI, 90, 1e-9);
    EXPECT_FALSE(real.IsRealColor(out));
    const double e = (90 - out.At(0)) / 20;
    EXPECT_NEAR(out.At(2), 200 * (1 - e), 1e-9);
    EXPECT_TRUE(real.IsRealColor(RealColorTestPathPoint(light, e + 1.0 / 1024)));
    // L* 40 lies inside the band and only loses chroma.
    const HLVector dark = real.DoTrafo(RealColorTestLab(40, 0, 150));
    EXPECT_NEAR(dark.At(0), 40, 1e-12);
    EXPECT_LT(dark.At(2), 150);
    EXPECT_FALSE(real.IsRealColor(dark));
    // An XYZ input comes back as XYZ.
    const HLVector xyzOut = real.DoTrafo(XYZ(-5, 30, 20));
    EXPECT_EQ(xyzOut.GetColorType(), kXYZ);
}

TEST(HLRealColorTrafo, MakeRealDoesNotAllocate)
{
    HLRealColorTrafo real;
    HLVector lab = RealColorTestLab(80, 120, 90);
    double sum = real.DoTrafo(lab).At(0);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t k = 0; k < 50; ++k) {
        lab[2] = 60 + k;
        sum += real.DoTrafo(lab).At(1);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(HLCompletePrimaries, RaisesThePrimariesToTheWhite)
{
    const HLVector white = HLMakeD50White();
    HLVector r = XYZ(40, 20, 2), g = XYZ(0, 0, 0), b = HLVector(3, kLab, 30, 60, -100);
    const HLVector bXYZ = HLColorConvert(kXYZ, b);
    HLCompletePrimaries(r, g, b, white);
    EXPECT_EQ(r.GetColorType(), kXYZ);
    EXPECT_EQ(b.GetColorType(), kLab);
    // The black primary is not scaled (its largest ratio is 0) and is raised to W - R0 - B0
    // where that is positive. Red and blue are realisable already: their ratios scale them.
    HLRealColorTrafo real;
    const auto scaled = [&](const HLVector& p) {
        const HLVector q = real.MakeReal(p);
        double m = q.At(0) / white.At(0);
        for (int32_t i = 1; i < 3; ++i)
            m = std::fmax(m, q.At(i) / white.At(i));
        return p / m;
    };
    const HLVector r0 = scaled(XYZ(40, 20, 2)), b0 = scaled(bXYZ);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(g.At(i), std::fmax(0, white.At(i) - r0.At(i) - b0.At(i)), 1e-9) << i;
        EXPECT_NEAR(r.At(i), std::fmax(r0.At(i), white.At(i) - b0.At(i)), 1e-9) << i;
    }
    // The raised primaries reach the white together in every component.
    const HLVector sum = r + g + HLColorConvert(kXYZ, b);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_GE(sum.At(i), white.At(i) - 1e-9);
}

TEST(HLMapToRGBColorTrafo, ClipsIntoTheCubeOfTheSpace)
{
    HLMapToRGBColorTrafo map(2, 0, 1);
    HLStandardRGBTrafo space(kRGB, kXYZ, 2);
    for (const HLVector& rgb : {HLVector(3, kRGB, 255.0, 0.0, 0.0), HLVector(3, kRGB, 0.0, 255.0, 0.0),
                                HLVector(3, kRGB, 0.0, 0.0, 255.0)}) {
        const HLVector primary = space.DoTrafo(rgb);
        EXPECT_LT(map.DoTrafo(primary).Distance(primary), 1e-9);
    }
    // Inside the cube nothing moves; a negative weight lands on the face.
    const HLVector inside = space.DoTrafo(HLVector(3, kRGB, 100.0, 150.0, 200.0));
    EXPECT_LT(map.DoTrafo(inside).Distance(inside), 1e-9);
    const HLVector outside = XYZ(5, 40, 2);
    const HLVector mapped = map.DoTrafo(outside);
    EXPECT_EQ(mapped.GetColorType(), kXYZ);
    // Linear weights: the tone curve would magnify the rounding near 0.
    const HLVector weights = space.HLRGBXYZBaseTrafo::XYZToRGB(mapped);
    EXPECT_NEAR(std::fmin(weights.At(0), std::fmin(weights.At(1), weights.At(2))), 0, 1e-9);
    EXPECT_LT(space.HLRGBXYZBaseTrafo::XYZToRGB(outside).At(0), 0);
    // Any type that converts to XYZ is accepted.
    EXPECT_LT(map.DoTrafo(HLColorConvert(kLab, inside)).Distance(inside), 1e-9);
    // Negative numbers take space 5.
    HLMapToRGBColorTrafo beta(-1, 0, 1);
    HLStandardRGBTrafo five(kRGB, kXYZ, 5);
    const HLVector green5 = five.DoTrafo(HLVector(3, kRGB, 0.0, 255.0, 0.0));
    EXPECT_LT(beta.DoTrafo(green5).Distance(green5), 1e-9);
    ExpectError([] { HLMapToRGBColorTrafo(6, 0, 1); }, ArgErr, 777, "AddRGBTrafo");
}

}  // namespace
