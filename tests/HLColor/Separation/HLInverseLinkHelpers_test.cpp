#include "HLColor/Separation/HLInverseLinkHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLTestSupport.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLutSmoothing.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLColor/Separation/HLInverseLink.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLMath/HLTrafoList.h"

// Compiled on its own, outside the unity batches.
using namespace HLColorTypes;

namespace {

// Errors report the reduced source name.
constexpr const char* kToolsSource = "ColorTrafoTools";

// Lab through unchanged, except that L* 50 gets a spike of 100 in a*; counts its calls.
class SmoothTestSpike : public HLTestTypedTrafo
{
public:
    SmoothTestSpike() : HLTestTypedTrafo(kLab, kLab) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        ++calls;
        HLVector out = HLTestTypedTrafo::DoTrafo(in);
        if (std::fabs(in.At(0) - 50) < 1e-9)
            out[1] += 100;
        return out;
    }
    HLMatrix DoTrafoMatrix(const HLMatrix& in, HLProgress* progress) override
    {
        ++matrixCalls;
        return HLTrafo::DoTrafoMatrix(in, progress);
    }
    int32_t calls = 0;
    int32_t matrixCalls = 0;
};

// The printer model, noting whether the watched inverse has a limit transform as its clip.
class SmoothTestPrinter : public InvTestPrinter
{
public:
    SmoothTestPrinter() : InvTestPrinter(kCMY) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        if (watched && dynamic_cast<HLLimitTrafo*>(watched->GetClipTrafo()))
            ++limited;
        return InvTestPrinter::DoTrafo(in);
    }
    HLInvColorTrafo* watched = nullptr;
    int32_t limited = 0;
};

HLMatrix LabRamp(int32_t n, double from, double to)
{
    HLMatrix ramp(3, n, kLab);
    for (int32_t i = 0; i < n; ++i)
        ramp.SetCol(i, InvTestLab(from + (to - from) * i / (n - 1), 0, 0));
    return ramp;
}

}  // namespace

TEST(HLTransformSmoothSequence, NullTransformsRaise)
{
    const HLMatrix ramp = LabRamp(5, 20, 80);
    HLMatrix out;
    ExpectError([&] { HLTransformSmoothSequence(out, nullptr, ramp, 0); }, ArgErr, 795, kToolsSource);
    ExpectError([&] { HLSmoothInverseSequence(ramp, 0, out, nullptr); }, ArgErr, 658, kToolsSource);
    SmoothTestSpike spike;
    EXPECT_EQ(HLSmoothInverseSequence(HLMatrix(), 0, out, &spike).GetWidth(), 0);
    // The worker's levels reach every column only for 2^k + 1 of them.
    ExpectError([&] { HLSmoothInverseSequence(LabRamp(4, 20, 80), 0, out, &spike); }, ArgErr, 658, kToolsSource);
    EXPECT_EQ(spike.calls, 0);
    EXPECT_EQ(HLSmoothInverseSequence(LabRamp(3, 20, 80), 0, out, &spike).GetWidth(), 3);
}

TEST(HLTransformSmoothSequence, ColumnCountsChooseTheRoad)
{
    HLMatrix out;
    // Two columns go through the matrix conversion unchanged.
    SmoothTestSpike two;
    HLTransformSmoothSequence(out, &two, LabRamp(2, 20, 80), 0);
    EXPECT_EQ(two.matrixCalls, 1);
    EXPECT_EQ(out.GetWidth(), 2);
    // Five columns are 2^2 + 1 already: five calls; six are worked as nine and come back as six.
    SmoothTestSpike five, six;
    HLTransformSmoothSequence(out, &five, LabRamp(5, 20, 80), 0);
    EXPECT_EQ(five.calls, 5);
    EXPECT_EQ(five.matrixCalls, 0);
    HLTransformSmoothSequence(out, &six, LabRamp(6, 20, 70), 0);
    EXPECT_EQ(six.calls, 9);
    ASSERT_EQ(out.GetWidth(), 6);
    EXPECT_EQ(out.GetColorType(), kLab);
    // Nine resampled columns run through L* 20, 26.25 .. 70; back at six columns L* is 20 .. 70.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(out.Get(0, i), 20 + 10 * i, 1e-9) << i;
}

TEST(HLTransformSmoothSequence, WithoutInverseASpikeIsClampedToItsNeighbours)
{
    SmoothTestSpike spike;
    HLMatrix out;
    HLTransformSmoothSequence(out, &spike, LabRamp(5, 20, 80), 0);
    ASSERT_EQ(out.GetWidth(), 5);
    // The middle colour's neighbours both have a* 0: its a* may move by the margin only, which
    // is a share of the path's colour difference and far below the spike of 100.
    EXPECT_GT(out.Get(1, 2), 0);
    EXPECT_LT(out.Get(1, 2), 40);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(out.Get(0, i), 20 + 15 * i, 1e-9) << i;
    // The ends are transformed directly; the quarter points, bounded by the clamped middle,
    // lie between their neighbours' a*.
    EXPECT_EQ(out.Get(1, 0), 0);
    EXPECT_EQ(out.Get(1, 4), 0);
    for (int32_t i : {1, 3}) {
        EXPECT_GE(out.Get(1, i), 0) << i;
        EXPECT_LE(out.Get(1, i), out.Get(1, 2)) << i;
    }
    // Straight through, without the spike, nothing is clamped.
    HLTrafo identity;
    HLTransformSmoothSequence(out, &identity, LabRamp(5, 20, 80), 0);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NEAR(out.Get(0, i), 20 + 15 * i, 1e-9) << i;
}

TEST(HLTransformSmoothSequence, TheInverseSearchesInsideLimitsAndIsRestored)
{
    InvTestSettingsGuard settings;
    for (double weight : {0.0, 1.0}) {
        HLObjectPtr<SmoothTestPrinter> printer(new SmoothTestPrinter(), true);
        HLObjectPtr<HLInvColorTrafo> inverse(new HLInvColorTrafo, true);
        inverse->SetRefTrafo(printer.GetPtr(), false);
        printer->watched = inverse.GetPtr();
        HLTrafoList chain(inverse.GetPtr());
        const HLMatrix ramp = LabRamp(9, 90, 35);
        HLMatrix out;
        HLTransformSmoothSequence(out, &chain, ramp, weight);
        ASSERT_EQ(out.GetWidth(), 9);
        EXPECT_EQ(out.GetColorType(), kCMY);
        EXPECT_GT(printer->limited, 0);
        // Nothing of the run stays with the inverse.
        EXPECT_EQ(inverse->GetClipTrafo(), nullptr);
        EXPECT_EQ(inverse->GetStartVectorSetting().GetDim(), 0);
        EXPECT_EQ(inverse->GetRefVector().GetDim(), 0);
        EXPECT_EQ(inverse->GetDistanceWeight(), 0);
        // A grey ramp darkening step by step: every ink grows, and each colour is reached.
        for (int32_t i = 0; i < 9; ++i) {
            const HLVector lab = printer->DoTrafo(out.GetCol(i));
            EXPECT_LT(lab.Distance(ramp.GetCol(i)), 1.5) << weight << ' ' << i;
            if (i > 0)
                for (int32_t c = 0; c < 3; ++c)
                    EXPECT_GT(out.Get(c, i), out.Get(c, i - 1) - 0.5) << weight << ' ' << i << ' ' << c;
        }
    }
}

namespace {

// Grey to Lab with the middle grey 15 L* too light, so that its table node stands out.
class ReplaceTestSpikyGrey : public HLDefaultColorTrafo
{
public:
    ReplaceTestSpikyGrey() : HLDefaultColorTrafo(kGray, kLab) {}
    HLVector DoTrafo(const HLVector& in) override
    {
        HLVector out = HLDefaultColorTrafo::DoTrafo(in);
        const double low = HLColorTypeMin(kGray, 0), span = HLColorTypeMax(kGray, 0) - low;
        if (std::fabs(in.At(0) - low - span / 2) < 0.01 * span)
            out[0] += 15;
        return out;
    }
};

// [grey to Lab, the printer's inverse, CMY to RGB].
struct ReplaceSetup
{
    explicit ReplaceSetup(bool spiky = false)
        : printer(new InvTestPrinter(kCMY), true), inverse(new HLInvColorTrafo, true),
          front(spiky ? new ReplaceTestSpikyGrey() : new HLDefaultColorTrafo(kGray, kLab), true),
          back(new HLDefaultColorTrafo(kCMY, kRGB), true), chain(new HLTrafoList(), true)
    {
        inverse->SetRefTrafo(printer.GetPtr(), false);
        chain->Append(front.GetPtr(), false);
        chain->Append(inverse.GetPtr(), false);
        chain->Append(back.GetPtr(), false);
    }
    HLObjectPtr<InvTestPrinter> printer;
    HLObjectPtr<HLInvColorTrafo> inverse;
    HLObjectPtr<HLTrafo> front;
    HLObjectPtr<HLTrafo> back;
    HLObjectPtr<HLTrafoList> chain;
};

HLVector ReplaceTestNodes(HLLinkGenericTrafo* link)
{
    HLVector all;
    HLVector node;
    for (int32_t i = 0; i < link->HLLutTrafo::GetNodeCount(); ++i) {
        link->GetNodeByIndex(node, i);
        all = all.Concat(node);
    }
    return all;
}

}  // namespace

TEST(HLReplaceInverseByLink, TheChainBeforeTheInverseBecomesALink)
{
    InvTestSettingsGuard settings;
    ReplaceSetup setup;
    const HLVector grey(1, kGray, 40.0);
    const HLVector before = setup.chain->DoTrafo(grey);
    HLReplaceInverseByLink(setup.chain.GetPtr(), 9, 0, nullptr);
    HLTrafoList& chain = *setup.chain;
    ASSERT_EQ(chain.GetCount(), 6);
    auto* convert = dynamic_cast<HLDefaultColorTrafo*>(chain.Get(0));
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->GetSrcType(), kGray);
    EXPECT_EQ(convert->GetDstType(0), kGray);
    auto* set = dynamic_cast<HLSetRefVectorTrafo*>(chain.Get(1));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(chain.Get(2), setup.front.GetPtr());
    auto* carrier = dynamic_cast<HLUseRefVectorTrafo*>(chain.Get(3));
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(set->GetRefTrafo(), carrier);
    auto* link = dynamic_cast<HLLinkGenericTrafo*>(chain.Get(4));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetGridSize(0), 9);
    EXPECT_EQ(link->GetSrcType(), kGray);
    EXPECT_EQ(link->GetDstType(0), kCMY);
    EXPECT_EQ(chain.Get(5), setup.back.GetPtr());
    // The link computes from the chain's own input, past the grey-to-Lab member.
    const HLVector after = chain.DoTrafo(grey);
    EXPECT_EQ(after.GetColorType(), kRGB);
    EXPECT_LT(after.Distance(before), 1.0);
}

TEST(HLReplaceInverseByLink, MethodsSmoothOrSearchTheTable)
{
    InvTestSettingsGuard settings;
    ReplaceSetup plain(true), smoothed(true), searched;
    HLReplaceInverseByLink(plain.chain.GetPtr(), 9, 0, nullptr);
    HLReplaceInverseByLink(smoothed.chain.GetPtr(), 9, 1, nullptr);
    auto* plainLink = dynamic_cast<HLLinkGenericTrafo*>(plain.chain->Get(4));
    auto* smoothLink = dynamic_cast<HLLinkGenericTrafo*>(smoothed.chain->Get(4));
    ASSERT_NE(plainLink, nullptr);
    ASSERT_NE(smoothLink, nullptr);
    const HLVector raw = ReplaceTestNodes(plainLink);
    EXPECT_NE(raw, ReplaceTestNodes(smoothLink));
    SmoothLutNodes(plainLink, 0, 0);
    EXPECT_EQ(ReplaceTestNodes(plainLink), ReplaceTestNodes(smoothLink));

    ReplaceSetup reference;
    HLObjectPtr<HLTrafoList> head(new HLTrafoList(reference.front.GetPtr(), reference.inverse.GetPtr()), true);
    HLObjectPtr<HLLinkGenericTrafo> built(HLBuildInverseLink(head.GetPtr(), reference.inverse.GetPtr(), 9, nullptr), true);
    HLReplaceInverseByLink(searched.chain.GetPtr(), 9, 2, nullptr);
    auto* searchedLink = dynamic_cast<HLLinkGenericTrafo*>(searched.chain->Get(4));
    ASSERT_NE(searchedLink, nullptr);
    EXPECT_EQ(ReplaceTestNodes(searchedLink), ReplaceTestNodes(built.GetPtr()));
}

TEST(HLReplaceInverseByLink, BadMethodsAndChainsWithoutInverseLeaveTheChain)
{
    HLReplaceInverseByLink(nullptr, 9, 0, nullptr);
    ReplaceSetup setup;
    for (int32_t method : {3, -1}) {
        ExpectError([&] { HLReplaceInverseByLink(setup.chain.GetPtr(), 9, method, nullptr); }, ArgErr, 631,
                    kToolsSource);
        ASSERT_EQ(setup.chain->GetCount(), 3);
        EXPECT_EQ(setup.chain->Get(0), setup.front.GetPtr());
        EXPECT_EQ(setup.chain->Get(1), setup.inverse.GetPtr());
        EXPECT_EQ(setup.chain->Get(2), setup.back.GetPtr());
    }
    // Without an inverse nothing is checked or changed.
    HLTrafoList plain(setup.front.GetPtr(), setup.back.GetPtr());
    HLReplaceInverseByLink(&plain, 9, 3, nullptr);
    ASSERT_EQ(plain.GetCount(), 2);
    EXPECT_EQ(plain.Get(0), setup.front.GetPtr());
    // A nested inverse is found once the copy is flattened.
    HLObjectPtr<HLTrafoList> inner(new HLTrafoList(setup.inverse.GetPtr(), setup.back.GetPtr()), true);
    HLTrafoList nested(setup.front.GetPtr(), inner.GetPtr());
    HLReplaceInverseByLink(&nested, 5, 0, nullptr);
    ASSERT_EQ(nested.GetCount(), 6);
    EXPECT_EQ(nested.Get(5), setup.back.GetPtr());
}
