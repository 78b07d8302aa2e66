// The framework's two diagnostic facilities, both with the levels debug, info, warning, error and
// fatal ("DIWEF"): a ring that keeps the latest messages in memory and prints them, and a sink that
// passes messages to Qt's debug output with a level prefix. Internal to the library; one thread.
#pragma once
#include <cstdio>

enum VelmLogLevel { VelmLogDebug = 0, VelmLogInfo, VelmLogWarning, VelmLogError, VelmLogFatal };

void ringLogAdd(int level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ringLogDebug(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ringLogInfo(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ringLogWarning(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ringLogError(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ringLogFatal(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ringLogClear();
unsigned ringLogLastIndex();
int ringLogLevel(unsigned index);
const char* ringLogTag(unsigned index);
const char* ringLogText(unsigned index);
// A line for the standard error stream goes to the debug sink; any other stream gets
// "<level letter> '<tag>' <message>\n".
void ringLogPrint(FILE* stream, unsigned index);
void ringLogPrintAll(FILE* stream);
void ringLogPrintLast(FILE* stream);

// Where the lines meant for the system's debugger go: by default one write to stderr each.
using VelmDebugSink = void (*)(const char* line);
VelmDebugSink setVelmDebugSink(VelmDebugSink sink);

void sinkDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sinkInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sinkWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void sinkError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports at the fatal level; the process goes on.
void sinkFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
