// The zlib inflater as a reading stream filter: it reads compressed bytes from its inner stream
// and delivers them decompressed. Registered as the module "FlateDecode"; a plug-in of that name
// replaces it.
#pragma once
#include <cstdint>

#include <memory>

#include "HLIO/HLFilter.h"

class HLFlateDecode : public HLFilter
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLFlateFilter";
    // The default limits of the decoded size, both overridable by the global settings
    // "DecodeLimitBytes" and "DecodeLimitRatio".
    static constexpr int64_t kDefaultLimitBytes = HLDecodeLimit::kDefaultLimitBytes;
    static constexpr int64_t kDefaultLimitRatio = HLDecodeLimit::kDefaultLimitRatio;
    static constexpr int64_t kMinimumLimitBytes = HLDecodeLimit::kMinimumLimitBytes;

    // Answers the cast to its module name "FlateDecode" as well.
    HLCastBase* DynamicCast(const char* className) override;
    const char* GetClassName() const override { return "HLFlateDecode"; }

    HLFlateDecode() = default;
    ~HLFlateDecode() override;

    // zlib is fastest on large pieces: the compressed data are read in blocks that grow up to
    // kInputBlock, a read of at least kDirectRead bytes is inflated straight into the caller's
    // buffer, and smaller reads are served from a block inflated ahead that grows up to
    // kAheadBlock. Both blocks start at kFirstBlock and double only when filled, so that they
    // stay within twice the data that passed; a used block is released before a larger one is
    // made, and the block inflated ahead is never larger than what the output limit still lets
    // the filter deliver.
    static constexpr uint32_t kFirstBlock = 4 * 1024;
    static constexpr uint32_t kInputBlock = 64 * 1024;
    static constexpr uint32_t kAheadBlock = 256 * 1024;
    static constexpr uint32_t kDirectRead = 64 * 1024;

    // Starts a fresh inflater.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // Past the output limit FormatErr "FlateDecode: output limit exceeded", with nothing of the
    // excess delivered; broken data raise FormatErr "FlateDecode: invalid compressed data" or
    // "FlateDecode: data ends early". Either is raised by the read that asks for a byte past the
    // last good one; every byte before it is delivered, and no read is cut short instead.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // A fixed limit of decoded bytes for this filter; 0 or less returns to the default, the
    // smaller of the byte limit and ratio x the compressed bytes read so far, never below 1 MiB.
    void SetOutputLimit(int64_t bytes) { limit_.SetFixed(bytes); }
    int64_t GetOutputLimit() const { return limit_.Get(); }
    // The bytes inflated so far, those waiting in the block inflated ahead included.
    int64_t GetDecodedCount() const { return limit_.GetDecoded(); }

    // The module's own operation: the option the PDF chains pass (1) when their caller asks for
    // it. It is kept for the decoder's later use and changes nothing in the inflater yet.
    virtual void SetDecoderOption(int32_t option) { option_ = option; }
    int32_t GetDecoderOption() const { return option_; }

private:
    enum Fault { kNoFault, kLimitExceeded, kEndsEarly, kEndsEarlyWithoutOutput, kInvalidData };

    void EndInflater();
    // Inflates at most capacity bytes into out, never past the limit; the count made. A fault
    // ends it and is kept in fault_; it is raised once the bytes before it are delivered.
    uint32_t Inflate(uint8_t* out, uint32_t capacity);
    [[noreturn]] void RaiseFault() const;

    void* inflater_ = nullptr;
    std::unique_ptr<uint8_t[]> input_;
    uint32_t inputSize_ = 0;
    std::unique_ptr<uint8_t[]> ahead_;
    uint32_t aheadSize_ = 0;
    uint32_t aheadPos_ = 0;
    uint32_t aheadEnd_ = 0;
    Fault fault_ = kNoFault;
    bool innerEnded_ = false;
    bool streamEnded_ = false;
    int32_t option_ = 0;
    HLDecodeLimit limit_;
};

// The zlib deflater as a writing stream filter: bytes written to it reach the inner stream
// compressed; the output is complete only after Flush. Registered as the module "FlateEncode".
class FlateEncode : public HLFilter
{
public:
    HL_DECLARE_CLASS(FlateEncode, HLFilter)

    FlateEncode() = default;
    ~FlateEncode() override;

    // Starts a fresh deflater.
    void SetStream(HLStream* stream, bool adopt = false) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // Ends the compressed data; a later write begins another compressed stream.
    void Flush() override;

private:
    void Deflate(const void* buffer, uint32_t count, bool finish);
    void EndDeflater();

    void* deflater_ = nullptr;
    bool finished_ = false;
    uint8_t output_[4096] = {};
};

// The create and release functions of the internal module "FlateDecode".
void* HLCreateFlateDecodeModule(intptr_t);
void HLReleaseFlateDecodeModule(void* instance);
