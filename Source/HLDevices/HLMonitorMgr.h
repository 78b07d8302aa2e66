// The process-wide list of the desktop's displays. A display is named everywhere by its index in
// the list; the list is built on first use from the platform layer's displays, or from the
// simulation files when the global setting "MonitorSimulation" is true, and rebuilt only when
// the simulation is switched on or off.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "HLCore/HLString.h"
#include "HLIO/HLFileSpec.h"
#include "HLSystem/HLEDID.h"
#include "HLSystem/HLScreenGeometry.h"

class HLMonitorSimulation;
class HLTrafo;

class MonitorInfo
{
public:
    static constexpr int32_t kNoPort = -1;

    void GetInfoText(HLString& text) const;

    uint32_t id = 0;
    HLRect rect;
    HLString name;
    bool primary = false;
    bool profileSet = false;
    HLFileSpec profile;
    // References held by the record; SetProfile releases them.
    HLTrafo* deviceToPCS = nullptr;
    HLTrafo* pcsToDevice = nullptr;
    HLEDIDBlock edid = {};
    bool edidValid = false;
    int32_t ddc2Port = kNoPort;
    int32_t ddcPort = kNoPort;
    int32_t ncePort = kNoPort;
    int32_t divaPort = kNoPort;
};

class MonitorMgr
{
public:
    static constexpr const char* kSource = "Source/HLDevices/HLMonitorMgr";
    static constexpr int32_t kMonitorChannel = 14;
    static constexpr int32_t kMonitorVerboseChannel = 15;

    MonitorMgr();
    ~MonitorMgr();
    MonitorMgr(const MonitorMgr&) = delete;
    MonitorMgr& operator=(const MonitorMgr&) = delete;

    int32_t GetCount() const;
    void GetRect(int32_t index, HLRect& rect) const;
    void GetName(int32_t index, HLString& name) const;
    uint32_t GetID(int32_t index) const;
    bool IsPrimary(int32_t index) const;
    // Copies the stored block into edid (when given) and answers whether it is valid.
    bool GetEDID(int32_t index, HLEDIDBlock* edid) const;
    // Stores the block only when its header is valid.
    void SetEDID(int32_t index, const HLEDIDBlock& edid);
    HLString GetSerialNumber(int32_t index) const;
    HLString& GetInfoText(HLString& text, int32_t index) const;

    // -1 for an index outside the list; setters ignore such an index.
    int32_t GetDDCPort(int32_t index) const { return GetPort(index, &MonitorInfo::ddcPort); }
    int32_t GetDDC2Port(int32_t index) const { return GetPort(index, &MonitorInfo::ddc2Port); }
    int32_t GetNCEPort(int32_t index) const { return GetPort(index, &MonitorInfo::ncePort); }
    int32_t GetDivaPort(int32_t index) const { return GetPort(index, &MonitorInfo::divaPort); }
    void SetDDCPort(int32_t index, int32_t value) { SetPort(index, &MonitorInfo::ddcPort, value); }
    void SetDDC2Port(int32_t index, int32_t value) { SetPort(index, &MonitorInfo::ddc2Port, value); }
    void SetNCEPort(int32_t index, int32_t value) { SetPort(index, &MonitorInfo::ncePort, value); }
    void SetDivaPort(int32_t index, int32_t value) { SetPort(index, &MonitorInfo::divaPort, value); }

    // Id 0 is index 0 even on an empty list; an unknown id gives -1.
    int32_t GetIndexOfID(uint32_t id) const;
    // No display holds it: 0.
    int32_t GetIndexOfPoint(const HLPoint& point) const;
    int32_t GetIndexOfWindow(int64_t window) const;

    // Raises UndefProc with simulation; otherwise the layer has no monitor handles: null.
    void* GetMonitorHandle(int32_t index) const;
    // The profile set in this process, else the one associated with the display.
    void GetProfileSpec(int32_t index, HLFileSpec& spec, bool required) const;
    // Installs the profile into the colour folder and associates the copy with the display.
    void SetProfile(int32_t index, const HLFileSpec& profile);
    // The display profile's intent-1 transform (or a plain RGB/Lab one without a profile), cached
    // in the record.
    HLTrafo* GetTrafo(int32_t index, bool pcsToDevice);
    // Reloads every display's ramp from its profile; the report names the displays that failed.
    HLString UpdateGammaTables();

    // 0 with the count, or -1.
    int32_t GetRegistryMonitorCount(int32_t* count) const;
    // The device-instance key of the display's monitor in the device registry (empty when none
    // matches): 0, or -1 when the display has no monitor device or its identifier is not of the
    // form class\hardware id\driver key.
    static int32_t GetMonitorRegistryKey(const HLString& displayName, HLString* key);
    // The binary value "EDID" of the key's "Device Parameters", at most 256 bytes, copied to the
    // start of edid: 0, or -1 with edid untouched.
    static int32_t ReadRegistryEDID(const HLString& keyPath, HLEDIDBlock& edid);

    void SetSimulation(bool on);
    bool IsSimulating() const { return simulation_ != nullptr; }
    void Rebuild();
    void AddMonitor(const HLString& name, const HLRect& rect, uint32_t id, bool primary);

private:
    int32_t GetPort(int32_t index, int32_t MonitorInfo::*port) const;
    void SetPort(int32_t index, int32_t MonitorInfo::*port, int32_t value);
    const MonitorInfo& At(int32_t index) const;
    MonitorInfo& At(int32_t index);
    MonitorInfo* Find(int32_t index);
    const MonitorInfo* Find(int32_t index) const;

    static void ReleaseTrafos(MonitorInfo& info);

    std::vector<MonitorInfo> monitors_;
    std::unique_ptr<HLMonitorSimulation> simulation_;
};

// The one instance; every call applies the setting "MonitorSimulation" and rebuilds the list
// when it is not valid.
MonitorMgr* HLGetMonitorMgr();
void HLDeleteMonitorMgr();
