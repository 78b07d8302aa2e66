// The tools' rows of the load-time table (the debug log's texts), the connection of the debug
// log to the core, and the built-in modules of the areas below the module manager.
#include "HLCore/HLStatics.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFlateFilter.h"
#include "HLTools/HLDebug.h"
#include "HLTools/HLModuleMgr.h"

// Rows 4 and 5: setting texts of the debug log.
constinit HLNoDestroy<HLString> gHLDebugSettingText1;
constinit HLNoDestroy<HLString> gHLDebugSettingText2;
// Row 6: the texts of the debug statistics counters.
constinit HLNoDestroy<HLDebugStatTextTable> gHLDebugStatTexts;

namespace {

constinit const HLStaticsRow kToolsRows[] = {
    {4, [] {}, [] { gHLDebugSettingText1.value = HLString(); }},
    {5, [] {}, [] { gHLDebugSettingText2.value = HLString(); }},
    {6, [] {}, [] { for (HLString& s : gHLDebugStatTexts->text) s = HLString(); }},
};

// Every error recorded with a report gets a stack trace while the error channel is on.
void ErrorRecorded()
{
    if (HLDebugIsChannelOn(kHLDebugChannelError))
        HLDebugStackTrace();
}

void ConnectTools()
{
    HLConnectDebugLog({HLDebugIsChannelOn, HLDebugWrite, ErrorRecorded});
    // The IO area lies below the module manager and cannot add its inflater itself.
    HLAddBuiltInModule(HLCreateFlateDecodeModule, HLReleaseFlateDecodeModule, "FlateDecode",
                       "zlib inflater (stream filter)");
}

}  // namespace

extern const HLStaticsArea kHLToolsStatics;
constinit const HLStaticsArea kHLToolsStatics = {kToolsRows, static_cast<int32_t>(sizeof kToolsRows / sizeof kToolsRows[0]),
                                                 ConnectTools};
