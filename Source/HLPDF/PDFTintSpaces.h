// Separation and DeviceN colour spaces made from engine knowledge: a tint transform sampled into
// a function of type 0 (or, beyond 16 inks, a calculator function of type 4 that mixes the inks
// multiplicatively), spaces for named inks of known colours, single-ink Separations, Colorants
// attributes, the DeviceN space of an n-colour profile, and the renaming of a colorant.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

class HLProfileFileSpec;
class HLReport;
class HLTrafo;
class PDFDoc;

// The colour space, a new indirect array: [/Separation name alternate function] when the ink
// type has one channel and names is one name, or names is [/All]; otherwise [/DeviceN names
// alternate function]. The inputs are the channels of the ink type; the transform maps ink
// values of that type (RGB-named inks 0..255, others 0..100) to colours that the converter
// brings to the alternate type. Grid: points per input, 0 for 3 up to 9 inks, 2 up to 16 and
// the calculator function beyond; -1 asks for the calculator function (DeviceCMYK for a 'CMYK'
// alternate, else DeviceRGB, whatever alternate was given); below 1 otherwise, or without a
// transform, elements 2 and 3 are null. A sampled alternate is the given one, else the device
// space of the type, else the Lab space with a D50 white, whose samples are then Lab.
PDFObj PDFMakeTintColorSpace(HLTrafo* trafo, HLColorType inkType, HLColorType alternateType, const PDFObj& alternate,
                             PDFDoc* doc, const PDFObj& names, int32_t grid);

// The space of the names without a transform: one name or an array, the names' own type.
PDFObj PDFMakeNamedColorSpace(const HLChannelNames& names, PDFDoc* doc);

// A space whose tint transform mixes the given ink colours: a simple ink model over CMYK for a
// 'CMYK' alternate, the subtractive model over Lab for any other. A colour without type stands
// for the CMYK primary of a process ink name, or CMYK 0 0 0 50. ArgErr without a document,
// IndexError for fewer colours than names.
PDFObj PDFMakeInkColorSpace(const HLChannelNames& names, const HLArray<HLVector>& colors, PDFDoc* doc,
                            HLColorType alternateType, int32_t grid);
// One ink over its colour's own type, grid 2.
PDFObj PDFMakeSingleInkColorSpace(const HLString& name, const HLVector& color, PDFDoc* doc);

// Element 4 of a DeviceN space: a new indirect attributes dictionary whose Colorants map each
// name to the single-ink Separation of its colour. ArgErr when the space has no document,
// IndexError for fewer colours than names.
void PDFAddColorants(const PDFObj& deviceN, const HLChannelNames& names, const HLArray<HLVector>& colors);

// A DeviceN space with Lab alternate sampling the profile: 'CMY ' through the converter; a
// device link through its 'clot' inks (the converter with those ink colours when the table
// names the process inks in order, the subtractive model otherwise; without a table a report
// gets the warning "DeviceN information not found." under "Warnings"); any other profile
// through its device-to-PCS transform, named by its 'clrt'. Null without a profile.
PDFObj PDFMakeProfileDeviceNSpace(HLProfileFileSpec& spec, HLColorType inkType, PDFDoc* doc, HLReport* report);

// Renames the colorant in every Separation and DeviceN space of the list (element 1, and the
// Colorants key of a DeviceN with attributes); the number of Colorants dictionaries changed.
// ArgErr without a document.
int32_t PDFRenameColorant(PDFDoc* doc, const HLArray<PDFObj>& spaces, const HLString& oldName, const HLString& newName);
