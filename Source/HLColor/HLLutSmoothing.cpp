/*
 * Smooths the nodes of a colour lookup table, either by pulling outlying nodes towards the mean of
 * their grid neighbours or by smoothing each grid line as a curve. HLSmoothTrafoLuts walks nested
 * transform lists and hands each table to SmoothLutNodes, where mode 10 goes to
 * HLSmoothLutAlongAxes and the other modes use CalcLUTAverageDstVector. SetLut must come before
 * averaging, because the averager works on its own copy of the nodes. Results are written back
 * into the table passed in.
 */
#include "HLColor/HLLutSmoothing.h"

#include <cmath>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLMath/HLCurveShaping.h"
#include "HLMath/HLLutTrafo.h"
#include "HLMath/HLTrafoList.h"

namespace HLLutSmoothingLocal {

constexpr const char* kSource = CalcLUTAverageDstVector::kSource;
constexpr int32_t kStackDims = 8;

// Grid digits and node strides on the stack for up to kStackDims inputs, on the heap beyond.
class LutSmoothingDigits
{
public:
    LutSmoothingDigits(const HLArray<int32_t>& sizes, int32_t node) : n_(sizes.GetCount())
    {
        if (n_ > kStackDims) {
            heap_.resize(2 * static_cast<size_t>(n_));
            digits_ = heap_.data();
            strides_ = heap_.data() + n_;
        }
        int32_t stride = 1;
        // The last axis varies fastest. With sizes 3, 4, 5 the strides are 20, 5, 1, so node 33
        // has the digits 1, 2, 3: 20 + 2 * 5 + 3.
        for (int32_t r = n_ - 1; r >= 0; --r) {
            strides_[r] = stride;
            digits_[r] = (node / stride) % sizes[r];
            stride *= sizes[r];
        }
    }
    int32_t Count() const { return n_; }
    int32_t Digit(int32_t r) const { return digits_[r]; }
    int32_t Stride(int32_t r) const { return strides_[r]; }

private:
    int32_t n_;
    int32_t stackDigits_[kStackDims] = {};
    int32_t stackStrides_[kStackDims] = {};
    int32_t* digits_ = stackDigits_;
    int32_t* strides_ = stackStrides_;
    std::vector<int32_t> heap_;
};

HLColorType LutSmoothingDstType(HLTrafo* trafo)
{
    return trafo->GetDstType(trafo->GetSrcType());
}

// The automatic neighbourhood of a source colour type.
int32_t LutSmoothingAutoMode(HLColorType type, int32_t channels, int32_t fallback)
{
    using namespace HLColorTypes;
    if (type == kRGB)
        return 2;
    if (type == kLab || type == kLuv || type == kLcs)
        return 3;
    return channels > 3 ? 4 : fallback;
}

}  // namespace HLLutSmoothingLocal

void CalcLUTAverageDstVector::SetLut(int32_t mode, HLLutTrafo* lut)
{
    mode_ = mode;
    nodes_ = HLMatrix();
    gridSizes_ = HLArray<int32_t>();
    if (!lut)
        return;
    gridSizes_ = lut->GetGridSizeArray();
    const int32_t count = lut->GetNodeCount();
    const int32_t outputs = lut->GetDstDim(0);
    nodes_ = HLMatrix(outputs, count, HLLutSmoothingLocal::LutSmoothingDstType(lut));
    HLVector value(outputs);
    // One column per node, one row per output channel. Reading through GetNodeByIndex makes a
    // table that computes nodes on demand compute them here.
    for (int32_t i = 0; i < count; ++i) {
        lut->GetNodeByIndex(value, i);
        for (int32_t r = 0; r < outputs; ++r)
            *nodes_.GetUncheckedPtr(r, i) = value.At(r);
    }
}

// Returns false and leaves the output untouched when the node has no neighbour pair to average.
bool CalcLUTAverageDstVector::AverageInto(int32_t node, HLVector& out) const
{
    using namespace HLLutSmoothingLocal;
    if (mode_ < 0 || mode_ > 4)
        HLRaise(ArgErr, nullptr, kSource, 120);
    if (node < 0 || node >= nodes_.GetWidth())
        HLRaise(IndexError, nullptr, kSource, 122);
    const LutSmoothingDigits idx(gridSizes_, node);
    const int32_t n = idx.Count();
    // Neighbours count only in pairs on both sides, so a linear ramp averages to itself; a single
    // neighbour at the grid's edge would drag the node inwards.
    auto hasPair = [&](int32_t r) { return idx.Digit(r) >= 1 && idx.Digit(r) + 1 < gridSizes_[r]; };

    // At most two neighbours per axis; the first kStackDims pairs on the stack.
    int32_t stackNeighbours[2 * kStackDims];
    std::vector<int32_t> heapNeighbours;
    int32_t* neighbours = stackNeighbours;
    if (n > kStackDims) {
        heapNeighbours.resize(2 * static_cast<size_t>(n));
        neighbours = heapNeighbours.data();
    }
    int32_t count = 0;
    auto addPair = [&](int32_t step) {
        neighbours[count++] = node - step;
        neighbours[count++] = node + step;
    };
    bool special = false;
    // Mode 2 keeps the diagonal of equal digits to itself: on a 17-per-axis grid the step is 289 +
    // 17 + 1 = 307. The two end nodes have no pair and stay unchanged, since special also blocks
    // the per-axis neighbours below.
    if (mode_ == 2 && n == 3 && idx.Digit(0) == idx.Digit(1) && idx.Digit(1) == idx.Digit(2)) {
        special = true;
        if (hasPair(0) && hasPair(1) && hasPair(2))
            addPair(idx.Stride(0) + idx.Stride(1) + idx.Stride(2));
    } else if (mode_ == 3 && n == 3 && gridSizes_[1] == 2 * idx.Digit(1) + 1 && gridSizes_[2] == 2 * idx.Digit(2) + 1) {
        special = true;
        if (hasPair(0))
            addPair(idx.Stride(0));
    } else if (mode_ == 4 && n >= 4) {
        special = true;
        for (int32_t r = 0; r < n; ++r)
            if (r != 3 && idx.Digit(r) != 0)
                special = false;
        if (special && hasPair(3))
            addPair(idx.Stride(3));
    }
    if (!special)
        for (int32_t r = 0; r < n; ++r)
            if (hasPair(r))
                addPair(idx.Stride(r));
    if (count == 0)
        return false;

    const int32_t outputs = nodes_.GetHeight();
    if (out.GetDim() != outputs)
        out.SetDim(outputs);
    out.SetColorType(nodes_.GetColorType());
    for (int32_t r = 0; r < outputs; ++r) {
        const double* row = nodes_.GetUncheckedPtr(r, 0);
        double sum = 0;
        for (int32_t k = 0; k < count; ++k)
            sum += row[neighbours[k]];
        out[r] = sum / count;
    }
    return true;
}

HLVector CalcLUTAverageDstVector::Average(int32_t node)
{
    HLVector mean(nodes_.GetHeight());
    if (!AverageInto(node, mean))
        return HLVector();
    return mean;
}

void SmoothLutNodes(HLLutTrafo* lut, int32_t mode, double threshold)
{
    using namespace HLLutSmoothingLocal;
    if (!lut)
        return;
    // Handled before the averager is set up, since AverageInto raises an error for modes above 4.
    if (mode == 10) {
        HLSmoothLutAlongAxes(lut);
        return;
    }
    if (mode == 0)
        mode = LutSmoothingAutoMode(lut->GetSrcType(), lut->GetSrcDim(), 0);
    const int32_t first = lut->GetGridSize(0);
    // Distances are measured in output range per grid step of axis 0: a range of 100 over 11 nodes
    // gives 10, so a distance of 15 becomes t = 1.5. Fewer than two nodes would make the divisor
    // zero or negative.
    const double scale = first < 2 ? 1.0 : HLColorTypeRange(LutSmoothingDstType(lut)) / (first - 1);
    CalcLUTAverageDstVector averager;
    averager.SetLut(mode, lut);
    const int32_t outputs = lut->GetDstDim(0);
    HLVector mean(outputs), value(outputs);
    for (int32_t i = 0; i < averager.GetNodeCount(); ++i) {
        // Means come from the copy taken by SetLut, so nodes already rewritten don't affect later
        // ones.
        if (!averager.AverageInto(i, mean))
            continue;
        lut->GetNodeByIndex(value, i);
        const double t = value.Distance(mean) / scale;
        if (t <= threshold)
            continue;
        // The weight is 1 at the threshold, so the correction sets in without a jump. At 0.5 above
        // it the node keeps about 78 percent of its value, at 2 above it about 2 percent.
        const double w = std::exp(-(t - threshold) * (t - threshold));
        for (int32_t r = 0; r < outputs; ++r)
            value[r] = w * value.At(r) + (1 - w) * mean.At(r);
        lut->SetNodeByIndex(i, value);
    }
}

void HLSmoothLutAlongAxes(HLLutTrafo* lut)
{
    using namespace HLLutSmoothingLocal;
    if (!lut)
        return;
    const HLArray<int32_t> sizes = lut->GetGridSizeArray();
    const int32_t n = sizes.GetCount();
    const int32_t outputs = lut->GetDstDim(0);
    const HLColorType type = LutSmoothingDstType(lut);
    const int32_t count = lut->GetNodeCount();
    HLVector value(outputs);
    for (int32_t t = 0; t < count; ++t) {
        const LutSmoothingDigits idx(sizes, t);
        for (int32_t i = 0; i < n; ++i) {
            if (idx.Digit(i) != 0 || sizes[i] < 3)
                continue;
            HLMatrix line(outputs, sizes[i], type);
            // The whole line is read before any of it is written back. Lines handled later read
            // the values already smoothed along other axes.
            for (int32_t k = 0; k < sizes[i]; ++k) {
                lut->GetNodeByIndex(value, t + k * idx.Stride(i));
                line.SetCol(k, value);
            }
            const HLMatrix smoothed = SmoothRows(line);
            for (int32_t k = 0; k < sizes[i]; ++k) {
                HLVector column = smoothed.GetCol(k);
                column.SetColorType(type);
                lut->SetNodeByIndex(t + k * idx.Stride(i), column);
            }
        }
    }
}

void HLSmoothTrafoLuts(HLTrafo* trafo, int32_t mode, double threshold)
{
    using namespace HLLutSmoothingLocal;
    if (!trafo)
        return;
    // A mode resolved here from the list's own source type applies to all its members. If it stays
    // 0, each member chooses again from its own type.
    if (mode == 0)
        mode = LutSmoothingAutoMode(trafo->GetSrcType(), trafo->GetSrcDim(), 0);
    if (HLCastBase* lut = trafo->DynamicCast("HLLutTrafo")) {
        SmoothLutNodes(static_cast<HLLutTrafo*>(lut), mode, threshold);
        return;
    }
    if (HLCastBase* cast = trafo->DynamicCast("HLTrafoList")) {
        HLTrafoList* list = static_cast<HLTrafoList*>(cast);
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (HLTrafo* member = list->Get(i))
                HLSmoothTrafoLuts(member, mode, threshold);
    }
}
