// Byte-order reversal and the locked counter operations behind every reference count.
#pragma once
#include <cstdint>

inline uint16_t HLSwap16(uint16_t v) { return __builtin_bswap16(v); }
inline int16_t HLSwap16(int16_t v) { return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v))); }
inline uint32_t HLSwap32(uint32_t v) { return __builtin_bswap32(v); }
inline int32_t HLSwap32(int32_t v) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v))); }
inline uint64_t HLSwap64(uint64_t v) { return __builtin_bswap64(v); }
inline int64_t HLSwap64(int64_t v) { return static_cast<int64_t>(__builtin_bswap64(static_cast<uint64_t>(v))); }

// Each reverses count elements in place and returns the pointer; null or count <= 0 does nothing.
uint16_t* HLSwap16Array(uint16_t* values, int32_t count);
int16_t* HLSwap16Array(int16_t* values, int32_t count);
uint32_t* HLSwap32Array(uint32_t* values, int32_t count);
int32_t* HLSwap32Array(int32_t* values, int32_t count);
uint64_t* HLSwap64Array(uint64_t* values, int32_t count);
int64_t* HLSwap64Array(int64_t* values, int32_t count);

// Full-barrier locked increment and decrement; both return the new value.
inline int32_t HLAtomicIncrement(int32_t* counter) { return __atomic_add_fetch(counter, 1, __ATOMIC_SEQ_CST); }
inline int32_t HLAtomicDecrement(int32_t* counter) { return __atomic_sub_fetch(counter, 1, __ATOMIC_SEQ_CST); }

// Stores an initial value into a counter word.
struct HLCounter
{
    constexpr HLCounter(int32_t* word, int32_t value) { if (word) *word = value; }
};

// Holder of a counter pointer whose release decrements the counter when it is set.
struct HLCounterHolder
{
    int32_t* counter = nullptr;
};
void HLCounterRelease(HLCounterHolder& holder);
