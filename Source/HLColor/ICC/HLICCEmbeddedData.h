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
// keywords when given. An empty matrix when the profile carries none.
HLMatrix HLGetProfileMeasurementData(HLICCProfileBasic* profile, int32_t flags, HLDataBase* keywords);

// The CxF3 document of the private tag 'CxF ' as text, inflated through the module "FlateDecode"
// when the tag type is 'ZXML'; empty when the profile has none.
HLString HLGetEmbeddedCxFText(HLICCProfileBasic* profile);
// The same for a profile file (read mode 2); what the CxF3 reader loads from a profile.
HLString HLGetEmbeddedCxFFileText(const HLFileSpec& spec);
