// PDF colour spaces made from engine colour types and ICC profiles: device names, ICCBased
// spaces, the object that carries a profile (an ICC stream, or for n-colour profiles a
// profile-reference dictionary), and the way back from CalRGB and CalGray spaces to profiles.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLPDF/PDFObj.h"

class HLICCProfile;
class HLICCProfileMntr;
class HLProfileFileSpec;
class PDFDoc;

// DeviceCMYK, DeviceGray or DeviceRGB for 'CMYK', 'GRAY' and 'RGB ' (name objects with the name
// flag); the null object for every other type.
PDFObj PDFMakeDeviceColorSpace(HLColorType type);

// [/ICCBased stream], both new indirect objects of the document; the stream holds N, Alternate
// and Filter FlateDecode, and the serialised profile unencoded. Null when the file spec yields no
// profile, for a device link, for a profile that is not Gray, RGB or CMYK, and when a wanted type
// other than 0 differs from the profile's data colour space. ArgErr without a document.
PDFObj PDFMakeICCBasedColorSpace(PDFDoc* doc, HLProfileFileSpec& spec, HLColorType wanted);

// The object that carries the profile: for Gray, RGB and CMYK a new indirect stream with Filter
// FlateDecode and N; for n-colour profiles a direct dictionary with ProfileName, CheckSum (MD5 of
// the profile bytes), ProfileCS, ICCVersion, URLs (one file specification embedding the bytes)
// and, when the profile has a 'clrt' tag, ColorantTable. The bytes are the profile's file as it
// lies on disk, or the profile serialised when the file cannot be opened. Null without a profile
// or for other colour spaces; ArgErr without a document.
PDFObj PDFMakeICCProfileObject(PDFDoc* doc, HLProfileFileSpec& spec);

// Display profiles of calibrated spaces, new with one reference for the caller. CalRGB: Matrix
// (identity when absent) as primaries, adapted (Bradford) from the space's WhitePoint to D50
// when it has one, Gamma (1 1 1 when absent) as tone curves, the white point D50; named
// "CalRGB-" with eight hex digits of a hash of the given Matrix and Gamma, dated
// 2010-02-25 17:47:00. CalGray: identity primaries and its Gamma on every channel, named
// "CalGray-...", then turned into a gray output profile by the connected conversion (NotFound
// when none is connected).
HLICCProfileMntr* PDFMakeCalRGBProfile(const PDFObj& calRGB);
HLICCProfileMntr* PDFMakeCalGrayProfile(const PDFObj& calGray);

// The conversion of a profile in place into a gray output profile whose description is the old
// one followed by " (Gray)". It lives with the profiler, above the PDF tools, which connects it
// at load; returns the previous one (null: none).
using PDFGrayProfileConversion = void (*)(HLICCProfile* profile);
PDFGrayProfileConversion PDFConnectGrayProfileConversion(PDFGrayProfileConversion conversion);
