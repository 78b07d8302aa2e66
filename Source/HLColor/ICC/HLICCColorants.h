// Small profile services: the colorants of a profile (name and PCS colour of each ink, from its
// colorant table or, without one, from the channels of its colour space), the channel names of
// its device space, its 'vcgt' curves loaded into a display's ramp, and the white-point transform
// that a chain inserts between two profiles for the lightness-relative intent.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"

class HLDataBase;
class HLFileSpec;
class HLICCProfile;
class HLWhiteXYZTrafo;

// The output side addresses a device link's 'clot' table and output space; everywhere else the
// colorants are those of 'clrt' and the data colour space. A link's colours are 'Lab ', other
// profiles' are of their PCS type.
HLVector HLGetColorantColor(const HLICCProfile* profile, int32_t index, bool outputSide);
HLString HLGetColorantName(const HLICCProfile* profile, int32_t index, bool outputSide, int32_t nameStyle);
// Only an existing table entry changes; a missing table or index is left alone.
void HLSetColorantColor(HLICCProfile* profile, int32_t index, const HLVector& color, bool outputSide);
void HLSetColorantName(HLICCProfile* profile, int32_t index, const HLString& name, bool outputSide);
// The table's names and colours as channel information of the keywords; the number written.
int32_t HLSetChannelInfoFromColorants(HLDataBase* keywords, const HLICCProfile* profile, bool outputSide);
// A colorant text "name,type,values" ("," or ";" between the fields), as the colorant options
// hold it.
struct HLColorantText
{
    HLString name;
    // Only when the text has both a type and values: the values as a colour of the type that the
    // first four characters of the type field name (blank padded).
    bool hasColor = false;
    HLVector color;
};
HLColorantText HLParseColorantText(const HLString& text);
// CMYK, Gray and RGB by their names, many-ink spaces from the colorant table; other spaces give
// an empty list, or WrongDataType when strict.
HLChannelNames HLGetProfileChannelNames(const HLICCProfile* profile, bool outputSide, bool strict);
// The 'vcgt' curves of the profile (the display's associated profile without a file spec) into the
// display's gamma ramp; a profile without 'vcgt' leaves the ramp alone.
void HLSetDisplayGammaFromProfile(const HLFileSpec* spec, int32_t monitor);
// For "RelativeLightness" (19) between two CIE-PCS profiles: a new transform from the first
// profile's white to the white the second one reaches along it (the brightest it reproduces for
// a display or printer, else the first white scaled down to fit the second); null otherwise.
HLWhiteXYZTrafo* HLMakeRelativeLightnessWhiteTrafo(HLICCProfile* first, HLICCProfile* second, int32_t intent);
