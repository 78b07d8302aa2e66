// Construction of the engine's process-wide objects at load and their destruction at unload.
// The rows keep their numbers across the engine: each subsystem fills its own rows here, so the
// order stays the same however the library is linked.
#include "HLCore/HLStatics.h"

#include <cstdint>

#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLData/HLMemoryCache.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLEvaluate.h"
#include "HLMath/HLRandom.h"
#include "HLSystem/HLThreads.h"
#include "HLTools/HLDebug.h"

// Row 9: the location of the global settings file.
constinit HLNoDestroy<HLFileSpec> gHLGlobalDataFileSpec;

// Row 7: the last error.
constinit HLNoDestroy<HLError> gHLLastError;

// Rows 2-5: static texts of the chart lookup and the debug log.
constinit HLNoDestroy<HLString> gHLCustomChartSuffix;
constinit HLNoDestroy<HLString> gHLSeparatorLine;
constinit HLNoDestroy<HLString> gHLDebugSettingText1;
constinit HLNoDestroy<HLString> gHLDebugSettingText2;
// Row 6: the texts of the debug statistics counters.
constinit HLNoDestroy<HLDebugStatTextTable> gHLDebugStatTexts;

// Row 8: the generator of the formula evaluator's "rnd".
constinit HLNoDestroy<HLRandom> gHLEvaluatorRandom{123456789};

HLRandom& HLEvaluatorRandom()
{
    return gHLEvaluatorRandom.value;
}

namespace {

struct Row
{
    int32_t number;
    void (*build)();
    void (*destroy)();
};

constexpr int32_t kCacheSlots = 10;

void ClearString(HLNoDestroy<HLString>& s)
{
    s.value = HLString();
}

const Row kRows[] = {
    {2, [] { gHLCustomChartSuffix.value = " - (Custom)"; }, [] { ClearString(gHLCustomChartSuffix); }},
    {3, [] { gHLSeparatorLine.value = "--------------------"; }, [] { ClearString(gHLSeparatorLine); }},
    {4, [] {}, [] { ClearString(gHLDebugSettingText1); }},
    {5, [] {}, [] { ClearString(gHLDebugSettingText2); }},
    {6, [] {}, [] { for (HLString& s : gHLDebugStatTexts->text) s = HLString(); }},
    {7, [] {}, [] { gHLLastError->SetFields(0, nullptr, nullptr, 0, 0); }},
    {8, [] { gHLEvaluatorRandom->SetSeed(123456789); }, [] {}},
    {9, [] {}, [] { gHLGlobalDataFileSpec.value = HLFileSpec(); }},
    {16, [] { gHLMatrixValueCache->SetSize(kCacheSlots); }, [] { gHLMatrixValueCache->SetSize(0); }},
    {17, [] { gHLMatrixCountCache->SetSize(kCacheSlots); }, [] { gHLMatrixCountCache->SetSize(0); }},
    {19, [] { gHLStringCharCache->SetSize(kCacheSlots); }, [] { gHLStringCharCache->SetSize(0); }},
    {20, [] { gHLStringCountCache->SetSize(kCacheSlots); }, [] { gHLStringCountCache->SetSize(0); }},
    {21, [] { gHLVectorValueCache->SetSize(kCacheSlots); }, [] { gHLVectorValueCache->SetSize(0); }},
    {22, [] { gHLVectorCountCache->SetSize(kCacheSlots); }, [] { gHLVectorCountCache->SetSize(0); }},
};
constexpr int32_t kRowCount = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);

struct Registered
{
    void (*destroy)(void*);
    void* object;
};

constexpr int32_t kMaxRegistered = 1024;
constinit Registered gRegistered[kMaxRegistered] = {};
constinit int32_t gRegisteredCount = 0;
constinit int32_t gRegisteredLock = 0;
constinit bool gAlive = false;

class EngineStatics
{
public:
    EngineStatics()
    {
        for (int32_t i = 0; i < kRowCount; ++i)
            kRows[i].build();
        gAlive = true;
    }
    ~EngineStatics()
    {
        gAlive = false;
        for (;;) {
            Registered entry;
            {
                HLSpinLock lock(&gRegisteredLock);
                if (gRegisteredCount == 0)
                    break;
                entry = gRegistered[--gRegisteredCount];
            }
            entry.destroy(entry.object);
        }
        for (int32_t i = kRowCount - 1; i >= 0; --i)
            kRows[i].destroy();
    }
};

// Built before, and destroyed after, every other static object of the engine.
__attribute__((init_priority(101))) EngineStatics gEngineStatics;

}  // namespace

void HLRegisterDestruction(void (*destroy)(void*), void* object)
{
    if (!destroy)
        return;
    {
        HLSpinLock lock(&gRegisteredLock);
        if (gRegisteredCount < kMaxRegistered) {
            gRegistered[gRegisteredCount++] = {destroy, object};
            return;
        }
    }
    HLRaise(MemFullErr, "HLRegisterDestruction", "Source/HLCore/HLStatics", 90);
}

bool HLEngineStaticsAlive()
{
    return gAlive;
}
