#include "HLPixMap/HLPixMapTiff.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLFilter.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLDebug.h"

namespace HLPixMapTiffLocal {

constexpr uint16_t kWidth = 256;
constexpr uint16_t kHeight = 257;
constexpr uint16_t kBitsPerSample = 258;
constexpr uint16_t kCompression = 259;
constexpr uint16_t kPhotometric = 262;
constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kSamplesPerPixel = 277;
constexpr uint16_t kRowsPerStrip = 278;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kXResolution = 282;
constexpr uint16_t kYResolution = 283;
constexpr uint16_t kPlanarConfig = 284;
constexpr uint16_t kResolutionUnit = 296;
constexpr uint16_t kPredictor = 317;
constexpr uint16_t kTileWidth = 322;
constexpr uint16_t kInkSet = 332;
constexpr uint16_t kNumberOfInks = 334;
constexpr uint16_t kICCProfile = 34675;

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kUndefined = 7;

// Strips of about this many bytes.
constexpr int64_t kStripTarget = 64 * 1024;

uint32_t TypeSize(uint16_t type)
{
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7: return 1;
    case 3:
    case 8: return 2;
    case 4:
    case 9:
    case 11: return 4;
    case 5:
    case 10:
    case 12: return 8;
    default: return 0;
    }
}

[[noreturn]] void Fail(const char* what, int32_t line)
{
    HLRaise(FormatErr, what, HLPixMapTiff::kSource, line);
}

// One directory entry with where its values lie.
struct Entry
{
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t offset = 0;  // of the values in the file
};

class Reader
{
public:
    Reader(HLStream* stream, int64_t length) : stream_(stream), length_(length) {}

    void ReadHeader()
    {
        if (length_ < 8)
            Fail("file too short for a TIFF header", 60);
        uint8_t order[2];
        HLStreamReadBytes(stream_, 2, order, true);
        if (order[0] == 'I' && order[1] == 'I')
            order_ = kHLLittleEndian;
        else if (order[0] == 'M' && order[1] == 'M')
            order_ = kHLBigEndian;
        else
            Fail("not a TIFF file", 61);
        if (HLStreamReadShort(stream_, true, order_) != 42)
            Fail("not a classic TIFF file", 62);
        uint32_t ifd = HLStreamReadLong(stream_, true, order_);
        if (ifd < 8 || int64_t(ifd) > length_ - 2)
            Fail("image file directory outside the file", 63);
        stream_->Seek(ifd, kHLSeekStart);
        uint16_t count = HLStreamReadShort(stream_, true, order_);
        if (uint64_t(count) > uint64_t(length_ - ifd - 2) / 12)
            Fail("image file directory beyond the end of the file", 64);
        entries_.resize(count);
        for (uint16_t i = 0; i < count; ++i) {
            Entry& e = entries_[i];
            e.tag = HLStreamReadShort(stream_, true, order_);
            e.type = HLStreamReadShort(stream_, true, order_);
            e.count = HLStreamReadLong(stream_, true, order_);
            uint64_t here = uint64_t(stream_->Tell());
            uint32_t size = TypeSize(e.type);
            if (size != 0 && e.count <= 4 / size) {
                e.offset = here;
            } else {
                e.offset = HLStreamReadLong(stream_, true, order_);
                // Divided, so that a huge count cannot overflow.
                if (size == 0 || e.offset > uint64_t(length_) || e.count > (uint64_t(length_) - e.offset) / size)
                    Fail("tag values beyond the end of the file", 65);
            }
            stream_->Seek(int64_t(here + 4), kHLSeekStart);
        }
    }

    const Entry* Find(uint16_t tag) const
    {
        for (const Entry& e : entries_)
            if (e.tag == tag)
                return &e;
        return nullptr;
    }

    // The integer values of a SHORT or LONG tag; count must be the expected count.
    std::vector<uint32_t> Integers(const Entry& e, uint32_t expected, int32_t line)
    {
        if (e.type != kShort && e.type != kLong)
            Fail("integer tag of another type", line);
        if (e.count != expected)
            Fail("tag with an unexpected count", line);
        std::vector<uint32_t> values(e.count);
        stream_->Seek(int64_t(e.offset), kHLSeekStart);
        for (uint32_t& v : values)
            v = e.type == kShort ? HLStreamReadShort(stream_, true, order_) : HLStreamReadLong(stream_, true, order_);
        return values;
    }

    uint32_t Integer(uint16_t tag, uint32_t fallback, int32_t line)
    {
        const Entry* e = Find(tag);
        if (!e)
            return fallback;
        if (e->count < 1)
            Fail("tag without a value", line);
        Entry first = *e;
        first.count = 1;
        return Integers(first, 1, line)[0];
    }

    double Rational(uint16_t tag, double fallback)
    {
        const Entry* e = Find(tag);
        if (!e || e->type != kRational || e->count < 1)
            return fallback;
        stream_->Seek(int64_t(e->offset), kHLSeekStart);
        uint32_t n = HLStreamReadLong(stream_, true, order_);
        uint32_t d = HLStreamReadLong(stream_, true, order_);
        return d == 0 ? fallback : double(n) / double(d);
    }

    void Bytes(uint64_t offset, uint32_t count, uint8_t* out)
    {
        stream_->Seek(int64_t(offset), kHLSeekStart);
        HLStreamReadBytes(stream_, count, out, true);
    }

    int32_t Order() const { return order_; }
    int64_t Length() const { return length_; }

private:
    HLStream* stream_;
    int64_t length_;
    int32_t order_ = kHLLittleEndian;
    std::vector<Entry> entries_;
};

// Decodes PackBits into exactly out.size() bytes; a strip that decodes short is a format error,
// extra codes after the full strip are ignored.
void UnpackBits(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    size_t at = 0;
    size_t written = 0;
    const size_t total = out.size();
    while (written < total) {
        if (at >= in.size())
            Fail("PackBits strip shorter than its rows", 120);
        uint8_t code = in[at++];
        if (code == 128)
            continue;
        if (code < 128) {
            size_t n = code + 1u;
            if (n > in.size() - at || n > total - written)
                Fail("PackBits run beyond its strip", 121);
            std::memcpy(out.data() + written, in.data() + at, n);
            at += n;
            written += n;
        } else {
            size_t n = 257u - code;
            if (at >= in.size() || n > total - written)
                Fail("PackBits run beyond its strip", 122);
            std::memset(out.data() + written, in[at++], n);
            written += n;
        }
    }
}

void PackBits(const uint8_t* in, size_t n, std::vector<uint8_t>& out)
{
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(257 - run));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        size_t start = i;
        size_t literal = 0;
        while (i < n && literal < 128 && !(i + 1 < n && in[i + 1] == in[i])) {
            ++i;
            ++literal;
        }
        if (literal == 0) {
            ++i;
            literal = 1;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        out.insert(out.end(), in + start, in + start + literal);
    }
}

// Inflates into exactly out.size() bytes; the output never grows beyond it.
void Inflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        HLRaise(MemFullErr, "no memory for the Deflate decoder", HLPixMapTiff::kSource, 140);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = inflate(&z, Z_FINISH);
    size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || produced != out.size())
        Fail("Deflate strip damaged or shorter than its rows", 141);
}

void Deflate(const uint8_t* in, size_t n, std::vector<uint8_t>& out)
{
    uLongf size = compressBound(uLong(n));
    out.resize(size);
    if (compress2(out.data(), &size, in, uLong(n), Z_DEFAULT_COMPRESSION) != Z_OK)
        HLRaise(MemFullErr, "Deflate coding failed", HLPixMapTiff::kSource, 150);
    out.resize(size);
}

// Between the file's 16-bit sample order and the machine's.
void SwapSamples(uint8_t* bytes, size_t count, int32_t fileOrder)
{
    const int32_t native = std::endian::native == std::endian::little ? kHLLittleEndian : kHLBigEndian;
    if (fileOrder == native)
        return;
    for (size_t i = 0; i + 1 < count; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

HLColorType ColorTypeOf(uint32_t photometric, uint32_t samples, uint32_t inkSet)
{
    using namespace HLColorTypes;
    if ((photometric == 0 || photometric == 1) && samples == 1)
        return kGray;
    if (photometric == 2 && samples == 3)
        return kRGB;
    if (photometric == 5 && samples == 4 && inkSet != 2)
        return kCMYK;
    if (photometric == 5 && samples >= 2)
        return HLColorTypeForInks(int32_t(samples));
    HLRaise(UndefProc, "TIFF colour form other than grey, RGB or separated", HLPixMapTiff::kSource, 170);
}

// A rational of the resolution in dots per inch, exact for whole numbers.
void WriteRational(std::vector<uint8_t>& out, double value)
{
    uint32_t denominator = value == double(uint32_t(value)) ? 1 : 1000;
    uint32_t numerator = uint32_t(std::max(0.0, value) * denominator + 0.5);
    for (uint32_t v : {numerator, denominator})
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace HLPixMapTiffLocal

void* HLPixMapTiff::CreatePixMapTiff(intptr_t)
{
    return new (std::nothrow) HLPixMapTiff;
}

int32_t HLRegisterPixMapTiff(void (*registerFunction)(void* (*)(intptr_t), void (*)(void*), const char*, const char*))
{
    if (!registerFunction)
        return 0;
    registerFunction(HLPixMapTiff::CreatePixMapTiff, nullptr, "PixMapTiff", "HLPixMap");
    return 1;
}

int32_t HLTiffPhotometricForColorType(HLColorType type)
{
    using namespace HLColorTypes;
    if (type == kGray)
        return 0;
    if (type == kRGB)
        return 2;
    if (type == kCMYK || HLIsMultiColorType(type))
        return 5;
    HLRaise(UndefProc, "colour type without a TIFF form", HLPixMapTiff::kSource, 200);
}

void HLPixMapTiff::Read(const HLFileSpec& spec, HLProgress* progress)
{
    using namespace HLPixMapTiffLocal;
    HLDebugTimerStack timer("TIFF READ", 8);
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    Reader reader(file.GetPtr(), file->Length());
    reader.ReadHeader();

    const uint32_t width = reader.Integer(kWidth, 0, 210);
    const uint32_t height = reader.Integer(kHeight, 0, 211);
    if (width < 1 || height < 1 || width > uint32_t(kMaxSize) || height > uint32_t(kMaxSize))
        Fail("image size missing or too large", 212);
    const uint32_t samples = reader.Integer(kSamplesPerPixel, 1, 213);
    if (samples < 1 || samples > uint32_t(kMaxSamples))
        Fail("sample count outside 1 to 16", 214);
    const Entry* bitsEntry = reader.Find(kBitsPerSample);
    uint32_t bits = 1;
    if (bitsEntry) {
        std::vector<uint32_t> all = reader.Integers(*bitsEntry, bitsEntry->count == 1 ? 1 : samples, 215);
        bits = all[0];
        for (uint32_t b : all)
            if (b != bits)
                HLRaise(UndefProc, "samples of different depths", kSource, 216);
    }
    if (bits != 8 && bits != 16)
        HLRaise(UndefProc, "sample depth other than 8 or 16 bits", kSource, 217);
    const uint32_t compression = reader.Integer(kCompression, kNone, 218);
    if (compression != kNone && compression != kPackBits && compression != kDeflate && compression != kOldDeflate)
        HLRaise(UndefProc, "unsupported TIFF compression", kSource, 219);
    if (reader.Integer(kPlanarConfig, 1, 220) != 1)
        HLRaise(UndefProc, "planar TIFF samples", kSource, 220);
    if (reader.Integer(kPredictor, 1, 221) != 1)
        HLRaise(UndefProc, "TIFF predictor", kSource, 221);
    if (reader.Find(kTileWidth))
        HLRaise(UndefProc, "tiled TIFF image", kSource, 222);
    const Entry* photometricEntry = reader.Find(kPhotometric);
    if (!photometricEntry)
        Fail("photometric interpretation missing", 223);
    const uint32_t photometric = reader.Integer(kPhotometric, 0, 223);
    const HLColorType type = ColorTypeOf(photometric, samples, reader.Integer(kInkSet, 1, 224));

    uint32_t rowsPerStrip = std::min(reader.Integer(kRowsPerStrip, height, 225), height);
    if (rowsPerStrip == 0)
        Fail("zero rows per strip", 226);
    const uint32_t strips = (height - 1) / rowsPerStrip + 1;
    const Entry* offsetsEntry = reader.Find(kStripOffsets);
    const Entry* countsEntry = reader.Find(kStripByteCounts);
    if (!offsetsEntry || !countsEntry)
        Fail("strip offsets or byte counts missing", 227);
    std::vector<uint32_t> offsets = reader.Integers(*offsetsEntry, strips, 228);
    std::vector<uint32_t> counts = reader.Integers(*countsEntry, strips, 229);
    uint64_t encoded = 0;
    for (uint32_t s = 0; s < strips; ++s) {
        if (offsets[s] > uint64_t(reader.Length()) || counts[s] > uint64_t(reader.Length()) - offsets[s])
            Fail("strip beyond the end of the file", 230);
        encoded += counts[s];
    }
    const uint64_t sampleBytes = bits / 8;
    const uint64_t rowBytes = uint64_t(width) * samples * sampleBytes;
    const uint64_t imageBytes = rowBytes * height;
    // Nothing is allocated for pixels the strips cannot hold.
    if (compression == kNone ? imageBytes > encoded
                             : int64_t(imageBytes) > HLDecodeLimit::ForEncodedSize(int64_t(encoded)))
        Fail("image larger than its strips can hold", 231);

    HLObjectPtr<HLICCProfile> profile;
    if (const Entry* iccEntry = reader.Find(kICCProfile); iccEntry && iccEntry->count >= 128) {
        std::vector<uint8_t> bytes(iccEntry->count);
        reader.Bytes(iccEntry->offset, iccEntry->count, bytes.data());
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(bytes.data(), uint32_t(bytes.size())), true);
        profile = HLObjectPtr<HLICCProfile>(new HLICCProfile(), true);
        profile->Read(buffer.GetPtr(), 2);
    }

    Clear();
    Allocate(int32_t(width), int32_t(height), type, bits == 8 ? kFormat8 : kFormat16, 0, -1);
    std::vector<uint8_t> packed;
    std::vector<uint8_t> strip;
    for (uint32_t s = 0; s < strips; ++s) {
        const uint32_t firstRow = s * rowsPerStrip;
        const uint32_t rows = std::min(rowsPerStrip, height - firstRow);
        strip.resize(size_t(rows * rowBytes));
        if (compression == kNone) {
            reader.Bytes(offsets[s], uint32_t(strip.size()), strip.data());
            if (counts[s] < strip.size())
                Fail("uncompressed strip shorter than its rows", 240);
        } else {
            packed.resize(counts[s]);
            reader.Bytes(offsets[s], counts[s], packed.data());
            if (compression == kPackBits)
                UnpackBits(packed, strip);
            else
                Inflate(packed, strip);
        }
        if (bits == 16)
            SwapSamples(strip.data(), strip.size(), reader.Order());
        if (photometric == 1)
            for (uint8_t& b : strip)
                b = static_cast<uint8_t>(~b);
        uint8_t* target = LockWrite(GetRowOffset(int32_t(firstRow)), strip.size());
        std::memcpy(target, strip.data(), strip.size());
        Unlock();
        if (progress)
            progress->SetProgress(double(s + 1) / strips);
    }

    double x = reader.Rational(kXResolution, 72.0);
    double y = reader.Rational(kYResolution, x);
    if (reader.Integer(kResolutionUnit, 2, 250) == 3) {
        x *= 2.54;
        y *= 2.54;
    }
    SetResolutionX(x);
    SetResolutionY(y);
    if (profile.GetPtr() && AcceptsProfile(profile.GetPtr()))
        SetProfile(profile.GetPtr(), false);
}

void HLPixMapTiff::Write(const HLFileSpec& spec, HLProgress* progress)
{
    using namespace HLPixMapTiffLocal;
    HLDebugTimerStack timer("TIFF WRITE", 8);
    const int32_t photometric = HLTiffPhotometricForColorType(GetColorType());
    if (GetFormat() != kFormat8 && GetFormat() != kFormat16)
        HLRaise(UndefProc, "TIFF images hold 8- or 16-bit samples", kSource, 300);
    if (GetWidth() < 1 || GetHeight() < 1)
        HLRaise(ArgErr, "empty pixel map", kSource, 301);
    const uint16_t compression = GetCompression() == 1 ? kPackBits : GetCompression() == 2 ? kDeflate : kNone;
    const int32_t samples = GetChannels();
    const int64_t rowBytes = GetRowBytes();
    const int32_t rowsPerStrip = int32_t(std::clamp<int64_t>(kStripTarget / rowBytes, 1, GetHeight()));
    const int32_t strips = (GetHeight() - 1) / rowsPerStrip + 1;

    std::vector<uint8_t> profileBytes;
    if (HLICCProfile* profile = GetProfile(false)) {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer, true);
        profile->Write(buffer.GetPtr(), 0, true, true);
        uint32_t size = 0;
        uint8_t* bytes = buffer->GetData(&size);
        profileBytes.assign(bytes, bytes + size);
    }

    HLObjectPtr<HLFile> file(new HLFile(spec, 2), true);
    HLStream* stream = file.GetPtr();
    const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
    stream->Write(header, 8, nullptr);

    // The strips first, then the directory with its out-of-line values.
    std::vector<uint32_t> offsets(strips);
    std::vector<uint32_t> counts(strips);
    std::vector<uint8_t> strip;
    std::vector<uint8_t> coded;
    uint64_t at = 8;
    for (int32_t s = 0; s < strips; ++s) {
        const int32_t firstRow = s * rowsPerStrip;
        const int32_t rows = std::min(rowsPerStrip, GetHeight() - firstRow);
        strip.resize(size_t(rows * rowBytes));
        std::memcpy(strip.data(), LockRead(GetRowOffset(firstRow), strip.size()), strip.size());
        Unlock();
        if (GetSampleBytes() == 2)
            SwapSamples(strip.data(), strip.size(), kHLLittleEndian);
        const std::vector<uint8_t>* out = &strip;
        if (compression == kPackBits) {
            coded.clear();
            for (int32_t r = 0; r < rows; ++r)
                PackBits(strip.data() + r * rowBytes, size_t(rowBytes), coded);
            out = &coded;
        } else if (compression == kDeflate) {
            Deflate(strip.data(), strip.size(), coded);
            out = &coded;
        }
        if (at + out->size() > 0xFFFFFFF0u)
            HLRaise(ArgErr, "image too large for a classic TIFF file", kSource, 310);
        offsets[s] = uint32_t(at);
        counts[s] = uint32_t(out->size());
        stream->Write(out->data(), uint32_t(out->size()), nullptr);
        at += out->size();
        if (progress)
            progress->SetProgress(double(s + 1) / strips);
    }
    if (at & 1) {
        HLStreamWriteByte(stream, 0);
        ++at;
    }

    struct Field
    {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> values;
    };
    auto shorts = [](uint16_t tag, const std::vector<uint32_t>& v) {
        Field f{tag, kShort, uint32_t(v.size()), {}};
        for (uint32_t x : v) {
            f.values.push_back(uint8_t(x));
            f.values.push_back(uint8_t(x >> 8));
        }
        return f;
    };
    auto longs = [](uint16_t tag, const std::vector<uint32_t>& v) {
        Field f{tag, kLong, uint32_t(v.size()), {}};
        for (uint32_t x : v)
            for (int i = 0; i < 4; ++i)
                f.values.push_back(uint8_t(x >> (8 * i)));
        return f;
    };
    auto rational = [](uint16_t tag, double value) {
        Field f{tag, kRational, 1, {}};
        WriteRational(f.values, value);
        return f;
    };
    std::vector<Field> fields;
    fields.push_back(longs(kWidth, {uint32_t(GetWidth())}));
    fields.push_back(longs(kHeight, {uint32_t(GetHeight())}));
    fields.push_back(shorts(kBitsPerSample, std::vector<uint32_t>(size_t(samples), uint32_t(8 * GetSampleBytes()))));
    fields.push_back(shorts(kCompression, {compression}));
    fields.push_back(shorts(kPhotometric, {uint32_t(photometric)}));
    fields.push_back(longs(kStripOffsets, offsets));
    fields.push_back(shorts(kSamplesPerPixel, {uint32_t(samples)}));
    fields.push_back(longs(kRowsPerStrip, {uint32_t(rowsPerStrip)}));
    fields.push_back(longs(kStripByteCounts, counts));
    fields.push_back(rational(kXResolution, GetResolutionX()));
    fields.push_back(rational(kYResolution, GetResolutionY()));
    fields.push_back(shorts(kPlanarConfig, {1}));
    fields.push_back(shorts(kResolutionUnit, {2}));
    if (photometric == 5) {
        fields.push_back(shorts(kInkSet, {GetColorType() == HLColorTypes::kCMYK ? 1u : 2u}));
        fields.push_back(shorts(kNumberOfInks, {uint32_t(samples)}));
    }
    if (!profileBytes.empty())
        fields.push_back(Field{kICCProfile, kUndefined, uint32_t(profileBytes.size()), profileBytes});

    const uint64_t directory = at;
    uint64_t extra = directory + 2 + 12 * fields.size() + 4;
    if (extra + profileBytes.size() + 64 * fields.size() + 8 * size_t(strips) > 0xFFFFFFF0u)
        HLRaise(ArgErr, "image too large for a classic TIFF file", kSource, 311);
    std::vector<uint8_t> tail;
    HLStreamWriteShort(stream, uint16_t(fields.size()), kHLLittleEndian);
    for (const Field& f : fields) {
        HLStreamWriteShort(stream, f.tag, kHLLittleEndian);
        HLStreamWriteShort(stream, f.type, kHLLittleEndian);
        HLStreamWriteLong(stream, f.count, kHLLittleEndian);
        if (f.values.size() <= 4) {
            uint8_t inline4[4] = {};
            std::copy(f.values.begin(), f.values.end(), inline4);
            stream->Write(inline4, 4, nullptr);
        } else {
            HLStreamWriteLong(stream, uint32_t(extra + tail.size()), kHLLittleEndian);
            tail.insert(tail.end(), f.values.begin(), f.values.end());
            if (tail.size() & 1)
                tail.push_back(0);
        }
    }
    HLStreamWriteLong(stream, 0, kHLLittleEndian);
    stream->Write(tail.data(), uint32_t(tail.size()), nullptr);
    // The directory's offset goes into the header last.
    stream->Seek(4, kHLSeekStart);
    HLStreamWriteLong(stream, uint32_t(directory), kHLLittleEndian);
}
