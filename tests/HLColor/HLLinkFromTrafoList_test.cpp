/*
 * Checks how HLLinkFromTrafoList divides a chain of colour transforms into input curves, a grid
 * part and output curves. The tests build small chains, split them into up to three receiving
 * lists, and compare member pointers, counts and colour types. Where values matter, a colour runs
 * through the chain and through the filled lists in turn, and both results must agree. The chain
 * keeps its members after a split, so it can be split again into other lists.
 */
#include "HLColor/HLLinkFromTrafoList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;
using HLColorTypes::kXYZ;

// Per-channel curves of a type; optionally marked as read from a table with its own grid.
HLTrafo* LinkSplitCurves(HLColorType type, double gamma, int32_t ownGrid = 0)
{
    auto* curves = new HLColorLinearization(type);
    curves->SetGamma(gamma);
    // Zero leaves the channel info unset. Other numbers, -1 included, are stored under key 2,
    // where the split looks for the curves' own grid size.
    if (ownGrid)
        curves->SetChannelInfo(2, ownGrid);
    return curves;
}

// A colour conversion standing in for the grid part.
HLTrafo* LinkSplitTable(HLColorType from, HLColorType to)
{
    return new HLDefaultColorTrafo(from, to);
}

// Append with true hands the new object over to the list, so callers pass freshly made transforms
// and release just the list. A raw pointer kept by a test stays valid as long as the chain lives.
HLTrafoList* LinkSplitChain(std::initializer_list<HLTrafo*> members)
{
    auto* list = new HLTrafoList();
    for (HLTrafo* m : members)
        list->Append(m, true);
    return list;
}

// The three parts in a row give what the whole chain gives.
void ExpectSplitEvaluatesLikeChain(HLTrafo* chain, HLTrafoList* in, HLTrafoList* table, HLTrafoList* out,
                                   const HLVector& color)
{
    HLVector expected = chain->DoTrafo(color);
    HLVector v = color;
    // A null or empty list stands for no change, so it is skipped instead of being asked to
    // convert.
    for (HLTrafoList* part : {in, table, out})
        if (part && part->GetCount() > 0)
            v = part->DoTrafo(v);
    ASSERT_EQ(v.GetDim(), expected.GetDim());
    for (int32_t i = 0; i < v.GetDim(); ++i)
        EXPECT_NEAR(v.At(i), expected.At(i), 1e-6) << i;
}

struct LinkSplitLists
{
    HLTrafoList in, table, out;
};

}  // namespace

TEST(HLLinkFromTrafoList, CurvesGoToTheirOwnListsAndTheRestToTheTable)
{
    HLTrafo* first = LinkSplitCurves(kRGB, 2.2);
    HLTrafo* table = LinkSplitTable(kRGB, kLab);
    HLTrafo* last = LinkSplitCurves(kLab, 0.8);
    HLObjectPtr<HLTrafoList> chain(LinkSplitChain({first, table, last}), true);
    LinkSplitLists l;
    // This leftover curve must vanish: the count of 1 below holds only if the split empties its
    // target lists before filling them.
    l.table.Append(LinkSplitCurves(kRGB, 3), true);
    HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, &l.out, 0);
    ASSERT_EQ(l.in.GetCount(), 1);
    ASSERT_EQ(l.table.GetCount(), 1);
    ASSERT_EQ(l.out.GetCount(), 1);
    EXPECT_EQ(l.in.Get(0), first);
    EXPECT_EQ(l.table.Get(0), table);
    EXPECT_EQ(l.out.Get(0), last);
    ExpectSplitEvaluatesLikeChain(chain.Get(), &l.in, &l.table, &l.out, HLVector(3, kRGB, 30, 200, 90));

    // Without an input list the first curve is sampled with the table.
    HLTrafoList table2, out2;
    HLLinkFromTrafoList(chain.Get(), nullptr, &table2, &out2, 0);
    ASSERT_EQ(table2.GetCount(), 2);
    EXPECT_EQ(table2.Get(0), first);
    EXPECT_EQ(table2.Get(1), table);
    EXPECT_EQ(out2.GetCount(), 1);

    // A single transform that is no list is split the same way.
    HLTrafoList in3, table3, out3;
    HLLinkFromTrafoList(table, &in3, &table3, &out3, 0);
    EXPECT_EQ(in3.GetCount(), 0);
    ASSERT_EQ(table3.GetCount(), 1);
    EXPECT_EQ(table3.Get(0), table);
    EXPECT_EQ(out3.GetCount(), 0);

    // A null transform only empties the lists.
    HLLinkFromTrafoList(nullptr, &l.in, &l.table, &l.out, 0);
    EXPECT_EQ(l.in.GetCount() + l.table.GetCount() + l.out.GetCount(), 0);
}

TEST(HLLinkFromTrafoList, CurvesOnlyLeaveAnIdentityForTheTable)
{
    HLObjectPtr<HLTrafoList> chain(LinkSplitChain({LinkSplitCurves(kRGB, 2.2), LinkSplitCurves(kRGB, 0.5)}), true);
    LinkSplitLists l;
    // With no output list both curves fall to the input side, and no member of the chain is left
    // for the grid.
    HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, nullptr, 0);
    EXPECT_EQ(l.in.GetCount(), 2);
    ASSERT_EQ(l.table.GetCount(), 1);
    EXPECT_NE(l.table.Get(0)->DynamicCast("HLCIETrafo"), nullptr);
    EXPECT_EQ(l.table.GetSrcType(), kRGB);
    EXPECT_EQ(l.table.GetDstType(0), kRGB);
    ExpectColor(l.table.DoTrafo(HLVector(3, kRGB, 1, 2, 3)), kRGB, {1, 2, 3}, 1e-9);
    ExpectSplitEvaluatesLikeChain(chain.Get(), &l.in, &l.table, nullptr, HLVector(3, kRGB, 30, 200, 90));

    // Without a table list the work ends with the curves moved.
    HLTrafoList in2;
    // A null table list is accepted here since both members are curves; a chain with a conversion
    // in it raises instead.
    HLLinkFromTrafoList(chain.Get(), &in2, nullptr, nullptr, 0);
    EXPECT_EQ(in2.GetCount(), 2);
}

TEST(HLLinkFromTrafoList, InputCurvesFromATableOfTheirOwnMustFitTheGrid)
{
    // Three inputs at level 0 give 17 points: a 9-point curve table fits, an 11- or 33-point one
    // does not and stays with the grid.
    struct Case
    {
        int32_t ownGrid, quality, expectedInputs;
    };
    // A table fits when its steps divide those of the grid: 9 points have 8 steps, which go twice
    // into the 16 of a 17-point grid, while 10 or 32 steps do not divide 16. A quality of 31 asks
    // for 31 points, and its 30 steps hold the 10 of an 11-point table three times. A size of 2 is
    // a single step and fits as well, and -1 does not hold the curves back.
    const Case cases[] = {{9, 0, 1}, {17, 0, 1}, {11, 0, 0}, {33, 0, 0}, {33, -5, 1}, {11, 31, 1}, {-1, 0, 1}, {2, 0, 1}};
    for (const Case& c : cases) {
        HLObjectPtr<HLTrafoList> chain(
            LinkSplitChain({LinkSplitCurves(kRGB, 2.2, c.ownGrid), LinkSplitTable(kRGB, kLab)}), true);
        LinkSplitLists l;
        HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, &l.out, c.quality);
        EXPECT_EQ(l.in.GetCount(), c.expectedInputs) << c.ownGrid << ", " << c.quality;
        EXPECT_EQ(l.table.GetCount(), 2 - c.expectedInputs) << c.ownGrid << ", " << c.quality;
    }
}

TEST(HLLinkFromTrafoList, ConvertersKeepEachPartOnTheChainsTypes)
{
    // Curves that leave the source type: normalised RGB into a normalised-to-Lab table, and
    // Lab curves that end in LCh.
    HLTrafo* toNorm = new HLColor2NormTrafo(kRGB);
    HLColorType norm = static_cast<HLColor2NormTrafo*>(toNorm)->GetNormType();
    HLTrafo* grid = LinkSplitTable(norm, kLab);
    grid->SetChannelInfo(1, 0);
    HLTrafo* toLCh = LinkSplitTable(kLab, HLColorTypes::kLCh);
    toLCh->SetChannelInfo(1, 1);
    HLObjectPtr<HLTrafoList> chain(LinkSplitChain({toNorm, grid, LinkSplitCurves(kLab, 1.5), toLCh}), true);
    LinkSplitLists l;
    HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, &l.out, 0);
    EXPECT_EQ(l.in.GetSrcType(), kRGB);
    EXPECT_EQ(l.in.GetDstType(kRGB), kRGB);
    EXPECT_EQ(l.table.GetSrcType(), kRGB);
    EXPECT_EQ(l.table.GetDstType(kRGB), HLColorTypes::kLCh);
    EXPECT_EQ(l.out.GetDstType(HLColorTypes::kLCh), HLColorTypes::kLCh);
    EXPECT_EQ(l.in.Get(0), toNorm);
    // toNorm ends in the normalised type, yet the list ends in kRGB, so the second member leads
    // back from one to the other. The table part then has to start from kRGB again.
    EXPECT_EQ(l.in.GetCount(), 2);
    for (const HLVector& c : {HLVector(3, kRGB, 30, 200, 90), HLVector(3, kRGB, 255, 0, 128)})
        ExpectSplitEvaluatesLikeChain(chain.Get(), &l.in, &l.table, &l.out, c);
}

TEST(HLLinkFromTrafoList, XYZSourcesGetTheWhiteGammaOnTheGridAxes)
{
    auto* toCMYK = new HLTestTypedTrafo(kXYZ, kCMYK);
    toCMYK->SetChannelInfo(1, 0);
    HLObjectPtr<HLTrafo> chain(toCMYK, true);
    LinkSplitLists l;
    HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, &l.out, 0);
    ASSERT_EQ(l.in.GetCount(), 1);
    ASSERT_EQ(l.table.GetCount(), 2);
    EXPECT_EQ(l.table.Get(1), toCMYK);
    auto* gamma = dynamic_cast<HLColorLinearization*>(l.in.GetLast());
    // The gamma bends the axes in front of the grid and its inverse opens the table part, so the
    // two cancel and the chain's values stay as they were.
    auto* inverse = dynamic_cast<HLColorLinearization*>(l.table.GetFirst());
    ASSERT_NE(gamma, nullptr);
    ASSERT_NE(inverse, nullptr);
    // ln 0.875 / ln(W / 200) for the D50 white.
    const double expected[3] = {0.18302, 0.19265, 0.15077};
    // For Y the white is 100, so the exponent is ln 0.875 / ln 0.5 = 0.19265, and 200 *
    // 0.5^0.19265 gives 175. On the 17 points that three inputs get at level 0, 0.875 is 14 of 16
    // steps, which puts white on a node.
    HLVector onAxes = l.in.DoTrafo(HLMakeD50White());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::log(0.875) / std::log(HLMakeD50White().At(i) / 200), expected[i], 5e-6);
        EXPECT_NEAR(onAxes.At(i), 0.875 * 200, 1e-9) << i;
    }
    ExpectSplitEvaluatesLikeChain(chain.Get(), &l.in, &l.table, &l.out, XYZ(20, 30, 40));
    ExpectSplitEvaluatesLikeChain(chain.Get(), &l.in, &l.table, &l.out, XYZ(1, 0.5, 2));

    // Spectral and XYZ destinations get no gamma, nor does a split without every list.
    for (HLColorType dst : {HLColorTypes::kRefl, kXYZ}) {
        toCMYK->SetTypes(kXYZ, dst);
        HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, &l.out, 0);
        EXPECT_EQ(l.in.GetCount(), 0);
        ASSERT_EQ(l.table.GetCount(), 1);
        EXPECT_EQ(l.table.Get(0), toCMYK);
    }
    toCMYK->SetTypes(kXYZ, kCMYK);
    // The null output list alone switches the gamma off: the types are those of the first split.
    HLLinkFromTrafoList(chain.Get(), &l.in, &l.table, nullptr, 0);
    EXPECT_EQ(l.in.GetCount(), 0);
    EXPECT_EQ(l.table.GetCount(), 1);
}

TEST(HLLinkFromTrafoList, TableMembersWithoutATableListRaise)
{
    HLTrafo* first = LinkSplitCurves(kRGB, 2.2);
    HLObjectPtr<HLTrafoList> chain(LinkSplitChain({first, LinkSplitTable(kRGB, kLab), LinkSplitCurves(kLab, 2)}), true);
    HLTrafoList in, out;
    // The curves at both ends are taken before the conversion between them finds no list, so the
    // error leaves two filled lists behind.
    EXPECT_EQ(Raised([&] { HLLinkFromTrafoList(chain.Get(), &in, nullptr, &out, 0); }).GetCode(), ArgErr);
    // What was moved stays moved.
    ASSERT_EQ(in.GetCount(), 1);
    EXPECT_EQ(in.Get(0), first);
    EXPECT_EQ(out.GetCount(), 1);
}
