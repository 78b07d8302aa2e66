// The measurement data that profiles carry: the characterisation target 'targ' (and 'trg2'),
// the private device and CIE data texts 'DevD' and 'CIED', each a CGATS text.
#pragma once
#include <cstdint>

#include "HLData/HLDataBase.h"
#include "HLMath/HLMatrix.h"

class HLICCProfileBasic;
class HLFileSpec;

// Flag bits of HLGetProfileMeasurementData.
constexpr int32_t kHLMeasurementTarget2First = 1;  // 'trg2' before 'targ'
constexpr int32_t kHLMeasurementMeasured = 2;      // the measured (PCS-side) data, not the device data
constexpr int32_t kHLMeasurementCxFFallback = 4;   // an embedded CxF3 document when no text tag exists

// The embedded data of one side, one sample per column; the CGATS keywords of the text go into
// keywords when given. An empty matrix when the profile carries none; the device side of an
// embedded CxF3 document takes device values only. A damaged embedded document raises its error.
HLMatrix HLGetProfileMeasurementData(HLICCProfileBasic* profile, int32_t flags, HLDataBase* keywords);

// The CxF3 document of the private tag 'CxF ' as text, inflated through the module "FlateDecode"
// when the tag type is 'ZXML'; empty when the profile has none. Past 1000 times the compressed
// bytes (but never below 1 MiB) or past 64 MiB of inflated text: FormatErr.
HLString HLGetEmbeddedCxFText(HLICCProfileBasic* profile);
// The same for a profile file (read mode 2); what the CxF3 reader loads from a profile.
HLString HLGetEmbeddedCxFFileText(const HLFileSpec& spec);

// The printing condition the profile was characterised for, named by the keyword lines of its
// 'targ' text ("FOGRA39L" is given as "FOGRA39"); empty when none is found.
HLString HLGetCharacterizationReference(HLICCProfileBasic* profile);
// A FOGRA name with optional digits ("FOGRA", "FOGRA39L", "FOGRA-51") or one of the registered
// characterisation names, exactly as written.
bool HLIsRegisteredCharacterization(const HLString& name);

// Comparison modes of HLCompareProfiles.
constexpr int32_t kHLCompareExact = 0;      // headers equal byte for byte, then all tags
constexpr int32_t kHLCompareContent = 1;    // class and colour spaces, then all tags but 'desc' by content
constexpr int32_t kHLCompareCondition = 2;  // as 1, decided early by the printing condition when known
// Whether the two profiles are the same by the mode's measure; ArgErr for a null profile or
// another mode.
bool HLCompareProfiles(HLICCProfileBasic* first, HLICCProfileBasic* second, int32_t mode);
