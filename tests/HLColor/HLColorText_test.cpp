/*
 * Checks how colours are read from text, written as text and named by lightness, chroma and hue.
 * Text goes in through Parse, which gives back a vector, or through ParseError, which gives the
 * code of the raised error; Format turns a vector into a plain string for comparison. Strict
 * parsing raises on bad numbers, while lenient parsing returns an empty vector of type 0. The
 * locale test changes a process-wide setting and restores it itself before it ends.
 */
#include "HLColor/HLColorText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "HLColor/HLColorTestSupport.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

HLVector Parse(HLColorType type, const char* text, bool strict = true)
{
    return HLParseColor(type, HLString(text), strict);
}

// Works through the strict default of Parse: a lenient call on the same text would return an empty
// vector and leave no error whose code could be compared.
int32_t ParseError(HLColorType type, const char* text)
{
    return Raised([&] { Parse(type, text); }).GetCode();
}

void ExpectSameVector(const HLVector& a, const HLVector& b)
{
    EXPECT_EQ(a.GetColorType(), b.GetColorType());
    EXPECT_TRUE(VectorEqual(a, b));
}

std::string Format(const HLVector& v, const char* format = nullptr, int32_t flags = 0)
{
    return HLFormatColor(v, format, flags).GetCString();
}

}  // namespace

TEST(HLColorText, IlluminantNames)
{
    const HLVector d50 = Parse(0, "D50");
    EXPECT_EQ(d50.GetColorType(), kEmis);
    EXPECT_EQ(d50.GetDim(), kHLSpectralBands);
    ExpectSameVector(d50, HLIlluminantSpectrum(5000));
    ExpectSameVector(Parse(0, "D50X"), HLIlluminantSpectrum(5000));
    ExpectSameVector(Parse(kEmis, "D65UV"), HLIlluminantSpectrumNoUV(6500));
    ExpectSameVector(Parse(kEmis, "F11"), HLIlluminantFSpectrum(11));
    ExpectSameVector(Parse(0, "A"), HLBlackbody2850Spectrum());
    ExpectSameVector(Parse(0, "Uniform"), HLEqualEnergySpectrum());
    ExpectSameVector(Parse(0, "Equal"), HLEqualEnergySpectrum());
    // Parsed as numbers instead, which they are not.
    for (const char* text : {"D500", "D5", "d50", "F13"})
        EXPECT_EQ(Parse(0, text, false).GetDim(), 0) << text;
    // The UV name is known as a spectrum but not as an XYZ white, so the text falls through to
    // number parsing and the lenient call returns an empty vector.
    EXPECT_EQ(Parse(kXYZ, "D65UV", false).GetDim(), 0);

    ExpectSameVector(Parse(kXYZ, "D65"), HLTemperatureToXYZ(6500));
    ExpectColor(Parse(kXYZ, "F11"), kXYZ, {100.97, 100, 64.37}, 1e-12);
    ExpectSameVector(Parse(kCIEClass, "A"), HLMakeAWhite());
    ExpectSameVector(Parse(kXYZ, "C"), HLMakeCWhite());
    // Type 0 prefers the spectrum.
    EXPECT_EQ(Parse(0, "F2").GetColorType(), kEmis);
    ExpectSameVector(Parse(kXYZ, "F2"), HLMakeF2White());
}

TEST(HLColorText, Numbers)
{
    ExpectColor(Parse(kLab, "50 10 -20"), kLab, {50, 10, -20});
    // A type name inside the text wins over the requested type, so asking for RGB still yields
    // Lab.
    ExpectColor(Parse(kRGB, "Lab 50 10 -20"), kLab, {50, 10, -20});
    ExpectColor(Parse(0, "XYZ 1.5 2e1 -3"), kXYZ, {1.5, 20, -3});
    ExpectColor(Parse(kLab, "50 10 -20 and more"), kLab, {50, 10, -20});
    ExpectColor(Parse(kDeviceClass, "255 0 0"), kRGB, {255, 0, 0});
    ExpectColor(Parse(kDeviceClass, "10 20 30 40"), kCMYK, {10, 20, 30, 40});
    ExpectColor(Parse(kDeviceClass, "1 2 3 4 5"), HLColorTypeForChannels(5), {1, 2, 3, 4, 5});
    ExpectColor(Parse(kNormClass, "0.5 0.25"), HLNormColorType(2), {0.5, 0.25});
    ExpectColor(Parse(kCIEClass, "50 0 0"), kLab, {50, 0, 0});
    std::string spectrum;
    for (int32_t i = 0; i < kHLSpectralBands; ++i)
        spectrum += "0.5 ";
    EXPECT_EQ(Parse(kCIEClass, spectrum.c_str()).GetColorType(), kRefl);
    EXPECT_EQ(Parse(kCMYK, "", false).GetDim(), 0);
    // Type 0 with no name in the text, or an unknown type, gives an empty vector even in strict
    // mode instead of raising.
    EXPECT_EQ(Parse(0, "1 2 3").GetDim(), 0);
    EXPECT_EQ(Parse(HLMakeColorTypeCode('z', 'z', 'z', 'z'), "1 2 3").GetDim(), 0);
}

TEST(HLColorText, StrictAndLenientFailures)
{
    // The codes depend on how the text ends: after "50 10" nothing is left to read, while the
    // trailing space in "50 10 " leaves a remainder that is not a number.
    EXPECT_EQ(ParseError(kLab, "50 10"), BufferTooSmall);
    EXPECT_EQ(ParseError(kLab, "50 10 "), WrongDataType);
    EXPECT_EQ(ParseError(kLab, ""), BufferTooSmall);
    EXPECT_EQ(ParseError(kLab, "50 x 10"), WrongDataType);
    // The name is found ignoring case but removed only in its exact spelling.
    EXPECT_EQ(ParseError(kRGB, "lab 50 0 0"), WrongDataType);
    // Removing the name shortens the text: its end reads as a missing number.
    EXPECT_EQ(ParseError(kRGB, "Lab 50 0"), WrongDataType);
    EXPECT_EQ(ParseError(kCIEClass, "1 2"), WrongDataType);
    for (const char* text : {"50 10", "50 10 ", "lab 50 0 0"}) {
        const HLVector v = Parse(kLab, text, false);
        EXPECT_EQ(v.GetDim(), 0) << text;
        EXPECT_EQ(v.GetColorType(), 0u) << text;
    }
    EXPECT_EQ(Parse(kCIEClass, "1 2", false).GetDim(), 0);
    std::string many;
    for (int32_t i = 0; i < 1296; ++i)
        many += "1 ";
    EXPECT_EQ(ParseError(kDeviceClass, many.c_str()), DimMismatch);
}

TEST(HLColorText, Formatting)
{
    EXPECT_EQ(Format(HLVector(3, kLab, 50, 10, -5)), "50.00 10.00 -5.00");
    // The built-in format drops the blank after the last value, and the name is then appended with
    // one blank of its own.
    EXPECT_EQ(Format(HLVector(3, kLab, 50, 10, -5), nullptr, kHLFormatColorAppendName), "50.00 10.00 -5.00 Lab");
    EXPECT_EQ(Format(HLVector(3, kRGB, 255, 0, 0)), "255.0 0.0 0.0");
    // With the caller's format the comma follows each formatted value, the last one included, and
    // the format's own blank stays in front of it.
    EXPECT_EQ(Format(HLVector(3, kRGB, 1, 2, 3), "%.1f ", kHLFormatColorCommas), "1.0 ,2.0 ,3.0 ,");
    EXPECT_EQ(Format(HLVector(3, kRGB, 1, 2, 3), "%.1f", kHLFormatColorCommas | kHLFormatColorAppendName),
              "1.0,2.0,3.0, RGB");
    // L* is padded to five characters and a* and b* to six, which leaves room for a sign; one
    // blank separates the columns.
    EXPECT_EQ(Format(HLVector(3, kLab, 5, -1, 2), nullptr, kHLFormatColorAligned), " 5.00  -1.00   2.00");
    EXPECT_EQ(Format(HLVector(3, kRGB, 5, 1, 2), nullptr, kHLFormatColorAligned), "  5.0   1.0   2.0");
    HLVector refl(kHLSpectralBands, kRefl);
    refl.Fill(0.5);
    const std::string spectrum = Format(refl);
    EXPECT_EQ(spectrum.substr(0, 14), "0.5000 0.5000 ");
    // Each of the 36 bands takes six characters and a blank, and the final blank is dropped: 36 *
    // 7 - 1 = 251.
    EXPECT_EQ(spectrum.size(), 36u * 7 - 1);
    // Commas only with a format of the caller's.
    EXPECT_EQ(Format(HLVector(2, kRGB, 1, 2), nullptr, kHLFormatColorCommas), "1.0 2.0");
    // A format without exactly one floating conversion is not used.
    for (const char* bad : {"%d ", "%s", "%f %f", "%.*f", "no conversion", "%Lf", "%n"})
        EXPECT_EQ(Format(HLVector(2, kRGB, 1, 2), bad), "1.0 2.0") << bad;
    // A doubled percent sign is a literal and does not count as a conversion, so this format still
    // has exactly one.
    EXPECT_EQ(Format(HLVector(2, kRGB, 1, 2), "%% %+8.3e"), "% +1.000e+00% +2.000e+00");
    EXPECT_EQ(Format(HLVector()), "");
}

TEST(HLColorText, FormattingIgnoresTheHostLocale)
{
    // The string returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    EXPECT_EQ(Format(HLVector(3, kLab, 50.5, 10, -5)), "50.50 10.00 -5.00");
    ExpectColor(Parse(kLab, "50.5 10.25 -5"), kLab, {50.5, 10.25, -5});
    // The checks above do not leave the test when they fail, so the old locale comes back and
    // later tests format under the setting they started with.
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(HLColorText, ColourNames)
{
    struct Case {
        double j, c, h;
        const char* name;
    };
    // Chroma 5 reads as a neutral whose name follows the lightness, and chroma 40 reads as a hue.
    // Negative hues wrap: -20 is 340 and gives "Magenta", -60 is 300 and gives "Violet".
    const Case cases[] = {
        {20, 5, 0, "Black"},   {50, 5, 0, "Gray"},     {80, 14, 100, "White"}, {50, 40, 350, "Magenta"},
        {50, 40, 10, "Magenta"}, {50, 40, 30, "Red"}, {50, 40, 60, "Orange"}, {50, 40, 100, "Yellow"},
        {50, 40, 150, "Green"}, {50, 40, 200, "Cyan"},  {50, 40, 260, "Blue"},  {50, 40, 300, "Violet"},
        {50, 40, -20, "Magenta"}, {50, 40, -60, "Violet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(HLColorNameOfColor(HLVector(3, kJCh, c.j, c.c, c.h)).GetCString()), c.name)
            << c.j << " " << c.c << " " << c.h;
    EXPECT_EQ(std::string(HLColorNameOfColor(HLVector(3, kRGB, 255, 0, 0)).GetCString()), "Red");
    EXPECT_EQ(std::string(HLColorNameOfColor(HLVector(3, kLab, 95, 0, 0)).GetCString()), "White");
    // Without a usable type, or with too few channels for it, the name is empty and no error is
    // raised.
    EXPECT_TRUE(HLColorNameOfColor(HLVector(3, 0, 1, 2, 3)).IsEmpty());
    EXPECT_TRUE(HLColorNameOfColor(HLVector(2, kLab, 1, 2)).IsEmpty());
}
