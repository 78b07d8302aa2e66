/*
 * Turns text into colour vectors and colour vectors into text. Parsing tries illuminant names
 * first, then looks for a type name inside the text, and only then reads numbers, whose count
 * either has to match the type or picks the type itself. Formatting goes through the channels one
 * by one, with the caller's conversion or one chosen from the channel's range. Naming a colour
 * converts it to lightness, chroma and hue and walks down a ladder of limits.
 */
#include "HLColor/HLColorText.h"

#include <cstdio>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLSpectra.h"
#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLIO/HLProgress.h"

namespace HLColorTextLocal {

constexpr const char* kSource = "Source/HLColor/HLColors";

inline bool IsDigit(const char* s, int32_t length, int32_t i)
{
    return i < length && s[i] >= '0' && s[i] <= '9';
}

// "D" and two digits: the temperature they name in kelvin.
bool DaylightName(const char* s, int32_t length, double& kelvin)
{
    // Only the first three characters are tested, so the caller has to judge the rest: "D65UV"
    // passes here too. "D65" gives (6 * 10 + 5) * 100 = 6500 kelvin.
    if (length < 3 || s[0] != 'D' || !IsDigit(s, length, 1) || !IsDigit(s, length, 2))
        return false;
    kelvin = ((s[1] - '0') * 10 + (s[2] - '0')) * 100.0;
    return true;
}

bool IlluminantSpectrum(const HLString& text, HLVector& out)
{
    const char* s = text.GetCString();
    const int32_t length = text.GetLength();
    double kelvin = 0;
    if (DaylightName(s, length, kelvin)) {
        if (length > 4 && s[3] == 'U' && s[4] == 'V') {
            out = HLIlluminantSpectrumNoUV(kelvin);
            return true;
        }
        // A third digit means that the text is no daylight name, so "D655" falls through to the
        // comparisons below and ends in false, while "D65 x" is still taken as D65.
        if (length == 3 || !IsDigit(s, length, 3)) {
            out = HLIlluminantSpectrum(kelvin);
            return true;
        }
    }
    if (text.Compare("A") == 0) {
        out = HLBlackbody2850Spectrum();
        return true;
    }
    if (text.Compare("Equal") == 0 || text.Compare("Uniform") == 0) {
        out = HLEqualEnergySpectrum();
        return true;
    }
    for (int32_t n = 1; n <= 12; ++n) {
        char name[4];
        std::snprintf(name, sizeof name, "F%d", n);
        if (text.Compare(name) == 0) {
            out = HLIlluminantFSpectrum(n);
            return true;
        }
    }
    return false;
}

bool IlluminantWhite(const HLString& text, HLVector& out)
{
    double kelvin = 0;
    // The exact length keeps "D65UV" from being read as a white; only the spectrum lookup knows
    // that suffix.
    if (text.GetLength() == 3 && DaylightName(text.GetCString(), 3, kelvin)) {
        out = HLTemperatureToXYZ(kelvin);
        return true;
    }
    struct Named {
        const char* name;
        HLVector (*white)();
    };
    static constexpr Named kWhites[] = {
        {"A", HLMakeAWhite}, {"C", HLMakeCWhite}, {"F2", HLMakeF2White}, {"F7", HLMakeF7White}, {"F11", HLMakeF11White},
    };
    for (const Named& w : kWhites) {
        if (text.Compare(w.name) == 0) {
            out = w.white();
            return true;
        }
    }
    return false;
}

HLVector AllNumbers(const HLString& text)
{
    HLVector v;
    v.FromString(text);
    return v;
}

HLVector Refused(bool strict, int32_t code, int32_t line)
{
    if (strict)
        HLRaise(code, nullptr, kSource, line);
    return HLVector();
}

// Exactly as many numbers as the type has channels, one after the other; the text as passed in
// (before a type name was taken out of it) decides when it has run out.
HLVector ChannelNumbers(HLColorType type, const HLString& numbers, int32_t passedLength, bool strict)
{
    const int32_t n = HLColorTypeChannels(type);
    HLVector v(n, type);
    const char* s = numbers.GetCString();
    const int32_t available = numbers.GetLength();
    int32_t consumed = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The offset is checked against two lengths. "1 2" for three channels stops at offset 3 of
        // 3 and gives BufferTooSmall; when a type name was cut out, the passed length is larger
        // than what is left to read, so the same shortage gives WrongDataType.
        if (consumed >= passedLength)
            return Refused(strict, BufferTooSmall, __LINE__);
        if (consumed >= available)
            return Refused(strict, WrongDataType, __LINE__);
        const char* start = s + consumed;
        const char* end = nullptr;
        const double x = HLPlatform::StrToD(start, &end);
        // An end pointer that has not moved means that no number was found; going on would read
        // the same spot again for the remaining channels.
        if (end == start)
            return Refused(strict, WrongDataType, __LINE__);
        v.GetData()[i] = x;
        consumed += static_cast<int32_t>(end - start);
    }
    return v;
}

const char* ChannelFormat(HLColorType type, int32_t channel, bool aligned)
{
    const double max = HLColorTypeMax(type, channel);
    const bool negative = HLColorTypeMin(type, channel) < 0;
    if (max < 10)
        return aligned ? (negative ? "%7.4f " : "%6.4f ") : "%.4f ";
    // The order of the tests counts: a CIE channel with a maximum below 10 has already taken four
    // decimals. A channel outside the CIE class with a maximum of 100 misses this branch and
    // prints 50 as "50.0 ".
    if (HLColorSpaceClassOf(type) == HLColorTypes::kCIEClass || max < 100)
        return aligned ? (negative ? "%6.2f " : "%5.2f ") : "%.2f ";
    if (max < 1000)
        return aligned ? (negative ? "%6.1f " : "%5.1f ") : "%.1f ";
    return "%.1f ";
}

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace HLColorTextLocal

HLVector HLParseColor(HLColorType type, const HLString& text, bool strict)
{
    using namespace HLColorTypes;
    using namespace HLColorTextLocal;
    HLVector result;
    if ((type == 0 || type == kEmis) && IlluminantSpectrum(text, result))
        return result;
    // For type 0 the spectra were tried first, so "D50" has already returned a spectrum and "C" is
    // the one name that still reaches a white here.
    if ((type == 0 || type == kCIEClass || type == kXYZ) && IlluminantWhite(text, result))
        return result;

    HLString numbers = text;
    const HLColorType named = HLColorTypeFromName(text);
    // A type named in the text overrides the one passed in. Its name is cut out because the number
    // reader would stop at it.
    if (named) {
        numbers = text.Replace(HLColorSpaceName(named).GetCString(), "");
        type = named;
    }
    if (type == kDeviceClass) {
        result = AllNumbers(numbers);
        const int32_t n = result.GetDim();
        result.SetColorType(n == 3 ? kRGB : HLColorTypeForChannels(n));
        return result;
    }
    if (type == kNormClass) {
        result = AllNumbers(numbers);
        result.SetColorType(HLNormColorType(result.GetDim()));
        return result;
    }
    if (type == kCIEClass) {
        result = AllNumbers(numbers);
        if (result.GetDim() == 3)
            result.SetColorType(kLab);
        else if (result.GetDim() == kHLSpectralBands)
            result.SetColorType(kRefl);
        else
            return Refused(strict, WrongDataType, __LINE__);
        return result;
    }
    if (HLColorTypeChannels(type) > 0)
        return ChannelNumbers(type, numbers, text.GetLength(), strict);
    return HLVector();
}

HLString HLFormatColor(const HLVector& color, const char* format, int32_t flags)
{
    using namespace HLColorTextLocal;
    const HLColorType type = color.GetColorType();
    // The same rule as the console progress: exactly one floating-point conversion.
    const bool own = HLConsoleProgress::IsValidFormat(format);
    HLString text;
    HLString value;
    for (int32_t i = 0; i < color.GetDim(); ++i) {
        if (own) {
            value.Format(format, color.Get(i));
            text += value;
            if (flags & kHLFormatColorCommas)
                text += ",";
        } else {
            value.Format(ChannelFormat(type, i, (flags & kHLFormatColorAligned) != 0), color.Get(i));
            text += value;
        }
    }
    if (flags & kHLFormatColorAppendName) {
        const int32_t n = text.GetLength();
        // A caller's format may end without a blank, and a comma may be the last character, so a
        // blank is added only where none stands before the name.
        if (n > 0 && !IsSpace(text[n - 1]))
            text += " ";
        text += HLColorSpaceName(type);
    }
    return text.Trim(" \t\r\n", false, true);
}

HLString HLColorNameOfColor(const HLVector& color)
{
    HLVector jch;
    try {
        jch = HLColorConvert(HLColorTypes::kJCh, color);
    } catch (const HLError&) {
        return HLString();
    }
    const double j = jch.GetUnchecked(0), c = jch.GetUnchecked(1);
    double h = jch.GetUnchecked(2);
    if (h < 0)
        h += 360;
    if (c < 15)
        return j < 30 ? "Black" : j < 70 ? "Gray" : "White";
    // Magenta lies across the zero of the hue circle and takes both ends: -30 became 330 and lands
    // here. The tests below rely on the smaller hues having been taken already, which leaves 280
    // to 315 for violet.
    if (h < 20 || h > 315)
        return "Magenta";
    if (h < 45)
        return "Red";
    if (h < 80)
        return "Orange";
    if (h < 110)
        return "Yellow";
    if (h < 185)
        return "Green";
    if (h < 240)
        return "Cyan";
    if (h < 280)
        return "Blue";
    return "Violet";
}
