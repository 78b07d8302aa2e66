// The engine's keystream scrambler: it keeps stored option texts and tag data away from casual
// readers. It is not a cipher; nothing confidential may rely on it.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLCore/HLRandom.h"

class HLEncryption
{
public:
    static constexpr const char* kSource = "Source/HLMath/HLEncryption";

    HLEncryption();
    virtual ~HLEncryption() = default;

    // Mode 1 or 2 picks the key-byte bits; another value fails when the first key byte is drawn.
    virtual void SetMode(int32_t mode);
    virtual int32_t GetMode() const;
    virtual void Seed(int32_t seed);
    virtual int32_t GetSeed() const;

    // Text mode keeps control bytes, printable ASCII and the upper half each in their class.
    virtual void ScrambleText(HLString& text);
    virtual void ScrambleBytes(void* bytes, int32_t count);
    virtual void UnscrambleText(HLString& text);
    virtual void UnscrambleBytes(void* bytes, int32_t count);

private:
    // The right shift of the key-byte bits for the mode; raises for an unknown mode.
    int32_t KeyShift() const;
    uint8_t NextKeyByte(int32_t shift);

    HLRandom generator_;
    int32_t mode_ = 1;
};

// The engine's multiplicative hash over the bytes (31 bits); also its plain hash elsewhere.
uint32_t HLStringHash(const HLString& text);
inline uint32_t HLStringHash37(const HLString& text)
{
    return HLStringHash(text);
}
uint32_t HLBytesHash(const void* bytes, int32_t count);
uint32_t HLSdbmHash(const void* bytes, int32_t count);

// Scrambles in place under the hash of the plain bytes and returns that seed for unscrambling.
uint32_t HLScrambleBytesWithHash(void* bytes, int32_t count);
void HLUnscrambleBytesWithSeed(void* bytes, int32_t count, uint32_t seed);

// Scrambles the text and appends a four-character check word that unscrambling verifies.
void HLScrambleString(HLString& text);
// Restores a text made by HLScrambleString; false (text unchanged) when the check fails.
bool HLUnscrambleString(HLString& text);

HLString HLScrambleTextWithKey(const HLString& text, uint32_t key);
HLString HLUnscrambleTextWithKey(const HLString& text, uint32_t key);
