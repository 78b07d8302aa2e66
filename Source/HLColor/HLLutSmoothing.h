// Smoothing of sampled tables in place: single nodes that stand out from their grid neighbours are
// pulled toward the neighbours' mean, with neighbourhoods that follow the grey axis of RGB grids,
// the neutral axis of Lab-like grids and the black axis of four-channel grids; or every grid line
// is smoothed on its own. The colour-type ranges scale the outlier measure, so the code sits with
// the colour types rather than with the table classes.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLLutTrafo;
class HLTrafo;

// The mean output of one node's grid neighbours, read from a snapshot of the table taken by
// SetLut; later changes of the table do not reach it.
class CalcLUTAverageDstVector : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLLutSmoothing";

    // Mode 0 and 1: the neighbour pairs along every axis. 2: the grey diagonal of a three-input
    // grid has only its two diagonal neighbours. 3: the middle line of axes 1 and 2 (the neutral
    // axis of Lab-like grids) only its neighbours along axis 0. 4: the black axis of a grid of
    // four or more inputs (all indices but the fourth 0) only its neighbours along that axis.
    // Nodes off those axes take the rule of mode 0.
    virtual void SetLut(int32_t mode, HLLutTrafo* lut);
    // An empty vector when the node has no neighbours under the mode; ArgErr for a mode outside
    // 0..4, IndexError for a node outside the grid.
    virtual HLVector Average(int32_t node);

    // Average into a vector of the snapshot's height, without allocating for up to eight inputs;
    // false (out untouched) when the node has no neighbours.
    bool AverageInto(int32_t node, HLVector& out) const;
    int32_t GetNodeCount() const { return nodes_.GetWidth(); }

private:
    int32_t mode_ = 0;
    HLMatrix nodes_;
    HLArray<int32_t> gridSizes_;
};

// Outlying nodes pulled toward their neighbours' mean: a node whose distance to the mean, in
// steps of the output range per grid interval, exceeds the threshold moves by 1 - exp(-excess^2)
// of the way. Mode 0 chooses the neighbourhood from the source colour type; mode 10 smooths the
// grid lines instead. Null does nothing.
void SmoothLutNodes(HLLutTrafo* lut, int32_t mode, double threshold);
// Every grid line smoothed once with the row smoothing of the curve tools, in place.
void HLSmoothLutAlongAxes(HLLutTrafo* lut);
// SmoothLutNodes on a table transform, or on every table inside a chain (recursively); other
// transforms are left alone. Mode 0 is chosen from the transform's source colour type.
void HLSmoothTrafoLuts(HLTrafo* trafo, int32_t mode, double threshold);
