// The core's rows of the load-time table: the last error, the string caches and a static text.
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLString.h"

// Row 3: a static text that no operation reads.
constinit HLNoDestroy<HLString> gHLSeparatorLine;

// Row 7: the last error.
constinit HLNoDestroy<HLError> gHLLastError;

namespace {

constinit const HLStaticsRow kCoreRows[] = {
    {3, [] { gHLSeparatorLine.value = "--------------------"; }, [] { gHLSeparatorLine.value = HLString(); }},
    {7, [] {}, [] { gHLLastError->SetFields(0, nullptr, nullptr, 0, 0); }},
    {19, [] { gHLStringCharCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLStringCharCache->SetSize(0); }},
    {20, [] { gHLStringCountCache->SetSize(kHLLoadTimeCacheSlots); }, [] { gHLStringCountCache->SetSize(0); }},
};

}  // namespace

constinit const HLStaticsArea kHLCoreStatics = {kCoreRows, static_cast<int32_t>(sizeof kCoreRows / sizeof kCoreRows[0]),
                                                nullptr};
