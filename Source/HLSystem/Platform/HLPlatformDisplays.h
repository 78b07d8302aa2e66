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

}  // namespace HLPlatform
