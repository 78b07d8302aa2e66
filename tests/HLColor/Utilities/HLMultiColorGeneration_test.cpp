#include "HLColor/Utilities/HLMultiColorGeneration.h"

#include <gtest/gtest.h>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLTestSupport.h"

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

TEST(HLMultiColorGeneration, CalculationAndConversionAreNotAvailableYet)
{
    HLObjectPtr<HLTestTypedTrafo> printer(new HLTestTypedTrafo(HLColorTypeForInks(6), HLColorTypes::kLab), true);
    HLMultiColorGeneration generation(HLMultiColorGeneration::kSubstitute);
    EXPECT_EQ(Raised([&] { generation.Calculate(printer.GetPtr()); }).GetCode(), UndefProc);
    EXPECT_EQ(Raised([&] { generation.DoTrafo(HLVector(3, HLColorTypes::kCMY)); }).GetCode(), UndefProc);

    // "Custom" takes its types from the reference transform and has nothing to calculate.
    HLMultiColorGeneration custom(HLMultiColorGeneration::kCustom);
    EXPECT_EQ(Raised([&] { custom.GetSrcType(); }).GetCode(), PtrInvalid);
    HLObjectPtr<HLTestTypedTrafo> link(new HLTestTypedTrafo(HLColorTypes::kCMYK, HLColorTypeForInks(6)), true);
    custom.SetRefTrafo(link.GetPtr(), false);
    EXPECT_NO_THROW(custom.Calculate(printer.GetPtr()));
    EXPECT_EQ(custom.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(custom.GetDstType(HLColorTypes::kCMYK), HLColorTypeForInks(6));
    EXPECT_EQ(custom.GetDstDim(4), 6);
}
