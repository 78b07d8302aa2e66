/*
 * Checks how a reflectance spectrum turns into three colour densities and a visual one under the
 * standard selected by the global gDensityMode. The fixture's tests pick a standard, convert a
 * synthetic spectrum and compare the result with a logarithm that can be worked out by hand, while
 * the final test reads the weight tables directly. The mode is shared by the whole process, so the
 * fixture saves it before a test and puts it back afterwards.
 */
#include "HLColor/HLDensity.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLTestSupport.h"
#include "HLIO/HLGlobalData.h"

namespace {

HLVector Flat(double value, int32_t n = kHLSpectralBands)
{
    HLVector r(n, HLColorTypes::kRefl);
    r.Fill(value);
    return r;
}

// Sets the current standard for the scope of a test and restores it afterwards.
class DensityStandardTest : public ::testing::Test
{
protected:
    void SetUp() override { saved_ = gDensityMode; }
    void TearDown() override { gDensityMode = saved_; }

    // The chosen standard stays in force after the call, even if the conversion raises, and
    // TearDown undoes it.
    HLVector Under(int32_t standard, const HLVector& reflectance)
    {
        HLSetDensityStandard(standard);
        return HLReflectanceToDENS(reflectance);
    }

private:
    int32_t saved_ = 1;
};

void ExpectDens(const HLVector& d, double c, double m, double y, double k, double tolerance)
{
    // A failed ASSERT leaves only this helper, so the calling test carries on with its next check.
    ASSERT_EQ(d.GetDim(), 4);
    EXPECT_EQ(d.GetColorType(), HLColorTypes::kDENS);
    EXPECT_NEAR(d.At(0), c, tolerance);
    EXPECT_NEAR(d.At(1), m, tolerance);
    EXPECT_NEAR(d.At(2), y, tolerance);
    EXPECT_NEAR(d.At(3), k, tolerance);
}

}  // namespace

TEST_F(DensityStandardTest, CurrentStandardIsTheTuningVariable)
{
    EXPECT_EQ(HLGetDensityStandard(), gDensityMode);
    HLSetDensityStandard(4);
    EXPECT_EQ(gDensityMode, 4);
    gDensityMode = 2;
    EXPECT_EQ(HLGetDensityStandard(), 2);
    // The setter stores any number unchanged, so an unknown code is dealt with when it is used,
    // not when it is set.
    HLSetDensityStandard(-17);
    EXPECT_EQ(HLGetDensityStandard(), -17);
    const char* names[] = {"Status-A", "Status-E", "Status-I", "Status-T", "Status-M", "Maximum-Density"};
    for (int32_t code = 0; code < 6; ++code)
        EXPECT_STREQ(HLDensityStandardName(code), names[code]);
    for (int32_t code : {-1, 6, 7, 1000})
        EXPECT_STREQ(HLDensityStandardName(code), "Unknown");
}

TEST_F(DensityStandardTest, WhiteBlackAndGreyUnderEveryStandard)
{
    // Code 7 is not a known standard and runs here as the fallback; 5 is tested apart because it
    // gives exact values.
    for (int32_t standard : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(standard);
        ExpectDens(Under(standard, Flat(1)), 0, 0, 0, 0, 1e-4);
        // The logarithm of zero reflectance would be infinite, so the density stops at 10.
        ExpectDens(Under(standard, Flat(0)), 10, 10, 10, 10, 1e-12);
    }
    // The visual row sums to 1.0001 and the red row of M to 1.0002.
    EXPECT_NEAR(Under(1, Flat(1)).At(3), -0.0000434, 1e-7);
    EXPECT_NEAR(Under(4, Flat(1)).At(0), -0.0000869, 1e-7);
    // With a visual row sum of 1.0001, reflectance 0.1 gives -log10(0.10001) = 0.99996. Standard 4
    // is left out because its red row gives 0.99991, outside this tolerance.
    for (int32_t standard : {0, 1, 2, 3})
        ExpectDens(Under(standard, Flat(0.1)), 1, 1, 1, 0.99996, 2e-5);
    const HLVector m = Under(4, Flat(0.1));
    EXPECT_NEAR(m.At(0), 0.99991, 1e-5);
    EXPECT_NEAR(m.At(3), 0.99996, 1e-5);

    // Standard 5 takes a peak instead of a weighted sum, so no row sum disturbs the result and the
    // tolerance can be zero.
    const HLVector white = Under(5, Flat(1));
    ExpectDens(white, 0, 0, 0, 0, 0);
    EXPECT_EQ(white.At(0), 0);
    ExpectDens(Under(5, Flat(0)), 10, 10, 10, 10, 0);
    ExpectDens(Under(5, Flat(0.1)), 1, 1, 1, 1, 1e-15);
}

TEST_F(DensityStandardTest, UnknownStandardComputesWithStatusE)
{
    HLVector r = HLDensityToReflectance(HLVector(kHLSpectralBands, HLColorTypes::kDens));
    // The spectrum has to slope, here from 0.05 to 0.925, because on a flat one the weighted
    // standards nearly agree and the inequality below would prove little.
    for (int32_t i = 0; i < kHLSpectralBands; ++i)
        r[i] = 0.05 + 0.025 * i;
    EXPECT_TRUE(Under(7, r) == Under(1, r));
    EXPECT_TRUE(Under(-3, r) == Under(1, r));
    EXPECT_FALSE(Under(0, r) == Under(1, r));
    HLSetDensityStandard(7);
    EXPECT_STREQ(HLDensityStandardName(HLGetDensityStandard()), "Unknown");
}

TEST_F(DensityStandardTest, StatusIReadsThreeBands)
{
    HLVector r = Flat(0.5);
    // Band i lies at 380 + 10 * i nm, so 620 nm is index 24. The three values are powers of ten to
    // give densities 1, 2 and 3.
    r[24] = 0.1;   // 620 nm
    r[15] = 0.01;  // 530 nm
    r[5] = 0.001;  // 430 nm
    const HLVector d = Under(2, r);
    EXPECT_NEAR(d.At(0), 1, 1e-12);
    EXPECT_NEAR(d.At(1), 2, 1e-12);
    EXPECT_NEAR(d.At(2), 3, 1e-12);
    // Changing any other band leaves the colour densities alone.
    HLVector other = r;
    other[23] = other[25] = other[14] = other[16] = other[4] = other[6] = 0.9;
    const HLVector e = Under(2, other);
    // The visual density is not compared: its row has weight in band 4, which was changed.
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(e.At(k), d.At(k));
}

TEST_F(DensityStandardTest, MaximumDensityTakesEachRangesPeak)
{
    HLVector r = Flat(1);
    r[18] = 0.5;    // 560 nm: red and green ranges
    r[27] = 0.01;   // 650 nm: red range and the visual range
    r[10] = 0.001;  // 480 nm: blue and visual range
    r[11] = 1e-5;   // 490 nm: only in the visual range
    r[3] = 1e-9;    // 410 nm: outside every range
    // Each density is -log10 of the lowest reflectance in its range. Red sees 0.5 and 0.01 and
    // gives 2, green sees only 0.5, blue gives 3 and visual 5. The 1e-9 at 410 nm would show up as
    // 9 if a range reached it.
    const HLVector d = Under(5, r);
    EXPECT_NEAR(d.At(0), 2, 1e-12);
    EXPECT_NEAR(d.At(1), -std::log10(0.5), 1e-12);
    EXPECT_NEAR(d.At(2), 3, 1e-12);
    EXPECT_NEAR(d.At(3), 5, 1e-12);
    // Length 37 fails as well as the short ones, so extra bands are not ignored. The error code
    // depends on the standard: IndexError here, DimMismatch for the weighted sum below.
    for (int32_t n : {10, 20, 35, 37})
        EXPECT_EQ(Raised([&] { Under(5, Flat(1, n)); }).GetCode(), IndexError) << n;
    EXPECT_EQ(Raised([&] { Under(1, Flat(1, 20)); }).GetCode(), DimMismatch);
}

TEST(HLDensityTest, ResponseTables)
{
    const HLMatrix tables[] = {HLStatusAResponse(), HLStatusEResponse(), HLStatusIResponse(), HLStatusTResponse(),
                               HLStatusMResponse()};
    for (const HLMatrix& t : tables) {
        ASSERT_EQ(t.GetHeight(), 4);
        ASSERT_EQ(t.GetWidth(), 36);
        EXPECT_EQ(t.GetColorType(), HLColorTypes::kDENS);
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_NEAR(t.GetRow(r).Sum(), 1, 2e-4) << r;
        // The visual row is the same in each table, so a change to it must be made for all five.
        EXPECT_TRUE(t.GetRow(3) == tables[0].GetRow(3));
        EXPECT_NEAR(t.GetRow(3).Sum(), 1.0001, 1e-9);
        EXPECT_GE(t.Min(), 0);
    }
    // Rows hold only their listed bands.
    const HLMatrix e = HLStatusEResponse();
    EXPECT_EQ(e.Get(0, 20), 0);  // 580 nm, below the red range
    // Bands 21 and 27, at 590 and 650 nm, are the ends of the red row. Testing the zeros just
    // outside them catches a row shifted by one band.
    EXPECT_EQ(e.Get(0, 21), 0.03437445);
    EXPECT_EQ(e.Get(0, 27), 0.04660162);
    EXPECT_EQ(e.Get(0, 28), 0);
    EXPECT_EQ(e.Get(2, 2), 0.02382418);
    EXPECT_EQ(e.Get(3, 3), 0);
    EXPECT_EQ(e.Get(3, 4), 0.0001);
    EXPECT_EQ(HLStatusTResponse().Get(2, 0), 0.00042192);
    EXPECT_EQ(HLStatusMResponse().Get(0, 35), 0.0003);
    // One band carries the whole weight of 1, so the sum is exact.
    EXPECT_EQ(HLStatusIResponse().GetRow(1).Sum(), 1);
    EXPECT_EQ(HLStatusIResponse().Get(1, 15), 1);
}
