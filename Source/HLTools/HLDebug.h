// The debug log's entry points used by the foundation. Until the debug log itself is built,
// every channel answers "off" and writes go nowhere.
#pragma once
#include <cstdint>

constexpr int32_t kHLDebugChannelGeneral = 0;
constexpr int32_t kHLDebugChannelAlwaysOn = 1;
constexpr int32_t kHLDebugChannelAlwaysOff = 2;
constexpr int32_t kHLDebugChannelError = 3;

bool HLDebugIsChannelOn(int32_t channel);
void HLDebugWrite(int32_t channel, const char* text);
void HLDebugStackTrace();
