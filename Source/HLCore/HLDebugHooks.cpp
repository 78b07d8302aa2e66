/*
 * Keeps one process-wide copy of the log's hooks and forwards the core's calls through it, testing
 * each pointer first because it may be null.
 */
#include "HLCore/HLDebugHooks.h"

namespace {

constinit HLDebugHooks gDebugHooks = {nullptr, nullptr, nullptr};

}  // namespace

void HLConnectDebugLog(const HLDebugHooks& hooks)
{
    gDebugHooks = hooks;
}

bool HLCoreDebugIsChannelOn(int32_t channel)
{
    return gDebugHooks.isChannelOn && gDebugHooks.isChannelOn(channel);
}

void HLCoreDebugWrite(int32_t channel, const char* text)
{
    if (gDebugHooks.write)
        gDebugHooks.write(channel, text);
}

void HLCoreDebugErrorRecorded()
{
    if (gDebugHooks.errorRecorded)
        gDebugHooks.errorRecorded();
}
