// The engine-wide settings a client may change: out-of-gamut marking and mapping, the custom
// rendering intent and the density standard; and the engine's version text.
#pragma once
#include <cstdint>

// Sets the named setting; names are compared exactly. 0, or 3 for an unknown name or density
// standard (nothing changes then). Errors of the settings store are raised.
int32_t StrandSetEngineOption(const char* name, const char* value);

// The version text of "Version": the project's version and the build number.
const char* StrandEngineVersionText();
