#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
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
#include "HLSystem/HLSystem.h"
#include "HLIO/HLProgress.h"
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

// A transform from Lab to CMYK (in percent) by a function of the colour.
class FilterLabToInkTrafo : public HLTrafo
{
public:
    explicit FilterLabToInkTrafo(HLVector (*inks)(double l, double a, double b)) : inks_(inks) {}
    int32_t GetSrcDim() const override { return 3; }
    int32_t GetDstDim(int32_t) const override { return 4; }
    HLColorType GetSrcType() const override { return HLColorTypes::kLab; }
    HLColorType GetDstType(HLColorType) const override { return HLColorTypes::kCMYK; }
    HLVector DoTrafo(const HLVector& in) override { return inks_(in.At(0), in.At(1), in.At(2)); }

private:
    HLVector (*inks_)(double l, double a, double b);
};

double FilterInk(double v)
{
    return std::clamp(v, 0.0, 100.0);
}

// Every ink at 100 - L*: the darkest colours carry 400 %.
class FilterDarkInkTrafo : public FilterLabToInkTrafo
{
public:
    FilterDarkInkTrafo()
        : FilterLabToInkTrafo([](double l, double, double) {
              const double ink = FilterInk(100 - l);
              return HLVector(4, HLColorTypes::kCMYK, ink, ink, ink, ink);
          })
    {
    }
};

// Inks with gentle slopes in every direction, from lightness, a* and b*.
class FilterSmoothInkTrafo : public FilterLabToInkTrafo
{
public:
    FilterSmoothInkTrafo()
        : FilterLabToInkTrafo([](double l, double a, double b) {
              const double dark = 100 - l;
              return HLVector(4, HLColorTypes::kCMYK, FilterInk(0.8 * dark - 0.3 * a), FilterInk(0.8 * dark + 0.3 * a),
                              FilterInk(0.8 * dark + 0.3 * b), FilterInk(dark - 20));
          })
    {
    }
};

void FilterReplaceB2A0(HLICCProfile& profile, int32_t entries, HLTrafo* trafo, int32_t grid,
                       uint32_t signature = HLICCSig("B2A0"))
{
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
    chain->Append(trafo, false);
    profile.RemoveTag(signature);
    HLObjectPtr<HLICCLutTag> tag(new HLICCLutTag(signature, HLICCSig("mft2")), true);
    tag->Allocate(3, 4, entries, entries, grid);
    tag->FillDefault(HLColorTypes::kLab, HLColorTypes::kCMYK);
    HLNormalizeTrafoList(chain.GetPtr());
    tag->SetCLUT(chain.GetPtr(), nullptr);
    profile.AddTag(tag.GetPtr(), false);
}

// The printer fixture with perceptual tables only: its colorimetric transform, through which the
// black-point detection reads the device back, is then the perceptual table being corrected.
HLObjectPtr<HLICCProfile> FilterPerceptualPrinter()
{
    HLPrinterFixtureOptions options;
    options.allIntents = false;
    return HLMakePrinterFixture(options);
}

// The profile's 'A2B0' with its input curves filtered once through the lift of the given amount.
void FilterLiftA2B0(HLICCProfile& profile, double amount)
{
    HLFilterICCProfile filter;
    filter.SetProfile(&profile, false);
    HLObjectPtr<HLBPCLCorrection> lift(new HLBPCLCorrection(), true);
    lift->SetAmount(amount);
    filter.SetTrafo(lift.Get(), false);
    filter.FilterTagCurves(HLICCSig("A2B0"), true);
}

// The perceptual fixture's 'A2B0' lifted once with the given amount.
HLBytes FilterLiftedA2B0(double amount, HLObjectPtr<HLICCProfile>* out = nullptr)
{
    HLObjectPtr<HLICCProfile> profile = FilterPerceptualPrinter();
    FilterLiftA2B0(*profile, amount);
    if (out)
        *out = profile;
    return FilterTagBytes(*profile, "A2B0");
}

// The device value of the perceptual destination black the engine detects.
HLVector FilterDetectedBlack(HLICCProfile& profile)
{
    HLVector black, device;
    profile.DetectDestinationBlackPoint(black, 0, &device, false);
    return device;
}

// LittleCMS's perceptual destination black point of the written profile, as Lab.
cmsCIELab FilterLcmsDestinationBlack(HLICCProfile& profile)
{
    HLLcmsProfile lcms(HLWriteProfileBytes(profile));
    EXPECT_TRUE(lcms);
    cmsCIEXYZ xyz = {0, 0, 0};
    EXPECT_TRUE(cmsDetectDestinationBlackPoint(&xyz, lcms.Get(), INTENT_PERCEPTUAL, 0));
    cmsCIELab lab;
    cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
    return lab;
}

// Records every report with the clock; with a cancel answer, raises it on the first report.
class FilterRecordingProgress : public HLProgress
{
public:
    explicit FilterRecordingProgress(int32_t cancel = 0) : cancel_(cancel) {}
    void SetProgress(double fraction) override
    {
        fractions.push_back(fraction);
        ticks.push_back(HLClock());
        if (cancel_ != 0)
            HLRaise(cancel_, nullptr, "FilterRecordingProgress", 1);
    }
    std::vector<double> fractions;
    std::vector<uint32_t> ticks;

private:
    int32_t cancel_;
};

// A slow filter that writes one ink value into every node it visits.
class FilterSlowFlatFilter : public HLFilterICCProfile
{
public:
    explicit FilterSlowFlatFilter(int32_t milliseconds) : milliseconds_(milliseconds) {}
    HLVector FilterNode(const HLVector&, const HLVector&) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds_));
        ++visits;
        return HLVector(4, HLColorTypes::kCMYK, 50.0, 50.0, 50.0, 50.0);
    }
    int32_t visits = 0;

private:
    int32_t milliseconds_;
};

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

TEST(HLResampleLUTTagGrid, NewNodesHoldTheOldTableAtTheirLabColours)
{
    HLPrinterFixtureOptions options;
    options.b2aGrid = 33;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    ASSERT_LT(profile->GetHeader()->version, 0x04000000u);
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

    // A 33-point 'B2A1' whose inks change gently: LittleCMS rounds every coordinate to 16 bits
    // on its way through a table, which on a steep table moves its answer by more than a step.
    FilterSmoothInkTrafo smooth;
    FilterReplaceB2A0(*profile, 256, &smooth, 33, HLICCSig("B2A1"));
    // The old table as LittleCMS reads it, evaluated at each new node in the tags' own
    // version-2 encoding: node coordinate x is the Lab colour L* = 100 x 65535 / 65280,
    // a* = 65535 x / 256 - 128. The old grid is met on an edge of its cells (a* and b* fall on
    // its nodes), where LittleCMS's tetrahedral and the engine's trilinear interpolation agree.
    HLLcmsProfile oldLcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(oldLcms);
    const auto* oldTable = static_cast<const cmsPipeline*>(cmsReadTag(oldLcms.Get(), cmsSigBToA1Tag));
    ASSERT_NE(oldTable, nullptr);
    const HLBytes b2a0 = FilterTagBytes(*profile, "B2A0");
    HLResampleLUTTagGrid(profile.Get(), HLICCSig("B2A1"), 17, nullptr);
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A1"), true));
    ASSERT_EQ(tag->GetGridPoints(), 17);
    EXPECT_EQ(tag->GetInputEntries(), 2);
    EXPECT_EQ(FilterTagBytes(*profile, "B2A0"), b2a0);
    int64_t worst = 0;
    int32_t beyondOne = 0;
    for (int32_t node = 0; node < 17 * 17 * 17; ++node) {
        const HLVector x = GridIndexToVector(node, 3, 17);
        const cmsFloat32Number in[3] = {static_cast<cmsFloat32Number>(x.At(0)), static_cast<cmsFloat32Number>(x.At(1)),
                                        static_cast<cmsFloat32Number>(x.At(2))};
        cmsFloat32Number expected[4];
        cmsPipelineEvalFloat(in, expected, oldTable);
        uint16_t words[4];
        tag->RawGridNode16(node, words, false);
        for (int32_t c = 0; c < 4; ++c) {
            const int64_t off = std::abs(words[c] - std::lround(expected[c] * 65535.0));
            worst = std::max(worst, off);
            beyondOne += off > 1;
        }
    }
    // One step is the new node's own rounding; LittleCMS rounds the coordinate, the grid answer
    // and the output curve to 16 bits once more, which now and then adds a second (before the
    // Lab encoding was heeded, three values in four were off, by up to 192 steps).
    EXPECT_LE(worst, 2);
    EXPECT_LT(beyondOne, 17 * 17 * 17 * 4 / 20);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM oldLab = cmsCreateTransform(lab, TYPE_Lab_DBL, oldLcms.Get(), TYPE_CMYK_16,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(oldLab, nullptr);
    // Between the nodes the new profile answers as the old one did, within what the coarser grid
    // makes of the clamped inks.
    HLLcmsProfile newLcms(HLWriteProfileBytes(*profile));
    ASSERT_TRUE(newLcms);
    cmsHTRANSFORM newLab = cmsCreateTransform(lab, TYPE_Lab_DBL, newLcms.Get(), TYPE_CMYK_16,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(newLab, nullptr);
    for (const double l : {5.0, 30.0, 50.0, 72.0, 95.0}) {
        const double in[3] = {l, 10, -20};
        cmsUInt16Number old[4], now[4];
        cmsDoTransform(oldLab, in, old, 1);
        cmsDoTransform(newLab, in, now, 1);
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_NEAR(now[c], old[c], 0.005 * 65535) << l << " " << c;
    }
    cmsDeleteTransform(newLab);
    cmsDeleteTransform(oldLab);
    cmsCloseProfile(lab);
}

TEST(HLApplyBPCLCorrection, OtherIntentsAndAnUnreachableBlackLeaveTheProfile)
{
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLBytes original = HLWriteProfileBytes(*profile);
    HLApplyBPCLCorrection(profile.Get(), 1);
    HLApplyBPCLCorrection(nullptr, 0);
    EXPECT_EQ(HLWriteProfileBytes(*profile), original);

    // A perceptual table that prints nothing darker than L* 30, against a 'B2A0' whose black is
    // full ink: not even the largest lift of the input curves brings the detected black down.
    auto makeGrey = [] {
        HLObjectPtr<HLICCProfile> made = HLMakePrinterFixture();
        made->RemoveTag(HLICCSig("A2B0"));
        HLObjectPtr<HLTrafoList> chain(new HLTrafoList(), true);
        chain->Append(new HLDefaultColorTrafo(HLColorTypes::kCMYK, HLColorTypes::kLab), true);
        chain->Append(new HLFixtureLightnessFloorTrafo(30), true);
        HLFixtureAddTable(*made, HLICCSig("A2B0"), 4, 3, 9, HLColorTypes::kCMYK, HLColorTypes::kLab, chain.Get());
        return made;
    };
    HLObjectPtr<HLICCProfile> grey = makeGrey();
    const HLVector target = grey->GetDeviceBlack(0, nullptr);
    HLVector black, device;
    grey->DetectDestinationBlackPointThrough(black, 0, 0, &device, false);
    EXPECT_GT(black.At(0), 20);
    EXPECT_LT(device.Sum(), target.Sum() - 100);
    HLObjectPtr<HLICCProfile> lifted = makeGrey();
    FilterLiftA2B0(*lifted, 1.0);
    lifted->DetectDestinationBlackPointThrough(black, 0, 0, &device, false);
    EXPECT_GT(black.At(0), 20);
    EXPECT_LT(device.Sum(), target.Sum() - 100);

    const HLBytes greyBytes = HLWriteProfileBytes(*grey);
    const HLBytes greyInListOrder = HLWriteProfileBytes(*grey, 0, false, true);
    HLICCTag* tag = grey->FindTag(HLICCSig("A2B0"), true);
    HLApplyBPCLCorrection(grey.Get(), 0);
    // The tag keeps its object, its place in the list and its bytes: the file is the one it was,
    // also when written in list order.
    EXPECT_EQ(grey->FindTag(HLICCSig("A2B0"), true), tag);
    EXPECT_EQ(HLWriteProfileBytes(*grey, 0, false, true), greyInListOrder);
    EXPECT_EQ(HLWriteProfileBytes(*grey), greyBytes);
}

TEST(HLApplyBPCLCorrection, TheTrialsAreJudgedThroughTheTableTheyRewrite)
{
    // All intents: the colorimetric table, through which the usual destination-black detection
    // reads the device back, is not the one being corrected.
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture();
    const HLVector target = profile->GetDeviceBlack(0, nullptr);
    ASSERT_EQ(target.GetDim(), 4);
    EXPECT_NEAR(target.Sum(), 400, 1e-6);
    HLVector black, device;
    profile->DetectDestinationBlackPointThrough(black, 0, 0, &device, false);
    EXPECT_LT(device.Sum(), target.Sum() - 10);
    EXPECT_GT(black.At(0), 0.3);
    const HLBytes a2b0 = FilterTagBytes(*profile, "A2B0");
    const HLBytes untouched[] = {FilterTagBytes(*profile, "A2B1"), FilterTagBytes(*profile, "A2B2"),
                                 FilterTagBytes(*profile, "B2A0"), FilterTagBytes(*profile, "B2A1"),
                                 FilterTagBytes(*profile, "B2A2")};
    const cmsCIELab lcmsBefore = FilterLcmsDestinationBlack(*profile);

    HLApplyBPCLCorrection(profile.Get(), 0);
    EXPECT_NE(FilterTagBytes(*profile, "A2B0"), a2b0);
    static const char others[5][5] = {"A2B1", "A2B2", "B2A0", "B2A1", "B2A2"};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(FilterTagBytes(*profile, others[k]), untouched[k]) << others[k];
    // The black detected through 'B2A0' -> 'A2B0' reaches the full-ink target; the one read
    // through the untouched 'A2B1' stays where it was.
    profile->DetectDestinationBlackPointThrough(black, 0, 0, &device, false);
    EXPECT_LE(device.SquareDistance(target), 1e-9);
    EXPECT_NEAR(black.At(0), 0, 1e-9);
    profile->DetectDestinationBlackPoint(black, 0, &device, false);
    EXPECT_LT(device.Sum(), target.Sum() - 10);
    // LittleCMS's detection reads the device back through the colorimetric table as well: it
    // cannot see the correction, as the old judging could not.
    const cmsCIELab lcmsAfter = FilterLcmsDestinationBlack(*profile);
    EXPECT_GT(lcmsBefore.L, 0.3);
    EXPECT_NEAR(lcmsAfter.L, lcmsBefore.L, 1e-6);
    // What LittleCMS reads of the corrected 'A2B0': full ink no longer prints the darkest black.
    HLObjectPtr<HLICCProfile> plain = HLMakePrinterFixture();
    const std::vector<double> fullBefore = FilterLcmsEvaluate(*plain, true, INTENT_PERCEPTUAL, {100, 100, 100, 100});
    const std::vector<double> fullAfter = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {100, 100, 100, 100});
    EXPECT_GT(fullAfter[0], fullBefore[0] + 0.01);

    // Intent 2 works on 'A2B2' and reads the black back through it, leaving 'A2B0' as it now is.
    const HLBytes corrected = FilterTagBytes(*profile, "A2B0");
    const HLBytes a2b2 = FilterTagBytes(*profile, "A2B2");
    HLApplyBPCLCorrection(profile.Get(), 2);
    EXPECT_NE(FilterTagBytes(*profile, "A2B2"), a2b2);
    EXPECT_EQ(FilterTagBytes(*profile, "A2B0"), corrected);
    EXPECT_EQ(FilterTagBytes(*profile, "A2B1"), untouched[0]);
    profile->DetectDestinationBlackPointThrough(black, 2, 2, &device, false);
    EXPECT_LE(device.SquareDistance(profile->GetDeviceBlack(0, nullptr)), 1e-9);
}

TEST(HLApplyBPCLCorrection, KeepsTheFirstCorrectionThatReachesTheTarget)
{
    HLObjectPtr<HLICCProfile> profile = FilterPerceptualPrinter();
    const HLBytes originalA2B0 = FilterTagBytes(*profile, "A2B0");
    const HLBytes originalB2A0 = FilterTagBytes(*profile, "B2A0");
    // Target: the device value of the PCS black, full ink.
    const HLVector target = profile->GetDeviceBlack(0, nullptr);
    ASSERT_EQ(target.GetDim(), 4);
    EXPECT_NEAR(target.Sum(), 400, 1e-6);
    // Uncorrected, the detected black prints less ink than that: trial 0 does not stop.
    EXPECT_LT(FilterDetectedBlack(*profile).Sum(), target.Sum() - 10);
    const cmsCIELab lcmsBefore = FilterLcmsDestinationBlack(*profile);
    const std::vector<double> darkBefore = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {80, 80, 80, 80});
    const std::vector<double> whiteBefore = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {0, 0, 0, 0});
    const std::vector<double> fullBefore = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {100, 100, 100, 100});

    HLApplyBPCLCorrection(profile.Get(), 0);
    const HLBytes kept = FilterTagBytes(*profile, "A2B0");
    EXPECT_NE(kept, originalA2B0);
    EXPECT_EQ(FilterTagBytes(*profile, "B2A0"), originalB2A0);
    const HLVector reached = FilterDetectedBlack(*profile);
    EXPECT_LE(reached.SquareDistance(target), 1e-9);

    // The kept tag is the original filtered once (not a pile of trials) with the amount of the
    // stopping trial k: the first whose detected black reaches the target.
    int32_t stop = 0;
    for (int32_t k = 1; k < 100 && stop == 0; ++k)
        if (FilterLiftedA2B0(k / 99.0) == kept)
            stop = k;
    ASSERT_GT(stop, 1);
    HLObjectPtr<HLICCProfile> previous;
    FilterLiftedA2B0((stop - 1) / 99.0, &previous);
    const HLVector short_ = FilterDetectedBlack(*previous);
    EXPECT_GT(short_.SquareDistance(target), 0);
    EXPECT_LT(short_.Sum(), target.Sum());

    // LittleCMS reads the corrected table: the darks are lifted a little (full ink no longer
    // prints L* 0), white stays, and its own detection of the destination black moves down to
    // (nearly) zero lightness.
    const std::vector<double> darkAfter = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {80, 80, 80, 80});
    const std::vector<double> whiteAfter = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {0, 0, 0, 0});
    const std::vector<double> fullAfter = FilterLcmsEvaluate(*profile, true, INTENT_PERCEPTUAL, {100, 100, 100, 100});
    EXPECT_GT(darkAfter[0], darkBefore[0] + 0.005);
    EXPECT_GT(fullAfter[0], fullBefore[0] + 0.01);
    EXPECT_NEAR(whiteAfter[0], whiteBefore[0], 0.01);
    const cmsCIELab lcmsAfter = FilterLcmsDestinationBlack(*profile);
    EXPECT_GT(lcmsBefore.L, 0.3);
    EXPECT_LT(lcmsAfter.L, 0.1);

    // Now the black is at its target: trial 0 stops, and the tag object and its bytes stay.
    HLICCTag* tag = profile->FindTag(HLICCSig("A2B0"), true);
    const HLBytes whole = HLWriteProfileBytes(*profile);
    HLApplyBPCLCorrection(profile.Get(), 0);
    EXPECT_EQ(profile->FindTag(HLICCSig("A2B0"), true), tag);
    EXPECT_EQ(HLWriteProfileBytes(*profile), whole);
    // Intent 2 has no 'A2B2' here: nothing happens.
    HLApplyBPCLCorrection(profile.Get(), 2);
    EXPECT_EQ(HLWriteProfileBytes(*profile), whole);
}

TEST(HLFilterICCProfile, GridWalkReportsProgressAndPassesACancelOn)
{
    HLPrinterFixtureOptions options;
    options.b2aGrid = 3;
    HLObjectPtr<HLICCProfile> profile = HLMakePrinterFixture(options);
    constexpr int32_t kNodes = 27;
    {
        FilterSlowFlatFilter filter(25);
        filter.SetProfile(profile.Get(), false);
        FilterRecordingProgress progress;
        const uint32_t start = HLClock();
        filter.FilterTagGrid(HLICCSig("B2A1"), false, &progress);
        EXPECT_EQ(filter.visits, kNodes);
        // About 675 ms of work: a report after each 200 ms, then 1 at the end.
        ASSERT_GE(progress.fractions.size(), 3u);
        EXPECT_LE(progress.fractions.size(), 5u);
        EXPECT_EQ(progress.fractions.back(), 1.0);
        uint32_t last = start;
        for (size_t i = 0; i + 1 < progress.fractions.size(); ++i) {
            const double nodes = progress.fractions[i] * kNodes;
            EXPECT_NEAR(nodes, std::round(nodes), 1e-9) << i;
            EXPECT_GT(progress.fractions[i], i == 0 ? 0.0 : progress.fractions[i - 1]) << i;
            EXPECT_LT(progress.fractions[i], 1.0) << i;
            EXPECT_GT(HLElapsedTicks(last, progress.ticks[i]), 200u) << i;
            last = progress.ticks[i];
        }
        HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A1"), true));
        std::vector<uint16_t> words(4);
        for (int32_t k = 0; k < kNodes; ++k) {
            tag->RawGridNode16(k, words.data(), false);
            EXPECT_NEAR(words[0], 0x7FFF, 1) << k;
        }
    }
    // A cancel from the progress passes on unchanged; the nodes written before it stay written.
    HLICCLutTag* tag = static_cast<HLICCLutTag*>(profile->FindTag(HLICCSig("B2A2"), true));
    std::vector<uint16_t> before(kNodes * 4);
    for (int32_t k = 0; k < kNodes; ++k)
        tag->RawGridNode16(k, before.data() + 4 * k, false);
    FilterSlowFlatFilter filter(25);
    filter.SetProfile(profile.Get(), false);
    FilterRecordingProgress cancel(Cancel);
    EXPECT_EQ(Raised([&] { filter.FilterTagGrid(HLICCSig("B2A2"), false, &cancel); }).GetCode(), Cancel);
    ASSERT_EQ(cancel.fractions.size(), 1u);
    const int32_t written = static_cast<int32_t>(std::lround(cancel.fractions[0] * kNodes));
    EXPECT_EQ(filter.visits, written);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, kNodes);
    std::vector<uint16_t> words(4);
    for (int32_t k = 0; k < kNodes; ++k) {
        tag->RawGridNode16(k, words.data(), false);
        if (k < written)
            EXPECT_NEAR(words[0], 0x7FFF, 1) << k;
        else
            EXPECT_TRUE(std::equal(words.begin(), words.end(), before.begin() + 4 * k)) << k;
    }
    // Without a profile no node is visited and no report made.
    FilterSlowFlatFilter idle(0);
    FilterRecordingProgress silent;
    idle.FilterTagGrid(HLICCSig("B2A2"), false, &silent);
    EXPECT_EQ(idle.visits, 0);
    EXPECT_TRUE(silent.fractions.empty());
}
