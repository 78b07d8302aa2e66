#include "HLColor/Utilities/HLMultiColorGeneration.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"
#include "HLColor/HLCGATSDataBlock.h"
#include "HLColor/HLColorTrafoTools.h"
#include "HLMath/HLAllocationCount.h"

TEST(HLMultiColorGeneration, ModeLimitsAndTypes)
{
    HLMultiColorGeneration generation(HLMultiColorGeneration::kExtreme | HLMultiColorGeneration::kInkSplitting);
    EXPECT_EQ(generation.GetMode(), 3);
    EXPECT_TRUE(generation.IsInkSplitting());
    EXPECT_EQ(generation.GetStartLimit(), -1.0);
    generation.SetStartLimit(30);
    generation.SetPreserveLimit(70);
    for (int32_t s = 0; s < 3; ++s) {
        EXPECT_EQ(generation.GetSectorStartLimit(s), 30);
        EXPECT_EQ(generation.GetSectorPreserveLimit(s), 70);
        EXPECT_EQ(generation.GetSectorInk(s), -1);
    }
    EXPECT_EQ(generation.GetSrcType(), HLColorTypes::kCMY);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMY);
    generation.SetChannelInk(0, 5);
    EXPECT_EQ(generation.GetSectorInk(0), 5);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypeForChannels(6));
    EXPECT_EQ(Raised([&] { generation.SetChannelInk(3, 4); }).GetCode(), IndexError);

    EXPECT_STREQ(HLMultiColorGeneration::GetModeName(4), "Substitute");
    EXPECT_EQ(HLMultiColorGeneration::GetModeName(8), nullptr);
    EXPECT_EQ(HLMultiColorGeneration().GetMode(), HLMultiColorGeneration::kStandard);
}

TEST(HLMultiColorGeneration, CustomModeTakesTheReferenceTypes)
{
    HLObjectPtr<HLTestTypedTrafo> printer(new HLTestTypedTrafo(HLColorTypeForInks(6), HLColorTypes::kLab), true);

    // "Custom" takes its types from the reference transform and has nothing to calculate.
    HLMultiColorGeneration custom(HLMultiColorGeneration::kCustom);
    EXPECT_EQ(Raised([&] { custom.GetSrcType(); }).GetCode(), PtrInvalid);
    EXPECT_EQ(Raised([&] { custom.DoTrafo(HLVector(3, HLColorTypes::kCMY, 10, 20, 30)); }).GetCode(), PtrInvalid);
    HLObjectPtr<HLTestTypedTrafo> link(new HLTestTypedTrafo(HLColorTypes::kCMYK, HLColorTypeForInks(6)), true);
    custom.SetRefTrafo(link.GetPtr(), false);
    EXPECT_NO_THROW(custom.Calculate(printer.GetPtr()));
    EXPECT_EQ(custom.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(custom.GetDstType(HLColorTypes::kCMYK), HLColorTypeForInks(6));
    EXPECT_EQ(custom.GetDstDim(4), 6);
}

TEST(HLMultiColorGeneration, SectorRulesOnARedOverprint)
{
    using HLColorTypes::kCMY;
    struct Case {
        int32_t mode;
        double c, m, y, k, ink;
    } cases[] = {{HLMultiColorGeneration::kStandard, 0, 48.99, 65.18, 0, 91.93},
                 {HLMultiColorGeneration::kExtreme, 0, 51.43, 68.57, 0, 100},
                 {HLMultiColorGeneration::kSubstitute, 0, 0, 18.45, 0, 99.94},
                 {HLMultiColorGeneration::kNone, 0, 80, 90, 0, 0}};
    for (const Case& c : cases) {
        HLMultiColorGeneration generation(c.mode);
        generation.SetChannelInk(0, 4);
        const HLVector out = generation.DoTrafo(HLVector(3, kCMY, 0, 80, 90));
        EXPECT_EQ(out.GetColorType(), HLColorTypeForChannels(5));
        ASSERT_EQ(out.GetDim(), 5);
        const double expected[] = {c.c, c.m, c.y, c.k, c.ink};
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_NEAR(out.At(i), expected[i], 0.006) << c.mode << " " << i;
        // Equal primaries: no sector is strictly the smallest.
        const HLVector grey = generation.DoTrafo(HLVector(3, kCMY, 50, 50, 50));
        EXPECT_EQ(grey.At(4), 0);
        EXPECT_EQ(grey.At(1), 50);
    }
    for (int32_t mode : {HLMultiColorGeneration::kCIEBased, HLMultiColorGeneration::kPreserve}) {
        HLMultiColorGeneration generation(mode);
        generation.SetChannelInk(0, 4);
        ExpectError([&] { generation.DoTrafo(HLVector(3, kCMY, 0, 80, 90)); }, ArgErr, 630, "MCColorSeparation");
        // Colours that meet no inked sector pass.
        EXPECT_EQ(generation.DoTrafo(HLVector(3, kCMY, 80, 0, 90)).At(2), 90);
    }
}

TEST(HLMultiColorGeneration, NoAllocationPerColour)
{
    HLMultiColorGeneration generation(HLMultiColorGeneration::kStandard);
    generation.SetChannelInk(2, 7);
    const HLVector in(3, HLColorTypes::kCMY, 70, 60, 10);
    HLVector out = generation.DoTrafo(in);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i)
        out = generation.DoTrafo(in);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(out.At(7), 0);
}

TEST(HLMultiColorGeneration, CMYKPrinterGetsNoInk)
{
    HLMatrix cmyk, lab;
    ASSERT_TRUE(HLReadCMYKLabBlock(TestDataFolder() + "/PSO_Uncoated_ECI2002.txt", cmyk, lab));
    HLObjectPtr<HLTrafo> printer(HLMakeSampleTrafo(cmyk, lab, 0, 0, nullptr), true);
    ASSERT_NE(printer.GetPtr(), nullptr);
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    generation.Calculate(printer.GetPtr());
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(generation.GetSectorInk(s), -1);
    EXPECT_EQ(generation.GetBlackChannel(), 3);
    EXPECT_EQ(generation.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMYK);
    const HLVector out = generation.DoTrafo(HLVector(3, HLColorTypes::kCMY, 20, 70, 90));
    ASSERT_EQ(out.GetDim(), 4);
    const double expected[] = {20, 70, 90, 0};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(out.At(i), expected[i], 1e-6) << i;
    generation.Calculate(nullptr);
    EXPECT_EQ(generation.GetDstType(0), HLColorTypes::kCMY);
    EXPECT_EQ(generation.GetBlackChannel(), -1);
}
