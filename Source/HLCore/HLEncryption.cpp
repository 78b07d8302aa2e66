/*
 * Adds a pseudo-random key byte to scramble a byte and subtracts it to restore, so both directions
 * need the same seed and mode and must take the data in the same order. Each byte moves the
 * generator on by one step, and a later call goes on from there. The free functions use a fresh
 * scrambler in mode 1 and differ in the source of the seed: a hash of the plain bytes, a check
 * word carried with the text, or the caller's key plus the text length.
 */
#include "HLCore/HLEncryption.h"

#include "HLCore/HLError.h"
#include "HLCore/HLEncryptionConstants.h"

namespace {

// The top bit is cleared too, so the word stays non-negative as a seed. A hash of 0 gives
// 0x40404040, the text "@@@@".
uint32_t CheckWord(const HLString& text)
{
    return (HLStringHash(text) & ~kHLCheckWordClearBits) | kHLCheckWordSetBits;
}

// A C++ remainder takes the sign of the dividend: Mod(-198, 96) starts from -6 and gives 90.
int32_t Mod(int32_t value, int32_t modulus)
{
    int32_t m = value % modulus;
    return m < 0 ? m + modulus : m;
}

}  // namespace

HLEncryption::HLEncryption() : generator_(kHLScramblerInitialSeed)
{
}

void HLEncryption::SetMode(int32_t mode)
{
    mode_ = mode;
}

int32_t HLEncryption::GetMode() const
{
    return mode_;
}

void HLEncryption::Seed(int32_t seed)
{
    generator_.SetSeed(seed);
}

int32_t HLEncryption::GetSeed() const
{
    return generator_.GetSeed();
}

int32_t HLEncryption::KeyShift() const
{
    if (mode_ == 1)
        return kHLScramblerKeyShiftMode1;
    if (mode_ == 2)
        return kHLScramblerKeyShiftMode2;
    HLRaise(UndefProc, nullptr, kSource, 47);
}

// Mode 1 takes bits 16 to 23 and mode 2 bits 7 to 14: a generator value of 0x123456 gives 0x12 or
// 0x68.
uint8_t HLEncryption::NextKeyByte(int32_t shift)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(generator_.Next()) >> shift);
}

void HLEncryption::ScrambleBytes(void* bytes, int32_t count)
{
    if (!bytes || count <= 0)
        return;
    int32_t shift = KeyShift();
    auto* b = static_cast<uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(b[i] + NextKeyByte(shift));
}

void HLEncryption::UnscrambleBytes(void* bytes, int32_t count)
{
    if (!bytes || count <= 0)
        return;
    int32_t shift = KeyShift();
    auto* b = static_cast<uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i)
        b[i] = static_cast<uint8_t>(b[i] - NextKeyByte(shift));
}

void HLEncryption::ScrambleText(HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 1)
        return;
    // Comes before GetBuffer, so an unknown mode raises while the text is still untouched.
    int32_t shift = KeyShift();
    auto* s = reinterpret_cast<uint8_t*>(text.GetBuffer());
    for (int32_t i = 0; i < n; ++i) {
        // Drawn even for control bytes, which stay as they are, so that position i meets the same
        // key byte in both directions.
        int32_t k = NextKeyByte(shift);
        int32_t c = s[i];
        // Each range wraps within itself, so UnscrambleText finds the byte in the same range: 122
        // with key byte 200 becomes 32 + 290 % 96 = 34.
        if (c >= 128)
            s[i] = static_cast<uint8_t>(128 + (c + k) % 128);
        else if (c >= 32)
            s[i] = static_cast<uint8_t>(32 + (c - 32 + k) % 96);
    }
    text.SetLength(n);  // the buffer access forgets the length; keep embedded NULs
}

void HLEncryption::UnscrambleText(HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 1)
        return;
    int32_t shift = KeyShift();
    auto* s = reinterpret_cast<uint8_t*>(text.GetBuffer());
    for (int32_t i = 0; i < n; ++i) {
        int32_t k = NextKeyByte(shift);
        int32_t c = s[i];
        // The way back: 34 with key byte 200 gives 32 + Mod(-198, 96) = 122.
        if (c >= 128)
            s[i] = static_cast<uint8_t>(128 + Mod(c - k, 128));
        else if (c >= 32)
            s[i] = static_cast<uint8_t>(32 + Mod(c - 32 - k, 96));
    }
    text.SetLength(n);
}

uint32_t HLStringHash(const HLString& text)
{
    return HLBytesHash(text.GetCString(), text.GetLength());
}

uint32_t HLBytesHash(const void* bytes, int32_t count)
{
    if (!bytes)
        return 0;
    const auto* b = static_cast<const uint8_t*>(bytes);
    uint32_t hash = 0;
    for (int32_t i = 0; i < count; ++i)
        hash = hash * kHLStringHashMultiplier + b[i];
    // "ab" hashes to 97 * 37 + 98 = 3687. Longer input wraps at 32 bits, and only the final value
    // loses its top bit.
    return hash & 0x7FFFFFFFu;
}

uint32_t HLSdbmHash(const void* bytes, int32_t count)
{
    if (!bytes)
        return 0;
    const auto* b = static_cast<const uint8_t*>(bytes);
    uint32_t hash = 0;
    for (int32_t i = 0; i < count; ++i)
        hash = hash * 65599u + b[i];
    return hash;
}

uint32_t HLScrambleBytesWithHash(void* bytes, int32_t count)
{
    // Must be taken before scrambling, which overwrites the plain bytes.
    uint32_t seed = HLBytesHash(bytes, count);
    HLEncryption scrambler;
    scrambler.Seed(static_cast<int32_t>(seed));
    scrambler.ScrambleBytes(bytes, count);
    return seed;
}

void HLUnscrambleBytesWithSeed(void* bytes, int32_t count, uint32_t seed)
{
    HLEncryption scrambler;
    scrambler.Seed(static_cast<int32_t>(seed));
    scrambler.UnscrambleBytes(bytes, count);
}

void HLScrambleString(HLString& text)
{
    uint32_t w = CheckWord(text);
    HLEncryption scrambler;
    scrambler.Seed(static_cast<int32_t>(w));
    scrambler.ScrambleText(text);
    // High byte first, the order in which HLUnscrambleString puts the word together.
    const char check[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16),
                           static_cast<char>(w >> 8), static_cast<char>(w)};
    text += HLString(check, 4);
}

bool HLUnscrambleString(HLString& text)
{
    int32_t n = text.GetLength();
    if (n < 4)
        return false;
    const auto* s = reinterpret_cast<const uint8_t*>(text.GetCString());
    uint32_t w = (uint32_t(s[n - 4]) << 24) | (uint32_t(s[n - 3]) << 16) | (uint32_t(s[n - 2]) << 8) |
                 uint32_t(s[n - 1]);
    // The check word can be verified only against restored text, so the attempt is made on a
    // separate body.
    HLString body(text.GetCString(), n - 4);
    HLEncryption scrambler;
    scrambler.Seed(static_cast<int32_t>(w));
    scrambler.UnscrambleText(body);
    if (CheckWord(body) != w)
        return false;
    text = body;
    return true;
}

HLString HLScrambleTextWithKey(const HLString& text, uint32_t key)
{
    HLString copy(text.GetCString(), text.GetLength());
    HLEncryption scrambler;
    // Scrambling keeps the length, so both directions arrive at the same seed; the unsigned sum
    // may wrap.
    scrambler.Seed(static_cast<int32_t>(key + static_cast<uint32_t>(text.GetLength())));
    scrambler.ScrambleText(copy);
    return copy;
}

HLString HLUnscrambleTextWithKey(const HLString& text, uint32_t key)
{
    HLString copy(text.GetCString(), text.GetLength());
    HLEncryption scrambler;
    scrambler.Seed(static_cast<int32_t>(key + static_cast<uint32_t>(text.GetLength())));
    scrambler.UnscrambleText(copy);
    return copy;
}
