// Reading PDF colour spaces: family, component count, engine colour type, channel names, process
// colorant positions, Indexed lookup tables and initial colours. A colour space is a name or an
// array whose element 0 is the family name; an array holding only a name stands for that name.
// Nothing here builds a transform; references are resolved wherever a kind is tested.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

// The positions of "Cyan", "Magenta", "Yellow" and "Black" among the colorants of a Separation or
// DeviceN space, -1 where absent.
struct PDFProcessColorantIndices
{
    int32_t cyan = -1;
    int32_t magenta = -1;
    int32_t yellow = -1;
    int32_t black = -1;
};

// A one-element array whose element is a name gives that name; anything else is returned as it
// is (a reference stays a reference).
PDFObj PDFNormalizeColorSpace(const PDFObj& colorSpace);
// The family of a colour space: the name itself, or element 0 of an array; PDF error otherwise.
PDFName PDFGetColorSpaceName(const PDFObj& colorSpace);
// DeviceGray, DeviceRGB or DeviceCMYK after normalising; null for every other name or array.
PDFName PDFGetDeviceColorSpaceName(const PDFObj& colorSpace);
// The number of colour components; PDF error "HLUndefProc" for an unknown family.
int32_t PDFGetColorSpaceChannels(const PDFObj& colorSpace);
// The engine colour type, 0 where there is none. ICCBased alternates are followed; a chain
// deeper than 100 levels is PDF error "Invalid colorspace". Callers pass depth 0.
HLColorType PDFGetColorSpaceColorType(const PDFObj& colorSpace, int32_t depth = 0);
// False for null; otherwise whether the family is Separation, DeviceN or DeviceCMYK.
bool PDFIsInkColorSpace(const PDFObj& colorSpace);
// Whether an array of the family ICCBased, Lab, CalRGB or CalGray.
bool PDFIsCIEBasedColorSpace(const PDFObj& colorSpace);
// Fills the process-colorant positions of a Separation or DeviceN array (a later duplicate wins)
// and returns how many of its colorants are process colorants.
int32_t PDFGetProcessColorantIndices(const PDFObj& colorSpace, PDFProcessColorantIndices& indices);
// The index of the colorant of that name in a Separation or DeviceN array, -1 when absent.
int32_t PDFFindColorant(const PDFObj& colorSpace, PDFName colorant);
// The channel names of a Separation, DeviceN, DeviceCMYK ("Cyan" ...) or DeviceRGB ("RGB_R" ...)
// space; null empties the list, other families leave it as it was.
void PDFCollectChannelNames(const PDFObj& colorSpace, HLArray<HLString>& names);
// The same names with colour type 0, so that the names themselves decide it later.
HLChannelNames PDFGetChannelNames(const PDFObj& colorSpace);
// The lookup table of an Indexed array: entry after entry, one byte per base component. PDF error
// for a hival outside 0..255, a base of more than 32 components or a lookup shorter than needed.
HLArray<uint8_t> PDFGetIndexedLookup(const PDFObj& colorSpace);
// The initial colour: black for the device spaces, zero moved into the range for the CIE-based
// spaces, full tint for Separation and DeviceN, the integer 0 for Indexed, empty otherwise.
HLArray<PDFObj> PDFGetInitialColor(const PDFObj& colorSpace);
// 0 Perceptual, 1 RelativeColorimetric, 2 Saturation, 3 AbsoluteColorimetric; 1 for any other.
int32_t PDFGetRenderingIntentIndex(PDFName intent);
// Whether the value resolves to an array of at least minSize elements whose element 0 is the name.
bool PDFIsArrayOfFamily(const PDFObj& value, PDFName family, int32_t minSize);
