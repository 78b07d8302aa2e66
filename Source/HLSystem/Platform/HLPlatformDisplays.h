// Displays and their video-card gamma ramps. This machine has no display server, so the layer
// keeps a process-wide list of simulated displays that tests (and hosts) set up; it is empty
// until then. Each has a device name, a ramp of 3 x 256 entries or none, and can refuse new
// ramps as a driver would.
#pragma once
#include <cstdint>
#include <string>

namespace HLPlatform {

constexpr int32_t kGammaRampEntries = 3 * 256;

// Results of the ramp calls.
constexpr int32_t kGammaOK = 0;
constexpr int32_t kGammaNoDisplay = 1;  // no display of that index
constexpr int32_t kGammaNoRamp = 2;     // the display has no ramp
constexpr int32_t kGammaRefused = 3;    // the display refuses the ramp

// Appends a display and returns its index; a display with a ramp starts with the identity
// (entry i = 257 * i in every channel).
int32_t AddSimulatedDisplay(const char* deviceName, bool hasRamp, bool refusesRamps);
void RemoveAllSimulatedDisplays();
int32_t GetDisplayCount();
// False for an index outside the list.
bool GetDisplayDeviceName(int32_t index, std::string& name);
// Red entries 0-255, then green, then blue.
int32_t ReadGammaRamp(int32_t index, uint16_t ramp[kGammaRampEntries]);
int32_t WriteGammaRamp(int32_t index, const uint16_t ramp[kGammaRampEntries]);

// Desktop rectangle in virtual-screen pixels; right and bottom are the far edges.
struct DisplayRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const DisplayRect& other) const = default;
};

// What the system's monitor information tells of a display. A new display lies at
// (index x 1280, 0) with size 960 x 1024, the first one is primary, and its monitor device has the
// identifier kDefaultDeviceIDFormat filled with its index.
struct DisplayInfo
{
    std::string name;
    DisplayRect rect;
    bool primary = false;
    std::string deviceID;
};

constexpr const char* kDefaultDeviceIDFormat = "MONITOR\\Default_Monitor\\{4d36e96e-e325-11ce-bfc1-08002be10318}\\%04d";

// False for an index outside the list.
bool GetDisplayInfo(int32_t index, DisplayInfo& info);
bool SetDisplayGeometry(int32_t index, const DisplayRect& rect, bool primary);
bool SetDisplayDeviceID(int32_t index, const std::string& deviceID);
// A window shown on the display; a window id used again moves the window.
bool AddSimulatedWindow(int32_t displayIndex, int64_t windowID, const DisplayRect& rect);
// The window's own rectangle; false for an unknown window.
bool GetSimulatedWindowRect(int64_t windowID, DisplayRect& rect);
// The rectangle of the display that shows the window; false for an unknown window.
bool GetWindowDisplayRect(int64_t windowID, DisplayRect& rect);

// A monitor device of a display, as the system enumerates them by the display's device name.
struct MonitorDevice
{
    std::string deviceID;
    bool active = false;
};
// A display has one monitor device, active, with the display's device identifier; false for
// another device index or a name that no display has.
bool GetMonitorDevice(const std::string& displayName, int32_t deviceIndex, MonitorDevice& device);
// The index of the first display with that device name (the display a device context made for
// the name draws on), or -1.
int32_t FindDisplay(const std::string& deviceName);

}  // namespace HLPlatform
