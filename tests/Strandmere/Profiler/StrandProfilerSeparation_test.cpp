#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCPrinterFixture.h"
#include "HLColor/ICC/HLICCProfileInfo.h"
#include "HLColor/Separation/HLColorSeparation.h"
#include "HLColor/Separation/HLFixedSeparations.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"
#include "Strandmere/Profiler/StrandProfiler.h"

namespace {

using namespace HLColorTypes;

// The values of an option text read as numbers.
HLVector SeparationTestNumbers(StrandProfiler& profiler, const char* key)
{
    HLVector v;
    v.FromString(profiler.GetOption(key, HLString(), false));
    return v;
}

void SeparationTestExpectValues(const HLVector& v, std::initializer_list<double> expected, double tolerance)
{
    ASSERT_EQ(v.GetDim(), static_cast<int32_t>(expected.size()));
    int32_t i = 0;
    for (double x : expected) {
        EXPECT_NEAR(v.Get(i), x, tolerance) << "channel " << i;
        ++i;
    }
}

// A CMYK printer whose black acts on channel 0: (K, C, M, Y) in, the engine's CMYK conversion out.
class SeparationTestBlackFirstPrinter : public HLTrafo
{
public:
    int32_t GetSrcDim() const override { return 4; }
    int32_t GetDstDim(int32_t) const override { return 3; }
    HLColorType GetSrcType() const override { return kCMYK; }
    HLColorType GetDstType(HLColorType) const override { return kLab; }
    HLVector DoTrafo(const HLVector& in) override
    {
        const HLVector cmyk(4, kCMYK, in.At(1), in.At(2), in.At(3), in.At(0));
        return HLColorConvert(kLab, cmyk);
    }
};

HLColorSeparationBase* SeparationTestMake(StrandProfiler& profiler, HLVector& inkMax, double& total)
{
    total = 400.0;
    return profiler.MakeSeparation(inkMax, total, 0, nullptr);
}

}  // namespace

TEST(StrandProfilerSeparation, BlackGenerationNamesBuildTheirKind)
{
    struct Case
    {
        const char* value;
        bool smooth;
        double exponent;
    };
    const Case cases[] = {
        {"", false, 2},           {"gcr2", false, 1.5},       {"-2.5", true, 2.5},   {"UCR", false, 3},
        {"GCR", false, 2},        {"GCRMax", false, 1},       {"ucrsmooth", true, 3}, {"GCRSmooth", true, 2},
        {"GCR2Smooth", true, 1.5}, {"GCRMaxSmooth", true, 1}, {"2.25", false, 2.25},  {"Unknown", false, 0},
    };
    for (const Case& c : cases) {
        StrandProfiler profiler;
        profiler.SetOption("BlackGeneration", c.value);
        profiler.SetOption("BlackStart", "12");
        profiler.SetOption("BlackWidth", "80");
        profiler.SetOption("InkTotal", "330");
        HLVector inkMax;
        double total = 0;
        HLObjectPtr<HLColorSeparationBase> separation(SeparationTestMake(profiler, inkMax, total), true);
        ASSERT_TRUE(separation.IsValid()) << c.value;
        auto* gcr = dynamic_cast<HLGCRSeparation*>(separation.GetPtr());
        ASSERT_NE(gcr, nullptr) << c.value;
        EXPECT_EQ(dynamic_cast<HLSmoothSeparation*>(gcr) != nullptr, c.smooth) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetExponent(), c.exponent) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetBlackStart(), 12) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetBlackWidth(), 80) << c.value;
        EXPECT_DOUBLE_EQ(gcr->GetInkTotal(), 330) << c.value;
        EXPECT_DOUBLE_EQ(total, 330) << c.value;
    }
}

TEST(StrandProfilerSeparation, FactoryNamesBuildTheFactorySeparations)
{
    StrandProfiler profiler;
    HLVector inkMax;
    double total = 0;
    profiler.SetOption("BlackGeneration", "mink");
    HLObjectPtr<HLColorSeparationBase> minK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMinKSeparation*>(minK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "MuchK");
    HLObjectPtr<HLColorSeparationBase> muchK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMuchKSeparation*>(muchK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "MaxK");
    HLObjectPtr<HLColorSeparationBase> maxK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLMaxKSeparation*>(maxK.GetPtr()), nullptr);
    EXPECT_EQ(dynamic_cast<HLMuchKSeparation*>(maxK.GetPtr()), nullptr);
    profiler.SetOption("BlackGeneration", "LinK");
    HLObjectPtr<HLColorSeparationBase> linK(SeparationTestMake(profiler, inkMax, total), true);
    EXPECT_NE(dynamic_cast<HLLinearKSeparation*>(linK.GetPtr()), nullptr);
    // The defaults a calculation used are in the options afterwards.
    StrandProfiler fresh;
    HLObjectPtr<HLColorSeparationBase> standard(SeparationTestMake(fresh, inkMax, total), true);
    EXPECT_EQ(fresh.GetOption("BlackGeneration", "", false), "GCR");
    EXPECT_EQ(fresh.GetOption("InkMax", "", false), "100 100 100 100");
    EXPECT_EQ(fresh.GetOption("InkTotal", "", false), "400");
}

TEST(StrandProfilerSeparation, InkMaximumIsClampedScaledAndReported)
{
    StrandProfiler profiler;
    profiler.SetOption("InkMax", "120 -5 100 100 Lock");
    HLVector inkMax;
    double total = 0;
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    SeparationTestExpectValues(inkMax, {100, 0, 100, 100}, 1e-9);
    EXPECT_EQ(inkMax.GetColorType(), kCMYK);
    EXPECT_DOUBLE_EQ(total, 400);

    // Over the total the CMY part gives way, black stays.
    profiler.SetOption("InkMax", "100 100 100 100 Lock");
    profiler.SetOption("InkTotal", "300");
    profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    SeparationTestExpectValues(inkMax, {200.0 / 3, 200.0 / 3, 200.0 / 3, 100}, 1e-9);
    EXPECT_DOUBLE_EQ(total, 300);
    EXPECT_EQ(profiler.GetOption(".LastBlackPoint", "", false), "66.67 66.67 66.67 100.00 ");
    EXPECT_EQ(profiler.GetOption(".LastBlackTAC", "", false), "300.0 ");
    EXPECT_EQ(profiler.GetOption(".LastInkTotal", "", false), "300.0 ");
    // Without a model there is no colour of the black point.
    EXPECT_EQ(profiler.GetOptions().GetString(".LastBlackPointLab", "x"), "");
}

TEST(StrandProfilerSeparation, LockedInkMaximumSkipsTheAutomaticBlackPoint)
{
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    StrandProfiler locked;
    locked.SetTrafo(printer.GetPtr());
    locked.SetOption("InkMax", "100 100 100 100 Lock");
    locked.SetOption("InkTotal", "Auto");
    HLVector inkMax;
    double total = 0;
    locked.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    SeparationTestExpectValues(inkMax, {100, 100, 100, 100}, 1e-9);
    EXPECT_DOUBLE_EQ(total, 400);
    const HLVector lab = SeparationTestNumbers(locked, ".LastBlackPointLab");
    const HLVector expected = HLColorConvert(kLab, printer->DoTrafo(HLVector(4, kCMYK, 100, 100, 100, 100)));
    SeparationTestExpectValues(lab, {expected.At(0), expected.At(1), expected.At(2)}, 0.051);

    // The same text without the word lets the analysis find its own black point.
    StrandProfiler automatic;
    automatic.SetTrafo(printer.GetPtr());
    automatic.SetOption("InkMax", "100 100 100 100");
    automatic.SetOption("InkTotal", "Auto");
    automatic.SetupCMYKSeparation(inkMax, total, 0, nullptr);
    EXPECT_LT(inkMax.Sum(), 399);
    EXPECT_GT(inkMax.Sum(), 200);
    EXPECT_LE(inkMax.Sum(), total + 1e-9);
    EXPECT_GE(total, 300);
    EXPECT_LE(total, 400);
    EXPECT_EQ(automatic.GetOption("InkTotalMinimum", "", false), "300");
    EXPECT_EQ(automatic.GetOption("AdjustInkTotal", "", false), "0");
}

TEST(StrandProfilerSeparation, LockedInkTotalIsKept)
{
    // The adjustment makes the analysis end 30 below the total it was given.
    HLObjectPtr<HLTrafo> printer(new HLDefaultColorTrafo(kCMYK, kLab), true);
    struct Case
    {
        const char* text;
        double total;
    };
    for (const Case& c : {Case{"320 Lock", 320}, Case{"320", 290}}) {
        StrandProfiler profiler;
        profiler.SetTrafo(printer.GetPtr());
        profiler.SetOption("InkMax", "Auto");
        profiler.SetOption("InkTotal", c.text);
        profiler.SetOption("AdjustInkTotal", "-30");
        HLVector inkMax;
        double total = 0;
        profiler.SetupCMYKSeparation(inkMax, total, 0, nullptr);
        EXPECT_NEAR(total, c.total, 1e-9) << c.text;
        EXPECT_NEAR(SeparationTestNumbers(profiler, ".LastInkTotal").At(0), c.total, 1e-9) << c.text;
        EXPECT_NEAR(inkMax.Sum(), 290, 1e-6) << c.text;
    }
}
