#include "HLColor/Separation/HLGrayBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLCIETrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// A printer whose inks are not balanced: block dyes with unwanted absorptions on a neutral paper,
// chosen so that only the full three-colour black is neutral again; CMY(K) and an optional fifth
// ink (a light green absorber) to Lab.
class GBTestPrinter : public HLColorTypeTrafo
{
public:
    explicit GBTestPrinter(HLColorType device) : device_(device) {}
    HLColorType GetSrcType() const override { return device_; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        static const double kAbsorb[4][3] = {
            {0.88, 0.22, 0.08}, {0.12, 0.84, 0.30}, {0.03, 0.1795, 0.841}, {0.80, 0.80, 0.80}};
        static const double kFifth[3] = {0.05, 0.3, 0.1};
        double band[3] = {0.90, 0.90, 0.90};
        auto ink = [&](int32_t i) { return std::clamp(in.At(i), 0.0, 100.0) / 100; };
        for (int32_t i = 0; i < std::min<int32_t>(in.GetDim(), 4); ++i)
            for (int32_t b = 0; b < 3; ++b)
                band[b] *= 1 - kAbsorb[i][b] * ink(i);
        if (in.GetDim() > 4)
            for (int32_t b = 0; b < 3; ++b)
                band[b] *= 1 - kFifth[b] * ink(4);
        // Linear RGB reflectances to D50 XYZ.
        HLVector xyz(3, kXYZ, 100 * (0.4360747 * band[0] + 0.3850649 * band[1] + 0.1430804 * band[2]),
                     100 * (0.2225045 * band[0] + 0.7168786 * band[1] + 0.0606169 * band[2]),
                     100 * (0.0139322 * band[0] + 0.0971045 * band[1] + 0.7141733 * band[2]));
        return HLColorConvert(kLab, xyz);
    }

private:
    HLColorType device_;
};

// A model that gives one colour everywhere: paper and black cannot be told apart.
class GBFlatModel : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMY; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector&) override { return HLVector(3, kLab, 50, 0, 0); }
};

HLVector CMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

const HLColorType k5CLR = HLMakeColorTypeCode('5', 'C', 'L', 'R');

// A CMY grid of steps^3 patches (black 0), a few patches with black, and one with a fifth ink
// when the type has one, measured through the printer.
void GBChart(HLColorType type, int32_t steps, HLMatrix& device, HLMatrix& lab)
{
    const int32_t n = HLColorTypeChannels(type);
    std::vector<HLVector> patches;
    for (int32_t c = 0; c < steps; ++c)
        for (int32_t m = 0; m < steps; ++m)
            for (int32_t y = 0; y < steps; ++y) {
                HLVector v(n, type);
                v[0] = 100.0 * c / (steps - 1);
                v[1] = 100.0 * m / (steps - 1);
                v[2] = 100.0 * y / (steps - 1);
                patches.push_back(v);
            }
    if (n > 3)
        for (double k : {25.0, 50.0, 100.0}) {
            HLVector v(n, type);
            v[0] = v[1] = v[2] = 50;
            v[3] = k;
            patches.push_back(v);
        }
    if (n > 4) {
        HLVector v(n, type);
        v[4] = 100;
        patches.push_back(v);
    }
    GBTestPrinter printer(type);
    device = HLMatrix(n, static_cast<int32_t>(patches.size()), type);
    lab = HLMatrix(3, device.GetWidth(), kLab);
    for (int32_t j = 0; j < device.GetWidth(); ++j) {
        device.SetCol(j, patches[static_cast<size_t>(j)]);
        lab.SetCol(j, printer.DoTrafo(patches[static_cast<size_t>(j)]));
    }
}

double Chroma(const HLVector& lab)
{
    return std::hypot(lab.At(1), lab.At(2));
}

double AbDistance(const HLVector& a, const HLVector& b)
{
    return std::hypot(a.At(1) - b.At(1), a.At(2) - b.At(2));
}

HLVector ApplyCMY(const HLColorLinearization& set, double x, HLColorType type)
{
    HLVector d(HLColorTypeChannels(type), type);
    for (int32_t i = 0; i < 3; ++i)
        d[i] = 100 * set.GetCurve(i).Evaluate(x);
    return d;
}

}  // namespace

// ---- target curves

TEST(HLG7Curve, CorrectionsAndTargetsFollowTheNeutralPrintDensityFormula)
{
    EXPECT_NEAR(HLG7Curve::GrayCorrection(50), 24.32, 0.01);
    EXPECT_NEAR(HLG7Curve::BlackCorrection(50), 19.42, 0.01);
    for (double p : {0.0, 100.0}) {
        // The published constants carry seven digits.
        EXPECT_NEAR(HLG7Curve::GrayCorrection(p), 0, 1e-5) << p;
        EXPECT_NEAR(HLG7Curve::BlackCorrection(p), 0, 1e-5) << p;
    }
    HLG7Curve curve;
    const double cases[][2] = {{90, 2}, {100, 0.5}, {75, 10}, {85, 85}};
    for (const auto& c : cases) {
        EXPECT_NEAR(curve.GetGrayTarget(0, c[1], c[0]), c[0], 1e-9);
        EXPECT_NEAR(curve.GetGrayTarget(100, c[1], c[0]), c[1], 1e-5);
        EXPECT_NEAR(curve.GetBlackTarget(0, c[1], c[0]), c[0], 1e-9);
        EXPECT_NEAR(curve.GetBlackTarget(100, c[1], c[0]), c[1], 1e-5);
    }
    EXPECT_NEAR(curve.GetGrayTarget(50, 2, 90), 24.598, 0.001);
}

TEST(HLG7Curve, BalanceFollowsTheTableFromEveryThread)
{
    HLG7Curve curve;
    EXPECT_NEAR(curve.GetBalance(0), 0, 0.01);
    EXPECT_NEAR(curve.GetBalance(100), 100, 0.01);
    // The published G7 grey: 50 % cyan with about 40 % magenta and yellow.
    EXPECT_NEAR(curve.GetBalance(49.8), 39.89, 0.2);
    const HLVector cmy = curve.GetBalanceCMY(49.8);
    EXPECT_EQ(cmy.GetColorType(), kCMY);
    EXPECT_DOUBLE_EQ(cmy.At(0), 49.8);
    EXPECT_DOUBLE_EQ(cmy.At(1), cmy.At(2));

    std::vector<double> seen(4, -1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            HLG7Curve own;
            for (int32_t i = 0; i < 200; ++i)
                seen[t] = own.GetBalance(60);
        });
    for (std::thread& t : threads)
        t.join();
    for (double s : seen)
        EXPECT_DOUBLE_EQ(s, curve.GetBalance(60));
}

TEST(HLG7Curve, AimKeepsThePaperHueFadingWithTheTone)
{
    HLG7Curve curve;
    const HLVector paperLab(3, kLab, 95, 1.5, -4);
    const HLVector paper = HLColorConvert(kXYZ, paperLab);
    const HLVector solid = HLColorConvert(kXYZ, HLVector(3, kLab, 20, 3, 2));
    for (double p : {0.0, 30.0, 70.0}) {
        const double y = curve.GetGrayTarget(p, solid.At(1), paper.At(1));
        const HLVector aim = curve.MakeAimColor(y, p, solid, paper);
        EXPECT_EQ(aim.GetColorType(), kLab);
        EXPECT_NEAR(aim.At(0), 116 * std::cbrt(y / 100) - 16, 1e-9) << p;
        EXPECT_NEAR(aim.At(1), 1.5 * (100 - p) / 100, 1e-6) << p;
        EXPECT_NEAR(aim.At(2), -4 * (100 - p) / 100, 1e-6) << p;
    }
}

TEST(HLTR015Curve, TonesTargetsAndBalance)
{
    EXPECT_NEAR(HLTR015Curve::GrayTone(50), 74.321, 0.001);
    EXPECT_NEAR(HLTR015Curve::GrayTone(100), 100.000, 0.001);
    EXPECT_NEAR(HLTR015Curve::BlackTone(100), 100.000, 0.001);
    HLTR015Curve curve;
    EXPECT_NEAR(curve.GetBalance(50), 40, 1e-12);
    EXPECT_NEAR(curve.GetBalance(100), 100, 1e-12);
    for (double solid : {1.0, 3.5, 8.0})
        EXPECT_NEAR(curve.GetGrayTarget(100, solid, 88), solid, 1e-9) << solid;
    // The reference solid makes the whole curve Murray-Davies on the effective tone.
    const double paper = 90;
    for (double p = 0; p <= 100; p += 12.5) {
        const double md = paper * (1 - 0.01 * 0.956649 * HLTR015Curve::GrayTone(p));
        EXPECT_NEAR(curve.GetGrayTarget(p, 0.043351 * paper, paper), md, 1e-9) << p;
    }
    // A darker solid bends the shadows below the reference curve.
    EXPECT_LT(curve.GetGrayTarget(90, 0.01 * paper, paper), curve.GetGrayTarget(90, 0.043351 * paper, paper));
}

TEST(HLTR015Curve, AimMovesTheNeutralOntoThePaper)
{
    HLTR015Curve curve;
    const HLVector paper = HLColorConvert(kXYZ, HLVector(3, kLab, 94, 1, -5));
    const HLVector solid = HLColorConvert(kXYZ, HLVector(3, kLab, 22, 2, 1));
    const HLVector atPaper = curve.MakeAimColor(paper.At(1), 0, solid, paper);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(atPaper.At(i), paper.At(i), 1e-9) << i;
    const HLVector mid = curve.MakeAimColor(30, 50, solid, paper);
    EXPECT_EQ(mid.GetColorType(), kXYZ);
    EXPECT_DOUBLE_EQ(mid.At(1), 30);
    // A neutral D50 paper leaves the neutral as it is.
    const HLVector white(3, kXYZ, 96.42 * 0.9, 90, 82.49 * 0.9);
    const HLVector neutral = curve.MakeAimColor(30, 50, solid, white);
    EXPECT_NEAR(neutral.At(0), 96.42 * 0.3, 1e-9);
    EXPECT_NEAR(neutral.At(2), 82.49 * 0.3, 1e-9);
}

TEST(HLTR015LegacyCurve, TR015TargetsWithTheG7Aim)
{
    HLTR015LegacyCurve legacy;
    HLTR015Curve tr015;
    HLG7Curve g7;
    const HLVector paper = HLColorConvert(kXYZ, HLVector(3, kLab, 94, 1, -5));
    const HLVector solid = HLColorConvert(kXYZ, HLVector(3, kLab, 22, 2, 1));
    for (double p : {10.0, 50.0, 90.0}) {
        EXPECT_DOUBLE_EQ(legacy.GetGrayTarget(p, 4, 88), tr015.GetGrayTarget(p, 4, 88));
        EXPECT_DOUBLE_EQ(legacy.GetBlackTarget(p, 4, 88), tr015.GetBlackTarget(p, 4, 88));
        EXPECT_DOUBLE_EQ(legacy.GetBalance(p), tr015.GetBalance(p));
        EXPECT_EQ(legacy.MakeAimColor(40, p, solid, paper), g7.MakeAimColor(40, p, solid, paper));
    }
}

TEST(HLGrayBalanceCurveBase, DensityAndAims)
{
    HLG7Curve curve;
    EXPECT_DOUBLE_EQ(curve.GetDensity(0, 90), 4);
    EXPECT_DOUBLE_EQ(curve.GetDensity(0.009, 90), 4);
    EXPECT_NEAR(curve.GetDensity(0.0091, 90), std::log10(90 / 0.0091), 1e-12);
    EXPECT_NEAR(curve.GetDensity(9, 90), 1, 1e-12);

    const HLVector paper(3, kLab, 95, 1, -4);
    const HLVector solid(3, kLab, 20, 4, 3);
    // Below the blend start the aim carries the paper's hue, scaled by the tone.
    const HLVector light = curve.GetGrayAim(40, solid, paper, 0);
    EXPECT_NEAR(light.At(1), 0.6, 1e-6);
    EXPECT_NEAR(light.At(2), -2.4, 1e-6);
    for (double p : {80.0, 90.0, 97.0}) {
        EXPECT_EQ(curve.GetGrayAim(p, solid, paper, 0), curve.GetGrayAim(p, solid, paper, 75)) << p;
        EXPECT_EQ(curve.GetGrayAim(p, solid, paper, 99), curve.GetGrayAim(p, solid, paper, 95)) << p;
    }
    EXPECT_NE(curve.GetGrayAim(90, solid, paper, 75), curve.GetGrayAim(90, solid, paper, 95));
    const HLVector end = curve.GetGrayAim(100, solid, paper, 60);
    EXPECT_NEAR(end.At(1), 4, 1e-6);
    EXPECT_NEAR(end.At(2), 3, 1e-6);
    EXPECT_NEAR(end.At(0), 20, 1e-5);

    const HLVector blackSolid(3, kLab, 18, 0.5, 1);
    const HLVector k = HLColorConvert(kXYZ, blackSolid), w = HLColorConvert(kXYZ, paper);
    const HLVector aim = curve.GetBlackAim(50, blackSolid, paper);
    EXPECT_NEAR(aim.At(1), curve.GetBlackTarget(50, k.At(1), w.At(1)), 1e-9);
    const double t = (aim.At(1) - k.At(1)) / (w.At(1) - k.At(1));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(aim.At(i), k.At(i) + t * (w.At(i) - k.At(i)), 1e-9) << i;
}

// ---- grey-balance curves through a device transform

TEST(HLCalcGrayBalanceCurves, SetUpCurveTypesAndInkLimits)
{
    HLObjectPtr<HLTrafo> cmyk(new GBTestPrinter(kCMYK), true);
    HLCalcGrayBalanceCurves calc(cmyk.GetPtr(), false);
    EXPECT_EQ(calc.GetCurve(), nullptr);
    const char* names[] = {"HLG7Curve", "HLTR015LegacyCurve", "HLTR015Curve"};
    for (int32_t type = 0; type < 3; ++type) {
        calc.SetCurveType(type);
        EXPECT_STREQ(calc.GetCurve()->GetClassName(), names[type]);
    }
    HLGrayBalanceCurve* held = calc.GetCurve();
    ExpectError([&] { calc.SetCurveType(3); }, ArgErr, 1210, "ColorLinearization");
    EXPECT_EQ(calc.GetCurve(), held);

    calc.SetLimits(80, HLVector(2, 0, 80, 90));
    EXPECT_EQ(calc.GetInkLimits().GetDim(), 2);
    calc.CompleteInkLimits();
    EXPECT_EQ(calc.GetInkLimits(), CMYK(80, 90, 100, 100));
    EXPECT_EQ(calc.GetInkLimits().GetColorType(), kCMYK);
    EXPECT_DOUBLE_EQ(calc.GetGrayReductionStart(), 80);

    HLCalcGrayBalanceCurves additive(new GBTestPrinter(kRGB), true);
    additive.CompleteInkLimits();
    EXPECT_EQ(additive.GetInkLimits(), HLVector(3, kCMY, 100, 100, 100));
    EXPECT_EQ(additive.GetInkLimits().GetColorType(), kCMY);
}

TEST(HLCalcGrayBalanceCurves, NormalizeRange)
{
    HLCalcGrayBalanceCurves calc;
    struct Case {
        std::vector<double> in, out;
        double max;
    };
    const Case cases[] = {
        {{5}, {5}, 1},
        {{30, 10, 20}, {0, 0.45, 0.9}, 0.9},
        {{7, 7, 7}, {0, 0.5, 1}, 1},
        {{2, 4, 10}, {0, 25, 100}, 100},
    };
    for (const Case& c : cases) {
        HLVector v(static_cast<int32_t>(c.in.size()), 0, c.in.data());
        calc.NormalizeRange(v, c.max);
        ASSERT_EQ(v.GetDim(), static_cast<int32_t>(c.out.size()));
        for (int32_t i = 0; i < v.GetDim(); ++i)
            EXPECT_NEAR(v.At(i), c.out[static_cast<size_t>(i)], 1e-12) << i;
    }
}

TEST(HLCalcGrayBalanceCurves, MissingPartsRaiseAndANullSetDoesNothing)
{
    HLCalcGrayBalanceCurves empty;
    empty.Calculate(nullptr, 0);
    empty.CalculateTargetDensity(nullptr);
    HLColorLinearization set(kCMYK);
    ExpectError([&] { empty.Calculate(&set, 1); }, PtrInvalid, 1610, "ColorLinearization");
    ExpectError([&] { empty.CalculateTargetDensity(&set); }, PtrInvalid, 1710);
    HLCalcGrayBalanceCurves noCurve(new GBTestPrinter(kCMYK), true);
    ExpectError([&] { noCurve.Calculate(&set, 1); }, PtrInvalid, 1620);
    ExpectError([&] { noCurve.CalculateTargetDensity(&set); }, PtrInvalid, 1711);
    EXPECT_TRUE(set.IsIdentity(0));
}

class HLCalcGrayBalanceCurvesModel : public ::testing::Test
{
protected:
    HLCalcGrayBalanceCurvesModel() : printer_(new GBTestPrinter(kCMYK), true), calc_(printer_.GetPtr(), false) {}
    // Every curve from (0, 0) to (1, limit / 100).
    void ExpectEnds(const HLColorLinearization& set, const HLVector& limits)
    {
        for (int32_t i = 0; i < set.GetChannelCount(); ++i) {
            EXPECT_NEAR(set.GetCurve(i).Evaluate(0), 0, 1e-6) << i;
            EXPECT_NEAR(set.GetCurve(i).Evaluate(1), limits.At(i) / 100, 1e-3) << i;
        }
    }
    HLObjectPtr<HLTrafo> printer_;
    HLCalcGrayBalanceCurves calc_;
};

TEST_F(HLCalcGrayBalanceCurvesModel, MagentaAndYellowBalanceTheNominalCyan)
{
    calc_.SetCurveType(0);
    const HLVector limits = CMYK(90, 95, 100, 85);
    calc_.SetLimits(0, limits);
    HLColorLinearization set(kCMYK);
    calc_.Calculate(&set, HLCalcGrayBalanceCurves::kGrayMY);
    ASSERT_EQ(set.GetChannelCount(), 4);
    ExpectEnds(set, limits);
    for (double x : {0.1, 0.3, 0.5, 0.8}) {
        EXPECT_NEAR(set.GetCurve(0).Evaluate(x), 0.9 * x, 2e-3) << x;
        EXPECT_NEAR(set.GetCurve(3).Evaluate(x), 0.85 * x, 2e-3) << x;
    }
    // The printer's magenta is weak in its own band: the balance asks for more of it than of yellow.
    EXPECT_GT(std::fabs(set.GetCurve(1).Evaluate(0.5) - set.GetCurve(2).Evaluate(0.5)), 0.02);

    // The grey at nominal cyan 50 with the magenta and yellow found meets the aim's a* and b*.
    calc_.SetLimits(0, CMYK(100, 100, 100, 100));
    calc_.Calculate(&set, HLCalcGrayBalanceCurves::kGrayMY);
    const double g = HLG7Curve().GetBalance(50) / 100;
    const HLVector grey = CMYK(50, 100 * set.GetCurve(1).Evaluate(g), 100 * set.GetCurve(2).Evaluate(g), 0);
    const HLVector aim = calc_.GetAim(50, kLab, false);
    const double found = AbDistance(printer_->DoTrafo(grey), aim);
    EXPECT_LE(found, 1) << grey.ToString().GetCString();
    // The target's own balance does not suit this printer.
    EXPECT_LT(3 * found, AbDistance(printer_->DoTrafo(CMYK(50, 100 * g, 100 * g, 0)), aim));
}

TEST_F(HLCalcGrayBalanceCurvesModel, FlagsChooseTheModesAndZeroMeansAll)
{
    calc_.SetCurveType(2);
    HLColorLinearization all(kCMYK), zero(kCMYK), averaged(kCMYK);
    calc_.Calculate(&zero, 0);
    calc_.Calculate(&all, 15);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(zero.GetCurve(i).GetValues(), all.GetCurve(i).GetValues()) << i;
    ExpectEnds(all, CMYK(100, 100, 100, 100));
    // The black curve is searched: not the identity.
    EXPECT_GT(std::fabs(all.GetCurve(3).Evaluate(0.5) - 0.5), 0.02);
    // Mode 3 searches all three inks for the whole aim colour, lightness included.
    const double g = HLTR015Curve().GetBalance(50) / 100;
    const HLVector grey = CMYK(100 * all.GetCurve(0).Evaluate(0.5), 100 * all.GetCurve(1).Evaluate(g),
                               100 * all.GetCurve(2).Evaluate(g), 0);
    EXPECT_LE(printer_->DoTrafo(grey).Distance(calc_.GetAim(50, kLab, false)), 1) << grey.ToString().GetCString();

    calc_.Calculate(&averaged, HLCalcGrayBalanceCurves::kGrayCMYAveraged);
    EXPECT_EQ(averaged.GetCurve(1).GetValues(), averaged.GetCurve(2).GetValues());
    // Cyan runs over the nominal tones, magenta over their balance shares, through the same values.
    const HLTR015Curve target;
    for (double h : {20.0, 50.0, 75.0})
        EXPECT_NEAR(averaged.GetCurve(1).Evaluate(target.GetBalance(h) / 100), averaged.GetCurve(0).Evaluate(h / 100),
                    5e-3)
            << h;
}

TEST_F(HLCalcGrayBalanceCurvesModel, TargetDensityTables)
{
    calc_.SetCurveType(0);
    calc_.SetLimits(0, CMYK(50, 50, 50, 50));
    HLColorLinearization set(kCMYK);
    calc_.CalculateTargetDensity(&set);
    const double paperY = HLColorConvert(kXYZ, printer_->DoTrafo(CMYK(0, 0, 0, 0))).At(1);
    const double solidY = HLColorConvert(kXYZ, printer_->DoTrafo(CMYK(100, 100, 100, 0))).At(1);
    const double blackY = HLColorConvert(kXYZ, printer_->DoTrafo(CMYK(0, 0, 0, 100))).At(1);
    for (int32_t i = 0; i < 4; ++i) {
        const HLVector table = set.GetCurve(i).GetValues();
        ASSERT_EQ(table.GetDim(), 101) << i;
        EXPECT_DOUBLE_EQ(table.At(0), 0) << i;
        // The ink limits play no part: the tables end at the full solids' densities.
        EXPECT_NEAR(table.At(100), 0.1 * std::log10(paperY / (i == 3 ? blackY : solidY)), 1e-7) << i;
    }
    const double target50 = paperY - (50 + 24.3205) * (paperY - solidY) / 100;
    EXPECT_NEAR(set.GetCurve(0).GetValues().At(50), 0.1 * std::log10(paperY / target50), 1e-5);
}

TEST(HLCalcGrayBalanceCurves, ChannelCountsDecideTheBlackAndExtraCurves)
{
    HLCalcGrayBalanceCurves cmy(new GBTestPrinter(kCMY), true);
    cmy.SetCurveType(0);
    HLColorLinearization three(kCMY);
    cmy.Calculate(&three, 0);
    EXPECT_EQ(three.GetChannelCount(), 3);
    EXPECT_EQ(three.GetSrcType(), kCMY);

    HLCalcGrayBalanceCurves five(new GBTestPrinter(k5CLR), true);
    five.SetCurveType(0);
    HLColorLinearization set(k5CLR);
    set.GetCurve(4).SetGamma(2);
    five.Calculate(&set, HLCalcGrayBalanceCurves::kGrayMY);
    EXPECT_TRUE(set.GetCurve(4).IsGamma());
    five.Calculate(&set, HLCalcGrayBalanceCurves::kGrayMY | HLCalcGrayBalanceCurves::kExtraChannels);
    EXPECT_FALSE(set.GetCurve(4).IsGamma());
    EXPECT_EQ(set.GetCurve(4).GetForm(), 256);
}

// ---- grey balance from measurements

TEST(HLGrayBalance, ReferencePrimariesCompleteTheThreeColourData)
{
    HLMatrix device(3, 2, kCMY), lab(3, 2, kLab);
    device.SetCol(1, HLVector(3, kCMY, 99.9, 0, 0.2));
    lab.SetCol(1, HLVector(3, kLab, 55, -40, -50));
    HLGrayBalance::AddReferencePrimaries(device, lab);
    ASSERT_EQ(device.GetWidth(), 7);
    EXPECT_EQ(device.GetColorType(), kCMY);
    EXPECT_EQ(lab.GetColorType(), kLab);
    // The chart's own cyan (squared distance 0.05) stays; the other five are appended.
    EXPECT_EQ(lab.GetCol(1), HLVector(3, kLab, 55, -40, -50));
    EXPECT_EQ(device.GetCol(6), HLVector(3, kCMY, 100, 100, 0));
    EXPECT_EQ(lab.GetCol(6), HLVector(3, kLab, 25.88, 16.55, -46.76));

    // A cyan 0.4 away is too far (squared 0.16): the reference joins it, in the data's XYZ.
    HLMatrix far(3, 1, kCMY), xyz(3, 1, kXYZ);
    far.SetCol(0, HLVector(3, kCMY, 99.6, 0, 0));
    HLGrayBalance::AddReferencePrimaries(far, xyz);
    ASSERT_EQ(far.GetWidth(), 7);
    EXPECT_EQ(xyz.GetColorType(), kXYZ);
    const HLVector cyan = HLColorConvert(kLab, xyz.GetCol(1));
    EXPECT_NEAR(cyan.At(0), 57.72, 1e-6);
    EXPECT_NEAR(cyan.At(2), -49.55, 1e-6);
}

TEST(HLGrayBalance, OnlyThreeColourSamplesEnterTheModel)
{
    HLMatrix device, lab;
    GBChart(k5CLR, 3, device, lab);
    HLGrayBalance calc(device, lab);
    HLMatrix cmy, measured;
    calc.SelectCMYSamples(cmy, measured);
    EXPECT_EQ(cmy.GetColorType(), kCMY);
    EXPECT_EQ(cmy.GetHeight(), 3);
    EXPECT_EQ(cmy.GetWidth(), 27);
    EXPECT_EQ(measured.GetColorType(), kLab);
    GBTestPrinter printer(kCMY);
    for (int32_t j = 0; j < cmy.GetWidth(); ++j)
        EXPECT_LT(printer.DoTrafo(cmy.GetCol(j)).Distance(measured.GetCol(j)), 1e-9) << j;

    HLMatrix rgb(3, 2, kRGB), rgbLab(3, 2, kLab);
    HLGrayBalance additive(rgb, rgbLab);
    additive.SelectCMYSamples(cmy, measured);
    EXPECT_EQ(cmy.GetColorType(), kRGB);
    EXPECT_EQ(cmy.GetWidth(), 2);
}

TEST(HLGrayBalance, ModelColoursNeedAModelAndDistinctEnds)
{
    ExpectError([] { HLGrayBalance::PaperColor(nullptr); }, ArgErr, 2110, "ColorLinearization");
    ExpectError([] { HLGrayBalance::CMYBlackColor(nullptr); }, ArgErr, 2120);
    GBTestPrinter printer(kCMYK);
    EXPECT_EQ(HLGrayBalance::PaperColor(&printer), printer.DoTrafo(CMYK(0, 0, 0, 0)));
    EXPECT_EQ(HLGrayBalance::CMYBlackColor(&printer), printer.DoTrafo(CMYK(100, 100, 100, 0)));

    HLGrayBalance flat(new GBFlatModel, true);
    HLColorLinearization set(kCMY);
    ExpectError([&] { flat.Calculate(&set); }, ColorErr, 2310);
    flat.Calculate(nullptr);
}

TEST(HLGrayBalance, RefineGrayKeepsTheInkSumAndMeetsTheAimHue)
{
    GBTestPrinter printer(kCMY);
    const HLVector start(3, kCMY, 50, 50, 50);
    const HLVector aim(3, kLab, 50, 1, -1);
    const HLVector found = HLGrayBalance::RefineGray(aim, start, &printer);
    EXPECT_NEAR(found.Sum(), 150, 1e-6);
    EXPECT_LE(AbDistance(printer.DoTrafo(found), aim), 0.5) << found.ToString().GetCString();
}

TEST(HLGrayBalance, AModelInPlaceOfDataIsBalancedDirectly)
{
    HLObjectPtr<HLTrafo> printer(new GBTestPrinter(kCMY), true);
    HLGrayBalance calc(printer.GetPtr(), false);
    HLColorLinearization set;
    calc.Calculate(&set);
    EXPECT_EQ(set.GetSrcType(), kCMY);
    ASSERT_EQ(set.GetChannelCount(), 3);
    for (double x : {0.25, 0.5, 0.75}) {
        const HLVector d = ApplyCMY(set, x, kCMY);
        EXPECT_LT(Chroma(printer->DoTrafo(d)), 0.5) << x << " " << d.ToString().GetCString();
        // Each step keeps the ink sum of the nominal grey.
        EXPECT_NEAR(d.Sum(), 300 * x, 1.5) << x;
    }
}

class HLGrayBalanceChart : public ::testing::Test
{
protected:
    void SetUp() override { GBChart(kCMYK, 6, device_, lab_); }
    // The C, M and Y curves run from (0, 0) to (1, 1) and the ramp they give at 0.5 is near the
    // model's neutral axis, much nearer than the nominal grey.
    void ExpectBalanced(const HLColorLinearization& set)
    {
        GBTestPrinter printer(kCMYK);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(set.GetCurve(i).Evaluate(0), 0, 1e-6) << i;
            EXPECT_NEAR(set.GetCurve(i).Evaluate(1), 1, 1e-6) << i;
        }
        const double nominal = Chroma(printer.DoTrafo(CMYK(50, 50, 50, 0)));
        const double balanced = Chroma(printer.DoTrafo(ApplyCMY(set, 0.5, kCMYK)));
        EXPECT_LT(balanced, 1) << ApplyCMY(set, 0.5, kCMYK).ToString().GetCString();
        EXPECT_GT(nominal, 3 * balanced);
    }
    HLMatrix device_, lab_;
};

TEST_F(HLGrayBalanceChart, CMYCurvesTurnTheRampNeutralAndBlackKeepsItsCurve)
{
    HLGrayBalance calc(device_, lab_);
    HLColorLinearization set(kCMYK);
    set.GetCurve(3).SetGamma(1.5);
    calc.Calculate(&set);
    EXPECT_EQ(set.GetSrcType(), kCMYK);
    ExpectBalanced(set);
    EXPECT_TRUE(set.GetCurve(3).IsGamma());
}

TEST_F(HLGrayBalanceChart, OptimizeComposesOntoTheCurvesInTheSet)
{
    HLColorLinearization plain(kCMYK), fresh(kCMYK), existing(kCMYK);
    HLGrayBalance(device_, lab_).Calculate(&plain);
    // A new set's identity curves take the correction instead of losing it.
    HLOptimizeGrayBalance(device_, lab_).Calculate(&fresh);
    for (int32_t i = 0; i < 3; ++i)
        for (double x : {0.2, 0.5, 0.8})
            EXPECT_NEAR(fresh.GetCurve(i).Evaluate(x), plain.GetCurve(i).Evaluate(x), 1e-9) << i;
    ExpectBalanced(fresh);

    for (int32_t i = 0; i < 3; ++i)
        existing.GetCurve(i).SetGamma(1.2 + 0.2 * i);
    const HLColorLinearization before(existing);
    HLOptimizeGrayBalance(device_, lab_).Calculate(&existing);
    for (int32_t i = 0; i < 3; ++i)
        for (double x : {0.2, 0.5, 0.8})
            EXPECT_NEAR(existing.GetCurve(i).Evaluate(x),
                        before.GetCurve(i).Evaluate(plain.GetCurve(i).Evaluate(x)), 1e-4)
                << i << " " << x;
}

TEST_F(HLGrayBalanceChart, CIEGreyBalanceWithAndWithoutTheInverse)
{
    HLObjectPtr<HLTrafo> forward(HLGrayBalance(device_, lab_).MakeCMYModel(), true);
    double error[2];
    for (int32_t direct : {0, 1}) {
        HLCIEGrayBalance calc(device_, lab_, direct);
        HLColorLinearization set(kCMYK);
        calc.Calculate(&set);
        ExpectBalanced(set);
        error[direct] = 0;
        for (double x : {0.2, 0.4, 0.6, 0.8})
            error[direct] += Chroma(forward->DoTrafo(ApplyCMY(set, x, kCMY)));
    }
    // The inverse refines the colour-to-device answers through the device-to-colour model; the
    // direct model alone stays further from that model's neutral.
    EXPECT_LT(2 * error[0], error[1]);
}

TEST(HLCIEGrayBalance, RGBDataWalkFromBlackToPaper)
{
    // An RGB device as the complement of the CMY printer.
    std::vector<HLVector> patches;
    GBTestPrinter printer(kCMY);
    HLMatrix device(3, 125, kRGB), lab(3, 125, kLab);
    int32_t j = 0;
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t g = 0; g < 5; ++g)
            for (int32_t b = 0; b < 5; ++b, ++j) {
                const HLVector rgb(3, kRGB, 63.75 * r, 63.75 * g, 63.75 * b);
                device.SetCol(j, rgb);
                lab.SetCol(j, printer.DoTrafo(HLVector(3, kCMY, 100 - rgb.At(0) / 2.55, 100 - rgb.At(1) / 2.55,
                                                       100 - rgb.At(2) / 2.55)));
            }
    HLCIEGrayBalance calc(device, lab, 1);
    HLColorLinearization set(kRGB);
    calc.Calculate(&set);
    EXPECT_EQ(set.GetSrcType(), kRGB);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(set.GetCurve(i).Evaluate(0), 0, 1e-6);
        EXPECT_NEAR(set.GetCurve(i).Evaluate(1), 1, 1e-6);
        EXPECT_LT(set.GetCurve(i).Evaluate(0.05), 0.25) << i;
        EXPECT_GT(set.GetCurve(i).Evaluate(0.95), 0.75) << i;
        EXPECT_LT(set.GetCurve(i).Evaluate(0.3), set.GetCurve(i).Evaluate(0.7)) << i;
    }
}

TEST(HLCIEGrayBalance, ModelsThatCannotBeBuiltAndFlatData)
{
    HLMatrix empty;
    ExpectError([&] { HLCIEGrayBalance::ModelColor(empty, empty, CMYK(0, 0, 0, 0)); }, PtrInvalid, 2410,
                "ColorLinearization");
    HLMatrix device(3, 8, kCMY), lab(3, 8, kLab);
    for (int32_t j = 0; j < 8; ++j) {
        device.SetCol(j, HLVector(3, kCMY, 100.0 * (j & 1), 50.0 * (j & 2), 25.0 * (j & 4)));
        lab.SetCol(j, HLVector(3, kLab, 60, 0, 0));
    }
    HLCIEGrayBalance flat(device, lab, 1);
    HLColorLinearization set(kCMY);
    ExpectError([&] { flat.Calculate(&set); }, ColorErr, 2510);
}

TEST(HLGrayBalance, PrintedChartGreyBalance)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(cmyk, lab, 1, 0, nullptr), true);
    HLGrayBalance calc(cmyk, lab);
    HLColorLinearization set(kCMYK);
    calc.Calculate(&set);
    for (double x : {0.25, 0.5, 0.75}) {
        const HLVector balanced = HLColorConvert(kLab, model->DoTrafo(ApplyCMY(set, x, kCMYK)));
        const HLVector nominal = HLColorConvert(kLab, model->DoTrafo(CMYK(100 * x, 100 * x, 100 * x, 0)));
        EXPECT_LT(Chroma(balanced), Chroma(nominal)) << x << " " << balanced.ToString().GetCString();
    }

    HLCalcGrayBalanceCurves curves(model.GetPtr(), false);
    curves.SetCurveType(0);
    HLColorLinearization g7(kCMYK);
    curves.Calculate(&g7, HLCalcGrayBalanceCurves::kGrayMY);
    const double g = HLG7Curve().GetBalance(50) / 100;
    const HLVector grey = CMYK(50, 100 * g7.GetCurve(1).Evaluate(g), 100 * g7.GetCurve(2).Evaluate(g), 0);
    EXPECT_LE(AbDistance(HLColorConvert(kLab, model->DoTrafo(grey)), curves.GetAim(50, kLab, false)), 1);
}
