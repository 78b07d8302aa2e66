// The JPEG (DCT) and JPEG 2000 (JPX) coders as stream filters. These base classes hold no
// codec: their data operations raise UndefProc. They are registered as the modules
// "DCTDecode", "DCTEncode", "JPXDecode" and "JPXEncode"; at load the PDF area replaces them by
// its coders on libjpeg and OpenJPEG, and a plug-in of the same name replaces those.
#pragma once
#include <cstdint>

#include "HLIO/HLFilter.h"

class DCTDecode : public HLFilter
{
public:
    HL_DECLARE_CLASS(DCTDecode, HLFilter)

    // The module's own operations, in this order; the values are kept for the codec.
    virtual void SetColorTransform(int32_t transform) { colorTransform_ = transform; }
    virtual void SetScale(int32_t scale) { scale_ = scale; }
    virtual void SetDecoderOption(int32_t option) { option_ = option; }
    int32_t GetDecoderOption() const { return option_; }

private:
    int32_t colorTransform_ = -1;
    int32_t scale_ = 1;
    int32_t option_ = 0;
};

// The image parameters of the two encoders.
struct HLImageCodecParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    int32_t colorType = 0;
    int32_t quality = 90;
};

// The shared part of the two encoders: their one own operation.
class HLImageEncoderFilter : public HLFilter
{
public:
    HL_DECLARE_CLASS(HLImageEncoderFilter, HLFilter)

    virtual void SetImageParameters(int32_t width, int32_t height, int32_t channels, int32_t colorType, int32_t quality)
    {
        parameters_ = {width, height, channels, colorType, quality};
    }
    const HLImageCodecParameters& GetImageParameters() const { return parameters_; }

private:
    HLImageCodecParameters parameters_;
};

class DCTEncode : public HLImageEncoderFilter
{
public:
    HL_DECLARE_CLASS(DCTEncode, HLImageEncoderFilter)
};

// What the image that a JPEG 2000 decoder serves asks of its samples; 0 where it says nothing.
struct HLImageDecodeNeeds
{
    int32_t width = 0;
    int32_t height = 0;
    // The colour components delivered; 0 for those of the code stream itself.
    int32_t components = 0;
    // Opacity channels are delivered too (the image takes its soft mask from them).
    bool opacityInData = false;
};

class JPXDecode : public HLFilter
{
public:
    HL_DECLARE_CLASS(JPXDecode, HLFilter)

    // Not one of the module's own operations: a decoder that does not look at them delivers
    // what the code stream holds.
    void SetImageNeeds(const HLImageDecodeNeeds& needs) { needs_ = needs; }
    const HLImageDecodeNeeds& GetImageNeeds() const { return needs_; }

private:
    HLImageDecodeNeeds needs_;
};

class JPXEncode : public HLImageEncoderFilter
{
public:
    HL_DECLARE_CLASS(JPXEncode, HLImageEncoderFilter)
};
