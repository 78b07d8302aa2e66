#include "HLDevices/HLMonitorSimulation.h"

#include <algorithm>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLTrafo.h"

namespace {

constexpr const char* kDescriptionFile = "MonitorSimulation.txt";
constexpr const char* kControlsFile = "MonitorSimulationControls.txt";

HLString DisplayKey(int32_t display)
{
    return HLString().Format("Display%d", display);
}

HLString RectKey(int32_t display)
{
    return HLString().Format("Rect%d", display);
}

HLFileSpec SimulationFile(const char* name)
{
    HLFileSpec spec(name);
    spec.SetSpecialFolder(HLInternalPreferencesFolder);
    return spec;
}

}  // namespace

void HLMonitorSimulation::SetSelector(const HLString& key, int32_t value)
{
    selectorKey_ = key;
    selectorValue_ = value;
}

void HLMonitorSimulation::LoadFiles(HLDataBase& descriptions, HLDataBase& controls) const
{
    descriptions.Clear();
    try {
        HLFileSpec spec = SimulationFile(kDescriptionFile);
        descriptions.ReadFile(spec);
        spec.SetFileName(kControlsFile);
        controls.ReadFile(spec);
    } catch (const HLError&) {
        // Missing files simply mean no simulated displays, or nothing stored yet.
    }
}

void HLMonitorSimulation::SaveControls(const HLDataBase& controls) const
{
    controls.WriteFile(SimulationFile(kControlsFile));
}

int32_t HLMonitorSimulation::GetDisplayCount() const
{
    HLDataBase descriptions, controls;
    LoadFiles(descriptions, controls);
    int32_t count = 0;
    while (count < kMaxDisplays && descriptions.Contains(descriptions.GetString(DisplayKey(count))))
        ++count;
    return count;
}

void HLMonitorSimulation::GetDisplayRect(HLRect& rect, int32_t display) const
{
    HLDataBase descriptions, controls;
    LoadFiles(descriptions, controls);
    const HLString fallback = HLString().Format("%d 0 960 1024", display * 1280);
    const HLString text = descriptions.GetString(descriptions.GetString(RectKey(display)), fallback);
    const int32_t left = text.GetTokenAt(0).ToLong();
    const int32_t top = text.GetTokenAt(1).ToLong();
    const int32_t width = text.GetTokenAt(2).ToLong();
    const int32_t height = text.GetTokenAt(3).ToLong();
    rect = HLRect(left, top, left + width, top + height);
}

HLObjectPtr<HLDataBase> HLMonitorSimulation::GetDisplayDescription(int32_t display) const
{
    HLDataBase descriptions, controls;
    LoadFiles(descriptions, controls);
    const HLDataBase* description = descriptions.FindSubDataBase(descriptions.GetString(DisplayKey(display)));
    if (!description)
        return HLObjectPtr<HLDataBase>();
    return HLObjectPtr<HLDataBase>(new HLDataBase(*description), true);
}

int32_t HLMonitorSimulation::FindDisplay(const HLDataBase& descriptions, int32_t display, HLString& name) const
{
    for (int32_t i = 0; i < kMaxDisplays; ++i) {
        if (display != -1 && display != i)
            continue;
        name = descriptions.GetString(DisplayKey(i));
        const HLDataBase* description = descriptions.FindSubDataBase(name);
        if (!description)
            continue;
        if (display != -1 || description->GetInt(selectorKey_, -1) == selectorValue_)
            return i;
    }
    HLRaise(IOErr, nullptr, kSource, 1780);
}

void HLMonitorSimulation::GetValue(HLString& result, const HLString& key, const HLString& def, int32_t display) const
{
    result = def;
    HLDataBase descriptions, controls;
    LoadFiles(descriptions, controls);
    HLString name;
    FindDisplay(descriptions, display, name);
    const HLDataBase* description = descriptions.FindSubDataBase(name);
    if (description && description->Contains(key)) {
        result = description->GetString(key);
        return;
    }
    if (const HLDataBase* stored = controls.FindSubDataBase(name))
        result = stored->GetString(key, def);
}

void HLMonitorSimulation::SetValue(const HLString& key, const HLString& value, int32_t display) const
{
    HLDataBase descriptions, controls;
    LoadFiles(descriptions, controls);
    HLString name;
    FindDisplay(descriptions, display, name);
    controls.GetSubDataBase(name, true)->SetString(key, value);
    SaveControls(controls);
}

void HLMonitorSimulation::GetEDID(int32_t display, HLEDIDBlock& block) const
{
    HLString text;
    GetValue(text, "EDID", "", display);
    if (text.IsEmpty())
        return;
    // The text comes from a file: decode it apart and keep it only when it fits the block.
    const HLString bytes = text.FromHex();
    if (bytes.GetLength() > kHLEDIDSize)
        HLRaise(FormatErr, "EDID text holds more than 256 bytes", kSource, 1840);
    HLEDIDClear(block);
    std::copy_n(bytes.GetCString(), bytes.GetLength(), reinterpret_cast<char*>(block));
}

void HLMonitorSimulation::SetVideoLUT(HLTrafo& trafo) const
{
    HLString texts[3];
    float previous[3] = {0, 0, 0};
    for (int32_t i = 0; i < 256; ++i) {
        const HLVector out = trafo.DoTrafo(HLVector(3, HLColorTypes::kRGB, i, i, i));
        for (int32_t c = 0; c < 3; ++c) {
            float value = static_cast<float>(out.Get(c) / 255.0);
            // Video-card curves must not fall, whatever the transform does.
            if (i > 0)
                value = std::max(value, previous[c]);
            previous[c] = value;
            texts[c] += HLString().Format(" %f", value);
        }
    }
    SetValue("RLUT", texts[0], -1);
    SetValue("GLUT", texts[1], -1);
    SetValue("BLUT", texts[2], -1);
}
