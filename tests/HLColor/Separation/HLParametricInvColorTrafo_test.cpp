#include "HLColor/Separation/HLParametricInvColorTrafo.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorDifference.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvTestSupport.h"
#include "HLCore/HLTemplates.h"
#include "HLTestSupport.h"

namespace {

template <typename T>
HLObjectPtr<T> ParametricOver(T* inverse, HLTrafo* printer)
{
    HLObjectPtr<T> held(inverse, true);
    held->SetRefTrafo(printer, false);
    held->SetColorDifferenceMethod(kDeltaE76);
    return held;
}

// Reports a count below 1 while alive, as an object released once too often would.
class ParametricBrokenTrafo : public HLTrafo
{
public:
    int32_t GetRefCount() const override { return 0; }
};

}  // namespace

TEST(HLParametricInvColorTrafo, ReferenceStartsInTheMiddleOfTheDeviceRange)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    auto inverse = ParametricOver(new HLInvColorTrafoOptimizeCMY, printer.GetPtr());
    ExpectColor(inverse->GetReference(), HLColorTypes::kCMYK, {50, 50, 50, 50}, 1e-12);
    EXPECT_EQ(inverse->GetCIESeparation(), nullptr);
    EXPECT_STREQ(inverse->GetClassName(), "HLInvColorTrafoOptimizeCMY");
    EXPECT_NE(inverse->DynamicCast("HLParametricInvColorTrafo"), nullptr);
    EXPECT_NE(inverse->DynamicCast("HLInvColorTrafo"), nullptr);
    EXPECT_NE(inverse->DynamicCast("HLInvTrafo"), nullptr);
}

TEST(HLInvColorTrafoKeepSeparation, ParametersKeepTheReferenceBlackRatio)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    auto inverse = ParametricOver(new HLInvColorTrafoKeepSeparation(0), printer.GetPtr());
    inverse->SetRefVector(InvTestCMYK(20, 20, 20, 40));
    EXPECT_NEAR(inverse->GetRatio(), 40.0 / 60.0, 1e-12);
    const HLVector params = inverse->DeviceToParams(InvTestCMYK(20, 20, 20, 40));
    ExpectColor(params, HLColorTypes::kCMY, {30, 30, 30}, 1e-12);
    ExpectColor(inverse->ParamsToDevice(params), HLColorTypes::kCMYK, {20, 20, 20, 40}, 1e-12);

    // The search moves along colours of the same ratio.
    const HLVector found = inverse->DoTrafo(printer->DoTrafo(InvTestCMYK(30, 30, 30, 60)));
    EXPECT_NEAR(found.At(3) / (found.At(3) + std::min({found.At(0), found.At(1), found.At(2)})), 2.0 / 3.0, 0.02);
}

TEST(HLInvColorTrafoKeepSeparation, OtherModesRaiseArgErr)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLInvColorTrafoKeepSeparation> inverse(new HLInvColorTrafoKeepSeparation(2), true);
    const HLError e = Raised([&] { inverse->SetRefTrafo(printer.GetPtr(), false); });
    EXPECT_EQ(e.GetCode(), ArgErr);
    EXPECT_EQ(e.GetLine(), 707);
    EXPECT_EQ(Raised([&] { inverse->DeviceToParams(InvTestCMYK(1, 2, 3, 4)); }).GetLine(), 744);
    EXPECT_EQ(Raised([&] { inverse->ParamsToDevice(InvTestCMY(1, 2, 3)); }).GetLine(), 805);
}

TEST(HLParametricInvColorTrafo, VariantsKeepWhatTheyPromise)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    const HLColorDifference e76(kDeltaE76);
    const HLVector reference = InvTestCMYK(30, 40, 50, 10);

    // Only black moves: C, M and Y of the reference stay exactly.
    auto black = ParametricOver(new HLInvColorTrafoOptimizeBlack, printer.GetPtr());
    black->SetRefVector(reference);
    const HLVector target = printer->DoTrafo(InvTestCMYK(30, 40, 50, 35));
    const HLVector b = black->DoTrafo(target);
    EXPECT_EQ(b.At(0), 30);
    EXPECT_EQ(b.At(1), 40);
    EXPECT_EQ(b.At(2), 50);
    EXPECT_NEAR(b.At(3), 35, 1);

    // No black at all.
    auto noBlack = ParametricOver(new HLInvColorTrafoNoBlack, printer.GetPtr());
    noBlack->SetRefVector(InvTestCMYK(20, 20, 20, 40));
    const HLVector n = noBlack->DoTrafo(printer->DoTrafo(InvTestCMYK(50, 40, 30, 0)));
    EXPECT_EQ(n.At(3), 0);
    EXPECT_LT(e76.Distance(printer->DoTrafo(n), printer->DoTrafo(InvTestCMYK(50, 40, 30, 0))), 0.5);

    // The first three channels keep their sum.
    auto balance = ParametricOver(new HLInvColorTrafoBalanceColorants(false), printer.GetPtr());
    balance->SetRefVector(reference);
    const HLVector s = balance->DoTrafo(printer->DoTrafo(InvTestCMYK(40, 30, 50, 10)));
    EXPECT_NEAR(s.At(0) + s.At(1) + s.At(2), 120, 1e-9);
    EXPECT_EQ(s.At(3), 10);

    // Black as a share of the largest black the colour allows.
    auto amount = ParametricOver(new HLInvColorTrafoBlackAmount, printer.GetPtr());
    amount->SetRefVector(InvTestCMYK(0, 0, 0, 50));
    HLColorSeparationBase rule(HLColorTypes::kCMY, HLColorTypes::kCMYK);
    const HLVector a = amount->ParamsToDevice(InvTestCMY(60, 50, 40));
    EXPECT_NEAR(a.At(3), 0.5 * rule.GetMaxBlack(InvTestCMY(60, 50, 40)), 1e-9);
    ExpectColor(rule.Combine(a), HLColorTypes::kCMY, {60, 50, 40}, 1e-9);
}

TEST(HLInvColorTrafoSeparation, BlackFollowsTheSeparation)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    HLObjectPtr<HLGCRSeparation> gcr(new HLGCRSeparation(HLVector(), 2, 0, 100, 400), true);
    auto inverse = ParametricOver(new HLInvColorTrafoSeparation(gcr.GetPtr(), false), printer.GetPtr());
    const HLVector found = inverse->DoTrafo(printer->DoTrafo(gcr->DoTrafo(InvTestCMY(60, 50, 40))));
    const HLVector cmy = inverse->DeviceToParams(found);
    ExpectColor(gcr->DoTrafo(cmy), HLColorTypes::kCMYK, {found.At(0), found.At(1), found.At(2), found.At(3)}, 1e-6);
    EXPECT_NEAR(cmy.At(0), 60, 1);
}

TEST(HLInvColorTrafoChannels, ListedChannelsOnly)
{
    HLObjectPtr<InvTestPrinter> printer(new InvTestPrinter(HLColorTypes::kCMYK), true);
    auto inverse = ParametricOver(new HLInvColorTrafoChannels, printer.GetPtr());
    inverse->AddChannel(1);
    inverse->AddChannel(3);
    inverse->AddChannel(1);
    EXPECT_EQ(inverse->GetChannels().GetCount(), 2);
    inverse->SetRefVector(InvTestCMYK(20, 30, 40, 50));
    ExpectColor(inverse->DeviceToParams(InvTestCMYK(1, 2, 3, 4)), 0, {2, 4});
    ExpectColor(inverse->ParamsToDevice(HLVector(2, 0, 7.0, 8.0)), HLColorTypes::kCMYK, {20, 7, 40, 8});
    const HLError e = Raised([&] { inverse->ParamsToDevice(InvTestCMY(1, 2, 3)); });
    EXPECT_EQ(e.GetCode(), IndexError);
    EXPECT_EQ(e.GetLine(), 358);

    const HLVector found = inverse->DoTrafo(printer->DoTrafo(InvTestCMYK(20, 60, 40, 30)));
    EXPECT_EQ(found.At(0), 20);
    EXPECT_EQ(found.At(2), 40);
}

TEST(HLInvColorTrafoCIESeparation, ManyInkModelsStartFromTheColorimetricSeparation)
{
    HLObjectPtr<HLTestTypedTrafo> printer(new HLTestTypedTrafo(HLColorTypeForInks(6), HLColorTypes::kLab), true);
    auto inverse = ParametricOver(new HLInvColorTrafoCIESeparation, printer.GetPtr());
    EXPECT_NE(inverse->GetCIESeparation(), nullptr);
    EXPECT_NE(inverse->DynamicCast("HLInvColorTrafoOptimizeCMY"), nullptr);
    inverse->Build();
    EXPECT_EQ(inverse->GetCMYKInverse(), nullptr);
    EXPECT_EQ(inverse->GetOwnCIESeparation().GetTrafo(), printer.GetPtr());
    // The model keeps its first three channels as Lab: the search finds them from the start the
    // colorimetric separation gives.
    for (const HLVector& target : {InvTestLab(50, 0, 0), InvTestLab(30, 60, 20)}) {
        const HLVector found = inverse->DoTrafo(target);
        ASSERT_EQ(found.GetDim(), 6);
        EXPECT_LT(HLColorDifference(kDeltaE76).Distance(target, printer->DoTrafo(found)), 1.0);
    }
}

TEST(HLParametricInvColorTrafo, DestructorReportsAnOverReleasedSeparation)
{
    auto* broken = new ParametricBrokenTrafo;
    {
        HLObjectPtr<HLInvColorTrafoSeparation> inverse(new HLInvColorTrafoSeparation(broken, false), true);
        EXPECT_NO_THROW(inverse.Set(nullptr));
    }
    static_cast<HLObject*>(broken)->HLObject::Release();
    static_cast<HLObject*>(broken)->HLObject::Release();
}
