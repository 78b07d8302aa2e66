#include "HLColor/Utilities/HLChangeInkColorSpaceTrafo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLAllocationCount.h"
#include "HLTestSupport.h"

namespace HLChangeInkColorSpaceTrafoTest {

HLChannelNames Numbered(int32_t n)
{
    HLChannelNames names;
    for (int32_t i = 0; i < n; ++i)
        names.Append(HLString(("Ink" + std::to_string(i)).c_str()));
    return names;
}

// One 8- or 16-bit pixel through the planes of the transform.
template <typename P>
std::vector<P> ConvertOne(HLChangeInkColorSpaceTrafo& t, const std::vector<P>& src)
{
    const int32_t n = t.GetSrcDim(), m = t.GetDstDim(0);
    std::vector<P> dst(m, 7);
    std::vector<const P*> in(n);
    std::vector<P*> out(m);
    std::vector<int32_t> inSteps(n, 1), outSteps(m, 1);
    for (int32_t c = 0; c < n; ++c)
        in[c] = &src[c];
    for (int32_t c = 0; c < m; ++c)
        out[c] = &dst[c];
    if constexpr (sizeof(P) == 1)
        t.ConvertPixels8(1, in.data(), out.data(), inSteps.data(), outSteps.data(), nullptr);
    else
        t.ConvertPixels16(1, in.data(), out.data(), inSteps.data(), outSteps.data(), nullptr);
    return dst;
}

}  // namespace HLChangeInkColorSpaceTrafoTest

using namespace HLChangeInkColorSpaceTrafoTest;

TEST(HLChangeInkColorSpaceTrafo, MapsChannelsByNameWithTypes)
{
    HLChangeInkColorSpaceTrafo t(HLGetCMYKChannelNames(), HLChannelNames("Black", "Cyan"), false);
    EXPECT_EQ(t.GetSrcDim(), 4);
    EXPECT_EQ(t.GetDstDim(3), 2);
    EXPECT_EQ(t.GetSrcType(), HLColorTypes::kCMYK);
    EXPECT_EQ(t.GetDstType(0), HLMakeColorTypeCode('2', 'C', 'L', 'R'));
    const HLVector out = t.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 10, 20, 30, 40));
    ASSERT_EQ(out.GetDim(), 2);
    EXPECT_EQ(out.At(0), 40);
    EXPECT_EQ(out.At(1), 10);
    EXPECT_EQ(out.GetColorType(), t.GetDstType(0));
    EXPECT_TRUE(t.CanConvertPixels8());
    EXPECT_TRUE(t.CanConvertPixels16());
    EXPECT_EQ(ConvertOne<uint8_t>(t, {1, 2, 3, 4}), (std::vector<uint8_t>{4, 1}));
    EXPECT_EQ(ConvertOne<uint16_t>(t, {1000, 2, 3, 4000}), (std::vector<uint16_t>{4000, 1000}));
}

TEST(HLChangeInkColorSpaceTrafo, FillsMissingChannelsByExactRGBName)
{
    // "RGB_R" gets full intensity, any other missing name no ink; the lower-case spelling finds a
    // source channel but is filled as an ink when there is none.
    HLChangeInkColorSpaceTrafo missing(HLGetCMYKChannelNames(), HLChannelNames("RGB_R", "Orange", "rgb_r"), false);
    const HLVector v = missing.DoTrafo(HLVector(4, HLColorTypes::kCMYK, 10, 20, 30, 40));
    EXPECT_EQ(v.At(0), 255);
    EXPECT_EQ(v.At(1), 0);
    EXPECT_EQ(v.At(2), 0);
    EXPECT_EQ(ConvertOne<uint8_t>(missing, {9, 9, 9, 9}), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(ConvertOne<uint16_t>(missing, {9, 9, 9, 9}), (std::vector<uint16_t>{65535, 0, 0}));

    HLChangeInkColorSpaceTrafo found(HLGetRGBChannelNames(), HLChannelNames("rgb_r", "RGB B"), false);
    EXPECT_EQ(found.GetSourceOf(0), 0);
    EXPECT_EQ(found.GetSourceOf(1), 2);
    const HLVector w = found.DoTrafo(HLVector(3, HLColorTypes::kRGB, 11, 22, 33));
    EXPECT_EQ(w.At(0), 11);
    EXPECT_EQ(w.At(1), 33);
}

TEST(HLChangeInkColorSpaceTrafo, RepeatedSourceNamesFollowSearchDirection)
{
    const HLChannelNames spots("Spot", "Spot");
    HLChangeInkColorSpaceTrafo fromEnd(spots, HLChannelNames("Spot"), true);
    HLChangeInkColorSpaceTrafo fromStart(spots, HLChannelNames("Spot"), false);
    const HLVector in(2, 0, 5.0, 6.0);
    EXPECT_EQ(fromEnd.DoTrafo(in).At(0), 6);
    EXPECT_EQ(fromStart.DoTrafo(in).At(0), 5);
}

TEST(HLChangeInkColorSpaceTrafo, SwapsPlanesInPlaceWithSteps)
{
    // Interleaved CMYK pixels with a step of 4 swap cyan and black in the same buffer: every
    // pixel is gathered before any of its samples is written.
    HLChangeInkColorSpaceTrafo t(HLGetCMYKChannelNames(), HLChannelNames("Black", "Magenta", "Yellow", "Cyan"),
                                 false);
    uint16_t buffer[12] = {1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400};
    const uint16_t* in[4] = {buffer, buffer + 1, buffer + 2, buffer + 3};
    uint16_t* out[4] = {buffer, buffer + 1, buffer + 2, buffer + 3};
    const int32_t steps[4] = {4, 4, 4, 4};
    t.ConvertPixels16(3, in, out, steps, steps, nullptr);
    const uint16_t expected[12] = {4, 2, 3, 1, 40, 20, 30, 10, 400, 200, 300, 100};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(buffer[i], expected[i]) << i;
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t* in8[4] = {bytes, bytes + 1, bytes + 2, bytes + 3};
    uint8_t* out8[4] = {bytes, bytes + 1, bytes + 2, bytes + 3};
    t.ConvertPixels8(2, in8, out8, steps, steps, nullptr);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[3], 1);
    EXPECT_EQ(bytes[4], 8);
    EXPECT_EQ(bytes[7], 5);
    // No pixel and no heap request per pixel.
    gAllocations = 0;
    gCountAllocations = true;
    t.ConvertPixels8(2, in8, out8, steps, steps, nullptr);
    t.ConvertPixels16(0, in, out, steps, steps, nullptr);
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(bytes[0], 1);
}

TEST(HLChangeInkColorSpaceTrafo, RefusesChannelCountsBeyondThePixelBuffer)
{
    struct Case
    {
        int32_t src, dst;
        bool eightBit;
        bool fails;
        int32_t line;
    };
    const Case cases[] = {{63, 2, true, false, 0},    {64, 2, true, true, 3883},  {127, 2, false, false, 0},
                          {128, 2, false, true, 3926}, {4, 65, true, true, 3883}, {4, 65, false, true, 3926},
                          {4, 64, true, false, 0}};
    for (const Case& c : cases) {
        HLChangeInkColorSpaceTrafo t(Numbered(c.src), Numbered(c.dst), false);
        std::vector<uint16_t> src(c.src, 9);
        const auto run = [&] {
            if (c.eightBit)
                ConvertOne<uint8_t>(t, std::vector<uint8_t>(c.src, 9));
            else
                ConvertOne<uint16_t>(t, src);
        };
        if (c.fails) {
            ExpectError(run, BufferTooSmall, c.line);
        } else {
            EXPECT_NO_THROW(run()) << c.src << " " << c.dst;
        }
    }
}
