// MD5 digest (RFC 1321): the version-4 ICC profile ID, PDF security keys, embedded-profile sums.
#pragma once
#include <cstdint>

struct MD5Context
{
    uint32_t state[4];
    uint32_t count[2];  // bits hashed so far, low word first
    uint8_t buffer[64];
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8_t* bytes, uint32_t count);
// Writes the 16-byte digest and clears the context to zeros.
void MD5Final(uint8_t digest[16], MD5Context* context);
