#include "HLColor/Separation/HLReferenceColorTrafos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "HLColor/HLColorExceptions.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/Separation/HLParametricInvColorTrafo.h"
#include "HLMath/HLAllocationCount.h"

using namespace HLColorTypes;

namespace {

// Keep-separation inversion that records what the reference transforms hand it.
class RefRecordingKeep : public HLInvColorTrafoKeepSeparation
{
public:
    RefRecordingKeep() : HLInvColorTrafoKeepSeparation(1) {}
    void SetRefVector(const HLVector& v) override
    {
        HLInvColorTrafoKeepSeparation::SetRefVector(v);
        reference = v;
    }
    void SetRatio(double g, double k) override
    {
        HLInvColorTrafoKeepSeparation::SetRatio(g, k);
        grey = g;
        black = k;
    }
    HLVector reference;
    double grey = -1;
    double black = -1;
};

// Prefer-black inversion that records its two bound pairs.
class RefRecordingPrefer : public HLInvColorTrafoPreferBlack
{
public:
    RefRecordingPrefer() : HLInvColorTrafoPreferBlack(0, 100, 0, 100) {}
    void SetReferenceBlackRange(double lo, double hi) override { target = {lo, hi}; }
    void SetBlackRange(double lo, double hi) override { bounds = {lo, hi}; }
    std::vector<double> target;
    std::vector<double> bounds;
};

class RefRecordingAmount : public HLInvColorTrafoBlackAmount
{
public:
    void SetBlackRange(double lo, double hi) override { bounds = {lo, hi}; }
    std::vector<double> bounds;
};

// One colour whatever comes in.
class RefConstantTrafo : public HLTrafo
{
public:
    explicit RefConstantTrafo(const HLVector& out) : out_(out) {}
    HLVector DoTrafo(const HLVector&) override { return out_; }

private:
    HLVector out_;
};

HLVector RefCMYK(double c, double m, double y, double k)
{
    return HLVector(4, kCMYK, c, m, y, k);
}

void RefExpectVector(const HLVector& v, std::vector<double> expected, const char* what)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size())) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(v.At(static_cast<int32_t>(i)), expected[i], 1e-9) << what << " channel " << i;
}

}  // namespace

TEST(HLSetRefColorTrafo, PassesTheColourAndHandsTheReferenceOn)
{
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLSetRefColorTrafo> ref(new HLSetRefColorTrafo(inversion.Get()), true);
    const HLVector in = RefCMYK(10, 20, 30, 40);
    RefExpectVector(ref->DoTrafo(in), {10, 20, 30, 40}, "passed");
    RefExpectVector(inversion->reference, {10, 20, 30, 40}, "reference");

    // A grey colour reaches the inversion as black alone; without an inversion nothing happens.
    ref->DoTrafo(HLVector(1, kGray, 30));
    RefExpectVector(inversion->reference, {0, 0, 0, 30}, "grey");
    EXPECT_EQ(inversion->reference.GetColorType(), kCMYK);
    HLObjectPtr<HLSetRefColorTrafo> alone(new HLSetRefColorTrafo(nullptr), true);
    RefExpectVector(alone->DoTrafo(in), {10, 20, 30, 40}, "alone");
}

TEST(HLSetRefColorTrafo, GreyBecomesBlackBeforeTheLinearisationAndTrimCutsToCMYK)
{
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLSetRefColorTrafo> ref(new HLSetRefColorTrafo(inversion.Get()), true);
    HLObjectPtr<HLColorLinearization> halfBlack(new HLColorLinearization(kCMYK), true);
    halfBlack->GetCurve(3).SetValues(HLVector(2, 0, 0.0, 0.5));
    ref->SetLinearization(halfBlack.Get(), false);
    ref->DoTrafo(HLVector(1, kGray, 30));
    RefExpectVector(inversion->reference, {0, 0, 0, 15}, "grey through the black curve");

    const double seven[] = {1, 2, 3, 4, 5, 6, 7};
    const HLVector many(7, HLColorTypeForInks(7), seven);
    ref->SetLinearization(nullptr, false);
    ref->DoTrafo(many);
    EXPECT_EQ(inversion->reference.GetDim(), 7);
    ref->SetTrimToCMYK(true);
    ref->DoTrafo(many);
    RefExpectVector(inversion->reference, {1, 2, 3, 4}, "trimmed");
    EXPECT_EQ(inversion->reference.GetColorType(), kCMYK);
}

TEST(HLBlackMinus20SetRefColorTrafo, TakesTwentyFromTheBlack)
{
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLBlackMinus20SetRefColorTrafo> ref(new HLBlackMinus20SetRefColorTrafo(inversion.Get()), true);
    for (const auto& [k, expected] : std::vector<std::pair<double, double>>{{15, 0}, {60, 40}, {100, 80}}) {
        ref->DoTrafo(RefCMYK(10, 10, 10, k));
        EXPECT_DOUBLE_EQ(inversion->reference.At(3), expected) << k;
    }
}

TEST(HLInkControlSetRefColorTrafo, FactorsSteerGreyAndBlack)
{
    struct Case {
        double replace, addBlack, addCMY;
        int32_t mode;
        HLVector in;
        double grey, black;
    };
    const Case cases[] = {
        {0, 0, 0, 0, RefCMYK(40, 30, 20, 10), 30, 10},
        {0.5, 0, 0, 0, RefCMYK(80, 80, 80, 0), 40, 40},
        {0, 0.5, 0, 0, RefCMYK(80, 80, 80, 0), 80, 30},
        // Black 30 over add-CMY 0.5: nothing added below a black of 50.
        {0, 0, 0.5, 0, RefCMYK(20, 20, 20, 30), 20, 30},
        {0, 0, 0.5, 0, RefCMYK(20, 20, 20, 80), 20 + 0.3 * 80, 80},
        // "PreserveZeroBlack": a colour without black keeps none.
        {0.5, 0, 0, 1, RefCMYK(80, 80, 80, 0), 40, 0},
        {0, 0, 0, 0, HLVector(1, kGray, 25), 0, 25},
    };
    for (const Case& c : cases) {
        HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
        HLObjectPtr<HLInkControlSetRefColorTrafo> ref(
            new HLInkControlSetRefColorTrafo(c.replace, c.addBlack, c.addCMY, c.mode, inversion.Get()), true);
        ref->DoTrafo(c.in);
        EXPECT_NEAR(inversion->grey, c.grey, 1e-9) << c.replace << " " << c.addBlack << " " << c.addCMY;
        EXPECT_NEAR(inversion->black, c.black, 1e-9) << c.replace << " " << c.addBlack << " " << c.addCMY;
    }
}

TEST(HLCompensateTACSetRefColorTrafo, AddsBlackInTheShadowsOnly)
{
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLCompensateTACSetRefColorTrafo> ref(new HLCompensateTACSetRefColorTrafo(50, inversion.Get()), true);
    ref->DoTrafo(RefCMYK(100, 100, 100, 50));
    EXPECT_DOUBLE_EQ(inversion->grey, 100);
    EXPECT_DOUBLE_EQ(inversion->black, 62.5);
    for (const HLVector& v : {RefCMYK(0, 100, 100, 50), RefCMYK(100, 0, 100, 50), RefCMYK(100, 100, 0, 50)}) {
        ref->DoTrafo(v);
        EXPECT_DOUBLE_EQ(inversion->black, 50);
    }
    ref->SetAmount(0);
    ref->DoTrafo(RefCMYK(100, 100, 100, 50));
    EXPECT_DOUBLE_EQ(inversion->black, 50);
}

TEST(HLOverlaySeparationSetRefColorTrafo, BlackBoundsFollowTheOverlaidBlack)
{
    // Without factors the source black is the bound.
    HLObjectPtr<RefRecordingPrefer> inversion(new RefRecordingPrefer(), true);
    HLObjectPtr<HLOverlaySeparationSetRefColorTrafo> plain(
        new HLOverlaySeparationSetRefColorTrafo(nullptr, 0, 0, 100, 0, inversion.Get()), true);
    plain->DoTrafo(RefCMYK(50, 50, 50, 20));
    RefExpectVector(HLVector(2, 0, inversion->bounds[0], inversion->bounds[1]), {0, 20}, "plain");

    // Full replacement overlays the separation's black; the total ink does not grow.
    HLObjectPtr<HLOverlaySeparationSetRefColorTrafo> full(
        new HLOverlaySeparationSetRefColorTrafo(nullptr, 1, 0, 100, 0, inversion.Get()), true);
    const HLVector in = RefCMYK(80, 80, 80, 0);
    full->DoTrafo(in);
    const double ks = full->GetSeparation()->CMYToCMYK(HLVector(3, kCMY, 80, 80, 80)).At(3);
    ASSERT_GT(ks, 0);
    EXPECT_NEAR(inversion->bounds[1], ks, 1e-9);

    // "PreserveZeroBlack": no black where the source has none.
    HLObjectPtr<HLOverlaySeparationSetRefColorTrafo> zero(
        new HLOverlaySeparationSetRefColorTrafo(nullptr, 1, 0, 100, 1, inversion.Get()), true);
    zero->DoTrafo(in);
    EXPECT_EQ(inversion->bounds[1], 0);
}

TEST(HLInkSavingSetRefColorTrafo, BlackShareAndBounds)
{
    HLObjectPtr<RefRecordingAmount> inversion(new RefRecordingAmount(), true);
    HLObjectPtr<HLInkSavingSetRefColorTrafo> ref(new HLInkSavingSetRefColorTrafo(0, 60, 0, inversion.Get()), true);
    HLVector share;
    // Without black and without replacement there is no black share; full replacement raises it
    // by (K + min(C, 0.8 M, 0.6 Y) - 0) / 50 = 30 / 50.
    ref->BlackShare(share, RefCMYK(30, 40, 50, 0));
    EXPECT_EQ(share.At(3), 0);
    HLObjectPtr<HLInkSavingSetRefColorTrafo> replacing(new HLInkSavingSetRefColorTrafo(1, 60, 0, inversion.Get()),
                                                       true);
    replacing->BlackShare(share, RefCMYK(30, 40, 50, 0));
    EXPECT_NEAR(share.At(3), 60, 1e-9);
    RefExpectVector(HLVector(3, kCMY, share.At(0), share.At(1), share.At(2)), {30, 40, 50}, "CMY kept");
    // More source black is a larger share.
    HLVector more;
    ref->BlackShare(share, RefCMYK(30, 40, 50, 10));
    ref->BlackShare(more, RefCMYK(30, 40, 50, 20));
    EXPECT_GT(share.At(3), 0);
    EXPECT_GT(more.At(3), share.At(3));

    ref->DoTrafo(RefCMYK(30, 40, 50, 10));
    RefExpectVector(HLVector(2, 0, inversion->bounds[0], inversion->bounds[1]), {0, 60}, "bounds");
    HLObjectPtr<HLInkSavingSetRefColorTrafo> zero(new HLInkSavingSetRefColorTrafo(0, 60, 1, inversion.Get()), true);
    zero->DoTrafo(RefCMYK(30, 40, 50, 0));
    EXPECT_EQ(inversion->bounds[1], 0);
}

TEST(HLSetBlackOnlyRefColorTrafo, ReferenceIsBlackAlone)
{
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLSetBlackOnlyRefColorTrafo> ref(new HLSetBlackOnlyRefColorTrafo(inversion.Get()), true);
    const HLVector in = RefCMYK(20, 30, 40, 50);
    ref->DoTrafo(in);
    const double grey = HLColorConvert(kGray, in).At(0);
    RefExpectVector(inversion->reference, {0, 0, 0, grey}, "black only");
}

TEST(HLCMYKPlusKSetRefColorTrafo, KeepsTheSourceBlackAboveTheSeparation)
{
    // The list stands for source model and separation: CMY through, black from the smallest CMY.
    HLObjectPtr<HLColorSeparationBase> separation(new HLColorSeparationBase(kCMYK, kCMYK), true);
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLCMYKPlusKSetRefColorTrafo> ref(new HLCMYKPlusKSetRefColorTrafo(separation.Get(), inversion.Get()),
                                                 true);
    const HLVector in = RefCMYK(40, 40, 40, 70);
    ref->DoTrafo(in);
    HLVector noBlack = in;
    noBlack[3] = 0;
    const HLVector separated = separation->DoTrafo(noBlack);
    const double lowest = std::min({separated.At(0), separated.At(1), separated.At(2)});
    EXPECT_NEAR(inversion->reference.At(3), std::max(separated.At(3), 70 - lowest), 1e-9);
    RefExpectVector(inversion->GetStartVectorSetting(),
                    {inversion->reference.At(0), inversion->reference.At(1), inversion->reference.At(2),
                     inversion->reference.At(3)},
                    "start");
}

TEST(HLPCSSetRefColorTrafo, DeviceOfThePCSColourWithoutPurifying)
{
    // Solid black alone is what PureBlack claims, so a half black comes through unchanged; the
    // flags come back as they were.
    HLObjectPtr<HLTrafo> toDevice(new HLDefaultColorTrafo(kLab, kCMYK), true);
    HLObjectPtr<HLColorException> exception(new HLColorException(kCMYK, kCMYK), true);
    exception->SetFlags(HLExceptionFlags::kPurify | HLExceptionFlags::kPureBlack);
    HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
    HLObjectPtr<HLPCSSetRefColorTrafo> ref(new HLPCSSetRefColorTrafo(inversion.Get(), toDevice.Get(), exception.Get()),
                                           true);
    ref->SetRefVector(RefCMYK(0, 0, 0, 50));
    const HLVector lab(3, kLab, 50, 0, 0);
    ref->DoTrafo(lab);
    const HLVector expected = HLColorConvert(kCMYK, lab);
    RefExpectVector(inversion->reference, {expected.At(0), expected.At(1), expected.At(2), expected.At(3)}, "device");
    EXPECT_EQ(exception->GetFlags(), HLExceptionFlags::kPurify | HLExceptionFlags::kPureBlack);
}

TEST(HLPCSSetNormalizedCMYKRefColorTrafo, SourceKeepsItsSeparationUnlessTheDeviceHasMoreBlack)
{
    struct Case {
        HLVector source;
        HLVector device;
        int32_t mode;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // The device's relative black (K over smallest CMY) is below the source's: the source stays.
        {RefCMYK(50, 50, 50, 50), RefCMYK(60, 60, 60, 20), 0, {50, 50, 50, 50}},
        {RefCMYK(50, 50, 50, 10), RefCMYK(30, 30, 30, 60), 0, {30, 30, 30, 60}},
        // With "PreserveZeroBlack" the device black is held to four times the source's.
        {RefCMYK(50, 50, 50, 10), RefCMYK(30, 30, 30, 60), 1, {30, 30, 30, 40}},
    };
    for (const Case& c : cases) {
        HLObjectPtr<HLTrafo> device(new RefConstantTrafo(c.device), true);
        HLObjectPtr<RefRecordingKeep> inversion(new RefRecordingKeep(), true);
        HLObjectPtr<HLPCSSetNormalizedCMYKRefColorTrafo> ref(
            new HLPCSSetNormalizedCMYKRefColorTrafo(inversion.Get(), device.Get(), c.mode), true);
        ref->SetRefVector(c.source);
        ref->DoTrafo(HLVector(3, kLab, 50, 0, 0));
        RefExpectVector(inversion->reference, c.expected, "normalised");
        EXPECT_EQ(inversion->GetStartVectorSetting().At(3), c.device.At(3));
    }
}

TEST(HLSetRefColorTrafo, ReferencesMakeNoHeapRequestPerColour)
{
    HLObjectPtr<RefRecordingKeep> keep(new RefRecordingKeep(), true);
    HLObjectPtr<RefRecordingPrefer> prefer(new RefRecordingPrefer(), true);
    HLObjectPtr<RefRecordingAmount> amount(new RefRecordingAmount(), true);
    HLObjectPtr<HLTrafo> refs[] = {
        HLObjectPtr<HLTrafo>(new HLInkControlSetRefColorTrafo(0.5, 0.5, 0.5, 1, keep.Get()), true),
        HLObjectPtr<HLTrafo>(new HLCompensateTACSetRefColorTrafo(50, keep.Get()), true),
        HLObjectPtr<HLTrafo>(new HLBlackMinus20SetRefColorTrafo(keep.Get()), true),
        HLObjectPtr<HLTrafo>(new HLOverlaySeparationSetRefColorTrafo(nullptr, 0.5, 0.5, 90, 1, prefer.Get()), true),
        HLObjectPtr<HLTrafo>(new HLInkSavingSetRefColorTrafo(0.5, 90, 1, amount.Get()), true),
    };
    // The recording inversions hold vectors of their own; one warm-up call fills them.
    const HLVector in = RefCMYK(60, 50, 40, 30);
    for (auto& r : refs)
        r->DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i) {
        for (auto& r : refs)
            r->DoTrafo(in);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}
