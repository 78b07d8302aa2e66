// A device model made of a chart's measured corner colours: every overprint combination of the
// solids is one ink of a subtractive model, and a device value is split into amounts of those
// corner inks before they are printed. Beside it, the extension of a measured chart by one ink,
// whose new patches are predicted by an ink model printed over the chart's own model.
#pragma once
#include <cstdint>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLMixInkTrafo.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLInkModelTrafo : public HLColorTrafo
{
public:
    HLInkModelTrafo();
    ~HLInkModelTrafo() override;

    // The device type of the last Build, 0 before.
    HLColorType GetSrcType() const override { return deviceType_; }
    HLColorType GetDstType(HLColorType type) const override { return cornerModel_.GetDstType(type); }
    // ArgErr before a successful Build.
    HLVector DoTrafo(const HLVector& in) override;

    // Paper white and the 2^n - 1 corner colours of an ink-type chart (one sample per column),
    // corner k of bits m = 2^n - 1 - k, the last channel in the lowest bit. ArgErr for a device
    // type that is not an ink type, and for a corner without a sample within 1.0 (the corners
    // found before it stay).
    virtual void Build(const HLMatrix& device, const HLMatrix& colors);

    // Its inks are the measured corner colours, all of them first.
    const HLSubstractiveInkTrafo& GetCornerModel() const { return cornerModel_; }

private:
    HLColorType deviceType_ = 0;
    HLSubstractiveInkTrafo cornerModel_;
    // The corner weights of one colour; evaluation is one thread at a time.
    std::vector<double> weights_;
};

// Extends the chart (one sample per column) by one ink channel of the given colour: the device
// data gain a channel at 0, then test-chart patches that use the new ink are appended, with
// colours predicted by the new ink printed over a model of the chart (no colours for a chart
// without measurements). An empty ink colour changes nothing. Errors of the model builder and
// of the test-chart generator pass through; the chart is changed only once both have run.
void HLAddInkToChart(HLMatrix& device, HLMatrix& colors, const HLVector& inkColor);
