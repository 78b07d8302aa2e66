// Image XObjects and pixel maps both ways: the samples of an image read into a new pixel map
// (sub-byte samples unpacked, the Decode array applied through per-channel tables, Indexed
// images expanded through their lookup), and the pixels of a pixel map put into an image stream
// with its dictionary brought into line. 16-bit samples are most significant byte first in the
// PDF data and in the machine's order in the pixel map; both directions convert.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLCore/HLObject.h"
#include "HLPDF/PDFObj.h"

class HLPixMap;
class PDFDoc;

// The Decode array of an image as one look-up table per channel: 256 entries for 8-bit samples
// and, built for 16 bits per component, 65536 entries for 16-bit samples. Every channel maps
// d0 + i * (d1 - d0) / max_i into the channel's range (0..1, 0..2^bpc - 1 for Indexed indices,
// the colour type's own range for the others, Lab's L 0..100 and a, b -128..128), clipped, and
// truncated to the sample scale.
class ImageDecoder : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFTools";

    // No tables when the array does not hold exactly two numbers per channel of the colour
    // type, or the type has no channels. The array and number accessors' PDF errors pass on.
    ImageDecoder(const PDFObj& decode, HLColorType type, int32_t bitsPerComponent, bool indexed);
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;
    ~ImageDecoder() override;

    HL_DECLARE_CLASS(ImageDecoder, HLObject)

    // For each of count pixels, one output byte per table in channel order, the table's entry
    // for one input byte. Input and output may be the same buffer.
    void Decode8(int32_t count, const uint8_t* input, uint8_t* output) const;
    // The same for samples of 16 bits in the machine's order; GeneralErr without 16-bit tables.
    void Decode16(int32_t count, const uint8_t* input, uint8_t* output) const;
    // True while every entry of every table equals its index: the decoder changes nothing.
    bool IsIdentity() const { return identity_; }
    int32_t GetTableCount() const { return static_cast<int32_t>(tables8_.size()); }
    // Entry i of the 8-bit or 16-bit table of a channel (no bound check; for inspection).
    uint8_t GetEntry8(int32_t channel, int32_t i) const { return tables8_[size_t(channel)][size_t(i)]; }
    uint16_t GetEntry16(int32_t channel, int32_t i) const { return tables16_[size_t(channel)][size_t(i)]; }

private:
    std::vector<std::unique_ptr<uint8_t[]>> tables8_;
    std::vector<std::unique_ptr<uint16_t[]>> tables16_;
    bool identity_ = true;
};

// A new pixel map (one reference for the caller) of the image's samples: colour type that of
// the colour space, sample format 2 for 16 bits per component (values in the machine's order),
// else 1. Null for an image mask, a colour space without engine colour type and an Indexed
// space whose base has none; an Indexed image becomes a pixel map of its base space.
// Errors: "Invalid image dimensions" (PDFError) for a Width, Height or BitsPerComponent below
// 1; FormatErr when the decoded size exceeds what the stream's stored size may decode to, or 8-
// or 16-bit data end early (shorter sub-byte data leave zeros); GeneralErr without data;
// UndefProc for Indexed above 8 bits; IndexError for an index beyond the lookup. Nothing is
// allocated before the sizes are checked.
HLPixMap* PDFImageToPixMap(const PDFObj& image);

// Puts the pixels of the pixel map into the image (an image stream of the document, or null:
// a new indirect image XObject) and returns it. 16-bit samples are written most significant
// byte first. Up to memoryLimit bytes (-1: any) the data are one copy in memory, else a
// temporary file written row by row and deleted with the stream. ColorSpace becomes the given
// one, or stays when its colour type is the pixel map's, else the device space of the type
// (none for types without one); Width, Height, BitsPerComponent are set, Filter becomes the
// given value (null removes it), Decode and DecodeParms go, Length becomes -1, and a filter
// that uses DCTDecode gets the quality under "_HL_DCTQUALITY". PtrInvalid without a document.
PDFObj PDFImageFromPixMap(HLPixMap* pixMap, PDFDoc* doc, const PDFObj& image, const PDFObj& colorSpace,
                          const PDFObj& filter, int32_t quality, int64_t memoryLimit);
