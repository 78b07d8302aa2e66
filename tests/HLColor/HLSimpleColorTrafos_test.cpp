#include "HLColor/HLSimpleColorTrafos.h"

#include <gtest/gtest.h>

#include <vector>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

std::vector<int32_t> SimpleColorOrderOf(const HLColorOrderTrafo& t)
{
    std::vector<int32_t> order;
    for (int32_t i = 0; i < t.GetCount(); ++i)
        order.push_back(t.GetChannel(i));
    return order;
}

}  // namespace

TEST(HLSetColorTypeTrafo, RelabelsKeepingLeadingValues)
{
    HLSetColorTypeTrafo shrink(kCMYK, kRGB);
    ExpectColor(shrink.DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 40)), kRGB, {10, 20, 30});
    EXPECT_EQ(shrink.GetSrcDim(), 4);
    EXPECT_EQ(shrink.GetDstDim(7), 3);
    EXPECT_EQ(shrink.GetDstType(kLab), kRGB);
    HLSetColorTypeTrafo grow(kRGB, kCMYK);
    ExpectColor(grow.DoTrafo(HLVector(3, kRGB, 1, 2, 3)), kCMYK, {1, 2, 3, 0});
    HLSetColorTypeTrafo none(kRGB, 0);
    EXPECT_EQ(none.DoTrafo(HLVector(3, kRGB, 1, 2, 3)).GetDim(), 0);
    EXPECT_FALSE(none.CanConvertPixels8());
    EXPECT_TRUE(grow.CanConvertPixels16());
}

TEST(HLSetColorTypeTrafo, PixelCopyWalksEachChannelAndZeroesNewOnes)
{
    // Planar RGB (step 1 per channel) into interleaved CMYK with the fourth channel zeroed.
    const uint8_t planes[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    const uint8_t* in[3] = {planes, planes + 3, planes + 6};
    const int32_t inSteps[3] = {1, 1, 1};
    uint8_t pixels[12];
    std::fill(pixels, pixels + 12, 99);
    uint8_t* out[4] = {pixels, pixels + 1, pixels + 2, pixels + 3};
    const int32_t outSteps[4] = {4, 4, 4, 4};
    HLSetColorTypeTrafo t(kRGB, kCMYK);
    t.ConvertPixels8(3, in, out, inSteps, outSteps, nullptr);
    const uint8_t expected[12] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;

    // 16 bits, planar in and out.
    const uint16_t words[6] = {100, 200, 300, 400, 500, 600};
    const uint16_t* in16[3] = {words, words + 2, words + 4};
    const int32_t steps16[3] = {1, 1, 1};
    uint16_t result[4] = {};
    uint16_t* out16[2] = {result, result + 2};
    HLSetColorTypeTrafo gray(kRGB, kGray);
    gray.ConvertPixels16(2, in16, out16, steps16, steps16, nullptr);
    EXPECT_EQ(result[0], 100);
    EXPECT_EQ(result[1], 200);
}

TEST(HLColorRangeTrafo, MarksInsideOrOutsideTheTolerance)
{
    HLColorRangeTrafo t;
    t.SetReference(HLVector(3, kLab, 50, 0, 0));
    t.SetMarkColor(HLVector(3, kLab, 100, 0, 0));
    t.SetFlags(1);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 50, 0, 0)), kLab, {100, 0, 0});
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 50, 0, 0.01)), kLab, {50, 0, 0.01});
    t.SetFlags(0);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 50, 0, 0.01)), kLab, {100, 0, 0});

    t.SetTolerance(HLVector(1, 0, 2));
    EXPECT_TRUE(t.IsInRange(HLVector(3, kLab, 52, 0, 0)));
    EXPECT_FALSE(t.IsInRange(HLVector(3, kLab, 52.01, 0, 0)));

    // Channel 0 untested; flags 4 zeroes the tested channels of the result.
    t.SetTolerance(HLVector(3, 0, -1, 5, 5));
    t.SetMarkColor(HLVector(3, kLab, 70, 8, 9));
    t.SetFlags(4);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 10, 6, 0)), kLab, {70, 0, 0});
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 10, 4, -4)), kLab, {10, 0, 0});

    t.SetTolerance(HLVector(2, 0, 5, 5));
    EXPECT_EQ(Raised([&] { t.IsInRange(HLVector(3, kLab, 50, 0, 0)); }).GetCode(), IndexError);
}

TEST(HLColorRangeTrafo, ContrastMarkOpposesTheReference)
{
    HLColorRangeTrafo t;
    t.SetFlags(1);
    for (const auto& [lightness, level] : std::vector<std::pair<double, double>>{{20, 204}, {90, 51}}) {
        t.SetReference(HLVector(3, kLab, lightness, 0, 0));
        t.SetContrastMark(kLab);
        const HLVector expected = HLColorConvert(kLab, HLVector(3, kRGB, level, level, level));
        const HLVector mark = t.DoTrafo(HLVector(3, kLab, lightness, 0, 0));
        ExpectColor(mark, kLab, {expected.At(0), expected.At(1), expected.At(2)}, 1e-9);
    }
}

TEST(HLColorChannelTrafo, ViewsChannelsAlone)
{
    HLColorChannelTrafo t;
    t.SetChannel(0, false);
    ExpectColor(t.DoTrafo(HLVector(3, kLab, 80, 10, -20)), kLab, {50, 10, -20});

    t.Solo(3);
    t.SetMode(1);
    EXPECT_EQ(t.GetDstType(kCMYK), kGray);
    const HLVector expected = HLColorConvert(kCMYK, HLVector(1, kGray, 40));
    const HLVector out = t.DoTrafo(HLVector(4, kCMYK, 0, 0, 0, 40));
    ExpectColor(out, kCMYK, {expected.At(0), expected.At(1), expected.At(2), expected.At(3)}, 1e-9);
    t.SetMode(0);
    EXPECT_EQ(t.GetDstType(kCMYK), kCMYK);
    // CMYK white is 0: switched-off inks vanish.
    ExpectColor(t.DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 40)), kCMYK, {0, 0, 0, 40});

    t.Solo(1);
    ExpectColor(t.DoTrafo(HLVector(3, kLCh, 60, 30, 120)), kLCh, {70, 0, 120});
    t.Solo(2);
    ExpectColor(t.DoTrafo(HLVector(3, kLCh, 60, 30, 120)), kLCh, {50, 50, 120});
}

TEST(HLColorChannelTrafo, ToggleSoloCycles)
{
    HLColorChannelTrafo t;
    t.ToggleSolo(2);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(t.GetChannel(i), i == 2) << i;
    t.ToggleSolo(2);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(t.GetChannel(i), i != 2) << i;
    t.ToggleSolo(2);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_TRUE(t.GetChannel(i)) << i;
    t.Solo(20);
    EXPECT_FALSE(t.GetChannel(0));
}

TEST(HLClipColorTrafo, LimitsToTheTypeRange)
{
    HLClipColorTrafo t(0);
    ExpectColor(t.DoTrafo(HLVector(3, kRGB, -5, 300, 100)), kRGB, {0, 255, 100});
    EXPECT_EQ(Raised([&] { t.DoTrafo(HLVector(2, 0, 1, 2)); }).GetCode(), WrongDataType);
}

TEST(HLLevelsTrafo, PosterisesByMode)
{
    // GRAY is encoded over 0-100.
    ASSERT_EQ(HLMaxColorOfTypeEncoded(kGray, 1).At(0), 100);
    struct Case
    {
        int32_t mode;
        double in;
        double out;
    };
    for (const Case& c : std::vector<Case>{{0, 60, 50}, {1, 60, 50}, {2, 60, 50}, {0, 90, 100}, {1, 90, 100},
                                           {2, 90, 50}, {1, 100, 100}, {0, 20, 0}}) {
        HLLevelsTrafo t(3, c.mode);
        EXPECT_NEAR(t.DoTrafo(HLVector(1, kGray, c.in)).At(0), c.out, 1e-12) << c.mode << " " << c.in;
    }
    HLLevelsTrafo one(1, 2);
    EXPECT_EQ(one.DoTrafo(HLVector(1, kGray, 90)).At(0), 0);
    HLLevelsTrafo bad(3, 3);
    EXPECT_EQ(Raised([&] { bad.DoTrafo(HLVector(1, kGray, 60)); }).GetCode(), ArgErr);
    ExpectColor(bad.DoTrafo(HLVector(2, 0, 60, 70)), 0, {60, 70});
}

TEST(HLGrayTrafos, GreyIntoBlackAndBack)
{
    HLGray2AnyTrafo toCMYK(kCMYK);
    ExpectColor(toCMYK.DoTrafo(HLVector(1, kGray, 35)), kCMYK, {0, 0, 0, 35});
    EXPECT_STREQ(toCMYK.GetClassName(), "HLCIETrafo");
    HLAny2GrayTrafo fromCMYK(kCMYK);
    ExpectColor(fromCMYK.DoTrafo(HLVector(4, kCMYK, 10, 20, 30, 35)), kGray, {35});
    HLGray2AnyTrafo toRGB(kRGB);
    const HLVector rgb = toRGB.DoTrafo(HLVector(1, kGray, 50));
    const HLVector expected = HLColorConvert(kRGB, HLVector(1, kGray, 50));
    ExpectColor(rgb, kRGB, {expected.At(0), expected.At(1), expected.At(2)});
    HLAny2GrayTrafo fromRGB(kRGB);
    EXPECT_NEAR(fromRGB.DoTrafo(rgb).At(0), 50, 0.5);
}

TEST(HLColorOrderTrafo, SetCMYKOrderFillsFreePlaces)
{
    struct Case
    {
        int32_t c, m, y, k;
        std::vector<int32_t> order;
    };
    for (const Case& c : std::vector<Case>{{2, 0, 1, -1, {2, 0, 1}},
                                           {-1, -1, -1, -1, {}},
                                           {5, 0, 1, 2, {5, 0, 1, 2, 3, 4}},
                                           {0, 0, 1, 2, {0, 0, 1, 2}},
                                           {-3, 1, 0, -2, {2, 1, 0}}}) {
        HLColorOrderTrafo t;
        t.SetCMYKOrder(c.c, c.m, c.y, c.k);
        EXPECT_EQ(SimpleColorOrderOf(t), c.order) << c.c << " " << c.m << " " << c.y << " " << c.k;
    }
    HLColorOrderTrafo t;
    EXPECT_STREQ(t.GetClassName(), "HLTrafo");
    t.SetOrderFromTrafo(nullptr);
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(HLColorOrderTrafo, GathersAndScattersWithoutAllocating)
{
    // Channel 2 acts as cyan, 0 as magenta, 1 as yellow.
    HLColorOrderTrafo t;
    t.SetCMYKOrder(2, 0, 1, 3);
    const double values[5] = {10, 20, 30, 40, 50};
    const HLVector device(5, 0, values);
    t.Invert();
    const HLVector gathered = t.DoTrafo(device);
    ExpectColor(gathered, 0, {30, 10, 20, 40, 50});
    t.Invert();
    ExpectColor(t.DoTrafo(gathered), 0, {10, 20, 30, 40, 50});

    HLSetColorTypeTrafo relabel(kCMYK, kRGB);
    const HLVector cmyk(4, kCMYK, 1, 2, 3, 4);
    gAllocations = 0;
    gCountAllocations = true;
    for (int32_t i = 0; i < 100; ++i) {
        t.DoTrafo(cmyk);
        relabel.DoTrafo(cmyk);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
}

TEST(HLColorOrderTrafo, OrderFromDataFindsTheInks)
{
    // Device channels: 0 yellow, 1 cyan, 2 black, 3 magenta; measured Lab of the primaries.
    HLMatrix device(4, 5, kCMYK);
    HLMatrix measured(3, 5, kLab);
    const double lab[5][3] = {{95, 0, 0}, {89, -5, 93}, {55, -37, -50}, {16, 0, 0}, {48, 74, -3}};
    for (int32_t j = 0; j < 5; ++j) {
        for (int32_t i = 0; i < 4; ++i)
            device.GetRef(i, j) = j == i + 1 ? 100 : 0;
        for (int32_t i = 0; i < 3; ++i)
            measured.GetRef(i, j) = lab[j][i];
    }
    HLColorOrderTrafo t;
    t.SetOrderFromData(device, measured);
    EXPECT_EQ(SimpleColorOrderOf(t), (std::vector<int32_t>{1, 3, 0, 2}));
}
