#include <gtest/gtest.h>

#include "../../HLTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/Utilities/HLColorTools.h"
#include "HLColor/Utilities/HLToneChanges.h"

namespace {

using HLColorTypes::kCMY;
using HLColorTypes::kCMYK;
using HLColorTypes::kLab;

HLMatrix Columns(int32_t height, HLColorType type, std::initializer_list<HLVector> columns)
{
    HLMatrix m(height, static_cast<int32_t>(columns.size()), type);
    int32_t j = 0;
    for (const HLVector& v : columns)
        m.SetCol(j++, v);
    return m;
}

}  // namespace

TEST(HLIdentifyCMYKColors, ReferenceInksAndNeutrals)
{
    int32_t c, m, y, k;
    HLIdentifyCMYKColors(HLMatrix(3, 0, kLab), c, m, y, k);
    EXPECT_EQ(c + m + y + k, -4);
    HLIdentifyCMYKColors(Columns(3, kLab, {HLVector(3, kLab, 20, 1, -1)}), c, m, y, k);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(y, -1);
    // Inks printed K, C, M, Y.
    const HLMatrix inks = Columns(3, kLab, {HLVector(3, kLab, 18, 0, 1), HLVector(3, kLab, 55, -37, -50),
                                            HLVector(3, kLab, 48, 74, -3), HLVector(3, kLab, 89, -5, 93)});
    HLIdentifyCMYKColors(inks, c, m, y, k);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(k, 0);
    // Pale primaries (chroma at most 15) are not inks.
    HLIdentifyCMYKColors(Columns(3, kLab, {HLVector(3, kLab, 80, -10, -10), HLVector(3, kLab, 80, 10, 5),
                                           HLVector(3, kLab, 85, -3, 12)}),
                         c, m, y, k);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(y, -1);
}

TEST(HLIdentifyInkChannels, FromThePrimaryPatches)
{
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 0, 0, 0),
                                               HLVector(4, kCMYK, 0, 100, 0, 0), HLVector(4, kCMYK, 0, 0, 100, 0),
                                               HLVector(4, kCMYK, 0, 0, 0, 100)});
    // Channel 0 prints magenta and channel 1 cyan.
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, 48, 74, -3),
                                           HLVector(3, kLab, 55, -37, -50), HLVector(3, kLab, 89, -5, 93),
                                           HLVector(3, kLab, 18, 0, 1)});
    int32_t c, m, y, k;
    HLIdentifyInkChannels(device, lab, c, m, y, k);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(k, 3);
}

TEST(HLReduceToColorType, KeepsWhatTheSmallerTypeExpresses)
{
    HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 10, 20, 30, 0), HLVector(4, kCMYK, 10, 20, 30, 0.005),
                                         HLVector(4, kCMYK, 10, 20, 30, 0.02), HLVector(4, kCMYK, 0, 0, 0, 50)});
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 1), HLVector(3, kLab, 2), HLVector(3, kLab, 3),
                                     HLVector(3, kLab, 4)});
    HLMatrix d(device), m(lab);
    HLReduceToColorType(d, m, kCMY);
    EXPECT_EQ(d.GetColorType(), kCMY);
    ASSERT_EQ(d.GetWidth(), 2);
    EXPECT_EQ(d.GetHeight(), 3);
    EXPECT_EQ(m.Get(0, 1), 2);
    d = device;
    m = lab;
    HLReduceToColorType(d, m, HLColorTypes::kGray);
    ASSERT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(d.Get(0, 0), 50);
    EXPECT_EQ(m.Get(0, 0), 4);
    ExpectError([&] { HLReduceToColorType(d, m, kCMYK); }, ArgErr, 200);
}

TEST(HLRemoveChannels, DropsChannelsAndTheirPatches)
{
    HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 10, 20, 30, 0), HLVector(4, kCMYK, 10, 20, 30, 40)});
    HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 1), HLVector(3, kLab, 2)});
    HLRemoveChannels(device, lab, HLVector(4, 0, 0, 0, 0, 1));
    EXPECT_EQ(device.GetColorType(), kCMY);
    ASSERT_EQ(device.GetWidth(), 1);
    EXPECT_EQ(device.Get(2, 0), 30);
    EXPECT_EQ(lab.GetWidth(), 1);
    EXPECT_EQ(lab.Get(0, 0), 1);
}

TEST(HLColorSetStatistics, PatchKindsAndHistogram)
{
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 40, 0, 0, 0),
                                               HLVector(4, kCMYK, 40, 30, 20, 10), HLVector(4, kCMYK, 100, 25, 5, 5)});
    int32_t single, border, inner;
    HLCountPatchKinds(device, single, border, inner);
    EXPECT_EQ(single, 1);
    EXPECT_EQ(border, 3);
    EXPECT_EQ(inner, 1);
    const HLMatrix histogram = HLChannelHistogram(device, 4);
    EXPECT_EQ(histogram.Get(0, 3), 1);  // 100
    EXPECT_EQ(histogram.Get(1, 1), 2);  // 25 and 30
    EXPECT_EQ(histogram.Get(0, 0), 1);
    EXPECT_EQ(histogram.Get(0, 1), 2);  // 40 twice
}

TEST(HLHueSector, SectorOppositeEachPrimary)
{
    const HLVector c(3, kLab, 55, -37, -50), m(3, kLab, 48, 74, -3), y(3, kLab, 89, -5, 93);
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 50, 60, 60)), 0);   // red: between m and y
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 50, -50, 40)), 1);  // green: between c and y
    EXPECT_EQ(HLHueSector(c, m, y, HLVector(3, kLab, 30, 20, -60)), 2);  // blue: between c and m
}

TEST(HLGetBlackAndWhitePoint, DarkestOfTheBlackCandidatesAndThePaper)
{
    const HLMatrix device = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 100, 100, 100),
                                               HLVector(4, kCMYK, 0, 0, 0, 100), HLVector(4, kCMYK, 100, 100, 100, 0),
                                               HLVector(4, kCMYK, 50, 50, 50, 50)});
    struct Case
    {
        double fourColor[3], blackOnly[3], threeColor[3];
        int32_t expected;  // column of the black
    };
    // L* + C*/2 decides: 25 + 14.1/2 = 32.1 against 15 for the black ink alone; a tinted black
    // ink (20 + 25) loses to the four-colour black; a three-colour black beats both.
    const Case cases[] = {
        {{25, 10, 10}, {15, 0, 0}, {40, 0, 0}, 2},
        {{25, 0, 0}, {20, 15, 20}, {40, 0, 0}, 1},
        {{25, 0, 0}, {20, 0, 0}, {12, 0, 0}, 3},
        {{20, 0, 0}, {20, 0, 0}, {20, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        const HLMatrix lab = Columns(
            3, kLab,
            {HLVector(3, kLab, 95, 0, -2), HLVector(3, kLab, c.fourColor[0], c.fourColor[1], c.fourColor[2]),
             HLVector(3, kLab, c.blackOnly[0], c.blackOnly[1], c.blackOnly[2]),
             HLVector(3, kLab, c.threeColor[0], c.threeColor[1], c.threeColor[2]), HLVector(3, kLab, 5, 0, 0)});
        HLVector black, white;
        HLGetBlackAndWhitePoint(device, lab, black, white);
        EXPECT_EQ(black, lab.GetCol(c.expected)) << c.expected;
        // The paper is the patch without ink, not the lightest measurement.
        EXPECT_EQ(white, lab.GetCol(0));
    }
    // Three channels: only the full black counts, even where another patch is darker.
    const HLMatrix cmy = Columns(3, kCMY, {HLVector(3, kCMY, 0, 0, 0), HLVector(3, kCMY, 100, 100, 100),
                                           HLVector(3, kCMY, 0, 0, 100)});
    const HLMatrix cmyLab = Columns(3, kLab, {HLVector(3, kLab, 90, 0, 0), HLVector(3, kLab, 30, 0, 0),
                                              HLVector(3, kLab, 10, 0, 0)});
    HLVector black, white;
    HLGetBlackAndWhitePoint(cmy, cmyLab, black, white);
    EXPECT_EQ(black, cmyLab.GetCol(1));
    EXPECT_EQ(white, cmyLab.GetCol(0));
}

TEST(HLGetBlackAndWhitePoint, OnePatchOrNoneUsesTheMeasurements)
{
    const HLMatrix one = Columns(4, kCMYK, {HLVector(4, kCMYK, 100, 100, 100, 100)});
    const HLMatrix lab = Columns(3, kLab, {HLVector(3, kLab, 20, 0, 0)});
    HLVector black, white;
    HLGetBlackAndWhitePoint(one, lab, black, white);
    EXPECT_EQ(black, lab.GetCol(0));
    EXPECT_EQ(white, lab.GetCol(0));
    // Device values without measurements to go with them are refused, not read past.
    const HLMatrix two = Columns(4, kCMYK, {HLVector(4, kCMYK, 0, 0, 0, 0), HLVector(4, kCMYK, 100, 100, 100, 100)});
    EXPECT_EQ(Raised([&] { HLGetBlackAndWhitePoint(two, lab, black, white); }).GetCode(), DimMismatch);
    EXPECT_EQ(
        Raised([&] { HLGetBlackAndWhitePoint(HLMatrix(4, 0, kCMYK), HLMatrix(3, 0, kLab), black, white); }).GetCode(),
        DimMismatch);
}
