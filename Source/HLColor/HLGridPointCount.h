// Point counts of grid charts, checked against what one matrix can hold. The chart generators
// above colour science and the grid chart of the colour tools share them.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"

// A count of columns of the given height that one matrix can hold; MemFullErr otherwise.
int32_t HLCheckedChartColumnCount(int64_t count, int32_t height);
// The number of points of a grid with the given step count per channel; MemFullErr when that
// many columns of the given height would not fit in one matrix.
int32_t HLGridPointCount(const HLArray<int32_t>& steps, int32_t height);
// The same for n channels of one step count.
int32_t HLGridPointCount(int32_t steps, int32_t n, int32_t height);
