/*
 * Runs searches for a colour along a path, or in a mixture of two to four colours, on inputs whose
 * answers can be worked out by hand. An identity transform stands between parameter and result, so
 * the colour found can be compared directly with the point on the path or the mixture. Each search
 * class is tried first through its single steps (colour for a parameter, error of that colour),
 * then through the whole search. Null transforms, null paths and mixed dimensions are passed in
 * too, and the error code they raise is checked.
 */
#include "HLColor/HLColorFinding.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLSpline.h"

// Compiled on its own, outside the unity batches.
using namespace HLColorTypes;

namespace {

HLVector Lab(double l, double a, double b)
{
    return HLVector(3, kLab, l, a, b);
}

// Counts the colours it passes through unchanged.
class FindingTestIdentity : public HLTrafo
{
public:
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        // Returning the input unchanged keeps the search result the same as with a plain identity;
        // only the number of evaluations is observed.
        return in;
    }
    int32_t calls = 0;
};

}  // namespace

TEST(HLBalanceColorTrafo, BalanceOfMeasuresTheRelativePositionBetweenTheEnds)
{
    HLTrafo identity;
    HLInterpolateVectorFunc path(Lab(20, 0, 0), Lab(80, 0, 0));
    HLBalanceColorTrafo balance(&identity, &path, kDeltaE76);
    balance.SetEnds(Lab(20, 0, 0), Lab(80, 0, 0));
    EXPECT_DOUBLE_EQ(balance.BalanceOf(Lab(20, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(balance.BalanceOf(Lab(80, 0, 0)), 1);
    // (35 - 20) / (80 - 20) = 15 / 60 = 0.25.
    EXPECT_DOUBLE_EQ(balance.BalanceOf(Lab(35, 0, 0)), 0.25);
    // Equal ends leave a span of length zero, over which no fraction can be formed; the middle
    // value 0.5 is the agreed answer.
    balance.SetEnds(Lab(50, 10, 10), Lab(50, 10, 10));
    EXPECT_DOUBLE_EQ(balance.BalanceOf(Lab(50, 10, 10)), 0.5);
    // Parameters outside 0..1 are evaluated at the nearest end, and moved there.
    HLVector beyond(1, 0, 1.3), end(1, 0, 1.0), before(1, 0, -0.5);
    EXPECT_EQ(balance.ColorAt(beyond), balance.ColorAt(end));
    // ColorAt writes the limited parameter back into its argument, which is why these vectors are
    // not const.
    EXPECT_EQ(beyond.At(0), 1);
    // The ends are still Lab(50, 10, 10) here, so the result Lab(20, 0, 0) shows that ColorAt
    // reads the path and not the ends.
    EXPECT_EQ(balance.ColorAt(before), Lab(20, 0, 0));
    // The error is the signed distance from the target fraction (0 until a search sets it).
    HLVector residuals, quarter(1, 0, 0.25);
    // Calc measures against the ends, so they must match the path again: 0.25 gives L* 35, balance
    // 0.25, less the target 0.
    balance.SetEnds(Lab(20, 0, 0), Lab(80, 0, 0));
    EXPECT_NEAR(balance.Calc(residuals, quarter), 0.25, 1e-12);
    ASSERT_EQ(residuals.GetDim(), 1);
    EXPECT_NEAR(residuals.At(0), 0.25, 1e-12);
}

TEST(HLBalanceColorTrafo, FindBalanceSearchesThePathForTheFraction)
{
    HLInterpolateVectorFunc path(Lab(20, 0, 0), Lab(80, 0, 0));
    struct Case
    {
        double target;
        double lightness;
        double tolerance;
    };
    // The automatic difference weighs lightness by its own scale: L* 35 lies within 0.6.
    for (const Case& c : {Case{0.25, 35, 0.6}, Case{0.5, 50, 0.6}, Case{0, 20, 0.6}}) {
        // A fresh counter for each case, so that the call limits below apply to one search.
        FindingTestIdentity identity;
        HLBalanceColorTrafo balance(&identity, &path, kDeltaAuto);
        const HLVector found = balance.FindBalance(c.target);
        EXPECT_NEAR(found.At(0), c.lightness, c.tolerance) << c.target;
        // On a path 60 units long, 0.01 of the fraction is the same 0.6 that the lightness may be
        // off.
        EXPECT_LE(std::fabs(balance.BalanceOf(found) - c.target), 0.01) << c.target;
        EXPECT_GT(identity.calls, 2);
        EXPECT_LE(identity.calls, 2 + 100 * 4);
    }
    // Without a transform the first evaluation raises.
    HLBalanceColorTrafo empty(nullptr, &path, kDeltaAuto);
    HLVector p(1, 0, 0.5), residuals;
    EXPECT_EQ(Raised([&] { empty.Calc(residuals, p); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { empty.FindBalance(0.5); }).GetCode(), PtrInvalid);
    HLTrafo identity;
    HLBalanceColorTrafo pathless(&identity, nullptr, kDeltaAuto);
    EXPECT_EQ(Raised([&] { pathless.FindBalance(0.5); }).GetCode(), PtrInvalid);
}

TEST(HLNextColorTrafo, FindsThePathColourNearestTheTarget)
{
    HLTrafo identity;
    HLInterpolateVectorFunc path(Lab(20, 0, 0), Lab(80, 0, 0));
    HLNextColorTrafo next(&identity, &path, kDeltaE76);
    // The target lies 30 off the path in a*. The distance sqrt((L - 62)^2 + 900) is smallest at L*
    // 62, so the offset must not shift the result.
    const HLVector found = next.FindNextColor(&identity, Lab(62, 30, 0));
    EXPECT_NEAR(found.At(0), 62, 0.5);
    // A null argument gives ArgErr, while a null pointer held since construction gives PtrInvalid.
    EXPECT_EQ(Raised([&] { next.FindNextColor(nullptr, Lab(62, 0, 0)); }).GetCode(), ArgErr);
    HLNextColorTrafo empty(nullptr, &path, kDeltaE76);
    HLVector p(1, 0, 0.5), residuals;
    EXPECT_EQ(Raised([&] { empty.Calc(residuals, p); }).GetCode(), PtrInvalid);
}

TEST(HLMergeErrTrafo, MergeColorMixesTwoToFourColours)
{
    HLTrafo identity;
    const HLVector c1(4, kCMYK, 100, 0, 0, 0), c2(4, kCMYK, 0, 100, 0, 0), c3(4, kCMYK, 0, 0, 100, 0),
        c4(4, kCMYK, 0, 0, 0, 100), none;
    HLVector half(2, 0, 0.5, 0.5);
    HLMergeErrTrafo four(&identity, c1, c2, c3, c4, Lab(50, 0, 0), kDeltaAuto);
    // At half and half each of the four colours weighs 0.5 * 0.5 = 0.25.
    EXPECT_EQ(four.MergeColor(half), HLVector(4, kCMYK, 25, 25, 25, 25));
    HLMergeErrTrafo three(&identity, c1, c2, c3, none, Lab(50, 0, 0), kDeltaAuto);
    // With three colours the first two share one half and the third takes the other: 0.25, 0.25
    // and 0.5.
    EXPECT_EQ(three.MergeColor(half), HLVector(4, kCMYK, 25, 25, 50, 0));
    HLVector quarter(1, 0, 0.25), outside(2, 0, 1.7, -3.0);
    HLMergeErrTrafo two(&identity, c1, c2, none, none, Lab(50, 0, 0), kDeltaAuto);
    EXPECT_EQ(two.MergeColor(quarter), HLVector(4, kCMYK, 75, 25, 0, 0));
    // Nothing is extrapolated: 1.7 and -3.0 act as the corner (1, 0), which is the third colour
    // alone.
    EXPECT_EQ(three.MergeColor(outside), c3);
    // Colours of different dimensions cannot be mixed.
    HLMergeErrTrafo mixed(&identity, c1, Lab(50, 0, 0), none, none, Lab(50, 0, 0), kDeltaAuto);
    EXPECT_EQ(Raised([&] { mixed.MergeColor(quarter); }).GetCode(), DimMismatch);
    HLMergeErrTrafo empty(nullptr, c1, c2, none, none, Lab(50, 0, 0), kDeltaAuto);
    HLVector residuals;
    EXPECT_EQ(Raised([&] { empty.Calc(residuals, quarter); }).GetCode(), PtrInvalid);
}

TEST(HLFindMergeColor, FindsTheMixtureThatMatchesTheTarget)
{
    HLTrafo identity;
    const HLVector none;
    // The mixtures all have a* 0, so a* 5 cannot be reached and only the lightness is checked. The
    // two empty vectors leave a mixture of two colours.
    const HLVector found = HLFindMergeColor(&identity, Lab(35, 5, 0), Lab(20, 0, 0), Lab(80, 0, 0), none, none);
    EXPECT_NEAR(found.At(0), 35, 1);
    // Three colours: the target at a quarter towards the second and a quarter towards the third
    // (the search starts at half and half).
    const HLVector target = Lab(45, 15, 5);
    // The weights are 0.5625, 0.1875 and 0.25: a* = 0.1875 * 80 = 15, b* = 0.25 * 20 = 5, L* = 40
    // + 0.25 * 20 = 45.
    const HLVector mixed = HLFindMergeColor(&identity, target, Lab(40, 0, 0), Lab(40, 80, 0), Lab(60, 0, 20), none);
    EXPECT_LT(mixed.Distance(target), 1);
    // Lab(50, 20, 10) is the half and half mixture, so this fails if the search never leaves its
    // start.
    EXPECT_GT(mixed.Distance(Lab(50, 20, 10)), 5);
    EXPECT_EQ(Raised([&] { HLFindMergeColor(nullptr, target, Lab(40, 0, 0), Lab(40, 80, 0), none, none); }).GetCode(),
              ArgErr);
}

TEST(HLOverprintColorFunc, RunsFromAThroughTheOverprintToB)
{
    HLOverprintColorFunc path(HLVector(4, kCMYK, 100, 0, 0, 0), HLVector(4, kCMYK, 0, 100, 0, 0));
    struct Case
    {
        double t;
        double c;
        double m;
    };
    // The first half of the path adds the second colour, the last half takes the first away: at
    // 0.25 magenta is 50, at 0.75 cyan has fallen to 50.
    for (const Case& e : {Case{0, 100, 0}, Case{0.25, 100, 50}, Case{0.5, 100, 100}, Case{0.75, 50, 100},
                          Case{1, 0, 100}}) {
        HLVector out;
        path.Evaluate(out, e.t);
        EXPECT_EQ(out.GetColorType(), kCMYK);
        EXPECT_NEAR(out.At(0), e.c, 1e-9) << e.t;
        EXPECT_NEAR(out.At(1), e.m, 1e-9) << e.t;
        EXPECT_EQ(out.At(2), 0);
        EXPECT_EQ(out.At(3), 0);
    }
    // Where both colours have ink, the tones combine as overprinted changes.
    HLOverprintColorFunc both(HLVector(4, kCMYK, 50, 20, 0, 0), HLVector(4, kCMYK, 50, 40, 0, 0));
    HLVector out;
    both.Evaluate(out, 0.5);
    // The paper left free multiplies: 1 - 0.5 * 0.5 = 0.75 for cyan and 1 - 0.8 * 0.6 = 0.52 for
    // magenta.
    EXPECT_NEAR(out.At(0), 75, 1e-9);
    EXPECT_NEAR(out.At(1), 52, 1e-9);
}
