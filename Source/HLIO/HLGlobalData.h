// The engine-wide settings: one process-wide key/value store in which every getter has a
// built-in default, and six tuning values that colour code reads directly. The store can be
// saved to and loaded from "HLGlobalData.txt" in the preferences folder; the engine itself
// does neither.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

class HLDataBase;
class HLFileSpec;

// The tuning values, mirrored into the store under their own names when it is saved or shown as
// text, and read back from it when it is loaded, reset or set from text.
extern double gBrightenerSrc2DstFactor;
extern int32_t gDensityMode;
extern double gSeparationDefaultFactor;
extern int32_t gInvColorFlags;
extern double gInvColorDefaultRho;
extern double gInvColorDefaultErrLimit;

// Getters answer the default for a missing key; with store set they also write it into the store.
HLString HLGetGlobalString(const HLString& key, const HLString& def, bool store);
int32_t HLGetGlobalInt(const HLString& key, int32_t def, bool store);
double HLGetGlobalDouble(const HLString& key, double def, bool store);
bool HLGetGlobalBool(const HLString& key, bool def, bool store);
void HLSetGlobalString(const HLString& key, const HLString& value);
void HLSetGlobalInt(const HLString& key, int32_t value);
void HLSetGlobalDouble(const HLString& key, double value);
void HLSetGlobalBool(const HLString& key, bool value);
// Removes a top-level entry; the key is not read as a path.
void HLRemoveGlobal(const HLString& key);

// The current store, borrowed. A caller that keeps it across a load or reset takes a reference.
HLDataBase* HLGetGlobalDataBase();
void HLCopyGlobalData(HLDataBase& target);
HLString HLGetGlobalDataText();
// Raises the reader's error and leaves the store as it was when the text cannot be read.
void HLSetGlobalDataText(const HLString& text);
HLFileSpec* HLGetGlobalDataFileSpec();

// Loading starts afresh from the file (a missing or unreadable file leaves what was read) and
// sorts the store by key; neither raises.
void HLLoadGlobalData();
// Writes the settings file through a temporary file that replaces it; false when that failed.
bool HLSaveGlobalData();
// Back to the snapshot of the tuning values taken at the first initialisation.
void HLResetGlobalData();
void HLFreeGlobalData();
void HLInitGlobalData();
void HLStoreGlobalTuning();
void HLLoadGlobalTuning();

// Build-time texts of the maker's files.
HLString HLGetDefaultCreatorName();
HLString HLGetDefaultCopyrightText();
