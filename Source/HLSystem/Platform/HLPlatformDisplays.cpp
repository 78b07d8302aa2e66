/*
 * Answers display, window and gamma ramp queries from two process-wide containers, a list of
 * displays and a map of windows. Public functions take the one lock before touching either
 * container, then work through local helpers that take no lock themselves. The mutex is not
 * recursive, so a function holding it must call the helpers and never another public function.
 * Results are copied out under the lock, so callers hold no pointers into the containers. A
 * display is addressed by its position in the list, and a window stores the position of the
 * display that shows it.
 */
#include "HLSystem/Platform/HLPlatformDisplays.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace HLPlatform {

namespace HLPlatformDisplaysLocal {

// The ramp is filled even when hasRamp is false, but ReadGammaRamp and WriteGammaRamp then stop
// before reaching it.
struct SimulatedDisplay
{
    std::string name;
    bool hasRamp = false;
    bool refusesRamps = false;
    uint16_t ramp[kGammaRampEntries] = {};
    DisplayRect rect;
    bool primary = false;
    std::string deviceID;
};

// The display is kept as an index, not a pointer, because adding a display can move the vector's
// elements.
struct SimulatedWindow
{
    int32_t display = 0;
    DisplayRect rect;
};

// Built on first use, so it also works during static initialisation. The returned reference may be
// used only under DisplayLock.
std::map<int64_t, SimulatedWindow>& Windows()
{
    static std::map<int64_t, SimulatedWindow> windows;
    return windows;
}

// One lock covers both displays and windows, so that a window and the display it refers to are
// looked up in the same state.
std::mutex& DisplayLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<SimulatedDisplay>& Displays()
{
    static std::vector<SimulatedDisplay> displays;
    return displays;
}

// The pointer leads into the vector: it holds only while the lock is held and until the list grows
// or is cleared.
SimulatedDisplay* DisplayAt(int32_t index)
{
    std::vector<SimulatedDisplay>& displays = Displays();
    if (index < 0 || static_cast<size_t>(index) >= displays.size())
        return nullptr;
    return &displays[static_cast<size_t>(index)];
}

// The caller must hold DisplayLock. The comparison is exact, including case, and the lowest index
// wins among equal names.
int32_t FindDisplayLocked(const std::string& deviceName)
{
    const std::vector<SimulatedDisplay>& displays = Displays();
    for (size_t i = 0; i < displays.size(); ++i)
        if (displays[i].name == deviceName)
            return static_cast<int32_t>(i);
    return -1;
}

}  // namespace HLPlatformDisplaysLocal

int32_t AddSimulatedDisplay(const char* deviceName, bool hasRamp, bool refusesRamps)
{
    HLPlatformDisplaysLocal::SimulatedDisplay display;
    // Constructing a std::string from a null pointer is undefined, so null becomes the empty name.
    display.name = deviceName ? deviceName : "";
    display.hasRamp = hasRamp;
    display.refusesRamps = refusesRamps;
    // Entry 255 becomes 257 * 255 = 65535, so each channel spans the full 16-bit range.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 256; ++i)
            display.ramp[256 * c + i] = static_cast<uint16_t>(257 * i);
    // Taking the index and appending must happen under one lock, or two threads could get the same
    // index and the same rectangle.
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    int32_t index = static_cast<int32_t>(HLPlatformDisplaysLocal::Displays().size());
    // Display 1 spans 1280 to 2240 while display 0 ends at 960, so default rectangles leave a gap
    // of 320 pixels.
    display.rect = DisplayRect{1280 * index, 0, 1280 * index + 960, 1024};
    display.primary = index == 0;
    char deviceID[128];
    std::snprintf(deviceID, sizeof deviceID, kDefaultDeviceIDFormat, index);
    display.deviceID = deviceID;
    HLPlatformDisplaysLocal::Displays().push_back(display);
    return index;
}

// Windows go together with the displays; a window left behind would refer to whichever display is
// added at its index next.
void RemoveAllSimulatedDisplays()
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::Displays().clear();
    HLPlatformDisplaysLocal::Windows().clear();
}

bool GetDisplayInfo(int32_t index, DisplayInfo& info)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return false;
    info.name = display->name;
    info.rect = display->rect;
    info.primary = display->primary;
    info.deviceID = display->deviceID;
    return true;
}

// The rectangle is stored unchecked, and other displays keep their primary flag, so moving that
// role takes a call for each display involved.
bool SetDisplayGeometry(int32_t index, const DisplayRect& rect, bool primary)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return false;
    display->rect = rect;
    display->primary = primary;
    return true;
}

bool SetDisplayDeviceID(int32_t index, const std::string& deviceID)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return false;
    display->deviceID = deviceID;
    return true;
}

bool AddSimulatedWindow(int32_t displayIndex, int64_t windowID, const DisplayRect& rect)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    // Checked before storing, so no window enters the map with an index outside the list.
    if (!HLPlatformDisplaysLocal::DisplayAt(displayIndex))
        return false;
    HLPlatformDisplaysLocal::Windows()[windowID] = HLPlatformDisplaysLocal::SimulatedWindow{displayIndex, rect};
    return true;
}

bool GetSimulatedWindowRect(int64_t windowID, DisplayRect& rect)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    auto found = HLPlatformDisplaysLocal::Windows().find(windowID);
    if (found == HLPlatformDisplaysLocal::Windows().end())
        return false;
    rect = found->second.rect;
    return true;
}

// The rectangle is read from the display at the time of the call, so a later SetDisplayGeometry
// shows up here without touching the window.
bool GetWindowDisplayRect(int64_t windowID, DisplayRect& rect)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    auto found = HLPlatformDisplaysLocal::Windows().find(windowID);
    if (found == HLPlatformDisplaysLocal::Windows().end())
        return false;
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(found->second.display);
    if (!display)
        return false;
    rect = display->rect;
    return true;
}

bool GetMonitorDevice(const std::string& displayName, int32_t deviceIndex, MonitorDevice& device)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    int32_t index = HLPlatformDisplaysLocal::FindDisplayLocked(displayName);
    if (index < 0 || deviceIndex != 0)
        return false;
    // The index was found under the same lock, so DisplayAt cannot answer null here.
    device.deviceID = HLPlatformDisplaysLocal::DisplayAt(index)->deviceID;
    device.active = true;
    return true;
}

int32_t FindDisplay(const std::string& deviceName)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    return HLPlatformDisplaysLocal::FindDisplayLocked(deviceName);
}

int32_t GetDisplayCount()
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    return static_cast<int32_t>(HLPlatformDisplaysLocal::Displays().size());
}

bool GetDisplayDeviceName(int32_t index, std::string& name)
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return false;
    name = display->name.c_str();
    return true;
}

// The caller's ramp is written only when the result is kGammaOK.
int32_t ReadGammaRamp(int32_t index, uint16_t ramp[kGammaRampEntries])
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return kGammaNoDisplay;
    if (!display->hasRamp)
        return kGammaNoRamp;
    // The size comes from the member array, 768 * 2 = 1536 bytes; the parameter is really a
    // pointer, and its sizeof would be the pointer's.
    std::memcpy(ramp, display->ramp, sizeof display->ramp);
    return kGammaOK;
}

// The missing ramp is reported before the refusal, so a display with both conditions answers
// kGammaNoRamp. The stored ramp changes only on kGammaOK.
int32_t WriteGammaRamp(int32_t index, const uint16_t ramp[kGammaRampEntries])
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return kGammaNoDisplay;
    if (!display->hasRamp)
        return kGammaNoRamp;
    if (display->refusesRamps)
        return kGammaRefused;
    std::memcpy(display->ramp, ramp, sizeof display->ramp);
    return kGammaOK;
}

}  // namespace HLPlatform
