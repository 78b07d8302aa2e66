// The JPEG (libjpeg) and JPEG 2000 (OpenJPEG) coders of the PDF filters "DCTDecode",
// "DCTEncode", "JPXDecode" and "JPXEncode". They take the place of the codec-less modules of the
// same names and answer the casts to those names. The decoders read the whole encoded stream
// first, check the image's frame size (64-bit) against the decode limit before any pixel is
// decoded and then deliver the samples row after row as the codec gives them (CMYK JPEG samples
// are not inverted, whatever marker they carry: in PDF an inversion is the Decode array's), 8 bits each (JPEG 2000 components of more
// than 8 bits as 16-bit big-endian). The encoders take the samples of SetImageParameters'
// image row after row and write the encoded data at Flush. Codec failures are PDF errors with the
// codec's own text; nothing is printed.
#pragma once
#include <cstdint>
#include <vector>

#include "HLIO/HLImageCodecFilters.h"

struct PDFJPEGDecodeState;
struct PDFJPEGEncodeState;

class PDFJPEGDecode : public DCTDecode
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFJPEGCodec";
    HL_DECLARE_CLASS(PDFJPEGDecode, DCTDecode)

    PDFJPEGDecode() = default;
    ~PDFJPEGDecode() override;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Frames larger than the decode limit: FormatErr "DCTDecode: output limit exceeded".
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

private:
    void Start();
    void Reset();

    PDFJPEGDecodeState* state_ = nullptr;
};

class PDFJPEGEncode : public DCTEncode
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFJPEGCodec";
    HL_DECLARE_CLASS(PDFJPEGEncode, DCTEncode)

    PDFJPEGEncode() = default;
    ~PDFJPEGEncode() override;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Baseline JPEG of a 'GRAY', 'RGB ' (as YCbCr) or 'CMYK' image (ink amounts as they are, with
    // the APP14 marker of transform 0). More samples than the image holds: FormatErr.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    // Completes the image (FormatErr when rows are missing) and writes it to the inner stream.
    void Flush() override;

private:
    void Start();
    void Reset();

    PDFJPEGEncodeState* state_ = nullptr;
};

class PDFJPXDecode : public JPXDecode
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFJPXCodec";
    HL_DECLARE_CLASS(PDFJPXDecode, JPXDecode)

    PDFJPXDecode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Frames larger than the decode limit: FormatErr "JPXDecode: output limit exceeded".
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

private:
    void Decode();

    bool decoded_ = false;
    std::vector<uint8_t> samples_;
    size_t position_ = 0;
};

class PDFJPXEncode : public JPXEncode
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFJPXCodec";
    HL_DECLARE_CLASS(PDFJPXEncode, JPXEncode)

    PDFJPXEncode() = default;

    void SetStream(HLStream* stream, bool adopt = false) override;
    // Lossless JP2 of the 'GRAY', 'RGB ' or 'CMYK' image of SetImageParameters, 8 bits a sample.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Flush() override;

private:
    std::vector<uint8_t> samples_;
    bool flushed_ = false;
};

// Reads the whole of a stream into memory; FormatErr with the detail when it holds more than the
// most that any decoder may deliver.
std::vector<uint8_t> PDFReadWholeInput(HLStream* stream, const char* detail, const char* source, int32_t line);

// Adds the four coders to the engine's built-in modules, after the codec-less ones they replace.
void PDFAddImageCodecModules();
