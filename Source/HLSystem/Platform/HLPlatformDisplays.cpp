#include "HLSystem/Platform/HLPlatformDisplays.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace HLPlatform {

namespace HLPlatformDisplaysLocal {

struct SimulatedDisplay
{
    std::string name;
    bool hasRamp = false;
    bool refusesRamps = false;
    uint16_t ramp[kGammaRampEntries] = {};
};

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

SimulatedDisplay* DisplayAt(int32_t index)
{
    std::vector<SimulatedDisplay>& displays = Displays();
    if (index < 0 || static_cast<size_t>(index) >= displays.size())
        return nullptr;
    return &displays[static_cast<size_t>(index)];
}

}  // namespace HLPlatformDisplaysLocal

int32_t AddSimulatedDisplay(const char* deviceName, bool hasRamp, bool refusesRamps)
{
    HLPlatformDisplaysLocal::SimulatedDisplay display;
    display.name = deviceName ? deviceName : "";
    display.hasRamp = hasRamp;
    display.refusesRamps = refusesRamps;
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t i = 0; i < 256; ++i)
            display.ramp[256 * c + i] = static_cast<uint16_t>(257 * i);
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::Displays().push_back(display);
    return static_cast<int32_t>(HLPlatformDisplaysLocal::Displays().size() - 1);
}

void RemoveAllSimulatedDisplays()
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::Displays().clear();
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

int32_t ReadGammaRamp(int32_t index, uint16_t ramp[kGammaRampEntries])
{
    std::lock_guard<std::mutex> guard(HLPlatformDisplaysLocal::DisplayLock());
    HLPlatformDisplaysLocal::SimulatedDisplay* display = HLPlatformDisplaysLocal::DisplayAt(index);
    if (!display)
        return kGammaNoDisplay;
    if (!display->hasRamp)
        return kGammaNoRamp;
    std::memcpy(ramp, display->ramp, sizeof display->ramp);
    return kGammaOK;
}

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
