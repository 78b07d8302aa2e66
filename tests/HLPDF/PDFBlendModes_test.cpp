/*
 * Blends colours through PDFBlendColors and compares them with values worked out by hand. A mode's
 * function gives a blended value from backdrop and source, and alpha then mixes it with the
 * backdrop. Separable modes work channel by channel on values normalised to 0 to 1, with CMYK
 * complemented first; the modes from Hue to Luminosity treat three components together. Helpers
 * such as PDFSetLum and PDFClipColor are also called directly, and HLPDFTransparencyTrafo is
 * compared with the plain function, one of its two colours being fixed.
 */
#include "HLPDF/PDFBlendModes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLMath/HLAllocationCounter.h"
#include "HLTestSupport.h"

namespace {

using HLColorTypes::kCMYK;
using HLColorTypes::kGray;
using HLColorTypes::kLab;
using HLColorTypes::kRGB;

HLVector BlendTest(int32_t mode, double alpha, const HLVector& backdrop, const HLVector& source)
{
    HLVector result;
    PDFBlendColors(result, mode, alpha, backdrop, source);
    return result;
}

HLVector BlendTestRGB(double r, double g, double b)
{
    return HLVector(3, kRGB, r, g, b);
}

HLVector BlendTestTriple(double a, double b, double c)
{
    // For the helpers called directly, which get values from 0 to 1 here; colours for
    // PDFBlendColors keep their own scale, such as 0 to 255.
    return HLVector(3, HLMakeColorTypeCode('n', 'm', '0', '3'), a, b, c);
}

void ExpectBlendNear(const HLVector& actual, const HLVector& expected, double tolerance)
{
    // ASSERT_EQ leaves only this helper, not the calling test, when the sizes differ; without it
    // the loop could ask expected for components it does not have.
    ASSERT_EQ(actual.GetDim(), expected.GetDim());
    EXPECT_EQ(actual.GetColorType(), expected.GetColorType());
    for (int32_t i = 0; i < actual.GetDim(); ++i)
        EXPECT_NEAR(actual.Get(i), expected.Get(i), tolerance) << "component " << i;
}

}  // namespace

// The separable blend functions at points worked out by hand from the formulas of the PDF
// transparency model (backdrop cb, source cs), on 'GRAY', which blends as it is normalised.
TEST(PDFBlendColors, SeparableModesAtWorkedPoints)
{
    struct Case {
        int32_t mode;
        double cb, cs, expected;
    };
    // Overlay turns on cb, so 0.2 with 0.8 gives 2 x 0.16 = 0.32, while HardLight turns on cs and
    // gives 0.68. ColorDodge 0.3 / (1 - 0.8) = 1.5 is capped at 1, and ColorBurn 1 - 0.9 / 0.5 =
    // -0.8 at 0. SoftLight appears with cs below 0.5 and, above that, with cb on either side of
    // 0.25; for the larger one sqrt(0.64) = 0.8 gives 0.64 + 0.6 x 0.16 = 0.736.
    const Case cases[] = {
        {kPDFBlendNormal, 0.2, 0.8, 0.8},       {kPDFBlendMultiply, 0.5, 0.4, 0.2},
        {kPDFBlendScreen, 0.2, 0.8, 0.84},      {kPDFBlendOverlay, 0.2, 0.8, 0.32},
        {kPDFBlendOverlay, 0.8, 0.2, 0.68},     {kPDFBlendDarken, 0.2, 0.8, 0.2},
        {kPDFBlendLighten, 0.2, 0.8, 0.8},      {kPDFBlendColorDodge, 0.2, 0.5, 0.4},
        {kPDFBlendColorDodge, 0.3, 0.8, 1.0},   {kPDFBlendColorDodge, 0.0, 1.0, 1.0},
        {kPDFBlendColorBurn, 0.8, 0.5, 0.6},    {kPDFBlendColorBurn, 0.1, 0.5, 0.0},
        {kPDFBlendColorBurn, 0.9, 0.0, 0.0},    {kPDFBlendHardLight, 0.2, 0.8, 0.68},
        {kPDFBlendHardLight, 0.8, 0.2, 0.32},   {kPDFBlendSoftLight, 0.5, 0.25, 0.375},
        {kPDFBlendSoftLight, 0.2, 0.8, 0.3488}, {kPDFBlendSoftLight, 0.64, 0.8, 0.736},
        {kPDFBlendDifference, 0.2, 0.8, 0.6},   {kPDFBlendExclusion, 0.2, 0.8, 0.68},
    };
    for (const Case& c : cases) {
        // Grey runs from 0 to 100, so operands and expected value are scaled by 100; alpha 1
        // leaves the bare blend function in the result.
        const HLVector result = BlendTest(c.mode, 1.0, HLVector(1, kGray, c.cb * 100), HLVector(1, kGray, c.cs * 100));
        EXPECT_NEAR(result.Get(0), c.expected * 100, 1e-9) << "mode " << c.mode << " cb " << c.cb << " cs " << c.cs;
    }
    EXPECT_NEAR(PDFBlendSoftLight(0.2, 0.8), 0.3488, 1e-12);
    ExpectBlendNear(PDFBlendHardLight(BlendTestTriple(0.2, 0.8, 0.5), BlendTestTriple(0.8, 0.2, 0.5)),
                    BlendTestTriple(0.68, 0.32, 0.5), 1e-12);
}

TEST(PDFBlendColors, CMYKBlendsOnComplementsAndRGBAsIs)
{
    ExpectBlendNear(BlendTest(kPDFBlendNormal, 0.5, HLVector(4, kCMYK), HLVector(4, kCMYK, 100.0)),
                    HLVector(4, kCMYK, 50.0), 1e-9);
    // 50 percent ink is 0.5 after complementing; 0.5 x 0.5 = 0.25 comes back as 75 percent ink.
    ExpectBlendNear(BlendTest(kPDFBlendMultiply, 1.0, HLVector(4, kCMYK, 50.0), HLVector(4, kCMYK, 50.0)),
                    HLVector(4, kCMYK, 75.0), 1e-9);
    ExpectBlendNear(BlendTest(kPDFBlendMultiply, 1.0, BlendTestRGB(255, 128, 0), BlendTestRGB(128, 128, 128)),
                    BlendTestRGB(128, 128.0 * 128.0 / 255.0, 0), 1e-9);
    // 51 and 204 are 0.2 and 0.8 of 255, so this is the 0.3488 of the table again: 0.3488 x 255 =
    // 88.944.
    ExpectBlendNear(BlendTest(kPDFBlendSoftLight, 1.0, BlendTestRGB(51, 51, 51), BlendTestRGB(204, 204, 204)),
                    BlendTestRGB(88.944, 88.944, 88.944), 1e-9);
    // A source component of 1 after complementing (no cyan) dodges any backdrop to 1 (no cyan).
    ExpectBlendNear(BlendTest(kPDFBlendColorDodge, 1.0, HLVector(4, kCMYK, 70.0, 80.0), HLVector(4, kCMYK, 0.0, 40.0)),
                    HLVector(4, kCMYK, 0.0, 50.0), 1e-9);
    ExpectBlendNear(BlendTest(kPDFBlendColorDodge, 1.0, BlendTestRGB(10, 0, 0), BlendTestRGB(255, 0, 0)),
                    BlendTestRGB(255, 0, 0), 1e-9);
    // Lab blends its normalised L*, a*, b* without complementing.
    const HLVector lab = BlendTest(kPDFBlendMultiply, 1.0, HLVector(3, kLab, 50.0, 0.0, 64.0),
                                   HLVector(3, kLab, 80.0, 64.0, -64.0));
    // a* and b* are normalised as (value + 128) / 256, so 0 is 0.5 and 64 is 0.75; their product
    // 0.375 maps back to -32. L* is 0.5 x 0.8 = 0.4 of 100.
    ExpectBlendNear(lab, HLVector(3, kLab, 40.0, 0.5 * 0.75 * 256 - 128, 0.75 * 0.25 * 256 - 128), 1e-9);
}

// The worked values: a red backdrop given the luminosity 0.5 of a grey source is pushed out of
// gamut and clipped back along its luminosity to (1, 2/7, 2/7); a grey keeps being grey.
TEST(PDFBlendColors, NonSeparableModesOnRGB)
{
    // Red has luminosity 0.3, so reaching 0.5 adds 0.2 to each component and gives (1.2, 0.2,
    // 0.2). Clipping shrinks the distances from 0.5 by 0.5 / 0.7: 1.2 becomes 1 and 0.2 becomes
    // 2/7.
    const HLVector red = BlendTestRGB(255, 0, 0);
    const HLVector grey = BlendTestRGB(127.5, 127.5, 127.5);
    const HLVector clipped = BlendTestRGB(255, 255 * 2.0 / 7.0, 255 * 2.0 / 7.0);
    ExpectBlendNear(BlendTest(kPDFBlendLuminosity, 1.0, red, grey), clipped, 1e-9);
    // Color keeps the source's hue and saturation and takes the backdrop's luminosity, so with the
    // operands exchanged it equals the Luminosity result above.
    ExpectBlendNear(BlendTest(kPDFBlendColor, 1.0, grey, red), clipped, 1e-9);
    ExpectBlendNear(BlendTest(kPDFBlendHue, 1.0, grey, red), grey, 1e-9);
    ExpectBlendNear(BlendTest(kPDFBlendSaturation, 1.0, grey, red), grey, 1e-9);
    // Hue of a colour over a saturated backdrop: the backdrop's saturation and luminosity.
    const HLVector hue = BlendTest(kPDFBlendHue, 1.0, BlendTestRGB(255, 127.5, 0), BlendTestRGB(0, 0, 51));
    EXPECT_NEAR(PDFLum(hue), PDFLum(BlendTestRGB(255, 127.5, 0)), 1e-9);
    // Blue stays the largest component and the other two stay equal, as in the source, although
    // clipping has moved all three.
    EXPECT_GT(hue.Get(2), hue.Get(0));
    EXPECT_NEAR(hue.Get(0), hue.Get(1), 1e-9);
}

// CMYK takes C, M, Y as they are; the transparency model converts them to their complementary RGB,
// blends and converts back. Both must agree, and K comes from the source only for Luminosity.
TEST(PDFBlendColors, NonSeparableCMYKAgreesWithComplementaryRGB)
{
    const HLVector backdrop(4, kCMYK, 10.0, 60.0, 90.0, 30.0);
    const HLVector source(4, kCMYK, 80.0, 20.0, 40.0, 70.0);
    const auto toRGB = [](const HLVector& c) {
        return BlendTestRGB(255 * (1 - c.Get(0) / 100), 255 * (1 - c.Get(1) / 100), 255 * (1 - c.Get(2) / 100));
    };
    for (int32_t mode = kPDFBlendHue; mode <= kPDFBlendLuminosity; ++mode) {
        const HLVector cmyk = BlendTest(mode, 0.75, backdrop, source);
        const HLVector rgb = BlendTest(mode, 0.75, toRGB(backdrop), toRGB(source));
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_NEAR(cmyk.Get(i), 100 * (1 - rgb.Get(i) / 255), 1e-9) << "mode " << mode << " channel " << i;
        // K is only mixed by alpha: 0.25 x 30 + 0.75 x 70 = 60 for Luminosity, and 30 for the
        // other three modes, where both terms use the backdrop's K.
        const double k = mode == kPDFBlendLuminosity ? 70.0 : 30.0;
        EXPECT_NEAR(cmyk.Get(3), 0.25 * 30.0 + 0.75 * k, 1e-9) << "mode " << mode;
    }
}

TEST(PDFBlendColors, Errors)
{
    HLVector result(1, kGray, 42.0);
    EXPECT_EQ(Raised([&] { PDFBlendColors(result, 0, 1, HLVector(3, kRGB), HLVector(3, kLab)); }).GetCode(),
              WrongDataType);
    EXPECT_EQ(Raised([&] { PDFBlendColors(result, kPDFBlendHue, 1, HLVector(3, kLab), HLVector(3, kLab)); }).GetCode(),
              UndefProc);
    EXPECT_EQ(Raised([&] { PDFBlendColors(result, 1, 1, HLVector(3, kRGB), HLVector(2, kRGB)); }).GetCode(),
              IndexError);
    // The three refusals above leave result as it was, so a caller still has its old colour after
    // them.
    EXPECT_EQ(result.ToString(), HLVector(1, kGray, 42.0).ToString());
    // An unknown mode, negative ones too, blends with 0 and then says so.
    for (const int32_t mode : {16, -1}) {
        EXPECT_EQ(Raised([&] {
                      PDFBlendColors(result, mode, 0.5, BlendTestRGB(200, 100, 0), BlendTestRGB(50, 50, 50));
                  }).GetCode(),
                  UndefProc);
        // With a blended value of 0 and alpha 0.5, half of the backdrop remains: 200 becomes 100.
        // Unlike after the refusals above, result has been written although an error was raised.
        ExpectBlendNear(result, BlendTestRGB(100, 50, 0), 1e-9);
    }
}

TEST(PDFBlendColors, HelpersKeepGreyAndBringColoursIntoRange)
{
    const HLVector grey = BlendTestTriple(0.4, 0.4, 0.4);
    ExpectBlendNear(PDFClipColor(grey), grey, 1e-12);
    ExpectBlendNear(PDFSetLum(grey, 0.4), grey, 1e-12);
    ExpectBlendNear(PDFSetLum(grey, 0.7), BlendTestTriple(0.7, 0.7, 0.7), 1e-12);
    ExpectBlendNear(PDFSetSat(grey, 0.5), BlendTestTriple(0, 0, 0), 0);
    // The smallest component goes to 0, the largest to the wanted saturation and the middle one in
    // proportion: (0.5 - 0.2) x 0.3 / 0.6 = 0.15. Two components tied for the largest both get the
    // full value, and a grey, having no spread, gives 0.
    ExpectBlendNear(PDFSetSat(BlendTestTriple(0.2, 0.5, 0.8), 0.3), BlendTestTriple(0, 0.15, 0.3), 1e-12);
    ExpectBlendNear(PDFSetSat(BlendTestTriple(0.4, 0.4, 0.1), 0.5), BlendTestTriple(0.5, 0.5, 0), 1e-12);
    EXPECT_NEAR(PDFSat(BlendTestTriple(0.2, 0.9, 0.5)), 0.7, 1e-12);
    EXPECT_NEAR(PDFLum(BlendTestTriple(1, 0, 0)), 0.3, 1e-12);
    for (const HLVector& out : {BlendTestTriple(1.5, 0.5, 0.2), BlendTestTriple(-0.3, 0.5, 0.6)}) {
        const HLVector clipped = PDFClipColor(out);
        EXPECT_GE(clipped.Min(), -1e-12);
        EXPECT_LE(clipped.Max(), 1 + 1e-12);
        EXPECT_NEAR(PDFLum(clipped), PDFLum(out), 1e-12);
    }
    // Going from luminosity 0.34 to 0.9 adds 0.56 and would take the first component to 1.46, so
    // the result also has to be clipped.
    const HLVector lifted = PDFSetLum(BlendTestTriple(0.9, 0.1, 0.1), 0.9);
    EXPECT_LE(lifted.Max(), 1 + 1e-12);
    EXPECT_NEAR(PDFLum(lifted), 0.9, 1e-12);
    EXPECT_NEAR(PDFBlendScreen(0.2, 0.8), 0.84, 1e-12);
}

TEST(PDFGetBlendModeNames, NamesInModeOrder)
{
    HLArray<HLString> names;
    // An entry added beforehand shows that the list is emptied first: 16 names are expected, not
    // 17.
    names.Add(HLString("stale"));
    PDFGetBlendModeNames(names);
    const char* const expected[] = {"Normal",    "Multiply",   "Screen",    "Overlay", "Darken",     "Lighten",
                                    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
                                    "Hue",       "Saturation", "Color",     "Luminosity"};
    ASSERT_EQ(names.GetCount(), 16);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(names[i], HLString(expected[i])) << i;
}

TEST(HLPDFTransparencyTrafo, BlendsEveryInputWithTheFixedColour)
{
    // Normal at alpha 1 gives the source: the fixed colour when the input is the backdrop, the
    // input itself when the fixed colour is.
    const HLVector fixed(4, kCMYK, 20.0, 40.0, 60.0, 10.0);
    // True makes the input the backdrop and the fixed colour the source; false exchanges the
    // roles.
    HLPDFTransparencyTrafo overInput(fixed, true, kPDFBlendNormal, 1.0);
    HLPDFTransparencyTrafo overFixed(fixed, false, kPDFBlendNormal, 1.0);
    EXPECT_STREQ(overInput.GetClassName(), "HLTrafo");
    EXPECT_EQ(overInput.GetSrcDim(), 0);
    for (const HLVector& in : {HLVector(4, kCMYK), HLVector(4, kCMYK, 100.0, 100.0, 100.0, 100.0)}) {
        ExpectBlendNear(overInput.DoTrafo(in), fixed, 1e-12);
        ExpectBlendNear(overFixed.DoTrafo(in), in, 1e-12);
    }

    // ColorBurn is not symmetric: the flag decides which colour is the backdrop.
    const HLVector in(4, kCMYK, 70.0, 10.0, 30.0, 50.0);
    HLPDFTransparencyTrafo over(fixed, false, kPDFBlendColorBurn, 0.6);
    HLPDFTransparencyTrafo under(fixed, true, kPDFBlendColorBurn, 0.6);
    ExpectBlendNear(over.DoTrafo(in), BlendTest(kPDFBlendColorBurn, 0.6, fixed, in), 0);
    ExpectBlendNear(under.DoTrafo(in), BlendTest(kPDFBlendColorBurn, 0.6, in, fixed), 0);
    // For cyan one order gives 48 and the other 80.5: the burns 1 - 0.2 / 0.3 and 1 - 0.7 / 0.8
    // are each mixed with their own backdrop at alpha 0.6.
    EXPECT_GT(over.DoTrafo(in).MaxDistance(under.DoTrafo(in)), 1.0);
    EXPECT_EQ(Raised([&] { over.DoTrafo(BlendTestRGB(1, 2, 3)); }).GetCode(), WrongDataType);
}

TEST(HLPDFTransparencyTrafo, BlendingMakesNoHeapRequest)
{
    HLPDFTransparencyTrafo cmyk(HLVector(4, kCMYK, 20.0, 40.0, 60.0, 10.0), false, kPDFBlendSoftLight, 0.7);
    HLPDFTransparencyTrafo rgb(BlendTestRGB(20, 140, 230), true, kPDFBlendHue, 0.7);
    const HLVector cmykIn(4, kCMYK, 70.0, 10.0, 30.0, 50.0);
    const HLVector rgbIn = BlendTestRGB(200, 30, 90);
    double sum = 0.0;
    // Created before counting starts and reused in each round, like the inputs, so that only the
    // blending is counted. The two transforms bring in one separable and one non-separable mode.
    HLVector result;
    EXPECT_EQ(HLAllocationsDuring([&] {
                  for (int32_t i = 0; i < 50; ++i) {
                      sum += cmyk.DoTrafo(cmykIn).Get(0) + rgb.DoTrafo(rgbIn).Get(1);
                      PDFBlendColors(result, kPDFBlendLuminosity, 0.5, cmykIn, cmykIn);
                      sum += result.Get(3);
                  }
              }),
              0);
    EXPECT_GT(sum, 0.0);
}
