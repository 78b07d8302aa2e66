#include "HLColor/HLCIETrafo.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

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

// ---- the CIE transform ----

#include <thread>

#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLDensity.h"
#include "HLColor/HLSpectra.h"

namespace {

using namespace HLColorTypes;

HLVector Spectrum(HLColorType type, double value)
{
    HLVector v(kHLSpectralBands, type);
    for (int32_t i = 0; i < kHLSpectralBands; ++i)
        v[i] = value + 0.01 * i;
    return v;
}

void ExpectSame(const HLVector& a, const HLVector& b, double tolerance)
{
    EXPECT_EQ(a.GetColorType(), b.GetColorType());
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.Get(i), b.Get(i), tolerance) << "channel " << i;
}

TEST(HLCIETrafoConvert, DefaultsAndClassName)
{
    HLCIETrafo t(kLab, kXYZ);
    ExpectColor(t.GetWhitePoint(), kXYZ, {96.42, 100, 82.49}, 1e-9);
    EXPECT_EQ(t.GetWhiteSpectrum().GetColorType(), kEmis);
    EXPECT_EQ(t.GetViewingConditions().GetDim(), 0);
    EXPECT_EQ(t.GetSrcType(), kLab);
    EXPECT_EQ(t.GetDstType(kRGB), kXYZ);
    EXPECT_EQ(t.GetSrcDim(), 3);
    EXPECT_STREQ(t.GetClassName(), "HLCIETrafo");
    EXPECT_NE(t.DynamicCast("HLCIETrafo"), nullptr);
    EXPECT_NE(t.DynamicCast("HLTrafo"), nullptr);
    EXPECT_EQ(t.DynamicCast("HLColorTypeTrafo"), nullptr);
    ExpectColor(t.ConvertTo(kXYZ, HLDaylight5000Spectrum()), kXYZ, {96.42, 100, 82.49}, 1e-9);
    ExpectColor(t.ConvertTo(kLab, HLDaylight5000Spectrum()), kLab, {100, 0, 0}, 1e-9);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 100, 0, 0)), kXYZ, {96.42, 100, 82.49}, 1e-9);
    t.SetDstType(0);
    EXPECT_EQ(t.GetDstType(kRGB), kRGB);
    EXPECT_EQ(Raised([&] { t.DoTrafo(HLVector(3, kLab, 50, 0, 0)); }).GetCode(), WrongDataType);
    t.SetSrcType(kCMYK);
    EXPECT_EQ(t.GetSrcDim(), 4);
}

TEST(HLCIETrafoConvert, Routes)
{
    HLCIETrafo t(0, 0);
    ExpectColor(t.ConvertTo(kLabX, HLVector(3, kLab, 50, 20, -30)), kLabX, {50, 20, -30, 0});
    ExpectColor(t.ConvertTo(kLab, HLVector(4, kLabX, 50, 20, -30, 77)), kLab, {50, 20, -30});
    // The same type, any type: an identical copy.
    for (HLColorType type : {kRGB, kCMYK, 0u, HLMakeColorTypeCode('z', 'z', 'z', 'z')}) {
        const HLVector v(3, type, 1, 2, 3);
        ExpectSame(t.ConvertTo(type, v), v, 0);
    }
    // Chains through several steps agree with the formulas.
    const HLVector xyz(3, kXYZ, 30, 25, 10);
    const HLVector white = t.GetWhitePoint();
    ExpectSame(t.ConvertTo(kLCh, xyz), HLLabToLCh(HLXYZToLab(xyz, white)), 1e-12);
    ExpectSame(t.ConvertTo(kJCh, t.ConvertTo(kLCh, xyz)), HLXYZToJCh(xyz, white, HLVector()), 1e-9);
    ExpectSame(t.ConvertTo(kJab, xyz), HLJChToJab(HLXYZToJCh(xyz, white, HLVector())), 1e-12);
    ExpectSame(t.ConvertTo(kLChu, xyz), HLLuvToLChu(HLXYZToLuv(xyz, white)), 1e-12);
    ExpectSame(t.ConvertTo(kXYZN, xyz), HLXYZToXYZN(xyz, white), 1e-12);
    ExpectSame(t.ConvertTo(kYuv, xyz), HLXYZToYuv(xyz), 1e-12);
    ExpectSame(t.ConvertTo(kDENS, xyz), HLXYZToDENS(xyz, white), 1e-12);
    ExpectColor(t.ConvertTo(kKelvin, xyz), kKelvin, {HLCorrelatedColorTemperature(xyz)}, 1e-9);
    for (HLColorType type : {kLab, kLCh, kLuv, kLChu, kLcs, kLcsh, kJCh, kJab, kYxy, kYuv, kXYZN})
        ExpectSame(t.ConvertTo(kXYZ, t.ConvertTo(type, xyz)), xyz, type == kJCh || type == kJab ? 0.05 : 1e-9);
    // kelv -> emis -> XYZ -> Lab.
    ExpectSame(t.ConvertTo(kLab, HLVector(1, kKelvin, 6500)),
               HLXYZToLab(HLTemperatureToXYZ(6500, t.GetWeights()), white), 1e-9);
    // Lcsh -> Lcs -> XYZ -> emis -> refl -> dens ends as spectral densities.
    EXPECT_EQ(t.ConvertTo(kDens, HLVector(3, kLcsh, 50, 20, 30)).GetDim(), kHLSpectralBands);
}

TEST(HLCIETrafoConvert, SpectralRoutes)
{
    HLCIETrafo t(0, 0);
    const HLVector refl = Spectrum(kRefl, 0.3);
    const HLVector tran = t.ConvertTo(kTran, refl);
    ExpectSame(t.ConvertTo(kRefl, tran), refl, 0);
    EXPECT_EQ(tran.GetColorType(), kTran);
    // Transmittance reaches status densities as the same values read as reflectance, and
    // emission through reflectance.
    ExpectSame(t.ConvertTo(kDENS, tran), HLReflectanceToDENS(refl), 0);
    ExpectSame(t.ConvertTo(kDENS, t.ConvertTo(kEmis, refl)), HLReflectanceToDENS(refl), 1e-12);
    ExpectSame(t.ConvertTo(kDens, refl), HLReflectanceToDensity(refl), 0);
    ExpectSame(t.ConvertTo(kXYZ, refl), HLReflectanceToXYZ(refl, t.GetWhiteSpectrum(), t.GetWeights()), 1e-12);
    // Lab -> XYZ -> emis -> refl comes back through the spectrum finder.
    const HLVector lab(3, kLab, 60, 20, -10);
    const HLVector spectrum = t.ConvertTo(kRefl, lab);
    EXPECT_EQ(spectrum.GetColorType(), kRefl);
    ExpectSame(t.ConvertTo(kLab, spectrum), lab, 0.01);
}

TEST(HLCIETrafoConvert, Refusals)
{
    HLCIETrafo t(0, 0);
    struct Case {
        HLVector in;
        HLColorType target;
        int32_t line;
    };
    const Case cases[] = {
        {HLVector(3, kXYZ, 30, 25, 10), kRGB, 2635},
        {HLVector(4, kDENS, 1, 1, 1, 1), kXYZ, 2699},
        {Spectrum(kEmis, 1), kRGB, 2580},
        {Spectrum(kRefl, 0.5), kRGB, 2556},
        {Spectrum(kTran, 0.5), kCMYK, 2604},
        {HLVector(1, kKelvin, 5000), kRGB, 2532},
        {HLVector(3, kRGB, 1, 2, 3), kXYZ, 2699},
        {HLVector(3, 0, 1, 2, 3), kXYZ, 2699},
        // Lab -> LCh -> Lab -> ... never reaches "DCS ".
        {HLVector(3, kLab, 50, 0, 0), kDeviceClass, 2635},
    };
    for (const Case& c : cases) {
        const HLError e = Raised([&] { t.ConvertTo(c.target, c.in); });
        EXPECT_EQ(e.GetCode(), WrongDataType);
        EXPECT_EQ(e.GetLine(), c.line);
        EXPECT_STREQ(e.GetFile(), "CIETrafo");
    }
    EXPECT_EQ(Raised([&] { t.ConvertTo(kXYZ, HLVector(2, kLab, 50, 0)); }).GetCode(), IndexError);
}

TEST(HLCIETrafoConvert, WhiteWeightsAndConditions)
{
    HLCIETrafo t(0, 0);
    const HLVector lcsBefore = t.ConvertTo(kLcs, HLVector(3, kXYZ, 30, 25, 10));
    const HLVector white = t.GetWhitePoint();
    const HLMatrix weights = t.GetWeights();

    HLMatrix narrow(3, 35, kXYZ);
    narrow.Fill(1);
    const HLError e = Raised([&] { t.SetWeights(narrow); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 2462);
    EXPECT_TRUE(MatrixEqual(t.GetWeights(), weights));
    EXPECT_TRUE(VectorEqual(t.GetWhitePoint(), white));
    EXPECT_EQ(Raised([&] { t.SetWhiteSpectrum(Spectrum(kRefl, 1), 100); }).GetLine(), 2428);
    EXPECT_EQ(Raised([&] { t.SetWhitePoint(HLVector(3, kLab, 100, 0, 0), false); }).GetLine(), 2443);
    EXPECT_TRUE(VectorEqual(t.GetWhitePoint(), white));

    // Ten-degree weights move the white point; the Lcs model keeps its white.
    t.SetWeights(HLSpectralWeights10());
    ExpectSame(t.GetWhitePoint(), HLSpectrumToXYZ(t.GetWhiteSpectrum(), HLSpectralWeights10()), 1e-12);
    ExpectSame(t.ConvertTo(kLcs, HLVector(3, kXYZ, 30, 25, 10)), lcsBefore, 0);

    // A white point reaches Lab and the Lcs model alike.
    t.SetWhitePoint(HLMakeD65White(), false);
    ExpectColor(t.ConvertTo(kLab, HLMakeD65White()), kLab, {100, 0, 0}, 1e-9);
    EXPECT_NEAR(t.ConvertTo(kLcs, HLMakeD65White()).Get(0), 100, 1e-9);
    t.SetWhitePoint(HLMakeD50White(), true);
    ExpectSame(HLSpectrumToXYZ(t.GetWhiteSpectrum(), t.GetWeights()), HLMakeD50White(), 0.01);

    t.SetWhiteSpectrum(HLDaylight6500Spectrum(), 50);
    EXPECT_NEAR(t.GetWhitePoint().Get(1), 50, 1e-9);
    EXPECT_NEAR(t.ConvertTo(kLcs, t.GetWhitePoint()).Get(0), 100, 1e-9);
    t.SetWhiteLuminance(80);
    EXPECT_NEAR(t.GetWhitePoint().Get(1), 80, 1e-9);

    HLVector conditions(5);
    conditions[0] = 4, conditions[1] = 20, conditions[2] = 0.9, conditions[3] = 0.59, conditions[4] = 0.95;
    t.SetViewingConditions(conditions);
    ExpectSame(t.GetViewingConditions(), conditions, 0);
    const HLVector xyz(3, kXYZ, 30, 25, 10);
    ExpectSame(t.ConvertTo(kJCh, xyz), HLXYZToJCh(xyz, t.GetWhitePoint(), conditions), 0);
}

TEST(HLCIETrafoConvert, DataSets)
{
    HLCIETrafo t(0, 0);
    const HLMatrix none = t.ConvertMatrix(kXYZ, HLMatrix(3, 0, kLab));
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetColorType(), kXYZ);
    HLMatrix lab(3, 3, kLab);
    for (int32_t c = 0; c < 3; ++c)
        lab.SetCol(c, HLVector(3, kLab, 20.0 + 30 * c, 10.0 * c, -5.0 * c));
    const HLMatrix lch = t.ConvertMatrix(kLCh, lab);
    EXPECT_EQ(lch.GetColorType(), kLCh);
    for (int32_t c = 0; c < 3; ++c)
        ExpectSame(lch.GetCol(c), t.ConvertTo(kLCh, lab.GetCol(c)), 0);
    const HLMatrix spectra = HLCIEConvertMatrix(kRefl, lab);
    EXPECT_EQ(spectra.GetHeight(), kHLSpectralBands);
    EXPECT_EQ(spectra.GetWidth(), 3);
    EXPECT_TRUE(MatrixEqual(HLCIEConvertMatrix(kLab, lab), lab));
    ExpectSame(HLCIEConvert(kXYZ, HLVector(3, kLab, 100, 0, 0)), HLMakeD50White(), 1e-9);
    EXPECT_EQ(&HLSharedCIETrafo(), &HLSharedCIETrafo());
}

// The Lcs model is built once even when several threads ask for it first.
TEST(HLCIETrafoConvert, LcsModelBuiltOnceAcrossThreads)
{
    HLCIETrafo t(0, 0);
    const HLVector expected = HLCIETrafo(0, 0).ConvertTo(kLcs, HLVector(3, kXYZ, 30, 25, 10));
    std::vector<std::thread> threads;
    std::vector<int32_t> same(8, 0);
    for (int32_t k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            same[static_cast<size_t>(k)] = VectorEqual(t.ConvertTo(kLcs, HLVector(3, kXYZ, 30, 25, 10)), expected);
        });
    for (std::thread& th : threads)
        th.join();
    for (int32_t s : same)
        EXPECT_EQ(s, 1);
}

}  // namespace
