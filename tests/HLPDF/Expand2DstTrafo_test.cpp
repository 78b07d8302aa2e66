/*
 * Checks which source channel an Expand2DstTrafo sends to which output. Channels are matched by
 * name: the constructor takes the source names, those passed through, those kept from the wrapped
 * transform's result, and the wrapped transform's own input and output names. The wrapped
 * transforms used here divide by a chosen number, so converted channels differ from ones that went
 * past, and with a divisor of 1 only the routing shows. Several cases send the same numbers
 * through DoTrafo and the 8- and 16-bit image calls, as both paths must route alike.
 */
#include "HLPDF/Expand2DstTrafo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLMath/HLAllocationCount.h"
#include "HLPDF/PDFTestTrafos.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
constexpr HLColorType k5CLR = HLMakeColorTypeCode('5', 'C', 'L', 'R');

// Callers pass a freshly created transform and never release it, because the final true hands it
// over to the new object. Two name lists in the wrong order would still compile and only change
// the routing.
HLObjectPtr<Expand2DstTrafo> ExpandTestMake(const HLChannelNames& source, const HLChannelNames& passed,
                                            const HLChannelNames& kept, const HLChannelNames& trafoIn,
                                            const HLChannelNames& trafoOut, HLTrafo* trafo)
{
    return HLObjectPtr<Expand2DstTrafo>(new Expand2DstTrafo(source, passed, kept, trafoIn, trafoOut, trafo, true),
                                        true);
}

HLTrafo* ExpandTestDivide(int32_t inputs, int32_t outputs, HLColorType srcType, HLColorType dstType, int32_t divisor)
{
    return new PDFTestDivideTrafo(inputs, outputs, srcType, dstType, divisor);
}

// One interleaved row through the 8- or 16-bit image path.
template <typename T>
std::vector<T> ExpandTestPixels(HLTrafo* trafo, const std::vector<T>& in)
{
    // The channel count comes from the transform, so in must hold whole pixels; the integer
    // division drops a remainder. Ten samples at five channels make two pixels.
    const int32_t n = trafo->GetSrcDim();
    const int32_t count = static_cast<int32_t>(in.size()) / n;
    // The tests of this file expect 7 nowhere, so a sample left unwritten shows up in the
    // comparison.
    std::vector<T> out(static_cast<size_t>(count) * trafo->GetDstDim(n), 7);
    if constexpr (sizeof(T) == 1)
        trafo->ConvertImage8(count, 1, in.data(), out.data(), 0, 0, nullptr);
    else
        trafo->ConvertImage16(count, 1, in.data(), out.data(), 0, 0, nullptr);
    return out;
}

const HLChannelNames& ExpandTestCMYKSpot()
{
    static const HLChannelNames names("Cyan", "Magenta", "Yellow", "Black", "Spot");
    return names;
}

}  // namespace

TEST(Expand2DstTrafo, SpotPassesThroughBehindTheKeptInks)
{
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    // Kept channels come first and passed ones behind them: the four process inks arrive halved,
    // and the spot, source channel 4, follows as output 4 without going through the division.
    auto expand = ExpandTestMake(ExpandTestCMYKSpot(), HLChannelNames("Spot"), cmyk, cmyk, cmyk,
                                 ExpandTestDivide(4, 4, kCMYK, kCMYK, 2));
    EXPECT_STREQ(expand->GetClassName(), "Expand2DstTrafo");
    EXPECT_NE(expand->DynamicCast("HLTrafo"), nullptr);
    EXPECT_EQ(expand->GetSrcDim(), 5);
    EXPECT_EQ(expand->GetDstDim(5), 5);
    EXPECT_EQ(expand->GetDstType(0), k5CLR);

    const HLVector out = expand->DoTrafo(HLVector(5, k5CLR, std::vector<double>{10, 20, 30, 40, 77}.data()));
    EXPECT_EQ(out.GetColorType(), k5CLR);
    EXPECT_EQ(out.ToString(), HLVector(5, k5CLR, std::vector<double>{5, 10, 15, 20, 77}.data()).ToString());

    ASSERT_TRUE(expand->CanConvertPixels8());
    ASSERT_TRUE(expand->CanConvertPixels16());
    // Integer samples are divided with truncation, so 255 gives 127, 1 gives 0 and 5 gives 2,
    // while the spot samples 77 and 0 stay as they are.
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {10, 20, 30, 40, 77, 255, 1, 3, 5, 0}),
              (std::vector<uint8_t>{5, 10, 15, 20, 77, 127, 0, 1, 2, 0}));
    EXPECT_EQ(ExpandTestPixels<uint16_t>(expand.GetPtr(), {1000, 2000, 3000, 4000, 65535}),
              (std::vector<uint16_t>{500, 1000, 1500, 2000, 65535}));
}

TEST(Expand2DstTrafo, MissingInputsAreWhiteForRGBAndNoInkOtherwise)
{
    const HLChannelNames trafoIn("RGB_R", "RGB_G", "RGB_B", "Orange");
    // RGB_G and Orange have no source channel. The RGB gap is filled with full scale, 255 in
    // vectors and bytes and 65535 in 16-bit words, the ink gap with 0; the divisor 1 lets both
    // reach the output unchanged.
    auto expand = ExpandTestMake(HLChannelNames("RGB_R", "RGB_B"), HLChannelNames(), trafoIn, trafoIn, trafoIn,
                                 ExpandTestDivide(4, 4, 0, 0, 1));
    const HLVector out = expand->DoTrafo(HLVector(2, 0, 12.0, 34.0));
    EXPECT_EQ(out.ToString(), HLVector(4, 0, 12.0, 255.0, 34.0, 0.0).ToString());
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {12, 34}), (std::vector<uint8_t>{12, 255, 34, 0}));
    EXPECT_EQ(ExpandTestPixels<uint16_t>(expand.GetPtr(), {1200, 3400}),
              (std::vector<uint16_t>{1200, 65535, 3400, 0}));
}

TEST(Expand2DstTrafo, RepeatedNamesFeedInputsInTurnThenTheFirst)
{
    const HLChannelNames spots("Spot", "Spot", "Spot");
    // Three inputs share a name that the source has twice. Inputs 0 and 1 take source channels 0
    // and 1, and input 2 falls back to the first, hence 11, 22, 11.
    auto expand = ExpandTestMake(HLChannelNames("Spot", "Spot"), HLChannelNames(), spots, spots, spots,
                                 ExpandTestDivide(3, 3, 0, 0, 1));
    EXPECT_EQ(expand->DoTrafo(HLVector(2, 0, 11.0, 22.0)).ToString(), HLVector(3, 0, 11.0, 22.0, 11.0).ToString());
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {11, 22}), (std::vector<uint8_t>{11, 22, 11}));
}

TEST(Expand2DstTrafo, ColourTypeStaysTheWrappedOnesOnlyWhenNothingMoves)
{
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    const HLVector in(4, kCMYK, 10.0, 20.0, 30.0, 40.0);
    // All four kept in place: the wrapped transform's type, not the n-colour type.
    auto inPlace = ExpandTestMake(cmyk, HLChannelNames(), cmyk, cmyk, cmyk, ExpandTestDivide(4, 4, kCMYK, kCMYK, 1));
    // GetDstType answers with the n-colour code even here, while the colour returned by DoTrafo
    // carries kCMYK; the two need not be equal.
    EXPECT_EQ(inPlace->GetDstType(0), HLMakeColorTypeCode('4', 'C', 'L', 'R'));
    EXPECT_EQ(inPlace->DoTrafo(in).GetColorType(), kCMYK);
    // Magenta dropped: the rest moves up and the colour becomes a three-colour one.
    auto dropped = ExpandTestMake(cmyk, HLChannelNames(), HLChannelNames("Cyan", "Yellow", "Black"), cmyk, cmyk,
                                  ExpandTestDivide(4, 4, kCMYK, kCMYK, 1));
    const HLVector out = dropped->DoTrafo(in);
    EXPECT_EQ(out.GetColorType(), HLMakeColorTypeCode('3', 'C', 'L', 'R'));
    EXPECT_EQ(out.ToString(), HLVector(3, out.GetColorType(), 10.0, 30.0, 40.0).ToString());
    EXPECT_EQ(ExpandTestPixels<uint8_t>(dropped.GetPtr(), {10, 20, 30, 40}), (std::vector<uint8_t>{10, 30, 40}));
}

TEST(Expand2DstTrafo, PostTrafoConvertsTheResult)
{
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    auto expand = ExpandTestMake(ExpandTestCMYKSpot(), HLChannelNames("Spot"), cmyk, cmyk, cmyk,
                                 ExpandTestDivide(4, 4, kCMYK, kCMYK, 1));
    // The post transform works on all five assembled channels, spot included: 80 gets past the
    // wrapped transform untouched and is then halved to 40.
    expand->SetPostTrafo(ExpandTestDivide(5, 5, k5CLR, k5CLR, 2), true);
    EXPECT_EQ(expand->DoTrafo(HLVector(5, k5CLR, std::vector<double>{10, 20, 30, 40, 80}.data())).ToString(),
              HLVector(5, k5CLR, std::vector<double>{5, 10, 15, 20, 40}.data()).ToString());
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {10, 20, 30, 40, 80}),
              (std::vector<uint8_t>{5, 10, 15, 20, 40}));
    EXPECT_EQ(ExpandTestPixels<uint16_t>(expand.GetPtr(), {10, 20, 30, 40, 80}),
              (std::vector<uint16_t>{5, 10, 15, 20, 40}));
    expand->SetPostTrafo(nullptr, false);
    EXPECT_EQ(expand->GetPostTrafo(), nullptr);
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {10, 20, 30, 40, 80}),
              (std::vector<uint8_t>{10, 20, 30, 40, 80}));
}

TEST(Expand2DstTrafo, WithoutWrappedTrafoCopiesAndHasNoPixelPath)
{
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    // Without a wrapped transform the vector path still routes values, but both pixel queries
    // answer false and a direct pixel call raises PtrInvalid.
    Expand2DstTrafo expand(ExpandTestCMYKSpot(), HLChannelNames("Spot"), cmyk, cmyk, cmyk, nullptr, false);
    const HLVector in(5, k5CLR, std::vector<double>{1, 2, 3, 4, 5}.data());
    EXPECT_EQ(expand.DoTrafo(in).ToString(), in.ToString());
    EXPECT_FALSE(expand.CanConvertPixels8());
    EXPECT_FALSE(expand.CanConvertPixels16());
    const uint8_t byte = 0;
    // One pixel, with a plane and a step for each of the five channels, so that the absent
    // transform is all the call has to object to.
    const uint8_t* planes[5] = {&byte, &byte, &byte, &byte, &byte};
    uint8_t out[5] = {};
    uint8_t* outPlanes[5] = {out, out + 1, out + 2, out + 3, out + 4};
    const int32_t steps[5] = {1, 1, 1, 1, 1};
    EXPECT_EQ(Raised([&] { expand.ConvertPixels8(1, planes, outPlanes, steps, steps, nullptr); }).GetCode(),
              PtrInvalid);
}

TEST(Expand2DstTrafo, ShortInputAndSurplusOutputsRaiseIndexError)
{
    const HLChannelNames cmyk = HLGetCMYKChannelNames();
    auto expand = ExpandTestMake(ExpandTestCMYKSpot(), HLChannelNames("Spot"), cmyk, cmyk, cmyk,
                                 ExpandTestDivide(4, 4, kCMYK, kCMYK, 1));
    EXPECT_EQ(Raised([&] { expand->DoTrafo(HLVector(3, 0, 1.0, 2.0, 3.0)); }).GetCode(), IndexError);
    // Six values for five source channels: more than the pass-through flags cover.
    EXPECT_EQ(Raised([&] { expand->DoTrafo(HLVector(6, 0)); }).GetCode(), IndexError);
    // The wrapped transform gives more outputs than it has names for.
    auto surplus = ExpandTestMake(cmyk, HLChannelNames(), cmyk, cmyk, HLChannelNames("Cyan", "Magenta"),
                                  ExpandTestDivide(4, 4, kCMYK, kCMYK, 1));
    EXPECT_EQ(Raised([&] { surplus->DoTrafo(HLVector(4, kCMYK)); }).GetCode(), IndexError);
}

// Names that promise fewer channels than the wrapped transform reads and writes: the pixel buffers
// still hold the transform's own counts (the sanitizer run watches for reads past them).
TEST(Expand2DstTrafo, PixelBuffersHoldTheWrappedTrafosChannels)
{
    const HLChannelNames two("Cyan", "Magenta");
    // The image layout follows the two source names, not the transform's 4 inputs and 6 outputs:
    // four bytes are two pixels, two words are one. The transform's outputs beyond the two names
    // have no place in the result.
    auto expand = ExpandTestMake(two, HLChannelNames(), two, two, two, ExpandTestDivide(4, 6, kCMYK, 0, 1));
    EXPECT_EQ(ExpandTestPixels<uint8_t>(expand.GetPtr(), {10, 20, 30, 40}), (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(ExpandTestPixels<uint16_t>(expand.GetPtr(), {10, 20}), (std::vector<uint16_t>{10, 20}));
}

TEST(Expand2DstTrafo, VectorPathMakesNoHeapRequestUpToEightChannels)
{
    const HLChannelNames source("Cyan", "Magenta", "Yellow", "Black", "Spot1", "Spot2");
    const HLChannelNames trafoIn("Cyan", "Magenta", "Yellow", "Black", "Spot2");
    const HLChannelNames trafoOut("Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Violet");
    // Seven kept outputs and Spot1 make eight channels. Spot1 lies between Black and Spot2 in the
    // source, so input 4 of the wrapped transform has to come from source channel 5.
    auto expand = ExpandTestMake(source, HLChannelNames("Spot1"), trafoOut, trafoIn, trafoOut,
                                 ExpandTestDivide(5, 7, k5CLR, HLMakeColorTypeCode('7', 'C', 'L', 'R'), 2));
    const HLVector in(6, HLMakeColorTypeCode('6', 'C', 'L', 'R'), std::vector<double>{2, 4, 6, 8, 10, 12}.data());
    double sum = 0.0;
    // The input exists before counting starts and the sum is compared after it ends, so the count
    // covers the conversions alone. Output 7 is the passed Spot1 with its 10, which the divisor 2
    // does not touch.
    EXPECT_EQ(HLAllocationsDuring([&] {
                  for (int32_t i = 0; i < 50; ++i)
                      sum += expand->DoTrafo(in).Get(7);
              }),
              0);
    EXPECT_EQ(sum, 50 * 10.0);
}

TEST(HLCheckExpand2DstTrafo, PassesOnTheSampledLink)
{
    EXPECT_TRUE(HLCheckExpand2DstTrafo());
}
