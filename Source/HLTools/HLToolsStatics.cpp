// The tools' rows of the load-time table (the debug log's texts), the connection of the debug
// log to the core, and the built-in modules of the areas below the module manager.
#include "HLCore/HLStatics.h"
#include "HLCore/HLString.h"
#include "HLIO/HLFlateFilter.h"
#include "HLIO/HLImageCodecFilters.h"
#include "HLIO/HLLZWFilter.h"
#include "HLIO/HLPredictorFilter.h"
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
    HLAddBuiltInModule(HLCreateFilterModule<FlateEncode>, HLReleaseFilterModule, "FlateEncode",
                       "zlib deflater (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<LZWDecode>, HLReleaseFilterModule, "LZWDecode",
                       "LZW decoder (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<PredictorDecode>, HLReleaseFilterModule, "PredictorDecode",
                       "TIFF and PNG predictor decoder (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<DCTDecode>, HLReleaseFilterModule, "DCTDecode",
                       "JPEG decoder without codec (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<DCTEncode>, HLReleaseFilterModule, "DCTEncode",
                       "JPEG encoder without codec (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<JPXDecode>, HLReleaseFilterModule, "JPXDecode",
                       "JPEG 2000 decoder without codec (stream filter)");
    HLAddBuiltInModule(HLCreateFilterModule<JPXEncode>, HLReleaseFilterModule, "JPXEncode",
                       "JPEG 2000 encoder without codec (stream filter)");
}

}  // namespace

extern const HLStaticsArea kHLToolsStatics;
constinit const HLStaticsArea kHLToolsStatics = {kToolsRows, static_cast<int32_t>(sizeof kToolsRows / sizeof kToolsRows[0]),
                                                 ConnectTools};
