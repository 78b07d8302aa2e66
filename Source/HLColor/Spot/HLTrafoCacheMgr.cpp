#include "HLColor/Spot/HLTrafoCacheMgr.h"

#include <mutex>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLStatics.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLMath/HLLink.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLTrafoList.h"

namespace HLTrafoCacheMgrLocal {

// Guards the instance pointer; constant-initialised, so it serves before and after the engine's
// load-time objects.
std::mutex gInstanceMutex;
HLTrafoCacheMgr* gInstance = nullptr;
bool gUnloadRegistered = false;

constexpr int32_t kMaxSampledInputs = 16;
// The link's options: a complete table, filled at once.
constexpr int32_t kLinkOptions = 1;

void DestroyAtUnload(void*)
{
    HLTrafoCacheMgr::DeleteInstance();
}

bool IsZeroID(const uint8_t* id)
{
    for (int32_t i = 0; i < 16; ++i)
        if (id[i] != 0)
            return false;
    return true;
}

}  // namespace HLTrafoCacheMgrLocal

HLTrafoCacheMgr::HLTrafoCacheMgr() : mutex_(HLCreateMutex())
{
}

HLTrafoCacheMgr::~HLTrafoCacheMgr()
{
    using namespace HLTrafoCacheMgrLocal;
    {
        std::lock_guard<std::mutex> guard(gInstanceMutex);
        if (gInstance == this)
            gInstance = nullptr;
    }
    HLCloseHandle(mutex_);
}

HLTrafoCacheMgr* HLTrafoCacheMgr::GetInstance()
{
    using namespace HLTrafoCacheMgrLocal;
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    if (!gInstance) {
        if (!gUnloadRegistered) {
            HLRegisterDestruction(&DestroyAtUnload, nullptr);
            gUnloadRegistered = true;
        }
        gInstance = new HLTrafoCacheMgr();
    }
    return gInstance;
}

void HLTrafoCacheMgr::DeleteInstance()
{
    using namespace HLTrafoCacheMgrLocal;
    HLTrafoCacheMgr* instance;
    {
        std::lock_guard<std::mutex> guard(gInstanceMutex);
        instance = gInstance;
        gInstance = nullptr;
    }
    delete instance;
}

HLString HLTrafoCacheMgr::ProfileKey(HLICCProfile* profile)
{
    uint8_t id[16];
    profile->GetProfileID(id);
    if (HLTrafoCacheMgrLocal::IsZeroID(id)) {
        // A copy is written, so the caller's profile keeps its tag list as it is.
        HLObjectPtr<HLICCProfile> copy(new HLICCProfile(*profile), true);
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
        copy->Write(buffer.GetPtr(), 0, false, false);
        HLComputeProfileID(buffer.GetPtr(), id, nullptr);
    }
    HLString key = profile->GetDescription();
    key += "|";
    HLString digit;
    for (int32_t i = 0; i < 16; ++i)
        key += digit.Format("%02x", static_cast<unsigned>(id[i]));
    return key;
}

void HLTrafoCacheMgr::SetKey(const HLString& k1, const HLString& k2, const HLString& k3)
{
    if (!keyNamesReady_) {
        cache_.AddKeyName("Custom1");
        cache_.AddKeyName("Custom2");
        cache_.AddKeyName("Custom3");
        keyNamesReady_ = 1;
    }
    cache_.ClearKey();
    if (!k1.IsEmpty())
        cache_.SetKey("Custom1", k1);
    if (!k2.IsEmpty())
        cache_.SetKey("Custom2", k2);
    if (!k3.IsEmpty())
        cache_.SetKey("Custom3", k3);
}

HLTrafo* HLTrafoCacheMgr::Find(const HLString& k1, const HLString& k2, const HLString& k3)
{
    SetKey(k1, k2, k3);
    HLTrafo* trafo = cache_.Get();
    if (trafo)
        trafo->AddRef();
    return trafo;
}

void HLTrafoCacheMgr::Store(const HLString& k1, const HLString& k2, const HLString& k3, HLTrafo* trafo, bool adopt)
{
    // The caller's reference goes also when storing fails.
    HLObjectPtr<HLTrafo> hold(trafo, adopt);
    SetKey(k1, k2, k3);
    cache_.Set(trafo);
}

bool HLTrafoCacheMgr::Contains(const HLString& k1, const HLString& k2, const HLString& k3)
{
    SetKey(k1, k2, k3);
    return cache_.IsFound();
}

HLTrafo* HLTrafoCacheMgr::FindLocked(const HLString& k1, const HLString& k2, const HLString& k3)
{
    HLMutexLock lock(mutex_);
    return Find(k1, k2, k3);
}

void HLTrafoCacheMgr::StoreLocked(const HLString& k1, const HLString& k2, const HLString& k3, HLTrafo* trafo,
                                  bool adopt)
{
    HLMutexLock lock(mutex_);
    Store(k1, k2, k3, trafo, adopt);
}

bool HLTrafoCacheMgr::ContainsLocked(const HLString& k1, const HLString& k2, const HLString& k3)
{
    HLMutexLock lock(mutex_);
    return Contains(k1, k2, k3);
}

void HLTrafoCacheMgr::Clear()
{
    HLMutexLock lock(mutex_);
    cache_.Purge(0, 0);
    cache_.RemoveAll();
    keyNamesReady_ = 0;
}

int32_t HLTrafoCacheMgr::GetCount()
{
    HLMutexLock lock(mutex_);
    return cache_.GetCount();
}

HLTrafo* HLTrafoCacheMgr::GetDeviceToPCSTrafo(HLICCProfile* profile, int32_t intent, int32_t grid,
                                               HLColorType pcsType)
{
    HLMutexLock lock(mutex_);
    const HLString k1("DCS2PCS");
    const HLString k2 = ProfileKey(profile);
    HLString k3;
    k3.Format("%d,%d,%d", static_cast<int>(intent), static_cast<int>(grid), static_cast<int>(pcsType));
    if (!Contains(k1, k2, k3)) {
        int32_t profileGrid = 0;
        HLObjectPtr<HLTrafo> t(profile->CreateDeviceToPCSTrafo(intent, kHLLinkNoTable, &profileGrid), true);
        const HLColorType deviceType = t->GetSrcType() ? t->GetSrcType() : profile->GetColorSpace();
        const HLColorType chainType = t->GetDstType(deviceType);
        // A chain that takes any type (its first member converts) gets the profile's data colour
        // space as its input, so that it can be sampled and its inputs counted.
        const bool untyped = !t->GetSrcType();
        if (untyped || (pcsType != 0 && pcsType != chainType)) {
            HLObjectPtr<HLTrafoList> list(new HLTrafoList(), true);
            if (untyped)
                list->Append(new HLDefaultColorTrafo(deviceType, deviceType), true);
            list->Append(t.GetPtr(), false);
            if (pcsType != 0 && pcsType != chainType)
                list->Append(new HLDefaultColorTrafo(chainType, pcsType), true);
            t.Set(list.GetPtr());
        }
        if (grid != kHLLinkNoTable && t->GetSrcDim() <= HLTrafoCacheMgrLocal::kMaxSampledInputs) {
            HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
            link->BuildFromTrafo(t.GetPtr(), grid != 0 ? grid : profileGrid, HLTrafoCacheMgrLocal::kLinkOptions,
                                 nullptr);
            t.Set(link.GetPtr());
        }
        Store(k1, k2, k3, t.GetPtr(), false);
    }
    return Find(k1, k2, k3);
}

HLTrafo* HLTrafoCacheMgr::GetPCSToDeviceTrafo(HLICCProfile* profile, int32_t intent)
{
    HLMutexLock lock(mutex_);
    const HLString k1("PCS2DCS");
    const HLString k2 = ProfileKey(profile);
    HLString k3;
    k3.Format("%d", static_cast<int>(intent));
    if (!ContainsLocked(k1, k2, k3))
        Store(k1, k2, k3, profile->CreatePCSToDeviceTrafo(intent, kHLLinkNoTable, nullptr), true);
    return Find(k1, k2, k3);
}
