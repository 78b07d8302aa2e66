// Reading numbers out of text the way the C library's formatted scanning does, in the "C"
// locale and without writing into unbounded buffers.
#pragma once
#include <cstdint>

// Scans text by a format of %d (optional white space, sign and decimal digits; values beyond
// the 32-bit range are clamped), %c (one byte, no white space skipped), %s (a word of non-white
// bytes, skipped and counted but not stored), white space (any run of white space, also none)
// and literal bytes. Numbers and bytes go to the next slot of numbers or characters (either may
// be null). Returns the number of conversions made before the first mismatch.
int32_t HLScanText(const char* text, const char* format, int32_t* numbers, char* characters = nullptr);
