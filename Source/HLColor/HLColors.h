// The colour-type vocabulary: which four-character codes exist, their channel counts, space
// classes, per-channel ranges (nominal and in the 8- and 16-bit ICC encodings), names, whites and
// blacks, together with the small constant colours and colour builders that sit beside them. The
// lookups are pure functions over the code, cheap enough for per-channel inner loops.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLVector.h"

// The class a colour type belongs to, written as a code of the same form.
using HLColorSpaceClass = uint32_t;

// A code from four characters, the first in the most significant byte.
constexpr HLColorType HLMakeColorTypeCode(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// The codes the engine names directly.
namespace HLColorTypes {
constexpr HLColorType kNone = 0;
constexpr HLColorSpaceClass kCIEClass = HLMakeColorTypeCode('C', 'I', 'E', ' ');
constexpr HLColorSpaceClass kDeviceClass = HLMakeColorTypeCode('D', 'C', 'S', ' ');
constexpr HLColorSpaceClass kOtherClass = HLMakeColorTypeCode('O', 'T', 'H', 'R');
constexpr HLColorSpaceClass kNormClass = 0x6E6D0000;  // "nm" and two zero bytes
constexpr uint32_t kMultiPrefix = 0x6D63;               // "mc" in the two high bytes
constexpr uint32_t kNormPrefix = 0x6E6D;                // "nm" in the two high bytes
constexpr int32_t kMaxFamilyChannels = 1295;            // "ZZ" in base 36

constexpr HLColorType kXYZ = HLMakeColorTypeCode('X', 'Y', 'Z', ' ');
constexpr HLColorType kXYZN = HLMakeColorTypeCode('X', 'Y', 'Z', 'N');
constexpr HLColorType kYxy = HLMakeColorTypeCode('Y', 'x', 'y', ' ');
constexpr HLColorType kYuv = HLMakeColorTypeCode('Y', 'u', 'v', ' ');
constexpr HLColorType kLab = HLMakeColorTypeCode('L', 'a', 'b', ' ');
constexpr HLColorType kLuv = HLMakeColorTypeCode('L', 'u', 'v', ' ');
constexpr HLColorType kJab = HLMakeColorTypeCode('J', 'a', 'b', ' ');
constexpr HLColorType kLabX = HLMakeColorTypeCode('L', 'a', 'b', 'X');
constexpr HLColorType kLcs = HLMakeColorTypeCode('L', 'c', 's', ' ');
constexpr HLColorType kLCh = HLMakeColorTypeCode('L', 'C', 'h', ' ');
constexpr HLColorType kLChu = HLMakeColorTypeCode('L', 'C', 'h', 'u');
constexpr HLColorType kJCh = HLMakeColorTypeCode('J', 'C', 'h', ' ');
constexpr HLColorType kLcsh = HLMakeColorTypeCode('L', 'c', 's', 'h');
constexpr HLColorType kKelvin = HLMakeColorTypeCode('k', 'e', 'l', 'v');
constexpr HLColorType kRefl = HLMakeColorTypeCode('r', 'e', 'f', 'l');
constexpr HLColorType kTran = HLMakeColorTypeCode('t', 'r', 'a', 'n');
constexpr HLColorType kEmis = HLMakeColorTypeCode('e', 'm', 'i', 's');
constexpr HLColorType kDens = HLMakeColorTypeCode('d', 'e', 'n', 's');
constexpr HLColorType kRGB = HLMakeColorTypeCode('R', 'G', 'B', ' ');
constexpr HLColorType kHLS = HLMakeColorTypeCode('H', 'L', 'S', ' ');
constexpr HLColorType kHSV = HLMakeColorTypeCode('H', 'S', 'V', ' ');
constexpr HLColorType kGray = HLMakeColorTypeCode('G', 'R', 'A', 'Y');
constexpr HLColorType kCMY = HLMakeColorTypeCode('C', 'M', 'Y', ' ');
constexpr HLColorType kCMYK = HLMakeColorTypeCode('C', 'M', 'Y', 'K');
constexpr HLColorType kDENS = HLMakeColorTypeCode('D', 'E', 'N', 'S');
// "1CLR" ... "9CLR", "ACLR" ... "FCLR": n inks, n written as one hexadecimal digit.
constexpr HLColorType kCLRSuffix = 0x00434C52;  // "CLR" in the three low bytes
}  // namespace HLColorTypes

// Lookups.
int32_t HLColorTypeChannels(HLColorType type);
HLColorSpaceClass HLColorSpaceClassOf(HLColorType type);
HLString HLColorSpaceName(HLColorType type);
// A display name standing alone or as a whole word in the text; 0 when none does.
HLColorType HLColorTypeFromName(const HLString& text);
// A type saved as its display name: the whole name first, so that names longer than their code
// ("LCh-uv", "Remission", "CMYK-Density") come back; otherwise the first four characters.
HLColorType HLColorTypeFromSetting(const HLString& value);
// Style 0 gives the measurement-file column names; style 1 and above try short names first.
HLString HLChannelName(HLColorType type, int32_t channel, int32_t style);

// Codes from counts; counts outside 0-1295 raise DimMismatch.
HLColorType HLColorTypeForChannels(int32_t n);
HLColorType HLColorTypeForInks(int32_t n);
HLColorType HLNColorTypeForChannels(int32_t n);
HLColorType HLNormColorType(int32_t n);
HLColorType HLNormColorTypeOf(HLColorType type);
HLColorType HLPolarColorType(HLColorType type, HLColorType fallback);
HLColorType HLCartesianColorType(HLColorType type, HLColorType fallback);

// Predicates.
bool HLIsKnownColorType(HLColorType type);
HLColorType HLValidColorType(HLColorType type);
bool HLIsCIEColorType(HLColorType type);
bool HLIsDeviceColorType(HLColorType type);
bool HLIsNormColorType(HLColorType type);
bool HLIsSpectralColorType(HLColorType type);
bool HLIsSpectralOrDensityColorType(HLColorType type);
bool HLIsMultiColorType(HLColorType type);
bool HLIsInkColorType(HLColorType type);
bool HLIsLabLikeColorType(HLColorType type);
bool HLIsColorSpaceClass(HLColorType code);

// Relations between two codes.
bool HLSameColorSpaceClass(HLColorType a, HLColorType b);
bool HLSameColorSpaceClassOrUnset(HLColorType a, HLColorType b);
// A concrete type matches its own class code; two concrete types match only when equal.
bool HLColorTypeMatches(HLColorType a, HLColorType b);
bool HLCompatibleColorTypes(HLColorType a, HLColorType b);

// Ranges. Channels are looked up without a bound check: a channel beyond the count gets the
// limits of the type's last kind of channel.
double HLColorTypeMin(HLColorType type, int32_t channel);
double HLColorTypeMax(HLColorType type, int32_t channel);
double HLColorTypeRange(HLColorType type);
double HLColorTypeMin8(HLColorType type, int32_t channel);
double HLColorTypeMax8(HLColorType type, int32_t channel);
double HLColorTypeMin16(HLColorType type, int32_t channel);
double HLColorTypeMax16(HLColorType type, int32_t channel);

// Vectors of the type's channel count carrying the type.
HLVector HLMinColorOfType(HLColorType type);
HLVector HLMaxColorOfType(HLColorType type);
// Encoding 0 nominal, 1 8-bit ICC, 2 16-bit ICC; any other raises ArgErr.
HLVector HLMinColorOfTypeEncoded(HLColorType type, int32_t encoding);
HLVector HLMaxColorOfTypeEncoded(HLColorType type, int32_t encoding);
HLVector HLWhiteOfType(HLColorType type);
// Mode 1: four-colour black, 2: black ink only, 3: three-colour black, else every channel full.
HLVector HLBlackOfType(HLColorType type, int32_t mode);
// The colour that shows one channel at full strength; empty for a channel out of range.
HLVector HLChannelPrimary(HLColorType type, int32_t channel);
HLVector HLColorFromBytes(HLColorType type, const uint8_t* bytes);
HLVector HLColorFromWords(HLColorType type, const uint16_t* words);
void HLColorToBytes(const HLVector& color, uint8_t* bytes);
void HLColorToWords(const HLVector& color, uint16_t* words);
// Wraps hues, shrinks over-long a/b pairs keeping their hue, then clamps each channel; values
// within tolerance inside a limit snap to it. A type without class raises WrongDataType.
void HLLimitColor(HLVector& color, double tolerance);

// Constant colours.
HLVector HLMakeXYZBlack();
HLVector HLMakeD50White();
HLVector HLMakeD55White();
HLVector HLMakeD65White();
HLVector HLMakeD75White();
HLVector HLMakeAWhite();
HLVector HLMakeCWhite();
HLVector HLMakeF2White();
HLVector HLMakeF7White();
HLVector HLMakeF11White();
HLVector HLMakeEWhite();
HLVector HLMakeICC4PerceptualBlack();
HLVector HLMakeLabBlack();
HLVector HLMakeLabGray();
HLVector HLMakeLabWhite();
HLVector HLMakeRGBBlack();
HLVector HLMakeRGBGray();
HLVector HLMakeRGBLightGray();
HLVector HLMakeRGBWhite();
HLVector HLMakeRGBRed();
HLVector HLMakeRGBGreen();
HLVector HLMakeRGBBlue();
HLVector HLMakeRGBCyan();
HLVector HLMakeRGBMagenta();
HLVector HLMakeRGBYellow();
HLVector HLMakeCMYBlack();
HLVector HLMakeCMYWhite();
HLVector HLMakeCMYKBlack();
HLVector HLMakeCMYKGray();
HLVector HLMakeCMYKPaper();

// Colour builders.
HLVector HLMakeColor1(HLColorType type, double a);
HLVector HLMakeColor2(HLColorType type, double a, double b);
HLVector HLMakeColor3(HLColorType type, double a, double b, double c);
HLVector HLMakeColor4(HLColorType type, double a, double b, double c, double d);
// One double argument per channel of the type follows.
HLVector HLMakeColorOfType(HLColorType type, ...);
// A "refl" spectrum: modes 0/1 a raised-cosine band/notch, 2/3 a rectangular band/notch.
HLVector HLMakeTestSpectrum(int32_t mode, double centre, double halfWidth);
// The base, or the base with "-2", "-3" ... when taken; the result joins the list.
HLString HLUniqueName(HLArray<HLString>& names, const HLString& base);
// Values outside first .. last continued as straight lines, kept between 0 and the curve's maximum.
HLVector HLExtrapolateCurveEnds(const HLVector& curve, int32_t first, int32_t last);
