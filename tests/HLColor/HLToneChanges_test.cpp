#include "HLColor/HLToneChanges.h"

#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

TEST(HLToneChanges, CombineAndSplit)
{
    struct Case
    {
        double a, b, expected;
    };
    // Same signs combine multiplicatively, mixed signs offset; beyond 100 both are scaled first.
    const Case cases[] = {{10, 10, 19},       {-10, -10, -19}, {10, -10, 0},   {20, -10, 100.0 / 9},
                          {-10, 20, 100.0 / 9}, {150, 50, 150}, {-20, 10, -10}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(HLCombinePercentChange(c.a, c.b), c.expected, 1e-9) << c.a << " " << c.b;

    double b = 0, c = 0;
    HLSplitPercentChange(19, 1, 1, b, c);
    EXPECT_NEAR(b, 10, 1e-9);
    EXPECT_NEAR(c, 10, 1e-9);
    // Unequal weights split unequally and still combine to the total.
    HLSplitPercentChange(50, 0.7, 0.3, b, c);
    EXPECT_NEAR(b / c, 0.7 / 0.3, 1e-9);
    EXPECT_NEAR(HLCombinePercentChange(b, c), 50, 1e-9);
    // No real split: both parts 0.
    HLSplitPercentChange(400, 1, 1, b, c);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
}

TEST(HLFindChannelRamp, OrderedRampsWithThePaper)
{
    using HLColorTypes::kCMY;
    const double values[][3] = {{50, 0, 0}, {0, 0, 0}, {20, 0.005, 0}, {50, 0, 0}, {0, 30, 0}, {20, 1, 0}, {100, 0, 0}};
    HLMatrix data(3, 7, kCMY);
    for (int32_t j = 0; j < 7; ++j)
        data.SetCol(j, HLVector(3, kCMY, values[j][0], values[j][1], values[j][2]));
    const HLArray<int32_t> all = HLFindChannelRamp(data, 0, false);
    const int32_t expectAll[] = {1, 2, 0, 3, 6};
    ASSERT_EQ(all.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(all[i], expectAll[i]) << i;
    const HLArray<int32_t> unique = HLFindChannelRamp(data, 0, true);
    const int32_t expectUnique[] = {1, 2, 0, 6};
    ASSERT_EQ(unique.GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(unique[i], expectUnique[i]) << i;
    // The paper belongs to every ramp.
    const HLArray<int32_t> magenta = HLFindChannelRamp(data, 1, true);
    ASSERT_EQ(magenta.GetCount(), 2);
    EXPECT_EQ(magenta[0], 1);
    EXPECT_EQ(magenta[1], 4);
    const HLArray<int32_t> yellow = HLFindChannelRamp(data, 2, false);
    ASSERT_EQ(yellow.GetCount(), 1);
    EXPECT_EQ(yellow[0], 1);
    EXPECT_EQ(HLFindChannelRamp(data, 3, false).GetCount(), 0);
}

TEST(HLToneChanges, CombinePercentChangesWorksChannelByChannelAndRGBAsCMY)
{
    // Red over green in RGB: as CMY (0, 100, 100) over (100, 0, 100), which is black.
    const HLVector black = HLCombinePercentChanges(HLVector(3, HLColorTypes::kRGB, 255, 0, 0),
                                                   HLVector(3, HLColorTypes::kRGB, 0, 255, 0));
    EXPECT_EQ(black.GetColorType(), HLColorTypes::kRGB);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(black.At(i), 0, 1e-9) << i;
    // CMYK stays CMYK; the second colour is converted to the first one's type.
    const HLVector cmyk = HLCombinePercentChanges(HLVector(4, HLColorTypes::kCMYK, 10, 50, 0, -10),
                                                  HLVector(4, HLColorTypes::kCMYK, 10, 50, 30, -10));
    EXPECT_EQ(cmyk.GetColorType(), HLColorTypes::kCMYK);
    const double expected[4] = {19, 75, 30, -19};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(cmyk.At(i), expected[i], 1e-9) << i;
    const HLVector overCMY = HLCombinePercentChanges(HLVector(3, HLColorTypes::kCMY, 20, 0, 0),
                                                     HLVector(3, HLColorTypes::kRGB, 255, 127.5, 255));
    EXPECT_EQ(overCMY.GetColorType(), HLColorTypes::kCMY);
    EXPECT_NEAR(overCMY.At(0), 20, 1e-6);
    EXPECT_NEAR(overCMY.At(1), 50, 1e-6);
    EXPECT_NEAR(overCMY.At(2), 0, 1e-6);
}

TEST(HLPatchesOnSegment, FindsPatchesWithinTheSegment)
{
    HLMatrix data(4, 4, HLColorTypes::kCMYK);
    data.Fill(0);
    const double c[4] = {0, 50, 100, 50};
    for (int32_t j = 0; j < 4; ++j)
        data.GetRef(0, j) = c[j];
    data.GetRef(1, 3) = 0.02;
    const HLVector from(4, HLColorTypes::kCMYK, 1, 0, 0, 0), to(4, HLColorTypes::kCMYK, 100, 0, 0, 0);
    const HLArray<int32_t> on = HLPatchesOnSegment(data, from, to);
    ASSERT_EQ(on.GetCount(), 2);
    EXPECT_EQ(on[0], 1);
    EXPECT_EQ(on[1], 2);
    // Within 0.01 of the segment still counts; the reversed segment finds the same patches.
    data.GetRef(1, 3) = 0.009;
    EXPECT_EQ(HLPatchesOnSegment(data, to, from).GetCount(), 3);
    EXPECT_EQ(HLPatchesOnSegment(data, from, from).GetCount(), 0);
    EXPECT_EQ(Raised([&] { HLPatchesOnSegment(data, HLVector(3, 0), HLVector(3, 0, 1.0)); }).GetCode(), DimMismatch);
}
