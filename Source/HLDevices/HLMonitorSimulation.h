// Simulated displays for running the display code without real ones: their number and desktop
// rectangles come from "MonitorSimulation.txt" in the internal preferences folder, and values
// stored per display at run time go into "MonitorSimulationControls.txt" beside it. Every call
// reads both files afresh and every store rewrites the controls file.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLDataBase.h"
#include "HLSystem/HLEDID.h"
#include "HLSystem/HLScreenGeometry.h"

class HLTrafo;

class HLMonitorSimulation
{
public:
    static constexpr const char* kSource = "Source/HLDevices/HLMonitorSimulation";
    static constexpr int32_t kMaxDisplays = 3;

    HLMonitorSimulation() = default;

    // Display -1 picks the first display whose description holds value under key.
    void SetSelector(const HLString& key, int32_t value);
    // Unreadable files leave the databases empty; without descriptions the controls are not read.
    void LoadFiles(HLDataBase& descriptions, HLDataBase& controls) const;
    void SaveControls(const HLDataBase& controls) const;

    // The displays 0, 1, 2 described without a gap.
    int32_t GetDisplayCount() const;
    // Display n without a rectangle of its own lies at (n x 1280, 0) with size 960 x 1024.
    void GetDisplayRect(HLRect& rect, int32_t display) const;
    // A copy of the display's description, or none.
    HLObjectPtr<HLDataBase> GetDisplayDescription(int32_t display) const;
    // A description value wins over a stored one; no matching display raises IOErr.
    void GetValue(HLString& result, const HLString& key, const HLString& def, int32_t display) const;
    void SetValue(const HLString& key, const HLString& value, int32_t display) const;
    // The "EDID" value's bytes into the block (an empty value leaves it untouched); bad hex text
    // and more than 256 bytes raise FormatErr with the block unchanged.
    void GetEDID(int32_t display, HLEDIDBlock& block) const;
    // Stores the transform's grey curves, never falling, as "RLUT", "GLUT" and "BLUT".
    void SetVideoLUT(HLTrafo& trafo) const;

private:
    // The index of the display that n (or the selector, for -1) names and its name.
    int32_t FindDisplay(const HLDataBase& descriptions, int32_t display, HLString& name) const;

    HLString selectorKey_;
    int32_t selectorValue_ = -1;
};
