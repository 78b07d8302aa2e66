#include "HLColor/HLCIETrafo.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

HLVector XYZ(double x, double y, double z)
{
    return HLVector(3, kXYZ, x, y, z);
}

// Colours across the gamut, near black (the linear segment) and beyond the white.
const std::vector<HLVector>& Samples()
{
    static const std::vector<HLVector> samples = {
        XYZ(41.24, 21.26, 1.93), XYZ(35.76, 71.52, 11.92), XYZ(18.05, 7.22, 95.05), XYZ(20, 20, 20),
        XYZ(0.3, 0.5, 0.2),      XYZ(0.05, 0.08, 0.9),     XYZ(110, 105, 90),      XYZ(96.42, 0.7, 82.49),
    };
    return samples;
}

TEST(HLCIETrafo, LabMatchesLittleCMS)
{
    HLVector white = HLMakeD50White();
    cmsCIEXYZ lcmsWhite{0.9642, 1.0, 0.8249};
    for (const HLVector& xyz : Samples()) {
        cmsCIEXYZ in{xyz.At(0) / 100, xyz.At(1) / 100, xyz.At(2) / 100};
        cmsCIELab lab;
        cmsXYZ2Lab(&lcmsWhite, &lab, &in);
        HLVector ours = HLXYZToLab(xyz, white);
        ExpectColor(ours, kLab, {lab.L, lab.a, lab.b}, 1e-9);
        cmsCIEXYZ back;
        cmsLab2XYZ(&lcmsWhite, &back, &lab);
        ExpectColor(HLLabToXYZ(ours, white), kXYZ, {back.X * 100, back.Y * 100, back.Z * 100}, 1e-9);
        ExpectColor(HLLabToXYZ(ours, white), kXYZ, {xyz.At(0), xyz.At(1), xyz.At(2)}, 1e-9);
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &lab);
        ExpectColor(HLLabToLCh(ours), kLCh, {lch.L, lch.C, lch.h}, 1e-9);
        ExpectColor(HLLChToLab(HLLabToLCh(ours)), kLab, {lab.L, lab.a, lab.b}, 1e-9);
        cmsCIExyY xyY;
        cmsXYZ2xyY(&xyY, &in);
        ExpectColor(HLXYZToYxy(xyz), kYxy, {xyY.Y * 100, xyY.x, xyY.y}, 1e-12);
        ExpectColor(HLYxyToXYZ(HLXYZToYxy(xyz)), kXYZ, {xyz.At(0), xyz.At(1), xyz.At(2)}, 1e-9);
    }
}

TEST(HLCIETrafo, LuvAgreesWithPublishedValueAndChromaticities)
{
    // sRGB red against the D65 white: L* 53.2408, u* 175.0151, v* 37.7564.
    HLVector d65 = XYZ(95.047, 100, 108.883);
    ExpectColor(HLXYZToLuv(XYZ(41.2456, 21.2673, 1.9334), d65), kLuv, {53.2408, 175.0151, 37.7564}, 1e-3);
    HLVector white = HLMakeD50White();
    HLVector whiteUV = HLXYZToYuv(white);
    for (const HLVector& xyz : Samples()) {
        HLVector luv = HLXYZToLuv(xyz, white);
        HLVector uv = HLXYZToYuv(xyz);
        double l = luv.At(0);
        // u* and v* are 13 L* times the distance of u'v' from the white's.
        EXPECT_NEAR(luv.At(1), 13 * l * (uv.At(1) - whiteUV.At(1)), 1e-9);
        EXPECT_NEAR(luv.At(2), 13 * l * (uv.At(2) - whiteUV.At(2)), 1e-9);
        ExpectColor(HLLuvToXYZ(luv, white), kXYZ, {xyz.At(0), xyz.At(1), xyz.At(2)}, 1e-9);
        ExpectColor(HLYuvToXYZ(uv), kXYZ, {xyz.At(0), xyz.At(1), xyz.At(2)}, 1e-9);
        HLVector lchu = HLLuvToLChu(luv);
        EXPECT_EQ(lchu.GetColorType(), kLChu);
        ExpectColor(HLLChuToLuv(lchu), kLuv, {luv.At(0), luv.At(1), luv.At(2)}, 1e-9);
    }
}

TEST(HLCIETrafo, WhiteAndBlack)
{
    HLVector white = HLMakeD50White();
    ExpectColor(HLXYZToLab(white, white), kLab, {100, 0, 0}, 1e-12);
    ExpectColor(HLXYZToLuv(white, white), kLuv, {100, 0, 0}, 1e-12);
    ExpectColor(HLXYZToLab(XYZ(0, 0, 0), white), kLab, {0, 0, 0}, 1e-12);
    ExpectColor(HLXYZToLuv(XYZ(0, 0, 0), white), kLuv, {0, 0, 0}, 1e-12);
    ExpectColor(HLXYZToXYZN(white, white), kXYZN, {1, 1, 1}, 0);
    ExpectColor(HLXYZNToXYZ(HLVector(3, kXYZN, 0.5, 1, 2), white), kXYZ, {48.21, 100, 164.98}, 1e-12);
    EXPECT_TRUE(std::isinf(HLXYZToXYZN(white, XYZ(0, 100, 100)).At(0)));
}

TEST(HLCIETrafo, LightnessBranches)
{
    HLVector white = XYZ(100, 100, 100);
    // The break point itself takes the linear branch; just above it the cube root.
    EXPECT_NEAR(HLXYZToLab(XYZ(0, 0.8856451679, 0), white).At(0), 7.99999999997, 1e-10);
    EXPECT_NEAR(HLXYZToLab(XYZ(0, 0.88564517, 0), white).At(0), 8.00000002, 1e-8);
    EXPECT_EQ(HLLabFunction(0.008856451679), 7.787037037037037 * 0.008856451679 + 16.0 / 116.0);
    EXPECT_DOUBLE_EQ(HLLabFunction(0.125), 0.5);
    EXPECT_DOUBLE_EQ(HLLabFunctionInverse(0.5), 0.125);
    EXPECT_NEAR(HLLabFunctionInverse(0.2), (0.2 - 16.0 / 116.0) * 108.0 / 841.0, 1e-15);
    EXPECT_DOUBLE_EQ(HLLabF(100), 100);
    EXPECT_DOUBLE_EQ(HLLightnessToY(100), 100);
    EXPECT_NEAR(HLLabF(0), 0, 1e-12);
    EXPECT_NEAR(HLLightnessToY(0), 0, 1e-12);
    // Y 18.42 % is the CIE mid grey L* 50.
    EXPECT_NEAR(HLLabF(18.418651851244416), 50, 1e-9);
    for (double l : {1.0, 7.0, 8.0, 9.0, 50.0, 99.0})
        EXPECT_NEAR(HLLabF(HLLightnessToY(l)), l, 1e-9);
}

TEST(HLCIETrafo, ChromaticityGuards)
{
    ExpectColor(HLXYZToYxy(XYZ(0.0002, 0.0003, 0.0004)), kYxy, {0.0003, 1.0 / 3, 1.0 / 3}, 0);
    ExpectColor(HLXYZToYxy(XYZ(0, 0, 0)), kYxy, {0, 1.0 / 3, 1.0 / 3}, 0);
    ExpectColor(HLYxyToXYZ(HLVector(3, kYxy, 50, 0.3, 0)), kXYZ, {15000, 50, 34950}, 1e-9);
    ExpectColor(HLXYZToYuv(XYZ(0, 0, 0)), kYuv, {0, 1.0 / 3, 1.0 / 3}, 0);
    ExpectColor(HLYuvToXYZ(HLVector(3, kYuv, 10, 0.2, 0)), kXYZ, {0, 10, -50}, 1e-12);
    HLVector white = HLMakeD50White();
    HLVector dark = HLLuvToXYZ(HLVector(3, kLuv, 0.005, 3, 4), white);
    EXPECT_EQ(dark.At(0), 0);
    EXPECT_NEAR(dark.At(2), -5 * dark.At(1), 1e-15);
    EXPECT_LT(dark.At(2), 0);
}

TEST(HLCIETrafo, Densities)
{
    HLVector white = HLMakeD50White();
    ExpectColor(HLXYZToDENS(white, white), kDENS, {0, 0, 0, 0}, 1e-12);
    ExpectColor(HLXYZToDENS(XYZ(0, 0, 0), white), kDENS, {4, 4, 4, 4}, 1e-12);
    ExpectColor(HLXYZToDENS(XYZ(9.642, 1, 200), white), kDENS, {1, 2, 0, -std::log10(1.11 / 3)}, 1e-12);
    HLError e = Raised([&] { HLXYZToDENS(white, XYZ(96.42, 0, 82.49)); });
    EXPECT_EQ(e.GetCode(), DivZero);
    EXPECT_STREQ(e.GetFile(), "CIETrafo");
}

TEST(HLCIETrafo, PolarForms)
{
    ExpectColor(HLLabToLCh(HLVector(3, kLab, 50, 0, -10)), kLCh, {50, 10, 270}, 1e-12);
    ExpectColor(HLLabToLCh(HLVector(3, kLab, 50, 0, 0)), kLCh, {50, 0, 0}, 0);
    ExpectColor(HLLChToLab(HLVector(3, kLCh, 50, 10, 90)), kLab, {50, 0, 10}, 1e-12);
    ExpectColor(HLJabToJCh(HLVector(3, kJab, 40, -3, 0)), kJCh, {40, 3, 180}, 1e-12);
    ExpectColor(HLJChToJab(HLVector(3, kJCh, 40, 3, 180)), kJab, {40, -3, 0}, 1e-12);
    ExpectColor(HLLcsToLcsh(HLVector(3, kLcs, 40, 1, 1)), kLcsh, {40, std::sqrt(2.0), 45}, 1e-12);
    ExpectColor(HLLcshToLcs(HLVector(3, kLcsh, 40, 2, 0)), kLcs, {40, 2, 0}, 1e-12);
    // Lab, Jab and Lcs keep further channels; Luv and the polar-to-cartesian forms give three.
    ExpectColor(HLLabToLCh(HLVector(4, kLabX, 50, 3, 4, 77)), kLCh, {50, 5, std::atan2(4.0, 3.0) * 180 / M_PI, 77},
                 1e-12);
    EXPECT_EQ(HLJabToJCh(HLVector(4, kJab, 1, 2, 3, 4)).GetDim(), 4);
    EXPECT_EQ(HLLcsToLcsh(HLVector(4, kLcs, 1, 2, 3, 4)).GetDim(), 4);
    EXPECT_EQ(HLLuvToLChu(HLVector(4, kLuv, 1, 2, 3, 4)).GetDim(), 3);
    EXPECT_EQ(HLLChToLab(HLVector(4, kLCh, 1, 2, 3, 4)).GetDim(), 3);
}

TEST(HLCIETrafo, ScaleXYZKeepsTypeAndFurtherChannels)
{
    HLVector in(4, kYxy, 10, 20, 30, 40);
    HLVector out = HLScaleXYZ(in, XYZ(100, 100, 100), XYZ(50, 100, 200));
    ExpectColor(out, kYxy, {5, 20, 60, 40}, 1e-12);
}

TEST(HLCIETrafo, ShortVectorsRaiseIndexError)
{
    HLVector white = HLMakeD50White();
    HLVector two(2, kXYZ, 1, 2);
    EXPECT_EQ(Raised([&] { HLXYZToLab(two, white); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLXYZToLuv(white, two); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLLabToLCh(two); }).GetCode(), IndexError);
    EXPECT_EQ(Raised([&] { HLXYZToDENS(two, white); }).GetCode(), IndexError);
}

}  // namespace
