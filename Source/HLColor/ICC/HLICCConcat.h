// Profile concatenation: a sequence of profiles chained into one transform list, as a colour
// module links a source, optional intermediate profiles and a destination. Each profile is
// entered from the side where the chain ends; neighbours that do not match exactly get a
// colour-type conversion, proofing profiles and device links in the middle get their round trips.
#pragma once
#include <cstdint>

class HLFileSpec;
class HLICCProfile;
class HLTrafoList;

// Appends the profile's transform for the intent, entered from its device side when the chain
// ends in device values (deviceSide) or the profile is a link or abstract; the new device side.
bool HLAppendProfileTrafo(HLTrafoList* list, HLICCProfile* profile, int32_t intent, bool deviceSide);
// Null profiles are skipped; an intent entry applies to the junction behind its profile (20: the
// profile's header intent). Mode 1 makes a chain that left device values end in the PCS again.
void HLConcatProfiles(HLTrafoList* list, int32_t count, HLICCProfile* const* profiles, const int32_t* intents,
                      int32_t mode);
// The same for profile files (at most 10; null file specs are skipped); the profiles are released
// also when an error passes on.
void HLConcatICCProfileFiles(HLTrafoList* list, int32_t count, const HLFileSpec* const* specs, const int32_t* intents,
                             int32_t mode);
