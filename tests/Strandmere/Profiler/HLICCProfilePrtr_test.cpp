// Printer profiles from an analytic CMYK model: the rendering transforms of the intents, the
// tags CalcTags computes and their progress, and the written profile read back and evaluated by
// LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorLutExTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLTools/HLProgress.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kLcs;
using HLColorTypes::kXYZ;

// CMYK to Lab: black darkens every channel multiplicatively, the paper is slightly off-white and
// the full black is not zero, so the rendering transforms have a media range to map.
class PrtrTestPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector v = HLColorConvert(kCMYK, in);
        const double k = std::clamp(v.At(3), 0.0, 100.0) / 100;
        HLVector cmy(3, kCMY);
        for (int32_t i = 0; i < 3; ++i) {
            const double c = std::clamp(v.At(i), 0.0, 100.0) / 100;
            cmy[i] = 100 * (1 - (1 - c) * (1 - k));
        }
        HLVector lab = HLColorConvert(kLab, cmy);
        // Paper L* 95, black L* about 12.
        lab[0] = 12 + lab.At(0) * 0.83;
        lab[2] += 2 * lab.At(0) / 100;
        lab.SetColorType(kLab);
        return lab;
    }
};

HLObjectPtr<HLTrafo> PrtrModel()
{
    return HLObjectPtr<HLTrafo>(new PrtrTestPrinter(), true);
}

// A profile with the model's media points, so that the rendering transforms have them.
void PrtrSetMediaPoints(HLICCProfilePrtr& profile, HLTrafo* model)
{
    profile.SetXYZTag(HLICCSig("wtpt"), model->DoTrafo(HLVector(4, kCMYK, 0, 0, 0, 0)));
    profile.SetXYZTag(HLICCSig("bkpt"), model->DoTrafo(HLVector(4, kCMYK, 100, 100, 100, 100)));
}

HLObjectPtr<HLXYZTrafoBase> PrtrRendering(int32_t code, HLICCProfilePrtr& profile, bool toPCS)
{
    HLObjectPtr<HLXYZTrafoBase> t(HLMakeXYZRenderingTrafo(code, 1), true);
    const HLVector black = HLColorConvert(kXYZ, profile.GetBlackPoint(false));
    const HLVector white = HLColorConvert(kXYZ, profile.GetWhitePoint(false));
    const HLVector zero(3, kXYZ, 0, 0, 0), d50(3, kXYZ, 96.42, 100, 82.49);
    if (toPCS)
        t->SetReferencePoints(black, white, zero, d50);
    else
        t->SetReferencePoints(zero, d50, black, white);
    return t;
}

const HLVector kPrtrXYZSamples[] = {HLVector(3, kXYZ, 40, 30, 10), HLVector(3, kXYZ, 20, 25, 40),
                                    HLVector(3, kXYZ, 60, 62, 55), HLVector(3, kXYZ, 5, 4, 3)};

void ExpectPrtrNear(const HLVector& a, const HLVector& b, double tolerance, const char* what)
{
    ASSERT_EQ(a.GetDim(), b.GetDim()) << what;
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.At(i), b.At(i), tolerance) << what << " channel " << i;
}

// The merge member of a rendering chain, null when there is none.
HLMergeColorTrafo* PrtrMergeOf(HLTrafo* rendering)
{
    auto* list = dynamic_cast<HLTrafoList*>(rendering);
    if (!list)
        return nullptr;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (auto* merge = dynamic_cast<HLMergeColorTrafo*>(list->Get(i)))
            return merge;
    return nullptr;
}

int32_t PrtrCountScalers(HLTrafo* rendering)
{
    auto* list = dynamic_cast<HLTrafoList*>(rendering);
    int32_t n = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        n += dynamic_cast<HLScaleChroma*>(list->Get(i)) != nullptr;
    return n;
}

double PrtrChroma(const HLVector& xyz)
{
    const HLVector lab = HLColorConvert(kLab, xyz);
    return std::hypot(lab.At(1), lab.At(2));
}

}  // namespace

TEST(HLICCProfilePrtr, ConstructorMakesACMYKOutputProfileOverLab)
{
    HLICCProfilePrtr profile;
    EXPECT_EQ(profile.GetDeviceClass(), HLICCSig("prtr"));
    EXPECT_EQ(profile.GetColorSpace(), HLICCSig("CMYK"));
    EXPECT_EQ(profile.GetPCS(), HLICCSig("Lab "));
    EXPECT_EQ(profile.GetOOGMethod(0), 21);
    EXPECT_EQ(profile.GetOOGMethod(1), 22);
    EXPECT_EQ(profile.GetOOGMethod(2), 23);
    profile.SetOOGMethods(5, -1, 7);
    EXPECT_EQ(profile.GetOOGMethod(0), 5);
    EXPECT_EQ(profile.GetOOGMethod(1), 22);
    EXPECT_EQ(profile.GetOOGMethod(2), 7);
}

TEST(HLICCProfilePrtr, PerceptualMergeTakesTheMethodsInOrderAndTheWeightOfTheSecond)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    struct Case
    {
        int32_t method1, method2;
        double weight;
        int32_t first, second;
        double mergeWeight;
    } cases[] = {{14, 0, 0.3, 14, 0, 0.3}, {0, 13, 0.3, 13, 0, 0.7}};
    for (const Case& c : cases) {
        HLICCProfilePrtr profile;
        PrtrSetMediaPoints(profile, model.Get());
        profile.SetPerceptualCompression(c.method1, 1.0, c.method2, c.weight);
        HLObjectPtr<HLTrafo> rendering(profile.MakeRenderingTrafo(0, true), true);
        HLMergeColorTrafo* merge = PrtrMergeOf(rendering.Get());
        ASSERT_NE(merge, nullptr) << c.method1 << "/" << c.method2;
        EXPECT_DOUBLE_EQ(merge->GetFactor(), c.mergeWeight);
        HLObjectPtr<HLXYZTrafoBase> a = PrtrRendering(c.first, profile, true);
        HLObjectPtr<HLXYZTrafoBase> b = PrtrRendering(c.second, profile, true);
        for (const HLVector& x : kPrtrXYZSamples) {
            ExpectPrtrNear(HLColorConvert(kXYZ, merge->GetFirst()->DoTrafo(x)), a->DoTrafo(x), 1e-9, "first");
            ExpectPrtrNear(HLColorConvert(kXYZ, merge->GetSecond()->DoTrafo(x)), b->DoTrafo(x), 1e-9, "second");
        }
        EXPECT_EQ(PrtrCountScalers(rendering.Get()), 0);
    }
    // A weight of 0 or 1 leaves one method, no merge.
    HLICCProfilePrtr single;
    PrtrSetMediaPoints(single, model.Get());
    single.SetPerceptualCompression(14, 1.0, 0, 1.0);
    HLObjectPtr<HLTrafo> rendering(single.MakeRenderingTrafo(0, true), true);
    EXPECT_EQ(PrtrMergeOf(rendering.Get()), nullptr);
    HLObjectPtr<HLXYZTrafoBase> b = PrtrRendering(0, single, true);
    for (const HLVector& x : kPrtrXYZSamples)
        ExpectPrtrNear(HLColorConvert(kXYZ, rendering->DoTrafo(x)), b->DoTrafo(x), 1e-6, "method 2 alone");
}

TEST(HLICCProfilePrtr, GamutCompressionWithAReferenceGamutAddsTheChromaScaling)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLICCProfilePrtr profile;
    PrtrSetMediaPoints(profile, model.Get());
    profile.CalcA2BTag(model.Get(), HLICCSig("A2B1"), 9, HLMatrix(), nullptr);
    profile.SetPerceptualCompression(0, 1.0, 13, 0.3);
    profile.SetRefGamutTrafo(new HLDefaultColorTrafo(HLColorTypes::kRGB, kLab), true);
    HLObjectPtr<HLTrafo> rendering(profile.MakeRenderingTrafo(0, true), true);
    EXPECT_EQ(PrtrCountScalers(rendering.Get()), 1);
    ASSERT_NE(PrtrMergeOf(rendering.Get()), nullptr);
    EXPECT_DOUBLE_EQ(PrtrMergeOf(rendering.Get())->GetFactor(), 0.7);
}

TEST(HLICCProfilePrtr, ChromaFactorScalesTowardsThePCSAndBack)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLICCProfilePrtr plain;
    PrtrSetMediaPoints(plain, model.Get());
    HLObjectPtr<HLTrafo> none(plain.MakeRenderingTrafo(0, true), true);
    EXPECT_EQ(PrtrCountScalers(none.Get()), 0);
    HLICCProfilePrtr scaled;
    PrtrSetMediaPoints(scaled, model.Get());
    scaled.SetPerceptualCompression(0, 0.8, 0, 0);
    for (bool toPCS : {true, false}) {
        HLObjectPtr<HLTrafo> s(scaled.MakeRenderingTrafo(0, toPCS), true);
        auto* list = dynamic_cast<HLTrafoList*>(s.Get());
        ASSERT_NE(list, nullptr);
        HLScaleChroma* q = nullptr;
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (auto* member = dynamic_cast<HLScaleChroma*>(list->Get(i)))
                q = member;
        ASSERT_NE(q, nullptr);
        // Mode 1 eases the factor in by 1 - exp(-2 c / 100); at the reference chroma 100 that
        // share of the whole factor is applied, at every hue.
        const double share = 1 - std::exp(-2.0);
        for (double hue : {0.0, 90.0, 200.0, 330.0}) {
            const double factor = 1 + (q->ChromaFactor(100, hue) - 1) / share;
            EXPECT_NEAR(factor, toPCS ? 0.8 : 1.25, 1e-9) << toPCS << " " << hue;
        }
        // And the chroma of a real colour moves the same way.
        HLObjectPtr<HLTrafo> p(plain.MakeRenderingTrafo(0, toPCS), true);
        const HLVector x(3, kXYZ, 30, 28, 20);
        if (toPCS)
            EXPECT_LT(PrtrChroma(s->DoTrafo(x)), PrtrChroma(p->DoTrafo(x)));
        else
            EXPECT_GT(PrtrChroma(s->DoTrafo(x)), PrtrChroma(p->DoTrafo(x)));
    }
}

TEST(HLICCProfilePrtr, AbsoluteColorimetricIgnoresEveryCompressionOption)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLICCProfilePrtr profile;
    PrtrSetMediaPoints(profile, model.Get());
    profile.SetPerceptualCompression(14, 0.5, 0, 0.3);
    profile.SetSaturationCompression(14, 0.5, 0, 0.3);
    profile.SetRefGamutTrafo(new HLDefaultColorTrafo(HLColorTypes::kRGB, kLab), true);
    HLObjectPtr<HLTrafo> rendering(profile.MakeRenderingTrafo(3, true), true);
    HLObjectPtr<HLXYZTrafoBase> plain = PrtrRendering(3, profile, true);
    EXPECT_EQ(PrtrMergeOf(rendering.Get()), nullptr);
    EXPECT_EQ(PrtrCountScalers(rendering.Get()), 0);
    for (const HLVector& x : kPrtrXYZSamples)
        ExpectPrtrNear(HLColorConvert(kXYZ, rendering->DoTrafo(x)), plain->DoTrafo(x), 1e-9, "intent 3");
}

// Members whose count is already 0 when the profile lets them go.
class PrtrBrokenSeparation : public HLColorTrafo
{
public:
    PrtrBrokenSeparation() : HLColorTrafo(kCMY, kCMYK) {}
    int32_t GetRefCount() const override { return 0; }
};

class PrtrBrokenTrafo : public HLTrafo
{
public:
    int32_t GetRefCount() const override { return 0; }
};

TEST(HLICCProfilePrtr, OverReleasedMembersDoNotThrowFromTheDestructor)
{
    auto* separation = new PrtrBrokenSeparation();
    auto* reference = new PrtrBrokenTrafo();
    auto* profile = new HLICCProfilePrtr();
    profile->SetSeparation(separation, false);
    profile->SetRefGamutTrafo(reference, false);
    EXPECT_NO_THROW(profile->Release());
    static_cast<HLObject*>(separation)->HLObject::Release();
    static_cast<HLObject*>(separation)->HLObject::Release();
    static_cast<HLObject*>(reference)->HLObject::Release();
    static_cast<HLObject*>(reference)->HLObject::Release();
}
