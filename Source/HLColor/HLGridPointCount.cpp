/*
 * Builds a grid's column count factor by factor in 64 bits and raises MemFullErr once that many
 * columns of the given height exceed one matrix.
 */
#include "HLColor/HLGridPointCount.h"

#include "HLCore/HLError.h"
#include "HLMath/HLMatrix.h"

namespace {

constexpr const char* kGridPointCountSource = "Source/HLColor/HLPredefinedColorCharts";

}  // namespace

int32_t HLCheckedChartColumnCount(int64_t count, int32_t height)
{
    if (count > HLMatrix::kMaxElements / (height > 0 ? height : 1))
        HLRaise(MemFullErr, "the chart has more points than a matrix can hold", kGridPointCountSource, 100);
    return static_cast<int32_t>(count);
}

int32_t HLGridPointCount(const HLArray<int32_t>& steps, int32_t height)
{
    int64_t count = 1;
    for (int32_t i = 0; i < steps.GetCount(); ++i) {
        // A step count of zero or less empties the grid.
        count *= steps.GetAt(i) > 0 ? steps.GetAt(i) : 0;
        // Checked after each factor, so a huge product is refused before it can wrap.
        HLCheckedChartColumnCount(count, height);
    }
    return static_cast<int32_t>(count);
}

int32_t HLGridPointCount(int32_t steps, int32_t n, int32_t height)
{
    HLArray<int32_t> list(n);
    for (int32_t i = 0; i < n; ++i)
        list[i] = steps;
    return HLGridPointCount(list, height);
}
