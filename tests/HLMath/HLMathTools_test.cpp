/*
 * Checks the scalar helpers of HLMathTools: quantising doubles to integer codes and back,
 * fixed-point forms, rounding, bit and byte operations, small number theory and the index
 * arithmetic of grids. The tests share no state, and the expected values are literals, come from a
 * trip through the inverse function or come from the C library. Where a call must fail, the code
 * and line stored in the HLError show which check raised it.
 */
#include "HLMath/HLMathTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "HLMath/HLVector.h"

#include "HLCore/HLString.h"
#include "HLTestSupport.h"

TEST(HLMathTools, Quantisation)
{
    // Over the range 0 to 1 the code is x * 65535 rounded to nearest and clamped: 0.5 gives
    // 32767.5 and so 32768, 0.99999 gives 65534.34 and so 65534, 0.999995 gives 65534.67 and so
    // 65535.
    struct Case
    {
        double x;
        uint16_t word;
    } words[] = {{0.5, 32768}, {0.99999, 65534}, {0.999995, 65535}, {-0.1, 0}, {1.5, 65535}, {0, 0}, {1, 65535}};
    for (const auto& c : words)
        EXPECT_EQ(DoubleToWord(c.x, 0, 1), c.word) << c.x;
    // A range of no width cannot be divided by: a value above it gives the top code, a value on or
    // below it gives 0.
    EXPECT_EQ(DoubleToByte(2, 1, 1), 255);
    EXPECT_EQ(DoubleToByte(0, 1, 1), 0);
    EXPECT_EQ(DoubleToByte(1, 1, 1), 0);
    EXPECT_EQ(DoubleToByte(50, 0, 100), 128);
    EXPECT_EQ(DoubleToDWord(1, 0, 1), 4294967295u);
    EXPECT_EQ(DoubleToDWord(0.5, 0, 1), 2147483648u);
    // The range is 255 wide, so byte b stands for exactly b - 128 and each code must survive the
    // trip.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(DoubleToByte(ByteToDouble(static_cast<uint8_t>(b), -128, 127), -128, 127), b);
    for (uint32_t w = 0; w < 65536; w += 97)
        EXPECT_EQ(DoubleToWord(WordToDouble(static_cast<uint16_t>(w), 0, 100), 0, 100), w);
    EXPECT_DOUBLE_EQ(DWordToDouble(4294967295u, -1, 1), 1.0);
}

TEST(HLMathTools, CodeConversions)
{
    // These two pairs pin the words at which the byte steps from 254 to 255 and from 0 to 1.
    EXPECT_EQ(WordToByte(65397), 254);
    EXPECT_EQ(WordToByte(65398), 255);
    EXPECT_EQ(WordToByte(129), 1);
    EXPECT_EQ(WordToByte(128), 0);
    // Widening multiplies by 257, so 0 to 255 spreads over the full 0 to 65535.
    EXPECT_EQ(ByteToWord(255), 65535);
    EXPECT_EQ(ByteToWord(1), 257);
}

TEST(HLMathTools, FixedPoint)
{
    EXPECT_EQ(DoubleToS15Fixed16(1.0), 65536);
    // -32768 * 65536 is exactly INT32_MIN, so anything lower has to clamp.
    EXPECT_EQ(DoubleToS15Fixed16(-32768.0), INT32_MIN);
    EXPECT_EQ(DoubleToS15Fixed16(-32768.5), INT32_MIN);
    EXPECT_EQ(DoubleToS15Fixed16(32767.5), INT32_MAX);
    // Negative values round half away from zero like positive ones.
    EXPECT_EQ(DoubleToS15Fixed16(-0.00001), -1);
    // Scaled by 65536 this is about -0.066, which rounds to 0, while -0.00001 becomes about -0.66
    // and rounds to -1.
    EXPECT_EQ(DoubleToS15Fixed16(-0.000001), 0);
    EXPECT_EQ(DoubleToS15Fixed16(-2.7 / 65536), -3);
    EXPECT_EQ(DoubleToS15Fixed16(-1.3 / 65536), -1);
    EXPECT_EQ(DoubleToS15Fixed16(2.5 / 65536), 3);
    EXPECT_EQ(DoubleToS15Fixed16(-2.5 / 65536), -3);
    EXPECT_EQ(DoubleToS15Fixed16(-0.5), -32768);
    // Converting a NaN to an integer is undefined in C++, so it has to be caught before the cast.
    EXPECT_EQ(DoubleToS15Fixed16(std::nan("")), 0);
    EXPECT_EQ(DoubleToFixed8(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(S15Fixed16ToDouble(-98304), -1.5);
    // 2.2 * 256 is 563.2, stored as 563, so the value comes back as 2.19921875.
    EXPECT_DOUBLE_EQ(Fixed8ToDouble(DoubleToFixed8(2.2)), 563.0 / 256);
    EXPECT_DOUBLE_EQ(Fixed8ToDouble(0x0180), 1.5);
    EXPECT_DOUBLE_EQ(Fixed8ToDouble(0x8000), -128);
    // 300 * 256 does not fit 16 signed bits. Writing clamps symmetrically at 32767 and -32767,
    // although reading accepts 0x8000 as -128.
    EXPECT_EQ(DoubleToFixed8(300), 32767);
    EXPECT_EQ(DoubleToFixed8(-300), -32767);
}

// The largest double below one half must round to 0, not up through a rounded sum; random values
// agree with the C library's half-away rounding everywhere inside the clamp range.
TEST(HLMathTools, FixedPointRoundsExactlyHalfAway)
{
    // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so floor(x + 0.5) would
    // return 1. Dividing by 65536 is exact, so the conversion meets the same value again after
    // scaling.
    const double belowHalf = 0.49999999999999994;
    EXPECT_EQ(DoubleToS15Fixed16(belowHalf / 65536), 0);
    EXPECT_EQ(DoubleToS15Fixed16(-belowHalf / 65536), 0);
    EXPECT_EQ(RoundHalfAway(belowHalf), 0.0);
    EXPECT_EQ(RoundHalfAway(-belowHalf), 0.0);
    EXPECT_EQ(RoundHalfAway(0.49999997f), 0.0f);
    std::mt19937_64 random(20261217);
    // The upper bound stays at 32767 because 32767.5 already saturates, where lround would not
    // agree.
    std::uniform_real_distribution<double> wide(-32768.0, 32767.0);
    std::uniform_real_distribution<double> small(-4.0 / 65536, 4.0 / 65536);
    int32_t mismatches = 0;
    for (int32_t i = 0; i < 2000000; ++i) {
        const double x = (i & 1) ? wide(random) : small(random);
        // Mismatches are counted rather than expected one by one, so a systematic error gives one
        // failure and not a million.
        if (DoubleToS15Fixed16(x) != static_cast<int32_t>(std::lround(x * 65536)))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(HLMathTools, RoundingAndInterpolation)
{
    EXPECT_EQ(RoundHalfAway(2.5), 3.0);
    EXPECT_EQ(RoundHalfAway(-2.5), -3.0);
    EXPECT_EQ(RoundHalfAway(-2.4), -2.0);
    EXPECT_EQ(RoundHalfAway(std::nan("")), 0.0);
    EXPECT_EQ(RoundHalfAway(1.5f), 2.0f);
    EXPECT_EQ(CeilFloat(1.2f), 2.0f);
    EXPECT_EQ(FloorFloat(-1.2f), -2.0f);
    // Both points lie at x = 1, so there is no slope and the mean of 10 and 20 comes back. The
    // next call extrapolates: slope 5 at x = 3 gives 15.
    EXPECT_DOUBLE_EQ(LinearInterpolate(1, 10, 1, 20, 5), 15);
    EXPECT_DOUBLE_EQ(LinearInterpolate(0, 0, 2, 10, 3), 15);
}

TEST(HLMathTools, Bits)
{
    EXPECT_TRUE(IsBitSet(0x10, 4));
    // Bit numbers wrap at 32, so 36 addresses bit 4.
    EXPECT_TRUE(IsBitSet(0x10, 36));
    EXPECT_EQ(SetBit(0, 3, true), 8u);
    EXPECT_EQ(SetBit(0xFF, 3, false), 0xF7u);
    EXPECT_EQ(ToggleBit(1, 0), 0u);
    // An empty mask gives 1, a mask without a common bit gives 3, and 0x18, which shares only
    // 0x08, gives 2.
    EXPECT_EQ(TestMask(0x0F, 0), 1);
    EXPECT_EQ(TestMask(0x0F, 0x30), 3);
    EXPECT_EQ(TestMask(0x0F, 0x18), 2);
    EXPECT_EQ(MergeBits(0xF0, 0x0F, 0x0C), 0xFCu);
    EXPECT_EQ(CountBits(0), 0);
    EXPECT_EQ(CountBits(0x7FFFFFFF), 31);
}

TEST(HLMathTools, ByteArrays)
{
    uint8_t a[3] = {200, 10, 0}, b[3] = {100, 20, 255}, out[3];
    AddBytesSaturated(out, a, b, 3);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 30);
    MinBytes(out, a, b, 3);
    EXPECT_EQ(out[2], 0);
    // The output may be one of the inputs. This leaves a as 200, 20, 255, the values the blend
    // below works on.
    MaxBytes(a, a, b, 3);
    EXPECT_EQ(a[2], 255);
    BlendBytes(out, a, b, -1, 3, 2, 3);
    EXPECT_EQ(out[0], 50);  // (-200 + 300) / 2
    EXPECT_EQ(out[1], 20);  // (-20 + 60) / 2
    EXPECT_EQ(out[2], 255);
    FillBytes(out, 7, 0);
    EXPECT_EQ(out[0], 50);
}

TEST(HLMathTools, IntegerArithmetic)
{
    EXPECT_EQ(DigitSum(1234, 10), 10);
    // Dividing by base 1 would never reduce the number, so that base gives 0.
    EXPECT_EQ(DigitSum(5, 1), 0);
    // 9 + 8 + 7 + 5 is 29, then 11, then 2.
    EXPECT_EQ(DigitalRoot(9875, 10), 2);
    // Only values from the base up are summed again; smaller ones stand as they are.
    EXPECT_EQ(DigitalRoot(7, 10), 7);
    EXPECT_EQ(DigitalRoot(-15, 10), -15);
    EXPECT_TRUE(IsComposite(91));
    EXPECT_FALSE(IsComposite(97));
    EXPECT_FALSE(IsComposite(1));

    int32_t factors[8], count = -1;
    PrimeFactors(360, &count, 8, factors);
    ASSERT_EQ(count, 6);
    const int32_t expected[] = {2, 2, 2, 3, 3, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(factors[i], expected[i]);
    PrimeFactors(97, &count, 8, factors);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(factors[0], 97);
    PrimeFactors(-1, &count, 8, factors);
    EXPECT_EQ(count, 0);
    PrimeFactors(0, &count, 8, factors);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(factors[0], 0);
    try {
        // Two factors fit and the third 2 does not; count still tells how many were stored before
        // the throw.
        PrimeFactors(360, &count, 2, factors);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), BufferTooSmall);
        EXPECT_EQ(e.GetLine(), 1248);
        EXPECT_EQ(count, 2);
    }
    try {
        // Here the 2 fits and the prime 97 left at the end does not, which a separate check
        // reports.
        PrimeFactors(2 * 97, &count, 1, factors);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetLine(), 1260);
    }

    EXPECT_EQ(Binomial(30, 15), 155117520);
    EXPECT_EQ(Binomial(3, 5), 0);
    EXPECT_EQ(Binomial(0, 7), 1);
    EXPECT_EQ(Binomial(10, 3), 120);
    try {
        Binomial(31, 1);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), UndefProc);
        EXPECT_STREQ(e.GetFile(), "MathTools");
        EXPECT_EQ(e.GetLine(), 1590);
    }
    double sum = 0;
    for (int i = 0; i <= 5; ++i)
        sum += Bernstein(5, i, 0.3);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(Bernstein(3, 3, 0.5), 0.125);
}

TEST(HLMathTools, GridIndices)
{
    HLArray<int32_t> radices, digits;
    radices.Add(2);
    radices.Add(3);
    digits.Add(1);
    digits.Add(2);
    // The last digit varies fastest: 1 * 3 + 2 = 5.
    EXPECT_EQ(MixedRadixIndex(radices, digits), 5);
    EXPECT_EQ(ArrayProduct(radices), 6);
    EXPECT_EQ(ArrayProduct(HLArray<int32_t>()), 0);
    EXPECT_EQ(HLArrayToString(IndexToDigits(5, 3, 2)), "1 0 1");
    // 9 is 1001 in binary; only the low three digits are kept.
    EXPECT_EQ(HLArrayToString(IndexToDigits(9, 3, 2)), "0 0 1");
    EXPECT_EQ(HLArrayToString(IndexToMixedRadix(5, radices)), "1 2");
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(MixedRadixIndex(radices, IndexToMixedRadix(i, radices)), i);
    HLArray<int32_t> shortDigits;
    shortDigits.Add(1);
    try {
        MixedRadixIndex(radices, shortDigits);
        FAIL();
    } catch (const HLError& e) {
        EXPECT_EQ(e.GetCode(), IndexError);
        EXPECT_EQ(e.GetLine(), 358);
    }
}

TEST(HLMathTools, ManyDigitsKeepTheLowOnesAndZerosAbove)
{
    // Place values beyond every 32-bit index: the upper digits are 0.
    HLArray<int32_t> digits = IndexToDigits(5, 70, 2);
    ASSERT_EQ(digits.GetCount(), 70);
    HLArray<int32_t> radices;
    for (int32_t i = 0; i < 70; ++i)
        radices.Add(2);
    HLArray<int32_t> mixed = IndexToMixedRadix(5, radices);
    HLVector coordinates = MixedGridIndexToVector(5, radices);
    for (int32_t i = 0; i < 70; ++i) {
        // 5 is 101 in binary, so only the last place and the third from the end hold 1. With radix
        // 2 a coordinate is digit / 1, equal to the digit.
        const int32_t expected = i == 67 || i == 69 ? 1 : 0;
        EXPECT_EQ(digits[i], expected) << i;
        EXPECT_EQ(mixed[i], expected) << i;
        EXPECT_EQ(coordinates.Get(i), expected) << i;
    }
    EXPECT_EQ(IndexToDigits(7, 40, 10)[39], 7);
}

TEST(HLMathTools, GridCoordinates)
{
    // 5 is 1 2 in base 3, and each digit is divided by 3 - 1, giving 0.5 and 1.
    HLVector v = GridIndexToVector(5, 2, 3);
    ASSERT_EQ(v.GetDim(), 2);
    EXPECT_DOUBLE_EQ(v.Get(0), 0.5);
    EXPECT_DOUBLE_EQ(v.Get(1), 1.0);
    EXPECT_EQ(v.GetColorType(), 0u);

    HLArray<int32_t> radices, digits;
    radices.Add(2);
    radices.Add(3);
    digits.Add(1);
    digits.Add(1);
    HLVector m = MixedGridIndexToVector(5, radices);
    EXPECT_DOUBLE_EQ(m.Get(0), 1.0);
    EXPECT_DOUBLE_EQ(m.Get(1), 1.0);
    HLVector d = DigitsToVector(radices, digits);
    EXPECT_DOUBLE_EQ(d.Get(0), 1.0);
    EXPECT_DOUBLE_EQ(d.Get(1), 0.5);
    // An axis with a single point has no extent, so its coordinate is 0 / 0.
    EXPECT_TRUE(std::isnan(GridIndexToVector(0, 1, 1).Get(0)));
}
