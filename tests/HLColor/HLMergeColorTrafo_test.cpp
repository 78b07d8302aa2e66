/*
 * Two small colour transforms are tested with stand-alone constant inputs. HLMergeColorTrafo runs
 * one colour through two transforms and blends the results, converting them first if an output
 * type is set. HLClipBlackTrafo compares a reference colour, set beforehand and kept between
 * calls, with a black point and swaps the output for a device black when the reference is dark
 * enough. The last test runs both under the allocation counter.
 */
#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

// Answers one fixed colour whatever comes in.
class MergeColorConstantTrafo : public HLTrafo
{
public:
    explicit MergeColorConstantTrafo(const HLVector& out) : out_(out) {}
    int32_t GetDstDim(int32_t) const override { return out_.GetDim(); }
    HLColorType GetDstType(HLColorType) const override { return out_.GetColorType(); }
    HLVector DoTrafo(const HLVector&) override { return out_; }

private:
    HLVector out_;
};

HLVector MergeColorLab(double l, double a, double b)
{
    return HLVector(3, HLColorTypes::kLab, l, a, b);
}

}  // namespace

TEST(HLMergeColorTrafo, BlendsByTheFactorAndFallsBackToTheTransformThatIsSet)
{
    HLVector o1 = MergeColorLab(10, 20, 30);
    HLVector o2 = MergeColorLab(30, 40, 50);
    // The factor is the share of the second transform: 0.75 * 10 + 0.25 * 30 = 15. With one
    // transform missing, the other's result passes whole and the factor plays no part.
    HLMergeColorTrafo both(new MergeColorConstantTrafo(o1), new MergeColorConstantTrafo(o2), true, 0.25, 0);
    ExpectColor(both.DoTrafo(MergeColorLab(0, 0, 0)), HLColorTypes::kLab, {15, 25, 35}, 1e-12);

    HLMergeColorTrafo secondOnly(nullptr, new MergeColorConstantTrafo(o2), true, 0.25, 0);
    ExpectColor(secondOnly.DoTrafo(MergeColorLab(0, 0, 0)), HLColorTypes::kLab, {30, 40, 50});
    HLMergeColorTrafo firstOnly(new MergeColorConstantTrafo(o1), nullptr, true, 0.25, 0);
    ExpectColor(firstOnly.DoTrafo(MergeColorLab(0, 0, 0)), HLColorTypes::kLab, {10, 20, 30});
    HLMergeColorTrafo none;
    EXPECT_EQ(none.GetFactor(), 0.5);
    // With neither transform set the answer is an empty vector, not the input.
    EXPECT_EQ(none.DoTrafo(MergeColorLab(1, 2, 3)).GetDim(), 0);
}

TEST(HLMergeColorTrafo, OutputTypeConvertsBothResultsBeforeTheBlend)
{
    HLVector o1 = MergeColorLab(50, 20, 0);
    HLVector o2 = MergeColorLab(50, 0, 40);
    HLMergeColorTrafo t(new MergeColorConstantTrafo(o1), new MergeColorConstantTrafo(o2), true, 0.5, 0);
    t.SetDstColorType(HLColorTypes::kLcs);
    // A set output type wins over the type and dimension passed in.
    EXPECT_EQ(t.GetDstType(HLColorTypes::kCMYK), HLColorTypes::kLcs);
    EXPECT_EQ(t.GetDstDim(4), 3);
    HLVector lcs1 = HLColorConvert(HLColorTypes::kLcs, o1);
    HLVector lcs2 = HLColorConvert(HLColorTypes::kLcs, o2);
    HLVector out = t.DoTrafo(MergeColorLab(0, 0, 0));
    ExpectColor(out, HLColorTypes::kLcs,
                {(lcs1.At(0) + lcs2.At(0)) / 2, (lcs1.At(1) + lcs2.At(1)) / 2, (lcs1.At(2) + lcs2.At(2)) / 2}, 1e-9);
}

TEST(HLMergeColorTrafo, DifferentDimensionsRaiseDimMismatch)
{
    HLMergeColorTrafo t(new MergeColorConstantTrafo(MergeColorLab(1, 2, 3)),
                        new MergeColorConstantTrafo(HLVector(4, HLColorTypes::kCMYK, 1, 2, 3, 4)), true, 0.5, 0);
    // No output type is set, so nothing brings Lab and CMYK to a common dimension, and the error
    // appears on conversion rather than on construction.
    EXPECT_EQ(Raised([&] { t.DoTrafo(MergeColorLab(0, 0, 0)); }).GetCode(), DimMismatch);
}

TEST(HLClipBlackTrafo, ReferencesAtTheBlackPointGiveTheDeviceBlack)
{
    const HLVector cmyk(4, HLColorTypes::kCMYK, 70, 60, 60, 100);
    HLClipBlackTrafo t(MergeColorLab(10, 0, 0), cmyk);
    ExpectColor(t.GetBlackPoint(), HLColorTypes::kLab, {10, 0, 0}, 1e-9);
    const HLVector in(4, HLColorTypes::kCMYK, 50, 50, 50, 90);
    struct Case
    {
        HLVector reference;
        bool clipped;
    };
    // Two conditions have to hold: the reference may not be lighter than the black point, and its
    // lightness difference plus its chroma must stay below 1. The first case gives -0.5 + 0.3 =
    // -0.2 and is clipped. For 10.5 the sum is only 0.5, but the reference is lighter, so the
    // colour passes.
    const Case cases[] = {
        {MergeColorLab(9.5, 0.3, 0), true},  // below, within the chroma allowance
        {MergeColorLab(10, 0, 0), true},     // at the black point
        {MergeColorLab(10.5, 0, 0), false},  // lighter
        {MergeColorLab(8, 3, 0), false},     // -2 + 3 = 1: not below 1
        {HLVector(), false},                 // no reference set
    };
    // One transform serves the whole table, so the empty reference at the end also shows that an
    // earlier one is forgotten.
    for (const Case& c : cases) {
        t.SetRefVector(c.reference);
        HLVector out = t.DoTrafo(in);
        // The vectors are spelled out because the conditional operator does not accept bare braced
        // lists.
        ExpectColor(out, HLColorTypes::kCMYK,
                    c.clipped ? std::vector<double>{70, 60, 60, 100} : std::vector<double>{50, 50, 50, 90}, 1e-9);
    }
    // The black point may come in another CIE type.
    HLClipBlackTrafo fromXYZ(HLColorConvert(HLColorTypes::kXYZ, MergeColorLab(10, 0, 0)), cmyk);
    ExpectColor(fromXYZ.GetBlackPoint(), HLColorTypes::kLab, {10, 0, 0}, 1e-6);
}

TEST(HLClipBlackTrafo, EmptyReplacementGivesTheFullBlackOfTheOutputType)
{
    HLClipBlackTrafo t(MergeColorLab(10, 0, 0), HLVector());
    HLVector black = HLBlackOfType(HLColorTypes::kCMYK, 1);
    // ClipBlack takes the reference directly instead of the stored one; the second colour supplies
    // the type in which the black is given.
    HLVector out = t.ClipBlack(MergeColorLab(5, 0, 0), HLVector(4, HLColorTypes::kCMYK, 1, 2, 3, 4));
    ExpectColor(out, HLColorTypes::kCMYK, {black.At(0), black.At(1), black.At(2), black.At(3)});
    // A replacement is converted into the output's type.
    HLClipBlackTrafo rgb(MergeColorLab(10, 0, 0), HLVector(3, HLColorTypes::kRGB, 0, 0, 0));
    HLVector expected = HLColorConvert(HLColorTypes::kCMYK, HLVector(3, HLColorTypes::kRGB, 0, 0, 0));
    ExpectColor(rgb.ClipBlack(MergeColorLab(5, 0, 0), HLVector(4, HLColorTypes::kCMYK, 1, 2, 3, 4)),
                HLColorTypes::kCMYK, {expected.At(0), expected.At(1), expected.At(2), expected.At(3)}, 1e-9);
}

TEST(HLMergeColorTrafo, MergeAndBlackClipAllocateNothingPerColour)
{
    HLMergeColorTrafo merge(new MergeColorConstantTrafo(MergeColorLab(10, 20, 30)),
                            new MergeColorConstantTrafo(MergeColorLab(30, 40, 50)), true, 0.25, 0);
    HLClipBlackTrafo clip(MergeColorLab(10, 0, 0), HLVector(4, HLColorTypes::kCMYK, 70, 60, 60, 100));
    clip.SetRefVector(MergeColorLab(9, 0, 0));
    const HLVector in = MergeColorLab(50, 0, 0);
    const HLVector cmyk(4, HLColorTypes::kCMYK, 1, 2, 3, 4);
    // One call of each before counting keeps one-time set-up out of the figure.
    merge.DoTrafo(in);
    clip.DoTrafo(cmyk);
    gAllocations = 0;
    gCountAllocations = true;
    double sum = 0;
    for (int32_t i = 0; i < 100; ++i) {
        sum += merge.DoTrafo(in).At(0);
        sum += clip.DoTrafo(cmyk).At(3);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
    // Each round adds the blended lightness 15 and the black channel 100, since the reference
    // lightness 9 lies below the black point 10. The sum proves that the counted calls did their
    // real work.
    EXPECT_NEAR(sum, 100 * (15 + 100), 1e-6);
}
