// The packed table text file: the device-to-PCS table of an RGB device as one decimal integer per
// grid point (first device channel fastest), each holding three 10-bit normalised PCS values in
// bits 20-29, 10-19 and 0-9. Lab tables scale the fields by 1020, 1024 and 1024, every other type
// by 1023. The engine writes one from a profile and reads one back as an RGB device link.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"

class HLFileSpec;
class HLICCProfileLink;

// A new link (one reference for the caller) whose 'mft2' 'A2B0' holds the file's largest cube of
// grid points, from 'RGB ' to the type. FormatErr for fewer than 8 or for 256^3 and more numbers.
HLICCProfileLink* HLReadTableTextAsLink(const HLFileSpec& textSpec, HLColorType pcsType);
// The text read as a link and written as an ICC file named in its description.
void HLConvertTableTextToLink(const HLFileSpec& textSpec, const HLFileSpec& profileSpec, HLColorType pcsType);
// Writes the profile's device-to-PCS table of the intent on a grid of gridPoints per channel;
// below 1 the grid of the profile's own table, 33 without one. A failed export leaves the old file.
void HLExportProfileTableText(const HLFileSpec& profileSpec, const HLFileSpec& textSpec, int32_t intent,
                              int32_t gridPoints);
