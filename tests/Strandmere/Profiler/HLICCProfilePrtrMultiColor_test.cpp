// Printer profiles of models with extra inks: the tables separate through the black generation
// and the multicolour generation, and the written profile is read back and evaluated by
// LittleCMS.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <initializer_list>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLMultiColorGeneration.h"
#include "HLColor/Utilities/HLMultiColorTestSupport.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/HLICCProfilePrtr.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kLab;

HLObjectPtr<HLGCRSeparation> PrtrMultiColorSeparation()
{
    return HLObjectPtr<HLGCRSeparation>(
        new HLGCRSeparation(HLVector(4, HLColorTypes::kCMYK, 85, 75, 75, 100), 1.0, 0.3, 0.7, 320), true);
}

// LittleCMS transforms between a written n-ink profile and Lab D50, without optimisation.
class PrtrMultiColorLcms : public HLLcmsTransform
{
public:
    PrtrMultiColorLcms(const HLLcmsProfile& profile, int32_t inks, int intent, bool toLab)
        : HLLcmsTransform(profile, FLOAT_SH(1) | COLORSPACE_SH(PT_MCH1 + inks - 1) | CHANNELS_SH(inks) | BYTES_SH(0),
                          true, intent, toLab),
          type_(toLab ? kLab : HLColorTypeForChannels(inks))
    {
    }
    HLVector Apply(const HLVector& in) const { return HLLcmsTransform::Apply(in, type_); }

private:
    HLColorType type_;
};

}  // namespace

// Profiles of small grids (the relative colorimetric tables finer), each computed when a test
// first asks for it and kept for the run.
class PrtrMultiColorTest : public testing::Test
{
protected:
    struct Computed
    {
        HLObjectPtr<HLSubstractiveInkTrafo> model;
        HLObjectPtr<HLICCProfilePrtr> profile;
        HLBytes bytes;
    };

    static Computed Make(bool black, std::initializer_list<MultiColorTestInk> extra, bool separation)
    {
        Computed c;
        c.model = MultiColorTestPrinter(black, extra);
        c.profile.Set(new HLICCProfilePrtr(), true);
        if (separation)
            c.profile->SetSeparation(PrtrMultiColorSeparation().Get(), false);
        c.profile->SetMultiColorGeneration(new HLMultiColorGeneration(HLMultiColorGeneration::kStandard), true);
        c.profile->CalcTags(c.model.Get(), 5, 5, 5, 5, 17, 5, 5, HLMatrix(), nullptr);
        c.bytes = HLWriteProfileBytes(*c.profile);
        return c;
    }
    // CMYK with orange and green, through the black generation.
    static Computed* Six()
    {
        if (!six_)
            six_ = new Computed(Make(true, {kMultiColorOrange, kMultiColorGreen}, true));
        return six_;
    }
    // CMY with orange and violet, no black and no black generation.
    static Computed* Five()
    {
        if (!five_)
            five_ = new Computed(Make(false, {kMultiColorOrange, kMultiColorViolet}, false));
        return five_;
    }
    static void TearDownTestSuite()
    {
        delete six_;
        delete five_;
        six_ = five_ = nullptr;
    }

    // Through LittleCMS: the device colours the generation gives for CMY colours come back from
    // the relative colorimetric tables within a small error; red needs the red sector's ink,
    // green the green sector's, neither the other's, and greys no extra ink at all.
    static void ExpectSeparatedRoundTrips(Computed* c, HLTrafo* separation, int32_t redInk, int32_t greenInk)
    {
        HLMultiColorGeneration* generation = c->profile->GetMultiColorGeneration();
        ASSERT_NE(generation, nullptr);
        const int32_t n = c->model->GetSrcDim();
        HLLcmsProfile lcms(c->bytes);
        ASSERT_TRUE(lcms);
        PrtrMultiColorLcms toDevice(lcms, n, 1, false), toLab(lcms, n, 1, true);
        ASSERT_TRUE(toDevice);
        ASSERT_TRUE(toLab);
        // Where the generation's rule turns (an orange red) the error reaches about 3.
        double worst = 0, sum = 0;
        const HLVector cmys[] = {HLVector(3, kCMY, 30, 40, 20), HLVector(3, kCMY, 0, 80, 90),
                                 HLVector(3, kCMY, 80, 10, 90), HLVector(3, kCMY, 50, 50, 50),
                                 HLVector(3, kCMY, 10, 60, 85), HLVector(3, kCMY, 60, 20, 10)};
        for (const HLVector& cmy : cmys) {
            const HLVector device = generation->DoTrafo(separation ? separation->DoTrafo(cmy) : cmy);
            const HLVector lab = toLab.Apply(device);
            const double error = toLab.Apply(toDevice.Apply(lab)).Distance(lab);
            worst = std::max(worst, error);
            sum += error;
        }
        EXPECT_LT(worst, 3.5);
        EXPECT_LT(sum / std::size(cmys), 1.5);
        const HLVector red = toDevice.Apply(toLab.Apply(generation->DoTrafo(HLVector(3, kCMY, 0, 80, 90))));
        EXPECT_GT(red.At(redInk), 50);
        if (greenInk >= 0)
            EXPECT_LT(red.At(greenInk), 1);
        if (greenInk >= 0) {
            const HLVector green = toDevice.Apply(toLab.Apply(generation->DoTrafo(HLVector(3, kCMY, 80, 10, 90))));
            EXPECT_GT(green.At(greenInk), 50);
            EXPECT_LT(green.At(redInk), 1);
        }
        for (double l : {25.0, 50.0, 75.0}) {
            const HLVector grey = toDevice.Apply(HLVector(3, kLab, l, 0, 0));
            for (int32_t i : {redInk, greenInk})
                if (i >= 0)
                    EXPECT_LT(grey.At(i), 1) << l << " ink " << i;
        }
    }

    static Computed* six_;
    static Computed* five_;
};

PrtrMultiColorTest::Computed* PrtrMultiColorTest::six_ = nullptr;
PrtrMultiColorTest::Computed* PrtrMultiColorTest::five_ = nullptr;

TEST_F(PrtrMultiColorTest, SixInkTablesSeparateThroughBothGenerations)
{
    Computed* c = Six();
    const HLColorType six = HLColorTypeForChannels(6);
    EXPECT_EQ(c->profile->GetColorSpace(), six);
    // The generation was calculated for the model: orange serves red, green green.
    HLMultiColorGeneration* generation = c->profile->GetMultiColorGeneration();
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->GetDstType(0), six);
    EXPECT_EQ(generation->GetSectorInk(0), 4);
    EXPECT_EQ(generation->GetSectorInk(1), 5);
    EXPECT_EQ(generation->GetSectorInk(2), -1);
    for (uint32_t sig : {HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"), HLICCSig("B2A0"), HLICCSig("B2A1"),
                         HLICCSig("B2A2"), HLICCSig("gamt")})
        EXPECT_NE(c->profile->FindTag(sig, false), nullptr) << std::hex << sig;
    HLLcmsProfile lcms(c->bytes);
    ASSERT_TRUE(lcms);
    EXPECT_EQ(cmsGetColorSpace(lcms.Get()), cmsSig6colorData);
    for (cmsTagSignature sig : {cmsSigAToB0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag, cmsSigGamutTag})
        EXPECT_NE(cmsReadTag(lcms.Get(), sig), nullptr) << std::hex << sig;
    ExpectSeparatedRoundTrips(c, PrtrMultiColorSeparation().Get(), 4, 5);
}

TEST_F(PrtrMultiColorTest, FiveInksWithoutBlackTakeEveryInkFromTheGeneration)
{
    Computed* c = Five();
    EXPECT_EQ(c->profile->GetColorSpace(), HLColorTypeForChannels(5));
    HLMultiColorGeneration* generation = c->profile->GetMultiColorGeneration();
    ASSERT_NE(generation, nullptr);
    EXPECT_EQ(generation->GetSrcType(), kCMY);
    EXPECT_EQ(generation->GetSectorInk(0), 3);
    EXPECT_EQ(generation->GetSectorInk(2), 4);
    ExpectSeparatedRoundTrips(c, nullptr, 3, -1);
}

TEST(HLICCProfilePrtrMultiColor, NeutralRampsAreSearchedWithoutExtraInksButKeepInkSplitting)
{
    // A light cyan beside orange: the generation splits cyan onto it.
    HLObjectPtr<HLSubstractiveInkTrafo> model =
        MultiColorTestPrinter(true, {MultiColorTestTint(0, 35), kMultiColorOrange});
    HLObjectPtr<HLMultiColorGeneration> split(
        new HLMultiColorGeneration(HLMultiColorGeneration::kStandard | HLMultiColorGeneration::kInkSplitting), true);
    split->Calculate(model.Get());
    ASSERT_NE(split->GetInkSplit(), nullptr);
    ASSERT_EQ(split->GetDstType(0), model->GetSrcType());
    for (bool separation : {false, true}) {
        HLICCProfilePrtr profile;
        profile.GetHeader()->colorSpace = model->GetSrcType();
        profile.SetXYZTag(HLICCSig("wtpt"), model->DoTrafo(HLWhiteOfType(model->GetSrcType())));
        profile.SetXYZTag(HLICCSig("bkpt"), model->DoTrafo(HLBlackOfType(model->GetSrcType(), 0)));
        if (separation)
            profile.SetSeparation(PrtrMultiColorSeparation().Get(), false);
        profile.SetMultiColorGeneration(split.Get(), false);
        profile.CalcA2BTag(model.Get(), HLICCSig("A2B1"), 3, HLMatrix(), nullptr);
        HLObjectPtr<HLTrafo> a2b(profile.CreateLutTrafo(HLICCSig("A2B1")), true);
        // With a black generation the greys are searched through a new generation without
        // extra inks, which carries the splitting on and so calculates too; either way light
        // greys print with more light cyan than cyan.
        profile.CalcB2ATag(a2b.Get(), HLICCSig("B2A1"), 22, 5, nullptr);
        ASSERT_NE(profile.FindTag(HLICCSig("B2A1"), false), nullptr) << separation;
        HLObjectPtr<HLTrafo> b2a(profile.CreateLutTrafo(HLICCSig("B2A1")), true);
        const HLVector grey = b2a->DoTrafo(HLVector(3, HLColorTypes::kLab, 85, 0, 0));
        ASSERT_EQ(grey.GetDim(), 6);
        EXPECT_GT(grey.At(4), grey.At(0)) << separation;
    }
}
