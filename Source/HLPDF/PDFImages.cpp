#include "HLPDF/PDFImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLBitStream.h"
#include "HLPDF/PDFStreamHelpers.h"
#include "HLPDF/PDFColorSpaceMakers.h"
#include "HLPDF/PDFColorSpaces.h"
#include "HLPDF/PDFComplexObject.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFFilterChains.h"
#include "HLPDF/PDFFilterNames.h"
#include "HLPDF/PDFNames.h"
#include "HLPixMap/HLPixMap.h"

namespace PDFImagesLocal {

constexpr const char* kTools = "Source/HLPDF/PDFTools";

PDFName Atom(int32_t number)
{
    return PDFPredefinedName(number);
}

// The bound of a decoded table entry v in 0..1 on a scale of top, truncated.
template <typename T>
T Scaled(double v, double top)
{
    if (v < 0.0)
        v = 0.0;
    else if (v > 1.0)
        v = 1.0;
    return static_cast<T>(v * top);
}

// One channel's table over every sample value of T: d0 + i * (d1 - d0) / top as a part of
// min..max, clipped and truncated to the scale. An entry other than its index clears identity.
template <typename T>
std::unique_ptr<T[]> DecodeTable(double d0, double d1, double min, double max, bool& identity)
{
    constexpr int32_t top = std::numeric_limits<T>::max();
    std::unique_ptr<T[]> table(new T[size_t(top) + 1]);
    for (int32_t i = 0; i <= top; ++i) {
        const double v = (d0 + i * (d1 - d0) / top - min) / (max - min);
        table[size_t(i)] = Scaled<T>(v, top);
        if (table[size_t(i)] != i)
            identity = false;
    }
    return table;
}

// Big-endian 16-bit samples into the machine's order and back (the same swap both ways), in place.
void SwapSamples16(uint8_t* bytes, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* sample = bytes + 2 * i;
        const uint16_t value = static_cast<uint16_t>((sample[0] << 8) | sample[1]);
        std::memcpy(sample, &value, 2);
    }
}

// Native 16-bit samples to most significant byte first, in place.
void ToBigEndian16(uint8_t* bytes, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t* sample = bytes + 2 * i;
        uint16_t value = 0;
        std::memcpy(&value, sample, 2);
        sample[0] = static_cast<uint8_t>(value >> 8);
        sample[1] = static_cast<uint8_t>(value & 0xFF);
    }
}

// Reads count bytes into the buffer, required, in pieces that HLStreamReadBytes takes.
void ReadRequired(HLStream* data, uint8_t* buffer, int64_t count)
{
    constexpr int64_t kPiece = int64_t(1) << 30;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(kPiece, count - done);
        HLStreamReadBytes(data, static_cast<uint32_t>(n), buffer + done, true);
        done += n;
    }
}

// One row of samples of 9 to 32 bits (above 32 the bit reader's ArgErr), most significant bit
// first, scaled to bytes; an Indexed row keeps the index. The row starts at a byte boundary;
// data that end leave the rest of the row.
void ReadWideRow(HLStream* data, uint8_t* row, int64_t samples, int32_t bpc, bool indexed)
{
    HLBitStream bits;
    bits.SetStream(data);
    const double top = std::ldexp(1.0, bpc) - 1.0;
    for (int64_t i = 0; i < samples; ++i) {
        bool complete = true;
        const uint32_t sample = bits.ReadBits(bpc, &complete);
        if (!complete)
            break;
        row[i] = indexed ? static_cast<uint8_t>(sample) : static_cast<uint8_t>(sample * 255.0 / top);
    }
    bits.ReleaseStream();
}

// Samples of 1 to 7 bits: the row's bytes are read at once and unpacked through the byte value
// of each sample (the index itself for Indexed, else sample * 255 / (2^bpc - 1) truncated). Only
// the samples whose bits all arrived are stored.
class PackedRowReader
{
public:
    PackedRowReader(int64_t samples, int32_t bpc, bool indexed)
        : samples_(samples), bpc_(bpc), packed_(size_t((samples * bpc + 7) / 8))
    {
        const int32_t top = (1 << bpc) - 1;
        for (int32_t v = 0; v <= top; ++v)
            values_[size_t(v)] = indexed ? static_cast<uint8_t>(v) : static_cast<uint8_t>(v * 255.0 / top);
    }

    void Read(HLStream* data, uint8_t* row)
    {
        const int64_t wanted = int64_t(packed_.size());
        int64_t got = 0;
        while (got < wanted) {
            uint32_t n = 0;
            data->Read(packed_.data() + got, uint32_t(std::min<int64_t>(wanted - got, int64_t(1) << 30)), &n);
            if (n == 0)
                break;
            got += n;
        }
        const int64_t complete = std::min(samples_, got * 8 / bpc_);
        const uint32_t mask = (1u << bpc_) - 1;
        const uint8_t* next = packed_.data();
        uint32_t held = 0;
        int32_t bits = 0;
        for (int64_t i = 0; i < complete; ++i) {
            if (bits < bpc_) {
                held = (held << 8) | *next++;
                bits += 8;
            }
            bits -= bpc_;
            row[i] = values_[(held >> bits) & mask];
            held &= (1u << bits) - 1;
        }
    }

private:
    int64_t samples_;
    int32_t bpc_;
    std::vector<uint8_t> packed_;
    uint8_t values_[128] = {};
};

}  // namespace PDFImagesLocal

// ---- ImageDecoder --------------------------------------------------------------------------------

ImageDecoder::ImageDecoder(const PDFObj& decode, HLColorType type, int32_t bitsPerComponent, bool indexed)
{
    using namespace PDFImagesLocal;
    const int32_t n = type ? HLColorTypeChannels(type) : 0;
    if (n < 1 || decode.GetArraySize() != 2 * n)
        return;
    const bool ownRange = !HLIsInkColorType(type) && type != HLColorTypes::kRGB;
    const double indexTop = indexed ? std::ldexp(1.0, bitsPerComponent) - 1.0 : 1.0;
    tables8_.reserve(size_t(n));
    for (int32_t k = 0; k < n; ++k) {
        const double d0 = decode.GetAt(2 * k).GetReal();
        const double d1 = decode.GetAt(2 * k + 1).GetReal();
        const double min = ownRange ? HLColorTypeMin(type, k) : 0.0;
        const double max = ownRange ? HLColorTypeMax(type, k) : indexTop;
        tables8_.push_back(DecodeTable<uint8_t>(d0, d1, min, max, identity_));
        if (bitsPerComponent == 16)
            tables16_.push_back(DecodeTable<uint16_t>(d0, d1, min, max, identity_));
    }
}

ImageDecoder::~ImageDecoder() = default;

void ImageDecoder::Decode8(int32_t count, const uint8_t* input, uint8_t* output) const
{
    const size_t channels = tables8_.size();
    for (int32_t p = 0; p < count; ++p)
        for (size_t k = 0; k < channels; ++k, ++input, ++output)
            *output = tables8_[k][*input];
}

void ImageDecoder::Decode16(int32_t count, const uint8_t* input, uint8_t* output) const
{
    if (tables16_.empty())
        HLRaise(GeneralErr, "ImageDecoder not initialized for 16 bit.", kSource, 3805);
    const size_t channels = tables16_.size();
    for (int32_t p = 0; p < count; ++p)
        for (size_t k = 0; k < channels; ++k, input += 2, output += 2) {
            uint16_t value = 0;
            std::memcpy(&value, input, 2);
            value = tables16_[k][value];
            std::memcpy(output, &value, 2);
        }
}

// ---- Reading ---------------------------------------------------------------------------------------

HLPixMap* PDFImageToPixMap(const PDFObj& image)
{
    using namespace PDFImagesLocal;
    const PDFObj dict = image.Resolve();
    // The samples are a stream's data: a dictionary or any other value has none to read.
    dict.CheckType(kPDFStream);
    if (dict.Get(Atom(kPDFName_ImageMask)).IsBool(true))
        return nullptr;
    const int32_t width = dict.Get(Atom(kPDFName_Width)).GetInt();
    const int32_t height = dict.Get(Atom(kPDFName_Height)).GetInt();
    const int32_t bpc = dict.Get(Atom(kPDFName_BitsPerComponent)).GetInt();
    const PDFObj colorSpace = dict.Get(Atom(kPDFName_ColorSpace));
    // The sample scale divides by 2^bpc - 1, and an empty image has no rows to read.
    if (width < 1 || height < 1 || bpc < 1)
        PDFRaiseError(kPDFErrInvalidContent, "Invalid image dimensions", nullptr, 0);

    HLColorType type = PDFGetColorSpaceColorType(colorSpace, 0);
    const bool indexed = PDFGetColorSpaceName(colorSpace) == Atom(kPDFName_Indexed);
    PDFObj base;
    HLColorType baseType = 0;
    if (indexed) {
        if (bpc > 8)
            HLRaise(UndefProc, "Indexed and bpc > 8 not supported.", kTools, 2611);
        base = colorSpace.Resolve().GetAt(1);
        baseType = PDFGetColorSpaceColorType(base, 0);
        if (!baseType)
            return nullptr;
        type = HLColorTypes::kGray;
    }
    const int32_t channels = type ? HLColorTypeChannels(type) : 0;
    if (channels < 1)
        return nullptr;

    // Every size from here on in 64 bits: the decoded size must fit what the stored data may
    // decode to before anything is allocated.
    const int64_t rowBits = int64_t(width) * channels * bpc;
    const int64_t decodedRow = (rowBits + 7) / 8;
    const int64_t limit = PDFDecodeLimit(std::max<int64_t>(PDFStoredSize(image), 0));
    if (decodedRow > limit / height)
        HLRaise(FormatErr, "Image data exceed the decode limit", kTools, 2630);
    HLArray<uint8_t> lookup;
    int32_t m = 0;
    if (indexed) {
        lookup = PDFGetIndexedLookup(colorSpace);
        m = HLColorTypeChannels(baseType);
    }

    HLObjectPtr<ImageDecoder> decoder;
    const PDFObj decode = dict.Get(Atom(kPDFName_Decode));
    if (!decode.IsNull())
        decoder.Set(new ImageDecoder(decode, type, bpc, indexed), true);

    HLObjectPtr<HLStream> data(image.GetStreamData(2, 0), true);
    if (!data.IsValid())
        HLRaise(GeneralErr, nullptr, kTools, 2637);

    const int32_t format = bpc == 16 ? HLPixMap::kFormat16 : HLPixMap::kFormat8;
    HLObjectPtr<HLPixMap> map(new HLPixMap(), true);
    map->Allocate(width, height, type, format, 0, -1);
    const int64_t rowBytes = map->GetRowBytes();
    const int64_t samples = int64_t(width) * channels;
    const bool mapped = decoder.IsValid() && !decoder->IsIdentity();
    std::unique_ptr<PackedRowReader> packed(bpc < 8 ? new PackedRowReader(samples, bpc, indexed) : nullptr);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = map->LockWrite(uint64_t(map->GetRowOffset(y)), uint64_t(rowBytes));
        try {
            // A write lock of file storage does not read the file: the whole row is written.
            std::memset(row, 0, size_t(rowBytes));
            if (bpc == 8 || bpc == 16) {
                ReadRequired(data.GetPtr(), row, rowBytes);
                if (bpc == 16)
                    SwapSamples16(row, uint64_t(samples));
            } else if (packed) {
                packed->Read(data.GetPtr(), row);
            } else {
                ReadWideRow(data.GetPtr(), row, samples, bpc, indexed);
            }
            if (mapped) {
                if (bpc == 16)
                    decoder->Decode16(width, row, row);
                else
                    decoder->Decode8(width, row, row);
            }
        } catch (...) {
            map->Unlock();
            throw;
        }
        map->Unlock();
    }
    if (!indexed) {
        map->AddRef();
        return map.GetPtr();
    }

    HLObjectPtr<HLPixMap> expanded(new HLPixMap(), true);
    expanded->Allocate(width, height, baseType, HLPixMap::kFormat8, 0, -1);
    const int64_t lookupSize = lookup.GetCount();
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = map->GetRowData(y);
        std::memcpy(indices.data(), source, size_t(width));
        map->Unlock();
        uint8_t* out = expanded->GetRowDataWrite(y);
        for (int32_t x = 0; x < width; ++x) {
            const int64_t at = int64_t(indices[size_t(x)]) * m;
            if (at + m > lookupSize) {
                expanded->Unlock();
                HLRaise(IndexError, nullptr, kTools, 2680);
            }
            std::memcpy(out + int64_t(x) * m, &lookup[int32_t(at)], size_t(m));
        }
        expanded->Unlock();
    }
    expanded->AddRef();
    return expanded.GetPtr();
}

// ---- Writing ---------------------------------------------------------------------------------------

namespace PDFImagesLocal {

// The rows of the pixel map in a new temporary file, read back through a stream that deletes
// the file when it goes (one reference for the caller). 16-bit rows go most significant byte
// first.
HLStream* RowsThroughTempFile(HLPixMap* pixMap, const PDFObj& image, int64_t total, bool wide)
{
    // PDF error 9 for a direct stream: nothing is written then.
    const int32_t number = image.GetRefObjNum();
    HLString name;
    name.Format("image%d", number);
    const HLFileSpec spec = HLFileSpec::MakeTempFileSpec(name, 0, true, true);
    // Owns the file from now on: any error below deletes it with the stream.
    HLObjectPtr<HLTempFile> reader(new HLTempFile(spec, 1, total), true);
    HLObjectPtr<HLFile> writer(new HLFile(spec, 2), true);
    const int64_t rowBytes = pixMap->GetRowBytes();
    std::vector<uint8_t> swapped(wide ? size_t(rowBytes) : 0);
    for (int32_t y = 0, h = pixMap->GetHeight(); y < h; ++y) {
        const uint8_t* row = pixMap->GetRowData(y);
        try {
            if (wide) {
                std::memcpy(swapped.data(), row, size_t(rowBytes));
                ToBigEndian16(swapped.data(), uint64_t(rowBytes / 2));
                row = swapped.data();
            }
            for (int64_t done = 0; done < rowBytes;) {
                const int64_t n = std::min<int64_t>(rowBytes - done, int64_t(1) << 30);
                writer->Write(row + done, uint32_t(n), nullptr);
                done += n;
            }
        } catch (...) {
            pixMap->Unlock();
            throw;
        }
        pixMap->Unlock();
    }
    writer->Close();
    reader->AddRef();
    return reader.GetPtr();
}

}  // namespace PDFImagesLocal

PDFObj PDFImageFromPixMap(HLPixMap* pixMap, PDFDoc* doc, const PDFObj& image, const PDFObj& colorSpace,
                          const PDFObj& filter, int32_t quality, int64_t memoryLimit)
{
    using namespace PDFImagesLocal;
    if (!doc)
        HLRaise(PtrInvalid, nullptr, kTools, 2719);
    if (!pixMap)
        HLRaise(ArgErr, nullptr, kTools, 2720);
    const int32_t width = pixMap->GetWidth();
    const int32_t height = pixMap->GetHeight();
    const int32_t sampleBytes = HLPixMapBytesPerSample(pixMap->GetFormat());
    const int32_t channels = pixMap->GetChannels();
    const HLColorType type = pixMap->GetColorType();

    PDFObj target = image;
    if (target.Resolve().IsNull()) {
        PDFObj dict;
        doc->NewDict(dict, false, 5);
        dict.Set(Atom(kPDFName_Type), PDFObj::MakeName(Atom(kPDFName_XObject), true));
        dict.Set(Atom(kPDFName_Subtype), PDFObj::MakeName(Atom(kPDFName_Image), true));
        HLObjectPtr<HLBuffer> empty(new HLBuffer(), true);
        doc->NewStream(target, true, empty.GetPtr(), false, 0, false, dict, false, PDFObj(), -1, false);
    }

    const int64_t total = int64_t(sampleBytes) * channels * height * width;
    const bool wide = sampleBytes == 2;
    HLStream* data = nullptr;
    // A memory stream holds at most 4 GiB - 1 bytes; larger data always go through a file.
    if ((memoryLimit == -1 || memoryLimit >= total) && total <= int64_t(std::numeric_limits<uint32_t>::max())) {
        const uint8_t* pixels = pixMap->LockRead(0, uint64_t(total));
        HLBuffer* buffer = nullptr;
        try {
            buffer = new HLBuffer(pixels, uint32_t(total));
        } catch (...) {
            pixMap->Unlock();
            throw;
        }
        pixMap->Unlock();
        if (wide)
            ToBigEndian16(buffer->GetData(), uint64_t(total / 2));
        data = buffer;
    } else {
        data = RowsThroughTempFile(pixMap, target, total, wide);
    }
    target.SetStreamData(data, true, false);

    if (!colorSpace.IsNull()) {
        target.Set(Atom(kPDFName_ColorSpace), colorSpace);
    } else {
        const PDFObj existing = target.Get(Atom(kPDFName_ColorSpace));
        if (PDFGetColorSpaceColorType(existing, 0) != type)
            target.Set(Atom(kPDFName_ColorSpace), PDFMakeDeviceColorSpace(type));
    }
    target.Set(Atom(kPDFName_Width), PDFObj(width));
    target.Set(Atom(kPDFName_Height), PDFObj(height));
    target.Set(Atom(kPDFName_BitsPerComponent), PDFObj(8 * sampleBytes));
    target.Set(Atom(kPDFName_Filter), filter);
    target.RemoveKey(Atom(kPDFName_Decode));
    target.RemoveKey(Atom(kPDFName_DecodeParms));
    target.Set(Atom(kPDFName_Length), PDFObj(-1));
    if (PDFUsesFilter(filter, Atom(kPDFName_DCTDecode)))
        target.Set(Atom(kPDFName__HL_DCTQUALITY), PDFObj(quality));
    return target;
}
