#include "HLColor/Separation/HLDeviceLinkAuxTrafos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HLTestSupport.h"
#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLInkLimitTrafo.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLMath/HLAllocationCount.h"
#include "HLMath/HLMatrix.h"

using namespace HLColorTypes;

namespace {

constexpr const char* kAuxSource = "DeviceLinkTrafo";

HLVector AuxCMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

void AuxExpect(const HLVector& v, std::vector<double> expected, const char* what)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(v.At(static_cast<int32_t>(i)), expected[i], 1e-9) << what << " channel " << i;
}

// CMYK to a Lab grey whose lightness falls with every ink and stops at 0, so that the darkest
// corners of the CMY cube melt together at high black.
class AuxDarkeningTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double l = 100 - 0.1 * in.At(0) - 0.2 * in.At(1) - 0.3 * in.At(2) - 0.6 * in.At(3);
        return HLVector(3, kLab, std::max(l, 0.0), 0, 0);
    }
};

}  // namespace

TEST(HLDLClipColorTrafo, BlackLimitFollowsTheSourceAndTheInkLimits)
{
    HLObjectPtr<HLDLClipColorTrafo> clip(new HLDLClipColorTrafo(), true);
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    EXPECT_DOUBLE_EQ(clip->GetBlackLimit(), 40);
    // Without ink limits the candidate passes.
    AuxExpect(clip->DoTrafo(AuxCMYK(10, 10, 10, 90)), {10, 10, 10, 90}, "no ink limits");

    // Limits without a black limit cap the black at the source's share.
    clip->SetInkLimit(new HLInkLimitTrafo(400, HLVector(3, kCMY, 100, 100, 100)), true);
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    AuxExpect(clip->DoTrafo(AuxCMYK(10, 10, 10, 90)), {10, 10, 10, 40}, "capped");

    // A destination black limit of 95 lifts the cap to it.
    clip->SetInkLimit(new HLInkLimitTrafo(400, AuxCMYK(95, 95, 95, 95)), true);
    clip->SetRefVector(AuxCMYK(0, 0, 0, 40));
    EXPECT_DOUBLE_EQ(clip->GetBlackLimit(), 95);

    // The black curve maps the share: half the black.
    HLObjectPtr<HLCurveLinearization> half(new HLCurveLinearization(), true);
    half->SetValues(HLVector(2, 0, 0.0, 0.5));
    HLObjectPtr<HLDLClipColorTrafo> curved(new HLDLClipColorTrafo(), true);
    curved->SetBlackCurve(half.Get(), false);
    curved->SetRefVector(AuxCMYK(20, 20, 20, 40));
    EXPECT_NEAR(curved->GetBlackLimit(), 0.5 * (0.25 * 100 + 0.75 * 40), 1e-9);
    // Fewer than four channels leave the limit at 100.
    curved->SetRefVector(HLVector(3, kCMY, 50, 50, 50));
    EXPECT_DOUBLE_EQ(curved->GetBlackLimit(), 100);
}

TEST(HLPreProcessColorTrafo, BlackBypassesTheLinkAboveItsLevel)
{
    struct Case {
        int32_t flags;
        HLVector source;
        HLVector linkResult;
        double preBlack;
        std::vector<double> post;
    };
    const int32_t overprint = HLExceptionFlags::kBlackOverprint;
    const Case cases[] = {
        // The link sees black 90 and the rest comes back: K returns to 100.
        {0, AuxCMYK(20, 20, 20, 100), AuxCMYK(20, 20, 20, 90), 90, {20, 20, 20, 100}},
        {0, AuxCMYK(20, 20, 20, 95), AuxCMYK(20, 20, 20, 90), 90, {20, 20, 20, 95}},
        {0, AuxCMYK(20, 20, 20, 95), AuxCMYK(20, 20, 20, 50), 90, {20, 20, 20, 75}},
        {0, AuxCMYK(20, 20, 20, 60), AuxCMYK(25, 20, 20, 55), 60, {25, 20, 20, 55}},
        // Solid black over no CMY stays black alone.
        {overprint, AuxCMYK(0, 50, 0, 99.7), AuxCMYK(10, 40, 10, 80), 0, {0, 40, 0, 100}},
        {overprint, AuxCMYK(100, 100, 100, 100), AuxCMYK(90, 90, 90, 70), 80, {90, 90, 90, 100}},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(c.flags, 90, nullptr), true);
        HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(c.flags, 90, post.Get()), true);
        const HLVector seen = pre->DoTrafo(c.source);
        EXPECT_NEAR(seen.At(3), c.preBlack, 1e-9) << c.source.At(3);
        AuxExpect(post->DoTrafo(c.linkResult), c.post, "post");
    }
    // "Preserve100Black" restores solid black as "BlackOverprint" does.
    HLObjectPtr<HLPostProcessColorTrafo> post(
        new HLPostProcessColorTrafo(HLExceptionFlags::kPreserve100Black, 100, nullptr), true);
    post->SetRefVector(AuxCMYK(0, 0, 30, 100));
    AuxExpect(post->DoTrafo(AuxCMYK(5, 5, 30, 85)), {0, 0, 30, 100}, "preserve 100 black");
}

TEST(HLFullBlackColorTrafo, OnlyFullInkBecomesFullInk)
{
    struct Case {
        HLVector source;
        bool full;
    };
    const Case cases[] = {{AuxCMYK(100, 100, 100, 99.95), true},
                          {AuxCMYK(100, 100, 100, 99), false},
                          {AuxCMYK(99.95, 100, 99.95, 100), true},
                          {HLVector(4, HLNColorTypeForChannels(4), 100, 100, 100, 100), false}};
    for (const Case& c : cases) {
        HLObjectPtr<HLFullBlackColorTrafo> full(new HLFullBlackColorTrafo(), true);
        full->SetRefVector(c.source);
        const HLVector out = full->DoTrafo(AuxCMYK(90, 80, 70, 95));
        if (c.full)
            AuxExpect(out, {100, 100, 100, 100}, "full");
        else
            AuxExpect(out, {90, 80, 70, 95}, "untouched");
    }
}

TEST(HLDeviceLinkAuxTrafos, PerColourTransformsMakeNoHeapRequest)
{
    HLObjectPtr<HLDLClipColorTrafo> clip(new HLDLClipColorTrafo(), true);
    clip->SetInkLimit(new HLInkLimitTrafo(300, AuxCMYK(100, 100, 100, 95)), true);
    HLObjectPtr<HLPostProcessColorTrafo> post(new HLPostProcessColorTrafo(0, 90, nullptr), true);
    HLObjectPtr<HLPreProcessColorTrafo> pre(new HLPreProcessColorTrafo(0, 90, post.Get()), true);
    HLObjectPtr<HLFullBlackColorTrafo> full(new HLFullBlackColorTrafo(), true);
    const HLVector source = AuxCMYK(70, 60, 50, 96);
    auto once = [&] {
        clip->SetRefVector(source);
        full->SetRefVector(source);
        const HLVector limited = clip->DoTrafo(AuxCMYK(90, 90, 90, 90));
        const HLVector mapped = post->DoTrafo(pre->DoTrafo(source));
        return full->DoTrafo(mapped).At(3) + limited.At(3);
    };
    double sum = once();
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 200; ++i)
        sum += once();
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
}

TEST(HLInvColorTrafoDCSIntegrity, ErrorWeighsTheRoundTripAndTheDistance)
{
    const HLVector target(3, kLab, 50, 0, 0);
    // d(t, y) = 5 by "DeltaE-76" (3-4-5), d(t, x) = 10.
    EXPECT_NEAR(HLInvColorTrafoDCSIntegrity::IntegrityError(target, HLVector(3, kLab, 53, 4, 0),
                                                            HLVector(3, kLab, 60, 0, 0)),
                7, 1e-9);
    EXPECT_EQ(HLInvColorTrafoDCSIntegrity::IntegrityError(target, target, target), 0);

    HLObjectPtr<HLOptimizeDCSIntegrityTrafo> integrity(new HLOptimizeDCSIntegrityTrafo(), true);
    ExpectError([&] { integrity->DoTrafo(AuxCMYK(10, 10, 10, 10)); }, PtrInvalid, 3021, kAuxSource);
    EXPECT_EQ(integrity->GetDstType(kCMYK), kCMYK);
}

TEST(HLOptimizeDCSIntegrityTrafo, DeviceValuesSurviveTheRoundTrip)
{
    HLObjectPtr<HLICCProfile> printer = HLMakePrinterFixture();
    HLObjectPtr<HLOptimizeDCSIntegrityTrafo> integrity(new HLOptimizeDCSIntegrityTrafo(), true);
    integrity->SetProfile(*printer);
    EXPECT_EQ(integrity->GetSrcType(), HLObjectPtr<HLTrafo>(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true)->GetSrcType());
    ASSERT_NE(integrity->GetInversion(), nullptr);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetClipMargin(), 0.05);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetTuningB(), 8);
    EXPECT_DOUBLE_EQ(integrity->GetInversion()->GetTuningC(), 0.5);
    // The device value comes back as one whose colour through the profile matches the original's.
    HLObjectPtr<HLTrafo> toPCS(printer->CreateDeviceToPCSTrafo(1, -3, nullptr), true);
    const HLVector device = AuxCMYK(30, 50, 20, 10);
    const HLVector out = integrity->DoTrafo(device);
    ASSERT_EQ(out.GetDim(), 4);
    const HLVector before = HLColorConvert(kLab, toPCS->DoTrafo(device));
    const HLVector after = HLColorConvert(kLab, toPCS->DoTrafo(out));
    EXPECT_LT(before.Distance(after), 1.5);
}

TEST(HLMakeTVIException, ExceptionOfBothLinearisations)
{
    HLObjectPtr<HLTrafo> first(new AuxDarkeningTrafo(), true);
    HLObjectPtr<HLTrafo> second(new HLDefaultColorTrafo(kCMYK, kLab), true);
    HLObjectPtr<HLColorException> e(HLMakeTVIExceptionFromTrafos(first.Get(), second.Get()), true);
    ASSERT_TRUE(e.IsValid());
    EXPECT_EQ(e->GetFlags(), 36);
    EXPECT_DOUBLE_EQ(e->GetTolerance(), 0.4);
    EXPECT_EQ(e->GetSrcType(), kCMYK);
    EXPECT_EQ(e->GetDstType(kCMYK), kCMYK);
    ASSERT_NE(e->GetSourceLinearization(), nullptr);
    ASSERT_NE(e->GetDestinationLinearization(), nullptr);
    EXPECT_EQ(e->GetGreyCurve(), nullptr);
    EXPECT_EQ(e->GetSourceLinearization()->GetChannelCount(), 4);
    // The two devices print differently, so their curves differ.
    EXPECT_NE(e->GetSourceLinearization()->GetCurve(0).Apply(0.5),
              e->GetDestinationLinearization()->GetCurve(0).Apply(0.5));

    EXPECT_EQ(HLMakeTVIExceptionFromTrafos(nullptr, second.Get()), nullptr);
    EXPECT_EQ(HLMakePreserveTVIException(first.Get(), nullptr, second.Get()), nullptr);
    HLObjectPtr<HLTrafo> identity(new HLDefaultColorTrafo(kCMYK, kCMYK), true);
    HLObjectPtr<HLColorException> preserve(HLMakePreserveTVIException(identity.Get(), first.Get(), second.Get()),
                                           true);
    ASSERT_TRUE(preserve.IsValid());
    EXPECT_EQ(preserve->GetFlags(), 36);
}

TEST(HLInvertSettings, LinksFromDataCheckTheirArguments)
{
    HLInvertSettings settings(21, 0);
    HLObjectPtr<HLTrafo> model(new AuxDarkeningTrafo(), true);
    const HLMatrix none;
    ExpectError([&] { settings.MakeLinkFromData(nullptr, none, none, none, none, nullptr); }, ArgErr, 935, kAuxSource);
    ExpectError([&] { settings.CorrectLinkWithData(nullptr, model.Get(), none, none, none, nullptr); }, ArgErr, 880,
                kAuxSource);
    ExpectError([&] { settings.CorrectLinkWithData(model.Get(), nullptr, none, none, none, nullptr); }, ArgErr, 880,
                kAuxSource);
    EXPECT_EQ(Raised([&] { settings.MakeLinkFromData(model.Get(), none, none, none, none, nullptr); }).GetCode(),
              UndefProc);
}

TEST(HLShadowContrast, SmallestEdgeDifferenceOfTheCMYCube)
{
    EXPECT_EQ(HLShadowContrast(nullptr, 50), 100);
    HLObjectPtr<HLTrafo> cmy(new HLDefaultColorTrafo(kCMY, kLab), true);
    EXPECT_EQ(HLShadowContrast(cmy.Get(), 50), 100);

    // At black 0 the cyan edges are the flattest (10 L*); at black 100 the dark corners all sit at
    // L* 0 and the darkest edges vanish.
    HLObjectPtr<HLTrafo> dark(new AuxDarkeningTrafo(), true);
    EXPECT_NEAR(HLShadowContrast(dark.Get(), 0), 10, 0.5);
    EXPECT_EQ(HLShadowContrast(dark.Get(), 100), 0);
    HLVector curve;
    HLShadowContrastCurve(curve, dark.Get(), 5);
    ASSERT_EQ(curve.GetDim(), 5);
    EXPECT_EQ(curve.At(0), HLShadowContrast(dark.Get(), 0));
    EXPECT_EQ(curve.At(2), HLShadowContrast(dark.Get(), 50));
    EXPECT_EQ(curve.At(4), 0);
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_LE(curve.At(i), curve.At(i - 1));
}
