// Colours as text: parsing a colour, an illuminant name or a type-prefixed list of numbers,
// formatting a colour with per-type precision, and naming a colour in plain words. Numbers are
// read and written in the C locale.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"

// Flags of HLFormatColor.
constexpr int32_t kHLFormatColorAppendName = 1;
constexpr int32_t kHLFormatColorAligned = 2;
// A comma after every value; only with a format of the caller's.
constexpr int32_t kHLFormatColorCommas = 4;

// Illuminant names ("D50", "D65UV", "A", "F11" ...) as spectra for type 0 or "emis", as whites
// for type 0, "CIE " or "XYZ "; otherwise numbers of the type, or of a type named in the text.
// A strict parse raises BufferTooSmall when the text ends early and WrongDataType when a
// number cannot be read; otherwise both give an empty vector.
HLVector HLParseColor(HLColorType type, const HLString& text, bool strict);
// The values, each with the caller's format when it holds exactly one floating-point
// conversion, otherwise with a precision that suits the channel's range.
HLString HLFormatColor(const HLVector& color, const char* format = nullptr, int32_t flags = 0);
// "Black", "Gray", "White" or a hue name from the appearance correlates; empty when the colour
// does not convert.
HLString HLColorNameOfColor(const HLVector& color);
