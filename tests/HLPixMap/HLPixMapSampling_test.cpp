#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// 8-bit pixels whose sample c at (x, y) is (x + 3 y + 40 c) mod 256.
void SamplingPattern(HLPixMap& map, int32_t w, int32_t h, HLColorType type)
{
    map.Allocate(w, h, type, 1, 0, 0);
    uint8_t* p = map.GetAllDataWrite();
    const int32_t n = map.GetChannels();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < n; ++c)
                p[(int64_t(y) * w + x) * n + c] = uint8_t((x + 3 * y + 40 * c) & 0xFF);
    map.Unlock();
}

std::vector<uint8_t> SamplingBytes(HLPixMap& map)
{
    const uint8_t* p = map.GetAllData();
    std::vector<uint8_t> bytes(p, p + map.GetImageBytes());
    map.Unlock();
    return bytes;
}

TEST(HLPixMapShowChannels, ViewsZeroCopyAndShowChannels)
{
    // One pixel of each type with distinct channel values.
    struct Case {
        HLColorType type;
        int32_t code;
        std::vector<uint8_t> expected;
    } cases[] = {
        {kRGB, 201, {40, 40, 40}},
        {kRGB, 100, {0, 0, 0}},
        {kRGB, 101, {0, 40, 0}},
        {kCMYK, 201, {0, 0, 0, 40}},
        {kCMYK, 101, {0, 40, 0, 0}},
        {kCMYK, 302, {0, 40, 0, 120}},
        {kCMYK, 1, {0, 40, 80, 120}},
        {kCMYK, 999, {0, 40, 80, 120}},
        {HLColorTypeForInks(6), 2, {0, 40, 80, 120, 0, 0}},
        {HLColorTypeForInks(6), 3, {0, 40, 80, 0, 0, 0}},
        {HLColorTypeForInks(6), 305, {0, 40, 80, 120, 160, 0}},
    };
    for (const Case& c : cases) {
        HLPixMap map;
        SamplingPattern(map, 1, 1, c.type);
        HLPixMapShowChannels(map, c.code);
        EXPECT_EQ(SamplingBytes(map), c.expected) << c.code;
    }
    // 16-bit samples move whole.
    HLPixMap wide;
    wide.Allocate(1, 1, kRGB, 2, 0, 0);
    uint16_t* p = reinterpret_cast<uint16_t*>(wide.GetAllDataWrite());
    p[0] = 0x1234;
    p[1] = 0xABCD;
    p[2] = 0x0102;
    wide.Unlock();
    HLPixMapShowChannels(wide, 201);
    p = reinterpret_cast<uint16_t*>(wide.GetAllDataReadWrite());
    EXPECT_EQ(p[0], 0xABCD);
    EXPECT_EQ(p[2], 0xABCD);
    wide.Unlock();
}

TEST(HLPixMapSamplePatch, FiltersAverageWeighOrPick)
{
    HLPixMap map;
    SamplingPattern(map, 8, 6, kRGB);
    auto at = [&](int32_t x, int32_t y) { return map.GetPixel(x, y); };
    // Filter 1 at (0, 0): the mean of the 3 x 3 around (1, 1), which is the pixel (1, 1) of a
    // linear ramp; filter 2 weighs to 1 in all, so on a ramp it gives the centre too.
    for (int32_t filter : {1, 2}) {
        HLVector v = HLPixMapSamplePatch(map, 0, 0, filter, 0);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(v.Get(c), at(1, 1).Get(c), 1e-9) << filter;
    }
    // Filter 2 weights, on a map with one bright pixel at a corner, an edge and the centre.
    for (auto [px, py, weight] : {std::tuple{1, 1, 0.2}, std::tuple{2, 1, 0.12}, std::tuple{2, 2, 0.08}}) {
        HLPixMap spot;
        spot.Allocate(4, 4, kGray, 1, 0, 0);
        spot.SetPixel(px, py, spot.GetPixel(px, py) + HLVector(1, kGray, 100.0));
        const double one = spot.GetPixel(px, py).Get(0);
        EXPECT_NEAR(HLPixMapSamplePatch(spot, 1, 1, 2, 0).Get(0), weight * one, 1e-9);
    }
    // Filters 3 and 4: the darkest pixel on the diagonals; the ramp is darkest up and left.
    for (int32_t filter : {3, 4}) {
        HLVector v = HLPixMapSamplePatch(map, 4, 3, filter, 2);
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_DOUBLE_EQ(v.Get(c), at(2, 1).Get(c));
    }
    // Filter 5: the (2r + 1)^2 mean, again the centre of a ramp.
    HLVector mean = HLPixMapSamplePatch(map, 4, 3, 5, 1);
    EXPECT_NEAR(mean.Get(1), at(4, 3).Get(1), 1e-9);
    EXPECT_DOUBLE_EQ(HLPixMapSamplePatch(map, 5, 2, 0, 0).Get(2), at(5, 2).Get(2));
    HLError error = Raised([&] { HLPixMapSamplePatch(map, 1, 1, 6, 0); });
    EXPECT_EQ(error.GetCode(), ArgErr);
    EXPECT_EQ(error.GetLine(), 591);
    EXPECT_EQ(Raised([&] { HLPixMapSamplePatch(map, 8, 0, 5, 0); }).GetCode(), IndexError);
}

TEST(HLPixMapSampleChart, GridSizeFiltersAndCorners)
{
    HLPixMap map;
    SamplingPattern(map, 100, 50, kRGB);
    HLMatrix samples;
    HLDataBase info;
    HLPixMapSampleChart(samples, map, 0, &info, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(samples.GetWidth(), 33 * 16);
    EXPECT_EQ(samples.GetHeight(), 3);
    EXPECT_EQ(info.GetInt("Width", 0), 33);
    EXPECT_EQ(info.GetInt("Height", 0), 16);
    EXPECT_EQ(info.GetInt("LGOROWLENGTH", 0), 16);
    // Sample k x b + i is patch i of column k: column 1, row 2 of a 4 x 5 grid lies at
    // x = 100 x 3 / 8, y = 50 x 5 / 10.
    HLPixMapSampleChart(samples, map, 0, nullptr, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1);
    ASSERT_EQ(samples.GetWidth(), 20);
    EXPECT_DOUBLE_EQ(samples.Get(0, 1 * 5 + 2), map.GetPixel(37, 25).Get(0));
    // One grid size follows from the other.
    HLPixMapSampleChart(samples, map, 0, &info, 10, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(info.GetInt("Height", 0), 5);

    // Filter 4 on patches about 6 pixels wide samples like filter 3 with radius 2, about 4 pixels
    // wide like filter 0.
    HLMatrix four;
    HLMatrix expected;
    HLPixMapSampleChart(four, map, 4, nullptr, 16, 8, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int32_t k = 0; k < 16 * 8; k += 17) {
        const int32_t col = k / 8;
        const int32_t row = k % 8;
        const int32_t x = int32_t((int64_t(100) * (2 * col + 1) / 32));
        const int32_t y = int32_t((int64_t(50) * (2 * row + 1) / 16));
        EXPECT_DOUBLE_EQ(four.Get(0, k), HLPixMapSamplePatch(map, x, y, 3, 2).Get(0)) << k;
    }
    HLPixMapSampleChart(four, map, 4, nullptr, 25, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    HLPixMapSampleChart(expected, map, 0, nullptr, 25, 12, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int32_t k = 0; k < 25 * 12; ++k)
        ASSERT_DOUBLE_EQ(four.Get(0, k), expected.Get(0, k)) << k;

    HLPixMap empty;
    HLPixMapSampleChart(samples, empty, 0, nullptr, 3, 3, -1, -1, -1, -1, -1, -1, -1, -1);
    EXPECT_EQ(samples.GetWidth(), 0);
}

}  // namespace
