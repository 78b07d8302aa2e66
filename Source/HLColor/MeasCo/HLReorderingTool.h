// Rearranges the patches of a chart as if the printed chart had been measured turned, mirrored
// or transposed, keeping the per-patch keywords and the layout keywords in step.
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCorrectionTool.h"

class MeasCoReorder : public MeasCoTool
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCoTool";

    // Starts in mode 0, which keeps the order.
    MeasCoReorder() = default;
    HL_DECLARE_CLASS(MeasCoReorder, MeasCoTool)

    // "Reorder Matrix " and the mode's label; "(Unknown mode)" for 0 and 8.
    HLString GetName() const override;
    // "SwapRowsCols" (boolean), "Rotate" ("90", "180", "270"), "Mirror" ("Horizontal",
    // "Vertical"), "Mode" (a mode word; another raises ArgErr).
    void SetOption(const HLString& key, const HLString& value) override;
    bool IsReady() const override { return true; }
    HLString GetMessage() const override { return HLString(); }
    // Exactly one chart selected, or a list of one, and every considered chart has measured or
    // every one has device samples.
    bool CanApply(const MeasCoData& data) const override;
    // The considered charts reordered, keeping their flags; the others unchanged and unselected.
    // No entry keeps its info database.
    MeasCoData Apply(const MeasCoData& data, HLProgress* progress) override;
    // A last partial row is first filled with copies of the patch nearest to paper ("Dummy_1",
    // ...). The file keeps its folder and extension: "<base>-Reordered.<extension>".
    HLColorChart ProcessChart(const HLColorChart& chart, HLDataBase* info, HLProgress* progress) override;

    int32_t GetMode() const { return mode_; }

private:
    int32_t mode_ = 0;
};
