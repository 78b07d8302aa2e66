#include "HLColor/Separation/HLInvColorTrafo.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"

namespace {

HLObjectPtr<InvTestPrinter> InvColorPrinter(HLColorType device)
{
    return HLObjectPtr<InvTestPrinter>(new InvTestPrinter(device), true);
}

}  // namespace

TEST(HLInvColorTrafo, DefaultsForACMYKModelAndTheGlobalErrorLimit)
{
    InvTestSettingsGuard guard;
    auto printer = InvColorPrinter(HLColorTypes::kCMYK);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    EXPECT_EQ(inverse->GetSrcDim(), 3);
    EXPECT_EQ(inverse->GetDstDim(0), 4);
    EXPECT_EQ(inverse->GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(inverse->GetDstType(0), HLColorTypes::kCMYK);
    EXPECT_DOUBLE_EQ(inverse->GetStartStep(), 50);
    EXPECT_DOUBLE_EQ(inverse->GetPrecision(), 0.1);
    EXPECT_DOUBLE_EQ(inverse->GetRho(), 0.7);
    EXPECT_DOUBLE_EQ(inverse->GetErrorLimit(), 0.1);

    inverse->SetErrorLimit(2);
    inverse->SetRho(0.5);
    EXPECT_DOUBLE_EQ(inverse->GetErrorLimit(), 2);
    EXPECT_DOUBLE_EQ(inverse->GetRho(), 0.5);
    gInvColorDefaultErrLimit = 0.25;
    inverse->SetErrorLimit(-1);
    EXPECT_DOUBLE_EQ(inverse->GetErrorLimit(), 0.25);
    inverse->SetErrorLimit(0);
    EXPECT_DOUBLE_EQ(inverse->GetErrorLimit(), 0);
    // A fresh inverse starts from the global value as well.
    HLObjectPtr<HLInvColorTrafo> second(new HLInvColorTrafo, true);
    EXPECT_DOUBLE_EQ(second->GetErrorLimit(), 0.25);
}

TEST(HLInvColorTrafo, WithoutForwardTransformIsEmptyAndForwardRaises)
{
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    EXPECT_EQ(inverse->GetSrcDim(), 0);
    EXPECT_EQ(inverse->GetDstDim(0), 0);
    EXPECT_EQ(inverse->GetSrcType(), 0u);
    EXPECT_EQ(inverse->GetDstType(0), 0u);
    const HLError e = Raised([&] { inverse->Forward(InvTestCMY(1, 2, 3)); });
    EXPECT_EQ(e.GetCode(), PtrInvalid);
    EXPECT_EQ(e.GetLine(), 304);
}

TEST(HLInvColorTrafo, TargetBelowTheDeviceBlackGivesTheBlackWithoutSearch)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    const HLVector black = HLBlackOfType(HLColorTypes::kCMY, 0);
    inverse->SetBlackPoint(printer->DoTrafo(black), black);
    printer->ResetCalls();
    const HLVector result = inverse->DoTrafo(InvTestLab(0, 0.3, 0.2));
    ExpectColor(result, HLColorTypes::kCMY, {100, 100, 100});
    // One evaluation: the last error of the black.
    EXPECT_EQ(printer->GetCalls(), 1);
    EXPECT_NEAR(inverse->GetLastError(), std::hypot(0.3, 0.2), 0.05);

    // Outside the cone the search runs.
    printer->ResetCalls();
    inverse->DoTrafo(InvTestLab(0.5, 3, 0));
    EXPECT_GT(printer->GetCalls(), 1);
}

TEST(HLInvColorTrafo, RecoversInGamutTargetsOfAnInvertibleModel)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    inverse->SetColorDifferenceMethod(kDeltaE76);
    const HLColorDifference e76(kDeltaE76);
    const double samples[][3] = {{10, 20, 30}, {80, 15, 40}, {50, 50, 50}, {5, 90, 60}, {70, 70, 10}, {33, 66, 88}};
    for (const auto& s : samples) {
        const HLVector target = printer->DoTrafo(InvTestCMY(s[0], s[1], s[2]));
        const HLVector found = inverse->DoTrafo(target);
        EXPECT_LT(e76.Distance(target, printer->DoTrafo(found)), 0.5) << s[0] << " " << s[1] << " " << s[2];
        EXPECT_LE(inverse->GetLastError(), 0.5);
        EXPECT_TRUE(VectorEqual(inverse->GetResult(), found));
    }
}

TEST(HLInvColorTrafo, BlackWeightSavesInkWithinTheFinalError)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMYK);
    const HLColorDifference e76(kDeltaE76);
    const double samples[][3] = {{40, 50, 60}, {70, 60, 55}, {30, 35, 30}};
    for (const auto& s : samples) {
        const HLVector start = InvTestCMYK(s[0], s[1], s[2], 0);
        const HLVector target = printer->DoTrafo(start);
        double totals[2];
        for (int32_t w = 0; w < 2; ++w) {
            HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
            inverse->SetRefTrafo(printer.GetPtr(), false);
            inverse->SetColorDifferenceMethod(kDeltaE76);
            inverse->SetBlackWeight(w * 2.0, 0);
            inverse->SetTarget(target);
            inverse->SetStartVector(start);
            const HLVector found = inverse->DoTrafo(target);
            totals[w] = found.Sum();
            EXPECT_LE(e76.Distance(target, printer->DoTrafo(found)), inverse->GetLastError() + 1e-9);
            if (w == 0) {
                // The start reproduces the target already: it comes back unchanged.
                EXPECT_TRUE(VectorEqual(found, start));
            }
        }
        EXPECT_LT(totals[1], totals[0] - 1);
    }
}

TEST(HLInvColorTrafo, DistancePullNeedsAReferenceOfTheDeviceChannelCount)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMYK);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    inverse->SetTarget(printer->DoTrafo(InvTestCMYK(20, 20, 20, 20)));
    HLVector errors;
    HLVector color;
    HLVector device = InvTestCMYK(30, 30, 30, 10);
    const double plain = inverse->Evaluate(errors, color, device);
    inverse->SetDistanceWeight(0.5);
    struct Case
    {
        HLVector reference;
        bool pulls;
    };
    const Case cases[] = {{InvTestCMY(0, 0, 0), false}, {InvTestCMYK(30, 30, 30, 30), true}};
    for (const Case& c : cases) {
        inverse->SetRefVector(c.reference);
        HLVector none;
        HLVector d = device;
        const double e = inverse->Evaluate(errors, none, d);
        if (c.pulls) {
            EXPECT_NEAR(e, std::hypot(plain, 0.5 * 20), 1e-9);
            EXPECT_EQ(errors.GetDim(), 4);
        } else {
            EXPECT_DOUBLE_EQ(e, plain);
            EXPECT_EQ(errors.GetDim(), 3);
        }
    }
}

TEST(HLInvColorTrafo, ClipTransformAndRangeKeepCandidatesFeasible)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    ExpectColor(inverse->Clip(InvTestCMY(-5, 50, 130)), HLColorTypes::kCMY, {0, 50, 100});
}

TEST(HLInvTrafo, PlainInverseMinimisesTheEuclideanDistance)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLObjectPtr<HLInvTrafo> inverse(new HLInvTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    EXPECT_STREQ(inverse->GetClassName(), "HLInvTrafo");
    const HLVector target = printer->DoTrafo(InvTestCMY(30, 40, 50));
    const HLVector found = inverse->DoTrafo(target);
    EXPECT_EQ(found.GetColorType(), HLColorTypes::kCMY);
    EXPECT_LT(target.Distance(printer->DoTrafo(found)), 1.0);
}

TEST(HLFindNextColorTrafo, GridColoursAnswerTheirSamples)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLFindNextColorTrafo finder;
    const HLError e = Raised([&] { finder.DoTrafo(InvTestLab(50, 0, 0)); });
    EXPECT_EQ(e.GetCode(), PtrInvalid);
    EXPECT_EQ(e.GetLine(), 304);

    finder.Build(printer.GetPtr(), 5, 9);
    EXPECT_EQ(finder.GetGridPoints(), 5);
    EXPECT_EQ(finder.GetSurfacePoints(), 9);
    EXPECT_EQ(finder.GetSrcType(), HLColorTypes::kLab);
    EXPECT_EQ(finder.GetDstType(0), HLColorTypes::kCMY);
    EXPECT_GT(finder.GetThreshold(), 0);
    const double samples[][3] = {{25, 50, 75}, {0, 0, 0}, {100, 25, 50}, {50, 50, 50}};
    for (const auto& s : samples) {
        const HLVector sample = InvTestCMY(s[0], s[1], s[2]);
        const HLVector found = finder.DoTrafo(printer->DoTrafo(sample));
        ExpectColor(found, HLColorTypes::kCMY, {s[0], s[1], s[2]}, 1e-9);
        EXPECT_EQ(finder.GetLastPoints(), 5);
    }
    finder.Reset();
    EXPECT_EQ(finder.GetSrcType(), 0u);
}

TEST(HLInvColorTrafoEx, FinderAnswerSetsTheStartStepFromTheGridSpacing)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    struct Case
    {
        int32_t points;
        double step;
    };
    // 17 points: three quarters of 100 / 16; 2 points leave the step as it was.
    const Case cases[] = {{17, 4.6875}, {2, 7}};
    for (const Case& c : cases) {
        HLObjectPtr<HLInvColorTrafoEx> inverse(new HLInvColorTrafoEx, true);
        inverse->SetRefTrafo(printer.GetPtr(), false);
        EXPECT_STREQ(inverse->GetClassName(), "HLInvColorTrafoEx");
        EXPECT_NE(inverse->DynamicCast("HLInvColorTrafo"), nullptr);
        inverse->PrepareStartValues(c.points);
        inverse->SetStartStep(7);
        inverse->SetTarget(printer->DoTrafo(InvTestCMY(100, 0, 100)));
        const HLVector start = inverse->GetStartVector();
        ExpectColor(start, HLColorTypes::kCMY, {100, 0, 100}, 1e-9);
        EXPECT_DOUBLE_EQ(inverse->GetStartStep(), c.step) << c.points;
    }
}

TEST(HLInvColorTrafoEx, CallersStartVectorWinsAndResetsTheStep)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMY);
    HLObjectPtr<HLInvColorTrafoEx> inverse(new HLInvColorTrafoEx, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    inverse->SetStartStep(7);
    inverse->SetTarget(InvTestLab(50, 10, 10));
    inverse->SetStartVector(InvTestCMY(10, 120, 30));
    ExpectColor(inverse->GetStartVector(), HLColorTypes::kCMY, {10, 100, 30});
    EXPECT_DOUBLE_EQ(inverse->GetStartStep(), 50);
    // The finder was not needed.
    EXPECT_EQ(inverse->GetFinder().GetSrcType(), 0u);

    // Without a start vector the finder is built on first use; a new forward resets it.
    inverse->SetStartVector(HLVector());
    const HLVector found = inverse->DoTrafo(printer->DoTrafo(InvTestCMY(20, 40, 60)));
    EXPECT_EQ(inverse->GetFinder().GetGridPoints(), HLLinkGridPoints(3, 0));
    EXPECT_LT(HLColorDifference(0).Distance(printer->DoTrafo(found), printer->DoTrafo(InvTestCMY(20, 40, 60))), 0.5);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    EXPECT_EQ(inverse->GetFinder().GetSrcType(), 0u);
}

TEST(HLInvColorTrafo, InkPenaltyActsOnlyAboveTheBlackThreshold)
{
    auto printer = InvColorPrinter(HLColorTypes::kCMYK);
    HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
    inverse->SetRefTrafo(printer.GetPtr(), false);
    const HLVector device = InvTestCMYK(40, 30, 20, 10);
    inverse->SetTarget(printer->DoTrafo(device));
    // 0.001 x largest + 0.002 x sum - 0.001 x black, times the weight 10.
    const double full = 10 * (0.001 * 40 + 0.002 * 100 - 0.001 * 10);
    struct Case
    {
        double threshold;
        HLVector reference;
        double penalty;
    };
    const Case cases[] = {
        {0, HLVector(), full},
        {20, InvTestCMYK(10, 10, 10, 10), 0},
        {20, InvTestCMYK(50, 50, 50, 50), full},
        {5, InvTestCMYK(8, 8, 8, 8), full * 3 / 5},
        // A reference of three channels leaves the device colour as the basis: its smallest
        // of the first four is 10.
        {12, InvTestCMY(90, 90, 90), 0},
    };
    for (const Case& c : cases) {
        inverse->SetBlackWeight(10, c.threshold);
        inverse->SetRefVector(c.reference);
        HLVector errors;
        HLVector color;
        HLVector d = device;
        const double e = inverse->Evaluate(errors, color, d);
        ASSERT_EQ(errors.GetDim(), 4);
        EXPECT_NEAR(errors.At(3), c.penalty, 1e-12) << c.threshold;
        EXPECT_NEAR(e, c.penalty, 1e-3);
    }
}

namespace {

// The free-black inverse over the analytic printer, with a mild black generation and a total of
// 200 that holds the separation's black low, its default inverse as the preferred answer.
struct FreeBlackFixture
{
    HLObjectPtr<InvTestPrinter> printer{new InvTestPrinter(HLColorTypes::kCMYK), true};
    HLObjectPtr<HLGCRSeparation> gcr{new HLGCRSeparation(HLVector(), 2, 0, 100, 200), true};
    HLObjectPtr<HLTrafoList> separationInverse;
    HLObjectPtr<HLInvColorTrafoFreeBlack> inverse{new HLInvColorTrafoFreeBlack(), true};

    FreeBlackFixture()
    {
        HLInvColorTrafoBuilder builder(kDeltaE76, gcr.GetPtr(), nullptr, false);
        separationInverse.Set(builder.BuildInverse(printer.GetPtr()), true);
        inverse->SetRefTrafo(printer.GetPtr(), false);
        inverse->SetColorDifferenceMethod(kDeltaE76);
        inverse->SetSeparationInverse(separationInverse.GetPtr(), false);
        inverse->SetInkLimits(InvTestCMYK(100, 100, 100, 100), 200);
        inverse->SetErrorLimit(0.1);
    }
};

}  // namespace

TEST(HLInvColorTrafoFreeBlack, KeepsTheSeparationsAnswerWhereItReachesTheColour)
{
    FreeBlackFixture f;
    const HLColorDifference e76(kDeltaE76);
    for (const HLVector& cmy : {InvTestCMY(20, 40, 60), InvTestCMY(60, 50, 40), InvTestCMY(10, 80, 30)}) {
        const HLVector target = f.printer->DoTrafo(f.gcr->DoTrafo(cmy));
        const HLVector preferred = f.separationInverse->DoTrafo(target);
        ASSERT_LE(e76.Distance(target, f.printer->DoTrafo(preferred)), 0.1);
        const HLVector found = f.inverse->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(found.At(i), preferred.At(i)) << i;
        EXPECT_EQ(f.inverse->GetLastError(), f.inverse->GetSeparationError());
    }
}

// 100/0/0/60 prints cyan with 60 % grey; the separation answers with about 37 % black and, held
// to the total, misses it (0.7). Reaching it within the total takes black of at least about 45 %
// with full cyan; 100/0/0/60 reaches it too but lies further from the separation's black.
TEST(HLInvColorTrafoFreeBlack, SearchesBlackWithinTheTotalAndStaysNearTheSeparationsBlack)
{
    FreeBlackFixture f;
    const HLColorDifference e76(kDeltaE76);
    const HLVector target = f.printer->DoTrafo(InvTestCMYK(100, 0, 0, 60));
    const HLVector preferred = f.separationInverse->DoTrafo(target);
    const double separationError = e76.Distance(target, f.printer->DoTrafo(preferred));
    ASSERT_GT(separationError, 0.5);
    ASSERT_LT(preferred.At(3), 40);

    const HLVector found = f.inverse->DoTrafo(target);
    ASSERT_EQ(found.GetDim(), 4);
    EXPECT_NEAR(f.inverse->GetSeparationError(), separationError, 1e-9);
    const double e = e76.Distance(target, f.printer->DoTrafo(found));
    EXPECT_LT(e, 0.15);
    EXPECT_NEAR(f.inverse->GetLastError(), e, 1e-9);
    EXPECT_LE(found.Sum(), 200 + 1e-9);
    EXPECT_GT(found.At(3), preferred.At(3));
    EXPECT_LT(found.At(3), 52) << "black stays near the separation's";
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_GE(found.At(i), 0);
        EXPECT_LE(found.At(i), 100);
    }
}

TEST(HLInvColorTrafoFreeBlack, LimitInksKeepsBlackAndScalesTheColourInks)
{
    HLObjectPtr<HLInvColorTrafoFreeBlack> inverse(new HLInvColorTrafoFreeBlack(), true);
    inverse->SetInkLimits(InvTestCMYK(100, 90, 100, 100), 250);
    HLVector v = InvTestCMYK(120, 95, 60, 90);
    inverse->LimitInks(v);
    // Clipped to 100/90/60/90, then C, M, Y scaled from 250 to the 160 left beside black.
    EXPECT_NEAR(v.At(3), 90, 1e-12);
    EXPECT_NEAR(v.At(0), 100 * 160.0 / 250, 1e-9);
    EXPECT_NEAR(v.At(1), 90 * 160.0 / 250, 1e-9);
    EXPECT_NEAR(v.At(2), 60 * 160.0 / 250, 1e-9);
    HLVector inside = InvTestCMYK(10, 20, 30, 40);
    inverse->LimitInks(inside);
    EXPECT_EQ(inside.At(2), 30);
    EXPECT_THROW(inverse->DoTrafo(InvTestLab(50, 0, 0)), HLError);
}

// After the first colour the search over all four inks adds at most a few allocations per colour
// to those of the separation's own search (which allocates for every colour), on the ink total and
// inside it.
TEST(HLInvColorTrafoFreeBlack, SearchesAddAtMostAFewAllocationsPerColour)
{
    FreeBlackFixture f;
    const HLVector onTotal = f.printer->DoTrafo(InvTestCMYK(100, 0, 0, 60));
    const HLVector inside = f.printer->DoTrafo(InvTestCMYK(60, 0, 10, 70));
    double sum = f.inverse->DoTrafo(onTotal).Sum() + f.inverse->DoTrafo(inside).Sum();
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 3; ++i)
        sum += f.separationInverse->DoTrafo(i % 2 ? inside : onTotal).Sum();
    gCountAllocations = false;
    const int64_t separation = gAllocations.load();
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 3; ++i)
        sum += f.inverse->DoTrafo(i % 2 ? inside : onTotal).Sum();
    gCountAllocations = false;
    EXPECT_LE(gAllocations.load(), separation + 3 * 3);
    EXPECT_GT(sum, 0);
}

// Well below the total, a strong colour ink with black: the separation misses by 3.6-8 ΔE76 and
// a search moving one ink at a time stalls short of full colour ink (about 0.45-0.52, found
// before the corner moves followed every stall); moves of several inks reach it.
TEST(HLInvColorTrafoFreeBlack, BelowTheTotalMovesOfSeveralInksGoOnWhereSingleInksStall)
{
    FreeBlackFixture f;
    f.inverse->SetInkLimits(InvTestCMYK(100, 100, 100, 100), 400);
    const HLColorDifference e76(kDeltaE76);
    for (const HLVector& cmyk : {InvTestCMYK(100, 0, 100, 60), InvTestCMYK(100, 50, 0, 60), InvTestCMYK(0, 100, 50, 60)}) {
        const HLVector target = f.printer->DoTrafo(cmyk);
        const HLVector found = f.inverse->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 4);
        EXPECT_GT(f.inverse->GetSeparationError(), 3.0) << cmyk.At(0) << " " << cmyk.At(1);
        EXPECT_LT(e76.Distance(target, f.printer->DoTrafo(found)), 0.1) << cmyk.At(0) << " " << cmyk.At(1);
        EXPECT_LT(found.Sum(), 350);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_GE(found.At(i), 0);
            EXPECT_LE(found.At(i), 100);
        }
    }
}
