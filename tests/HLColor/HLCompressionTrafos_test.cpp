/*
 * Checks how the XYZ compression trafos carry colours from one black and white pair to another,
 * and how HLFindLineClipping finds where a trafo's output meets its limits along a line. Most
 * compression tests set four reference points, call DoTrafo and compare the result with fixed
 * numbers, with the linear HLXYZTrafoBase or with a second compression. Several of them share the
 * media set by SetMedia, so their expected numbers depend on it. The clipping tests use a small
 * scaling trafo as the device, so that the clipping point can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "HLColor/HLCAM02Conditions.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLCompressionTrafos.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

namespace {

// Every compression of the family, for the flag.
std::vector<std::unique_ptr<HLXYZTrafoBase, void (*)(HLXYZTrafoBase*)>> AllCompressions(int32_t flag)
{
    // The objects are given back through Release() instead of delete. The lambda captures nothing,
    // so it converts to the plain function pointer that the unique_ptr type names as its deleter.
    auto release = [](HLXYZTrafoBase* t) { t->Release(); };
    std::vector<std::unique_ptr<HLXYZTrafoBase, void (*)(HLXYZTrafoBase*)>> all;
    all.emplace_back(new HLPercCompressionTrafo(flag), release);
    all.emplace_back(new HLAbsCompressionTrafo(flag), release);
    all.emplace_back(new HLRelCompressionTrafo(flag), release);
    // The first switch moves black and the second moves white. The list holds this class once with
    // both and once with black only, so a test that expects white to move has to skip the second
    // entry.
    all.emplace_back(new HLMinCompressionTrafo(flag, true, true), release);
    all.emplace_back(new HLMinCompressionTrafo(flag, true, false), release);
    all.emplace_back(new HLTestCompressionTrafo(flag), release);
    return all;
}

// A paper-like source and a darker destination.
void SetMedia(HLXYZTrafoBase& t)
{
    // The order is source black, source white, destination black, destination white. Black Y falls
    // from 3.2 to 0.83 and white Y rises from 93 to 100, so both ends move.
    t.SetReferencePoints(RenderXYZ(3, 3.2, 2.5), RenderXYZ(90, 93, 75), RenderXYZ(0.8, 0.83, 0.7), RenderXYZ(96.42, 100, 82.49));
}

}  // namespace

TEST(HLCompressionTrafos, EqualMediaLeaveInRangeColoursUnchanged)
{
    // All of these lie between the black and the white set below in every channel; the identity is
    // claimed for that range only.
    const HLVector colours[] = {RenderXYZ(5, 5.5, 4), RenderXYZ(20, 30, 10), RenderXYZ(45, 46, 40), RenderXYZ(80, 70, 60), RenderXYZ(89, 92, 74)};
    for (int32_t flag : {0, 1}) {
        for (auto& t : AllCompressions(flag)) {
            t->SetReferencePoints(RenderXYZ(3, 3.2, 2.5), RenderXYZ(90, 93, 75), RenderXYZ(3, 3.2, 2.5), RenderXYZ(90, 93, 75));
            for (const HLVector& c : colours)
                ExpectColor(t->DoTrafo(c), HLColorTypes::kXYZ, {c.At(0), c.At(1), c.At(2)}, 1e-9);
        }
    }
}

TEST(HLCompressionTrafos, EveryCompressionCarriesBlackAndWhiteAcross)
{
    for (auto& t : AllCompressions(0)) {
        // The cast gives null for the other classes, which then go on to the check. Only the
        // black-only variant is skipped, because its white stays at 90, 93, 75.
        auto* minimum = dynamic_cast<HLMinCompressionTrafo*>(t.get());
        if (minimum && !minimum->GetCompressWhite())
            continue;
        SetMedia(*t);
        HLVector white = t->DoTrafo(RenderXYZ(90, 93, 75));
        ExpectColor(white, HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-6);
    }
    // Black needs no skip: both minimum entries in the list have the black switch on.
    for (auto& t : AllCompressions(1)) {
        SetMedia(*t);
        ExpectColor(t->DoTrafo(RenderXYZ(3, 3.2, 2.5)), HLColorTypes::kXYZ, {0.8, 0.83, 0.7}, 1e-6);
    }
}

TEST(HLPercCompressionTrafo, LiftsTheDarkTonesForADarkerSourceBlack)
{
    HLPercCompressionTrafo t(0);
    t.SetReferencePoints(RenderXYZ(0.5, 0.5, 0.4), HLMakeD50White(), RenderXYZ(4, 4.2, 3.4), HLMakeD50White());
    HLVector out = t.DoTrafo(RenderXYZ(10, 10.37, 8.55));
    // The linear map over the same media is the yardstick: it shows how much of the lift comes
    // from the curve and not from the changed black.
    HLXYZTrafoBase linear(0);
    linear.SetReferencePoints(RenderXYZ(0.5, 0.5, 0.4), HLMakeD50White(), RenderXYZ(4, 4.2, 3.4), HLMakeD50White());
    EXPECT_GT(out.At(1), linear.DoTrafo(RenderXYZ(10, 10.37, 8.55)).At(1));
    // A factor above 1 puts the curve above the diagonal, which is what raises the dark tones.
    EXPECT_GT(t.GetCurve().GetFactor(), 1);
}

TEST(HLPercCompressionTrafo, NegativeConeValuesApproachMinusTwoPercent)
{
    HLPercCompressionTrafo t(0);
    // Equal media with zero blacks: h is the cone response over the white's.
    HLMatrix m = HLCAT02Matrix();
    HLVector coneWhite = m * HLMakeD50White();
    // Every cone channel is set to -0.1 of the white's. The expected -0.1 / 6, about -0.0167,
    // equals h / (1 - 50h) at h = -0.1, an expression that tends to -1/50 for large negative h.
    HLVector cone(3, 0, -0.1 * coneWhite.At(0), -0.1 * coneWhite.At(1), -0.1 * coneWhite.At(2));
    HLVector xyz = Inverse(m) * cone;
    // The cone vector was built with colour type 0, so the XYZ type is set by hand before the
    // vector goes into DoTrafo.
    xyz.SetColorType(HLColorTypes::kXYZ);
    HLVector out = t.DoTrafo(xyz);
    HLVector outCone = m * out;
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(outCone.At(i) / coneWhite.At(i), -0.1 / 6, 1e-12);
}

TEST(HLPercCompressionTrafo, RefusesABlackWithoutAnExponent)
{
    HLPercCompressionTrafo t(1);
    // The source black of 150 is lighter than the D50 white. Setting it raises nothing here; the
    // error comes with the first DoTrafo.
    t.SetReferencePoints(RenderXYZ(150, 150, 150), HLMakeD50White(), HLMakeXYZBlack(), HLMakeD50White());
    ExpectError([&] { t.DoTrafo(RenderXYZ(20, 20, 20)); }, ArgErr, 1187, "CIETools");
    // The failed call leaves the trafo marked as changed, so it does not pass for one that is
    // ready to use.
    EXPECT_TRUE(t.IsChanged());
    // Now the destination black is the bad one, and only in Y: a single channel above the white is
    // enough for the same error.
    t.SetReferencePoints(HLMakeXYZBlack(), HLMakeD50White(), RenderXYZ(0, 300, 0), HLMakeD50White());
    ExpectError([&] { t.DoTrafo(RenderXYZ(20, 20, 20)); }, ArgErr, 1187);
}

TEST(HLRelAndAbsCompression, MapLinearlyOutsideTheSourceRange)
{
    HLRelCompressionTrafo rel(0);
    HLAbsCompressionTrafo abs(0);
    HLXYZTrafoBase linear(0);
    // The casts give both pointers one type, which the braced list needs. The absolute trafo gets
    // its media further down.
    for (HLXYZTrafoBase* t : {static_cast<HLXYZTrafoBase*>(&rel), static_cast<HLXYZTrafoBase*>(&linear)})
        t->SetReferencePoints(RenderXYZ(3, 3.2, 2.5), RenderXYZ(90, 93, 75), RenderXYZ(0.8, 0.83, 0.7), RenderXYZ(96.42, 100, 82.49));
    // Below the source black of 3, 3.2, 2.5 in every channel, so the curve must not act and the
    // result has to match the linear map.
    HLVector darker = RenderXYZ(1, 1, 1);
    HLVector expected = linear.DoTrafo(darker);
    ExpectColor(rel.DoTrafo(darker), HLColorTypes::kXYZ, {expected.At(0), expected.At(1), expected.At(2)}, 1e-12);
    // Inside the range the relative curve bends the colour away from the linear map.
    EXPECT_GT(std::fabs(rel.DoTrafo(RenderXYZ(10, 10, 10)).At(1) - linear.DoTrafo(RenderXYZ(10, 10, 10)).At(1)), 1e-3);

    // Absolute: the darkest part bends from the source black onto the destination black.
    SetMedia(abs);
    // Slightly above the source black, whose Y is 3.2. The result must be darker than the input's
    // 3.5 yet stay above the destination black's 0.83.
    HLVector nearBlack = abs.DoTrafo(RenderXYZ(3.3, 3.5, 2.8));
    EXPECT_GT(nearBlack.At(1), 0.83);
    EXPECT_LT(nearBlack.At(1), 3.5);
    HLVector mid = abs.DoTrafo(RenderXYZ(40, 42, 35));
    EXPECT_TRUE(std::isfinite(mid.At(0)) && std::isfinite(mid.At(1)) && std::isfinite(mid.At(2)));
}

TEST(HLMinCompressionTrafo, SwitchesChooseWhatMoves)
{
    // With both switches off the colours must come back exactly, as the tolerance of 0 demands, so
    // even the rounding of a trip through another colour space would fail.
    HLMinCompressionTrafo off(1, false, false);
    SetMedia(off);
    for (const HLVector& c : {RenderXYZ(3, 3.2, 2.5), RenderXYZ(50, 40, 30), RenderXYZ(90, 93, 75)})
        ExpectColor(off.DoTrafo(c), HLColorTypes::kXYZ, {c.At(0), c.At(1), c.At(2)}, 0);

    // Black only: colours lighter than the lower knee stay.
    HLMinCompressionTrafo black(0, true, false);
    SetMedia(black);
    ExpectColor(black.DoTrafo(RenderXYZ(3, 3.2, 2.5)), HLColorTypes::kXYZ, {0.8, 0.83, 0.7}, 1e-12);
    ExpectColor(black.DoTrafo(RenderXYZ(90, 93, 75)), HLColorTypes::kXYZ, {90, 93, 75}, 0);
    ExpectColor(black.DoTrafo(RenderXYZ(20, 15, 12)), HLColorTypes::kXYZ, {20, 15, 12}, 0);

    // White only with the neutral flag: no neutral-black step, so a dark colour stays absolute.
    HLMinCompressionTrafo white(1, false, true);
    SetMedia(white);
    ExpectColor(white.DoTrafo(RenderXYZ(3, 3.2, 2.5)), HLColorTypes::kXYZ, {3, 3.2, 2.5}, 0);
    ExpectColor(white.DoTrafo(RenderXYZ(90, 93, 75)), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-12);
}

TEST(HLTestCompressionTrafo, EqualsTheMinimumCompressionWithBothSwitches)
{
    for (int32_t flag : {0, 1}) {
        HLTestCompressionTrafo test(flag);
        HLMinCompressionTrafo both(flag, true, true);
        SetMedia(test);
        SetMedia(both);
        // The first colour is darker than the source black and the last is lighter than the source
        // white, so the branches outside the range are compared too.
        for (const HLVector& c : {RenderXYZ(2, 2, 2), RenderXYZ(4, 4.5, 3), RenderXYZ(30, 30, 30), RenderXYZ(70, 80, 60), RenderXYZ(95, 99, 80)}) {
            HLVector a = test.DoTrafo(c);
            HLVector b = both.DoTrafo(c);
            // The comparison is exact, without a tolerance: both classes have to do the same
            // arithmetic in the same order.
            EXPECT_EQ(a, b);
        }
    }
}

namespace {

// XYZ to RGB as a scale, clipped to 0..255 like a device, or unclipped.
class LineClippingScaleTrafo : public HLColorTypeTrafo
{
public:
    LineClippingScaleTrafo(double scale, bool clip, double offset = 0) : scale_(scale), offset_(offset), clip_(clip) {}
    HLColorType GetSrcType() const override { return HLColorTypes::kXYZ; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kRGB; }
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out(3, HLColorTypes::kRGB);
        for (int32_t i = 0; i < 3; ++i) {
            // The offset is added before clipping, so a scale of 0 with an offset of 127.5 gives a
            // constant mid-grey whatever the input.
            double v = in.At(i) * scale_ + offset_;
            out[i] = clip_ ? std::clamp(v, 0.0, 255.0) : v;
        }
        return out;
    }

private:
    double scale_;
    double offset_;
    bool clip_;
};

}  // namespace

TEST(HLFindLineClipping, StopsWhereTheOutputReachesItsLimitsWithinTheTolerance)
{
    // With a scale of 10, the limit of 255 is reached at an input of 25.5. Along the direction
    // 0.5, 1, 0.25 used at the end, the second channel gets there first, so h is the same as for
    // 1, 1, 1.
    LineClippingScaleTrafo t(10, true);
    HLVector point, value;
    const HLVector start = XYZ(0, 0, 0);
    // Clipping starts at h = 25.5; the default tolerance keeps 1/255 of the range (one unit) away.
    double h = HLFindLineClipping(&t, start, XYZ(1, 1, 1), point, value, 0);
    // One unit below the limit is 254, and 254 / 10 = 25.4.
    EXPECT_NEAR(h, 25.4, 1e-3);
    // Both output arguments belong to the returned h: point is start + h * direction, and value is
    // the trafo's output at that point.
    ExpectColor(point, HLColorTypes::kXYZ, {h, h, h}, 1e-12);
    ExpectColor(value, HLColorTypes::kRGB, {10 * h, 10 * h, 10 * h}, 1e-9);
    // A coarser tolerance stops earlier: 0.02 of 255.
    EXPECT_NEAR(HLFindLineClipping(&t, start, XYZ(1, 1, 1), point, value, 0.02), (255 - 5.1) / 10, 1e-3);
    // The channel that clips first decides.
    EXPECT_NEAR(HLFindLineClipping(&t, start, XYZ(0.5, 1, 0.25), point, value, 0), 25.4, 1e-3);
}

TEST(HLFindLineClipping, OutputThatNeverClipsDoublesTwentyTimes)
{
    // A constant output (0 scale, mid-grey offset) never leaves its range: the step doubles from 1
    // to 2^20 and the bisection closes in on that last step.
    LineClippingScaleTrafo flat(0, false, 127.5);
    HLVector point, value;
    double h = HLFindLineClipping(&flat, XYZ(0, 0, 0), XYZ(1, 1, 1), point, value, 0);
    // The result is 2^20 - 1 = 1048575. The search is bounded, so a caller gets a finite h even
    // when no limit was met.
    EXPECT_NEAR(h, 1048576.0 - 1, 1e-6);

    // A linear output sets its bounds from the probes (h up to 128): the search ends just inside.
    LineClippingScaleTrafo linear(1, false);
    h = HLFindLineClipping(&linear, XYZ(0, 0, 0), XYZ(1, 1, 1), point, value, 0);
    EXPECT_NEAR(h, 128, 1e-3);
    // A null trafo is reported as an argument error. The lambda captures nothing, so it declares
    // its own output vectors.
    EXPECT_EQ(Raised([] {
                  HLVector p, v;
                  HLFindLineClipping(nullptr, XYZ(0, 0, 0), XYZ(1, 1, 1), p, v, 0);
              }).GetCode(),
              ArgErr);
}
