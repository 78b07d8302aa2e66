/*
 * Checks two channel transforms: one combines a single channel with a constant, the other blends
 * two channels by a numbered mode. Both mix the result with the base, their first channel, by an
 * opacity. Small helpers build a fresh transform per call, so the formula tests share no state.
 * Further tests turn a transform into a table link with BuildLink and compare the link with the
 * direct formula, count heap requests through global counters, and check the look-up between mode
 * numbers and names.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace HLChannelBlendTrafoTest {

// Type codes the transforms are expected to report for one and for two normalised channels.
constexpr HLColorType kNorm1 = HLMakeColorTypeCode('n', 'm', '0', '1');
constexpr HLColorType kNorm2 = HLMakeColorTypeCode('n', 'm', '0', '2');

// x is the base and y the channel blended onto it. The default opacity of 1 gives the bare formula
// of the mode.
double Blend(int32_t mode, double x, double y, double value = 0.0, double opacity = 1.0)
{
    HLMergeChannelTrafo trafo(opacity, mode, value);
    return trafo.DoTrafo(HLVector(2, kNorm2, x, y)).Get(0);
}

// The helper takes mode, value, opacity, while the constructor wants opacity, mode, value; all are
// numbers, so a swap would still compile.
double Apply(int32_t mode, double value, double opacity, double x)
{
    HLApplyChannelTrafo trafo(opacity, mode, value);
    return trafo.DoTrafo(HLVector(1, kNorm1, x)).Get(0);
}

// One row of the formula table. The field value is zero except in the rows for mode 22, which uses
// it as a threshold.
struct BlendCase
{
    int32_t mode;
    double x, y, value, expected;
};

}  // namespace HLChannelBlendTrafoTest

TEST(HLApplyChannelTrafo, OperationsMixWithTheBaseByOpacity)
{
    using HLChannelBlendTrafoTest::Apply;
    // Mode 1 multiplies: 0.8 * 0.5 = 0.4. At opacity 0.5 the result lies halfway between that and
    // the base 0.8, at 0.6.
    EXPECT_DOUBLE_EQ(Apply(1, 0.5, 1.0, 0.8), 0.4);
    EXPECT_DOUBLE_EQ(Apply(1, 0.5, 0.5, 0.8), 0.6);
    // Mode 3 raises the input to the power of the value: 0.5 squared is 0.25.
    EXPECT_DOUBLE_EQ(Apply(3, 2.0, 1.0, 0.5), 0.25);
    EXPECT_DOUBLE_EQ(Apply(2, 0.7, 1.0, 0.6), 1.3);  // nothing is clamped
    EXPECT_DOUBLE_EQ(Apply(0, 9.0, 1.0, 0.3), 0.3);
    // Opacity 0 keeps the base without looking at the mode.
    EXPECT_DOUBLE_EQ(Apply(99, 0.5, 0.0, 0.3), 0.3);
    // With a non-zero opacity the mode does matter, and 4 is past the last one this transform
    // knows.
    EXPECT_EQ(Raised([] { HLChannelBlendTrafoTest::Apply(4, 0.5, 1.0, 0.3); }).GetCode(), ArgErr);
}

TEST(HLApplyChannelTrafo, ReportsOneNormalisedChannelAndAnUntypedResult)
{
    HLApplyChannelTrafo trafo(1.0, 1, 0.5);
    EXPECT_EQ(trafo.GetSrcDim(), 1);
    // The arguments passed to GetDstDim and GetDstType do not influence the answer.
    EXPECT_EQ(trafo.GetDstDim(7), 1);
    EXPECT_EQ(trafo.GetSrcType(), HLChannelBlendTrafoTest::kNorm1);
    EXPECT_EQ(trafo.GetDstType(HLColorTypes::kLab), HLChannelBlendTrafoTest::kNorm1);
    EXPECT_STREQ(trafo.GetClassName(), "HLTrafo");
    const HLVector out = trafo.DoTrafo(HLVector(1, HLChannelBlendTrafoTest::kNorm1, 0.8));
    EXPECT_EQ(out.GetDim(), 1);
    // The vector itself comes back with type 0, although GetDstType names the normalised type.
    // Callers that need the type must ask the transform.
    EXPECT_EQ(out.GetColorType(), 0u);
    // An empty vector has no channel 0 to read, which surfaces as an index error.
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector()); }).GetCode(), IndexError);
    // The argument order of SetOperation differs from the constructor's.
    trafo.SetOperation(2, 0.5, 0.2);
    EXPECT_DOUBLE_EQ(trafo.DoTrafo(HLVector(1, 0, 0.4)).Get(0), 0.5);
}

TEST(HLApplyChannelTrafo, LinkThroughInputCurvesFollowsThePower)
{
    HLObjectPtr<HLApplyChannelTrafo> trafo(new HLApplyChannelTrafo(1.0, 3, 2.0), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    // BuildLink fills the link it is given; dimensions, types and values are then read from the
    // link alone. The wider tolerance below allows for the link holding sampled data instead of
    // the formula.
    trafo->BuildLink(link.GetPtr());
    EXPECT_EQ(link->GetSrcDim(), 1);
    EXPECT_EQ(link->GetDstDim(0), 1);
    EXPECT_EQ(link->GetSrcType(), HLChannelBlendTrafoTest::kNorm1);
    EXPECT_EQ(link->GetDstType(0), HLChannelBlendTrafoTest::kNorm1);
    for (double x : {0.0, 0.25, 0.5, 0.9, 1.0})
        EXPECT_NEAR(link->DoTrafo(HLVector(1, HLChannelBlendTrafoTest::kNorm1, x)).Get(0), x * x, 1e-3) << x;
    EXPECT_EQ(Raised([&] { trafo->BuildLink(nullptr); }).GetCode(), ArgErr);
}

TEST(HLMergeChannelTrafo, BlendModesGiveTheirFormulas)
{
    // Columns are mode, x, y, value, expected. Mode 4 divides x by y, with 0 for a zero base and 1
    // for a zero divisor. Mode 15 changes formula at y = 0.5: x - x * x scales the step below it,
    // sqrt(x) - x above. Mode 12 yields 1.5, so results are not held to 1 in general. In mode 22
    // with threshold 0.1, a difference of 0.05 leaves the base, 0.15 moves it by 0.1 and 0.3 by
    // the full 0.3.
    const HLChannelBlendTrafoTest::BlendCase cases[] = {
        {0, 0.3, 0.7, 0, 0.7},
        {1, 0.3, 0.7, 0, 0.3},
        {2, 0.3, 0.7, 0, 0.7},
        {3, 0.5, 0.5, 0, 0.25},
        {4, 0.0, 0.0, 0, 0.0},
        {4, 0.3, 0.0, 0, 1.0},
        {4, 0.3, 0.6, 0, 0.5},
        {5, 0.5, 0.5, 0, 0.75},
        {6, 0.0, 0.5, 0, 0.0},
        {6, 0.25, 0.5, 0, 0.5},
        {6, 0.6, 0.5, 0, 1.0},
        {7, 0.5, 0.25, 0, 0.0},  // 1 - 0.5 / 0.25 clamped
        {7, 0.75, 0.5, 0, 0.5},
        {7, 0.75, 0.0, 0, 0.0},
        {8, 0.7, 0.6, 0, 1.0},
        {9, 0.3, 0.6, 0, 0.0},
        {9, 0.6, 0.25, 0, 0.35},
        {10, 0.3, 0.4, 0, 0.0},
        {10, 0.8, 0.5, 0, 0.3},
        {11, 0.5, 0.75, 0, 0.25},
        {12, 0.5, 0.5, 0, 1.5},
        {13, 0.25, 0.75, 0, 0.375},
        {14, 0.25, 0.75, 0, 0.625},
        {15, 0.25, 0.25, 0, 0.25 + (0.25 - 0.0625) * -0.5},
        {15, 0.25, 0.75, 0, 0.25 + (0.5 - 0.25) * 0.5},
        {16, 0.5, 0.0, 0, 0.0},
        {16, 0.5, 0.25, 0, 0.0},
        {16, 0.5, 0.75, 0, 1.0},
        {16, 0.5, 1.0, 0, 1.0},
        {17, 0.3, 0.8, 0, 0.6},
        {17, 1.0, 0.4, 0, 0.8},
        {17, 0.5, 0.4, 0, 0.5},
        {18, 0.3, 0.7, 0, 1.0},
        {18, 0.3, 0.69, 0, 0.0},
        {19, 0.5, 0.75, 0, 1.0},
        {20, 0.3, 0.8, 0, 0.5},
        {21, 0.5, 0.5, 0, 0.5},
        {22, 0.5, 0.55, 0.1, 0.5},
        {22, 0.5, 0.35, 0.1, 0.6},
        {22, 0.5, 0.2, 0.1, 0.8},
        {22, 0.5, 0.65, 0.1, 0.4},
    };
    // Mode and inputs are printed on failure, since the loop hides which row was running.
    for (const auto& c : cases)
        EXPECT_NEAR(HLChannelBlendTrafoTest::Blend(c.mode, c.x, c.y, c.value), c.expected, 1e-12)
            << "mode " << c.mode << " x " << c.x << " y " << c.y;
}

TEST(HLMergeChannelTrafo, OpacityAndUnknownModes)
{
    using HLChannelBlendTrafoTest::Blend;
    // Multiplying gives 0.4, and half of it plus half of the base 0.8 makes 0.6.
    EXPECT_DOUBLE_EQ(Blend(3, 0.8, 0.5, 0.0, 0.5), 0.8 * 0.5 + 0.4 * 0.5);
    EXPECT_DOUBLE_EQ(Blend(99, 0.3, 0.9, 0.0, 0.0), 0.3);
    // Valid modes run from 0 to 22, so these two values sit just outside either end.
    EXPECT_EQ(Raised([] { HLChannelBlendTrafoTest::Blend(23, 0.3, 0.9); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([] { HLChannelBlendTrafoTest::Blend(-1, 0.3, 0.9); }).GetCode(), ArgErr);

    HLMergeChannelTrafo trafo(1.0, 3, 0.0);
    EXPECT_EQ(trafo.GetSrcDim(), 2);
    EXPECT_EQ(trafo.GetDstDim(2), 1);
    EXPECT_EQ(trafo.GetSrcType(), HLChannelBlendTrafoTest::kNorm2);
    EXPECT_EQ(trafo.GetDstType(0), HLChannelBlendTrafoTest::kNorm1);
    EXPECT_STREQ(trafo.GetClassName(), "HLTrafo");
    EXPECT_EQ(Raised([&] { trafo.DoTrafo(HLVector(1, 0, 0.5)); }).GetCode(), IndexError);
    // The order here is mode, opacity, value. Mode 0 takes the second channel, so a quarter of 1
    // over a base of 0 gives 0.25.
    trafo.SetOperation(0, 0.25, 0.0);
    EXPECT_DOUBLE_EQ(trafo.DoTrafo(HLVector(2, 0, 0.0, 1.0)).Get(0), 0.25);
}

TEST(HLMergeChannelTrafo, SixtyFivePointLinkOfMultiply)
{
    HLObjectPtr<HLMergeChannelTrafo> trafo(new HLMergeChannelTrafo(1.0, 3, 0.0), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    trafo->BuildLink(link.GetPtr());
    EXPECT_EQ(link->GetSrcDim(), 2);
    EXPECT_EQ(link->GetDstDim(0), 1);
    EXPECT_EQ(link->GetGridSize(0), HLMergeChannelTrafo::kLinkGridPoints);
    // With 65 points the nodes lie at multiples of 1/64, so 0.5 is node 32 and no interpolation
    // error arises. What remains is at most one 16-bit step.
    EXPECT_NEAR(link->DoTrafo(HLVector(2, HLChannelBlendTrafoTest::kNorm2, 0.5, 0.5)).Get(0), 0.25, 1.0 / 65535);
    // Between the nodes the table interpolates the product within a step of the grid.
    EXPECT_NEAR(link->DoTrafo(HLVector(2, HLChannelBlendTrafoTest::kNorm2, 0.3, 0.9)).Get(0), 0.27, 1e-3);
}

TEST(HLMergeChannelTrafo, ApplyAndBlendMakeNoHeapRequest)
{
    HLApplyChannelTrafo apply(0.5, 3, 2.0);
    HLMergeChannelTrafo merge(0.75, 15, 0.0);
    const HLVector one(1, HLChannelBlendTrafoTest::kNorm1, 0.4);
    const HLVector two(2, HLChannelBlendTrafoTest::kNorm2, 0.4, 0.6);
    double sum = 0.0;
    // The vectors are built before counting starts, so that just the transforms are measured.
    // Counting ends before the expectations, which may allocate themselves.
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i) {
        sum += apply.DoTrafo(one).Get(0) + apply.Apply(i / 100.0);
        sum += merge.DoTrafo(two).Get(0) + merge.Blend(i / 100.0, 0.5);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    // Using the sum keeps the loop from being optimised away.
    EXPECT_GT(sum, 0.0);
}

TEST(HLBlendModeName, NamesAndExactLookUp)
{
    EXPECT_EQ(HLBlendModeName(0), "Paste");
    EXPECT_EQ(HLBlendModeName(14), "HardLight");
    EXPECT_EQ(HLBlendModeName(22), "Unsharpen");
    // Modes 17 and 18 do blend, but share the name that out-of-range numbers get.
    for (int32_t mode : {17, 18, 23, -1, 1000})
        EXPECT_EQ(HLBlendModeName(mode), "Unknown") << mode;
    EXPECT_EQ(HLBlendModeFromName("HardLight"), 14);
    EXPECT_EQ(HLBlendModeFromName("hardlight"), -1);
    EXPECT_EQ(HLBlendModeFromName("Unknown"), 17);
    EXPECT_EQ(HLBlendModeFromName(""), -1);
    for (int32_t mode = 0; mode < HLMergeChannelTrafo::kModeCount; ++mode) {
        // Looking up the shared name returns 17, so 18 cannot make the round trip.
        if (mode != 18)
            EXPECT_EQ(HLBlendModeFromName(HLBlendModeName(mode)), mode) << mode;
    }
}
