// The engine's one door to the operating system. Everything the engine needs of the platform
// (C-locale number conversion, debugger output, and later files, folders, processes, clocks)
// goes through these functions; no other engine file includes system headers for it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace HLPlatform {

// printf-style formatting in the "C" locale, whatever locale the host program has set.
int FormatV(char* buffer, size_t size, const char* format, va_list arguments);
int Format(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Number parsing in the "C" locale; end receives the first unparsed character.
double StrToD(const char* text, const char** end);
long long StrToLL(const char* text, const char** end, int base);
unsigned long long StrToULL(const char* text, const char** end, int base);

// Seconds since 1970-01-01 UTC from the system's real-time clock.
int64_t CurrentTimeSeconds();

// The "debugger output": a replaceable sink, by default one write of the text to stderr.
using DebugSink = void (*)(const char* utf8Text);
void SetDebugSink(DebugSink sink);
void DebugOutput(const char* utf8Text);

}  // namespace HLPlatform
