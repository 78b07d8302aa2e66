/*
 * Feeds known samples to ink amount calculators and compares the amounts with mean coverage in
 * percent times area in cm². A measurement is Init with two lengths in inches and the channel
 * count, then Add calls, then Finish, which adds its result to the amounts already held.
 * HLCalcInkAmountTrafo drives one calculator with the pixels entering its wrapped transform and
 * another with those leaving it.
 */
#include "HLPDF/HLInkAmount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"
#include "HLPDF/PDFTestTrafos.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
// 100 % over one square inch, in percent x cm².
constexpr double kInkFullSquareInch = 100.0 * 2.54 * 2.54;

HLObjectPtr<HLInkAmountCalculator> InkTestCalculator()
{
    return HLObjectPtr<HLInkAmountCalculator>(new HLInkAmountCalculator(), true);
}

}  // namespace

TEST(HLInkAmountCalculator, AmountIsMeanCoverageTimesArea)
{
    auto calc = InkTestCalculator();
    EXPECT_STREQ(calc->GetClassName(), "HLObject");
    EXPECT_EQ(calc->GetAmounts().GetDim(), 0);
    calc->Init(1.0, 1.0, 2);
    // Two interleaved channels: the first is 255 throughout, which is 100 percent; the second
    // averages (0 + 51 + 102 + 153) / 4 = 76.5, which is 30 percent of 255.
    const uint8_t pixels[] = {255, 0, 255, 51, 255, 102, 255, 153};
    calc->AddPixels8(pixels, 4);
    calc->Finish();
    const HLVector amounts = calc->GetAmounts();
    ASSERT_EQ(amounts.GetDim(), 2);
    EXPECT_NEAR(amounts.Get(0), 645.16, 1e-9);
    EXPECT_NEAR(amounts.Get(1), 30.0 * 6.4516, 1e-9);

    // The same pixels as planes with steps, over 2 x 3 inches, add to what is there.
    const uint8_t* planes[] = {pixels, pixels + 1};
    const int32_t steps[] = {2, 2};
    calc->Init(2.0, 3.0, 2);
    calc->AddPlanes8(planes, steps, 4);
    calc->Finish();
    // Amounts survive the second Init: 1 square inch from the first run and 2 x 3 from the second
    // make the factor 7.
    EXPECT_NEAR(calc->GetAmounts().Get(0), 7 * kInkFullSquareInch, 1e-9);
    EXPECT_NEAR(calc->GetAmounts().Get(1), 7 * 0.3 * kInkFullSquareInch, 1e-9);
}

TEST(HLInkAmountCalculator, SixteenBitSamplesCountTheirHighByte)
{
    auto calc = InkTestCalculator();
    calc->Init(1.0, 1.0, 2);
    // 0x00FF has a high byte of 0 and counts as no ink; 0xFF00 has one of 255 and counts as full
    // ink.
    const uint16_t words[] = {0x00FF, 0xFF00, 0x00FF, 0xFF00};
    calc->AddPixels16(words, 2);
    calc->Finish();
    EXPECT_EQ(calc->GetAmounts().Get(0), 0.0);
    EXPECT_NEAR(calc->GetAmounts().Get(1), kInkFullSquareInch, 1e-9);

    const uint16_t* planes[] = {words + 1, words};
    // Steps count samples, not bytes: 2 leads from words[1] to words[3], while two bytes would
    // only reach words[2].
    const int32_t steps[] = {2, 2};
    calc->Reset();
    calc->Init(1.0, 1.0, 2);
    calc->AddPlanes16(planes, steps, 2);
    calc->Finish();
    EXPECT_NEAR(calc->GetAmounts().Get(0), kInkFullSquareInch, 1e-9);
    EXPECT_EQ(calc->GetAmounts().Get(1), 0.0);
}

TEST(HLInkAmountCalculator, FinishTwiceResetAndZeroLengths)
{
    auto calc = InkTestCalculator();
    const uint8_t pixels[] = {255, 255, 0, 0};
    calc->Init(1.0, 1.0, 1);
    calc->AddPixels8(pixels, 4);
    calc->Finish();
    // Finish keeps the pixel sums, so a second call adds the same amount again: half coverage
    // added twice gives the full square inch. One call too many therefore inflates the result.
    calc->Finish();
    EXPECT_NEAR(calc->GetAmounts().Get(0), kInkFullSquareInch, 1e-9);
    calc->Reset();
    // Reset sets the amounts to zero but keeps their number, here one.
    EXPECT_EQ(calc->GetAmounts().ToString(), HLVector(1, 0).ToString());
    EXPECT_EQ(calc->GetPixelCount(), 0);
    // Reset leaves the sums; without pixels Finish adds nothing, after Init lengths 0 add 0.
    calc->Finish();
    EXPECT_EQ(calc->GetAmounts().Get(0), 0.0);
    calc->Init(0.0, 0.0, 3);
    calc->AddPixels8(pixels, 1);
    calc->Finish();
    EXPECT_EQ(calc->GetAmounts().ToString(), HLVector(3, 0).ToString());
}

TEST(HLInkAmountCalculator, AddAmountsExtendsOrAddsToTheFirst)
{
    auto calc = InkTestCalculator();
    calc->AddAmounts(HLVector(3, 0, 1.0, 2.0, 3.0));
    calc->AddAmounts(HLVector(1, 0, 10.0));
    EXPECT_EQ(calc->GetAmounts().ToString(), HLVector(3, 0, 11.0, 2.0, 3.0).ToString());
    // A longer vector widens the amounts, and the new fourth channel starts from 0, so it ends at
    // 1.
    calc->AddAmounts(HLVector(4, 0, 1.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(calc->GetAmounts().ToString(), HLVector(4, 0, 12.0, 3.0, 4.0, 1.0).ToString());
}

// Without channels only pixels are counted, in 64 bits: two runs of the largest count a call takes
// are more pixels than a 32-bit count holds.
TEST(HLInkAmountCalculator, NoChannelsCountsPixelsBeyondThirtyTwoBits)
{
    auto calc = InkTestCalculator();
    calc->AddAmounts(HLVector(2, 0, 5.0, 6.0));
    calc->Init(1.0, 1.0, 0);
    const uint8_t byte = 255;
    const int32_t most = std::numeric_limits<int32_t>::max();
    // One byte serves for over two billion pixels, and the planes below are null: without channels
    // no sample may be read.
    calc->AddPixels8(&byte, most);
    calc->AddPlanes8(nullptr, nullptr, most);
    // The cast comes before the product, since 2 x 2147483647 = 4294967294 would overflow int32_t.
    EXPECT_EQ(calc->GetPixelCount(), 2 * static_cast<int64_t>(most));
    calc->Finish();
    EXPECT_EQ(calc->GetAmounts().ToString(), HLVector(2, 0, 5.0, 6.0).ToString());
}

TEST(HLCalcInkAmountTrafo, MeasuresPixelsBeforeAndAfterTheConversion)
{
    auto input = InkTestCalculator();
    auto output = InkTestCalculator();
    // The calculators go in with false because input and output keep them and are still called
    // below; the transform created in place goes in with true.
    HLCalcInkAmountTrafo trafo(new PDFTestDivideTrafo(2, 2, 0, 0, 2), true, input.GetPtr(), false, output.GetPtr(),
                               false);
    EXPECT_STREQ(trafo.GetClassName(), "HLUseRefTrafo");
    EXPECT_TRUE(trafo.CanConvertPixels8());
    input->Init(1.0, 1.0, 2);
    output->Init(1.0, 1.0, 2);
    const uint8_t pixels[] = {204, 102, 102, 0};
    uint8_t converted[4] = {};
    // Channel 0 averages (204 + 102) / 2 = 153, 60 percent before the conversion and 30 after it;
    // channel 1 averages 51, which gives 20 and 10.
    trafo.ConvertImage8(2, 1, pixels, converted, 0, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(converted, converted + 4), (std::vector<uint8_t>{102, 51, 51, 0}));
    // Vectors and data sets pass unmeasured.
    EXPECT_EQ(trafo.DoTrafo(HLVector(2, 0, 80.0, 40.0)).ToString(), HLVector(2, 0, 40.0, 20.0).ToString());
    trafo.DoTrafoMatrix(HLMatrix(2, 3), nullptr);
    EXPECT_EQ(input->GetPixelCount(), 2);
    input->Finish();
    output->Finish();
    EXPECT_NEAR(input->GetAmounts().Get(0), 60.0 * 6.4516, 1e-9);
    EXPECT_NEAR(input->GetAmounts().Get(1), 20.0 * 6.4516, 1e-9);
    EXPECT_NEAR(output->GetAmounts().Get(0), 30.0 * 6.4516, 1e-9);
    EXPECT_NEAR(output->GetAmounts().Get(1), 10.0 * 6.4516, 1e-9);

    const uint16_t words[] = {0xCC00, 0x6600};
    uint16_t wordsOut[2] = {};
    trafo.ConvertImage16(1, 1, words, wordsOut, 0, 0, nullptr);
    EXPECT_EQ(wordsOut[0], 0x6600);
    // Finish left the count of 2 standing, so the single 16-bit pixel makes it 3.
    EXPECT_EQ(input->GetPixelCount(), 3);

    // A calculator with more channels than the pixels have is refused before anything is read.
    input->Init(1.0, 1.0, 3);
    EXPECT_EQ(Raised([&] { trafo.ConvertImage8(2, 1, pixels, converted, 0, 0, nullptr); }).GetCode(), IndexError);
}

TEST(HLCalcInkAmountTrafo, WithoutCalculatorsConvertsLikeItsTrafo)
{
    HLObjectPtr<HLTrafo> divide(new PDFTestDivideTrafo(3, 3, 0, 0, 3), true);
    HLCalcInkAmountTrafo trafo(divide.GetPtr(), false, nullptr, false, nullptr, false);
    const uint8_t pixels[] = {30, 60, 90, 255, 3, 7};
    uint8_t direct[6] = {}, measured[6] = {};
    // The same pixels go through the bare transform and through the wrapper; with null for both
    // calculators the bytes must be equal.
    divide->ConvertImage8(2, 1, pixels, direct, 0, 0, nullptr);
    trafo.ConvertImage8(2, 1, pixels, measured, 0, 0, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(measured, measured + 6), std::vector<uint8_t>(direct, direct + 6));
    HLCalcInkAmountTrafo empty(nullptr, false, nullptr, false, nullptr, false);
    EXPECT_FALSE(empty.CanConvertPixels8());
}

TEST(HLCheckInkAmountTrafo, PassesWithHalfTheInk)
{
    EXPECT_TRUE(HLCheckInkAmountTrafo());
}
