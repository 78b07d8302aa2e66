// Engine information of the exported interface.
#pragma once
#include <cstdint>

#include "Strandmere/HLExport.h"

// Copies the text selected by name into the buffer: "LastErrorString" or "Error" give the text
// of the engine-wide last error. Returns 0, 9 (unknown name) or 6 (buffer too small).
HL_EXPORT int32_t HLStrandmereGetInfo(const char* name, char* destination, int32_t length);
