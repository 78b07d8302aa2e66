/*
 * Pins down the colour type functions with tables of exact values. A type is a four-character
 * code, and from it the functions derive channel counts, classes, names, limits, whites and
 * blacks; the later tests feed these types into byte forms, limiting, test spectra and ready-made
 * colours. Tables hold a case per row and one loop runs them, so a new code usually needs just a
 * new row. Unknown codes such as "abcd" recur throughout, because the reaction differs: some
 * functions return 0 or an empty vector, others raise an error. The last test measures heap use
 * through a global counter.
 */
#include "HLColor/HLColors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "HLColor/HLCIETrafo.h"
#include "HLMath/HLAllocationCounter.h"
#include "HLColor/HLColorTestSupport.h"
#include "HLTestSupport.h"

namespace {

using namespace HLColorTypes;

// The array of five means four characters plus the terminator, so a literal of another length does
// not compile. Short codes must therefore be written with their blanks, as in "XYZ ".
constexpr HLColorType Code(const char (&s)[5])
{
    return HLMakeColorTypeCode(s[0], s[1], s[2], s[3]);
}

// Reduces a raised error to its code, so that refusals can be compared in one line.
int32_t RaisedCode(const std::function<void()>& f)
{
    return Raised(f).GetCode();
}

TEST(HLColors, ChannelCountsOfCodesAndFamilies)
{
    struct Case
    {
        HLColorType type;
        int32_t channels;
    };
    // Families carry their count in the code. After "mc" and "nm" come two base-36 digits: 0G is
    // 16, 10 is 36 and ZZ is 35 * 36 + 35 = 1295. Lower-case letters are not digits, so mcab gives
    // 0. The nCLR codes use one hexadecimal digit, which ends at F = 15. Case matters for fixed
    // codes as well: dens is a spectrum of 36 values, DENS has four channels.
    const Case cases[] = {
        {Code("mc0G"), 16}, {Code("nm10"), 36}, {Code("mcZZ"), 1295}, {Code("mcab"), 0}, {Code("mc0a"), 0},
        {Code("nm00"), 0},  {Code("kelv"), 1},  {kCIEClass, 0},       {kNormClass, 0},    {0, 0},
        {Code("XYZ "), 3},  {Code("LabX"), 4},  {Code("refl"), 36},   {Code("dens"), 36}, {Code("DENS"), 4},
        {Code("GRAY"), 1},  {Code("6CLR"), 6},  {Code("FCLR"), 15},   {Code("0CLR"), 0},  {Code("GCLR"), 0},
        {Code("abcd"), 0},  {Code("HSV "), 3},  {Code("Lcsh"), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLColorTypeChannels(c.type), c.channels) << HLColorSpaceName(c.type).GetCString();
}

TEST(HLColors, SpaceClasses)
{
    EXPECT_EQ(HLColorSpaceClassOf(Code("mc0G")), kDeviceClass);
    EXPECT_EQ(HLColorSpaceClassOf(Code("nm03")), kNormClass);
    EXPECT_EQ(HLColorSpaceClassOf(kNormClass), kNormClass);
    // Upper-case DENS is in the class for other types, while lower-case dens counts as a CIE type;
    // a class code belongs to itself.
    EXPECT_EQ(HLColorSpaceClassOf(Code("DENS")), kOtherClass);
    EXPECT_EQ(HLColorSpaceClassOf(Code("dens")), kCIEClass);
    EXPECT_EQ(HLColorSpaceClassOf(Code("3CLR")), kDeviceClass);
    EXPECT_EQ(HLColorSpaceClassOf(kCIEClass), kCIEClass);
    EXPECT_EQ(HLColorSpaceClassOf(Code("abcd")), 0u);
    EXPECT_EQ(HLColorSpaceClassOf(0), 0u);
}

TEST(HLColors, CodesFromCounts)
{
    EXPECT_EQ(HLColorTypeForChannels(0), 0u);
    // Counts 1, 3 and 4 have names of their own. The others up to 15 become nCLR with a
    // hexadecimal digit, and from 16 on the two-digit mc family takes over.
    EXPECT_EQ(HLColorTypeForChannels(1), Code("GRAY"));
    EXPECT_EQ(HLColorTypeForChannels(2), Code("2CLR"));
    EXPECT_EQ(HLColorTypeForChannels(3), Code("CMY "));
    EXPECT_EQ(HLColorTypeForChannels(4), Code("CMYK"));
    EXPECT_EQ(HLColorTypeForChannels(10), Code("ACLR"));
    EXPECT_EQ(HLColorTypeForChannels(15), Code("FCLR"));
    EXPECT_EQ(HLColorTypeForChannels(16), Code("mc0G"));
    EXPECT_EQ(HLColorTypeForChannels(1295), Code("mcZZ"));
    // For inks, 1 and 3 stay 1CLR and 3CLR, but 4 is still CMYK. HLNColorTypeForChannels is the
    // one that returns 4CLR.
    EXPECT_EQ(HLColorTypeForInks(3), Code("3CLR"));
    EXPECT_EQ(HLColorTypeForInks(1), Code("1CLR"));
    EXPECT_EQ(HLColorTypeForInks(4), Code("CMYK"));
    EXPECT_EQ(HLNColorTypeForChannels(4), Code("4CLR"));
    EXPECT_EQ(HLNColorTypeForChannels(5), Code("5CLR"));
    // Zero channels still give a code in the normalised family, while HLColorTypeForChannels
    // answers 0 with no type.
    EXPECT_EQ(HLNormColorType(0), Code("nm00"));
    EXPECT_EQ(HLNormColorType(3), Code("nm03"));
    EXPECT_EQ(HLNormColorTypeOf(Code("refl")), Code("nm10"));
    // Every count round-trips through its code.
    for (int32_t n = 0; n <= 1295; ++n) {
        ASSERT_EQ(HLColorTypeChannels(HLColorTypeForChannels(n)), n);
        ASSERT_EQ(HLColorTypeChannels(HLNormColorType(n)), n);
    }
    // The first values beyond either end of the range must raise an error, not wrap round into a
    // wrong code.
    for (int32_t n : {1296, -1}) {
        EXPECT_EQ(RaisedCode([n] { HLColorTypeForChannels(n); }), DimMismatch);
        EXPECT_EQ(RaisedCode([n] { HLColorTypeForInks(n); }), DimMismatch);
        EXPECT_EQ(RaisedCode([n] { HLNColorTypeForChannels(n); }), DimMismatch);
        EXPECT_EQ(RaisedCode([n] { HLNormColorType(n); }), DimMismatch);
    }
    HLError e = Raised([] { HLColorTypeForChannels(1296); });
    EXPECT_STREQ(e.GetFile(), "Colors");
    EXPECT_FALSE(e.HasDetail());
}

TEST(HLColors, PolarAndCartesianPartners)
{
    // The second argument is the answer for a type without a partner. The two directions are not
    // exact inverses: RGB goes to HLS, but HSV leads back to RGB as well.
    EXPECT_EQ(HLPolarColorType(Code("RGB "), 0), Code("HLS "));
    EXPECT_EQ(HLPolarColorType(Code("Lab "), 0), Code("LCh "));
    EXPECT_EQ(HLPolarColorType(Code("Luv "), 0), Code("LChu"));
    EXPECT_EQ(HLPolarColorType(Code("Jab "), 0), Code("JCh "));
    EXPECT_EQ(HLPolarColorType(Code("Lcs "), 0), Code("Lcsh"));
    EXPECT_EQ(HLPolarColorType(Code("HSV "), 7), 7u);
    EXPECT_EQ(HLCartesianColorType(Code("HSV "), 0), Code("RGB "));
    EXPECT_EQ(HLCartesianColorType(Code("LChu"), 0), Code("Luv "));
    // CMY counts as its own Cartesian form, so the type itself comes back and not the fallback.
    // CMYK has no such form and returns the 9.
    EXPECT_EQ(HLCartesianColorType(Code("CMY "), 0), Code("CMY "));
    EXPECT_EQ(HLCartesianColorType(Code("CMYK"), 9), 9u);
}

TEST(HLColors, DisplayNames)
{
    struct Case
    {
        HLColorType type;
        const char* name;
    };
    // Names longer than the code are special cases; other codes are shown without trailing blanks
    // or control characters. Type 0 and four blanks differ, as NoSpace and None. The literal with
    // \x01 is split in two because the following b would otherwise be read as another hexadecimal
    // digit of the escape.
    const Case cases[] = {
        {Code("LChu"), "LCh-uv"}, {Code("Yuv "), "Yu'v'"},     {Code("DENS"), "CMYK-Density"},
        {Code("XYZ "), "XYZ"},    {0, "NoSpace"},               {Code("    "), "None"},
        {kNormClass, "NormSpace"}, {kCIEClass, "CIESpace"},     {Code("mc0G"), "mc0G"},
        {Code("1CLR"), "1CLR"},   {Code("refl"), "Remission"}, {Code("kelv"), "Kelvin"},
        {Code("a\x01" "b "), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLColorSpaceName(c.type), c.name);
}

TEST(HLColors, TypesFromNames)
{
    struct Case
    {
        const char* text;
        HLColorType type;
    };
    // The search ignores case and finds a name anywhere in the text, but it must stand as a whole
    // word: "Labor" fails, while Lab between a tab and a line end is found. The codes mc0G and
    // nm10 are valid types, yet they are not recognised as names.
    const Case cases[] = {
        {"xyzn 1 2 3", Code("XYZN")},   {"Labor 1 2 3", 0},           {"Remission", Code("refl")},
        {"LCh-uv 50 20 30", Code("LChu")}, {"CMYK-Density 1 1 1 1", Code("DENS")}, {"lab", Code("Lab ")},
        {"ciespace", kCIEClass},        {"XYZ 1 2 3", Code("XYZ ")},  {"values\tLab\n", Code("Lab ")},
        {"CMYK 0 0 0 100", Code("CMYK")}, {"6CLR", Code("6CLR")},     {"nm03", Code("nm03")},
        {"mc0G", 0},                    {"nm10", 0},                  {"", 0},
        {"Yu'v' 1 0.2 0.3", Code("Yuv ")}, {"Density", Code("dens")}, {"NormSpace", kNormClass},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLColorTypeFromName(c.text), c.type) << c.text;
    // Only the first occurrence counts: a later whole word does not rescue the name.
    EXPECT_EQ(HLColorTypeFromName("Labs Lab"), 0u);
}

TEST(HLColors, ChannelNames)
{
    struct Case
    {
        HLColorType type;
        int32_t channel;
        int32_t style;
        const char* name;
    };
    // Style 0 puts the type's name in front, style 1 gives the long form and style 2 the short
    // one. Spectral channels are named by wavelength, 380 + 10 * channel, so channel 35 is 730.
    // Many-ink names count from 0 in style 1 (MCH_5) but from 1 in style 2 (MCH_6). For Yu'v' the
    // third channel is named by an apostrophe, the third character of the display name. Channels
    // out of range and unknown types have an empty name.
    const Case cases[] = {
        {Code("refl"), 0, 0, "SPECTRAL_NM_380"}, {Code("refl"), 35, 1, "SPECTRAL_NM_730"},
        {Code("dens"), 1, 0, "Density_390"},     {Code("emis"), 2, 0, "E_400"},
        {Code("tran"), 3, 2, "T_410"},           {Code("CMYK"), 3, 0, "CMYK_K"},
        {Code("CMYK"), 0, 1, "Cyan"},            {Code("CMY "), 2, 2, "Yellow"},
        {Code("6CLR"), 5, 0, "6CLR_6"},          {Code("6CLR"), 5, 1, "MCH_5"},
        {Code("6CLR"), 5, 2, "MCH_6"},           {Code("Yuv "), 2, 0, "Yu'v'_'"},
        {Code("Yuv "), 0, 0, "Yu'v'_Y"},         {Code("RGB "), 0, 2, "R"},
        {Code("RGB "), 1, 1, "Green"},           {Code("RGB "), 2, 0, "RGB_B"},
        {Code("LCh "), 2, 1, "H"},               {Code("LCh "), 2, 2, "h"},
        {Code("LCh "), 2, 0, "LCh_h"},           {Code("Lab "), 1, 1, "A"},
        {Code("Lab "), 2, 2, "b"},               {Code("Lab "), 1, 0, "Lab_a"},
        {Code("XYZ "), 1, 1, "Y"},               {Code("XYZ "), 2, 0, "XYZ_Z"},
        {Code("GRAY"), 0, 0, "GRAY"},            {Code("GRAY"), 0, 1, "Gray"},
        {Code("DENS"), 0, 0, "CMYK-Density_C"},  {Code("mc0G"), 15, 0, "mc0G_16"},
        {Code("Luv "), 1, 1, "Luv_u"},           {Code("CMYK"), 4, 0, ""},
        {Code("CMYK"), -1, 1, ""},               {Code("abcd"), 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HLChannelName(c.type, c.channel, c.style), c.name)
            << HLColorSpaceName(c.type).GetCString() << " " << c.channel << " " << c.style;
}

TEST(HLColors, PredicatesAndRelations)
{
    EXPECT_TRUE(HLIsKnownColorType(Code("mc0G")));
    EXPECT_FALSE(HLIsKnownColorType(Code("abcd")));
    // The check returns the code itself when it is known and 0 otherwise, so its result can be
    // used directly as a type.
    EXPECT_EQ(HLValidColorType(Code("abcd")), 0u);
    EXPECT_EQ(HLValidColorType(Code("Lab ")), Code("Lab "));
    EXPECT_TRUE(HLIsCIEColorType(Code("kelv")));
    EXPECT_FALSE(HLIsCIEColorType(Code("DENS")));
    EXPECT_TRUE(HLIsDeviceColorType(Code("HSV ")));
    EXPECT_TRUE(HLIsNormColorType(kNormClass));
    EXPECT_TRUE(HLIsNormColorType(Code("nm03")));
    EXPECT_TRUE(HLIsSpectralColorType(Code("dens")));
    EXPECT_FALSE(HLIsSpectralColorType(Code("DENS")));
    EXPECT_TRUE(HLIsSpectralOrDensityColorType(Code("DENS")));
    EXPECT_TRUE(HLIsMultiColorType(Code("FCLR")));
    EXPECT_TRUE(HLIsMultiColorType(Code("mc0G")));
    EXPECT_FALSE(HLIsMultiColorType(Code("CMYK")));
    EXPECT_TRUE(HLIsInkColorType(Code("CMYK")));
    EXPECT_TRUE(HLIsInkColorType(Code("GRAY")));
    EXPECT_FALSE(HLIsInkColorType(Code("RGB ")));
    EXPECT_TRUE(HLIsLabLikeColorType(Code("XYZN")));
    EXPECT_FALSE(HLIsLabLikeColorType(Code("XYZ ")));
    EXPECT_TRUE(HLIsColorSpaceClass(kNormClass));
    // nm03 belongs to the normalised class but is not the class code, and 0 is not a class either.
    EXPECT_FALSE(HLIsColorSpaceClass(Code("nm03")));
    EXPECT_FALSE(HLIsColorSpaceClass(0));

    // Two unknown codes share class 0 and therefore count as the same class. Code that needs known
    // types has to test for that separately.
    EXPECT_TRUE(HLSameColorSpaceClass(Code("abcd"), Code("wxyz")));
    EXPECT_FALSE(HLSameColorSpaceClass(Code("Lab "), Code("RGB ")));
    // In this variant a type of 0 fits any class, for ends that have not been given a type.
    EXPECT_TRUE(HLSameColorSpaceClassOrUnset(Code("Lab "), 0));
    EXPECT_TRUE(HLSameColorSpaceClassOrUnset(Code("Lab "), Code("XYZ ")));
    EXPECT_FALSE(HLSameColorSpaceClassOrUnset(Code("Lab "), Code("CMYK")));

    // Matching is stricter than sharing a class: Lab and XYZ do not match, but Lab matches the CIE
    // class code in either order. 0 works as a wildcard.
    EXPECT_FALSE(HLColorTypeMatches(Code("Lab "), Code("XYZ ")));
    EXPECT_TRUE(HLColorTypeMatches(Code("Lab "), kCIEClass));
    EXPECT_TRUE(HLColorTypeMatches(kCIEClass, Code("Lab ")));
    EXPECT_FALSE(HLColorTypeMatches(Code("Lab "), kDeviceClass));
    EXPECT_FALSE(HLColorTypeMatches(kCIEClass, kDeviceClass));
    EXPECT_TRUE(HLColorTypeMatches(Code("Lab "), 0));
    EXPECT_TRUE(HLColorTypeMatches(Code("nm03"), kNormClass));

    // CIE types are compatible with one another. Ink types need the same channel count, so 1CLR
    // goes with GRAY and 3CLR with CMY. RGB and HSV fail although both are device types with three
    // channels.
    EXPECT_TRUE(HLCompatibleColorTypes(Code("Lab "), Code("XYZ ")));
    EXPECT_TRUE(HLCompatibleColorTypes(Code("CMY "), Code("3CLR")));
    EXPECT_TRUE(HLCompatibleColorTypes(Code("CMYK"), Code("4CLR")));
    EXPECT_TRUE(HLCompatibleColorTypes(Code("1CLR"), Code("GRAY")));
    EXPECT_FALSE(HLCompatibleColorTypes(Code("CMYK"), Code("3CLR")));
    EXPECT_FALSE(HLCompatibleColorTypes(Code("RGB "), Code("HSV ")));
}

TEST(HLColors, ChannelLimits)
{
    struct Case
    {
        HLColorType type;
        int32_t channel;
        double min, max, max8, max16;
    };
    // The 8-bit and 16-bit maxima are what the highest code can express when the full range is
    // divided by 256 or 65536. For XYZ that is 200 * 255 / 256 = 199.21875, and for Lab's a it is
    // -128 + 256 * 65535 / 65536 = 127.99609375. A channel beyond the last one, such as Lab 5,
    // gets -128 and 128 without that reduction. Unknown types fall back to 0..100.
    const Case cases[] = {
        {Code("LCh "), 1, 0, 255, 255, 255},
        {Code("LCh "), 2, 0, 360, 360, 360},
        {Code("LCh "), 7, 0, 360, 360, 360},
        {Code("Yxy "), 0, 0, 200, 200, 200},
        {Code("Yxy "), 1, 0, 1, 1, 1},
        {Code("mc0G"), 5, 0, 100, 100, 100},
        {Code("XYZN"), 0, 0, 1, 1, 1},
        {Code("Lab "), 0, 0, 100, 100, 100},
        {Code("Lab "), 1, -128, 128, 127, 127.99609375},
        {Code("Lab "), 5, -128, 128, 128, 128},
        {Code("LabX"), 2, -128, 128, 127, 127.99609375},
        {Code("LabX"), 3, 0, 100, 100, 100},
        {Code("Lcs "), 2, -150, 150, 150, 150},
        {Code("XYZ "), 0, 0, 200, 199.21875, 199.9969482421875},
        {Code("XYZ "), 2, 0, 200, 199.21875, 199.9969482421875},
        {Code("HLS "), 0, 0, 360, 360, 360},
        {Code("HSV "), 2, 0, 100, 100, 100},
        {Code("kelv"), 0, 1000, 30000, 30000, 30000},
        {Code("emis"), 20, 0, 2000, 2000, 2000},
        {Code("DENS"), 3, 0, 10, 10, 10},
        {Code("nm05"), 4, 0, 1, 1, 1},
        {Code("abcd"), 0, 0, 100, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HLColorSpaceName(c.type).GetCString());
        // The lower limit is the same in the three encodings. The comparisons can be exact because
        // the reduced maxima are sums of powers of two, which a double stores without rounding.
        EXPECT_EQ(HLColorTypeMin(c.type, c.channel), c.min);
        EXPECT_EQ(HLColorTypeMin8(c.type, c.channel), c.min);
        EXPECT_EQ(HLColorTypeMin16(c.type, c.channel), c.min);
        EXPECT_EQ(HLColorTypeMax(c.type, c.channel), c.max);
        EXPECT_EQ(HLColorTypeMax8(c.type, c.channel), c.max8);
        EXPECT_EQ(HLColorTypeMax16(c.type, c.channel), c.max16);
    }
    // The range is one figure for a whole type and not a difference of channel limits: Lcs gives
    // 256 although its third channel spans -150 to 150, and kelv gives its maximum of 30000, not
    // 29000.
    EXPECT_EQ(HLColorTypeRange(Code("Lcs ")), 256);
    EXPECT_EQ(HLColorTypeRange(Code("LChu")), 360);
    EXPECT_EQ(HLColorTypeRange(Code("nm03")), 1);
    EXPECT_EQ(HLColorTypeRange(kNormClass), 1);
    EXPECT_EQ(HLColorTypeRange(Code("abcd")), 100);
    EXPECT_EQ(HLColorTypeRange(Code("kelv")), 30000);
    EXPECT_EQ(HLColorTypeRange(Code("emis")), 2000);
}

TEST(HLColors, LimitVectors)
{
    ExpectColor(HLMinColorOfType(Code("Lab ")), Code("Lab "), {0, -128, -128});
    ExpectColor(HLMaxColorOfType(Code("LCh ")), Code("LCh "), {100, 255, 360});
    // Encoding 1 selects the 8-bit limits and 2 the 16-bit ones; values outside the known
    // encodings raise ArgErr.
    ExpectColor(HLMaxColorOfTypeEncoded(Code("Lab "), 1), Code("Lab "), {100, 127, 127});
    ExpectColor(HLMaxColorOfTypeEncoded(Code("XYZ "), 2), Code("XYZ "),
                 {199.9969482421875, 199.9969482421875, 199.9969482421875});
    ExpectColor(HLMinColorOfTypeEncoded(Code("LabX"), 2), Code("LabX"), {0, -128, -128, 0});
    EXPECT_EQ(HLMaxColorOfType(Code("abcd")).GetDim(), 0);
    for (int32_t encoding : {3, -1}) {
        EXPECT_EQ(RaisedCode([encoding] { HLMaxColorOfTypeEncoded(Code("Lab "), encoding); }), ArgErr);
        EXPECT_EQ(RaisedCode([encoding] { HLMinColorOfTypeEncoded(Code("Lab "), encoding); }), ArgErr);
    }
}

TEST(HLColors, Whites)
{
    // XYZN runs the other way round: white is 0, 0, 0 here and black is 1, 1, 1 in the test below.
    ExpectColor(HLWhiteOfType(Code("XYZN")), Code("XYZN"), {0, 0, 0});
    ExpectColor(HLWhiteOfType(Code("XYZ ")), Code("XYZ "), {96.42, 100, 82.49});
    ExpectColor(HLWhiteOfType(Code("HLS ")), Code("HLS "), {0, 100, 0});
    // White differs between the two polar forms of RGB: HSV needs full value at saturation 0, HLS
    // full lightness in its middle channel.
    ExpectColor(HLWhiteOfType(Code("HSV ")), Code("HSV "), {0, 0, 100});
    ExpectColor(HLWhiteOfType(Code("LChu")), Code("LChu"), {100, 0, 0});
    ExpectColor(HLWhiteOfType(Code("LabX")), Code("LabX"), {100, 0, 0, 0});
    ExpectColor(HLWhiteOfType(Code("RGB ")), Code("RGB "), {255, 255, 255});
    ExpectColor(HLWhiteOfType(Code("CMYK")), Code("CMYK"), {0, 0, 0, 0});
    // The colour temperature uses its lower limit as white and its upper limit as black.
    ExpectColor(HLWhiteOfType(Code("kelv")), Code("kelv"), {1000});
    ExpectColor(HLWhiteOfType(Code("dens")), Code("dens"), std::vector<double>(36, 0));
    ExpectColor(HLWhiteOfType(Code("refl")), Code("refl"), std::vector<double>(36, 1));
    ExpectColor(HLWhiteOfType(Code("emis")), Code("emis"), std::vector<double>(36, 1));
    // D50 chromaticities: x 0.3457, y 0.3585; u' 0.2092, v' 0.4881.
    ExpectColor(HLWhiteOfType(Code("Yxy ")), Code("Yxy "), {100, 0.3457, 0.3585}, 5e-5);
    ExpectColor(HLWhiteOfType(Code("Yuv ")), Code("Yuv "), {100, 0.2092, 0.4881}, 5e-5);
    // An unknown type is kept on the result, but without channels there is nothing to fill in.
    HLVector unknown = HLWhiteOfType(Code("abcd"));
    EXPECT_EQ(unknown.GetDim(), 0);
    EXPECT_EQ(unknown.GetColorType(), Code("abcd"));
}

TEST(HLColors, Blacks)
{
    ExpectColor(HLBlackOfType(Code("XYZN"), 0), Code("XYZN"), {1, 1, 1});
    // The mode decides how black is built from inks. Mode 2 uses K alone, mode 3 uses C, M and Y
    // without K, and mode 1 uses the four together; inks five and six stay at 0.
    ExpectColor(HLBlackOfType(Code("6CLR"), 2), Code("6CLR"), {0, 0, 0, 100, 0, 0});
    ExpectColor(HLBlackOfType(Code("6CLR"), 1), Code("6CLR"), {100, 100, 100, 100, 0, 0});
    ExpectColor(HLBlackOfType(Code("6CLR"), 3), Code("6CLR"), {100, 100, 100, 0, 0, 0});
    ExpectColor(HLBlackOfType(Code("CMYK"), 0), Code("CMYK"), {100, 100, 100, 100});
    ExpectColor(HLBlackOfType(Code("CMYK"), 1), Code("CMYK"), {100, 100, 100, 100});
    ExpectColor(HLBlackOfType(Code("CMYK"), 2), Code("CMYK"), {0, 0, 0, 100});
    ExpectColor(HLBlackOfType(Code("CMYK"), 3), Code("CMYK"), {100, 100, 100, 0});
    // An unlisted mode such as 9 acts like mode 0, with full ink in the four channels.
    ExpectColor(HLBlackOfType(Code("CMYK"), 9), Code("CMYK"), {100, 100, 100, 100});
    // Without a K channel mode 2 cannot use K alone, so it falls back to full C, M and Y.
    ExpectColor(HLBlackOfType(Code("CMY "), 2), Code("CMY "), {100, 100, 100});
    ExpectColor(HLBlackOfType(Code("3CLR"), 2), Code("3CLR"), {100, 100, 100});
    ExpectColor(HLBlackOfType(Code("GRAY"), 3), Code("GRAY"), {100});
    ExpectColor(HLBlackOfType(Code("LabX"), 2), Code("LabX"), {0, 0, 0, 100});
    // The chromaticities stay at 0.33 although the luminance is 0, because v' is a divisor on the
    // way back to XYZ.
    ExpectColor(HLBlackOfType(Code("Yuv "), 1), Code("Yuv "), {0, 0.33, 0.33});
    ExpectColor(HLBlackOfType(Code("HSV "), 3), Code("HSV "), {0, 0, 0});
    ExpectColor(HLBlackOfType(Code("DENS"), 0), Code("DENS"), {10, 10, 10, 10});
    ExpectColor(HLBlackOfType(Code("kelv"), 0), Code("kelv"), {30000});
    ExpectColor(HLBlackOfType(Code("dens"), 0), Code("dens"), std::vector<double>(36, 10));
    ExpectColor(HLBlackOfType(Code("refl"), 0), Code("refl"), std::vector<double>(36, 0));
    ExpectColor(HLBlackOfType(Code("nm02"), 0), Code("nm02"), {1, 1});
}

TEST(HLColors, ChannelPrimaries)
{
    ExpectColor(HLChannelPrimary(Code("Lab "), 2), Code("RGB "), {224, 224, 0});
    ExpectColor(HLChannelPrimary(Code("XYZ "), 0), Code("RGB "), {127.5, 127.5, 127.5});
    ExpectColor(HLChannelPrimary(Code("LCh "), 1), Code("RGB "), {224, 0, 224});
    ExpectColor(HLChannelPrimary(Code("RGB "), 1), Code("RGB "), {0, 255, 0});
    ExpectColor(HLChannelPrimary(Code("GRAY"), 0), Code("GRAY"), {100});
    ExpectColor(HLChannelPrimary(Code("CMYK"), 1), Code("CMYK"), {0, 100, 0, 0});
    // The other channels sit at their minimum, not at 0, so a and b are -128.
    ExpectColor(HLChannelPrimary(Code("LabX"), 3), Code("LabX"), {0, -128, -128, 100});
    // A channel that does not exist gives an empty vector without a type, unlike the limit and
    // white functions, which keep an unknown type.
    HLVector none = HLChannelPrimary(Code("CMYK"), 4);
    EXPECT_EQ(none.GetDim(), 0);
    EXPECT_EQ(none.GetColorType(), 0u);
    EXPECT_EQ(HLChannelPrimary(Code("CMYK"), -1).GetDim(), 0);
}

TEST(HLColors, ByteAndWordForms)
{
    // The ICC 8-bit Lab encoding: 0 is -128, 128 is a neutral 0, 255 is the 8-bit maximum.
    const uint8_t bytes[3] = {255, 0, 128};
    ExpectColor(HLColorFromBytes(Code("Lab "), bytes), Code("Lab "), {100, -128, 0}, 1e-12);
    const uint16_t words[3] = {65535, 0, 65535};
    // The highest word gives the 16-bit maximum of XYZ, 200 * 65535 / 65536, and not the nominal
    // 200.
    ExpectColor(HLColorFromWords(Code("XYZ "), words), Code("XYZ "), {199.9969482421875, 0, 199.9969482421875},
                 1e-12);
    uint8_t outBytes[4] = {};
    // Ink 200 lies beyond the maximum of 100 and is held at 255; without the clamp 510 would not
    // fit into a byte.
    HLColorToBytes(HLVector(4, Code("CMYK"), 0, 50, 100, 200), outBytes);
    EXPECT_EQ(outBytes[0], 0);
    EXPECT_EQ(outBytes[2], 255);
    EXPECT_EQ(outBytes[3], 255);
    uint16_t outWords[3] = {};
    // Reading and writing must use the same 16-bit maxima, otherwise 65535 would not come back
    // exactly from Lab's b of 127.99609375.
    HLColorToWords(HLColorFromWords(Code("Lab "), words), outWords);
    EXPECT_EQ(outWords[0], 65535);
    EXPECT_EQ(outWords[1], 0);
    EXPECT_EQ(outWords[2], 65535);
    // No channels: an empty vector of the type, and nothing written.
    HLVector empty = HLColorFromBytes(Code("abcd"), bytes);
    EXPECT_EQ(empty.GetDim(), 0);
    EXPECT_EQ(empty.GetColorType(), Code("abcd"));
    // The 7 is a marker: it would change if a colour without channels wrote even one byte.
    uint8_t untouched[1] = {7};
    HLColorToBytes(HLVector(0, Code("Lab ")), untouched);
    EXPECT_EQ(untouched[0], 7);
}

TEST(HLColors, LimitColor)
{
    struct Case
    {
        HLVector in;
        double tolerance;
        std::vector<double> out;
    };
    // Lab's a and b shrink by a common factor so that the hue stays: a = 200 needs 128 / 200 =
    // 0.64, which also takes b from 100 to 64. Hues wrap instead of clipping, so -30 becomes 330
    // and 725 becomes 5. A tolerance of 1 also pulls values near a limit onto it, as 254.5 goes to
    // 255 while 3 stays. A negative tolerance switches limiting off.
    const Case cases[] = {
        {HLVector(3, Code("Lab "), 50, 200, 100), 0, {50, 128, 64}},
        {HLVector(3, Code("Lab "), 50, -256, 64), 0, {50, -128, 32}},
        {HLVector(3, Code("Lab "), 150, 10, -10), 0, {100, 10, -10}},
        {HLVector(3, Code("Lcs "), 50, 300, 0), 0, {50, 150, 0}},
        {HLVector(4, Code("LabX"), 50, 0, -200, 120), 0, {50, 0, -128, 100}},
        {HLVector(3, Code("LCh "), 50, 20, -30), 0, {50, 20, 330}},
        {HLVector(3, Code("LCh "), 50, 300, 725), 0, {50, 255, 5}},
        {HLVector(3, Code("HSV "), -90, 50, 50), 0, {270, 50, 50}},
        {HLVector(3, Code("RGB "), 254.5, 3, 300), 1, {255, 3, 255}},
        {HLVector(3, Code("RGB "), 0.5, -0.5, 256), -1, {0.5, -0.5, 256}},
        {HLVector(4, Code("CMYK"), -5, 50, 105, 100), 0, {0, 50, 100, 100}},
    };
    for (const Case& c : cases) {
        // HLLimitColor changes its argument in place, so the loop works on a copy and keeps the
        // table row for the type check.
        HLVector v = c.in;
        HLLimitColor(v, c.tolerance);
        ExpectColor(v, c.in.GetColorType(), c.out, 1e-9);
    }
    // Without known limits there is nothing to hold the values to, and the call raises an error
    // instead of leaving the colour unlimited.
    HLVector unknown(3, Code("abcd"), 1, 2, 3);
    EXPECT_EQ(RaisedCode([&unknown] { HLLimitColor(unknown, 0); }), WrongDataType);
    HLVector untyped(3, 0, 1, 2, 3);
    EXPECT_EQ(RaisedCode([&untyped] { HLLimitColor(untyped, 0); }), WrongDataType);
}

TEST(HLColors, ConstantColours)
{
    ExpectColor(HLMakeD50White(), Code("XYZ "), {96.42, 100, 82.49});
    // The CIE's D55 and D75 whites of the 2-degree observer.
    ExpectColor(HLMakeD55White(), Code("XYZ "), {95.68, 100, 92.15});
    ExpectColor(HLMakeD75White(), Code("XYZ "), {94.97, 100, 122.64});
    ExpectColor(HLMakeD65White(), Code("XYZ "), {95.04, 100, 108.89});
    ExpectColor(HLMakeAWhite(), Code("XYZ "), {109.85, 100, 35.58});
    ExpectColor(HLMakeCWhite(), Code("XYZ "), {98.07, 100, 118.23});
    ExpectColor(HLMakeF2White(), Code("XYZ "), {99.19, 100, 67.4});
    ExpectColor(HLMakeF7White(), Code("XYZ "), {95.04, 100, 108.76});
    ExpectColor(HLMakeF11White(), Code("XYZ "), {100.97, 100, 64.37});
    ExpectColor(HLMakeEWhite(), Code("XYZ "), {100, 100, 100});
    ExpectColor(HLMakeXYZBlack(), Code("XYZ "), {0, 0, 0});
    ExpectColor(HLMakeICC4PerceptualBlack(), Code("XYZ "), {0.336, 0.34731, 0.287});
    ExpectColor(HLMakeLabGray(), Code("Lab "), {50, 0, 0});
    ExpectColor(HLMakeLabWhite(), Code("Lab "), {100, 0, 0});
    ExpectColor(HLMakeLabBlack(), Code("Lab "), {0, 0, 0});
    ExpectColor(HLMakeRGBLightGray(), Code("RGB "), {192, 192, 192});
    ExpectColor(HLMakeRGBGray(), Code("RGB "), {128, 128, 128});
    ExpectColor(HLMakeRGBBlack(), Code("RGB "), {0, 0, 0});
    ExpectColor(HLMakeRGBWhite(), Code("RGB "), {255, 255, 255});
    ExpectColor(HLMakeRGBRed(), Code("RGB "), {255, 0, 0});
    ExpectColor(HLMakeRGBGreen(), Code("RGB "), {0, 255, 0});
    ExpectColor(HLMakeRGBBlue(), Code("RGB "), {0, 0, 255});
    ExpectColor(HLMakeRGBCyan(), Code("RGB "), {0, 255, 255});
    ExpectColor(HLMakeRGBMagenta(), Code("RGB "), {255, 0, 255});
    ExpectColor(HLMakeRGBYellow(), Code("RGB "), {255, 255, 0});
    ExpectColor(HLMakeCMYBlack(), Code("CMY "), {100, 100, 100});
    ExpectColor(HLMakeCMYWhite(), Code("CMY "), {0, 0, 0});
    // This black is K alone, whereas HLBlackOfType for CMYK in mode 0 fills the four channels.
    ExpectColor(HLMakeCMYKBlack(), Code("CMYK"), {0, 0, 0, 100});
    ExpectColor(HLMakeCMYKGray(), Code("CMYK"), {0, 0, 0, 50});
    ExpectColor(HLMakeCMYKPaper(), Code("CMYK"), {0, 0, 0, 0});
}

TEST(HLColors, ColourBuilders)
{
    ExpectColor(HLMakeColor1(Code("GRAY"), 5), Code("GRAY"), {5});
    ExpectColor(HLMakeColor2(Code("nm02"), 0.1, 0.2), Code("nm02"), {0.1, 0.2});
    ExpectColor(HLMakeColor3(Code("Lab "), 1, 2, 3), Code("Lab "), {1, 2, 3});
    ExpectColor(HLMakeColor4(Code("CMYK"), 1, 2, 3, 4), Code("CMYK"), {1, 2, 3, 4});
    ExpectColor(HLMakeColorOfType(Code("6CLR"), 1.0, 2.0, 3.0, 4.0, 5.0, 6.0), Code("6CLR"), {1, 2, 3, 4, 5, 6});
    // The type sets the length, so a code without channels drops the value that was passed.
    ExpectColor(HLMakeColorOfType(Code("abcd"), 1.0), Code("abcd"), {});
}

TEST(HLColors, TestSpectra)
{
    // Turns a wavelength into an index on the grid of 36 bands: 380 is band 0, 550 is band 17 and
    // 730 is band 35.
    auto at = [](const HLVector& v, int32_t nm) { return v.At((nm - 380) / 10); };
    // Shape 3 is 1 everywhere except in a rectangle around the centre. Width 20 reaches 10 nm to
    // either side, and both edge bands belong to it.
    HLVector notch = HLMakeTestSpectrum(3, 550, 20);
    EXPECT_EQ(notch.GetColorType(), Code("refl"));
    ASSERT_EQ(notch.GetDim(), 36);
    for (int32_t nm = 380; nm <= 730; nm += 10)
        EXPECT_EQ(at(notch, nm), (nm >= 540 && nm <= 560) ? 0.0 : 1.0) << nm;
    // Shape 0 is a raised cosine whose width is measured at half height: 10 nm from the centre
    // gives 0.5 * (1 + cos(pi / 2)) = 0.5, and 20 nm away it reaches 0.
    HLVector band = HLMakeTestSpectrum(0, 550, 20);
    EXPECT_DOUBLE_EQ(at(band, 550), 1.0);
    EXPECT_NEAR(at(band, 540), 0.5, 1e-12);
    EXPECT_EQ(at(band, 530), 0.0);
    // Shape 1 is the same cosine turned upside down, so bands far from the centre are 1.
    HLVector cosineNotch = HLMakeTestSpectrum(1, 550, 20);
    EXPECT_NEAR(at(cosineNotch, 560), 0.5, 1e-12);
    EXPECT_EQ(at(cosineNotch, 380), 1.0);
    // Shape 2 is the filled rectangle. The sum counts its bands, since a band inside is 1 and the
    // others are 0.
    HLVector rectangle = HLMakeTestSpectrum(2, 400, 15);
    EXPECT_EQ(rectangle.Sum(), 3.0);  // 390, 400, 410
    EXPECT_EQ(RaisedCode([] { HLMakeTestSpectrum(4, 550, 20); }), UndefProc);
}

TEST(HLColors, UniqueNames)
{
    HLArray<HLString> names;
    names.Add("Ink");
    names.Add("Ink-2");
    // The counter moves past suffixes already in use, so Ink-2 leads to Ink-3. The chosen name is
    // also added to the list, which is why a repeated request yields Ink-4.
    EXPECT_EQ(HLUniqueName(names, "Ink"), "Ink-3");
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_EQ(names.GetAt(2), "Ink-3");
    // Names are compared with case: "ink" is still free and is added unchanged, as the fourth of
    // the five entries.
    EXPECT_EQ(HLUniqueName(names, "ink"), "ink");
    EXPECT_EQ(HLUniqueName(names, "Ink"), "Ink-4");
    EXPECT_EQ(names.GetCount(), 5);
}

TEST(HLColors, CurveEnds)
{
    HLVector curve(8);
    const double values[8] = {9, 9, 3, 4, 5, 9, 9, 9};
    curve.SetValues(8, values);
    // Positions 2 to 4 are kept, and the outer values are replaced by continuing the line with
    // step 1. The 9s at the ends still count as the largest value, so 6, 7 and 8 are not cut off.
    ExpectColor(HLExtrapolateCurveEnds(curve, 2, 4), 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // Continuations are held between 0 and the curve's largest value.
    HLVector steep(6);
    const double steepValues[6] = {0, 0, 1, 3, 5, 0};
    steep.SetValues(6, steepValues);
    // On the right the step is 5 - 3 = 2, and the 7 is held at 5. On the left 1 - 2 = -1 is held
    // at 0.
    ExpectColor(HLExtrapolateCurveEnds(steep, 2, 4), 0, {0, 0, 1, 3, 5, 5});
    // Nothing to extend keeps the curve.
    ExpectColor(HLExtrapolateCurveEnds(steep, 0, 5), 0, {0, 0, 1, 3, 5, 0});
    // A range of a single point has no slope to continue, so it is refused at either end of the
    // curve.
    EXPECT_EQ(RaisedCode([&steep] { HLExtrapolateCurveEnds(steep, 5, 5); }), IndexError);
    EXPECT_EQ(RaisedCode([&steep] { HLExtrapolateCurveEnds(steep, 0, 0); }), IndexError);
}

TEST(HLColors, LookupsAndFormulaChainMakeNoHeapRequest)
{
    // The selection covers fixed codes, codes whose count is read from digits, and an unknown one,
    // so the different lookup paths run while the counter is on.
    const HLColorType types[] = {Code("Lab "), Code("mc0G"), Code("nm03"), Code("6CLR"), Code("refl"), Code("abcd")};
    // These colours are built before counting begins; the measurement is about the lookups and
    // formulas.
    HLVector white = HLMakeD50White();
    HLVector xyz(3, Code("XYZ "), 41.2, 21.3, 1.9);
    // Adding the results to a sum that is checked later keeps the calls from being optimised away.
    double sum = 0;
    gAllocations = 0;
    gCountAllocations = true;
    for (HLColorType t : types) {
        for (int32_t c = 0; c < 4; ++c)
            sum += HLColorTypeMin(t, c) + HLColorTypeMax(t, c) + HLColorTypeMax8(t, c) + HLColorTypeMax16(t, c);
        sum += HLColorTypeChannels(t) + HLColorTypeRange(t) + HLColorSpaceClassOf(t);
        sum += HLIsKnownColorType(t) + HLIsCIEColorType(t) + HLIsDeviceColorType(t) + HLIsNormColorType(t) +
               HLIsMultiColorType(t) + HLIsInkColorType(t) + HLIsLabLikeColorType(t) + HLIsSpectralColorType(t);
    }
    // The chain runs XYZ, Lab, LCh, Lab, XYZ, Luv, XYZ, Yxy with one white throughout. The first
    // channel of Yxy is Y, so the starting 21.3 must reappear at the end.
    HLVector lch = HLLabToLCh(HLXYZToLab(xyz, white));
    HLVector back = HLLabToXYZ(HLLChToLab(lch), white);
    HLVector luv = HLXYZToLuv(back, white);
    HLVector yxy = HLXYZToYxy(HLLuvToXYZ(luv, white));
    // Counting is switched off first, so that the expectations themselves do not add to the total.
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(sum, 0);
    EXPECT_NEAR(yxy.At(0), 21.3, 1e-9);
    // The counter sees what does allocate: a spectrum's values live on the heap once the vector
    // pools hold no spare arrays.
    HLVector::FlushPools();
    // The counter goes on from the 0 checked above, so a positive number here comes from the
    // spectrum. This shows that the earlier 0 was a real measurement.
    gCountAllocations = true;
    HLVector spectrum = HLWhiteOfType(Code("refl"));
    gCountAllocations = false;
    EXPECT_GT(gAllocations.load(), 0);
}

}  // namespace
