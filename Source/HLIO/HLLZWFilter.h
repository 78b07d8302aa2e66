// The LZW decoder of PDF and TIFF data (variable code width 9 to 12 bits, clear code 256,
// end-of-data code 257) as a reading stream filter. Registered as the module "LZWDecode".
#pragma once
#include <cstdint>

#include "HLIO/HLFilter.h"

class LZWDecode : public HLFilter
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLLZWFilter";

    HL_DECLARE_CLASS(LZWDecode, HLFilter)

    LZWDecode() = default;

    // Starts a fresh code table.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // Data that end without the end-of-data code end there. A code that is not yet in the table
    // raises FormatErr "LZWDecode: invalid code"; past the output limit FormatErr
    // "LZWDecode: output limit exceeded", with nothing of the excess delivered.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // The module's own operation: 1 (the default) widens the codes one code early, 0 at the
    // table size itself; other values count as 1.
    virtual void SetEarlyChange(int32_t earlyChange) { early_ = earlyChange == 0 ? 0 : 1; }

    // A fixed output limit; 0 or less returns to the default bound (HLDecodeLimit).
    void SetOutputLimit(int64_t bytes) { limit_.SetFixed(bytes); }

private:
    static constexpr int32_t kTableSize = 4096;

    void ResetTable();
    // The next code, or -1 at the end of the input.
    int32_t NextCode();
    // Decodes codes until bytes are pending or the data end.
    void Decode();

    int32_t early_ = 1;
    int32_t width_ = 9;
    int32_t next_ = 258;
    int32_t previous_ = -1;
    bool ended_ = false;
    uint32_t bits_ = 0;
    int32_t bitCount_ = 0;
    uint32_t inputPos_ = 0;
    uint32_t inputLen_ = 0;
    uint32_t pendingPos_ = 0;
    uint32_t pendingLen_ = 0;
    HLDecodeLimit limit_;
    uint16_t prefix_[kTableSize] = {};
    uint16_t length_[kTableSize] = {};
    uint8_t suffix_[kTableSize] = {};
    uint8_t first_[kTableSize] = {};
    uint8_t input_[4096] = {};
    uint8_t pending_[kTableSize] = {};
};
