/*
 * Checks the base transform between XYZ colours, which maps source black and white to destination
 * black and white along a straight line in each channel. With its flag set it runs between neutral
 * blacks and adds a shift that fades out a little above black; HLNeutralBlack and
 * HLShiftNearBlack, which describe these two steps, are also tested alone. HLMergeXYZTrafo is
 * checked for blending two transforms, passing the reference points on to them and sharing their
 * ownership. Reference points are set before a colour is transformed, and without them the base is
 * the identity.
 */
#include <gtest/gtest.h>

#include <string>

#include "HLColor/HLColors.h"
#include "HLColor/HLXYZTrafoBase.h"
#include "HLData/HLDataBase.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLRenderingTestSupport.h"

namespace {

// Records the order of the point setters it receives.
class RecordingXYZTrafo : public HLXYZTrafoBase
{
public:
    RecordingXYZTrafo() : HLXYZTrafoBase(0) {}
    void SetSrcBlack(const HLVector& c) override { Note("sB", c); }
    void SetSrcWhite(const HLVector& c) override { Note("sW", c); }
    void SetDstBlack(const HLVector& c) override { Note("dB", c); }
    void SetDstWhite(const HLVector& c) override { Note("dW", c); }
    // Doubling makes this member's share of a blend easy to tell from that of a transform that
    // hardly changes the colour.
    HLVector DoTrafo(const HLVector& in) override { return in * 2; }
    std::string order;

private:
    void Note(const char* what, const HLVector& c)
    {
        order += what;
        order += ' ';
        // Checked in each setter, so a merge that passed on a point of another colour type would
        // fail.
        EXPECT_EQ(c.GetColorType(), HLColorTypes::kXYZ);
    }
};

}  // namespace

TEST(HLXYZTrafoBase, FreshBaseIsTheIdentityWithEitherFlag)
{
    for (int32_t flag : {0, 1}) {
        HLXYZTrafoBase t(flag);
        EXPECT_EQ(t.GetSrcType(), HLColorTypes::kXYZ);
        EXPECT_EQ(t.GetDstDim(0), 3);
        for (const HLVector& c : {RenderXYZ(0, 0, 0), RenderXYZ(20, 30, 10), HLMakeD50White(), RenderXYZ(3, 1, 8)})
            ExpectColor(t.DoTrafo(c), HLColorTypes::kXYZ, {c.At(0), c.At(1), c.At(2)}, 1e-9);
        EXPECT_FALSE(t.IsChanged());
    }
}

TEST(HLXYZTrafoBase, FlagClearMapsBlackAndWhiteChannelByChannel)
{
    HLXYZTrafoBase t(0);
    HLVector sB = RenderXYZ(2, 3, 4), sW = RenderXYZ(90, 95, 80), dB = RenderXYZ(0.5, 0.6, 0.2), dW = RenderXYZ(96.42, 100, 82.49);
    t.SetReferencePoints(sB, sW, dB, dW);
    // The tolerance can be 0 because the distance from the source black is exactly 0 here, which
    // leaves only the destination black.
    ExpectColor(t.DoTrafo(sB), HLColorTypes::kXYZ, {0.5, 0.6, 0.2}, 0);
    ExpectColor(t.DoTrafo(sW), HLColorTypes::kXYZ, {96.42, 100, 82.49}, 1e-12);
    // Lab in, XYZ out: the point converts first.
    HLVector mid = t.DoTrafo(RenderXYZ(46, 49, 42));
    // X = 46 is halfway from 2 to 90, so the result is halfway from 0.5 to 96.42, at 48.46.
    EXPECT_NEAR(mid.At(0), 0.5 + (96.42 - 0.5) * (46 - 2) / 88.0, 1e-12);
    // Lab 100, 0, 0 is the D50 white, so both inputs must agree up to the rounding of the
    // conversion.
    ExpectColor(t.DoTrafo(HLVector(3, HLColorTypes::kLab, 100, 0, 0)), HLColorTypes::kXYZ,
                {t.DoTrafo(HLMakeD50White()).At(0), t.DoTrafo(HLMakeD50White()).At(1),
                 t.DoTrafo(HLMakeD50White()).At(2)},
                1e-9);
}

TEST(HLXYZTrafoBase, NeutralFlagTakesTheBlackChromaticityOutNearBlackOnly)
{
    HLXYZTrafoBase t(1);
    HLVector sB = RenderXYZ(1, 1, 3);  // bluish
    HLVector dB = RenderXYZ(0.5, 0.5, 0.4);
    t.SetReferencePoints(sB, HLMakeD50White(), dB, HLMakeD50White());
    // The line between the neutral blacks does not lead from this bluish black to dB; the added
    // shift has to make up the rest, and at the black it applies in full.
    ExpectColor(t.DoTrafo(sB), HLColorTypes::kXYZ, {0.5, 0.5, 0.4}, 1e-9);

    // Half-way up the shift has faded out: the mapping runs between the neutral blacks.
    HLXYZTrafoBase neutral(0);
    // A transform with the flag clear, given the neutral blacks by hand, supplies the expected
    // value.
    neutral.SetReferencePoints(HLNeutralBlack(sB, HLMakeD50White()), HLMakeD50White(),
                               HLNeutralBlack(dB, HLMakeD50White()), HLMakeD50White());
    HLVector half = RenderXYZ(48, 50, 41);
    HLVector expected = neutral.DoTrafo(half);
    ExpectColor(t.DoTrafo(half), HLColorTypes::kXYZ, {expected.At(0), expected.At(1), expected.At(2)}, 1e-12);
}

TEST(HLXYZTrafoBase, DegeneratePointsFollowTheChosenRules)
{
    HLXYZTrafoBase t(0);
    // In X the source black and white are both 10, so the line has no slope and the result is (0 +
    // 90) / 2 = 45 whatever the input. Y still runs from 0 to 100 on both sides and keeps its 20.
    t.SetReferencePoints(RenderXYZ(10, 0, 0), RenderXYZ(10, 100, 80), RenderXYZ(0, 0, 0), RenderXYZ(90, 100, 80));
    HLVector out = t.DoTrafo(RenderXYZ(55, 20, 20));
    EXPECT_DOUBLE_EQ(out.At(0), 45);  // the mean of the destination black and white
    EXPECT_DOUBLE_EQ(out.At(1), 20);
    // A white of zero has no chromaticity to give the black, so the result is zero and not a
    // division by zero.
    HLVector zero = HLNeutralBlack(RenderXYZ(1, 1, 1), RenderXYZ(0, 0, 0));
    ExpectColor(zero, HLColorTypes::kXYZ, {0, 0, 0});
}

// The result is the colour plus w times (to - from), with w = (1 - m)^2. For (6, 6, 6) m is 18 *
// (50 / 3) / 300 = 1, so w is 0 and the colour stays. The colour with the sum -1 has a negative m,
// which counts as 0, so it gets the full shift.
TEST(HLShiftNearBlack, FadesOutQuadratically)
{
    HLVector white = RenderXYZ(100, 100, 100);
    HLVector zero = RenderXYZ(0, 0, 0);
    HLVector to = RenderXYZ(1, 2, 3);
    // r = 0.5 / (6 / 300 + 0.01) = 50 / 3; m = Sum(a) r / 300.
    ExpectColor(HLShiftNearBlack(RenderXYZ(6, 6, 6), zero, to, white), HLColorTypes::kXYZ, {6, 6, 6});
    ExpectColor(HLShiftNearBlack(RenderXYZ(-1, 0, 0), zero, to, white), HLColorTypes::kXYZ, {0, 2, 3});
    // m = 1/3: w = 4/9.
    ExpectColor(HLShiftNearBlack(RenderXYZ(2, 2, 2), zero, to, white), HLColorTypes::kXYZ,
                {2 + 4.0 / 9, 2 + 8.0 / 9, 2 + 12.0 / 9}, 1e-12);
    // Blacks of 1 % of the white's sum: r = 25, m = 1 at 4 %.
    HLVector black = RenderXYZ(1, 1, 1);
    // 4.96 is 1 + 0.04 * 99, which is 4 % of the way from black to white: m = 11.88 * 25 / 297 =
    // 1, the end of the shift.
    HLVector at = HLShiftNearBlack(RenderXYZ(4.96, 4.96, 4.96), black, zero, white);
    EXPECT_NEAR(at.At(0), 4.96, 1e-12);
    // Here m is 10.5 * 25 / 297, about 0.884, which leaves w at about 0.013 and still pulls the
    // colour down slightly.
    HLVector below = HLShiftNearBlack(RenderXYZ(4.5, 4.5, 4.5), black, zero, white);
    EXPECT_LT(below.At(0), 4.5);
    // A Lab colour comes back as XYZ.
    EXPECT_EQ(HLShiftNearBlack(HLVector(3, HLColorTypes::kLab, 50, 0, 0), zero, to, white).GetColorType(),
              HLColorTypes::kXYZ);
}

TEST(HLMergeXYZTrafo, BlendsForwardsAndCopiesWithoutMembers)
{
    auto* first = new HLXYZTrafoBase(0);
    auto* second = new RecordingXYZTrafo;
    HLMergeXYZTrafo merge(first, second, true, 0.25);
    merge.SetReferencePoints(RenderXYZ(1, 1, 1), HLMakeD50White(), RenderXYZ(0, 0, 0), HLMakeD50White());
    // Both blacks arrive before both whites, unlike the argument order of SetReferencePoints.
    EXPECT_EQ(second->order, "sB dB sW dW ");
    HLVector c = RenderXYZ(10, 20, 30);
    // Has to follow the merge's SetReferencePoints, which also set the points of this member.
    HLVector a = first->DoTrafo(c);
    HLVector out = merge.DoTrafo(c);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(out.At(i), 0.75 * a.At(i) + 0.25 * 2 * c.At(i), 1e-12);

    HLMergeXYZTrafo firstOnly(first, second, false, 0);
    HLMergeXYZTrafo secondOnly(first, second, false, 1);
    HLVector f = firstOnly.DoTrafo(c), s = secondOnly.DoTrafo(c);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(f.At(i), a.At(i));
        EXPECT_DOUBLE_EQ(s.At(i), 2 * c.At(i));
    }
    // The reference from creation went to merge through its true argument; firstOnly and
    // secondOnly, made with false, each added one of their own.
    EXPECT_EQ(first->GetRefCount(), 3);

    HLMergeXYZTrafo empty(nullptr, nullptr, false, 0.5);
    HLVector lab(3, HLColorTypes::kLab, 50, 10, 20);
    // With no member to apply, even the Lab type is kept and nothing is converted to XYZ.
    ExpectColor(empty.DoTrafo(lab), HLColorTypes::kLab, {50, 10, 20});
}

TEST(HLXYZTrafoBase, ReportsTheRootNameAndSavesOnlyTheType)
{
    HLXYZTrafoBase t(1);
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    EXPECT_EQ(t.DynamicCast("HLXYZTrafoBase"), nullptr);
    HLDataBase db;
    t.Save(db);
    // Type is the only entry, so neither the flag of 1 nor the reference points can be read back
    // from the database.
    EXPECT_EQ(db.GetCount(), 1);
    EXPECT_EQ(db.GetOrSetString("Type", "", false), HLString("HLTrafo"));
}
