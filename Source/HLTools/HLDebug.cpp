#include "HLTools/HLDebug.h"

bool HLDebugIsChannelOn(int32_t)
{
    return false;
}

void HLDebugWrite(int32_t channel, const char*)
{
    if (!HLDebugIsChannelOn(channel))
        return;
}

void HLDebugStackTrace()
{
}
