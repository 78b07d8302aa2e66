// The scrambler's fixed values. Everything the engine has scrambled (the profiler's 'Info' tag,
// hidden tag data) can only be read back with exactly these values, so they live in one place
// and must never change.
#pragma once
#include <cstdint>

// State a new scrambler starts from; any value 1 .. 2^31 - 2 is a valid generator state.
constexpr int32_t kHLScramblerInitialSeed = 1357924680;

// Right shift that picks the 8 bits of the generator state forming the key byte, per mode.
constexpr int32_t kHLScramblerKeyShiftMode1 = 16;
constexpr int32_t kHLScramblerKeyShiftMode2 = 7;

// Multiplier of the engine's string hash (HLStringHash, HLBytesHash).
constexpr uint32_t kHLStringHashMultiplier = 37;

// The check word of a scrambled string: these bits are cleared, then these set, so each of its
// four bytes lies in 0x40 .. 0x7E and travels as a printable character.
constexpr uint32_t kHLCheckWordClearBits = 0x81818181u;
constexpr uint32_t kHLCheckWordSetBits = 0x40404040u;
