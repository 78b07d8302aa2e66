// The byte encodings of the PDF standard filters as stream filters: ASCII base-85, ASCII
// hexadecimal and run-length coding (the latter also the PackBits rows of Photoshop files).
// Decoders read from their inner stream, encoders write to it and end their data on Flush.
#pragma once
#include <cstdint>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLFilter.h"

class ASCII85Decode : public HLFilter
{
public:
    ASCII85Decode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Data without the end marker "~>" is delivered; the read after it raises EOFReached.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // Decodes the next group of up to five digits into the group bytes.
    virtual void DecodeGroup();

private:
    bool endSeen_ = false;
    bool innerEnded_ = false;
    uint8_t group_[4] = {};
    int32_t inGroup_ = 0;
    int32_t readIndex_ = 0;
};

class ASCII85Encode : public HLFilter
{
public:
    ASCII85Encode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Up to four bytes stay pending until the next write or the flush.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The pending bytes and the end marker "~>".
    void Flush() override;

private:
    void EncodeGroup();

    int32_t column_ = 0;
    uint8_t group_[4] = {};
    int32_t inGroup_ = 0;
};

class ASCIIHexDecode : public HLFilter
{
public:
    ASCIIHexDecode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // The next digit's value, skipping white space; 0 with a flag set at the end marker, at an
    // invalid character and at the end of the inner stream.
    virtual int32_t ReadDigit();

private:
    bool endSeen_ = false;
    bool innerEnded_ = false;
    bool invalid_ = false;
};

class ASCIIHexEncode : public HLFilter
{
public:
    ASCIIHexEncode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Lowercase digit pairs in lines of 80 digits.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The end marker ">".
    void Flush() override;

private:
    int32_t column_ = 0;
};

class RunLengthDecode : public HLFilter
{
public:
    RunLengthDecode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    void ReleaseStream() override;
    // Nothing is read behind the end-of-data byte. The decoded size is bounded as HLDecodeLimit
    // says.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // A fixed output limit; 0 or less returns to the default bound (HLDecodeLimit).
    void SetOutputLimit(int64_t bytes) { limit_.SetFixed(bytes); }

private:
    // Decodes the next run into the queue.
    void Refill();
    // Counts a run against the output limit: FormatErr "RunLengthDecode: output limit exceeded"
    // when it would pass it.
    void Admit(uint32_t encoded, uint32_t decoded);

    HLBuffer queue_;
    bool endSeen_ = false;
    HLDecodeLimit limit_;
};

class RunLengthEncode : public HLFilter
{
public:
    RunLengthEncode() = default;

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // The pending run; no end-of-data byte is written.
    void Flush() override;

private:
    void Emit();

    int32_t pending_ = 0;
    bool repeat_ = false;
    uint8_t bytes_[128] = {};
};
