// The built-in profiles by name for the profile code and the areas above it that lie below the
// profiler: the display and printer profile classes they are made of live in the profiler, which
// connects its maker here when the engine loads.
#pragma once

#include "HLCore/HLString.h"

class HLICCProfile;

// The built-in profile of the name with a new reference for the caller, or null.
using HLBuiltInProfileFunc = HLICCProfile* (*)(const HLString& name);

void HLConnectBuiltInProfiles(HLBuiltInProfileFunc function);
// Null for a name the maker does not know, and before a maker is connected.
HLICCProfile* HLRequestBuiltInProfile(const HLString& name);
