// The process-wide conversion cache: the device-to-PCS and PCS-to-device transforms of ICC
// profiles, built (and sampled into a device-link table where asked) once per key and handed out
// as shared, counted objects. The key is the direction, the profile's identity (its description
// and its profile ID) and the conversion parameters. One re-entrant mutex serialises every
// operation, the building of a missing transform included, so worker threads may share it.
#pragma once
#include <cstdint>

#include "HLColor/Spot/HLCache.h"
#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"
#include "HLTools/HLThreads.h"

class HLICCProfile;
class HLTrafo;

class HLTrafoCacheMgr
{
public:
    // The instance, created once also when threads ask at the same moment.
    static HLTrafoCacheMgr* GetInstance();
    // Destroys the instance with every stored transform; a later GetInstance makes a new one.
    static void DeleteInstance();
    ~HLTrafoCacheMgr();
    HLTrafoCacheMgr(const HLTrafoCacheMgr&) = delete;
    HLTrafoCacheMgr& operator=(const HLTrafoCacheMgr&) = delete;

    // Grid -3 keeps the profile's own chain; any other grid samples it into a link table (0: the
    // grid of the profile's table) unless it has more than 16 inputs. A PCS type other than 0
    // and the chain's own appends a conversion to it before sampling. The result carries one
    // reference for the caller.
    HLTrafo* GetDeviceToPCSTrafo(HLICCProfile* profile, int32_t intent, int32_t grid, HLColorType pcsType);
    HLTrafo* GetPCSToDeviceTrafo(HLICCProfile* profile, int32_t intent);

    // The profile's part of the key: its description, "|" and the profile ID in lowercase hex.
    // A profile without ID (all zero) is written to memory and its ID computed, so that profiles
    // made again under one description do not share transforms.
    static HLString ProfileKey(HLICCProfile* profile);

    // Lookups by the three key parts; an empty part stays unset. Find gives the stored transform
    // with a new reference (NotFound without an entry); Store takes its own reference and, with
    // adopt, releases the caller's. These three take no lock; the Locked forms take the mutex.
    HLTrafo* Find(const HLString& k1, const HLString& k2, const HLString& k3);
    void Store(const HLString& k1, const HLString& k2, const HLString& k3, HLTrafo* trafo, bool adopt);
    bool Contains(const HLString& k1, const HLString& k2, const HLString& k3);
    HLTrafo* FindLocked(const HLString& k1, const HLString& k2, const HLString& k3);
    void StoreLocked(const HLString& k1, const HLString& k2, const HLString& k3, HLTrafo* trafo, bool adopt);
    bool ContainsLocked(const HLString& k1, const HLString& k2, const HLString& k3);
    // Releases every stored transform.
    void Clear();
    int32_t GetCount();

private:
    HLTrafoCacheMgr();
    void SetKey(const HLString& k1, const HLString& k2, const HLString& k3);

    int32_t keyNamesReady_ = 0;
    HLObjectPtrCache<HLTrafo*> cache_;
    HLHandle mutex_;
};
