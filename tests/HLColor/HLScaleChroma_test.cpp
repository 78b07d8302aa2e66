#include "HLColor/HLScaleChroma.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

void ExpectColor(const HLVector& v, HLColorType type, double x, double y, double z, double tolerance = 1e-9)
{
    EXPECT_EQ(v.GetColorType(), type);
    EXPECT_NEAR(v.Get(0), x, tolerance);
    EXPECT_NEAR(v.Get(1), y, tolerance);
    EXPECT_NEAR(v.Get(2), z, tolerance);
}

}  // namespace

TEST(HLScaleChroma, FactorInEachWorkingSpace)
{
    HLScaleChroma plain;
    EXPECT_EQ(plain.GetDstType(kXYZ), kLab);
    EXPECT_STREQ(plain.GetClassName(), "HLTrafo");
    // The default passes colours unchanged apart from the conversion to Lab.
    const HLVector lab(3, kLab, 50.0, 40.0, -30.0);
    ExpectColor(plain.DoTrafo(HLColorConvert(kXYZ, lab)), kLab, 50, 40, -30, 1e-9);

    HLScaleChroma half;
    half.SetFactor(0.5);
    ExpectColor(half.DoTrafo(lab), kLab, 50, 20, -15);
    half.SetColorType(kLCh);
    ExpectColor(half.DoTrafo(HLVector(3, kLCh, 50.0, 50.0, 200.0)), kLCh, 50, 25, 200);
    half.SetColorType(kHSV);
    ExpectColor(half.DoTrafo(HLVector(3, kHSV, 120.0, 80.0, 50.0)), kHSV, 120, 40, 50);
    half.SetColorType(kHLS);
    ExpectColor(half.DoTrafo(HLVector(3, kHLS, 120.0, 50.0, 80.0)), kHLS, 120, 50, 40);
    half.SetColorType(kLuv);
    ExpectColor(half.DoTrafo(HLVector(3, kLuv, 50.0, 40.0, 20.0)), kLuv, 50, 20, 10);
}

TEST(HLScaleChroma, EasedModesAndCurves)
{
    HLScaleChroma s;
    s.SetFactor(2);
    s.SetLimit(100);
    s.SetMode(1, true);
    EXPECT_DOUBLE_EQ(s.ChromaFactor(0, 0), 1);
    EXPECT_NEAR(s.ChromaFactor(100, 0), 1 + (1 - std::exp(-2.0)), 1e-12);
    EXPECT_NEAR(s.ChromaFactor(100, 0), 1.8647, 1e-4);
    EXPECT_DOUBLE_EQ(s.ChromaFactor(200, 0), s.ChromaFactor(100, 0));
    s.SetMode(2, true);
    EXPECT_NEAR(s.ChromaFactor(50, 0), 1 + (1 - std::exp(-0.5)), 1e-12);
    s.SetMode(3, true);
    EXPECT_NEAR(s.ChromaFactor(50, 0), 1 + 0.5 / 1.25, 1e-12);
    // A limit of 0 leaves the plain factor.
    s.SetLimit(0);
    EXPECT_DOUBLE_EQ(s.ChromaFactor(50, 0), 2);

    HLScaleChroma curve;
    curve.SetFactorCurve(HLVector(2, 0, 1.0, 2.0));
    EXPECT_DOUBLE_EQ(curve.ChromaFactor(10, 0), 1);
    EXPECT_DOUBLE_EQ(curve.ChromaFactor(10, 180), 1.5);
    EXPECT_DOUBLE_EQ(curve.ChromaFactor(10, 360), 2);
}

TEST(HLScaleChroma, ABLimit)
{
    HLScaleChroma s;
    s.SetFactor(1.5);
    // 180, 171, 162.45, ... and the last round lands on 130.
    ExpectColor(s.DoTrafo(HLVector(3, kLab, 50.0, 120.0, 0.0)), kLab, 50, 130, 0, 1e-9);
    s.SetMode(0, false);
    ExpectColor(s.DoTrafo(HLVector(3, kLab, 50.0, 120.0, 0.0)), kLab, 50, 180, 0, 1e-9);
    // Ten rounds at most: from a* 600 they stop above the limit.
    s.SetMode(0, true);
    s.SetFactor(5);
    EXPECT_NEAR(s.DoTrafo(HLVector(3, kLab, 50.0, 120.0, 0.0)).Get(1), 600 * std::pow(0.95, 10), 1e-9);
    // Shrinking never triggers the limit.
    s.SetFactor(0.5);
    ExpectColor(s.DoTrafo(HLVector(3, kLab, 50.0, 400.0, 0.0)), kLab, 50, 200, 0, 1e-9);
}

TEST(HLScaleChroma, Errors)
{
    HLScaleChroma s;
    EXPECT_EQ(Raised([&] { s.SetColorType(kXYZ); }).GetCode(), WrongDataType);
    EXPECT_EQ(s.GetDstType(0), kLab);
    s.SetMode(4, true);
    EXPECT_EQ(Raised([&] { s.ChromaFactor(10, 10); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { s.DoTrafo(HLVector(3, kLab, 50.0, 10.0, 10.0)); }).GetCode(), ArgErr);
    s.SetMode(-1, true);
    EXPECT_EQ(Raised([&] { s.ChromaFactor(10, 10); }).GetCode(), ArgErr);
}
