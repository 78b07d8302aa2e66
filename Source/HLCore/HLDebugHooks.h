// The core's way to the debug log. The log lives above the core (it writes through streams and
// files), so it connects these hooks at load, before any load-time object is built; until then
// the core's writes go nowhere.
#pragma once
#include <cstdint>

constexpr int32_t kHLDebugChannelGeneral = 0;
constexpr int32_t kHLDebugChannelAlwaysOn = 1;
constexpr int32_t kHLDebugChannelAlwaysOff = 2;
constexpr int32_t kHLDebugChannelError = 3;
constexpr int32_t kHLDebugChannelDataBase = 6;
constexpr int32_t kHLDebugChannelPixMap = 8;
constexpr int32_t kHLDebugChannelStackTrace = 20;
constexpr int32_t kHLDebugChannelCount = 25;

struct HLDebugHooks
{
    bool (*isChannelOn)(int32_t channel);
    void (*write)(int32_t channel, const char* text);
    // Called for every error recorded with a report.
    void (*errorRecorded)();
};

void HLConnectDebugLog(const HLDebugHooks& hooks);
// False until the log is connected.
bool HLCoreDebugIsChannelOn(int32_t channel);
void HLCoreDebugWrite(int32_t channel, const char* text);
void HLCoreDebugErrorRecorded();
