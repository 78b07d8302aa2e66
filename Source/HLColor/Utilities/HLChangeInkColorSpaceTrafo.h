// Re-maps the channels of a device colour from one named ink set to another: each destination
// channel takes the source channel of the same name; a channel the source lacks gets no ink, or
// full intensity for the RGB channel names. Works on vectors and on 8- and 16-bit pixel planes.
#pragma once
#include <cstdint>

#include "HLColor/HLChannelNames.h"
#include "HLCore/HLArray.h"
#include "HLMath/HLTrafo.h"
#include "HLMath/HLVector.h"

class HLChangeInkColorSpaceTrafo : public HLTrafo
{
public:
    static constexpr const char* kSource = "Source/HLColor/Utilities/HLColorTools";
    // One pixel is gathered in a fixed buffer of this many destination samples.
    static constexpr int32_t kMaxSamples = 64;

    // With fromEnd a repeated source name resolves to its last occurrence, otherwise its first.
    HLChangeInkColorSpaceTrafo(const HLChannelNames& srcNames, const HLChannelNames& dstNames, bool fromEnd);
    ~HLChangeInkColorSpaceTrafo() override;

    int32_t GetSrcDim() const override;
    int32_t GetDstDim(int32_t n) const override;
    HLColorType GetSrcType() const override;
    HLColorType GetDstType(HLColorType type) const override;
    HLVector DoTrafo(const HLVector& in) override;

    bool CanConvertPixels8() const override { return true; }
    bool CanConvertPixels16() const override { return true; }
    // BufferTooSmall for 64 or more source channels (8-bit), 128 or more (16-bit), or more than
    // 64 destination channels. The planes of one pixel are read before any is written, so the
    // source and destination planes may be the same.
    void ConvertPixels8(int32_t count, const uint8_t* const* in, uint8_t* const* out, const int32_t* inSteps,
                        const int32_t* outSteps, HLProgress* progress) override;
    void ConvertPixels16(int32_t count, const uint16_t* const* in, uint16_t* const* out, const int32_t* inSteps,
                         const int32_t* outSteps, HLProgress* progress) override;

    // The source channel feeding destination channel i, -1 when none.
    int32_t GetSourceOf(int32_t i) const { return sourceOf_[i]; }

private:
    template <typename P>
    void ConvertPlanes(int32_t count, const P* const* in, P* const* out, const int32_t* inSteps,
                       const int32_t* outSteps, P full, int32_t maxSrc, int32_t line) const;

    HLChannelNames srcNames_;
    HLChannelNames dstNames_;
    HLArray<int32_t> sourceOf_;
    HLArray<bool> isRGB_;
};
