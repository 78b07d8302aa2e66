// Values of 1 to 32 bits, most significant bit first, over a byte stream: the packing of
// bit-coded image and table data. One instance either reads or writes.
#pragma once
#include <cstdint>

class HLStream;

class HLBitStream
{
public:
    static constexpr const char* kSource = "Source/HLTools/HLBitStream";

    HLBitStream() = default;
    HLBitStream(const HLBitStream&) = delete;
    HLBitStream& operator=(const HLBitStream&) = delete;
    ~HLBitStream();

    // Takes a reference unless adopt is set and starts at a byte boundary.
    void SetStream(HLStream* stream, bool adopt = false);
    void ReleaseStream();
    HLStream* GetStream() const { return stream_; }

    // Running out of bytes is no error: the bits read so far come back and complete is false.
    uint32_t ReadBits(int32_t n, bool* complete = nullptr);
    // The unread bits of the current byte; reading then continues at the next byte.
    uint32_t ReadRest(bool* complete = nullptr);
    void WriteBits(int32_t n, uint32_t value);
    // Writes a partly filled byte with its free low bits 0.
    void FlushBits();

private:
    HLStream* stream_ = nullptr;
    uint8_t byte_ = 0;
    int32_t bits_ = 0;  // reading: bits left in byte_; writing: bits placed in it
};
