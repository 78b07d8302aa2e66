#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinearization.h"
#include "HLColor/ICC/HLICCLutTags.h"
#include "HLColor/ICC/HLICCLutTrafos.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCProfileFilters.h"
#include "HLColor/ICC/HLICCTestSupport.h"
#include "HLMath/HLMathTools.h"
#include "HLMath/HLSimpleTrafos.h"
#include "HLTestSupport.h"

namespace {

// The profile written and read by LittleCMS, one colour through one of its tables in its own
// units (CMYK in percent, Lab).
std::vector<double> FilterLcmsEvaluate(HLICCProfile& profile, bool toPCS, int32_t intent, std::vector<double> in)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile));
    EXPECT_TRUE(lcms);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = toPCS ? cmsCreateTransform(lcms.Get(), TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE)
                            : cmsCreateTransform(lab, TYPE_Lab_DBL, lcms.Get(), TYPE_CMYK_DBL, intent, cmsFLAGS_NOOPTIMIZE);
    EXPECT_NE(t, nullptr);
    std::vector<double> out(toPCS ? 3 : 4);
    cmsDoTransform(t, in.data(), out.data(), 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(lab);
    return out;
}

double FilterInkSum(const std::vector<double>& cmyk)
{
    return cmyk[0] + cmyk[1] + cmyk[2] + cmyk[3];
}

HLBytes FilterTagBytes(HLICCProfile& profile, const char (&signature)[5])
{
    return HLTagFileBlock(*profile.FindTag(HLICCSig(signature), true));
}

// Lab to CMYK with every ink at 100 - L*: the darkest colours carry 400 %.
class FilterDarkInkTrafo : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return HLColorTypes::kLab; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kCMYK; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const double ink = std::clamp(100 - in.At(0), 0.0, 100.0);
        return HLVector(4, HLColorTypes::kCMYK, ink, ink, ink, ink);
    }
};

void FilterReplaceB2A0(HLICCProfile& profile, int32_t entries, HLTrafo* trafo, int32_t grid)
{
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(trafo, false);
    profile.RemoveTag(HLICCSig("B2A0"));
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(HLICCSig("B2A0"), HLICCSig("mft2")), true);
    tag->Allocate(3, 4, entries, entries, grid);
    tag->FillDefault(HLColorTypes::kLab, HLColorTypes::kCMYK);
    HLNormalizeTrafoList(chain.GetPtr());
    tag->SetCLUT(chain.GetPtr(), nullptr);
    profile.AddTag(tag.GetPtr(), false);
}

}  // namespace

TEST(HLBPCLCorrection, LiftsTheLightnessNearBlack)
{
    HLBPCLCorrection lift;
    lift.SetAmount(1);
    const HLVector out = lift.DoTrafo(HLVector(3, HLColorTypes::kLab, 10.0, 5.0, -5.0));
    EXPECT_EQ(out.GetColorType(), HLColorTypes::kLab);
    EXPECT_NEAR(out.At(0), 15, 1e-9);
    EXPECT_NEAR(out.At(1), 5, 1e-9);
    EXPECT_NEAR(out.At(2), -5, 1e-9);
    EXPECT_NEAR(lift.DoTrafo(HLVector(3, HLColorTypes::kLab, 0.0, 0.0, 0.0)).At(0), 0, 1e-12);
    lift.SetAmount(0);
    EXPECT_NEAR(lift.DoTrafo(HLVector(3, HLColorTypes::kLab, 30.0, 0.0, 0.0)).At(0), 30, 1e-9);
}

TEST(HLFilterICCProfile, TwoEntryCurvesBecomeFilteredCurvesOf256Entries)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    FilterDarkInkTrafo dark;
    FilterReplaceB2A0(*profile, 2, &dark, 9);
    HLICCLutTag* before = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A0"), true));
    std::vector<uint16_t> grid(9 * 9 * 9 * 4);
    for (int32_t k = 0; k < 9 * 9 * 9; ++k)
        before->RawGridNode16(k, grid.data() + 4 * k, false);
    const std::vector<double> lifted = FilterLcmsEvaluate(*profile, false, INTENT_PERCEPTUAL, {15, 5, -5});

    HLFilterICCProfile filter;
    filter.SetProfile(profile.Get(), false);
    HLObjectPtr<HLBPCLCorrection> lift(new HLBPCLCorrection(), true);
    lift->SetAmount(1);
    filter.SetTrafo(lift.Get(), false);
    filter.FilterTagCurves(HLICCSig("B2A0"), true);
    HLICCLutTag* after = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A0"), true));
    EXPECT_EQ(after->GetInputEntries(), 256);
    EXPECT_EQ(after->GetOutputEntries(), 2);
    EXPECT_EQ(after->GetGridPoints(), 9);
    std::vector<uint16_t> words(4);
    for (int32_t k = 0; k < 9 * 9 * 9; ++k) {
        after->RawGridNode16(k, words.data(), false);
        ASSERT_TRUE(std::equal(words.begin(), words.end(), grid.begin() + 4 * k)) << k;
    }
    // New curve(x) = old curve(filter(x)): L* 10 now reads where L* 15 read before.
    const std::vector<double> now = FilterLcmsEvaluate(*profile, false, INTENT_PERCEPTUAL, {10, 5, -5});
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(now[c], lifted[c], 0.3) << c;
    EXPECT_GT(FilterInkSum(now), 300);

    // Without profile or on a missing tag nothing happens.
    HLFilterICCProfile empty;
    empty.FilterTagCurves(HLICCSig("B2A0"), true);
    filter.FilterTagCurves(HLICCSig("B2A7"), true);
}

TEST(HLApplyTACToProfileTag, NoNodeAboveTheLimitAfterTheOutputCurves)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    FilterDarkInkTrafo dark;
    FilterReplaceB2A0(*profile, 256, &dark, 17);
    // Output curves that darken the grid values: the limit holds for what comes out of them.
    HLVectorLinearization darker;
    darker.SetChannelCount(4);
    darker.SetGamma(0.8);
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A0"), true));
    tag->SetOutputTables(&darker, HLColorTypes::kLab, HLColorTypes::kCMYK);
    EXPECT_GT(FilterInkSum(FilterLcmsEvaluate(*profile, false, INTENT_PERCEPTUAL, {0, 0, 0})), 390);

    HLObjectPtr<HLICCProfile> without = HLMakePrinterFixture();
    without->RemoveTag(HLICCSig("B2A1"));
    const HLBytes untouched = HLWriteProfileBytes(*without);
    HLApplyTACToProfileTag(without.Get(), HLICCSig("B2A1"), 300);
    EXPECT_EQ(HLWriteProfileBytes(*without), untouched);

    HLApplyTACToProfileTag(profile.Get(), HLICCSig("B2A0"), 300);
    tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A0"), true));
    HLObjectPtr<HLICCLutLutTrafo> grid(tag->CreateLutTrafo(0), true);
    HLObjectPtr<HLICCLutLinTrafo> curves(tag->CreateOutputTrafo(HLColorTypes::kCMYK), true);
    ASSERT_NE(curves.Get(), nullptr);
    double worst = 0;
    for (int32_t node = 0; node < grid->GetNodeCount(); ++node) {
        HLVector y;
        grid->GetNodeByIndex(y, node);
        worst = std::max(worst, 100 * curves->DoTrafo(y).Sum());
    }
    EXPECT_LE(worst, 300.05);
    EXPECT_GT(worst, 295);
    for (double l : {0.0, 5.0, 20.0, 35.0}) {
        const double sum = FilterInkSum(FilterLcmsEvaluate(*profile, false, INTENT_PERCEPTUAL, {l, 0, 0}));
        EXPECT_LE(sum, 300.1) << l;
    }
}

TEST(HLApplyInputChannelOrder, SwapsA2BInputsAndB2AOutputs)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes original = HLWriteProfileBytes(*profile);
    HLObjectPtr<HLChannelOrderTrafo> identity(new HLChannelOrderTrafo(), true);
    HLApplyInputChannelOrder(profile.Get(), identity.Get());
    EXPECT_EQ(HLWriteProfileBytes(*profile), original);
    HLApplyInputChannelOrder(nullptr, identity.Get());
    HLApplyInputChannelOrder(profile.Get(), nullptr);

    HLObjectPtr<HLChannelOrderTrafo> swap(new HLChannelOrderTrafo(), true);
    swap->SetOrderText("1 0 2 3");
    // Grid nodes of the 9-point A2B tables, where the interpolation of either order is exact.
    const std::vector<double> cmyk = {25, 75, 12.5, 0};
    const std::vector<double> oldA2B = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {75, 25, 12.5, 0});
    const std::vector<double> oldB2A = FilterLcmsEvaluate(*profile, false, INTENT_SATURATION, {50, 30, -20});
    HLApplyInputChannelOrder(profile.Get(), swap.Get());
    EXPECT_FALSE(swap->IsInverted());
    const std::vector<double> newA2B = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, cmyk);
    const std::vector<double> newB2A = FilterLcmsEvaluate(*profile, false, INTENT_SATURATION, {50, 30, -20});
    for (int32_t c = 0; c < 3; ++c)
        EXPECT_NEAR(newA2B[c], oldA2B[c], 0.01) << c;
    EXPECT_NEAR(newB2A[0], oldB2A[1], 0.01);
    EXPECT_NEAR(newB2A[1], oldB2A[0], 0.01);
    EXPECT_NEAR(newB2A[2], oldB2A[2], 0.01);
    EXPECT_NEAR(newB2A[3], oldB2A[3], 0.01);
    EXPECT_GT(std::fabs(oldB2A[0] - oldB2A[1]), 1);
}

TEST(HLApplyInputChannelOrder, TheOrderIsRestoredWhenAStepRaises)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    // A B2A tag whose block is cut short: the grid walk over it raises.
    HLObjectPtr<HLICCLutTag> broken(new HLICCLutTag(HLICCSig("B2A1"), HLICCSig("mft2")), true);
    profile->RemoveTag(HLICCSig("B2A1"));
    profile->AddTag(broken.Get(), false);
    HLObjectPtr<HLChannelOrderTrafo> swap(new HLChannelOrderTrafo(), true);
    swap->SetOrderText("1 0 2 3");
    const HLError error = Raised([&] { HLApplyInputChannelOrder(profile.Get(), swap.Get()); });
    EXPECT_NE(error.GetCode(), 0);
    EXPECT_FALSE(swap->IsInverted());
}

TEST(HLSmoothProfileTag, AnOutlyingNodeMovesInItsOwnTagOnly)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A2"), true));
    ASSERT_EQ(tag->GetGridPoints(), 17);
    // The middle node of the neutral axis prints full ink.
    const int32_t node = (8 * 17 + 8) * 17 + 8;
    std::vector<uint16_t> neighbours(8), outlier(4, 0xFFFF);
    tag->RawGridNode16(node - 17 * 17, neighbours.data(), false);
    tag->RawGridNode16(node + 17 * 17, neighbours.data() + 4, false);
    tag->RawGridNode16(node, outlier.data(), true);
    const HLBytes a2b2 = FilterTagBytes(*profile, "A2B2");
    const HLBytes b2a0 = FilterTagBytes(*profile, "B2A0");
    const HLBytes b2a1 = FilterTagBytes(*profile, "B2A1");
    const double rough = FilterInkSum(FilterLcmsEvaluate(*profile, false, INTENT_SATURATION, {50, 0, 0}));
    EXPECT_GT(rough, 250);

    HLSmoothProfileTag(profile.Get(), HLICCSig("B2A2"));
    tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A2"), true));
    std::vector<uint16_t> smoothed(4);
    tag->RawGridNode16(node, smoothed.data(), false);
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_NEAR(smoothed[c], (neighbours[c] + neighbours[4 + c]) / 2.0, 2.0) << c;
    EXPECT_EQ(FilterTagBytes(*profile, "A2B2"), a2b2);
    EXPECT_EQ(FilterTagBytes(*profile, "B2A0"), b2a0);
    EXPECT_EQ(FilterTagBytes(*profile, "B2A1"), b2a1);
    EXPECT_LT(FilterInkSum(FilterLcmsEvaluate(*profile, false, INTENT_SATURATION, {50, 0, 0})), rough - 100);
    HLSmoothProfileTag(nullptr, HLICCSig("B2A2"));
    HLSmoothProfileTag(profile.Get(), HLICCSig("B2A7"));
}

TEST(HLResampleLUTTagGrid, NewGridHoldsTheOldTransform)
{
    HLPrinterFixtureOptions options;
    options.b2aGrid = 33;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    HLICCTag* before = profile->FindTag(HLICCSig("B2A0"), true);
    HLResampleLUTTagGrid(profile.Get(), HLICCSig("B2A0"), 33, nullptr);
    EXPECT_EQ(profile->FindTag(HLICCSig("B2A0"), true), before);
    EXPECT_EQ(Raised([&] { HLResampleLUTTagGrid(nullptr, HLICCSig("B2A0"), 17, nullptr); }).GetCode(), ArgErr);
    EXPECT_EQ(Raised([&] { HLResampleLUTTagGrid(profile.Get(), HLICCSig("B2A7"), 17, nullptr); }).GetCode(),
              UndefProc);
    EXPECT_EQ(Raised([&] { HLResampleLUTTagGrid(profile.Get(), HLICCSig("desc"), 17, nullptr); }).GetCode(),
              UndefProc);
    HLObjectPtr<HLICCProfile> v4(new HLICCProfile(), true);
    v4->GetHeader()->colorSpace = HLColorTypes::kCMYK;
    v4->GetHeader()->pcs = HLColorTypes::kLab;
    v4->AddTag(new HLICC4LutTag(HLICCSig("A2B0"), HLICCSig("mAB ")), true);
    EXPECT_EQ(Raised([&] { HLResampleLUTTagGrid(v4.Get(), HLICCSig("A2B0"), 17, nullptr); }).GetCode(), UndefProc);

    HLObjectPtr<HLTrafo> old(profile->CreateLutTrafo(HLICCSig("B2A0")), true);
    HLObjectPtr<HLTrafoList> oldChain(new HLTrafoList(), true);
    oldChain->Append(old.Get(), false);
    HLNormalizeTrafoList(oldChain.Get());
    HLResampleLUTTagGrid(profile.Get(), HLICCSig("B2A0"), 17, nullptr);
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A0"), true));
    ASSERT_EQ(tag->GetGridPoints(), 17);
    EXPECT_EQ(tag->GetInputEntries(), 2);
    HLObjectPtr<HLICCLutLutTrafo> grid(tag->CreateLutTrafo(0), true);
    double worst = 0;
    for (int32_t node = 0; node < grid->GetNodeCount(); ++node) {
        HLVector x = GridIndexToVector(node, 3, 17);
        x.SetColorType(HLNormColorType(3));
        HLVector y;
        grid->GetNodeByIndex(y, node);
        worst = std::max(worst, oldChain->DoTrafo(x).MaxDistance(y));
    }
    EXPECT_LE(worst, 1.0 / 65535 + 1e-9);
    // LittleCMS reads the new tag.
    const std::vector<double> cmyk = FilterLcmsEvaluate(*profile, false, INTENT_PERCEPTUAL, {50, 0, 0});
    EXPECT_GT(FilterInkSum(cmyk), 10);
}

TEST(HLApplyBPCLCorrection, OtherIntentsAndAnUnreachableBlackLeaveTheTag)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes original = HLWriteProfileBytes(*profile);
    HLApplyBPCLCorrection(profile.Get(), 1);
    HLApplyBPCLCorrection(nullptr, 0);
    EXPECT_EQ(HLWriteProfileBytes(*profile), original);
    // The fixture's detected black (CMY 92 %, K 100 %) never reaches the device black of 400 %:
    // after the hundred trials the tag is the one it was.
    HLApplyBPCLCorrection(profile.Get(), 0);
    EXPECT_EQ(FilterTagBytes(*profile, "A2B0"), FilterTagBytes(*HLMakePrinterFixture(), "A2B0"));
    EXPECT_EQ(static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("A2B0"), true))->GetInputEntries(), 256);
}
