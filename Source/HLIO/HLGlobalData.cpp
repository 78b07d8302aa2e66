/*
 * Keeps one process-wide store of keyed settings and a second store holding the defaults, and
 * moves six tuning variables in and out of the current store. The typed getters and setters lock,
 * fetch the store through Current(), which creates it on first use, and fall back to the caller's
 * default or do nothing when there is none. Text export and saving copy the variables into the
 * store first; text import, loading and reset copy the store back into the variables afterwards. A
 * variable changed directly therefore reaches the store only at the next export, save or
 * HLStoreGlobalTuning.
 */
#include "HLIO/HLGlobalData.h"

#include <mutex>

#include "HLCore/HLError.h"
#include "HLCore/HLStatics.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/HLSystem.h"

// The values these six variables hold when HLInitGlobalData first runs become the defaults that a
// reset restores.
double gBrightenerSrc2DstFactor = 0.15;
int32_t gDensityMode = 1;
double gSeparationDefaultFactor = 0.9;
int32_t gInvColorFlags = 1;
double gInvColorDefaultRho = 0.7;
double gInvColorDefaultErrLimit = 0.1;

// Row 9 of the load-time objects: where the settings are saved and loaded.
extern HLNoDestroy<HLFileSpec> gHLGlobalDataFileSpec;

namespace {

constinit HLDataBase* gCurrent = nullptr;
constinit HLDataBase* gDefaults = nullptr;
// Stays true after HLFreeGlobalData, so a store created again does not register FreeAtUnload a
// second time.
constinit bool gHLGlobalDataRegistered = false;

// Takes the pointer by reference and clears it before the release, so nothing reached from
// Release() can find the old store through the global.
void Drop(HLDataBase*& store)
{
    HLDataBase* old = store;
    store = nullptr;
    if (old)
        old->Release();
}

void FreeAtUnload(void*)
{
    HLFreeGlobalData();
}

// The current store, created on first use; null only when it cannot be created.
HLDataBase* Current()
{
    if (!gCurrent) {
        try {
            HLInitGlobalData();
        } catch (...) {
            return nullptr;
        }
    }
    return gCurrent;
}

}  // namespace

// One re-entrant lock around every use of the store: the renderings read and write settings per
// colour from any thread. Never destroyed, so the shut-down may still take it; kept in static
// storage rather than on the heap, so an engine library that is unloaded leaves no block behind.
static std::recursive_mutex& HLGlobalDataMutex()
{
    static HLNoDestroy<std::recursive_mutex> mutex;
    return *mutex;
}

void HLInitGlobalData()
{
    if (!gHLGlobalDataRegistered) {
        gHLGlobalDataRegistered = true;
        HLRegisterDestruction(&FreeAtUnload, nullptr);
    }
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    Drop(gCurrent);
    gCurrent = new HLDataBase;
    // Later calls end here with an empty current store; the defaults are captured once and kept
    // until HLFreeGlobalData.
    if (gDefaults)
        return;
    // HLStoreGlobalTuning writes to gCurrent, so the first store must be filled before it is
    // handed over as gDefaults. After a first call with untouched variables, gDefaults holds
    // gDensityMode = 1 and the other five, while gCurrent is empty.
    HLStoreGlobalTuning();
    gDefaults = gCurrent;
    gCurrent = new HLDataBase;
}

void HLStoreGlobalTuning()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* store = gCurrent;
    if (!store)
        return;
    store->SetDouble("gBrightenerSrc2DstFactor", gBrightenerSrc2DstFactor);
    store->SetInt("gDensityMode", gDensityMode);
    store->SetDouble("gSeparationDefaultFactor", gSeparationDefaultFactor);
    store->SetInt("gInvColorFlags", gInvColorFlags);
    store->SetDouble("gInvColorDefaultRho", gInvColorDefaultRho);
    store->SetDouble("gInvColorDefaultErrLimit", gInvColorDefaultErrLimit);
}

// Each variable is passed as its own default for the lookup.
void HLLoadGlobalTuning()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* store = gCurrent;
    if (!store)
        return;
    gBrightenerSrc2DstFactor = store->GetOrSetDouble("gBrightenerSrc2DstFactor", gBrightenerSrc2DstFactor, true);
    gDensityMode = store->GetOrSetInt("gDensityMode", gDensityMode, true);
    gSeparationDefaultFactor = store->GetOrSetDouble("gSeparationDefaultFactor", gSeparationDefaultFactor, true);
    gInvColorFlags = store->GetOrSetInt("gInvColorFlags", gInvColorFlags, true);
    gInvColorDefaultRho = store->GetOrSetDouble("gInvColorDefaultRho", gInvColorDefaultRho, true);
    gInvColorDefaultErrLimit = store->GetOrSetDouble("gInvColorDefaultErrLimit", gInvColorDefaultErrLimit, true);
}

HLString HLGetGlobalString(const HLString& key, const HLString& def, bool store)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    return db ? db->GetOrSetString(key, def, store) : def;
}

int32_t HLGetGlobalInt(const HLString& key, int32_t def, bool store)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    return db ? db->GetOrSetInt(key, def, store) : def;
}

double HLGetGlobalDouble(const HLString& key, double def, bool store)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    return db ? db->GetOrSetDouble(key, def, store) : def;
}

bool HLGetGlobalBool(const HLString& key, bool def, bool store)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    return db ? db->GetOrSetBool(key, def, store) : def;
}

void HLSetGlobalString(const HLString& key, const HLString& value)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    if (HLDataBase* db = Current())
        db->SetString(key, value);
}

void HLSetGlobalInt(const HLString& key, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    if (HLDataBase* db = Current())
        db->SetInt(key, value);
}

void HLSetGlobalDouble(const HLString& key, double value)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    if (HLDataBase* db = Current())
        db->SetDouble(key, value);
}

void HLSetGlobalBool(const HLString& key, bool value)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    if (HLDataBase* db = Current())
        db->SetBool(key, value);
}

void HLRemoveGlobal(const HLString& key)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    if (!db)
        return;
    // A key that is not present gives a negative index and the call changes nothing.
    int32_t index = db->IndexOf(key);
    if (index >= 0)
        db->RemoveAt(index);
}

// The lock covers only the lookup, and no reference is added for the caller. Initialising,
// loading, resetting and freeing all release the store this pointer names.
HLDataBase* HLGetGlobalDataBase()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    return Current();
}

// Copies while the lock is held, so the caller gets a snapshot to read without locking; without a
// store the target is left as it was.
void HLCopyGlobalData(HLDataBase& target)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    if (HLDataBase* db = Current())
        target = *db;
}

HLString HLGetGlobalDataText()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    HLDataBase* db = Current();
    if (!db)
        return HLString();
    HLStoreGlobalTuning();
    return db->ToText();
}

void HLSetGlobalDataText(const HLString& text)
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    {
        // A trial parse: if FromText throws on this text, the exception leaves before the current
        // store or the variables are touched.
        HLDataBase scratch;
        scratch.FromText(text);
    }
    HLDataBase* db = Current();
    if (!db)
        return;
    db->FromText(text);
    HLLoadGlobalTuning();
}

HLFileSpec* HLGetGlobalDataFileSpec()
{
    HLFileSpec& spec = gHLGlobalDataFileSpec.value;
    // A file name already set is kept along with its folder; a folder set without a name is kept
    // too, and only the name is filled in.
    if (!spec.HasFileName()) {
        spec.SetFileName("HLGlobalData.txt");
        if (spec.GetFolder().IsEmpty())
            spec.SetSpecialFolder(HLPreferencesFolder);
    }
    return &spec;
}

void HLLoadGlobalData()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    try {
        // Loading replaces rather than merges: the current store is dropped and a new one made
        // before the file is read. The nested lock needs the mutex to be recursive.
        HLInitGlobalData();
    } catch (...) {
        return;
    }
    HLDataBase* db = gCurrent;
    if (!db)
        return;
    try {
        HLFileSpec spec(*HLGetGlobalDataFileSpec());
        if (HLFileExists(spec)) {
            db->ReadFile(spec);
            HLLoadGlobalTuning();
        }
    } catch (...) {
        // An unreadable settings file leaves what was read so far.
    }
    // Runs even when reading failed, since entries read before the failure remain in the store.
    try {
        db->SortByKey();
    } catch (...) {
    }
}

bool HLSaveGlobalData()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    // Reads gCurrent directly instead of calling Current(), so saving before any store exists
    // returns false and does not create one just to write it out.
    HLDataBase* db = gCurrent;
    if (!db)
        return false;
    try {
        HLFileSpec spec(*HLGetGlobalDataFileSpec());
        HLStoreGlobalTuning();
        // WriteFile writes beside the settings file and renames over it: never a half-written file.
        db->WriteFile(spec);
        return true;
    } catch (...) {
        return false;
    }
}

void HLResetGlobalData()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    Drop(gCurrent);
    // Without defaults no store is left, and the next call to Current() builds both again.
    if (!gDefaults)
        return;
    gCurrent = new HLDataBase;
    *gCurrent = *gDefaults;
    // Brings the variables back as well: gDensityMode captured as 1 and later set to 3 returns to
    // 1.
    HLLoadGlobalTuning();
}

// Dropping the defaults too means that a later initialisation captures whatever the variables hold
// at that time.
void HLFreeGlobalData()
{
    std::lock_guard<std::recursive_mutex> lock(HLGlobalDataMutex());
    Drop(gCurrent);
    Drop(gDefaults);
}

HLString HLGetDefaultCreatorName()
{
    return HL_CREATOR_DEFAULT;
}

HLString HLGetDefaultCopyrightText()
{
    return HL_COPYRIGHT_DEFAULT;
}
