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

// The end-profile tags of a device link: its source and destination profiles, whole.
constexpr uint32_t kHLICCSourceProfileTag = 0x50535243;       // 'PSRC'
constexpr uint32_t kHLICCDestinationProfileTag = 0x50445354;  // 'PDST'

// The path of the link's source (destination false) or destination profile: the listed profile
// that its 'psid' entry names, else the one its "SrcProfile"/"DstProfile" option names, else that
// name or description. With extract, an embedded end profile ('PSRC', 'PDST') is written into
// the colour folder, named after its description, when the option names it or is empty. found
// (may be null) tells whether the result is a listed or installed file.
HLString HLGetDeviceLinkEndProfile(const HLICCProfile* link, bool destination, bool extract, bool* found = nullptr);
// Replaces the tag of the signature by a 'data' tag holding the embedded profile's file bytes
// behind the 4-byte flag word; null only removes the tag.
void HLEmbedProfileInDataTag(HLICCProfile* profile, uint32_t signature, HLICCProfile* embedded);
// The profile in a tag written by HLEmbedProfileInDataTag (with or without the flag word), a new
// reference for the caller; null without the tag, FormatErr when it holds no profile.
HLICCProfile* HLReadProfileFromTag(const HLICCProfile* profile, uint32_t signature);
