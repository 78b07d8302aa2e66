/*
 * Checks how a StrandProfiler turns option texts, printer models and profiles into three results:
 * the ink maximum, the total ink and a separation object. A typical test sets a transform and
 * options, runs the calculation through the SeparationTest helpers, and then reads the results
 * together with the options the profiler wrote back, such as ".LastInkTotal". The later tests
 * build printer profiles and device links out of separations with known names and limits, so that
 * what the profiler reads back can be compared with what went in. The options belong to the
 * profiler and keep what a calculation writes into them, which is why many loops make a new
 * profiler for each case.
 */
#include <gtest/gtest.h>

#include "StrandProfilerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/Separation/HLAutoSeparation.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLCore/HLError.h"
#include "HLIO/HLScratchFolder.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

using namespace HLColorTypes;

// The values of an option text read as numbers.
HLVector SeparationTestNumbers(StrandProfiler& profiler, const char* key)
{
    // The option text may end in a word, as in "90 80 70 100 Profile"; callers check the dimension
    // afterwards, so a word that became a channel would show up there.
    HLVector v;
    v.FromString(profiler.GetOption(key, HLString(), false));
    return v;
}

// A wrong dimension ends only this helper, because ASSERT_EQ returns from the function it stands
// in. It keeps the loop from reading channels that do not exist, but the calling test goes on with
// its next line.
void SeparationTestExpectValues(const HLVector& v, std::initializer_list<double> expected, double tolerance)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size()));
    int32_t i = 0;
    for (double x : expected) {
        EXPECT_NEAR(v.Get(i), x, tolerance) << "channel " << i;
        ++i;
    }
}

using SeparationTestOptions = std::initializer_list<std::pair<const char*, const char*>>;

// The profiler on the printer (none for null) with the options set.
void SeparationTestPrepare(StrandProfiler& profiler, HLTrafo* printer, SeparationTestOptions options)
{
    // The profiler gets a plain pointer. The tests hold the transform in an HLObjectPtr declared
    // ahead of the profiler, so it is destroyed after it.
    profiler.SetTrafo(printer);
    for (const auto& [key, value] : options)
        profiler.SetOption(key, value);
}

// The set-up with the default mode and no channel order; the total it resolved comes back.
double SeparationTestSetup(StrandProfiler& profiler, HLVector& inkMax)
{
    // Starting from 0 shows that the total comes out of the call: a profiler without InkTotal
    // still reports 400, as the ink maximum test expects.
    double total = 0;
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    return total;
}

// Callers own the returned separation and wrap it in an HLObjectPtr at once. It can be null, for
// example for a gray printer, so a test has to check it before using it.
HLColorSeparationBase* SeparationTestMake(StrandProfiler& profiler, HLVector& inkMax, double& total)
{
    // The total is set again on each call, so a test that reuses one variable for several
    // calculations does not carry the last result into the next one.
    total = 400.0;
    return profiler.MakeSeparation(inkMax, total, 0, nullptr);
}

}  // namespace

// Each text for BlackGeneration must give the right class and exponent, and the other black and
// ink options must reach the object unchanged.
TEST(StrandProfilerSeparation, BlackGenerationNamesBuildTheirKind)
{
    struct Case
    {
        const char* value;
        bool smooth;
        double exponent;
    };
    // An empty text acts as "GCR", exponent 2. Names match in any case, as "gcr2" and "ucrsmooth"
    // show. A plain number is the exponent itself, and a minus sign selects the smooth kind:
    // "-2.5" gives a smooth separation with 2.5. An unknown name still builds a separation, with
    // exponent 0, instead of giving null.
    const Case cases[] = {
        {"", false, 2},           {"gcr2", false, 1.5},       {"-2.5", true, 2.5},   {"UCR", false, 3},
        {"GCR", false, 2},        {"GCRMax", false, 1},       {"ucrsmooth", true, 3}, {"GCRSmooth", true, 2},
        {"GCR2Smooth", true, 1.5}, {"GCRMaxSmooth", true, 1}, {"2.25", false, 2.25},  {"Unknown", false, 0},
    };
    for (const Case& c : cases) {
        StrandProfiler profiler;
        profiler.SetOption("BlackGeneration", c.value);
        profiler.SetOption("BlackStart", "12");
        profiler.SetOption("BlackWidth", "80");
        profiler.SetOption("InkTotal", "330");
        HLVector inkMax;
        double total = 0;
        // The total goes in as 400 and must come back as the 330 of InkTotal, which the last check
        // of the loop looks at.
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        ASSERT_TRUE(separation.IsValid()) << c.value;
        // Both kinds pass this cast, so the exponent, start and width can be read the same way;
        // the next cast tells the smooth ones from the plain ones.
        auto* gcr = dynamic_cast<HLGCRSeparation*>(separation.GetPtr());
        ASSERT_NE(gcr, nullptr) << c.value;
        EXPECT_EQ(dynamic_cast<HLSmoothSeparation*>(gcr) != nullptr, c.smooth) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetExponent(), c.exponent) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetBlackStart(), 12) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetBlackWidth(), 80) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetInkTotal(), 330) << c.value;
        EXPECT_DOUBLE_EQ(total, 330) << c.value;
    }
}

// One profiler serves all four names, so a changed option must take effect on the next
// calculation. "mink" in small letters checks that case does not matter here either.
TEST(StrandProfilerSeparation, FactoryNamesBuildTheFactorySeparations)
{
    StrandProfiler profiler;
    HLVector inkMax;
    double total = 0;
    profiler.SetOption("BlackGeneration", "mink");
    HLObjectPtr<HLColorSeparationBase> minK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMinKSeparation*>(minK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "MuchK");
    HLObjectPtr<HLColorSeparationBase> muchK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMuchKSeparation*>(muchK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "MaxK");
    HLObjectPtr<HLColorSeparationBase> maxK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMaxKSeparation*>(maxK.GetPtr()), nullptr);
    // A dynamic_cast also succeeds for a derived class, so the check above alone would not rule
    // out that "MaxK" built an HLMuchKSeparation.
    EXPECT_EQ(dynamic_cast<HLMuchKSeparation*>(maxK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "LinK");
    HLObjectPtr<HLColorSeparationBase> linK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLLinearKSeparation*>(linK.GetPtr()), nullptr);
    // The defaults a calculation used are in the options afterwards.
    StrandProfiler fresh;
    // No option is set on this profiler, so the texts read below can only come from the
    // calculation. The total of 400 is the sum of the four default maxima of 100.
    HLObjectPtr<HLColorSeparationBase> standard(SeparationTestMake(fresh, inkMax, total), true);
    EXPECT_EQ(fresh.GetOption("BlackGeneration", "", false), "GCR");
    EXPECT_EQ(fresh.GetOption("InkMax", "", false), "100 100 100 100");
    EXPECT_EQ(fresh.GetOption("InkTotal", "", false), "400");
}

// Ink maxima are held within 0 to 100 first, then fitted to the total, and finally written to the
// report options.
TEST(StrandProfilerSeparation, InkMaximumIsClampedScaledAndReported)
{
    StrandProfiler profiler;
    profiler.SetOption("InkMax", "120 -5 100 100 Lock");
    HLVector inkMax;
    double total = 0;
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    // 120 becomes 100 and -5 becomes 0. The inks then add up to 300, yet the total stays at 400:
    // it is not pulled down to the sum of the maxima.
    SeparationTestExpectValues(inkMax, {100, 0, 100, 100}, 1e-9);
    EXPECT_EQ(inkMax.GetColorType(), kCMYK);
    EXPECT_DOUBLE_EQ(total, 400);

    // Over the total the CMY part gives way, black stays.
    profiler.SetOption("InkMax", "100 100 100 100 Lock");
    profiler.SetOption("InkTotal", "300");
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    // Black keeps 100 of the 300, which leaves 200 for three equal CMY inks, 66.67 each.
    SeparationTestExpectValues(inkMax, {200.0 / 3, 200.0 / 3, 200.0 / 3, 100}, 1e-9);
    EXPECT_DOUBLE_EQ(total, 300);
    // The report texts are compared letter by letter: two decimals for the black point, one for
    // the totals, and a blank after each number, the last one included.
    EXPECT_EQ(profiler.GetOption(".LastBlackPoint", "", false), "66.67 66.67 66.67 100.00 ");
    EXPECT_EQ(profiler.GetOption(".LastBlackTAC", "", false), "300.0 ");
    EXPECT_EQ(profiler.GetOption(".LastInkTotal", "", false), "300.0 ");
    // Without a model there is no colour of the black point.
    EXPECT_EQ(profiler.GetOptions().GetString(".LastBlackPointLab", "x"), "");
}

// The same printer and the same four maxima run twice; only the word "Lock" differs. With it the
// black point is kept as given, without it the analysis replaces it.
TEST(StrandProfilerSeparation, LockedInkMaximumSkipsTheAutomaticBlackPoint)
{
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    StrandProfiler locked;
    SeparationTestPrepare(locked, printer.GetPtr(), {{"InkMax", "100 100 100 100 Lock"}, {"InkTotal", "Auto"}});
    HLVector inkMax;
    double total = SeparationTestSetup(locked, inkMax);
    SeparationTestExpectValues(inkMax, {100, 100, 100, 100}, 1e-9);
    EXPECT_DOUBLE_EQ(total, 400);
    const HLVector lab = SeparationTestNumbers(locked, ".LastBlackPointLab");
    // The expected colour comes from sending full ink through the printer itself, so the test does
    // not depend on fixed Lab numbers. The tolerance of 0.051 is just over half a step of a text
    // with one decimal.
    const HLVector expected = HLColorConvert(kLab, printer->DoTrafo(HLVector(4, kCMYK, 100, 100, 100, 100)));
    SeparationTestExpectValues(lab, {expected.At(0), expected.At(1), expected.At(2)}, 0.051);

    // The same text without the word lets the analysis find its own black point.
    StrandProfiler automatic;
    SeparationTestPrepare(automatic, printer.GetPtr(), {{"InkMax", "100 100 100 100"}, {"InkTotal", "Auto"}});
    total = SeparationTestSetup(automatic, inkMax);
    // A sum below 399 proves that the 400 of the option text was not simply taken over; the lower
    // bound rules out a black point that lost most of its ink.
    EXPECT_LT(inkMax.Sum(), 399);
    EXPECT_GT(inkMax.Sum(), 200);
    EXPECT_LE(inkMax.Sum(), total + 1e-9);
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
    // The analysis leaves the settings it used in the options. The minimum of 300 is also the
    // lower bound checked for the total above.
    EXPECT_EQ(automatic.GetOption("InkTotalMinimum", "", false), "300");
    EXPECT_EQ(automatic.GetOption("AdjustInkTotal", "", false), "0");
}

TEST(StrandProfilerSeparation, LockedInkTotalIsKept)
{
    // The adjustment makes the analysis end 30 below the total it was given.
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    struct Case
    {
        // The word "Lock" after the number is what the pairs of cases differ in.
        const char* text;
        const char* adjust;
        double total;
        double blackSum;  // 0: less than the total, what the analysis saves
    };
    // Without the adjustment the analysis saves ink on its own, down to 300, but not below a
    // locked total: the black point is balanced at it, so the tables hold the total.
    for (const Case& c : {Case{"320 Lock", "-30", 320, 290}, Case{"320", "-30", 290, 290},
                          Case{"380 Lock", "0", 380, 380}, Case{"380", "0", 0, 0}}) {
        // With an adjustment of -30, both 320 cases get a black point of 290. Locked, the total
        // stays 320; unlocked, it follows the black point down to 290. With an adjustment of 0,
        // the locked 380 holds both values at 380, while the unlocked one lets the analysis go
        // lower, to a sum the test only brackets.
        StrandProfiler profiler;
        SeparationTestPrepare(profiler, printer.GetPtr(),
                              {{"InkMax", "Auto"}, {"InkTotal", c.text}, {"AdjustInkTotal", c.adjust}});
        HLVector inkMax;
        const double total = SeparationTestSetup(profiler, inkMax);
        if (c.blackSum > 0) {
            EXPECT_NEAR(total, c.total, 1e-9) << c.text;
            EXPECT_NEAR(SeparationTestNumbers(profiler, ".LastInkTotal").At(0), c.total, 1e-9) << c.text;
            EXPECT_NEAR(inkMax.Sum(), c.blackSum, 1e-6) << c.text;
        } else {
            // The bound of 370 lies clearly below the 380 asked for, so the analysis must really
            // have saved ink. The total is then expected to follow that sum.
            EXPECT_LT(inkMax.Sum(), 370) << c.text;
            EXPECT_GE(inkMax.Sum(), 300) << c.text;
            EXPECT_NEAR(total, inkMax.Sum(), 0.5) << c.text;
        }
    }
}

TEST(StrandProfilerSeparation, MinimumOutputValuesTakeTheirShareOfTheTotal)
{
    // Blue raised to 10 % adds 10 to the black point's sum: CMY gives way by that much.
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    struct Case
    {
        const char* mode;
        std::initializer_list<double> expected;
    };
    // In mode "0" the third channel counts as 10 instead of 0, so the sum is 100 + 100 + 10 + 100
    // = 310. The 10 too many are shared by the first two channels, which end at 95. In mode "16"
    // nothing is set aside, and 100 + 100 + 0 + 100 fits the 300 exactly.
    for (const Case& c : {Case{"0", {95, 95, 0, 100}}, Case{"16", {100, 100, 0, 100}}}) {
        StrandProfiler profiler;
        SeparationTestPrepare(profiler, printer.GetPtr(),
                              {{"InkMax", "100 100 0 100 Lock"},
                               {"InkTotal", "300"},
                               {"ClipMinOutValues", "0.1"},
                               {"ClipOutValuesMode", c.mode}});
        HLVector inkMax;
        EXPECT_DOUBLE_EQ(SeparationTestSetup(profiler, inkMax), 300) << c.mode;
        SeparationTestExpectValues(inkMax, c.expected, 1e-9);
        // The reported sum is 300 in both modes. In mode "0" the returned maxima add up to only
        // 290, so the report includes the 10 of the raised channel.
        EXPECT_EQ(profiler.GetOption(".LastBlackTAC", "", false), "300.0 ") << c.mode;
    }
}

// For printers that are not CMYK the same call gives other results: an RGB printer reads InkMax as
// its black colour, and a gray printer gives no separation at all.
TEST(StrandProfilerSeparation, RGBAndGrayPrinters)
{
    HLObjectPtr<HLTrafo> rgb(new HLDefaultColorTrafo(kRGB, kLab), true);
    StrandProfiler profiler;
    profiler.SetTrafo(rgb.GetPtr());
    profiler.SetOption("InkMax", "80 60 40");
    HLVector inkMax;
    double total = 0;
    HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_EQ(inkMax.GetColorType(), kRGB);
    // RGB values run to 255 and are the reverse of ink: 80 + 60 + 40 = 180 is 70.6 % of one
    // channel, so 300 - 70.6 leaves a total of about 229.4.
    EXPECT_NEAR(total, 300 - 180.0 / 255 * 100, 1e-9);
    auto* rgbSeparation = dynamic_cast<HLRGBSeparation*>(separation.GetPtr());
    ASSERT_NE(rgbSeparation, nullptr);
    SeparationTestExpectValues(rgbSeparation->GetColor(), {80, 60, 40}, 1e-9);
    // An RGB black with a channel at 0 gives no separation.
    profiler.SetOption("InkMax", "0 100 50");
    HLObjectPtr<HLColorSeparationBase> none(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_FALSE(none.IsValid());

    HLObjectPtr<HLTrafo> gray(new HLDefaultColorTrafo(kGray, kLab), true);
    StrandProfiler grayProfiler;
    grayProfiler.SetTrafo(gray.GetPtr());
    grayProfiler.SetOption("InkTotal", "50");
    HLObjectPtr<HLColorSeparationBase> graySeparation(SeparationTestMake(grayProfiler, inkMax, total), true);
    // Null is the expected answer here, not a failure: the ink maximum and the total are still
    // filled in. InkTotal 50 becomes the single channel's maximum.
    EXPECT_FALSE(graySeparation.IsValid());
    EXPECT_EQ(inkMax.GetColorType(), kGray);
    SeparationTestExpectValues(inkMax, {50}, 1e-9);
    EXPECT_DOUBLE_EQ(total, 50);
}

// A black maximum of 0 gives a separation only if the printer is known and has its black in the
// fourth channel. In other tests a profiler without a printer does build one, so it is the 0 that
// makes the printer matter.
TEST(StrandProfilerSeparation, NoBlackNeedsTheBlackInTheFourthChannel)
{
    HLObjectPtr<HLTrafo> standard(new HLDefaultColorTrafo(kCMYK, kLab), true);
    HLObjectPtr<HLTrafo> blackFirst(new StrandBlackFirstPrinter(), true);
    struct Case
    {
        HLTrafo* printer;
        bool built;
    };
    for (const Case& c : {Case{standard.GetPtr(), true}, Case{blackFirst.GetPtr(), false}, Case{nullptr, false}}) {
        StrandProfiler profiler;
        profiler.SetTrafo(c.printer);
        profiler.SetOption("InkMax", "100 100 100 0 Lock");
        HLVector inkMax;
        double total = 0;
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        EXPECT_EQ(separation.IsValid(), c.built);
        // Only the standard printer gets this far; in the other two cases the pointer is null and
        // must not be used.
        if (separation.IsValid()) {
            // Without black ink CMY stays the whole grey.
            const HLVector cmyk = separation->CMYToCMYK(HLVector(3, kCMY, 50, 50, 50));
            EXPECT_NEAR(cmyk.At(3), 0, 1e-9);
        }
    }
}

// The right choice depends on the printer model, so the test asks the analysis itself and expects
// the profiler to have built the same kind.
TEST(StrandProfilerSeparation, AutomaticBlackGenerationFollowsTheAnalysis)
{
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    StrandProfiler profiler;
    SeparationTestPrepare(profiler, printer.GetPtr(),
                          {{"BlackGeneration", "Auto"}, {"InkMax", "Auto"}, {"InkTotal", "Auto"}});
    HLVector inkMax;
    double total = 0;
    HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
    ASSERT_TRUE(separation.IsValid());
    HLAutoSeparation analysis;
    analysis.SetTrafo(printer.GetPtr(), false, -100);
    // This has to come after the profiler's calculation, because it uses the ink maximum and total
    // resolved there. Other values could lead the analysis to another choice.
    const HLString choice = analysis.ChooseSeparation("Auto", inkMax, 0, 100, total);
    if (choice == "MaxK") {
        EXPECT_NE(dynamic_cast<HLMaxKSeparation*>(separation.GetPtr()), nullptr);
    } else {
        // Any answer other than "MaxK" has to end as a smooth separation with exponent 2, the same
        // as the name "GCRSmooth" gives.
        auto* smooth = dynamic_cast<HLSmoothSeparation*>(separation.GetPtr());
        ASSERT_NE(smooth, nullptr);
        EXPECT_DOUBLE_EQ(smooth->GetExponent(), 2);
        EXPECT_EQ(dynamic_cast<HLMaxKSeparation*>(separation.GetPtr()), nullptr);
    }
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
}

namespace {

// A grey printer of a known black generation: L* decides the grey, the separation its black.
class SeparationTestGreyB2A : public HLTrafo
{
public:
    // One separation is shared by three of these transforms and by the function that made it, so
    // the pointer is taken without the "true" that goes with newly made objects.
    explicit SeparationTestGreyB2A(HLColorSeparationBase* separation) : separation_(separation) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return kLab; }
    HLColorType GetDstType(HLColorType) const override { return kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        // Only L* counts; a* and b* are ignored, so colours come out as greys of the same
        // lightness. L* 30 gives grey 70, and the clamp keeps an L* outside 0 to 100 from giving
        // negative ink or more than full ink.
        const double grey = std::clamp(100 - HLColorConvert(kLab, in).At(0), 0.0, 100.0);
        return separation_->CMYToCMYK(HLVector(3, kCMY, grey, grey, grey));
    }

private:
    HLObjectPtr<HLColorSeparationBase> separation_;
};

// A printer profile whose PCS-to-device tables separate greys by the named separation.
HLObjectPtr<HLICCProfile> SeparationTestGreyProfile(const char* name, double blackStart = 0,
                                                     const HLVector& limits = HLVector(4, kCMYK, 100, 100, 100, 100),
                                                     double total = 400)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLObjectPtr<HLColorSeparationBase> separation(HLNewSeparation(name, limits, blackStart, 100, total), true);
    // The three tables get the same content, so a black generation read from the profile is the
    // same for each of these rendering intents.
    for (uint32_t signature : {HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2")}) {
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new SeparationTestGreyB2A(separation.GetPtr()), true);
        HLFixtureAddTable(*profile, signature, 3, 4, 33, kLab, kCMYK, chain.Get());
    }
    return profile;
}

}  // namespace

// The named separation goes into the profile's tables, and the profiler has to find its name and
// black start again from the tables alone.
TEST(StrandProfilerSeparation, BlackGenerationEstimatedFromAPrinterProfile)
{
    // Tables that follow a factory separation are recognised, and black starts where the grey
    // axis first takes black.
    struct Case
    {
        const char* name;
        double start;
    };
    for (const Case& c : {Case{"MaxK", 0}, Case{"MaxK", 40}, Case{"LinK", 20}, Case{"MinK", 0}}) {
        HLObjectPtr<HLICCProfile> profile = SeparationTestGreyProfile(c.name, c.start);
        StrandProfiler profiler;
        // The flags value 0 asks for all the options checked below; other values pick single ones,
        // as the next two tests show.
        profiler.BlackGenerationFromProfile(profile.GetPtr(), 0);
        EXPECT_EQ(profiler.GetOption("BlackGeneration", "", false), c.name) << c.start;
        // The std::string makes this a comparison of the texts; two char pointers would be
        // compared by address. For MinK the start is not checked.
        if (c.name != std::string("MinK")) {
            EXPECT_NEAR(profiler.GetOption("BlackStart", "", false).ToLong(), c.start, 3) << c.name;
        }
        EXPECT_EQ(profiler.GetOption("BlackWidth", "", false), "100");
        const HLString inkMax = profiler.GetOption("InkMax", "", false);
        // An ink maximum estimated from the tables carries the word "Profile" after its numbers.
        // Find gives a position, so 0 or more means the word is there.
        EXPECT_GE(inkMax.Find(" Profile"), 0) << inkMax.GetCString();
        double total = 0;
        const HLVector black = profile->GetDeviceBlack(0, &total);
        const HLVector read = SeparationTestNumbers(profiler, "InkMax");
        SeparationTestExpectValues(read, {black.At(0), black.At(1), black.At(2), black.At(3)}, 0.051);
        // The total is written to the option as a whole number, so the profile's own value is
        // rounded before the two are compared.
        EXPECT_EQ(profiler.GetOption("InkTotal", "", false).ToLong(), std::lround(total));
    }
}

TEST(StrandProfilerSeparation, BlackStartOfAProfileWithoutBlack)
{
    // Black never rises above 1 % along the grey axis: black starts at its end.
    HLObjectPtr<HLICCProfile> profile = SeparationTestGreyProfile("NoK");
    StrandProfiler profiler;
    // The flag 2 asks for the black start alone.
    profiler.BlackGenerationFromProfile(profile.GetPtr(), 2);
    EXPECT_EQ(profiler.GetOption("BlackStart", "", false), "100");
    // Only the flag's option is written.
    EXPECT_EQ(profiler.GetOption("BlackWidth", "none", false), "none");
    // "none" is the default passed in, so getting it back means that the option holds no value.
    EXPECT_EQ(profiler.GetOption("BlackGeneration", "none", false), "none");
}

// Where the profile carries the profiler's own info tag, its texts are taken over as they stand
// instead of being estimated: "90 90 90 95" arrives without the word "Profile".
TEST(StrandProfilerSeparation, BlackGenerationOfThisProfilersProfile)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLDataBase info;
    info.SetString("ProfilerVersion", "1.0");
    info.SetString("BlackGeneration", "GCR2Smooth");
    info.SetString("BlackStart", "15");
    info.SetString("InkMax", "90 90 90 95");
    HLWriteProfileInfoTag(profile.GetPtr(), info, false);

    StrandProfiler profiler;
    // Both values are set beforehand to show two different outcomes: BlackWidth is asked for but
    // missing in the tag, so 60 is cleared, while InkTotal is not covered by the flags and keeps
    // 280.
    profiler.SetOption("BlackWidth", "60");
    profiler.SetOption("InkTotal", "280");
    profiler.BlackGenerationFromProfile(profile.GetPtr(), 1 | 2 | 4 | 8);
    EXPECT_EQ(profiler.GetOption("BlackGeneration", "", false), "GCR2Smooth");
    EXPECT_EQ(profiler.GetOption("BlackStart", "", false), "15");
    EXPECT_EQ(profiler.GetOption("InkMax", "", false), "90 90 90 95");
    // Missing in the profile: emptied; not asked for: kept.
    EXPECT_EQ(profiler.GetOption("BlackWidth", "none", false), "none");
    EXPECT_EQ(profiler.GetOption("InkTotal", "", false), "280");

    // "RefProfile" names the role whose profile gives the black generation.
    profiler.SetRoleProfile("RefProfile", profile.GetPtr());
    profiler.SetOption("BlackGeneration", "RefProfile");
    profiler.SetOption("InkMax", "100 100 100 100");
    HLVector inkMax;
    double total = 0;
    HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
    auto* smooth = dynamic_cast<HLSmoothSeparation*>(separation.GetPtr());
    ASSERT_NE(smooth, nullptr);
    // The exponent 1.5 belongs to the tag's "GCR2Smooth". It shows that the option's word led to
    // the role profile and was not treated as an unknown name, which would give exponent 0.
    EXPECT_DOUBLE_EQ(smooth->GetExponent(), 1.5);
    EXPECT_DOUBLE_EQ(smooth->GetBlackStart(), 15);

    // Only printer profiles of four or more channels count.
    HLObjectPtr<HLICCProfile> display = HLMakeMatrixFixture(HLICCSig("mntr"));
    StrandProfiler untouched;
    // A display profile and a null pointer are both passed over without an error and leave the
    // options alone.
    untouched.BlackGenerationFromProfile(display.GetPtr(), 0);
    untouched.BlackGenerationFromProfile(nullptr, 0);
    EXPECT_EQ(untouched.GetOption("BlackGeneration", "none", false), "none");
}

// With "Profile" as InkMax, the black point of the profile in the "DstProfile" role becomes the
// ink maximum. The limits 85, 75, 70 and 95 add up to 325, more than the total of 300, so both
// limits shape that black.
TEST(StrandProfilerSeparation, InkMaximumOfTheDestinationProfile)
{
    HLObjectPtr<HLICCProfile> profile =
        SeparationTestGreyProfile("GCRSmooth", 0, HLVector(4, kCMYK, 85, 75, 70, 95), 300);
    double profileTotal = 0;
    const HLVector black = profile->GetDeviceBlack(0, &profileTotal);
    // This guards the test itself: a black near 400 could not be told from the default of four
    // times 100.
    ASSERT_LT(black.Sum(), 390);
    StrandProfiler profiler;
    profiler.SetRoleProfile("DstProfile", profile.GetPtr());
    profiler.SetOption("InkMax", "Profile");
    HLVector inkMax;
    double total = 0;
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    SeparationTestExpectValues(inkMax, {black.At(0), black.At(1), black.At(2), black.At(3)}, 1e-6);
    // The profile's total is taken over, but never above 400.
    EXPECT_NEAR(total, std::min(profileTotal, 400.0), 1e-6);
}

namespace {

// CMY in, the device values of the named separation (3 channels, or 6 with two inks at 0) out.
class SeparationTestLinkTrafo : public HLTrafo
{
public:
    SeparationTestLinkTrafo(const char* name, HLColorType dst)
        : separation_(HLNewSeparation(name, HLVector(4, kCMYK, 100, 100, 100, 100), 0, 100, 400), true), dst_(dst)
    {
    }
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return HLColorTypeChannels(dst_); }
    HLColorType GetSrcType() const override { return kCMY; }
    HLColorType GetDstType(HLColorType) const override { return dst_; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector cmyk = separation_->CMYToCMYK(HLVector(3, kCMY, in.At(0), in.At(1), in.At(2)));
        HLVector out(HLColorTypeChannels(dst_), dst_);
        // Only the first four channels are written, so the type must have at least four; for a
        // six-colour type the last two keep the value the vector was made with.
        for (int32_t i = 0; i < 4; ++i)
            out[i] = cmyk.At(i);
        return out;
    }

private:
    HLObjectPtr<HLColorSeparationBase> separation_;
    HLColorType dst_;
};

// A device link from CMY to the type, written as a profile file.
std::string SeparationTestWriteLink(const HLScratchFolder& scratch, const char* file, const char* name,
                                    HLColorType dst)
{
    HLICCProfile link;
    HLICCHeader* header = link.GetHeader();
    header->deviceClass = HLICCSig("link");
    header->colorSpace = kCMY;
    // In a device link, the PCS field of the header names the output colour space, here the CMYK
    // or six-colour type, and the table goes into the A2B0 tag.
    header->pcs = dst;
    link.SetDescription("separation link");
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(new SeparationTestLinkTrafo(name, dst), true);
    HLFixtureAddTable(link, HLICCSig("A2B0"), 3, HLColorTypeChannels(dst), 17, kCMY, dst, chain.Get());
    const std::string path = scratch.Path(file);
    link.WriteToFile(HLFileSpec(path.c_str()), kHLICCWriteVersion2, true, true);
    return path;
}

}  // namespace

// A file path as BlackGeneration makes the profiler use that link as a custom separation. The link
// was made from "MaxK", so it must give nearly the same inks as that separation built directly.
TEST(StrandProfilerSeparation, SeparationFromALinkProfile)
{
    HLScratchFolder scratch;
    const std::string path = SeparationTestWriteLink(scratch, "maxk.icc", "MaxK", kCMYK);
    StrandProfiler profiler;
    profiler.SetOption("BlackGeneration", path.c_str());
    HLVector inkMax;
    double total = 0;
    HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
    ASSERT_NE(dynamic_cast<HLCustomSeparation*>(separation.GetPtr()), nullptr);
    HLObjectPtr<HLColorSeparationBase> maxK(
        HLNewSeparation("MaxK", HLVector(4, kCMYK, 100, 100, 100, 100), 0, 100, 400), true);
    for (const HLVector& cmy : {HLVector(3, kCMY, 50, 50, 50), HLVector(3, kCMY, 80, 40, 20)}) {
        const HLVector got = separation->CMYToCMYK(cmy);
        const HLVector expected = maxK->CMYToCMYK(cmy);
        // The tolerance of a whole percent leaves room for the link being a sampled table, read by
        // interpolation, while the reference is calculated directly.
        SeparationTestExpectValues(got, {expected.At(0), expected.At(1), expected.At(2), expected.At(3)}, 1.0);
    }

    // A missing profile file is an error of the calculation.
    profiler.SetOption("BlackGeneration", scratch.Path("missing.icc").c_str());
    // The separation is wrapped inside the lambda too, so it would be released if the call
    // returned one instead of raising the error.
    EXPECT_EQ(Raised([&] { HLObjectPtr<HLColorSeparationBase> none(SeparationTestMake(profiler, inkMax, total), true); })
                  .GetCode(),
              FileNotOpen);
}

// A CMY-to-CMYK link with all grey in black prints its two-ink solids at 200 % and its black
// point at 100 %: the separation is the link as it stands within the job's total, and the total
// it carries (which the B2A tables are limited to and the options report) is the most it gives
// within the job's, with the link's black point.
TEST(StrandProfilerSeparation, ALinksSeparationStandsWithinTheJobsTotal)
{
    const std::string link = TestDataFolder() + "/batch/cmy2cmyk_gcr.icc";
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    struct Case
    {
        const char* inkTotal;
        double total;
        double blueInks;  // cyan and magenta of the blue the link gives
    };
    // The link gives at most 200, the 100 + 100 of its blue, so totals of 240 and 400 still end at
    // 200. At 150 the blue is scaled to 75 + 75. The grey mix below takes the common 30 of 70, 50,
    // 30 into black and leaves 40, 20, 0, 30; its sum of 90 fits all four totals, so it is the
    // same in each case.
    for (const Case& c : {Case{"Auto", 200, 100}, Case{"240", 200, 100}, Case{"400", 200, 100}, Case{"150", 150, 75}}) {
        SCOPED_TRACE(c.inkTotal);
        StrandProfiler profiler;
        SeparationTestPrepare(profiler, printer.GetPtr(), {{"BlackGeneration", link.c_str()}, {"InkTotal", c.inkTotal}});
        HLVector inkMax;
        double total = 0;
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        ASSERT_NE(dynamic_cast<HLCustomSeparation*>(separation.GetPtr()), nullptr);
        EXPECT_NEAR(total, c.total, 0.05);
        EXPECT_NEAR(separation->GetMostInk(), total, 1e-9);
        SeparationTestExpectValues(separation->CMYToCMYK(HLVector(3, kCMY, 100, 100, 0)),
                                   {c.blueInks, c.blueInks, 0, 0}, 0.5);
        // Grey goes into black as the link puts it, also for a total the link stays within.
        SeparationTestExpectValues(separation->CMYToCMYK(HLVector(3, kCMY, 70, 50, 30)), {40, 20, 0, 30}, 0.5);
        SeparationTestExpectValues(inkMax, {0, 0, 0, 100}, 0.5);
        SeparationTestExpectValues(SeparationTestNumbers(profiler, ".LastBlackPoint"), {0, 0, 0, 100}, 0.5);
        // The black point's sum is reported apart from the total: solid black alone is 100, while
        // ".LastInkTotal" holds 200 or 150.
        EXPECT_NEAR(SeparationTestNumbers(profiler, ".LastBlackTAC").At(0), 100, 0.5);
        EXPECT_NEAR(SeparationTestNumbers(profiler, ".LastInkTotal").At(0), total, 0.05);
    }
}

// A total below 100 % is held as 100, the least a CMYK separation's ink limits hold: the black
// point is solid black alone, never one with negative ink, and the options report 100.
TEST(StrandProfilerSeparation, ATotalBelow100IsHeldAs100)
{
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    // The values run from a fraction of a percent to just below the limit; "99 Lock" shows that
    // locking does not keep a total under 100.
    for (const char* inkTotal : {"0.1", "1", "50", "99", "99 Lock"}) {
        SCOPED_TRACE(inkTotal);
        StrandProfiler profiler;
        SeparationTestPrepare(profiler, printer.GetPtr(), {{"InkTotal", inkTotal}});
        HLVector inkMax;
        double total = 0;
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        ASSERT_TRUE(separation.IsValid());
        EXPECT_EQ(total, 100);
        // Black keeps its 100 when the total is fitted, so a total of 50 would leave 50 - 100 =
        // -50 for CMY. Holding the total at 100 leaves exactly 0.
        EXPECT_GE(inkMax.Min(), 0) << inkMax.ToString().GetCString();
        EXPECT_NEAR(inkMax.Sum(), 100, 1e-6);
        const HLVector reported = SeparationTestNumbers(profiler, ".LastBlackPoint");
        EXPECT_GE(reported.Min(), 0) << profiler.GetOption(".LastBlackPoint", "", false).GetCString();
        EXPECT_EQ(profiler.GetOption(".LastInkTotal", "", false), "100.0 ");
        EXPECT_EQ(separation->GetMostInk(), 100);
    }
    // 100 itself and more are taken as they are.
    StrandProfiler at100;
    SeparationTestPrepare(at100, printer.GetPtr(), {{"InkTotal", "100"}});
    HLVector inkMax;
    EXPECT_EQ(SeparationTestSetup(at100, inkMax), 100);
    EXPECT_EQ(at100.GetOption(".LastInkTotal", "", false), "100.0 ");
}

// A MultiColorGeneration link with six output channels takes over the ink calculation, so no
// separation is returned. A link to plain CMYK, or a value such as "3", leaves the normal
// separation in place.
TEST(StrandProfilerSeparation, MultiColorGenerationProfileReplacesTheSeparation)
{
    HLScratchFolder scratch;
    // This is the ICC signature "6CLR" for a six-colour device space; the link writer and the
    // transform take their channel count from it.
    const HLColorType sixColours = HLMakeColorTypeCode('6', 'C', 'L', 'R');
    const std::string multi = SeparationTestWriteLink(scratch, "six.icc", "GCR", sixColours);
    const std::string cmyk = SeparationTestWriteLink(scratch, "four.icc", "GCR", kCMYK);
    struct Case
    {
        std::string value;
        bool separation;
    };
    for (const Case& c : {Case{multi, false}, Case{cmyk, true}, Case{"3", true}}) {
        StrandProfiler profiler;
        profiler.SetOption("MultiColorGeneration", c.value.c_str());
        HLVector inkMax;
        double total = 0;
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        EXPECT_EQ(separation.IsValid(), c.separation) << c.value;
    }
}

TEST(StrandProfilerSeparation, DestinationProfileSeenThroughTheChannelOrder)
{
    HLObjectPtr<HLICCProfile> profile =
        SeparationTestGreyProfile("GCRSmooth", 0, HLVector(4, kCMYK, 85, 75, 70, 95), 300);
    const HLVector black = profile->GetDeviceBlack(0, nullptr);
    // The first two channels must differ by more than the tolerance of 0.5 used below; otherwise
    // black values in the wrong order would pass as well.
    ASSERT_GT(std::fabs(black.At(0) - black.At(1)), 1);
    HLObjectPtr<HLChannelOrderTrafo> swap(new HLChannelOrderTrafo(), true);
    // The order "1 0" exchanges the first two channels and leaves the others in place.
    swap->SetOrderText("1 0");
    StrandProfiler profiler;
    profiler.SetRoleProfile("DstProfile", profile.GetPtr());
    profiler.SetOption("InkMax", "Profile");
    HLVector inkMax;
    double total = 0;
    profiler.SetupCMYKSeparation(inkMax, total, 0, swap.GetPtr());
    SeparationTestExpectValues(inkMax, {black.At(1), black.At(0), black.At(2), black.At(3)}, 0.5);
    // The reordering worked on a copy: the profile and the order are as they came.
    const HLVector again = profile->GetDeviceBlack(0, nullptr);
    SeparationTestExpectValues(again, {black.At(0), black.At(1), black.At(2), black.At(3)}, 1e-12);
    // The order object belongs to the caller, so its direction has to be the same after the call
    // as before it.
    EXPECT_FALSE(swap->IsInverted());
}

TEST(StrandProfilerSeparation, ApplicationSettingsOnMeasuredData)
{
    // What the application asks for, on the measurements of an uncoated press (total ink 300).
    std::ifstream in(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A test data file that cannot be opened gives an empty text; the test stops here with a clear
    // cause instead of failing later in the analysis.
    ASSERT_FALSE(text.empty());
    StrandProfiler profiler;
    // The same measurement file serves as both device and colour data. No transform is set in this
    // test, so the analysis rests on these measurements.
    profiler.SetOption("DCSData", text.c_str());
    profiler.SetOption("PCSData", text.c_str());
    for (const char* key : {"InkMax", "InkTotal", "BlackGeneration"})
        profiler.SetOption(key, "Auto");
    HLVector inkMax;
    double total = 400.0;
    HLObjectPtr<HLColorSeparationBase> separation(profiler.MakeSeparation(inkMax, total, 0, nullptr), true);
    ASSERT_TRUE(separation.IsValid());
    EXPECT_TRUE(dynamic_cast<HLSmoothSeparation*>(separation.GetPtr()) != nullptr);
    // The automatic black point: full black, a dark neutral within the total it found.
    ASSERT_EQ(inkMax.GetDim(), 4);
    EXPECT_DOUBLE_EQ(inkMax.At(3), 100);
    EXPECT_LE(inkMax.Sum(), total + 1e-9);
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
    const HLVector lab = SeparationTestNumbers(profiler, ".LastBlackPointLab");
    ASSERT_EQ(lab.GetDim(), 3);
    EXPECT_LT(lab.At(0), 30);
    // The hypotenuse of a* and b* is the distance from neutral grey; together with L* below 30 it
    // describes a dark black without a visible tint.
    EXPECT_LT(std::hypot(lab.At(1), lab.At(2)), 3);
    EXPECT_NEAR(SeparationTestNumbers(profiler, ".LastInkTotal").At(0), total, 0.05);
}
