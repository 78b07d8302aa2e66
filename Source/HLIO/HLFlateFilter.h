// The zlib inflater as a reading stream filter: it reads compressed bytes from its inner stream
// and delivers them decompressed. Registered as the module "FlateDecode"; a plug-in of that name
// replaces it.
#pragma once
#include <cstdint>

#include "HLIO/HLFilter.h"

class HLFlateDecode : public HLFilter
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLFlateFilter";
    // The default limits of the decoded size, both overridable by the global settings
    // "DecodeLimitBytes" and "DecodeLimitRatio".
    static constexpr int64_t kDefaultLimitBytes = int64_t(1) << 30;
    static constexpr int64_t kDefaultLimitRatio = 2000;
    static constexpr int64_t kMinimumLimitBytes = int64_t(1) << 20;

    HL_DECLARE_CLASS(HLFlateDecode, HLFilter)

    HLFlateDecode();
    ~HLFlateDecode() override;

    // Starts a fresh inflater.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // Past the output limit FormatErr "FlateDecode: output limit exceeded", with nothing of the
    // excess delivered; broken data raise FormatErr as well.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // A fixed limit of decoded bytes for this filter; 0 or less returns to the default, the
    // smaller of the byte limit and ratio x the compressed bytes read so far, never below 1 MiB.
    void SetOutputLimit(int64_t bytes) { fixedLimit_ = bytes; }
    int64_t GetOutputLimit() const;
    int64_t GetDecodedCount() const { return decoded_; }

private:
    void EndInflater();

    void* inflater_ = nullptr;
    uint8_t input_[4096] = {};
    bool innerEnded_ = false;
    bool streamEnded_ = false;
    int64_t fixedLimit_ = 0;
    int64_t compressed_ = 0;
    int64_t decoded_ = 0;
    int64_t limitBytes_;
    int64_t limitRatio_;
};

// The create and release functions of the internal module "FlateDecode".
void* HLCreateFlateDecodeModule(intptr_t);
void HLReleaseFlateDecodeModule(void* instance);
