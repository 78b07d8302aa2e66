/* A library in the place of an engine for the plug-in proxy's tests. Built plain it exports none
   of the engine's names; built recording it exports four of them, which count their calls and
   keep their last arguments for the test to read through StrandPluginCalls. */
#define STRAND_PLUGIN_EXPORT __attribute__((visibility("default")))

STRAND_PLUGIN_EXPORT int StrandPluginFixtureKind(void)
{
#ifdef STRAND_PLUGIN_RECORDING
    return 1;
#else
    return 0;
#endif
}

#ifdef STRAND_PLUGIN_RECORDING

#include "StrandPluginRecord.h"

static StrandPluginRecord record;

STRAND_PLUGIN_EXPORT const StrandPluginRecord* StrandPluginCalls(void)
{
    return &record;
}

/* Answers that no engine function gives, so the test sees they come from here. */
STRAND_PLUGIN_EXPORT int HLLimitSlope(void* linearization, double minSlope, double maxSlope)
{
    ++record.limitSlope;
    record.handle = linearization;
    record.minSlope = minSlope;
    record.maxSlope = maxSlope;
    return 4711;
}

STRAND_PLUGIN_EXPORT int HLLimitSlopeEx(void* linearization, double minSlope, double maxSlope, int mode)
{
    (void)linearization;
    (void)minSlope;
    (void)maxSlope;
    (void)mode;
    ++record.limitSlopeEx;
    return 0;
}

STRAND_PLUGIN_EXPORT void* HLFSSpec2FileSpec(void* spec, const void* fsSpec)
{
    (void)fsSpec;
    ++record.fsSpec2FileSpec;
    return spec;
}

STRAND_PLUGIN_EXPORT int HLReadProfile(void* profile, void* spec)
{
    (void)profile;
    (void)spec;
    ++record.readProfile;
    return 4712;
}

#endif
