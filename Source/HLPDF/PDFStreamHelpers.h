// Helpers on the byte-stream side of PDF objects.
#pragma once

#include "HLCore/HLString.h"

class HLStream;

// Reads forward until the last bytes read equal the pattern: true with the stream just after
// them, false when the data end first. Nothing is given back; an empty pattern is found at once.
bool PDFFindInStream(HLStream* stream, const HLString& pattern);
