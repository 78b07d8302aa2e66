// The profiler options a profile was made with, kept as database text in its private 'Info' tag,
// in the clear or scrambled.
#pragma once

#include "HLColor/ICC/HLICCProfile.h"
#include "HLData/HLDataBase.h"

constexpr uint32_t kHLICCInfoTag = 0x496E666F;  // 'Info'

// Stores the options as the last tag, replacing an 'Info' tag the profile had; with scramble the
// text is scrambled first.
void HLWriteProfileInfoTag(HLICCProfile* profile, const HLDataBase& options, bool scramble);
// The options of the 'Info' tag, empty without one; both forms are read, and scrambled (may be
// null) tells which one it was. Text that is no database raises the reader's FormatErr.
HLDataBase HLReadProfileInfoTag(const HLICCProfile* profile, bool* scrambled = nullptr);
// One option of a profile file's 'Info' tag, or the default.
HLString HLGetProfileInfoOption(const HLFileSpec& spec, const HLString& key, const HLString& def);
// The profile's measurement text (its 'targ' tag, nothing without one) as a whole text file,
// through the safe file replacement: a failed write leaves the old file as it was.
void HLWriteProfileMeasurementText(const HLICCProfile& profile, const HLFileSpec& spec);
