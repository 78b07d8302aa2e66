// The work behind the profiler exports that do more than forward: option texts into a caller's
// buffer, calculating into a caller's profile, and saving with the last-save-error text.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLIO/HLFileSpec.h"
#include "Strandmere/HLStrandmere.h"
#include "Strandmere/Profiler/StrandProfiler.h"

// "Version" and "LastErrorString" need no profiler; any other key is the profiler's option, ""
// when never set. A length of -1 trusts the caller's buffer; otherwise a value that does not fit
// with its zero answers BufferTooSmall and copies nothing.
int32_t StrandGetProfilerOption(StrandProfiler* profiler, const char* key, char* destination, int32_t length);
int32_t StrandCalcProfile(StrandProfiler* profiler, HLICCProfile* profile, HLProgressProc progress, int32_t user);
// Calculates and saves; an engine error's text becomes the last-save-error text, its code the
// result. Null arguments answer ArgErr and leave that text alone.
int32_t StrandSaveProfile(StrandProfiler* profiler, const HLFileSpec* spec, HLProgressProc progress, int32_t user);
