/*
 * Checks the step from chromaticities to primaries with luminances, first with given coordinates
 * and then with coordinates unpacked from an EDID block. The luminances follow from the demand
 * that the three primaries add up to the white point at Y = 100, so a wrong solution shows in
 * their sum or in the chromaticity of the mixture.
 */
#include "HLColor/HLEDIDColorimetry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "HLColor/HLColors.h"
#include "HLMath/HLMatrix.h"
#include "HLCore/HLError.h"
#include "HLTestSupport.h"

namespace {

TEST(HLPrimariesFromChromaticities, SRGBPrimariesGiveTheStandardLuminances)
{
    // IEC 61966-2-1: Y of the sRGB primaries for D65 white, 0.2126, 0.7152, 0.0722.
    HLVector r, g, b;
    HLPrimariesFromChromaticities(r, g, b, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290);
    EXPECT_NEAR(r.Get(0), 21.264, 0.001);
    EXPECT_NEAR(g.Get(0), 71.517, 0.001);
    EXPECT_NEAR(b.Get(0), 7.219, 0.001);
    EXPECT_NEAR(r.Get(0) + g.Get(0) + b.Get(0), 100.0, 1e-9);
    // The vectors hold Y, x, y in this order, so index 0 is the luminance and index 2 the divisor
    // used below.
    for (const HLVector* v : {&r, &g, &b}) {
        EXPECT_EQ(v->GetDim(), 3);
        EXPECT_EQ(v->GetColorType(), HLColorTypes::kYxy);
    }
    EXPECT_DOUBLE_EQ(g.Get(1), 0.30);
    EXPECT_DOUBLE_EQ(g.Get(2), 0.60);
    // The mixture has the white chromaticity: sum the XYZ of the three primaries.
    double X = 0, Y = 0, Z = 0;
    for (const HLVector* v : {&r, &g, &b}) {
        const double y = v->Get(2);
        // X = Y * x / y and Z = Y * (1 - x - y) / y. For red, 21.264 * 0.64 / 0.33 is about 41.24.
        X += v->Get(0) * v->Get(1) / y;
        Y += v->Get(0);
        Z += v->Get(0) * (1 - v->Get(1) - y) / y;
    }
    EXPECT_NEAR(X / (X + Y + Z), 0.3127, 1e-12);
    EXPECT_NEAR(Y / (X + Y + Z), 0.3290, 1e-12);
}

TEST(HLPrimariesFromChromaticities, SingularSetRaisesTheInversesError)
{
    HLVector r, g, b;
    // Red and green on one point: the two difference rows are equal.
    const HLError e =
        Raised([&] { HLPrimariesFromChromaticities(r, g, b, 0.3, 0.3, 0.3, 0.3, 0.15, 0.06, 0.31, 0.33); });
    HLMatrix singular(2, 2);
    singular.Fill(0);
    // The expected code is taken from Inverse itself, so the test only demands that its error
    // comes through unchanged. The check against 0 keeps two calls without an error from counting
    // as agreement.
    const HLError expected = Raised([&] { Inverse(singular); });
    EXPECT_EQ(e.GetCode(), expected.GetCode());
    EXPECT_NE(e.GetCode(), 0);
}

TEST(HLEDIDGetColorimetry, DecodesTenBitCoordinates)
{
    HLEDIDBlock block;
    HLEDIDClear(block);
    const uint8_t bytes[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    std::memcpy(block + 25, bytes, sizeof bytes);
    HLVector r, g, b, w, k;
    HLEDIDGetColorimetry(block, r, g, b, w, k);
    EXPECT_NEAR(r.Get(1), 0.63965, 0.000005);
    EXPECT_NEAR(r.Get(2), 0.33008, 0.000005);
    // A coordinate has ten bits: the upper eight count in 1/256 and the lower two in 1/1024. Here
    // 76/256 + 3/1024 is about 0.2998.
    EXPECT_DOUBLE_EQ(g.Get(1), 0x4C / 256.0 + 3 / 1024.0);
    EXPECT_DOUBLE_EQ(g.Get(2), 0x99 / 256.0 + 2 / 1024.0);
    EXPECT_DOUBLE_EQ(b.Get(1), 0x26 / 256.0 + 2 / 1024.0);
    EXPECT_DOUBLE_EQ(b.Get(2), 0x0F / 256.0 + 1 / 1024.0);
    EXPECT_DOUBLE_EQ(w.Get(1), 0.3125);
    EXPECT_NEAR(w.Get(2), 0.32910, 0.000005);
    EXPECT_DOUBLE_EQ(w.Get(0), 100.0);
    // Black takes its x from white and has zero luminance, which avoids an undefined chromaticity.
    EXPECT_DOUBLE_EQ(k.Get(0), 0.0);
    EXPECT_DOUBLE_EQ(k.Get(1), w.Get(1));
    EXPECT_EQ(w.GetColorType(), HLColorTypes::kYxy);
    EXPECT_NEAR(r.Get(0) + g.Get(0) + b.Get(0), 100.0, 1e-9);
}

TEST(HLEDIDGetColorimetry, PublishedChromaticitiesMatchTheManual)
{
    // A maker's service manual lists these chroma bytes as R (0.640, 0.349), G (0.284, 0.617),
    // B (0.142, 0.067), W (0.313, 0.329).
    HLEDIDBlock block;
    HLEDIDClear(block);
    const uint8_t bytes[10] = {0xDC, 0x51, 0xA3, 0x59, 0x48, 0x9E, 0x24, 0x11, 0x50, 0x54};
    std::memcpy(block + 25, bytes, sizeof bytes);
    HLVector r, g, b, w, k;
    HLEDIDGetColorimetry(block, r, g, b, w, k);
    const double expected[8] = {0.640, 0.349, 0.284, 0.617, 0.142, 0.067, 0.313, 0.329};
    const HLVector* vectors[4] = {&r, &g, &b, &w};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(vectors[i / 2]->Get(1 + i % 2), expected[i], 0.0005 + 1e-12) << i;  // the manual rounds half up
}

}  // namespace
