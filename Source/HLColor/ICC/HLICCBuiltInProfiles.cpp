/*
 * Keeps the connected maker in one atomic pointer; a request loads it once, so the null test and
 * the call see the same function.
 */
#include "HLColor/ICC/HLICCBuiltInProfiles.h"

#include <atomic>

namespace {

constinit std::atomic<HLBuiltInProfileFunc> gHLBuiltInProfiles{nullptr};

}  // namespace

void HLConnectBuiltInProfiles(HLBuiltInProfileFunc function)
{
    gHLBuiltInProfiles.store(function);
}

HLICCProfile* HLRequestBuiltInProfile(const HLString& name)
{
    const HLBuiltInProfileFunc function = gHLBuiltInProfiles.load();
    return function ? function(name) : nullptr;
}
