#include "HLColor/HLSpectra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "HLColor/HLColordTables.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

namespace {

constexpr double kSpectraTestD50[3] = {96.42, 100, 82.49};
// Derived bands that end in an exact half may be rounded either way in the published rows.
constexpr double kTableTolerance = 5e-6 + 1e-12;

void ExpectXYZNear(const HLVector& xyz, double x, double y, double z, double tolerance)
{
    ASSERT_EQ(xyz.GetDim(), 3);
    EXPECT_NEAR(xyz.At(0), x, tolerance);
    EXPECT_NEAR(xyz.At(1), y, tolerance);
    EXPECT_NEAR(xyz.At(2), z, tolerance);
}

HLVector Constant(HLColorType type, double value, int32_t n = kHLSpectralBands)
{
    HLVector v(n, type);
    v.Fill(value);
    return v;
}

// S0 + m1 S1 + m2 S2 normalised to Y = 100 under the weights.
HLVector Daylight(double m1, double m2, const HLMatrix& weights)
{
    HLVector s = HLDaylightS0() + m1 * HLDaylightS1() + m2 * HLDaylightS2();
    return HLNormalizeSpectrum(s, weights, 100);
}

void ExpectSpectraNear(const HLVector& a, const HLVector& b, double tolerance)
{
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << "band " << i;
}

// Planck's law on the 5 nm grid of colord's CIE 1931 tables, turned into CIE 1960 u, v.
void PlanckianUV(const HLColordTable& cmf, double kelvin, double& u, double& v)
{
    double xyz[3] = {0, 0, 0};
    for (size_t i = 0; i < cmf.rows[0].size(); ++i) {
        const double nm = cmf.firstNM + cmf.stepNM * static_cast<double>(i);
        const double m = 1.0 / (std::pow(nm, 5) * std::expm1(14387929.43 / (kelvin * nm)));
        for (int32_t r = 0; r < 3; ++r)
            xyz[r] += cmf.rows[r][i] * m;
    }
    const double d = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
    u = 4 * xyz[0] / d;
    v = 6 * xyz[1] / d;
}

}  // namespace

TEST(HLSpectraTest, WeightsGiveTheD50WhiteForTheirOwn5000KDaylight)
{
    ExpectXYZNear(HLDefaultSpectralWeights() * HLDaylight5000Spectrum(), kSpectraTestD50[0], kSpectraTestD50[1], kSpectraTestD50[2], 1e-9);
    const HLMatrix w10 = HLSpectralWeights10();
    ExpectXYZNear(w10 * HLIlluminantSpectrum(5000, w10), kSpectraTestD50[0], kSpectraTestD50[1], kSpectraTestD50[2], 1e-9);
    // Normalising again changes nothing: the Y row and the shape of every row are kept.
    EXPECT_TRUE(HLNormalizeWeightsToD50(w10).GetRow(1).MaxDistance(w10.GetRow(1)) < 1e-12);
    const HLMatrix w2 = HLDefaultSpectralWeights();
    EXPECT_EQ(w2.GetHeight(), 3);
    EXPECT_EQ(w2.GetWidth(), 36);
    EXPECT_EQ(w2.GetColorType(), HLColorTypes::kXYZ);
    EXPECT_NEAR(w2.Get(1, 18), 6.7938627, 1e-9);  // the stored Y row stays as it is
    EXPECT_TRUE(w2.SharesBlockWith(HLDefaultSpectralWeights()));
}

TEST(HLSpectraTest, IlluminantWhitesMatchTheCIEValues)
{
    // CIE 15 whites of D65 (6504 K) and A (Planckian 2856 K) under the 2-degree observer; the
    // engine's normalisation to D50 shifts them by a few hundredths at most.
    ExpectXYZNear(HLTemperatureToXYZ(6504), 95.047, 100, 108.883, 0.1);
    ExpectXYZNear(HLTemperatureToXYZ(2856), 109.850, 100, 35.585, 0.1);
    ExpectXYZNear(HLSpectrumToXYZ(HLEqualEnergySpectrum(), HLDefaultSpectralWeights()), 100, 100, 100, 0.3);
    // The 10-degree D65 white 94.811, 100, 107.304, moved as the normalisation moves the
    // 10-degree D50 white 96.720, 100, 81.427 onto the engine's D50.
    ExpectXYZNear(HLTemperatureToXYZ(6504, HLSpectralWeights10()), 94.811 * 96.42 / 96.720, 100,
                  107.304 * 82.49 / 81.427, 0.15);
}

TEST(HLSpectraTest, DaylightComponentsAreTheCIETable)
{
    const HLColordTable table = HLReadColordTable("ref/CIE-1986-daylight-SPD.cmf");
    ASSERT_EQ(table.rows.size(), 3u);
    const HLVector s[3] = {HLDaylightS0(), HLDaylightS1(), HLDaylightS2()};
    for (int32_t c = 0; c < 3; ++c) {
        ASSERT_EQ(s[c].GetDim(), 36);
        for (int32_t i = 0; i < 36; ++i)
            EXPECT_DOUBLE_EQ(s[c].At(i), table.At(c, 380 + 10 * i)) << "S" << c << " band " << i;
    }
    EXPECT_EQ(s[0].At(18), 100);
    EXPECT_EQ(s[1].At(18), 0);
    EXPECT_EQ(s[2].At(18), 0);
    const HLVector cct = HLDaylightCCTTable();
    ASSERT_EQ(cct.GetDim(), 61);
    EXPECT_EQ(HLDaylightM1Table().GetDim(), 61);
    EXPECT_EQ(HLDaylightM2Table().GetDim(), 61);
    for (int32_t i = 1; i < 61; ++i)
        EXPECT_LT(cct.At(i - 1), cct.At(i));
}

TEST(HLSpectraTest, IlluminantSpectrumChoosesDaylightOrBlackbody)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    ExpectSpectraNear(HLIlluminantSpectrum(6504, w), Daylight(-0.295, -0.689, w), 1e-12);
    ExpectSpectraNear(HLIlluminantSpectrum(6502, w), Daylight(-0.2955, -0.6885, w), 1e-12);
    ExpectSpectraNear(HLIlluminantSpectrum(4000, w), Daylight(-1.505, 2.827, w), 1e-12);
    ExpectSpectraNear(HLIlluminantSpectrum(25000, w), Daylight(2.907, 1.665, w), 1e-12);
    EXPECT_TRUE(HLIlluminantSpectrum(3999.9, w) == HLBlackbodySpectrum(3999.9, w));
    EXPECT_TRUE(HLIlluminantSpectrum(25000.1, w) == HLBlackbodySpectrum(25000.1, w));
    const HLVector d = HLIlluminantSpectrum(5000, w);
    EXPECT_EQ(d.GetColorType(), HLColorTypes::kEmis);
    EXPECT_NEAR(HLSpectrumToXYZ(d, w).At(1), 100, 1e-12);
    EXPECT_TRUE(d == HLDaylight5000Spectrum());
    EXPECT_TRUE(HLIlluminantSpectrum(6500, w) == HLDaylight6500Spectrum());
    EXPECT_TRUE(HLIlluminantSpectrum(2850, w) == HLBlackbody2850Spectrum());
    EXPECT_TRUE(HLTemperatureToXYZ(5000, w) == w * d);
}

TEST(HLSpectraTest, BlackbodyFollowsPlanck)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    for (double t : {0.0, -5.0}) {
        const HLVector zero = HLBlackbodySpectrum(t, w);
        ASSERT_EQ(zero.GetDim(), 36);
        EXPECT_EQ(zero.GetColorType(), HLColorTypes::kEmis);
        EXPECT_EQ(zero.AbsSum(), 0);
    }
    for (double t : {1000.0, 2850.0, 30000.0}) {
        const HLVector s = HLBlackbodySpectrum(t, w);
        EXPECT_NEAR(HLSpectrumToXYZ(s, w).At(1), 100, 1e-10);
        auto planck = [t](double nm) { return 1.0 / (std::pow(nm, 5) * std::expm1(14387929.43 / (t * nm))); };
        for (int32_t i = 0; i < 36; ++i)
            EXPECT_NEAR(s.At(i) / s.At(18), planck(380 + 10 * i) / planck(560), 1e-12 * s.At(i) / s.At(18));
    }
}

TEST(HLSpectraTest, NoUVAttenuatesTheShortBands)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    const HLVector full = HLIlluminantSpectrum(5000, w);
    const HLVector cut = HLIlluminantSpectrumNoUV(5000, w);
    EXPECT_EQ(cut.At(0), 0);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_NEAR(cut.At(i) / cut.At(18), (i * i * i / 125.0) * full.At(i) / full.At(18), 1e-12) << i;
    for (int32_t i = 5; i < 36; ++i)
        EXPECT_NEAR(cut.At(i) / cut.At(18), full.At(i) / full.At(18), 1e-12) << i;
    EXPECT_NEAR(HLSpectrumToXYZ(cut, w).At(1), 100, 1e-10);
}

TEST(HLSpectraTest, FluorescentIlluminantsFollowTheCIETables)
{
    // The published 10 nm rows of F2 and F11.
    const double f2[6] = {0.0128, 0.01827, 0.0618, 0.06782, 0.04185, 0.1243};
    const double f11Tail[3] = {0.04442, 0.0098, 0.00235};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(HLIlluminantFSpectrum(2).At(i), f2[i]);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(HLIlluminantFSpectrum(11).At(33 + i), f11Tail[i]);
    const double at560[12] = {0.14305, 0.16118, 0.16585, 0.16305, 0.1516, 0.1715,
                              0.1258,  0.1177,  0.12743, 0.04367, 0.03785, 0.03947};
    for (int32_t n = 1; n <= 12; ++n) {
        const HLVector f = HLIlluminantFSpectrum(n);
        ASSERT_EQ(f.GetDim(), 36);
        EXPECT_EQ(f.GetColorType(), HLColorTypes::kEmis);
        EXPECT_NEAR(f.At(18), at560[n - 1], kTableTolerance) << "F" << n;
        // Every band is the 5 nm CIE table averaged onto the 10 nm grid.
        const HLColordTable cie = HLReadColordTable("illuminant/CIE-F" + std::to_string(n) + ".sp");
        ASSERT_EQ(cie.rows.size(), 1u);
        EXPECT_NEAR(f.At(0), (2 * cie.At(0, 380) + cie.At(0, 385)) / 3, kTableTolerance) << "F" << n;
        for (int32_t i = 1; i < 36; ++i) {
            const double nm = 380 + 10 * i;
            const double band = (cie.At(0, nm - 5) + 2 * cie.At(0, nm) + cie.At(0, nm + 5)) / 4;
            EXPECT_NEAR(f.At(i), band, kTableTolerance) << "F" << n << " band " << i;
        }
    }
    for (int32_t n : {0, 13, -1})
        EXPECT_EQ(Raised([n] { HLIlluminantFSpectrum(n); }).GetCode(), ArgErr);
}

namespace {

double BandNM(int32_t band)
{
    return kHLSpectralFirstNM + kHLSpectralStepNM * band;
}

// The coefficients of the least-squares fit of a row by the three rows of a table, over the
// bands from `first` on.
std::vector<double> FitByRows(const double (*basis)[kHLSpectralBands], const double* row, int32_t first)
{
    double a[3][4] = {};
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j)
            for (int32_t b = first; b < kHLSpectralBands; ++b)
                a[i][j] += basis[i][b] * basis[j][b];
        for (int32_t b = first; b < kHLSpectralBands; ++b)
            a[i][3] += basis[i][b] * row[b];
    }
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t r = 0; r < 3; ++r)
            if (r != i) {
                const double f = a[r][i] / a[i][i];
                for (int32_t c = 0; c < 4; ++c)
                    a[r][c] -= f * a[i][c];
            }
    return {a[0][3] / a[0][0], a[1][3] / a[1][1], a[2][3] / a[2][2]};
}

}  // namespace

TEST(HLSpectraTest, BandAveragedObserversFollowTheCIETables)
{
    // Each band is the trapezoid average of the 5 nm function over its 10 nm, with nothing added
    // for the function outside the grid.
    struct Observer {
        const char* file;
        const double (*table)[kHLSpectralBands];
        double firstX;
        double x560;
    };
    const Observer observers[] = {
        {"cmf/CIE1931-2deg-XYZ.cmf", HLSpectralWeights2Table, 0.0014284, 0.594863},
        {"cmf/CIE1964-10deg-XYZ.cmf", HLSpectralWeights10Table, 0.00025390, 0.705083},
    };
    for (const Observer& o : observers) {
        SCOPED_TRACE(o.file);
        const HLColordTable cmf = HLReadColordTable(o.file);
        ASSERT_EQ(cmf.rows.size(), 3u);
        ASSERT_EQ(cmf.stepNM, 5);
        EXPECT_NEAR(o.table[0][0], o.firstX, 1e-6);
        EXPECT_NEAR(o.table[0][18], o.x560, 1e-6);
        for (size_t r = 0; r < 3; ++r) {
            double sum = 0, published = 0;
            for (int32_t b = 0; b < kHLSpectralBands; ++b) {
                const double nm = BandNM(b);
                const double average = (cmf.At(r, nm - 5) + 2 * cmf.At(r, nm) + cmf.At(r, nm + 5)) / 4;
                EXPECT_NEAR(o.table[r][b], average, 1e-9 * std::max(1.0, average)) << "row " << r << " band " << b;
                sum += o.table[r][b];
                published += cmf.At(r, nm);
            }
            // Against the sum of the published 10 nm table.
            EXPECT_NEAR(sum / published, 1, 1e-3) << "row " << r;
        }
    }
}

TEST(HLSpectraTest, ConeSensitivitiesPeakWhereTheConesDoAndSpanTheObservers)
{
    // Peak bands: long 570 nm, middle 540 nm, short 440 nm (2 degrees) and 450 nm (10 degrees).
    const double peaks[2][3] = {{570, 540, 440}, {570, 540, 450}};
    const double (*observers[2])[kHLSpectralBands] = {HLSpectralWeights2Table, HLSpectralWeights10Table};
    for (int32_t o = 0; o < 2; ++o) {
        for (int32_t r = 0; r < 3; ++r) {
            SCOPED_TRACE(testing::Message() << "observer " << o << " row " << r);
            const double* row = HLConeResponseTables[o][r];
            int32_t peak = 0;
            for (int32_t b = 0; b < kHLSpectralBands; ++b) {
                EXPECT_GE(row[b], 0);
                EXPECT_LE(row[b], 1);
                if (row[b] > row[peak])
                    peak = b;
            }
            EXPECT_EQ(BandNM(peak), peaks[o][r]);
            EXPECT_GT(row[peak], 0.99);
            // Cones and colour-matching functions are linear transforms of each other; the
            // 1931 observer's known short-wavelength errors leave the 2-degree S cone out.
            if (o == 0 && r == 2)
                continue;
            const std::vector<double> w = FitByRows(observers[o], row, 1);
            double worst = 0;
            for (int32_t b = 1; b < kHLSpectralBands; ++b) {
                const double fit = w[0] * observers[o][0][b] + w[1] * observers[o][1][b] + w[2] * observers[o][2][b];
                worst = std::max(worst, std::fabs(fit - row[b]));
            }
            EXPECT_LT(worst, 0.05);
        }
    }
}

TEST(HLSpectraTest, CorrelatedColourTemperature)
{
    const double d65 = HLCorrelatedColorTemperature(HLVector(3, HLColorTypes::kXYZ, 95.04, 100, 108.89));
    EXPECT_NEAR(d65, 6504, 5);
    EXPECT_NEAR(HLCorrelatedColorTemperature(HLMakeD50White()), 5003, 5);
    EXPECT_EQ(HLCorrelatedColorTemperature(HLVector(3, HLColorTypes::kXYZ, 0, 0, 0)), 0);
    EXPECT_EQ(HLCorrelatedColorTemperature(HLVector(3, HLColorTypes::kXYZ, -1, 100, 100)), 0);
    EXPECT_EQ(HLCorrelatedColorTemperature(HLVector(3, HLColorTypes::kXYZ, 100, 100, 0)), 0);
    // Below the 600 per megakelvin line there is no result.
    EXPECT_EQ(HLCorrelatedColorTemperature(HLTemperatureToXYZ(1500)), 0);
    EXPECT_EQ(Raised([] { HLCorrelatedColorTemperature(HLVector(2, 0, 1, 1)); }).GetCode(), IndexError);
}

TEST(HLSpectraTest, CorrelatedTemperatureOfThePlanckianLocus)
{
    // Planckian colours computed from colord's 5 nm observer find their own temperature back
    // through every isotemperature line, that of 325 per megakelvin included.
    const HLColordTable cmf = HLReadColordTable("cmf/CIE1931-2deg-XYZ.cmf");
    ASSERT_EQ(cmf.rows.size(), 3u);
    for (double mired = 2; mired <= 598; mired += 4) {
        const double kelvin = 1e6 / mired;
        double u, v;
        PlanckianUV(cmf, kelvin, u, v);
        // X, Y, Z of the chromaticity u, v with Y = 100.
        const HLVector xyz(3, HLColorTypes::kXYZ, 150 * u / v, 100, (200 - 50 * u - 500 * v) / v);
        EXPECT_NEAR(1e6 / HLCorrelatedColorTemperature(xyz), mired, 0.2) << kelvin << " K";
    }
}

TEST(HLSpectraTest, SpectralConversions)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    const HLVector white = HLDaylight5000Spectrum();
    ExpectXYZNear(HLReflectanceToXYZ(HLUnitReflectance(), white, w), kSpectraTestD50[0], kSpectraTestD50[1], kSpectraTestD50[2], 1e-9);
    ExpectXYZNear(HLTransmittanceToXYZ(HLUnitTransmittance(), white, w), kSpectraTestD50[0], kSpectraTestD50[1], kSpectraTestD50[2], 1e-9);
    EXPECT_EQ(HLReflectanceToXYZ(HLUnitReflectance(), white, w).GetColorType(), HLColorTypes::kXYZ);

    HLVector r = Constant(HLColorTypes::kRefl, 0.5);
    r[3] = 0.25;
    const HLVector e = HLReflectanceToEmission(r, white);
    EXPECT_EQ(e.GetColorType(), HLColorTypes::kEmis);
    EXPECT_DOUBLE_EQ(e.At(3), 0.25 * white.At(3));
    EXPECT_TRUE(HLReflectanceToXYZ(r, white, w).MaxDistance(HLSpectrumToXYZ(e, w)) < 1e-12);
    EXPECT_EQ(HLTransmittanceToEmission(r, white).GetColorType(), HLColorTypes::kEmis);

    HLVector darkWhite = white;
    darkWhite[7] = 0;
    const HLVector back = HLEmissionToReflectance(e, darkWhite);
    EXPECT_EQ(back.GetColorType(), HLColorTypes::kRefl);
    EXPECT_EQ(back.At(7), 1);
    EXPECT_DOUBLE_EQ(back.At(3), 0.25);
    const HLVector t = HLEmissionToTransmittance(e, darkWhite);
    EXPECT_EQ(t.GetColorType(), HLColorTypes::kTran);
    EXPECT_EQ(t.At(7), 1);

    HLVector edges = Constant(HLColorTypes::kRefl, 0.1);
    edges[0] = 0;
    edges[1] = 1e-10;
    edges[2] = 9.99e-11;
    const HLVector d = HLReflectanceToDensity(edges);
    EXPECT_EQ(d.GetColorType(), HLColorTypes::kDens);
    EXPECT_EQ(d.At(0), 10);
    EXPECT_DOUBLE_EQ(d.At(1), 10);
    EXPECT_EQ(d.At(2), 10);
    EXPECT_DOUBLE_EQ(d.At(5), 1);
    HLVector densities = Constant(HLColorTypes::kDens, 1);
    densities[0] = 10;
    densities[1] = 9.99;
    densities[2] = 11;
    const HLVector rr = HLDensityToReflectance(densities);
    EXPECT_EQ(rr.GetColorType(), HLColorTypes::kRefl);
    EXPECT_EQ(rr.At(0), 0);
    EXPECT_NEAR(rr.At(1), 1.0232929922807e-10, 1e-22);
    EXPECT_EQ(rr.At(2), 0);
    EXPECT_DOUBLE_EQ(rr.At(3), 0.1);

    const HLVector shortSpectrum = Constant(HLColorTypes::kRefl, 1, 35);
    for (auto call : std::vector<std::function<void()>>{
             [&] { HLReflectanceToXYZ(shortSpectrum, white, w); },
             [&] { HLSpectrumToXYZ(shortSpectrum, w); },
             [&] { HLReflectanceToEmission(shortSpectrum, white); },
             [&] { HLEmissionToReflectance(shortSpectrum, white); },
             [&] { HLNormalizeSpectrum(shortSpectrum, w, 100); }})
        EXPECT_EQ(Raised(call).GetCode(), DimMismatch);
}

TEST(HLSpectraTest, NormalizeScalesToTheAskedLuminance)
{
    const HLMatrix w = HLDefaultSpectralWeights();
    HLVector r = Constant(HLColorTypes::kRefl, 2);
    const HLVector n = HLNormalizeSpectrum(r, w, 50);
    EXPECT_EQ(n.GetColorType(), HLColorTypes::kRefl);
    EXPECT_NEAR(HLSpectrumToXYZ(n, w).At(1), 50, 1e-12);
    // A spectrum without luminance cannot be scaled: an error, not a spectrum of infinities.
    EXPECT_EQ(Raised([&] { HLNormalizeSpectrum(HLZeroEmission(), w, 100); }).GetCode(), DivZero);
}

TEST(HLSpectraTest, ConstantSpectra)
{
    struct Case
    {
        HLVector spectrum;
        HLColorType type;
        double value;
    };
    const Case cases[] = {{HLZeroEmission(), HLColorTypes::kEmis, 0},
                          {HLZeroReflectance(), HLColorTypes::kRefl, 0},
                          {HLUnitReflectance(), HLColorTypes::kRefl, 1},
                          {HLUnitTransmittance(), HLColorTypes::kTran, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.spectrum.GetDim(), 36);
        EXPECT_EQ(c.spectrum.GetColorType(), c.type);
        EXPECT_EQ(c.spectrum.Min(), c.value);
        EXPECT_EQ(c.spectrum.Max(), c.value);
    }
    // Copies handed out are the caller's own.
    HLVector mine = HLUnitReflectance();
    mine[0] = 5;
    EXPECT_EQ(HLUnitReflectance().At(0), 1);
}

TEST(HLSpectraTest, TablesBuildOnceUnderConcurrentFirstUse)
{
    std::vector<HLMatrix> seen(8);
    std::vector<std::thread> threads;
    for (size_t k = 0; k < seen.size(); ++k)
        threads.emplace_back([&seen, k] { seen[k] = HLSpectralWeights10(); });
    for (auto& t : threads)
        t.join();
    for (const HLMatrix& m : seen)
        EXPECT_TRUE(m.SharesBlockWith(seen[0]));
}
