#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLColor/Separation/HLColorSeparationBase.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLColor/Separation/HLGamut.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLInvTestSupport.h"
#include "HLSeparationTestSupport.h"
#include "HLTestSupport.h"

namespace {

// CMYK to XYZ: every channel darkens the paper evenly, so that full ink reaches the given Y.
class AutoSepXYZPrinter : public HLColorTypeTrafo
{
public:
    AutoSepXYZPrinter(double x, double y, double z, double blackY) : x_(x), y_(y), z_(z), blackY_(blackY) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kXYZ; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double t = in.Sum() / 400;
        const double f = y_ > 0 ? 1 - t * (1 - blackY_ / y_) : 0;
        return HLVector(3, HLColorTypes::kXYZ, x_ * f, y_ * f, z_ * f);
    }

private:
    double x_, y_, z_, blackY_;
};

// The black-point search with one step's answer fixed.
class AutoSepFixedAuto : public HLAutoSeparation
{
public:
    HLVector AutoBlackPoint(const HLVector& bp) override
    {
        HLVector out(bp);
        out.Detach();
        for (int32_t i = 0; i < 3; ++i)
            out[i] -= 80.0 / 3;
        return out;
    }
};

class AutoSepIdentityRefine : public HLAutoSeparation
{
public:
    HLVector RefineBlackPoint(const HLVector& bp, const HLVector&) override { return bp; }
};

// Rates the separations in the order asked from a list of fixed answers.
class AutoSepFixedRates : public HLAutoSeparation
{
public:
    explicit AutoSepFixedRates(std::vector<double> rates) : rates_(std::move(rates)) {}
    double RateSeparation(HLTrafo* separation) override
    {
        EXPECT_NE(separation, nullptr);
        return rates_.at(calls_++);
    }
    int32_t calls_ = 0;

private:
    std::vector<double> rates_;
};

}  // namespace

TEST(HLAutoSeparation, ModeNamesAndTheirSearchOrder)
{
    struct Case {
        const char* text;
        int32_t mode;
    };
    const Case cases[] = {{"AutoProfile", 7},      {"AutoCMY", 3},         {"BalanceCMY", 2},
                          {"100 100 100 100 Auto Lock", 1}, {"auto", 9}, {"100 100 100 100", 9},
                          {"EqualCMY", 4},         {"Profile", 5},         {"AdobeBPC", 6},
                          {"Auto", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(HLBlackPointModeFromName(c.text, 9), c.mode) << c.text;
    EXPECT_STREQ(HLBlackPointModeName(9), "Auto");
    EXPECT_STREQ(HLBlackPointModeName(-1), "Auto");
    EXPECT_STREQ(HLBlackPointModeName(6), "AdobeBPC");
    EXPECT_STREQ(HLBlackPointModeName(7), "AutoProfile");
}

TEST(HLAutoSeparation, LockOnlyNormalises)
{
    HLAutoSeparation sep;
    HLVector bp = SepCMYK(100, 100, 90, 75);
    double total = 0;
    sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kLock, 0);
    EXPECT_DOUBLE_EQ(total, 365);
    EXPECT_DOUBLE_EQ(bp.Sum(), 365);
    EXPECT_DOUBLE_EQ(bp.Get(2), 90);

    bp = SepCMYK(100, 100, 90, 75);
    total = 300;
    sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kLock, 0);
    EXPECT_DOUBLE_EQ(total, 300);
    EXPECT_NEAR(bp.Get(0), 77.59, 0.005);
    EXPECT_NEAR(bp.Get(1), 77.59, 0.005);
    EXPECT_NEAR(bp.Get(2), 69.83, 0.005);
    EXPECT_DOUBLE_EQ(bp.Get(3), 75);
}

TEST(HLAutoSeparation, ProfileModesNeedAProfile)
{
    HLAutoSeparation sep;
    for (int32_t mode : {HLBlackPointModes::kProfile, HLBlackPointModes::kAdobeBPC}) {
        HLVector bp = SepCMYK(100, 100, 100, 100);
        double total = 400;
        const HLError e = Raised([&] { sep.AdjustBlackPoint(bp, &total, mode, 0); });
        EXPECT_EQ(e.GetCode(), ArgErr);
        EXPECT_EQ(e.GetLine(), 513);
        EXPECT_STREQ(e.GetFile(), "AutoSeparation");
    }
}

TEST(HLAutoSeparation, SavedInkComesOffTheTotalButNotBelow300)
{
    const double cases[][2] = {{400, 320}, {340, 300}, {300, 300}};
    for (const auto& c : cases) {
        AutoSepFixedAuto sep;
        HLVector bp = SepCMYK(100, 100, 100, 100);
        double total = c[0];
        sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kAutoProfile, 0);
        EXPECT_NEAR(total, c[1], 1e-9) << c[0];
        EXPECT_LE(bp.Sum(), total + 1e-9);
    }
}

TEST(HLAutoSeparation, AdjustWithoutCMYSharesTheInkEvenly)
{
    AutoSepIdentityRefine sep;
    HLVector bp = SepCMYK(0, 0, 0, 100);
    double total = 0;
    sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kEqualCMY, 50);
    EXPECT_DOUBLE_EQ(total, 350);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(bp.Get(i), 250.0 / 3, 1e-9);
    EXPECT_DOUBLE_EQ(bp.Get(3), 100);
}

TEST(HLAutoSeparation, PaperWhiteTransform)
{
    {
        HLAutoSeparation sep(new AutoSepXYZPrinter(76, 80, 66, 9), true, 0);
        EXPECT_EQ(sep.GetChain()->GetCount(), 1);
    }
    {
        HLAutoSeparation sep(new AutoSepXYZPrinter(76, 80, 66, 9), true, -100);
        ASSERT_EQ(sep.GetChain()->GetCount(), 2);
        auto* white = dynamic_cast<HLWhiteXYZTrafo*>(sep.GetChain()->Get(1));
        ASSERT_NE(white, nullptr);
        EXPECT_EQ(white->GetAdaptationMethod(), 0);
        const HLVector& src = white->GetSrcWhite();
        const HLVector& dst = white->GetDstWhite();
        EXPECT_NEAR(src.Get(0), 76, 1e-9);
        EXPECT_NEAR(src.Get(1), 80, 1e-9);
        EXPECT_NEAR(src.Get(2), 66, 1e-9);
        EXPECT_NEAR(dst.Get(0), 81.105, 1e-9);
        EXPECT_NEAR(dst.Get(1), 85, 1e-9);
        EXPECT_NEAR(dst.Get(2), 70.1225, 1e-9);
    }
    {
        HLAutoSeparation sep(new AutoSepXYZPrinter(76, 80, 66, 1), true, -100);
        ASSERT_EQ(sep.GetChain()->GetCount(), 2);
        auto* white = dynamic_cast<HLWhiteXYZTrafo*>(sep.GetChain()->Get(1));
        ASSERT_NE(white, nullptr);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(white->GetDstWhite().Get(i), white->GetSrcWhite().Get(i), 1e-9);
    }
    const HLError e = Raised([] { HLAutoSeparation sep(new AutoSepXYZPrinter(0, 0, 0, 0), true, -100); });
    EXPECT_EQ(e.GetCode(), ColorErr);
}

TEST(HLAutoSeparation, ChoiceBetweenAutoAndMaxK)
{
    InvTestPrinter printer(HLColorTypes::kCMYK);
    struct Case {
        const char* name;
        std::vector<double> rates;
        const char* result;
        int32_t calls;
    };
    const Case cases[] = {{"GCR", {}, "GCR", 0},         {"MaxK", {}, "MaxK", 0}, {"Auto", {0}, "Auto", 1},
                          {"Auto", {1, 1}, "Auto", 2},   {"Auto", {2, 1}, "MaxK", 2},
                          {"auto", {0}, "auto", 1},      {"AUTO", {2, 1}, "MaxK", 2}};
    for (const Case& c : cases) {
        AutoSepFixedRates sep(c.rates);
        sep.SetTrafo(&printer, false, 0);
        EXPECT_EQ(HLString(sep.ChooseSeparation(c.name, HLVector(), 0, 100, 300)), HLString(c.result)) << c.name;
        EXPECT_EQ(sep.calls_, c.calls) << c.name;
    }
    HLAutoSeparation plain(&printer, false, 0);
    EXPECT_EQ(plain.RateSeparation(nullptr), 0);
    EXPECT_FALSE(plain.IsBetter(nullptr, nullptr));
}

TEST(HLAutoSeparation, RateSeparationOnTheSyntheticModel)
{
    InvTestPrinter printer(HLColorTypes::kCMYK);
    HLAutoSeparation sep(&printer, false, 0);
    HLObjectPtr<HLTrafo> automatic(HLNewSeparation("Auto", HLVector(), 0, 100, 300), true);
    const double r = sep.RateSeparation(automatic.GetPtr());
    EXPECT_GE(r, 0);
    EXPECT_TRUE(std::isfinite(r));
}

TEST(HLAutoSeparation, AutoBlackPointOnTheSyntheticModelIsNeutralAndWithinTheTotal)
{
    InvTestPrinter printer(HLColorTypes::kCMYK);
    HLAutoSeparation sep(&printer, false, -100);
    sep.SetMinInkTotal(300);
    HLVector bp = SepCMYK(100, 100, 100, 100);
    double total = 400;
    sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kAuto, 0);
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, printer.DoTrafo(bp));
    EXPECT_LE(std::fabs(lab.Get(1)), 1) << bp.ToString().GetCString();
    EXPECT_LE(std::fabs(lab.Get(2)), 1) << bp.ToString().GetCString();
    EXPECT_LE(bp.Sum(), total + 1e-6);
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
}

TEST(HLAutoSeparation, AutoBlackPointOnThePrintedChartReachesItsDarkestNeutral)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLObjectPtr<HLTrafo> model(HLMakeSampleTrafo(cmyk, lab, 512, 0, nullptr), true);
    // The chart's darkest near-neutral patch.
    const HLVector darkest = HLColorConvert(HLColorTypes::kLab, model->DoTrafo(SepCMYK(100, 85, 85, 100)));
    HLAutoSeparation sep(model.GetPtr(), false, -100);
    sep.SetMinInkTotal(300);
    HLVector bp = SepCMYK(100, 100, 100, 100);
    double total = 400;
    sep.AdjustBlackPoint(bp, &total, HLBlackPointModes::kAuto, 0);
    const HLVector found = HLColorConvert(HLColorTypes::kLab, model->DoTrafo(bp));
    EXPECT_LE(std::fabs(found.Get(1)), 1);
    EXPECT_LE(std::fabs(found.Get(2)), 1);
    EXPECT_LE(found.Get(0), 25.85 + 1.5) << bp.ToString().GetCString();
    EXPECT_LE(bp.Sum(), total + 1e-6);
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
}

TEST(HLAutoSeparation, ProfilePaths)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    double largest = 0;
    const HLVector deviceBlack = printer->GetDeviceBlack(0, &largest);
    ASSERT_GT(largest, 0);

    // Profile: the profile's own black and largest total.
    {
        HLAutoSeparation sep;
        HLVector bp = SepCMYK(100, 100, 100, 100);
        double total = 400;
        sep.AdjustBlackPointForProfile(printer.Get(), bp, &total, HLBlackPointModes::kProfile, 0);
        HLVector expected = deviceBlack;
        double expectedTotal = largest;
        HLNormalizeBlackPoint(expected, expectedTotal, false);
        EXPECT_DOUBLE_EQ(total, expectedTotal);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(bp.Get(i), expected.Get(i));
    }
    // AdobeBPC: the detected black's device colour with the profile's largest total.
    {
        HLAutoSeparation sep;
        HLVector bp = SepCMYK(100, 100, 100, 100);
        double total = 400;
        sep.AdjustBlackPointForProfile(printer.Get(), bp, &total, HLBlackPointModes::kAdobeBPC, 0);
        HLVector lab, device;
        printer->DetectDestinationBlackPoint(lab, 1, &device, true);
        double expectedTotal = largest;
        HLNormalizeBlackPoint(device, expectedTotal, false);
        EXPECT_DOUBLE_EQ(total, expectedTotal);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(bp.Get(i), device.Get(i));
    }
    // AutoProfile: the total bounded by the profile's, then the search through its tables.
    {
        HLAutoSeparation sep;
        sep.SetMinInkTotal(250);
        HLVector bp = SepCMYK(100, 100, 100, 100);
        double total = 400;
        sep.AdjustBlackPointForProfile(printer.Get(), bp, &total, HLBlackPointModes::kAutoProfile, 0);
        EXPECT_LE(total, std::round(largest) + 1e-9);
        // The normalised total is rounded to whole percent.
        EXPECT_LE(bp.Sum(), total + 0.5);
        EXPECT_EQ(sep.GetChain()->GetCount(), 2);
        EXPECT_EQ(sep.GetChain()->GetSrcType(), kCMYK);
    }
    // Lock: normalised only.
    {
        HLAutoSeparation sep;
        HLVector bp = SepCMYK(100, 100, 90, 75);
        double total = 0;
        sep.AdjustBlackPointForProfile(printer.Get(), bp, &total, HLBlackPointModes::kLock, 0);
        EXPECT_DOUBLE_EQ(total, 365);
        EXPECT_DOUBLE_EQ(bp.Get(2), 90);
    }
    // An RGB profile and an RGB black: the total from the black's values, the black untouched.
    {
        HLObjectPtr<HLICCProfile> display = HLMakeMatrixFixture(HLICCSig("mntr"));
        HLAutoSeparation sep;
        HLVector bp(3, kRGB, 30, 30, 30);
        double total = 0;
        sep.AdjustBlackPointForProfile(display.Get(), bp, &total, HLBlackPointModes::kAuto, 0);
        EXPECT_NEAR(total, 264.71, 0.005);
        EXPECT_EQ(bp.Get(0), 30);
        EXPECT_EQ(bp.GetColorType(), kRGB);
    }
}

TEST(HLAutoSeparation, TransformPathTakesOverTheReference)
{
    InvTestPrinter* printer = new InvTestPrinter(HLColorTypes::kCMYK);
    HLAutoSeparation sep;
    sep.SetMinInkTotal(300);
    HLVector bp = SepCMYK(100, 100, 100, 100);
    double total = 400;
    sep.AdjustBlackPointForTrafo(printer, bp, &total, HLBlackPointModes::kAutoCMY, 0);
    EXPECT_EQ(sep.GetChain()->GetFirst(), printer);
    EXPECT_EQ(printer->GetRefCount(), 1);
    EXPECT_LE(bp.Sum(), total + 1e-6);
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, printer->DoTrafo(bp));
    EXPECT_LE(std::hypot(lab.Get(1), lab.Get(2)), 1.5);
}

TEST(HLAutoSeparation, SearchesLeaveWhatTheyCannotWorkOn)
{
    InvTestPrinter printer(HLColorTypes::kCMYK);
    HLAutoSeparation sep(&printer, false, 0);
    const HLVector gray(1, HLColorTypes::kGray, 40.0);
    for (const HLVector& v : {sep.LimitBlack(gray), sep.NeutralizeCMY(gray), sep.BalanceBlackPoint(gray, HLVector())})
        EXPECT_EQ(v, gray);
    // Without any CMY there is nothing to neutralise.
    const HLVector blackOnly = SepCMYK(0, 0, 0, 80);
    EXPECT_EQ(sep.NeutralizeCMY(blackOnly), blackOnly);
    printer.ResetCalls();
    EXPECT_EQ(sep.NeutralizeCMY(blackOnly), blackOnly);
    EXPECT_EQ(printer.GetCalls(), 0);
}

TEST(HLAutoSeparation, BalancedBlackKeepsTheMinimumInkAndIsNeutral)
{
    InvTestPrinter printer(HLColorTypes::kCMYK);
    HLAutoSeparation sep(&printer, false, 0);
    sep.SetMinInkTotal(320);
    // A strongly unbalanced, heavily inked black.
    const HLVector b = sep.RefineBlackPoint(SepCMYK(100, 40, 100, 90), HLVector());
    EXPECT_GE(b.Sum(), 320 - 1e-6);
    const HLVector lab = HLColorConvert(HLColorTypes::kLab, printer.DoTrafo(b));
    EXPECT_LE(std::hypot(lab.Get(1), lab.Get(2)), 1.5) << b.ToString().GetCString();
}

TEST(HLAutoSeparation, GreyLineEndsNeverCount)
{
    using namespace HLColorTypes;
    HLObjectPtr<HLTrafo> rgb(new HLDefaultColorTrafo(kRGB, kLab), true);
    HLGamut gamut;
    gamut.SetTrafo(rgb.GetPtr(), 5, 0);
    // Chromatic ends outside the gamut, with every point between them inside.
    const HLVector black(3, kLab, 1, 25, 0);
    const HLVector white(3, kLab, 99, -25, 0);
    gamut.SetSamples(gamut.GetSamples(), black, white);
    const HLVector centre(3, kLab, 50, 0, 0);
    HLVector boundary;
    ASSERT_GT(gamut.SignedDistance(black, centre, &boundary), 1);
    ASSERT_GT(gamut.SignedDistance(white, centre, &boundary), 1);
    HLAutoSeparation sep;
    EXPECT_EQ(sep.RateGamut(gamut, centre), 0);
    // Ends far out take the inner points out as well, and their boundary chroma counts.
    gamut.SetSamples(gamut.GetSamples(), HLVector(3, kLab, 1, 80, 0), HLVector(3, kLab, 99, -80, 0));
    EXPECT_GT(sep.RateGamut(gamut, centre), 1);
}
