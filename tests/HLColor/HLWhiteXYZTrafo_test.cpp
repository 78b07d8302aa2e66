/*
 * Tests the transforms that move XYZ colours from one white to another: chromatic adaptation by
 * numbered methods, plain luminance scaling, the correction of a brightened paper, and a rendering
 * driven by stored settings. Most tests map a white or a simple colour and compare with values
 * that follow from the ratio of the whites. Others pin down state: which setters reset clipping,
 * when an invalid method is reported and when changed settings take effect. The custom rendering
 * tests share the global settings store, so they remove their groups afterwards, and one of them
 * renders in two threads while a third rewrites that store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLColor/HLToneValue.h"
#include "HLColor/HLWhiteXYZTrafo.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

namespace {

constexpr const char* kCIETools = "CIETools";

}  // namespace

TEST(HLWhiteXYZTrafo, EqualWhitesAreTheIdentityForEveryMethod)
{
    // Method 5 is left out because the constructor rejects it, as a later test checks.
    for (int32_t method : {0, 1, 2, 3, 4, 6}) {
        HLWhiteXYZTrafo t(HLMakeD65White(), HLMakeD65White(), method);
        EXPECT_TRUE(t.GetMatrix().IsIdentity(1e-12)) << method;
        HLVector c = RenderXYZ(20, 30, 40);
        ExpectColor(t.DoTrafo(c), HLColorTypes::kXYZ, {20, 30, 40}, 1e-10);
    }
}

TEST(HLWhiteXYZTrafo, MethodZeroScalesXYZAndEveryMethodMapsTheWhite)
{
    HLWhiteXYZTrafo t(HLMakeD50White(), RenderXYZ(100, 100, 100), 0);
    // Both whites have Y = 100, so Y stays at 20, while X becomes about 10.37 and Z about 36.37.
    ExpectColor(t.DoTrafo(RenderXYZ(10, 20, 30)), HLColorTypes::kXYZ, {10 * 100 / 96.42, 20, 30 * 100 / 82.49}, 1e-12);
    for (int32_t method : {1, 2, 3, 4, 6}) {
        HLWhiteXYZTrafo m(HLMakeD50White(), HLMakeD65White(), method);
        HLVector d65 = HLMakeD65White();
        ExpectColor(m.DoTrafo(HLMakeD50White()), HLColorTypes::kXYZ, {d65.At(0), d65.At(1), d65.At(2)}, 1e-9);
    }
    // Bradford D50 to D65: the published matrix.
    HLWhiteXYZTrafo bradford(RenderXYZ(96.422, 100, 82.521), RenderXYZ(95.047, 100, 108.883), 2);
    // The whites are given with three decimals instead of using the HLMake functions, whose D50 is
    // rounded to 96.42 and 82.49; the published coefficients depend on these digits.
    HLMatrix a = bradford.GetMatrix();
    EXPECT_NEAR(a.Get(0, 0), 0.9555766, 2e-5);
    EXPECT_NEAR(a.Get(0, 1), -0.0230393, 2e-5);
    EXPECT_NEAR(a.Get(2, 2), 1.3299098, 2e-5);
    EXPECT_NEAR(a.Get(1, 0), -0.0282895, 2e-5);
}

TEST(HLWhiteXYZTrafo, ClippingLimitsBeforeAndAfter)
{
    HLWhiteXYZTrafo t(RenderXYZ(50, 50, 50), RenderXYZ(100, 100, 100), 0);
    t.SetClipping(true);
    // The factor is 2. Unclipped, the result would be -10, 120, 300; clipping raises the first to
    // 0 and holds the last at 200.
    ExpectColor(t.DoTrafo(RenderXYZ(-5, 60, 150)), HLColorTypes::kXYZ, {0, 120, 200});
    // Setting the white points switches clipping off again, so SetClipping has to follow
    // SetWhitePoints, not precede it.
    t.SetWhitePoints(RenderXYZ(50, 50, 50), RenderXYZ(100, 100, 100), 0);
    EXPECT_FALSE(t.GetClipping());
    ExpectColor(t.DoTrafo(RenderXYZ(-5, 60, 150)), HLColorTypes::kXYZ, {-10, 120, 300});
}

TEST(HLWhiteXYZTrafo, UnknownMethodsAndCustomMatrix)
{
    ExpectError([] { HLWhiteXYZTrafo t(HLMakeD50White(), HLMakeD65White(), 5); }, UnexpectedErr, 1053, kCIETools);
    HLWhiteXYZTrafo t(HLMakeD50White(), HLMakeD65White(), 0);
    // The setter accepts any number; the error appears only when the matrix is needed, in DoTrafo
    // or in an explicit UpdateMatrix.
    t.SetAdaptationMethod(9);
    ExpectError([&] { t.DoTrafo(RenderXYZ(1, 2, 3)); }, UnexpectedErr, 1053, kCIETools);
    t.SetAdaptationMethod(-1);
    ExpectError([&] { t.UpdateMatrix(); }, UnexpectedErr, 1053);
    // A custom matrix replaces the invalid method by 7, so the transform is usable again.
    t.SetCustomMatrix(HLBradfordMatrix());
    EXPECT_EQ(t.GetAdaptationMethod(), 7);
    HLWhiteXYZTrafo bradford(HLMakeD50White(), HLMakeD65White(), 2);
    // The matrix passed in is the Bradford cone matrix, not the finished adaptation; combined with
    // the same whites it must give what method 2 gives.
    EXPECT_TRUE(MatrixEqual(t.GetMatrix(), bradford.GetMatrix()));
}

TEST(HLWhiteXYZTrafo, ChooseAdaptationMethodKeepsTheBestAndTheEarlierOnTies)
{
    HLMatrix samples(3, 2, HLColorTypes::kXYZ);
    samples.SetCol(0, RenderXYZ(20, 30, 40));
    samples.SetCol(1, HLMakeD50White());
    // The reference colours are made with method 4, so only that candidate is expected to reach
    // zero error.
    HLWhiteXYZTrafo truth(HLMakeD50White(), HLMakeD65White(), 4);
    HLMatrix reference = truth.DoTrafoMatrix(samples, nullptr);

    HLWhiteXYZTrafo t(HLMakeD50White(), HLMakeD65White(), 0);
    HLArray<int32_t> methods;
    // The right method is neither first nor last, so the search has to return to it after trying a
    // worse one.
    for (int32_t m : {0, 2, 4, 1})
        methods.Add(m);
    t.ChooseAdaptationMethod(samples, reference, methods);
    EXPECT_EQ(t.GetAdaptationMethod(), 4);
    EXPECT_NEAR(t.AdaptationError(samples, reference), 0, 1e-9);

    // Black samples: every method gives the same (zero) error, and the first stays.
    samples.Fill(0);
    HLWhiteXYZTrafo same(HLMakeD50White(), HLMakeD65White(), 0);
    HLArray<int32_t> twoFour;
    // The current method 0 is not in the list. On a tie the first listed method, 2, wins, not the
    // one set before.
    twoFour.Add(2);
    twoFour.Add(4);
    same.ChooseAdaptationMethod(samples, samples, twoFour);
    EXPECT_EQ(same.GetAdaptationMethod(), 2);
    // With no candidates the method chosen last stays in force.
    HLArray<int32_t> none;
    same.ChooseAdaptationMethod(samples, samples, none);
    EXPECT_EQ(same.GetAdaptationMethod(), 2);
}

TEST(HLWhiteYTrafo, ScalesAllChannelsByTheLuminanceRatio)
{
    HLWhiteYTrafo t;
    t.SetWhitePoints(RenderXYZ(90, 80, 70), RenderXYZ(96.42, 100, 82.49));
    // The factor is 100 / 80 = 1.25 for all three channels; X and Z of the whites have no
    // influence.
    ExpectColor(t.DoTrafo(RenderXYZ(8, 16, 4)), HLColorTypes::kXYZ, {10, 20, 5}, 1e-12);
    // A source white with Y = 0 gives no usable ratio, and colours then pass unchanged.
    t.SetWhitePoints(RenderXYZ(90, 0, 70), HLMakeD50White());
    ExpectColor(t.DoTrafo(RenderXYZ(8, 16, 4)), HLColorTypes::kXYZ, {8, 16, 4});
}

TEST(HLBrightenerCorrectionTrafo, LabPaperMovesTowardsNeutral)
{
    struct Case
    {
        double b, expected;
    };
    // The expected values fit a negative b that is halved but moved by at most 5: -8 becomes -4,
    // while -30 moves only to -25. Zero and positive b stay as they are.
    for (Case c : {Case{-8, -4}, Case{-30, -25}, Case{0, 0}, Case{5, 5}}) {
        HLBrightenerCorrectionTrafo t;
        HLVector paper(3, HLColorTypes::kLab, 95, 1, c.b);
        t.SetPaperWhite(paper, 1);
        HLVector corrected = HLColorConvert(HLColorTypes::kLab, t.GetDstWhite());
        EXPECT_NEAR(corrected.At(2), c.expected, 1e-9) << c.b;
        EXPECT_NEAR(corrected.At(0), 95, 1e-9);
        // A Lab paper carries no spectrum to correct, so the correction stays empty and even
        // reflectance input is delivered as XYZ.
        EXPECT_EQ(t.GetCorrectionSpectrum().GetDim(), 0);
        EXPECT_EQ(t.GetDstType(HLColorTypes::kRefl), HLColorTypes::kXYZ);
        // The paper itself maps onto the corrected paper (Z at the paper's: full weight, less for
        // a bluish one by X / Z).
        HLVector out = t.DoTrafo(paper);
        HLVector x = HLColorConvert(HLColorTypes::kXYZ, paper);
        // Only a paper with Z above X gets less than full weight. For b = -30, with a D50 Lab
        // white, X is about 85.0 and Z about 111.9, so r is about 0.76; for b = -8 Z is still
        // below X and r is 1.
        double r = x.At(2) > x.At(0) ? x.At(0) / x.At(2) : 1;
        EXPECT_NEAR(out.At(2), r * t.GetDstWhite().At(2) + (1 - r) * x.At(2), 1e-9);
    }
    // Fresh: D50 to D50, inert.
    HLBrightenerCorrectionTrafo fresh;
    ExpectColor(fresh.DoTrafo(RenderXYZ(30, 40, 20)), HLColorTypes::kXYZ, {30, 40, 20}, 1e-12);
}

TEST(HLBrightenerCorrectionTrafo, SpectralPaperLosesItsHump)
{
    // A paper with a brightener hump peaking at 440 nm (band 6), valley at 480 nm (band 10).
    HLVector paper = HLMakeConstantSpectrum(HLColorTypes::kRefl, 0.9);
    // Thirteen values for bands 0 to 12; index 6 holds the peak of 1.1 and index 10 the valley of
    // 0.88. The remaining bands keep 0.9.
    const double hump[] = {0.5, 0.55, 0.6, 0.7, 0.85, 1.0, 1.1, 1.05, 0.98, 0.92, 0.88, 0.89, 0.9};
    for (int32_t i = 0; i < 13; ++i)
        paper[i] = hump[i];
    HLBrightenerCorrectionTrafo t;
    t.SetPaperWhite(paper, 1);
    const HLVector& correction = t.GetCorrectionSpectrum();
    ASSERT_EQ(correction.GetDim(), 36);
    EXPECT_EQ(correction.GetColorType(), HLColorTypes::kRefl);
    // Factors of exactly 1 at both ends show that the correction is confined to the hump.
    EXPECT_DOUBLE_EQ(correction.At(0), 1);
    EXPECT_LT(correction.At(6), 1);   // the peak comes down
    EXPECT_DOUBLE_EQ(correction.At(20), 1);
    // Z weighs mainly the short wavelengths, so lowering the hump must lower Z of the corrected
    // white.
    EXPECT_LT(t.GetDstWhite().At(2), t.GetSrcWhite().At(2));
    // Once a correction spectrum exists, reflectances stay reflectances and are corrected band by
    // band; other input such as Lab still ends in XYZ.
    EXPECT_EQ(t.GetDstType(HLColorTypes::kRefl), HLColorTypes::kRefl);
    EXPECT_EQ(t.GetDstType(HLColorTypes::kLab), HLColorTypes::kXYZ);
    HLVector out = t.DoTrafo(paper);
    EXPECT_EQ(out.GetColorType(), HLColorTypes::kRefl);
    EXPECT_EQ(out.GetDim(), 36);
    EXPECT_LT(out.At(6), paper.At(6));
    EXPECT_EQ(t.DoTrafo(HLVector(3, HLColorTypes::kLab, 50, 0, 0)).GetColorType(), HLColorTypes::kXYZ);
}

// The settings of a custom intent lie in a group of the store; removing a key looks for it
// literally on the top level, so the tests remove the whole group.
namespace {
// Clears the groups of codes 21 and 25, the two used here; the group number is the code minus 21.
// It runs before a test that expects defaults and after tests that store values.
void RemoveCustomIntentSettings()
{
    HLRemoveGlobal("CustomIntent0");
    HLRemoveGlobal("CustomIntent4");
}
}  // namespace

TEST(HLCustomRenderingXYZTrafo, ReadsAndStoresItsSettings)
{
    RemoveCustomIntentSettings();
    HLCustomRenderingXYZTrafo t(21, 1);
    t.SetReferencePoints(HLMakeXYZBlack(), RenderXYZ(90, 100, 70), HLMakeXYZBlack(), RenderXYZ(100, 100, 100));
    HLVector out = t.DoTrafo(RenderXYZ(90, 100, 70));
    // The fallback -7 is not a valid mode, so reading 0 proves that the first DoTrafo stored the
    // default.
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", -7, false), 0);
    EXPECT_DOUBLE_EQ(HLGetGlobalDouble("CustomIntent0/factor", -7, false), 0.5);
    // Mode 0 with factor 0.5 goes half way between the whites: X is (90 + 100) / 2 = 95 and Z is
    // (70 + 100) / 2 = 85.
    ExpectColor(out, HLColorTypes::kXYZ, {95, 100, 85}, 1e-12);
    EXPECT_TRUE(t.IsChanged());

    // A change takes effect with the next colour.
    HLSetGlobalInt("CustomIntent0/mode", 1);
    HLSetGlobalDouble("CustomIntent0/factor", 0.8);
    // Mode 1 multiplies by the factor: 45 * 0.8 = 36, 50 * 0.8 = 40 and 35 * 0.8 = 28.
    ExpectColor(t.DoTrafo(RenderXYZ(45, 50, 35)), HLColorTypes::kXYZ, {36, 40, 28}, 1e-12);
    // Storing an unknown mode raises nothing; the next colour reports it.
    HLSetGlobalInt("CustomIntent0/mode", 2);
    ExpectError([&] { t.DoTrafo(RenderXYZ(1, 1, 1)); }, ArgErr, 686, kCIETools);

    // Code 25 reads its own keys.
    HLCustomRenderingXYZTrafo five(25, 0);
    five.DoTrafo(RenderXYZ(1, 1, 1));
    EXPECT_EQ(HLGetGlobalInt("CustomIntent4/mode", -7, false), 0);
    RemoveCustomIntentSettings();
    EXPECT_EQ(HLGetGlobalInt("CustomIntent0/mode", -7, false), -7);
}

TEST(HLCustomRenderingXYZTrafo, RunsWhileAnotherThreadRewritesTheSettings)
{
    // Stored before any thread starts, so the renderers find a valid mode and factor from the
    // first colour on.
    HLSetGlobalInt("CustomIntent0/mode", 0);
    HLSetGlobalDouble("CustomIntent0/factor", 0.5);
    std::atomic<bool> stop{false};
    std::atomic<int32_t> failures{0};
    // Each renderer builds its own transform, so only the settings store is shared. Exceptions are
    // caught and counted because one that leaves a thread function would terminate the program.
    auto render = [&] {
        try {
            HLCustomRenderingXYZTrafo t(21, 1);
            t.SetReferencePoints(HLMakeXYZBlack(), RenderXYZ(90, 100, 70), HLMakeXYZBlack(), RenderXYZ(100, 100, 100));
            for (int32_t i = 0; i < 3000; ++i) {
                // X is 90 for factor 0 and 100 for factor 1. The range check is written as a
                // negated condition so that a NaN counts as a failure too.
                HLVector out = t.DoTrafo(RenderXYZ(90, 100, 70));
                // Any factor the writer sets lies in 0..1: X stays between the two whites.
                if (!(out.At(0) >= 90 - 1e-9 && out.At(0) <= 100 + 1e-9))
                    ++failures;
            }
        } catch (...) {
            ++failures;
        }
    };
    std::thread writer([&] {
        for (int32_t i = 0; !stop; ++i) {
            HLSetGlobalDouble("CustomIntent0/factor", (i % 11) / 10.0);
            // Writes the whole store back from its own text, so the renderers also meet a complete
            // replacement, not just a changed value.
            HLSetGlobalDataText(HLGetGlobalDataText());
        }
    });
    std::thread a(render), b(render);
    a.join();
    b.join();
    // Set only after both renderers have finished, so the writer stays active during their whole
    // run; without it the last join would never return.
    stop = true;
    writer.join();
    EXPECT_EQ(failures.load(), 0);
    RemoveCustomIntentSettings();
}
