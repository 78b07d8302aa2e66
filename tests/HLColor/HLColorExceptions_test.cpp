/*
 * Exercises the ink corrections that pull a transform's answer back towards the ink structure of
 * its source colour, from flag sets and option text up to whole transforms. The small helpers
 * build CMYK and six-ink colours and ready-set transforms, and most tests run tables of source,
 * result, flags and expected ink values. Source and result go in as a pair: directly through
 * ApplyExceptions, or through DoTrafo, which needs the source stored beforehand as the reference
 * vector. With kFilterExceptions the per-channel handler does the work, otherwise a handler picked
 * by source type, so the same input can give different numbers in two tables.
 */
#include "HLColor/HLColorExceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLTrafoList.h"

using namespace HLColorTypes;
namespace F = HLExceptionFlags;

namespace {

HLVector CMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

// The list must hold six values, because only a bare pointer goes on to the constructor next to
// the count 6.
HLVector Inks6(const std::vector<double>& v)
{
    return HLVector(6, HLColorTypeForChannels(6), v.data());
}

// An exception transform with the flags, the ink-channel mode and the option text.
HLObjectPtr<HLColorException> MakeException(HLColorType src, HLColorType dst, int32_t flags, int32_t mode = 0,
                                            const char* options = "")
{
    // The tests pass true along with a freshly made object and false where another smart pointer
    // goes on holding it.
    HLObjectPtr<HLColorException> e(new HLColorException(src, dst), true);
    e->SetFlags(flags);
    e->SetInkChannelMode(mode);
    e->SetOptions(HLString(options));
    return e;
}

// A transform that answers one fixed colour whatever it gets.
class FixedAnswerTrafo : public HLTrafo
{
public:
    explicit FixedAnswerTrafo(const HLVector& answer) : answer_(answer) {}
    int32_t GetSrcDim() const override { return 4; }
    // Dimension and type follow the stored answer, so the class can stand for a transform into
    // another colour space, while the source side is fixed at CMYK.
    int32_t GetDstDim(int32_t) const override { return answer_.GetDim(); }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return answer_.GetColorType(); }
    HLVector DoTrafo(const HLVector&) override { return answer_; }

private:
    HLVector answer_;
};

// An exception transform whose data-set pass fails.
class ThrowingException : public HLColorException
{
public:
    ThrowingException() : HLColorException(kCMYK, kCMYK) {}
    // FindExceptionSamples reaches this override during its pass, so the error arises while that
    // method has its flags changed.
    HLVector ApplyExceptions(const HLVector&, const HLVector&) override
    {
        HLRaise(UnexpectedErr, "test", "test", 1);
    }
};

}  // namespace

TEST(HLExceptionFlags, NamesHelpAndWhetherAnExceptionIsNeeded)
{
    // A name belongs to a single bit. The value 3 is two flags at once and therefore "Unknown",
    // while 0 has the name "None".
    EXPECT_STREQ(HLExceptionFlagName(0), "None");
    EXPECT_STREQ(HLExceptionFlagName(3), "Unknown");
    EXPECT_STREQ(HLExceptionFlagName(0x10), "FullCMY");
    EXPECT_STREQ(HLExceptionFlagName(0x40000), "FullBlackToBlack");
    EXPECT_STREQ(HLExceptionFlagName(F::kNoLinearization), "NoLinearization");
    // Help text and names are separate strings and word some bits differently: 16 is PureCMY here
    // and FullCMY above, 262144 is MaxSecondaries here and FullBlackToBlack above.
    EXPECT_STREQ(HLExceptionFlagsHelp(),
                 "PureBlack(1) + BlackOverprint(2) + LinearizeGray(4)|IgnoreGray(8)|PureGray(12) + PureCMY(16) + "
                 "PurePrimaries(32) + PureRGB(64) + PureWhite(128) + Duplex(256) + Triplex(512) + FullBlack(1024) "
                 "+ Purify(2048) + PureSecondaries(4096) + LimitPrimaries(8192) + PreserveZeroBlack(16384) + "
                 "TriplexBelowTAC(32768) + ClipToEdge(65536) + Preserve100Black(131072) + MaxSecondaries(262144) "
                 "+ FilterExceptions(524288)");
    struct Case
    {
        int32_t flags;
        int32_t mode;
        const char* text;
        bool required;
    };
    // Flags, mode and text can each make the transform necessary. The filter and purify bits with
    // mode 1 do not, nor does kAutoOn alone, but modes 2 and -1 do without a flag, and so does a
    // total-ink range in the text.
    for (const Case& c : {Case{F::kFilterExceptions | F::kPurify, 1, "", false}, Case{F::kAutoOn, 0, "", false},
                          Case{F::kPureBlack, 0, "", true}, Case{0, 2, "", true}, Case{0, -1, "", true},
                          Case{0, 0, "TAC Min 0 Max 300", true}})
        EXPECT_EQ(HLColorException::IsRequired(c.flags, c.mode, HLString(c.text)), c.required) << c.flags;
}

TEST(HLExceptionFlags, AllowedImpliedAndNormalisedSets)
{
    // The last argument is the rendering intent. Going from -1 to 3 adds just the bit 0x80, which
    // the help text lists as PureWhite(128).
    EXPECT_EQ(HLExceptionAllowedFlags(0, kCMYK, kCMYK, -1), 0x7C0FFF7F);
    EXPECT_EQ(HLExceptionAllowedFlags(0, kCMYK, kCMYK, 3), 0x7C0FFFFF);
    // A grey source allows only the grey and black flags besides the passive ones.
    EXPECT_EQ(HLExceptionAllowedFlags(0, kGray, kCMYK, -1) & ~(F::kPassive | F::kClipToEdge | F::kPreserveTVI),
              F::kPureBlack | F::kLinearizeGray | F::kIgnoreGray);
    // The first argument is the set already chosen, and kFilterExceptions in it opens the kPureCM
    // flags.
    EXPECT_EQ(HLExceptionAllowedFlags(F::kFilterExceptions, kCMYK, kCMYK, -1) & F::kPureCM, F::kPureCM);
    // Implied flags come in even where they are not allowed.
    EXPECT_EQ(HLExceptionNormalizeFlags(0, kCMYK, kCMYK, -1, F::kTriplex), 0x0FF01375);
    // The part 0x00700000 lies outside the allowed 0x7C0FFF7F from above and gets in only by
    // implication.
    EXPECT_EQ(HLExceptionNormalizeFlags(0, kCMYK, kCMYK, -1, F::kPurePrimaries), 0x04700030);
    // With the filter flag, triplex implies far less: 0x80384 is FilterExceptions(524288) +
    // Triplex(512) + Duplex(256) + PureWhite(128) + LinearizeGray(4), without the bits above
    // 0x80000 that it brings in otherwise.
    EXPECT_EQ(HLExceptionNormalizeFlags(F::kFilterExceptions, kCMYK, kCMYK, -1, F::kFilterExceptions | F::kTriplex),
              0x00080384);
    // A flag the current ones imply already cannot be chosen again.
    EXPECT_EQ(HLExceptionSelectableFlags(F::kDuplex, kCMYK, kCMYK, -1) & F::kPurePrimaries, 0);
    // A perceptual intent makes grey linearisation imply black-only black.
    EXPECT_EQ(HLExceptionImpliedFlags(F::kLinearizeGray | F::kFilterExceptions, kCMYK, kCMYK, 0) & F::kPureBlack,
              F::kPureBlack);
    EXPECT_EQ(HLExceptionImpliedFlags(F::kLinearizeGray | F::kFilterExceptions, kCMYK, kCMYK, -1) & F::kPureBlack, 0);
}

TEST(HLColorExceptionOptions, AreasAndTheTotalInkRangeClaimColours)
{
    // The two lines of the text are independent claims. Only the spot becomes an area; the
    // total-ink range is kept apart and does not raise the count.
    auto e = MakeException(kCMYK, kCMYK, 0, 0, "Spot CMYK 0 100 0 0 Radius 3 IgnoreTAC\nTAC Min 280 Max 320");
    ASSERT_EQ(e->GetAreas().GetCount(), 1);
    bool respect = true;
    // The colour is sqrt(2² + 2²) = 2.83 away from the spot, inside the radius of 3, so it has
    // full weight. IgnoreTAC then clears the flag passed in.
    EXPECT_DOUBLE_EQ(e->GetAreaWeight(CMYK(0, 98, 0, 2), respect), 1);
    EXPECT_FALSE(respect);
    // Past the radius the weight falls over one further unit: distance 3.5 is 0.5 outside and
    // leaves 0.5. The flag is set to true again, so a caller must read it after each call.
    EXPECT_NEAR(e->GetAreaWeight(CMYK(0, 96.5, 0, 0), respect), 0.5, 1e-9);
    EXPECT_TRUE(respect);
    // Another channel count never counts.
    EXPECT_DOUBLE_EQ(e->GetAreaWeight(HLVector(3, kCMY, 0, 100, 0), respect), 0);
    struct Sum
    {
        double total;
        double weight;
    };
    // Four equal inks keep these colours far from the spot, so only the range 280 to 320 counts.
    // It fades over one unit as well: 279.5 and 320.5 are 0.5 outside and weigh 0.5, 270 weighs
    // nothing.
    for (const Sum& s : {Sum{270, 0}, Sum{279.5, 0.5}, Sum{300, 1}, Sum{320.5, 0.5}})
        EXPECT_NEAR(e->GetAreaWeight(CMYK(s.total / 4, s.total / 4, s.total / 4, s.total / 4), respect), s.weight,
                    1e-9)
            << s.total;
    // A second text replaces the areas and keeps the range it does not name.
    e->SetOptions(HLString("spot cmyk 0 0 100 0\nSpot  CMYK 100 0 0 0\nRange CMYK 0 0 0 0 CMYK 10 10 10 10"));
    // Keywords match in lower case too, but the line with two blanks after Spot adds no area. That
    // leaves one spot and the range, and 100 0 0 0 weighs 0 below.
    ASSERT_EQ(e->GetAreas().GetCount(), 2);
    EXPECT_DOUBLE_EQ(e->GetTotalInkMax(), 320);
    // A spot without a radius has radius 0 and still fades over one unit, so 0.5 away gives 0.5.
    EXPECT_DOUBLE_EQ(e->GetAreaWeight(CMYK(0, 0, 99.5, 0), respect), 0.5);
    EXPECT_DOUBLE_EQ(e->GetAreaWeight(CMYK(100, 0, 0, 0), respect), 0);
    EXPECT_DOUBLE_EQ(e->GetAreaWeight(CMYK(5, 5, 5, 10.5), respect), 0.5);
    // The first two entries add no area, one for its unknown colour type and one for having three
    // values where CMYK needs four. Parsing goes on after them, so three areas remain.
    e->SetOptions(HLString("Spot Unknown 1 2\nSpot CMYK 1 2 3\nSpot CMYK 45 0 0 0 Border Auto\nSpot CMYK 50 0 0 0 "
                           "Border 2 Radius 1 Radius 4\nSpot CMYK 0 0 0 50 Radius 1 Radius 4"));
    ASSERT_EQ(e->GetAreas().GetCount(), 3);
    const HLExceptionArea& automatic = e->GetAreas()[0];
    // An automatic border depends on the ink value and is lopsided: 45 gets 5 below and about 9.9
    // above, while inks at 0 get 0.1 either way.
    EXPECT_NEAR(automatic.low.At(0), 40, 0.01);
    EXPECT_NEAR(automatic.high.At(0), 54.902, 0.01);
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(automatic.low.At(i), -0.1, 1e-9);
        EXPECT_NEAR(automatic.high.At(i), 0.1, 1e-9);
    }
    const HLExceptionArea& fixed = e->GetAreas()[1];
    // A border of 2 is taken off and added per channel: 50 - 2 = 48 for cyan, 0 + 2 = 2 for black.
    EXPECT_DOUBLE_EQ(fixed.low.At(0), 48);
    EXPECT_DOUBLE_EQ(fixed.high.At(3), 2);
    // After a Border the first Radius stands and the later 4 changes nothing; in the area without
    // a border the later one wins.
    EXPECT_DOUBLE_EQ(fixed.radius, 1);
    EXPECT_DOUBLE_EQ(e->GetAreas()[2].radius, 4);
    // Half of the width 4 is used up, leaving 0.5 even for a negative distance. Width 0 is
    // accepted and gives a hard edge: 1 at distance 0, 0 beyond.
    EXPECT_DOUBLE_EQ(e->Falloff(-2, 4), 0.5);
    EXPECT_DOUBLE_EQ(e->Falloff(1, 0), 0);
    EXPECT_DOUBLE_EQ(e->Falloff(0, 0), 1);
}

TEST(HLPurifyColor, ForcesTheInkStructureTheSourceShows)
{
    struct Case
    {
        HLVector color;
        HLVector source;
        int32_t flags;
        std::vector<double> expected;
    };
    // One colour serves both grey-replacement cases. Duplex leaves cyan 60 with a black of 20, the
    // size of the second ink; triplex leaves a black of 10, the size of the third.
    const HLVector same = CMYK(60, 20, 10, 0);
    // kMaxCMY scales the colour inks together until the largest is full, so 50, 10, 0 doubles to
    // 100, 20, 0 and black stays at 30. The edge clip takes 0.5 to 0 and 98 to 100 but leaves
    // 97.9. A single grey channel passes unchanged.
    for (const Case& c : {
             Case{CMYK(3, 2, 97, 1), CMYK(0, 0, 100, 0), F::kPureY, {0, 0, 97, 0}},
             Case{CMYK(96, 2, 1, 0), CMYK(100, 0, 0, 0), F::kPurePrimaries | F::kPreserveZeroBlack, {96, 0, 0, 0}},
             Case{CMYK(40, 30, 3, 5), CMYK(50, 50, 0, 0), F::kPureSecondaries, {40, 30, 0, 0}},
             Case{same, same, F::kDuplex | F::kPurePrimaries, {60, 0, 0, 20}},
             Case{same, same, F::kTriplex | F::kPurePrimaries, {60, 0, 0, 10}},
             Case{CMYK(50, 10, 0, 30), CMYK(0, 0, 0, 0), F::kMaxCMY, {100, 20, 0, 30}},
             Case{CMYK(0.5, 97.9, 98, 100), CMYK(0, 0, 0, 0), F::kClipToEdge, {0, 97.9, 100, 100}},
             Case{HLVector(3, kRGB, 2, 128, 253), HLVector(3, kRGB, 0, 0, 0), F::kClipToEdge, {0, 128, 255}},
             Case{HLVector(1, kGray, 37), HLVector(1, kGray, 0.0), F::kPurePrimaries | F::kClipToEdge, {37}},
             Case{CMYK(3, 2, 1, 0), CMYK(0, 0, 0, 0), 0, {3, 2, 1, 0}},
         })
        ExpectColor(HLPurifyColor(c.color, c.source, c.flags, 0), c.color.GetColorType(), c.expected, 0.01);
    // RGB is worked on as CMY and comes back as RGB: a slightly red cyan loses its red.
    ExpectColor(HLPurifyColor(HLVector(3, kRGB, 5, 255, 255), HLVector(3, kRGB, 0, 255, 255), F::kPurePrimaries, 0),
                kRGB, {5, 255, 255}, 0.01);
    // Green 250 is a magenta of (255 - 250) / 255, about 2 %, which is removed and returns as 255.
    // Red 5 is the amount of the cyan itself and stays.
    ExpectColor(HLPurifyColor(HLVector(3, kRGB, 5, 250, 255), HLVector(3, kRGB, 0, 255, 255), F::kPurePrimaries, 0),
                kRGB, {5, 255, 255}, 0.01);
    // Many inks: with mode bit 1 an extra ink can be the main one.
    const HLVector extra = Inks6({2, 1, 0, 0, 78, 3});
    // The fifth ink keeps its own 78 rather than the 80 of the source; the traces of 2, 1 and 3 go
    // to zero.
    ExpectColor(HLPurifyColor(extra, Inks6({0, 0, 0, 0, 80, 0}), F::kPurePrimaries, 1), extra.GetColorType(),
                {0, 0, 0, 0, 78, 0}, 1e-9);
}

TEST(HLColorException, PassesResultsThroughUnlessFlagsOrAreasAskForCorrections)
{
    HLObjectPtr<HLTrafo> answer(new FixedAnswerTrafo(CMYK(98, 3, 1, 0)), true);
    auto plain = MakeException(kCMYK, kCMYK, 0);
    plain->SetRefTrafo(answer.Get(), false);
    EXPECT_FALSE(plain->IsActive());
    EXPECT_EQ(plain->DoTrafo(CMYK(100, 0, 0, 0)), CMYK(98, 3, 1, 0));
    // The argument does not matter here, since the dimension comes from the reference transform,
    // whose answer has four channels.
    EXPECT_EQ(plain->GetDstDim(17), 4);
    EXPECT_EQ(plain->GetSrcType(), kCMYK);
    EXPECT_EQ(std::strcmp(plain->GetClassName(), "HLRefTrafo"), 0);
    // The chain hands its input to the exception transform at its end.
    auto pure = MakeException(kCMYK, kCMYK, F::kPurePrimaries);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    // This step must come first: it stores the chain's input in the exception transform before the
    // fixed answer replaces it, and the last step could not know the source otherwise.
    chain->Append(new HLSetRefVectorTrafo(pure.Get(), false), true);
    chain->Append(answer.Get(), false);
    chain->Append(pure.Get(), false);
    ExpectColor(chain->DoTrafo(CMYK(100, 0, 0, 0)), kCMYK, {100, 0, 0, 0}, 0.01);
    // A total-ink range alone keeps the transform working.
    auto tac = MakeException(kCMYK, kCMYK, 0, 0, "TAC Min 0 Max 300");
    EXPECT_TRUE(tac->IsActive());
    // The source sums to 50 and lies inside the range 0 to 300, so the source colour itself
    // replaces the transform's 48, 2, 1.
    ExpectColor(tac->ApplyExceptions(CMYK(50, 0, 0, 0), CMYK(48, 2, 1, 0)), kCMYK, {50, 0, 0, 0}, 0.01);
    // Per channel the candidate farther from the reference, the first on a tie.
    const HLVector picked = plain->PickLargerChange(CMYK(0, 0, 0, 0), CMYK(1, -2, 3, 0), CMYK(-1, 3, 2, 0));
    // Cyan ties at a distance of 1 and takes the first candidate, magenta takes 3 over -2, yellow
    // takes 3 over 2.
    EXPECT_EQ(picked, CMYK(1, 3, 3, 0));
}

TEST(HLColorException, FindExceptionSamplesNamesTheChangedSamplesAndKeepsTheFlags)
{
    auto e = MakeException(kCMYK, kCMYK, F::kPurePrimaries);
    // Samples are columns: four channels by two colours, of which only the first is a primary that
    // the flag claims.
    HLMatrix data(4, 2, kCMYK);
    data.SetCol(0, CMYK(100, 0, 0, 0));
    data.SetCol(1, CMYK(50, 50, 50, 0));
    HLArray<int32_t> indices;
    e->FindExceptionSamples(indices, data, false);
    ASSERT_EQ(indices.GetCount(), 1);
    EXPECT_EQ(indices[0], 0);
    // With true the call lists the sample that was left alone. The count of 1 also shows that the
    // array is refilled and not appended to.
    e->FindExceptionSamples(indices, data, true);
    ASSERT_EQ(indices.GetCount(), 1);
    EXPECT_EQ(indices[0], 1);
    // An empty data set must still clear the index left by the call before.
    e->FindExceptionSamples(indices, HLMatrix(), false);
    EXPECT_EQ(indices.GetCount(), 0);
    EXPECT_EQ(e->GetFlags(), F::kPurePrimaries);
    // A grey data set runs without the per-channel flags, which come back afterwards, also
    // when the pass fails.
    HLObjectPtr<ThrowingException> failing(new ThrowingException(), true);
    failing->SetFlags(F::kPureBlack | F::kFilterExceptions | F::kPurify);
    HLMatrix grey(1, 1, kGray);
    grey.SetCol(0, HLVector(1, kGray, 50));
    // The error has to pass through to the caller, and the flags must be put back on that path
    // too, or a failed pass would leave the transform with a reduced set.
    EXPECT_THROW(failing->FindExceptionSamples(indices, grey, false), HLError);
    EXPECT_EQ(failing->GetFlags(), F::kPureBlack | F::kFilterExceptions | F::kPurify);
}

TEST(HLColorException, HandlersBySourceTypeCorrectTowardsThePureForm)
{
    struct Case
    {
        const char* what;
        HLVector source;
        HLVector result;
        // When two flags claim the same colour one has to win: for a source of four times 100,
        // kFullBlackToBlack alone gives black only, and adding kFullBlack keeps all four inks
        // full.
        int32_t flags;
        std::vector<double> expected;
    };
    // This result is far from any pure form, so an expected value of 0 or a lone black can only
    // come from the correction.
    const HLVector somewhere = CMYK(12, 34, 5, 6);
    // Grey values count as ink, so 50 becomes black 50, and RGB 128 becomes (255 - 128) / 255 =
    // 49.80 %. In the zero-black case the black of 6 is folded into the other inks: cyan is 1 -
    // 0.62 * 0.94 = 41.72 %, magenta 1 - 0.98 * 0.94 = 7.88 %, yellow 1 - 0.99 * 0.94 = 6.94 %.
    for (const Case& c : {
             Case{"grey ignored", HLVector(1, kGray, 50), somewhere, F::kIgnoreGray, {0, 0, 0, 50}},
             Case{"grey only white", HLVector(1, kGray, 37), somewhere, F::kPureWhite, {12, 34, 5, 6}},
             Case{"grey white", HLVector(1, kGray, 0.0), somewhere, F::kPureWhite | F::kLinearizeGray, {0, 0, 0, 0}},
             Case{"rgb grey", HLVector(3, kRGB, 128, 128, 128), somewhere, F::kLinearizeGray, {0, 0, 0, 49.80}},
             Case{"rgb cyan", HLVector(3, kRGB, 0, 255, 255), CMYK(95, 4, 3, 2), F::kPureC, {100, 0, 0, 0}},
             Case{"triplex", CMYK(30, 20, 0, 0), CMYK(28, 22, 3, 2), F::kTriplex, {30, 20, 0, 0}},
             Case{"zero black", CMYK(40, 0, 0, 0), CMYK(38, 2, 1, 6), F::kPreserveZeroBlack, {41.72, 7.88, 6.94, 0}},
             Case{"limit primaries", CMYK(50, 0, 0, 10), CMYK(52, 3, 0, 10), F::kLimitPrimaries, {50, 0, 0, 10}},
             Case{"black only", CMYK(0, 0, 0, 100), CMYK(20, 20, 20, 90), F::kPureBlack, {0, 0, 0, 100}},
             Case{"full black to black", CMYK(100, 100, 100, 100), CMYK(80, 70, 70, 90), F::kFullBlackToBlack,
                  {0, 0, 0, 100}},
             Case{"full black wins", CMYK(100, 100, 100, 100), CMYK(80, 70, 70, 90),
                  F::kFullBlackToBlack | F::kFullBlack, {100, 100, 100, 100}},
             Case{"no flag for a cyan", CMYK(100, 0, 0, 0), CMYK(98, 3, 1, 0), F::kPureBlack, {98, 3, 1, 0}},
         }) {
        SCOPED_TRACE(c.what);
        // The transform is built with the type of the source, because that type selects the
        // handler under test.
        auto e = MakeException(c.source.GetColorType(), kCMYK, c.flags);
        ExpectColor(e->ApplyExceptions(c.source, c.result), kCMYK, c.expected, 0.01);
    }
}

TEST(HLColorException, CMYSourcesGoThroughTheRGBHandlerAndKeepTheDestinationType)
{
    // To CMYK the black channel survives; CMY to CMY stays as before.
    auto toCMYK = MakeException(kCMY, kCMYK, F::kPureC);
    // Full cyan in CMY is RGB 0, 255, 255, so the outcome equals the "rgb cyan" case above, with
    // all four channels still present.
    ExpectColor(toCMYK->ApplyExceptions(HLVector(3, kCMY, 100, 0, 0), CMYK(95, 4, 3, 2)), kCMYK, {100, 0, 0, 0},
                0.01);
    auto toCMY = MakeException(kCMY, kCMY, F::kPureC);
    ExpectColor(toCMY->ApplyExceptions(HLVector(3, kCMY, 100, 0, 0), HLVector(3, kCMY, 95, 4, 3)), kCMY,
                {100, 0, 0}, 0.01);
}

TEST(HLColorException, PerChannelHandlerMergesTheLargestChanges)
{
    struct Case
    {
        const char* what;
        HLVector source;
        HLVector result;
        int32_t flags;
        int32_t mode;
        std::vector<double> expected;
    };
    // This handler takes unwanted inks away but leaves the main amount of the result: the primary
    // ends at 98, where the handler by source type gives 100. A colour of three equal inks is
    // claimed by no flag and passes as it is. The extra ink counts as a primary only with mode 1.
    for (const Case& c : {
             Case{"primary", CMYK(100, 0, 0, 0), CMYK(98, 3, 1, 0), F::kPurePrimaries, 0, {98, 0, 0, 0}},
             Case{"secondary", CMYK(60, 40, 0, 0), CMYK(58, 41, 2, 1), F::kPureSecondaries, 0, {58, 41, 0, 0}},
             Case{"duplex", CMYK(50, 0, 0, 30), CMYK(48, 2, 1, 31), F::kDuplex, 0, {50, 0, 0, 30}},
             Case{"no claim", CMYK(50, 50, 50, 0), CMYK(48, 52, 51, 1), F::kPurePrimaries, 0, {48, 52, 51, 1}},
             Case{"extra ink off", Inks6({0, 0, 0, 0, 80, 0}), Inks6({2, 1, 0, 0, 78, 3}), F::kPurePrimaries, 0,
                  {2, 1, 0, 0, 78, 3}},
             Case{"extra ink on", Inks6({0, 0, 0, 0, 80, 0}), Inks6({2, 1, 0, 0, 78, 3}), F::kPurePrimaries, 1,
                  {0, 0, 0, 0, 78, 0}},
             Case{"full black", CMYK(100, 100, 100, 100), CMYK(80, 70, 70, 90), F::kFullBlackToBlack, 0,
                  {0, 0, 0, 100}},
         }) {
        SCOPED_TRACE(c.what);
        // Adding kFilterExceptions to the flags of a case is what routes it to the per-channel
        // handler.
        auto e = MakeException(c.source.GetColorType(), c.result.GetColorType(), c.flags | F::kFilterExceptions,
                               c.mode);
        const HLVector out = e->ApplyExceptions(c.source, c.result);
        ExpectColor(out, c.result.GetColorType(), c.expected, 0.01);
    }
}

// An inverse search corrects many candidates for the one source it holds as the reference vector,
// and the transform keeps what it takes from that source between them: each candidate still gets
// what a new transform gives it, and so does the next one after a setting changed.
TEST(HLColorException, CandidatesForOneSourceGetWhatANewTransformGivesThemBeforeAndAfterASettingChanges)
{
    const int32_t flags = F::kFilterExceptions | F::kPurePrimaries;
    // Static storage lets the lambdas below name the text without a capture; a capturing lambda
    // would not convert to the plain function pointer in the table.
    static constexpr const char* spot = "Spot CMYK 60 60 0 0 Radius 3";
    struct Case
    {
        const char* what;
        HLVector source;
        const char* options;
        void (*change)(HLColorException&);
    };
    // In the last case the per-ink limits of 100 cut nothing from 60 and 60, but their sum of 120
    // is over the total of 100, so the new limit can show in the colour.
    for (const Case& c : {
             Case{"the flags", CMYK(60, 40, 0, 0), "",
                  [](HLColorException& e) { e.SetFlags(F::kFilterExceptions | F::kPureSecondaries); }},
             Case{"the areas", CMYK(60, 60, 0, 0), "", [](HLColorException& e) { e.SetOptions(HLString(spot)); }},
             Case{"the ink limit", CMYK(60, 60, 0, 0), spot,
                  [](HLColorException& e) { e.SetInkLimits(CMYK(100, 100, 100, 100), 100); }},
         }) {
        SCOPED_TRACE(c.what);
        // Two different candidates are needed: the first fills what the transform keeps for the
        // source, and the second shows that nothing belonging to the first candidate leaks into
        // its result.
        const HLVector first = c.source + CMYK(-2, 2, 1, 0), second = c.source + CMYK(-1, 1, 2, 1);
        auto kept = MakeException(kCMYK, kCMYK, flags, 0, c.options);
        kept->SetRefVector(c.source);
        (void)kept->DoTrafo(first);
        const HLVector before = kept->DoTrafo(second);
        EXPECT_TRUE(
            VectorEqual(before, MakeException(kCMYK, kCMYK, flags, 0, c.options)->ApplyExceptions(c.source, second)));

        c.change(*kept);
        // The reference vector is deliberately not set again, so the setter alone has to make the
        // kept values outdated.
        const HLVector after = kept->DoTrafo(second);
        auto fresh = MakeException(kCMYK, kCMYK, flags, 0, c.options);
        c.change(*fresh);
        EXPECT_TRUE(VectorEqual(after, fresh->ApplyExceptions(c.source, second)));
        // Without this the comparison would also pass if the changed setting had no effect on the
        // colour at all.
        EXPECT_GT(after.Distance(before), 0.5) << "the change must show in the colour";

        // A new reference vector is a new source.
        const HLVector other = c.source + CMYK(0, 0, 20, 10);
        kept->SetRefVector(other);
        // The candidate stays the same and only the source moves, so a difference can come from
        // nothing but the new reference vector.
        const HLVector moved = kept->DoTrafo(second);
        EXPECT_TRUE(VectorEqual(moved, fresh->ApplyExceptions(other, second)));
        EXPECT_FALSE(VectorEqual(moved, after)) << "the new source must show in the colour";
    }
}

TEST(HLColorException, ExtraInksReturnTheResultToTheTransformsAnswer)
{
    // Without the per-channel handler an extra ink of 20 % brings the result back to the
    // transform's result.
    auto e = MakeException(HLColorTypeForChannels(6), HLColorTypeForChannels(6), F::kIgnoreGray);
    // The fifth ink is 20 in the source and 19 here; the expected colour is this vector unchanged,
    // although a flag is set.
    const HLVector result = Inks6({10, 12, 14, 5, 19, 3});
    ExpectColor(e->ApplyExceptions(Inks6({10, 10, 10, 5, 20, 0}), result), result.GetColorType(),
                {10, 12, 14, 5, 19, 3}, 1e-9);
}

TEST(HLColorException, CorrectsCMYKAndSixChannelColoursWithoutHeapRequests)
{
    const int32_t flags = F::kFilterExceptions | F::kPurePrimaries | F::kPureBlack | F::kLinearizeGray |
                          F::kPureSecondaries | F::kDuplex | F::kClipToEdge;
    auto cmyk = MakeException(kCMYK, kCMYK, flags, 0, "Spot CMYK 0 100 0 0 Radius 3");
    auto inks = MakeException(HLColorTypeForChannels(6), HLColorTypeForChannels(6), flags, 1);
    // Leaving out kFilterExceptions sends this one to the handler by source type, so both ways of
    // correcting are measured.
    auto byType = MakeException(kCMYK, kCMYK, F::kPurePrimaries | F::kPureBlack | F::kLinearizeGray | F::kTriplex);
    // The cyan of 98 sits exactly on the edge-clip limit, which is why the last check expects 100
    // and not 98.
    const HLVector s4 = CMYK(100, 0, 0, 0), r4 = CMYK(98, 3, 1, 0);
    const HLVector s6 = Inks6({0, 0, 0, 0, 80, 0}), r6 = Inks6({2, 1, 0, 0, 78, 3});
    HLVector out;
    out = cmyk->ApplyExceptions(s4, r4);  // first use may fill pools
    out = inks->ApplyExceptions(s6, r6);
    out = byType->ApplyExceptions(s4, r4);
    // Only the 150 corrections are counted; the checks stay outside the lambda because they may
    // allocate themselves.
    const int32_t requests = HLAllocationsDuring([&] {
        for (int i = 0; i < 50; ++i) {
            out = cmyk->ApplyExceptions(s4, r4);
            out = inks->ApplyExceptions(s6, r6);
            out = byType->ApplyExceptions(s4, r4);
        }
    });
    EXPECT_EQ(requests, 0);
    // The primary keeps its cyan alone, which the edge clip then takes to full.
    ExpectColor(cmyk->ApplyExceptions(s4, r4), kCMYK, {100, 0, 0, 0}, 0.01);
}
