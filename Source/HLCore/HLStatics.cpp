// Construction of the engine's process-wide objects at load and their destruction at unload.
// The rows keep their numbers across the engine: each area hands its own rows to the table, which
// builds them in the order of their numbers, so the order stays the same however the library is
// linked.
#include "HLCore/HLStatics.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLCore/HLSpinLock.h"
#include "HLSystem/Platform/HLPlatform.h"
#include "HLSystem/Platform/HLPlatformFiles.h"

namespace {

// Room for every row the areas hand in; a table with more is a fault of the build.
constexpr int32_t kMaxRows = 64;

constinit const HLStaticsRow* gRows[kMaxRows] = {};
constinit int32_t gRowCount = 0;

// Gathers the areas' rows in the order of their numbers.
void CollectRows()
{
    int32_t areaCount = 0;
    const HLStaticsArea* const* areas = HLEngineStaticsAreas(areaCount);
    gRowCount = 0;
    for (int32_t a = 0; a < areaCount; ++a)
        for (int32_t r = 0; r < areas[a]->rowCount && gRowCount < kMaxRows; ++r) {
            const HLStaticsRow* row = &areas[a]->rows[r];
            int32_t k = gRowCount++;
            for (; k > 0 && gRows[k - 1]->number > row->number; --k)
                gRows[k] = gRows[k - 1];
            gRows[k] = row;
        }
}

void ConnectAreas()
{
    int32_t areaCount = 0;
    const HLStaticsArea* const* areas = HLEngineStaticsAreas(areaCount);
    for (int32_t a = 0; a < areaCount; ++a)
        if (areas[a]->connect)
            areas[a]->connect();
}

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

constinit int32_t gBuildOrder[kMaxRows] = {};
constinit int32_t gDestroyOrder[kMaxRows] = {};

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
        ConnectAreas();
        CollectRows();
        for (int32_t i = 0; i < gRowCount; ++i) {
            gRows[i]->build();
            gBuildOrder[i] = gRows[i]->number;
        }
        gAlive = true;
        const char* log = std::getenv("HL_STATICS_LOG");
        if (log && std::strlen(log) < sizeof gLogPath) {
            std::strcpy(gLogPath, log);
            AppendLog("build", gBuildOrder, gRowCount);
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
        for (int32_t i = gRowCount - 1; i >= 0; --i) {
            gRows[i]->destroy();
            gDestroyOrder[gRowCount - 1 - i] = gRows[i]->number;
        }
        AppendLog("destroy", gDestroyOrder, gRowCount);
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
