#include "HLCore/HLByteOrder.h"

namespace {
template <typename T, typename F>
T* SwapArray(T* values, int32_t count, F swap)
{
    if (values)
        for (int32_t i = 0; i < count; ++i)
            values[i] = swap(values[i]);
    return values;
}
}

uint16_t* HLSwap16Array(uint16_t* v, int32_t n) { return SwapArray(v, n, [](uint16_t x) { return HLSwap16(x); }); }
int16_t* HLSwap16Array(int16_t* v, int32_t n) { return SwapArray(v, n, [](int16_t x) { return HLSwap16(x); }); }
uint32_t* HLSwap32Array(uint32_t* v, int32_t n) { return SwapArray(v, n, [](uint32_t x) { return HLSwap32(x); }); }
int32_t* HLSwap32Array(int32_t* v, int32_t n) { return SwapArray(v, n, [](int32_t x) { return HLSwap32(x); }); }
uint64_t* HLSwap64Array(uint64_t* v, int32_t n) { return SwapArray(v, n, [](uint64_t x) { return HLSwap64(x); }); }
int64_t* HLSwap64Array(int64_t* v, int32_t n) { return SwapArray(v, n, [](int64_t x) { return HLSwap64(x); }); }

void HLCounterRelease(HLCounterHolder& holder)
{
    if (holder.counter)
        HLAtomicDecrement(holder.counter);
}
