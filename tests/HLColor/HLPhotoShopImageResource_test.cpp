/*
 * Tests the conversion between colour vectors and records of a space number with four 16-bit
 * values, in both directions and as a round trip.
 */
#include <gtest/gtest.h>

#include "HLColor/HLColors.h"
#include "HLColor/HLPhotoShopImageResource.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

HLPSColor PSRecord(uint16_t space, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    HLPSColor record;
    record.space = space;
    record.values[0] = a;
    record.values[1] = b;
    record.values[2] = c;
    record.values[3] = d;
    return record;
}

}  // namespace

TEST(HLPSColor, RecordsToColours)
{
    // RGB spreads 0 to 255 over 0 to 65535, and CMYK does the same inverted, so 65535 means no
    // ink. Lab and gray are stored in hundredths: 4500 is 45, and -1250, kept in an unsigned
    // field, reads back as -12.5. Surplus values such as the 99 are ignored. The HSV case lists no
    // values, so only its type and dimension are checked.
    struct Case {
        HLPSColor record;
        HLColorType type;
        std::vector<double> values;
    } cases[] = {
        {PSRecord(0, 65535, 0, 32768, 99), kRGB, {255, 0, 255 * 32768.0 / 65535}},
        {PSRecord(2, 65535, 0, 0, 65535), kCMYK, {0, 100, 100, 0}},
        {PSRecord(7, 5000, static_cast<uint16_t>(-1250), 300, 7), kLab, {50, -12.5, 3}},
        {PSRecord(8, 4500, 1, 1, 1), kGray, {45}},
        {PSRecord(1, 0, 65535, 65535, 0), kHSV, {}},
    };
    for (const Case& c : cases) {
        HLVector v = HLPSColorToVector(c.record);
        EXPECT_EQ(v.GetColorType(), c.type) << c.record.space;
        EXPECT_EQ(v.GetDim(), HLColorTypeChannels(c.type));
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(v.Get(static_cast<int32_t>(i)), c.values[i], 1e-9) << c.record.space << " " << i;
    }
    // A space number that is not supported gives an empty vector of type 0 rather than an error.
    HLVector unknown = HLPSColorToVector(PSRecord(3, 1, 2, 3, 4));
    EXPECT_EQ(unknown.GetDim(), 0);
    EXPECT_EQ(unknown.GetColorType(), 0u);
}

TEST(HLPSColor, ColoursToRecordsAndBack)
{
    HLVector colors[] = {HLVector(3, kRGB, 10, 128, 255), HLVector(4, kCMYK, 0, 25, 50, 100),
                         HLVector(3, kLab, 62.5, -33.33, 12.04), HLVector(1, kGray, 37.5), HLVector(3, kHSV, 120, 0.5, 0.25)};
    for (const HLVector& color : colors) {
        HLPSColor record;
        HLVectorToPSColor(record, color);
        HLVector back = HLPSColorToVector(record);
        ASSERT_EQ(back.GetColorType(), color.GetColorType());
        // The allowance is one 16-bit step of the type's range plus 0.005, half of the hundredth
        // to which Lab and gray are stored.
        for (int32_t i = 0; i < color.GetDim(); ++i)
            EXPECT_NEAR(back.Get(i), color.Get(i), HLColorTypeRange(color.GetColorType()) / 65535 + 0.005);
    }
    HLPSColor lab;
    HLVectorToPSColor(lab, HLVector(3, kLab, 50, -12.5, 3));
    EXPECT_EQ(lab.space, 7);
    EXPECT_EQ(lab.values[0], 5000);
    EXPECT_EQ(static_cast<int16_t>(lab.values[1]), -1250);
    // The value a three-channel colour does not need is written as 0.
    EXPECT_EQ(lab.values[3], 0);
    HLPSColor cmyk;
    HLVectorToPSColor(cmyk, HLVector(4, kCMYK, 100, 0, 0, 0));
    // Inverted storage again: full ink becomes 0, no ink 65535.
    EXPECT_EQ(cmyk.values[0], 0);
    EXPECT_EQ(cmyk.values[1], 65535);

    // Other colours go through CMYK.
    HLPSColor xyz;
    // XYZ has no record form of its own here, so the result carries the space number of CMYK.
    HLVectorToPSColor(xyz, HLVector(3, kXYZ, 0.9642, 1.0, 0.8249));
    EXPECT_EQ(xyz.space, 2);
}
