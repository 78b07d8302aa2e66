// Construction of the engine's process-wide objects at load and their destruction at unload.
// The rows keep their numbers across the engine: each subsystem fills its own rows here, so the
// order stays the same however the library is linked.
#include "HLCore/HLStatics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLCore/HLError.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLEvaluate.h"
#include "HLMath/HLMinimizePSO.h"
#include "HLTools/HLRandom.h"
#include "HLPDF/PDFObj.h"
#include "HLSystem/HLThreads.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLTools/HLDebug.h"

// Row 1: the empty chart, built in place at load (its constructor allocates).
alignas(HLColorChart) static unsigned char gHLEmptyChartStorage[sizeof(HLColorChart)];
static HLColorChart* gHLEmptyChart = nullptr;

// Row 18: the generator of the particle swarm.
constexpr int32_t kHLStaticRandomSeed = 123456789;
constinit HLNoDestroy<HLRandom> gHLSwarmRandom(kHLStaticRandomSeed);

HLRandom& HLSwarmRandom()
{
    return gHLSwarmRandom.value;
}

// Rows 10 and 11: the two lists of 32-bit values of the profile code, each under its lock word.
constinit HLNoDestroy<HLArray<int32_t>> gHLProfileList1;
constinit HLNoDestroy<HLArray<int32_t>> gHLProfileList2;
constinit int32_t gHLProfileList1Lock = 0;
constinit int32_t gHLProfileList2Lock = 0;

// Rows 12-15: the built-in profiles, created on first use by the profile code.
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLDefaultLabProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLAdobeRGBProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLsRGBProfile;
constinit HLNoDestroy<HLObjectPtr<HLObject>> gHLInkAmountCMYKProfile;

// Rows 23-25: the shared null values of the PDF objects and an object of the PDF tools.
constinit HLNoDestroy<PDFObj> gHLPDFNull1;
constinit HLNoDestroy<PDFObj> gHLPDFNull2;
constinit HLObject* gHLPDFToolsObject = nullptr;

const HLColorChart& HLGetEmptyColorChart()
{
    return *gHLEmptyChart;
}

const PDFObj& HLGetPDFNull(int32_t index)
{
    return index == 0 ? gHLPDFNull1.value : gHLPDFNull2.value;
}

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

constexpr int32_t kListGrowthStep = 10000;

// Unload must not throw: an over-released profile is dropped, not released again.
void ReleaseHolder(HLNoDestroy<HLObjectPtr<HLObject>>& holder)
{
    try {
        holder->Release();
    } catch (...) {
    }
}

const Row kRows[] = {
    {1, [] { gHLEmptyChart = new (gHLEmptyChartStorage) HLColorChart(); },
     [] {
         if (gHLEmptyChart)
             gHLEmptyChart->~HLColorChart();
         gHLEmptyChart = nullptr;
     }},
    {2, [] { gHLCustomChartSuffix.value = " - (Custom)"; }, [] { ClearString(gHLCustomChartSuffix); }},
    {3, [] { gHLSeparatorLine.value = "--------------------"; }, [] { ClearString(gHLSeparatorLine); }},
    {4, [] {}, [] { ClearString(gHLDebugSettingText1); }},
    {5, [] {}, [] { ClearString(gHLDebugSettingText2); }},
    {6, [] {}, [] { for (HLString& s : gHLDebugStatTexts->text) s = HLString(); }},
    {7, [] {}, [] { gHLLastError->SetFields(0, nullptr, nullptr, 0, 0); }},
    {8, [] { gHLEvaluatorRandom->SetSeed(123456789); }, [] {}},
    {9, [] {}, [] { gHLGlobalDataFileSpec.value = HLFileSpec(); }},
    {10, [] { gHLProfileList1->SetGrowthStep(kListGrowthStep); }, [] { gHLProfileList1->RemoveAll(); }},
    {11, [] { gHLProfileList2->SetGrowthStep(kListGrowthStep); }, [] { gHLProfileList2->RemoveAll(); }},
    {12, [] {}, [] { ReleaseHolder(gHLDefaultLabProfile); }},
    {13, [] {}, [] { ReleaseHolder(gHLAdobeRGBProfile); }},
    {14, [] {}, [] { ReleaseHolder(gHLsRGBProfile); }},
    {15, [] {}, [] { ReleaseHolder(gHLInkAmountCMYKProfile); }},
    {16, [] { gHLMatrixValueCache->SetSize(kCacheSlots); }, [] { gHLMatrixValueCache->SetSize(0); }},
    {17, [] { gHLMatrixCountCache->SetSize(kCacheSlots); }, [] { gHLMatrixCountCache->SetSize(0); }},
    {18, [] { gHLSwarmRandom.value = HLRandom(kHLStaticRandomSeed); }, [] {}},
    {19, [] { gHLStringCharCache->SetSize(kCacheSlots); }, [] { gHLStringCharCache->SetSize(0); }},
    {20, [] { gHLStringCountCache->SetSize(kCacheSlots); }, [] { gHLStringCountCache->SetSize(0); }},
    {21, [] { gHLVectorValueCache->SetSize(kCacheSlots); }, [] { gHLVectorValueCache->SetSize(0); }},
    {22, [] { gHLVectorCountCache->SetSize(kCacheSlots); }, [] { gHLVectorCountCache->SetSize(0); }},
    {23, [] {}, [] { gHLPDFNull1.value = PDFObj(); }},
    {24, [] {}, [] { gHLPDFNull2.value = PDFObj(); }},
    {25, [] {}, [] {
         // Released without the holder's count check.
         HLObject* object = gHLPDFToolsObject;
         gHLPDFToolsObject = nullptr;
         if (object)
             object->Release();
     }},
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

// The registry log: when HL_STATICS_LOG names a file at load, the order in which the rows are
// built and destroyed is appended to it, one line per phase ("build 1 2 ...", "destroy 25 ...").
constinit char gLogPath[1024] = {};

constinit int32_t gBuildOrder[kRowCount] = {};
constinit int32_t gDestroyOrder[kRowCount] = {};

void AppendLog(const char* phase, const int32_t* order, int32_t count)
{
    if (!gLogPath[0])
        return;
    char line[512];
    int32_t n = HLPlatform::Format(line, sizeof line, "%s", phase);
    for (int32_t k = 0; k < count && n > 0 && n < static_cast<int32_t>(sizeof line) - 8; ++k)
        n += HLPlatform::Format(line + n, sizeof line - static_cast<size_t>(n), " %d", order[k]);
    if (n <= 0 || n >= static_cast<int32_t>(sizeof line) - 1)
        return;
    line[n++] = '\n';
    std::FILE* file = HLPlatform::OpenFile(gLogPath, 3, false);
    if (!file)
        return;
    if (HLPlatform::SeekFile(file, 0, 2))
        HLPlatform::WriteFile(file, line, static_cast<size_t>(n));
    HLPlatform::CloseFile(file);
}

class EngineStatics
{
public:
    EngineStatics()
    {
        for (int32_t i = 0; i < kRowCount; ++i) {
            kRows[i].build();
            gBuildOrder[i] = kRows[i].number;
        }
        gAlive = true;
        const char* log = std::getenv("HL_STATICS_LOG");
        if (log && std::strlen(log) < sizeof gLogPath) {
            std::strcpy(gLogPath, log);
            AppendLog("build", gBuildOrder, kRowCount);
        }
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
        for (int32_t i = kRowCount - 1; i >= 0; --i) {
            kRows[i].destroy();
            gDestroyOrder[kRowCount - 1 - i] = kRows[i].number;
        }
        AppendLog("destroy", gDestroyOrder, kRowCount);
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
