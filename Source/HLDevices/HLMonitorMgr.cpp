/*
 * Keeps one record per display: name, rectangle, EDID, ports, colour profile and two cached colour
 * transforms. HLGetMonitorMgr creates the single manager, brings its simulation mode in line with
 * the global setting, and rebuilds the record list when it is marked stale. Rebuild fills the list
 * either from the simulation or from the platform's displays, with the EDID read from the
 * registry. Other code addresses displays by their position in that list, so an index or record
 * pointer is good until the next rebuild. Setting a profile on a real display drops its cached
 * transforms, and GetTrafo builds them again on demand.
 */
#include "HLDevices/HLMonitorMgr.h"

#include <cstdint>
#include <cstring>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCColorants.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLDevices/HLMonitorSimulation.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatformDisplayProfiles.h"
#include "HLSystem/Platform/HLPlatformDisplays.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLSystem/Platform/HLPlatformRegistry.h"
#include "HLTools/HLDebug.h"

namespace {

MonitorMgr* gMonitorMgr = nullptr;
// False makes the next HLGetMonitorMgr call rebuild the list. It starts false, so a new manager is
// filled before it is first handed out.
bool gListValid = false;

HLRect RectFromPlatform(const HLPlatform::DisplayRect& rect)
{
    return HLRect(rect.left, rect.top, rect.right, rect.bottom);
}

const char* TrueFalse(bool value)
{
    return value ? "true" : "false";
}

// The hex dump with every line after the first indented by a tab, as the verbose log shows it.
HLString IndentedHexDump(const HLEDIDBlock& edid)
{
    return HLHexDump(edid, static_cast<int32_t>(sizeof(HLEDIDBlock))).Replace("\n", "\n\t");
}

// The system's registry calls read at most this many bytes of a value and names of sub-keys up
// to this length.
constexpr size_t kRegistryValueLimit = 1024;
constexpr size_t kRegistryKeyNameLimit = 255;

// The active monitor device of a display, else the last one seen; false when it has none.
bool FindActiveMonitorDevice(const HLString& displayName, HLPlatform::MonitorDevice& device)
{
    if (displayName.IsEmpty())
        return false;
    bool found = false;
    // The enumeration writes into its own variable, so the call that ends the loop cannot disturb
    // the last device found.
    HLPlatform::MonitorDevice candidate;
    for (int32_t i = 0; HLPlatform::GetMonitorDevice(displayName.GetCString(), i, candidate); ++i) {
        device = candidate;
        found = true;
        // Stopping at the first active device keeps a later inactive one from replacing it.
        if (candidate.active)
            break;
    }
    return found;
}

// The sub-key of keyPath whose string value "Driver" equals driver byte for byte, or empty.
HLString FindDeviceInstanceKey(const HLString& keyPath, const HLString& driver)
{
    HLPlatform::RegistryKey key;
    if (!key.Open(keyPath.GetCString()))
        return HLString();
    int32_t count = key.GetSubKeyCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        // An unreadable or overlong name skips this sub-key alone; the remaining ones are still
        // searched.
        if (!key.GetSubKeyName(i, name) || name.size() > kRegistryKeyNameLimit)
            continue;
        HLString path = keyPath + "\\" + HLStringFromStd(name);
        HLPlatform::RegistryKey instance;
        HLPlatform::RegistryValue value;
        // The type is tested before the text, so a "Driver" value of another type never matches.
        // Keys that cannot be opened or lack the value are passed over in the same way.
        if (instance.Open(path.GetCString()) && instance.QueryValue("Driver", value) &&
            value.type == HLPlatform::RegistryValueType::String && value.text.size() <= kRegistryValueLimit &&
            value.text == driver.GetCString())
            return path;
    }
    return HLString();
}

}  // namespace

// Appends to text, so the caller's heading stays in front.
void MonitorInfo::GetInfoText(HLString& text) const
{
    HLString line;
    text += line.Format(" Monitor ID    : %ld\n", static_cast<long>(id));
    text += line.Format(" Monitor Name  : %s\n", name.GetCString());
    text += line.Format(" Primary       : %s\n", TrueFalse(primary));
    // This is the profile stored in the record by SetProfile. An association known just to the
    // platform, which GetProfileSpec would look up, does not show here.
    text += line.Format(" ICC profile   : %s\n", profile.GetSystemPath().GetCString());
    text += line.Format(" Monitor Rect  : x=%d, y=%d, w=%d, h=%d\n", rect.GetLeft(), rect.GetTop(), rect.GetWidth(),
                        rect.GetHeight());
    text += line.Format(" EDID is valid : %s\n", TrueFalse(edidValid));
    text += line.Format(" EDID:\n%s\n", HLHexDump(edid, static_cast<int32_t>(sizeof edid)).GetCString());
    text += line.Format(" DDC Port      : %ld\n", static_cast<long>(ddcPort));
    text += line.Format(" DDC2 Port     : %ld\n", static_cast<long>(ddc2Port));
    text += line.Format(" NCE Port      : %ld\n", static_cast<long>(ncePort));
    text += line.Format(" Diva Port     : %ld\n", static_cast<long>(divaPort));
}

MonitorMgr::MonitorMgr() = default;
// The records hold the transforms as raw counted pointers, so they have to be released by hand
// before the list goes.
MonitorMgr::~MonitorMgr()
{
    for (MonitorInfo& info : monitors_)
        ReleaseTrafos(info);
}

// Clearing the pointers makes a second call harmless and tells GetTrafo that it must build the
// transforms anew.
void MonitorMgr::ReleaseTrafos(MonitorInfo& info)
{
    if (info.deviceToPCS)
        info.deviceToPCS->Release();
    if (info.pcsToDevice)
        info.pcsToDevice->Release();
    info.deviceToPCS = nullptr;
    info.pcsToDevice = nullptr;
}

// The tolerant lookup: null for an index outside the list. The sign is tested before the cast to
// the unsigned size type. The pointer refers into the list and dies with the next Rebuild.
MonitorInfo* MonitorMgr::Find(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= monitors_.size())
        return nullptr;
    return &monitors_[static_cast<size_t>(index)];
}

const MonitorInfo* MonitorMgr::Find(int32_t index) const
{
    // Casting const away shares one range check between both versions; the lookup itself changes
    // nothing.
    return const_cast<MonitorMgr*>(this)->Find(index);
}

// The strict lookup: raises IndexError where Find gives null, so callers can use the reference
// without a test.
MonitorInfo& MonitorMgr::At(int32_t index)
{
    MonitorInfo* info = Find(index);
    if (!info)
        HLRaise(IndexError, nullptr, kSource, __LINE__);
    return *info;
}

const MonitorInfo& MonitorMgr::At(int32_t index) const
{
    return const_cast<MonitorMgr*>(this)->At(index);
}

int32_t MonitorMgr::GetCount() const
{
    return static_cast<int32_t>(monitors_.size());
}

void MonitorMgr::GetRect(int32_t index, HLRect& rect) const
{
    rect = At(index).rect;
}

void MonitorMgr::GetName(int32_t index, HLString& name) const
{
    name = At(index).name;
}

uint32_t MonitorMgr::GetID(int32_t index) const
{
    return At(index).id;
}

bool MonitorMgr::IsPrimary(int32_t index) const
{
    return At(index).primary;
}

// Returns whether the record's EDID was accepted. The block is copied out in either case, so a
// false result comes with whatever the record holds, such as the zero block. A null edid asks for
// the validity alone.
bool MonitorMgr::GetEDID(int32_t index, HLEDIDBlock* edid) const
{
    const MonitorInfo& info = At(index);
    if (!edid) {
        HLDebugPrintf(kMonitorChannel, "MonitorMgr::GetEDID() for monitor index '%d' failed", index);
        return info.edidValid;
    }
    std::memcpy(*edid, info.edid, sizeof(HLEDIDBlock));
    HLDebugPrintf(kMonitorChannel, "MonitorMgr::GetEDID() for monitor index '%d'", index);
    HLDebugPrintf(kMonitorVerboseChannel, "\t%s", IndentedHexDump(info.edid).GetCString());
    return info.edidValid;
}

// A block without a valid header is logged and dropped, leaving the earlier block and its valid
// flag as they were.
void MonitorMgr::SetEDID(int32_t index, const HLEDIDBlock& edid)
{
    MonitorInfo& info = At(index);
    if (!HLEDIDHasValidHeader(edid)) {
        HLDebugPrintf(kMonitorChannel, "MonitorMgr::SetEDID for monitor index '%d' failed due to invalid EDID", index);
        HLDebugPrintf(kMonitorVerboseChannel, "-> %s",
                      HLHexDump(edid, static_cast<int32_t>(sizeof(HLEDIDBlock))).GetCString());
        return;
    }
    std::memcpy(info.edid, edid, sizeof(HLEDIDBlock));
    info.edidValid = true;
}

HLString MonitorMgr::GetSerialNumber(int32_t index) const
{
    HLEDIDBlock edid = {};
    HLString serial;
    // Without a valid EDID the block is not parsed and the serial number stays empty.
    if (GetEDID(index, &edid))
        HLEDIDGetSerialNumber(serial, edid);
    return serial;
}

// Replaces text, unlike the record's own GetInfoText, which appends. It uses Find rather than At,
// so a bad index produces a readable line instead of an error.
HLString& MonitorMgr::GetInfoText(HLString& text, int32_t index) const
{
    HLString heading;
    text = "\n";
    text += heading.Format("MONITOR %d INFOS:\n", index);
    if (const MonitorInfo* info = Find(index))
        info->GetInfoText(text);
    else
        text += "Invalid/Unknown monitor index!";
    return text;
}

// The member pointer selects which port field is read, so one function serves them all. An unknown
// index gives kNoPort.
int32_t MonitorMgr::GetPort(int32_t index, int32_t MonitorInfo::*port) const
{
    const MonitorInfo* info = Find(index);
    return info ? info->*port : MonitorInfo::kNoPort;
}

// An unknown index is ignored without an error, matching the tolerant GetPort.
void MonitorMgr::SetPort(int32_t index, int32_t MonitorInfo::*port, int32_t value)
{
    if (MonitorInfo* info = Find(index))
        info->*port = value;
}

int32_t MonitorMgr::GetIndexOfID(uint32_t id) const
{
    // ID 0 means the first display and is answered without a search, even when the list is empty.
    if (id == 0)
        return 0;
    for (size_t i = 0; i < monitors_.size(); ++i)
        if (monitors_[i].id == id)
            return static_cast<int32_t>(i);
    // Unlike the point and window lookups, which fall back to display 0, an unknown ID is reported
    // as -1.
    return -1;
}

int32_t MonitorMgr::GetIndexOfPoint(const HLPoint& point) const
{
    // The first rectangle containing the point wins, so list order decides where displays overlap,
    // as mirrored ones do.
    for (size_t i = 0; i < monitors_.size(); ++i)
        if (monitors_[i].rect.Contains(point))
            return static_cast<int32_t>(i);
    return 0;
}

int32_t MonitorMgr::GetIndexOfWindow(int64_t window) const
{
    HLPlatform::DisplayRect rect;
    if (simulation_) {
        // A simulated display is found by the window's centre.
        if (!HLPlatform::GetSimulatedWindowRect(window, rect))
            return 0;
        // A window spanning 100..500 across and 200..600 down is looked up at the point (300,
        // 400).
        return GetIndexOfPoint(HLPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    }
    // The platform gives the rectangle of the display showing the window, not of the window
    // itself, which is why the loop below compares for equality.
    if (!HLPlatform::GetWindowDisplayRect(window, rect))
        HLThrowSystemError(1400, "GetMonitorInfo");  // ERROR_INVALID_WINDOW_HANDLE
    HLRect displayRect = RectFromPlatform(rect);
    for (size_t i = 0; i < monitors_.size(); ++i)
        if (monitors_[i].rect == displayRect)
            return static_cast<int32_t>(i);
    return 0;
}

// Returns 0 on success and -1 on failure, and a failure leaves *count untouched.
int32_t MonitorMgr::GetRegistryMonitorCount(int32_t* count) const
{
    if (!count)
        return -1;
    if (simulation_) {
        *count = simulation_->GetDisplayCount();
        return 0;
    }
    HLPlatform::RegistryKey key;
    HLPlatform::RegistryValue value;
    if (!key.Open("SYSTEM\\CurrentControlSet\\Services\\monitor\\Enum") || !key.QueryValue("Count", value) ||
        value.type != HLPlatform::RegistryValueType::DWord)
        return -1;
    *count = static_cast<int32_t>(value.dword);
    return 0;
}

// Turns the monitor's device ID into the registry path of its device instance. The result is 0
// once the ID could be split, even if no instance matched; key is then empty, so callers must test
// both.
int32_t MonitorMgr::GetMonitorRegistryKey(const HLString& displayName, HLString* key)
{
    if (!key)
        return -1;
    HLPlatform::MonitorDevice device;
    if (!FindActiveMonitorDevice(displayName, device) || device.deviceID.empty())
        return -1;
    HLString identifier = HLStringFromStd(device.deviceID);
    // For an ID such as "MONITOR\ABC1234\{class}\0001" the first separator is at 7 and the second
    // at 15. The head "MONITOR\ABC1234" becomes "DISPLAY\ABC1234", the key to search under, and
    // the tail "{class}\0001" is what an instance's "Driver" value must equal.
    int32_t classEnd = identifier.FindChar('\\');
    int32_t hardwareEnd = classEnd < 0 ? -1 : identifier.FindChar('\\', classEnd + 1);
    if (hardwareEnd < 0)
        return -1;
    HLString head = identifier.Left(hardwareEnd).Replace("monitor", "DISPLAY", true);
    HLString tail = identifier.Mid(hardwareEnd + 1);
    HLString keyPath;
    keyPath.Format("SYSTEM\\CurrentControlSet\\Enum\\%s", head.GetCString());
    *key = FindDeviceInstanceKey(keyPath, tail);
    return 0;
}

// Returns 0 when the value was read and -1 otherwise. A value larger than the block is refused so
// that the copy cannot overrun it. A shorter one fills just the beginning and leaves the rest as
// the caller set it, so the caller should pass a zeroed block.
int32_t MonitorMgr::ReadRegistryEDID(const HLString& keyPath, HLEDIDBlock& edid)
{
    HLPlatform::RegistryKey key;
    HLPlatform::RegistryValue value;
    if (!key.Open((keyPath + "\\Device Parameters").GetCString()) || !key.QueryValue("EDID", value) ||
        value.type != HLPlatform::RegistryValueType::Binary || value.bytes.size() > sizeof(HLEDIDBlock))
        return -1;
    if (!value.bytes.empty())
        std::memcpy(edid, value.bytes.data(), value.bytes.size());
    return 0;
}

void MonitorMgr::SetSimulation(bool on)
{
    if (!on)
        simulation_.reset();
    else if (!simulation_)
        simulation_ = std::make_unique<HLMonitorSimulation>();
    // The records describe the displays of the former mode, so the list is marked stale here and
    // refilled by the next HLGetMonitorMgr call.
    gListValid = false;
}

void MonitorMgr::AddMonitor(const HLString& name, const HLRect& rect, uint32_t id, bool primary)
{
    MonitorInfo info;
    info.name = name;
    info.rect = rect;
    info.id = id;
    info.primary = primary;
    monitors_.push_back(info);
}

void MonitorMgr::Rebuild()
{
    // The transforms must be released before the records are cleared, since the list holds the
    // sole pointers through which the manager can reach them. Profiles remembered by SetProfile
    // are dropped too, and GetProfileSpec then asks the platform again.
    for (MonitorInfo& info : monitors_)
        ReleaseTrafos(info);
    monitors_.clear();
    if (simulation_) {
        // Simulated displays have no EDID: they keep the zero block.
        int32_t count = simulation_->GetDisplayCount();
        for (int32_t i = 0; i < count; ++i) {
            HLRect rect;
            simulation_->GetDisplayRect(rect, i);
            HLString name;
            AddMonitor(name.Format("Simulated Monitor %d", i), rect, static_cast<uint32_t>(i), i == 0);
        }
        return;
    }
    int32_t count = HLPlatform::GetDisplayCount();
    for (int32_t i = 0; i < count; ++i) {
        HLPlatform::DisplayInfo display;
        // A display that vanished since the count was taken is left out, as a failing
        // monitor-information call leaves it out.
        if (!HLPlatform::GetDisplayInfo(i, display))
            continue;
        // Taken before the record is added, the count is the new record's position. If the second
        // of three displays has vanished, platform displays 0 and 2 become records 0 and 1, so
        // index and ID stay without gaps while i does not.
        int32_t index = GetCount();
        HLString name(display.name.c_str());
        AddMonitor(name, RectFromPlatform(display.rect), static_cast<uint32_t>(index), display.primary);
        // A monitor without a registry EDID keeps the zero block, which SetEDID refuses (and logs).
        HLString key;
        HLEDIDBlock edid = {};
        if (GetMonitorRegistryKey(name, &key) == 0 && !key.IsEmpty())
            ReadRegistryEDID(key, edid);
        SetEDID(index, edid);
    }
}

void* MonitorMgr::GetMonitorHandle(int32_t index) const
{
    if (simulation_)
        HLRaise(UndefProc, nullptr, kSource, __LINE__);
    // Called for its range check alone: a bad index raises IndexError, a good one yields a null
    // handle.
    At(index);
    return nullptr;
}

// Sources in order: the simulation's setting, the profile set in the record, then the platform's
// association. If none is found and required is false, spec is left unchanged, so a caller must
// clear it first to recognise that case, as HLGetMonitorProfileSpec does.
void MonitorMgr::GetProfileSpec(int32_t index, HLFileSpec& spec, bool required) const
{
    if (simulation_) {
        HLString path;
        simulation_->GetValue(path, "ICCProfile", "", index);
        spec.SetPath(path);
        return;
    }
    const MonitorInfo& info = At(index);
    if (info.profileSet) {
        spec = info.profile;
        return;
    }
    std::string path;
    if (HLPlatform::GetDisplayProfile(info.name.GetCString(), path) && !path.empty())
        spec.SetPath(HLStringFromStd(path));
    else if (required)
        HLRaise(NoSystemProfile, nullptr, kSource, __LINE__);
}

void MonitorMgr::SetProfile(int32_t index, const HLFileSpec& profile)
{
    if (simulation_) {
        // Backslashes become slashes before storing: "C:\a\b.icc" is kept as "C:/a/b.icc".
        simulation_->SetValue("ICCProfile", profile.GetPath().ReplaceChar('\\', '/'), index);
        return;
    }
    HLFileSpec installed;
    // The installed path joins the colour folder with the bare file name, so profiles of the same
    // name from different folders share one destination.
    installed.SetPathIn(HLStringFromStd(HLPlatform::ColorProfileFolder()), profile.GetFileName());
    MonitorInfo& info = At(index);
    // A profile that is not in the colour folder cannot be associated, so a failed install
    // stops here, before the record names the copy.
    HLString source = profile.GetSystemPath();
    int32_t error = HLPlatform::CopyIntoColorFolder(source.GetCString());
    if (error != 0) {
        HLDebugPrintf(0, "InstallColorProfile failed with %d", error);
        HLThrowSystemError(error, ("InstallColorProfile \"" + source + "\"").GetCString());
    }
    info.profile = installed;
    info.profileSet = true;
    // The cached transforms were built from the previous profile; without this GetTrafo would go
    // on returning them.
    ReleaseTrafos(info);
    HLPlatform::MonitorDevice device;
    if (!HLPlatform::GetMonitorDevice(info.name.GetCString(), 0, device))
        HLThrowSystemError(2, ("EnumDisplayDevices failed for \"" + info.name + "\"").GetCString());
    HLDebugPrintf(0, "DeviceID: %s", HLStringFromStd(device.deviceID).FromUTF8().GetCString());
    // The association is one entry per display, so setting it replaces the old one and no
    // separate disassociation is needed.
    error = HLPlatform::SetDisplayProfile(info.name.GetCString(), installed.GetSystemPath().GetCString());
    if (error != 0) {
        HLDebugPrintf(0, "AssociateColorProfileFromDevice failed with %d", error);
        HLThrowSystemError(error, ("AssociateColorProfileWithDevice failed for \"" + profile.GetFileName() + "\"")
                                      .GetCString());
    }
}

// Returns the cached transform for one direction, building it on first use. The manager keeps the
// reference it releases later, so the pointer is valid until the profile is changed or the list is
// rebuilt or deleted.
HLTrafo* MonitorMgr::GetTrafo(int32_t index, bool pcsToDevice)
{
    MonitorInfo& info = At(index);
    HLTrafo*& cached = pcsToDevice ? info.pcsToDevice : info.deviceToPCS;
    if (cached)
        return cached;
    HLFileSpec spec;
    // Passing false lets a display without a profile through with an empty spec. The call goes
    // through HLGetMonitorMgr, which may rebuild the list, so info and cached must not be used
    // after this point.
    HLGetMonitorProfileSpec(spec, index, false);
    HLTrafo* trafo = nullptr;
    if (!spec.GetFileName().IsEmpty()) {
        HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
        profile->ReadFromFile(spec, 2);
        trafo = pcsToDevice ? profile->CreatePCSToDeviceTrafo(1, -3, nullptr)
                            : profile->CreateDeviceToPCSTrafo(1, -3, nullptr);
    } else {
        using namespace HLColorTypes;
        // Without a profile, a default conversion between RGB and Lab stands in, and it is cached
        // like a profile's transform.
        trafo = pcsToDevice ? new HLDefaultColorTrafo(kLab, kRGB) : new HLDefaultColorTrafo(kRGB, kLab);
    }
    // The list may have been rebuilt while the profile was read; the record is looked up again.
    MonitorInfo& record = At(index);
    (pcsToDevice ? record.pcsToDevice : record.deviceToPCS) = trafo;
    return trafo;
}

HLString MonitorMgr::UpdateGammaTables()
{
    HLString report = "Updating video card graphic tables.\n";
    // The count is asked for on every pass, so the loop follows a list that is rebuilt meanwhile.
    for (int32_t i = 0; i < HLGetMonitorMgr()->GetCount(); ++i) {
        try {
            HLSetDisplayGammaFromProfile(nullptr, i);
        } catch (const HLError&) {
            // A display that fails adds a line such as "1: failed" to the report, and the loop
            // goes on with the next one. Errors other than HLError leave the function.
            HLString line;
            report += line.Format("\t%d: failed\n", i);
        }
    }
    return report;
}

HLFileSpec& HLGetMonitorProfileSpec(HLFileSpec& spec, int32_t index, bool required)
{
    // Clearing first ensures that an empty file name afterwards means no profile was found, which
    // is what GetTrafo tests.
    spec = HLFileSpec();
    HLGetMonitorMgr()->GetProfileSpec(index, spec, required);
    return spec;
}

void HLSetMonitorProfile(const HLFileSpec& profile, int32_t index)
{
    HLGetMonitorMgr()->SetProfile(index, profile);
}

MonitorMgr* HLGetMonitorMgr()
{
    if (!gMonitorMgr)
        gMonitorMgr = new MonitorMgr();
    // The setting is read on every call, so a change takes effect at the next access. This must
    // come before the list check because SetSimulation marks the list stale.
    bool simulate = HLGetGlobalBool("MonitorSimulation", false, true);
    if (simulate != gMonitorMgr->IsSimulating())
        gMonitorMgr->SetSimulation(simulate);
    if (!gListValid) {
        gMonitorMgr->Rebuild();
        // Set after Rebuild has returned, so a rebuild that raises is tried again on the next
        // call.
        gListValid = true;
    }
    return gMonitorMgr;
}

// Every manager, record or cached transform pointer obtained earlier is invalid after this. A
// later HLGetMonitorMgr call starts over with a new manager and a fresh list.
void HLDeleteMonitorMgr()
{
    delete gMonitorMgr;
    gMonitorMgr = nullptr;
    gListValid = false;
}
