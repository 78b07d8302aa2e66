// Printer profiles from an analytic CMYK model: the rendering transforms of the intents, the
// tags CalcTags computes and their progress, and the written profile read back and evaluated by
// LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLMergeColorTrafo.h"
#include "HLColor/HLScaleChroma.h"
#include "HLColor/HLXYZRendering.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorLutExTrafo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLInvColorTrafo.h"
#include "HLColor/Separation/HLInvColorTrafoBuilder.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLMath/HLTrafoList.h"
#include "HLTestSupport.h"
#include "HLIO/HLProgress.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;
using HLColorTypes::kLcs;
using HLColorTypes::kXYZ;

// CMYK to Lab: black darkens every channel multiplicatively, the paper is slightly off-white and
// the full black is not zero, so the rendering transforms have a media range to map.
// With a strong black the black ink darkens linearly by 6 L*, which once made the out-of-gamut
// mapping's weight fit overrun its buffers.
class PrtrTestPrinter : public HLColorTypeTrafo
{
public:
    explicit PrtrTestPrinter(bool strongBlack = false) : strongBlack_(strongBlack) {}
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector v = HLColorConvert(kCMYK, in);
        const double k = std::clamp(v.At(3), 0.0, 100.0) / 100;
        HLVector cmy(3, kCMY);
        for (int32_t i = 0; i < 3; ++i) {
            const double c = std::clamp(v.At(i), 0.0, 100.0) / 100;
            cmy[i] = 100 * (1 - (1 - c) * (1 - 0.9 * k));
        }
        HLVector lab = HLColorConvert(kLab, cmy);
        // Paper L* 95, CMY black L* about 12, black ink darker still.
        lab[0] = 12 + lab.At(0) * 0.83 - (strongBlack_ ? 6 * k : 3 * k * k);
        lab[2] += 2 * lab.At(0) / 100;
        lab.SetColorType(kLab);
        return lab;
    }

private:
    bool strongBlack_;
};

HLObjectPtr<HLTrafo> PrtrModel(bool strongBlack = false)
{
    return HLObjectPtr<HLTrafo>(new PrtrTestPrinter(strongBlack), true);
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

namespace {

// Remembers every fraction reported to it.
class PrtrRecordingProgress : public HLProgress
{
public:
    void SetProgress(double fraction) override { fractions.push_back(fraction); }
    std::vector<double> fractions;
};

bool PrtrReached(const std::vector<double>& fractions, double value)
{
    return std::any_of(fractions.begin(), fractions.end(),
                       [value](double f) { return std::fabs(f - value) < 0.001; });
}

HLObjectPtr<HLGCRSeparation> PrtrSeparation()
{
    return HLObjectPtr<HLGCRSeparation>(new HLGCRSeparation(HLVector(4, kCMYK, 85, 75, 75, 100), 1.0, 0.3, 0.7, 320), true);
}

double PrtrDeltaE(const HLVector& a, const HLVector& b)
{
    return std::sqrt((a.At(0) - b.At(0)) * (a.At(0) - b.At(0)) + (a.At(1) - b.At(1)) * (a.At(1) - b.At(1)) +
                     (a.At(2) - b.At(2)) * (a.At(2) - b.At(2)));
}

const uint32_t kPrtrAllTags[] = {HLICCSig("wtpt"), HLICCSig("bkpt"), HLICCSig("A2B0"), HLICCSig("A2B1"),
                                 HLICCSig("A2B2"), HLICCSig("B2A0"), HLICCSig("B2A1"), HLICCSig("B2A2"),
                                 HLICCSig("gamt"), HLICCSig("kTRC")};

}  // namespace

// Profiles computed once for the tests below: of the application's grids per version, and with
// the same A2B grids but B2A and gamut grids of 9 points for the tests that read only the A2B
// tables, 'bkpt' or which tags exist (their A2B tables and media points are those of the full
// profile; the B2A tables take most of the time).
class PrtrProfileTest : public testing::Test
{
protected:
    struct Computed
    {
        HLObjectPtr<HLICCProfilePrtr> profile;
        std::vector<double> fractions;
        HLBytes bytes;
    };
    enum class Grids
    {
        kApplication,
        kSmallB2A
    };

    static Computed Make(uint32_t version, bool strongBlack, Grids grids)
    {
        Computed c;
        HLObjectPtr<HLTrafo> model = PrtrModel(strongBlack);
        c.profile.Set(new HLICCProfilePrtr(), true);
        c.profile->GetHeader()->version = version;
        c.profile->SetSeparation(PrtrSeparation().Get(), false);
        PrtrRecordingProgress progress;
        const bool full = grids == Grids::kApplication;
        c.profile->CalcTags(model.Get(), 17, 17, 17, full ? 33 : 9, full ? 33 : 9, full ? 17 : 9, full ? 17 : 9,
                            HLMatrix(), &progress);
        c.fractions = progress.fractions;
        c.bytes = HLWriteProfileBytes(*c.profile, version >= 0x04000000 ? kHLICCWriteVersion4 : kHLICCWriteVersion2);
        return c;
    }
    // Each profile is computed when a test first asks for it (a whole set of tables takes seconds,
    // minutes under the sanitizers) and kept for the suite's tests that follow in the same process
    // (a shard runs whole suites; -DTONALYST_TEST_SHARDS=OFF gives every test a process of its own).
    static Computed* V2() { return Get(v2_, HLICCProfileBasic::kVersion2, false, Grids::kApplication); }
    static Computed* Strong() { return Get(strong_, HLICCProfileBasic::kVersion2, true, Grids::kApplication); }
    static Computed* SmallV2() { return Get(smallV2_, HLICCProfileBasic::kVersion2, false, Grids::kSmallB2A); }
    static Computed* SmallV4() { return Get(smallV4_, HLICCProfileBasic::kVersion4, false, Grids::kSmallB2A); }
    static Computed* Get(Computed*& slot, uint32_t version, bool strongBlack, Grids grids)
    {
        if (!slot)
            slot = new Computed(Make(version, strongBlack, grids));
        return slot;
    }
    static void TearDownTestSuite()
    {
        for (Computed** slot : {&v2_, &strong_, &smallV2_, &smallV4_}) {
            delete *slot;
            *slot = nullptr;
        }
    }
    // The checks on the profiles of the application's grids. One test runs them all, so that a run
    // of this test alone computes these profiles, most of its time, once.
    void CheckProgressRanges();
    void CheckB2ANodes();
    void CheckRoundTrip();
    void CheckGamutTag();

    static Computed* v2_;
    static Computed* strong_;
    static Computed* smallV2_;
    static Computed* smallV4_;
};

PrtrProfileTest::Computed* PrtrProfileTest::v2_ = nullptr;
PrtrProfileTest::Computed* PrtrProfileTest::strong_ = nullptr;
PrtrProfileTest::Computed* PrtrProfileTest::smallV2_ = nullptr;
PrtrProfileTest::Computed* PrtrProfileTest::smallV4_ = nullptr;

namespace {

// LittleCMS transforms between the written profile and Lab D50, evaluated without optimisation.
class PrtrLcms
{
public:
    PrtrLcms(const HLLcmsProfile& profile, int intent, bool toLab)
    {
        lab_ = cmsCreateLab4Profile(nullptr);
        const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE;
        handle_ = toLab ? cmsCreateTransform(profile.Get(), TYPE_CMYK_DBL, lab_, TYPE_Lab_DBL, intent, flags)
                        : cmsCreateTransform(lab_, TYPE_Lab_DBL, profile.Get(), TYPE_CMYK_DBL, intent, flags);
        toLab_ = toLab;
    }
    ~PrtrLcms()
    {
        if (handle_)
            cmsDeleteTransform(handle_);
        cmsCloseProfile(lab_);
    }
    explicit operator bool() const { return handle_ != nullptr; }
    HLVector Apply(const HLVector& in) const
    {
        double a[4] = {in.At(0), in.At(1), in.At(2), in.GetDim() > 3 ? in.At(3) : 0}, b[4] = {};
        cmsDoTransform(handle_, a, b, 1);
        return toLab_ ? HLVector(3, kLab, b[0], b[1], b[2]) : HLVector(4, kCMYK, b[0], b[1], b[2], b[3]);
    }

private:
    cmsHPROFILE lab_;
    cmsHTRANSFORM handle_ = nullptr;
    bool toLab_ = true;
};

HLICCLutTag* PrtrLut(HLICCProfilePrtr& profile, const char (&sig)[5])
{
    return dynamic_cast<HLICCLutTag*>(profile.FindTag(HLICCSig(sig), false));
}

}  // namespace

void PrtrProfileTest::CheckProgressRanges()
{
    // Each table ends where its work puts it: an A2B table about 1.3 %, B2A1 (33 points, with
    // the second look at its nodes) 54 %, B2A0 (33) 31 %, B2A2 (17) 10.5 %, 'gamt' the rest.
    for (double end : {0.0134, 0.5529, 0.5662, 0.8801, 0.8935, 0.9989, 1.0})
        EXPECT_TRUE(PrtrReached(V2()->fractions, end)) << end;
    EXPECT_TRUE(std::is_sorted(V2()->fractions.begin(), V2()->fractions.end()));
    for (uint32_t sig : kPrtrAllTags) {
        EXPECT_NE(V2()->profile->FindTag(sig, false), nullptr) << std::hex << sig;
        EXPECT_NE(SmallV4()->profile->FindTag(sig, false), nullptr) << std::hex << sig;
    }
    HLLcmsProfile lcms(V2()->bytes);
    ASSERT_TRUE(lcms);
    for (cmsTagSignature sig : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
                                cmsSigBToA2Tag, cmsSigGamutTag, cmsSigGrayTRCTag, cmsSigMediaBlackPointTag,
                                cmsSigMediaWhitePointTag})
        EXPECT_NE(cmsReadTag(lcms.Get(), sig), nullptr) << std::hex << sig;
}

TEST_F(PrtrProfileTest, Version4PutsTheBlackPointTransformIntoThePerceptualAndSaturationTables)
{
    HLLcmsProfile p2(SmallV2()->bytes), p4(SmallV4()->bytes);
    ASSERT_TRUE(p2);
    ASSERT_TRUE(p4);
    // The separation black is the media black, which the relative tables put at zero.
    double total = 0;
    const HLVector black = PrtrSeparation()->GetBlackPoint(&total);
    const HLVector mid(4, kCMYK, 30, 40, 20, 10);
    // The raw tables, without the black-point compensation LittleCMS adds for version-4
    // perceptual transforms.
    const cmsTagSignature tags[3] = {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};
    auto lightness = [](cmsHPROFILE h, cmsTagSignature sig, const HLVector& cmyk) {
        auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(h, sig));
        EXPECT_NE(pipeline, nullptr);
        if (!pipeline)
            return -1.0;
        cmsFloat32Number in[4], out[3] = {0, 0, 0};
        for (int32_t i = 0; i < 4; ++i)
            in[i] = cmsFloat32Number(cmyk.At(i) / 100);
        cmsPipelineEvalFloat(in, out, pipeline);
        return 100.0 * out[0];
    };
    for (int intent : {0, 1, 2}) {
        const double l2 = lightness(p2.Get(), tags[intent], black), l4 = lightness(p4.Get(), tags[intent], black);
        if (intent == 1) {
            EXPECT_NEAR(l4, l2, 0.2) << "no black-point transform in A2B1";
        } else {
            // The zero black of the version-2 table is the version-4 perceptual black L* 3.14.
            EXPECT_NEAR(l2, 0, 0.5) << intent;
            EXPECT_NEAR(l4, 3.14, 0.5) << intent;
        }
        EXPECT_NEAR(lightness(p2.Get(), tags[intent], mid), lightness(p4.Get(), tags[intent], mid),
                    intent == 1 ? 0.2 : 3.0)
            << intent;
    }
}

TEST_F(PrtrProfileTest, BlackPointIsTheColourOfTheSeparationBlack)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLObjectPtr<HLGCRSeparation> separation = PrtrSeparation();
    double total = 0;
    const HLVector sepBlack = separation->GetBlackPoint(&total);
    const HLVector expected = HLColorConvert(kXYZ, model->DoTrafo(sepBlack));
    const HLVector full = HLColorConvert(kXYZ, model->DoTrafo(HLVector(4, kCMYK, 100, 100, 100, 100)));
    ASSERT_GT(std::fabs(expected.At(1) - full.At(1)), 0.05)
        << "the fixture must tell the two apart: " << sepBlack.At(0) << " " << sepBlack.At(1) << " " << sepBlack.At(2) << " " << sepBlack.At(3);
    HLLcmsProfile lcms(SmallV2()->bytes);
    const auto* bkpt = static_cast<const cmsCIEXYZ*>(cmsReadTag(lcms.Get(), cmsSigMediaBlackPointTag));
    ASSERT_NE(bkpt, nullptr);
    EXPECT_NEAR(bkpt->X * 100, expected.At(0), 0.02);
    EXPECT_NEAR(bkpt->Y * 100, expected.At(1), 0.02);
    EXPECT_NEAR(bkpt->Z * 100, expected.At(2), 0.02);
}

void PrtrProfileTest::CheckB2ANodes()
{
    HLObjectPtr<HLGCRSeparation> separation = PrtrSeparation();
    double total = 0;
    const HLVector sepBlack = separation->GetBlackPoint(&total);
    const struct
    {
        const char* name;
        HLICCLutTag* tag;
    } tables[] = {{"B2A0", PrtrLut(*V2()->profile, "B2A0")},
                  {"B2A1", PrtrLut(*V2()->profile, "B2A1")},
                  {"B2A2", PrtrLut(*V2()->profile, "B2A2")}};
    for (const auto& table : tables) {
        const char* name = table.name;
        HLICCLutTag* tag = table.tag;
        ASSERT_NE(tag, nullptr) << name;
        EXPECT_EQ(tag->GetInputEntries(), 258) << name;
        EXPECT_EQ(tag->GetOutputEntries(), 256) << name;
        EXPECT_EQ(tag->GetInputChannels(), 3);
        EXPECT_EQ(tag->GetOutputChannels(), 4);
        const int32_t n = tag->GetGridPoints();
        const bool b2a1 = std::string(name) == "B2A1";
        HLVector white;
        tag->GetGridNode(white, (n - 1) * n * n + (n / 2) * n + n / 2);
        // B2A1 stores the no-ink value compressed by K towards the middle; its output curves
        // undo that.
        const double k = b2a1 ? HLICCProfilePrtr::kB2A1Compression : 0;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(white.At(i), k, 1.0 / 65535) << name << " white channel " << i;
        HLVector black;
        tag->GetGridNode(black, (n / 2) * n + n / 2);
        if (!b2a1) {
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_NEAR(black.At(i) * 100, sepBlack.At(i), 0.002) << name << " black channel " << i;
        }
        // No node prints more ink than the separation black.
        if (!b2a1) {
            double most = 0;
            for (int32_t node = 0; node < n * n * n; ++node) {
                HLVector v;
                tag->GetGridNode(v, node);
                most = std::max(most, 100 * v.Sum());
            }
            EXPECT_LE(most, total + 0.5) << name;
        }
    }
    // Read back: paper white prints no ink in every intent.
    HLLcmsProfile lcms(V2()->bytes);
    for (int intent : {0, 1, 2}) {
        PrtrLcms toDevice(lcms, intent, false);
        ASSERT_TRUE(toDevice);
        const HLVector paper = toDevice.Apply(HLVector(3, kLab, 100, 0, 0));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_NEAR(paper.At(i), 0, 0.5) << intent << " channel " << i;
    }
}

namespace {

// The colorimetric round trip A2B1(B2A1(Lab)) in ΔE76 over separated CMY colours, sorted: the
// given steps on every channel.
std::vector<double> PrtrRoundTripErrors(const HLBytes& bytes, const std::vector<std::vector<double>>& steps)
{
    HLLcmsProfile lcms(bytes);
    PrtrLcms toLab(lcms, 1, true), toDevice(lcms, 1, false);
    EXPECT_TRUE(toLab);
    EXPECT_TRUE(toDevice);
    if (!toLab || !toDevice)
        return {};
    HLObjectPtr<HLGCRSeparation> separation = PrtrSeparation();
    std::vector<double> errors;
    for (double c : steps[0])
        for (double m : steps[1])
            for (double y : steps[2]) {
                const HLVector device = separation->DoTrafo(HLVector(3, kCMY, c, m, y));
                const HLVector lab = toLab.Apply(device);
                errors.push_back(PrtrDeltaE(toLab.Apply(toDevice.Apply(lab)), lab));
            }
    std::sort(errors.begin(), errors.end());
    return errors;
}

}  // namespace

void PrtrProfileTest::CheckRoundTrip()
{
    // Uneven steps, and every tenth on each channel: the gamut surface and the heavily inked
    // corners are where the table's cells cross from printable to unprintable colours.
    const std::vector<std::vector<double>> uneven = {
        {0, 20, 45, 70, 90}, {0, 25, 50, 80}, {0, 30, 60, 95}};
    std::vector<double> tenths;
    for (int32_t i = 0; i <= 10; ++i)
        tenths.push_back(10.0 * i);
    for (const Computed* c : {V2(), Strong()})
        for (const auto& steps : {uneven, std::vector<std::vector<double>>{tenths, tenths, tenths}}) {
            const std::vector<double> errors = PrtrRoundTripErrors(c->bytes, steps);
            ASSERT_FALSE(errors.empty());
            EXPECT_LE(errors.back(), 2.0) << (c == Strong() ? "strong black" : "mild black") << ", "
                                          << errors.size() << " colours";
            EXPECT_LE(errors[errors.size() * 9 / 10], 1.5);
            EXPECT_LE(errors[errors.size() / 2], 1.0);
        }
}

void PrtrProfileTest::CheckGamutTag()
{
    auto* gamt = PrtrLut(*V2()->profile, "gamt");
    ASSERT_NE(gamt, nullptr);
    EXPECT_EQ(gamt->GetInputChannels(), 3);
    EXPECT_EQ(gamt->GetOutputChannels(), 1);
    EXPECT_EQ(gamt->GetInputEntries(), 2);
    EXPECT_EQ(gamt->GetOutputEntries(), 256);
    HLLcmsProfile lcms(V2()->bytes);
    auto* pipeline = static_cast<cmsPipeline*>(cmsReadTag(lcms.Get(), cmsSigGamutTag));
    ASSERT_NE(pipeline, nullptr);
    PrtrLcms toLab(lcms, 1, true), toDevice(lcms, 1, false);
    auto gamut = [&](const HLVector& lab) {
        // The tag's Lab encoding: L* / 100, (a* + 128) / 255 as LittleCMS hands it to float stages
        // of a version-2 16-bit table.
        const cmsFloat32Number in[3] = {cmsFloat32Number(lab.At(0) / 100 * 0xFF00 / 0xFFFF),
                                        cmsFloat32Number((lab.At(1) + 128) / 256 * 0xFF00 / 0xFFFF * 256 / 255.0),
                                        cmsFloat32Number((lab.At(2) + 128) / 256 * 0xFF00 / 0xFFFF * 256 / 255.0)};
        cmsFloat32Number out[1] = {0};
        cmsPipelineEvalFloat(in, out, pipeline);
        return double(out[0]);
    };
    EXPECT_NEAR(gamut(HLVector(3, kLab, 50, 120, 0)), 1.0, 0.01);
    HLObjectPtr<HLGCRSeparation> separation = PrtrSeparation();
    for (const HLVector& cmy : {HLVector(3, kCMY, 30, 40, 20), HLVector(3, kCMY, 10, 10, 60)}) {
        const HLVector lab = toLab.Apply(separation->DoTrafo(cmy));
        EXPECT_NEAR(gamut(lab), 0.0, 0.05) << cmy.At(0);
    }
    // Every node holds the round trip's ΔE76 / 100 (at most 1), with the round trip taken by
    // LittleCMS through the written B2A1 and A2B1 tables.
    const int32_t n = gamt->GetGridPoints();
    ASSERT_EQ(n, 17);
    int32_t inGamut = 0, outside = 0;
    double worst = 0;
    for (int32_t node = 0; node < n * n * n; ++node) {
        const HLVector u(3, HLNormColorType(3), double(node / (n * n)) / (n - 1), double(node / n % n) / (n - 1),
                         double(node % n) / (n - 1));
        const HLVector lab = HLNormToColor(u, kLab);
        const double e = PrtrDeltaE(toLab.Apply(toDevice.Apply(lab)), lab);
        HLVector value;
        gamt->GetGridNode(value, node);
        worst = std::max(worst, std::fabs(value.At(0) - std::min(e / 100, 1.0)));
        inGamut += e < 5;
        outside += e >= 10;
    }
    EXPECT_LT(worst, 0.005);
    // Both ends of the curve occur.
    EXPECT_GT(inGamut, 0);
    EXPECT_GT(outside, 0);
}

TEST_F(PrtrProfileTest, ApplicationGridsGiveTheProgressTheNodesTheRoundTripAndTheGamutTag)
{
    {
        SCOPED_TRACE("progress ranges end where the tables weigh them");
        CheckProgressRanges();
    }
    {
        SCOPED_TRACE("B2A grids hold paper and separation black at their nodes");
        CheckB2ANodes();
    }
    {
        SCOPED_TRACE("relative colorimetric tables round-trip in-gamut colours");
        CheckRoundTrip();
    }
    {
        SCOPED_TRACE("the gamut tag marks the round-trip error");
        CheckGamutTag();
    }
}

TEST(HLICCProfilePrtr, GenerationsAreKeptFromStandardModeAndMustGiveTheDeviceType)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLICCProfilePrtr profile;
    PrtrSetMediaPoints(profile, model.Get());
    profile.SetMultiColorGeneration(new HLMultiColorGeneration(1), true);
    EXPECT_EQ(profile.GetMultiColorGeneration(), nullptr);
    // A standard generation that gives 'CMY ' does not fit a CMYK table.
    profile.SetMultiColorGeneration(new HLMultiColorGeneration(HLMultiColorGeneration::kStandard), true);
    ASSERT_NE(profile.GetMultiColorGeneration(), nullptr);
    EXPECT_EQ(Raised([&] { profile.CalcB2ATag(model.Get(), HLICCSig("B2A0"), 21, 9, nullptr); }).GetCode(),
              InvalidTrafo);
    EXPECT_EQ(profile.FindTag(HLICCSig("B2A0"), false), nullptr);
    // Null chains and grids below 2 add nothing.
    profile.CalcA2BTag(nullptr, HLICCSig("A2B0"), 9, HLMatrix(), nullptr);
    profile.CalcA2BTag(model.Get(), HLICCSig("A2B0"), 1, HLMatrix(), nullptr);
    profile.CalcGamutTag(1, nullptr);
    profile.CalcTags(nullptr, 9, 9, 9, 9, 9, 9, 9, HLMatrix(), nullptr);
    EXPECT_EQ(profile.FindTag(HLICCSig("A2B0"), false), nullptr);
    EXPECT_EQ(profile.FindTag(HLICCSig("gamt"), false), nullptr);
}

TEST(HLICCProfilePrtr, TagsFromMeasuredDataFitAModelFirst)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLMatrix device = HLGenerateGridChart(kCMYK, 4);
    HLMatrix measured = model->DoTrafoMatrix(device, nullptr);
    // A repeated measurement of the first patch is merged, not fitted twice.
    HLMatrix deviceTwice(4, device.GetWidth() + 1, kCMYK), measuredTwice(3, measured.GetWidth() + 1, kLab);
    for (int32_t col = 0; col <= device.GetWidth(); ++col) {
        const int32_t from = col < device.GetWidth() ? col : 0;
        for (int32_t row = 0; row < 4; ++row)
            deviceTwice.GetRef(row, col) = device.Get(row, from);
        for (int32_t row = 0; row < 3; ++row)
            measuredTwice.GetRef(row, col) = measured.Get(row, from);
    }
    HLICCProfilePrtr profile;
    profile.SetSeparation(PrtrSeparation().Get(), false);
    PrtrRecordingProgress progress;
    profile.CalcTagsFromData(deviceTwice, measuredTwice, 9, 9, 9, 9, 9, 9, 9, HLMatrix(), &progress);
    // The fit and the tables follow one another: the progress never runs back and ends at 1.
    ASSERT_FALSE(progress.fractions.empty());
    EXPECT_TRUE(std::is_sorted(progress.fractions.begin(), progress.fractions.end()));
    EXPECT_NEAR(progress.fractions.back(), 1.0, 1e-9);
    for (uint32_t sig : kPrtrAllTags)
        EXPECT_NE(profile.FindTag(sig, false), nullptr) << std::hex << sig;
    HLLcmsProfile lcms(HLWriteProfileBytes(profile));
    ASSERT_TRUE(lcms);
    // Absolute colorimetry undoes the media-relative scaling of the table.
    PrtrLcms toLab(lcms, 3, true);
    ASSERT_TRUE(toLab);
    const HLVector cmyk(4, kCMYK, 30, 40, 20, 10);
    EXPECT_LT(PrtrDeltaE(toLab.Apply(cmyk), model->DoTrafo(cmyk)), 3.0);
}

TEST(HLICCProfilePrtr, SamplesPutTheA2BGridNodesWhereTheyLie)
{
    // Patches at 0, 30, 60, 90 and 100 % per ink: the histogram puts nodes at their bins (76, 153
    // and 230 of 255), where the default positions of a 9-point grid have none. At a node the
    // written table gives the model's colour up to the 16-bit encoding; without the samples the
    // same points lie inside grid cells.
    const double steps[] = {0, 30, 60, 90, 100};
    HLMatrix samples(4, 5 * 5 * 5 * 5, kCMYK);
    for (int32_t i = 0; i < samples.GetWidth(); ++i)
        for (int32_t c = 0, rest = i; c < 4; ++c, rest /= 5)
            samples.GetRef(c, i) = steps[rest % 5];
    HLObjectPtr<HLTrafo> model = PrtrModel();
    double worst[2] = {0, 0};
    for (int32_t withSamples = 0; withSamples < 2; ++withSamples) {
        HLICCProfilePrtr profile;
        PrtrSetMediaPoints(profile, model.Get());
        profile.CalcA2BTag(model.Get(), HLICCSig("A2B1"), 9, withSamples ? samples : HLMatrix(), nullptr);
        HLICCLutTag* tag = PrtrLut(profile, "A2B1");
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetGridPoints(), 9);
        HLLcmsProfile lcms(HLWriteProfileBytes(profile, kHLICCWriteVersion2));
        ASSERT_TRUE(lcms);
        PrtrLcms toLab(lcms, 1, true);
        ASSERT_TRUE(toLab);
        for (int32_t bin : {76, 153, 230})
            for (int32_t channel : {0, 3}) {
                HLVector node(4, kCMYK, 0, 0, 0, 0);
                node[channel] = bin / 2.55;
                const HLVector exact = HLColorConvert(kLab, model->DoTrafo(node));
                worst[withSamples] = std::max(worst[withSamples], PrtrDeltaE(toLab.Apply(node), exact));
            }
    }
    EXPECT_LT(worst[1], 0.05);
    EXPECT_GT(worst[0], 0.1);
}

namespace {

// The colour searches of an inverse chain, members of lists included.
void PrtrSearches(HLTrafo* trafo, std::vector<HLInvColorTrafo*>& found)
{
    if (auto* search = dynamic_cast<HLInvColorTrafo*>(trafo))
        found.push_back(search);
    if (auto* list = dynamic_cast<HLTrafoList*>(trafo))
        for (int32_t i = 0; i < list->GetCount(); ++i)
            PrtrSearches(list->Get(i), found);
}

}  // namespace

TEST(HLICCProfilePrtr, InvertColorsSearchesToItsTolerance)
{
    HLObjectPtr<HLTrafo> model = PrtrModel();
    HLInvColorTrafoBuilder builder(2, PrtrSeparation().Get(), nullptr, false);
    HLObjectPtr<HLTrafoList> inverse(builder.BuildInverse(model.Get()), true);
    ASSERT_NE(inverse.GetPtr(), nullptr);
    std::vector<HLInvColorTrafo*> searches;
    PrtrSearches(inverse.Get(), searches);
    ASSERT_FALSE(searches.empty());
    // A loose limit of its own lets a search stop at its start value.
    for (HLInvColorTrafo* search : searches)
        search->SetErrorLimit(8.0);
    const HLVector cmyks[] = {HLVector(4, kCMYK, 37, 11, 63, 4), HLVector(4, kCMYK, 5, 71, 22, 13),
                              HLVector(4, kCMYK, 58, 46, 9, 0), HLVector(4, kCMYK, 17, 29, 41, 8)};
    HLMatrix colors(3, 4, kLab);
    for (int32_t col = 0; col < 4; ++col) {
        const HLVector lab = HLColorConvert(kLab, model->DoTrafo(cmyks[col]));
        for (int32_t row = 0; row < 3; ++row)
            colors.GetRef(row, col) = lab.At(row);
    }
    auto worst = [&](const HLMatrix& devices) {
        double e = 0;
        for (int32_t col = 0; col < devices.GetWidth(); ++col) {
            HLVector device(devices.GetHeight(), devices.GetColorType());
            HLVector target(3, kLab);
            for (int32_t row = 0; row < devices.GetHeight(); ++row)
                device[row] = devices.Get(row, col);
            for (int32_t row = 0; row < 3; ++row)
                target[row] = colors.Get(row, col);
            e = std::max(e, PrtrDeltaE(HLColorConvert(kLab, model->DoTrafo(device)), target));
        }
        return e;
    };
    const double loose = worst(inverse->DoTrafoMatrix(colors, nullptr));
    const double tight = worst(HLInvertColors(inverse.Get(), colors, 0.1));
    EXPECT_LT(tight, 0.5);
    EXPECT_GT(loose, 1.0);
    for (HLInvColorTrafo* search : searches)
        EXPECT_EQ(search->GetErrorLimit(), 8.0);
    EXPECT_EQ(Raised([&] { HLInvertColors(nullptr, colors, 0.1); }).GetCode(), PtrInvalid);
}

namespace {

// Five inks: the CMYK printer with a fifth ink that darkens and reddens a little.
class PrtrFiveInkPrinter : public HLColorTypeTrafo
{
public:
    HLColorType GetSrcType() const override { return HLNColorTypeForChannels(5); }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector v = HLColorConvert(GetSrcType(), in);
        HLVector lab = cmyk_.DoTrafo(HLVector(4, kCMYK, v.At(0), v.At(1), v.At(2), v.At(3)));
        const double e = std::clamp(v.At(4), 0.0, 100.0) / 100;
        lab[0] -= 10 * e;
        lab[1] += 20 * e;
        return lab;
    }

private:
    PrtrTestPrinter cmyk_;
};

}  // namespace

TEST(HLICCProfilePrtr, FiveInkPerceptualTablesSearchThroughTheColourSeparation)
{
    // The perceptual table of a printer with a fifth ink searches its colours from the start
    // values of the colorimetric separation and gets a table of five outputs.
    HLObjectPtr<HLTrafo> model(new PrtrFiveInkPrinter(), true);
    HLICCProfilePrtr profile;
    PrtrSetMediaPoints(profile, model.Get());
    profile.GetHeader()->colorSpace = model->GetSrcType();
    profile.SetSeparation(PrtrSeparation().Get(), false);
    EXPECT_NO_THROW(profile.CalcB2ATag(model.Get(), HLICCSig("B2A0"), 21, 5, nullptr));
    auto* tag = dynamic_cast<HLICCLutTag*>(profile.FindTag(HLICCSig("B2A0"), false));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetOutputChannels(), 5);
}
