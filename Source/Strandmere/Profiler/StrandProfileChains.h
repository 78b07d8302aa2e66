// Transforms of profiles for the exported interface: one profile's transform for an intent, and
// chains through several profiles given as objects or files, with colour types at both ends.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"

// The device-to-PCS (toPCS) or PCS-to-device transform of the profile for the intent, exact
// (no table); the caller owns the returned reference.
HLTrafo* StrandCreateProfileTrafo(HLICCProfile* profile, bool toPCS, int32_t intent);
// The chain through the profiles in order, each with its intent; the caller owns the list.
HLTrafoList* StrandConcatProfileObjects(int32_t count, HLICCProfile* const* profiles, const int32_t* intents);
// The chain through the profile files, starting with a conversion to srcType itself when given,
// and ending in dstType when given: a chain that ends elsewhere converts to it when both ends are
// CIE types, else raises WrongDataType. More than ten files raise BufferTooSmall.
HLTrafoList* StrandConcatProfileFiles(HLColorType srcType, HLColorType dstType, int32_t count,
                                      const HLFileSpec* const* specs, const int32_t* intents);
