/*
 * Reads and writes Photoshop documents as pixel maps, turning the file's separate channel planes
 * into interleaved pixel rows and back. A read runs BeginRead, which checks the header and leaves
 * stream_ open, then ReadImage or strips through ReadRows, then EndRead. A write runs BeginWrite,
 * which opens a replacement file and writes all up to the pixel data, then one of the whole-image
 * writers or strips through WriteRows and EndWrite; the file is committed last, and a failure
 * abandons it. Samples pass through rowBuffer_, one row of one channel at a time, in the file's
 * byte order and polarity.
 */
#include "HLPixMap/HLPixMapPSD.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLEncodingFilters.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLProgress.h"
#include "HLTools/HLDebug.h"

namespace HLPixMapPSDLocal {

constexpr uint32_t kSignature = 0x38425053;  // "8BPS"
constexpr int32_t kCopyChunk = 1024;
// The image-resource block that holds an embedded ICC profile.
constexpr int32_t kPSDProfileBlock = 1039;

// The fewest packed bytes a row of width samples can take: a run codes at most 128 samples in
// two bytes.
uint64_t MinimumPackedRow(int32_t width)
{
    // Rounds up to whole runs: 128 samples give 2 bytes, 129 give 4.
    return 2 * ((uint64_t(width) + 127) / 128);
}

// Decodes one PackBits row into exactly width bytes; a row that decodes shorter or longer, or
// whose last run is cut short, is a format error. The code 128 is a no-op.
void UnpackRow(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t width)
{
    uint32_t at = 0;
    uint32_t written = 0;
    while (at < inSize) {
        uint8_t code = in[at++];
        if (code == 128)
            continue;
        // A code below 128 announces code + 1 literal bytes: code 2 copies the next three.
        if (code < 128) {
            uint32_t n = code + 1u;
            // Both limits are written as differences because at never passes inSize and written
            // never passes width; a sum could wrap round and let a bad length through.
            if (n > inSize - at || n > width - written)
                HLRaise(FormatErr, "packed row longer than its image row or cut short", HLPixMapPSD::kSource, 470);
            std::memcpy(out + written, in + at, n);
            at += n;
            written += n;
        } else {
            // A code above 128 repeats the next byte 257 - code times: 254 gives 3 copies, 129
            // gives the longest run, 128.
            uint32_t n = 257u - code;
            if (at >= inSize || n > width - written)
                HLRaise(FormatErr, "packed row longer than its image row or cut short", HLPixMapPSD::kSource, 471);
            std::memset(out + written, in[at++], n);
            written += n;
        }
    }
    // The checks in the loop stop a row that is too long; this one catches input that ends before
    // the row is full.
    if (written != width)
        HLRaise(FormatErr, "packed row shorter than its image row", HLPixMapPSD::kSource, 473);
}

// Inverting each byte equals 255 - v for 8-bit samples and 65535 - v for 16-bit ones in either
// byte order, so it may come before or after SwapSamples.
void Complement(uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// Between the file's big-endian samples and the machine's order.
void SwapSamples(uint8_t* bytes, size_t samples)
{
    // On a big-endian machine the body drops out at compile time and the samples stay as they are.
    if constexpr (std::endian::native == std::endian::little) {
        for (size_t i = 0; i < samples; ++i)
            std::swap(bytes[2 * i], bytes[2 * i + 1]);
    }
}

// Copies count samples of sampleBytes bytes from a source with one stride to a destination with
// another (both in samples).
void CopyStrided(uint8_t* to, size_t toStride, const uint8_t* from, size_t fromStride, size_t count,
                 int32_t sampleBytes)
{
    if (sampleBytes == 1) {
        for (size_t i = 0; i < count; ++i)
            to[i * toStride] = from[i * fromStride];
    } else {
        // Every size other than 1 is copied as two bytes, without regard to byte order. With a
        // destination stride of 3, sample 2 lands at byte 12.
        for (size_t i = 0; i < count; ++i) {
            to[2 * i * toStride] = from[2 * i * fromStride];
            to[2 * i * toStride + 1] = from[2 * i * fromStride + 1];
        }
    }
}

// Version 2 documents store this length in eight bytes, version 1 in four; reading the wrong width
// would shift all that follows.
uint64_t ReadLength(HLStream* stream, int32_t version)
{
    return version == 2 ? HLStreamReadLongLong(stream, true, kHLBigEndian) : HLStreamReadLong(stream, true, kHLBigEndian);
}

void WriteLength(HLStream* stream, int32_t version, uint64_t length)
{
    // The version 1 branch keeps just the low 32 bits, so the caller has to refuse longer sections
    // first, as WriteHeader does.
    if (version == 2)
        HLStreamWriteLongLong(stream, length, kHLBigEndian);
    else
        HLStreamWriteLong(stream, static_cast<uint32_t>(length), kHLBigEndian);
}

// A section length from the file must fit in what remains of it.
void CheckSection(uint64_t length, int64_t remaining, const char* what, int32_t line)
{
    // The negative case is tested before the cast, which would turn -1 into a huge limit that any
    // length passes.
    if (remaining < 0 || length > uint64_t(remaining))
        HLRaise(FormatErr, what, HLPixMapPSD::kSource, line);
}

// Turns a count of finished rows into a fraction: 150 of 300 reports 0.5. Without a progress
// object Report does nothing, so the loops need no test of their own.
struct ProgressSteps
{
    HLProgress* progress;
    double total;
    void Report(double done) const
    {
        if (progress)
            progress->SetProgress(done / total);
    }
};

}  // namespace HLPixMapPSDLocal

// ---- construction ----

HLPixMapPSD::HLPixMapPSD()
{
    // A new map is set to packed data, so an 8-bit image is written packed unless the compression
    // is changed; BeginRead replaces the value with the document's own.
    SetCompression(1);
}

// Strips that were begun but not ended may still hold temporary files and the stream. replacement_
// is a member and is destroyed after this body, when stream_ has already let go of its file.
HLPixMapPSD::~HLPixMapPSD()
{
    Clear();
    ReleaseChannelFiles();
    SetStream(nullptr);
}

void* HLPixMapPSD::CreatePixMapPSD(intptr_t)
{
    // Failed allocation comes back as null instead of an exception.
    return new (std::nothrow) HLPixMapPSD;
}

// Returns 1 once the factory is handed over, 0 when there is no function to hand it to.
int32_t HLRegisterPixMapPSD(void (*registerFunction)(void* (*)(intptr_t), void (*)(void*), const char*, const char*))
{
    if (!registerFunction)
        return 0;
    registerFunction(HLPixMapPSD::CreatePixMapPSD, nullptr, "PixMapPSD", "HLPixMap");
    return 1;
}

void HLPixMapPSD::SetStream(HLStream* stream)
{
    // The new reference is taken before the old one is dropped; setting the same stream again
    // could otherwise destroy it in between.
    if (stream)
        stream->AddRef();
    if (stream_)
        stream_->Release();
    stream_ = stream;
}

// The pointer is handed out without a reference of its own, so it is good only while the stream
// stays held. The line number just labels the error.
HLStream* HLPixMapPSD::RequireStream(int32_t line) const
{
    if (!stream_)
        HLRaise(PtrInvalid, "no open document", kSource, line);
    return stream_;
}

// ---- modes and sample meaning ----

int32_t HLPSDModeForColorType(HLColorType type)
{
    using namespace HLColorTypes;
    // CMY has no mode of its own here and shares mode 7 with the multi-colour types.
    switch (type) {
    case kGray: return 1;
    case kRGB: return 3;
    case kCMYK: return 4;
    case kLab: return 9;
    case kCMY: return 7;
    default: break;
    }
    // BeginWrite may turn this 7 back into 3 or 4 when the map came from such a document.
    if (HLIsMultiColorType(type))
        return 7;
    HLRaise(UndefProc, "colour type without a document mode", HLPixMapPSD::kSource, 128);
}

// Tells whether the file holds a channel as the complement of the engine's value. StoreChannelRow
// and LoadChannelRow both ask here, so that reading and writing stay inverse to each other.
bool HLPixMapPSD::IsChannelInverted(int32_t channel) const
{
    using namespace HLColorTypes;
    HLColorType type = GetColorType();
    if (type == kCMY || type == kCMYK || type == kGray)
        return true;
    // With "RGBX" set, channels 0 to 2 are plain red, green and blue and the extra ones from 3 on
    // are inverted; without it all channels of the type are inverted.
    if (HLIsMultiColorType(type))
        return channel > 2 || !GetInfo()->GetBool("RGBX", false);
    return false;
}

// Spreads rowBuffer_ over one channel of an interleaved pixel row and leaves the other channels
// alone. ReadChannelRow must have filled the buffer for the same channel just before.
void HLPixMapPSD::StoreChannelRow(uint8_t* pixels, int32_t channel) const
{
    int32_t sampleBytes = GetSampleBytes();
    int32_t channels = GetChannels();
    HLPixMapPSDLocal::CopyStrided(pixels + size_t(channel) * sampleBytes, size_t(channels), rowBuffer_.data(), 1,
                                  size_t(GetWidth()), sampleBytes);
    // The row buffer is left as it came from the file; the pixel row is turned into the
    // engine's meaning in place.
    uint8_t* first = pixels + size_t(channel) * sampleBytes;
    bool inverted = IsChannelInverted(channel);
    // The samples of a channel lie channels * sampleBytes apart in the pixel row, so each is
    // swapped and inverted singly. In 8-bit RGB, channel 1 occupies bytes 1, 4, 7 and so on.
    for (int32_t x = 0; x < GetWidth(); ++x) {
        uint8_t* sample = first + size_t(x) * channels * sampleBytes;
        if (sampleBytes == 2)
            HLPixMapPSDLocal::SwapSamples(sample, 1);
        if (inverted)
            HLPixMapPSDLocal::Complement(sample, size_t(sampleBytes));
    }
}

// The reverse of StoreChannelRow: gathers one channel of a pixel row into rowBuffer_ as finished
// file bytes. The pixel row is only read, so callers may unlock it as soon as this returns.
void HLPixMapPSD::LoadChannelRow(const uint8_t* pixels, int32_t channel)
{
    int32_t sampleBytes = GetSampleBytes();
    rowBuffer_.resize(size_t(GetWidth()) * sampleBytes);
    HLPixMapPSDLocal::CopyStrided(rowBuffer_.data(), 1, pixels + size_t(channel) * sampleBytes,
                                  size_t(GetChannels()), size_t(GetWidth()), sampleBytes);
    if (IsChannelInverted(channel))
        HLPixMapPSDLocal::Complement(rowBuffer_.data(), rowBuffer_.size());
    if (sampleBytes == 2)
        HLPixMapPSDLocal::SwapSamples(rowBuffer_.data(), size_t(GetWidth()));
}

// ---- reading ----

bool HLPixMapPSD::HasFileStorage() const
{
    // A map without pixel data counts as not file-backed.
    return GetData() && HLClassNameEquals(GetData()->GetClassName(), "HLPixMapDataFile");
}

// Runs the whole sequence at once; a caller that wants strips calls BeginRead and EndRead itself,
// with ReadRows in between.
void HLPixMapPSD::Read(const HLFileSpec& spec, HLProgress* progress)
{
    HLDebugTimerStack timer("PSD READ", 8);
    BeginRead(spec);
    ReadImage(progress);
    EndRead();
}

// Parses the sections in document order and checks each length against the rest of the file before
// reading, skipping or allocating by it. On success stream_ stays open and the size, type,
// compression and row table are set for ReadChannelRow.
void HLPixMapPSD::BeginRead(const HLFileSpec& spec)
{
    using namespace HLColorTypes;
    using namespace HLPixMapPSDLocal;
    // The holder closes over every error exit; the stream lives on only through the reference
    // SetStream takes at the end.
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    HLStream* stream = file.GetPtr();
    const int64_t fileLength = file->Length();
    // Evaluated anew at each use, since every read moves the position.
    auto remaining = [&] { return fileLength - stream->Tell(); };

    if (HLStreamReadLong(stream, true, kHLBigEndian) != kSignature)
        HLRaise(FormatErr, "not a Photoshop document", kSource, 752);
    // The version decides the size limit, the width of the layer length and the width of the
    // packed row counts.
    int32_t version = HLStreamReadShort(stream, true, kHLBigEndian);
    if (version != 1 && version != 2)
        HLRaise(FormatErr, "unknown Photoshop document version", kSource, 756);
    uint8_t reserved[6];
    HLStreamReadBytes(stream, 6, reserved, true);
    int32_t channels = HLStreamReadShort(stream, true, kHLBigEndian);
    // The height comes before the width in the header.
    uint32_t height = HLStreamReadLong(stream, true, kHLBigEndian);
    uint32_t width = HLStreamReadLong(stream, true, kHLBigEndian);
    int32_t depth = HLStreamReadShort(stream, true, kHLBigEndian);
    int32_t mode = HLStreamReadShort(stream, true, kHLBigEndian);
    const uint32_t maxSize = version == 2 ? kMaxSizeVersion2 : kMaxSizeVersion1;
    if (channels < 1 || channels > kMaxChannels)
        HLRaise(FormatErr, "channel count outside 1 to 56", kSource, 770);
    // The sizes are unsigned, so a value with its top bit set is refused as too large and not
    // taken for a negative one.
    if (width < 1 || width > maxSize || height < 1 || height > maxSize)
        HLRaise(FormatErr, "image size outside the version's range", kSource, 771);
    int32_t format = 0;
    if (depth == 8)
        format = kFormat8;
    else if (depth == 16)
        format = kFormat16;
    else
        HLRaise(UndefProc, "sample depth other than 8 or 16 bits", kSource, 783);
    HLColorType type = 0;
    bool rgbx = false;
    // An indexed document (mode 2) is held as gray at first, its samples being palette indices
    // until ConvertIndexed runs.
    switch (mode) {
    case 1:
    case 2: type = kGray; break;
    case 3:
        // One or two channels still give RGB, with the rest left at the allocation's fill. From
        // four on the map takes a type with that many channels, and "RGBX" records that the first
        // three are RGB.
        if (channels < 4) {
            type = kRGB;
        } else {
            type = HLNColorTypeForChannels(channels);
            rgbx = true;
        }
        break;
    case 4: type = HLColorTypeForInks(channels); break;
    case 7: type = HLNColorTypeForChannels(channels); break;
    case 9: type = kLab; break;
    default: HLRaise(UndefProc, "unsupported colour mode", kSource, 818);
    }
    if (rgbx)
        GetInfo()->SetBool("RGBX", true);
    // Kept for later: ConvertIndexed looks for mode 2, and BeginWrite restores mode 3 or 4 for
    // multi-colour types.
    documentMode_ = mode;
    version_ = static_cast<int16_t>(version);

    // Colour-mode data: the palette of an indexed document.
    uint32_t modeLength = HLStreamReadLong(stream, true, kHLBigEndian);
    CheckSection(modeLength, remaining(), "colour-mode data beyond the end of the file", 830);
    // Cleared first, so that a palette from an earlier read cannot be applied to this document.
    colorTable_.clear();
    // 768 bytes are 256 reds, then 256 greens, then 256 blues. Mode data of any other length or
    // mode is skipped.
    if (modeLength == 768 && mode == 2) {
        colorTable_.resize(768);
        HLStreamReadBytes(stream, 768, colorTable_.data(), true);
    } else {
        stream->Seek(modeLength, kHLSeekRelative);
    }

    // Image resources.
    uint32_t resourceLength = HLStreamReadLong(stream, true, kHLBigEndian);
    CheckSection(resourceLength, remaining(), "image resources beyond the end of the file", 840);
    if (resourceLength > 0) {
        HLObjectPtr<HLBuffer> section(new HLBuffer, true);
        // The section is parsed from a copy of exactly its length, so the resource parser cannot
        // run on into the layer section, and the file position ends right behind the section
        // whatever the parser consumes.
        HLCopyStream(stream, section.GetPtr(), resourceLength, kCopyChunk);
        section->Seek(0, kHLSeekStart);
        HLObjectPtr<HLPhotoShopImageResource> resources(new HLPhotoShopImageResource, true);
        resources->Read(section.GetPtr());
        SetImageResources(resources.GetPtr(), false);
        // An embedded profile is the whole profile file; one that does not parse raises its error.
        const int32_t profileBlock = resources->FindBlock(kPSDProfileBlock);
        // An empty profile block is passed over and not parsed.
        if (profileBlock >= 0 && resources->GetBlockSize(profileBlock) > 0) {
            HLObjectPtr<HLBuffer> bytes(new HLBuffer(resources->GetBlockData(profileBlock),
                                                     static_cast<uint32_t>(resources->GetBlockSize(profileBlock))),
                                        true);
            HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
            profile->Read(bytes.GetPtr(), 2);
            SetProfile(profile.GetPtr(), false);
        }
        double x = 0;
        double y = 0;
        // Without a stored resolution the map keeps the one it has.
        if (resources->GetResolution(&x, &y)) {
            SetResolutionX(x);
            SetResolutionY(y);
        }
    }

    // Layer and mask information: skipped.
    uint64_t layerLength = ReadLength(stream, version);
    // Once the length is known to fit in the file, the cast to a signed offset below cannot turn
    // negative.
    CheckSection(layerLength, remaining(), "layer section beyond the end of the file", 850);
    if (layerLength > 0)
        stream->Seek(int64_t(layerLength), kHLSeekRelative);

    // The compression and, for packed data, the row table come before the pixels are allocated,
    // so that a header the file cannot back allocates nothing.
    int32_t compression = HLStreamReadShort(stream, true, kHLBigEndian);
    const int32_t sampleBytes = HLPixMapBytesPerSample(format);
    // Counts one row per channel: 3 channels of 100 lines make 300 rows.
    const uint64_t rows = uint64_t(channels) * height;
    rowCounts_.clear();
    rowOffsets_.clear();
    largestRowCount_ = 0;
    if (compression == 0) {
        uint64_t bytes = rows * width * uint64_t(sampleBytes);
        CheckSection(bytes, remaining(), "raw image data beyond the end of the file", 860);
    } else if (compression == 1) {
        const int32_t countBytes = version == 2 ? 4 : 2;
        // Tested before the tables are resized, so a tiny file with a large claimed height cannot
        // cause a large allocation.
        CheckSection(rows * countBytes, remaining(), "row byte counts beyond the end of the file", 865);
        rowCounts_.resize(size_t(rows));
        rowOffsets_.resize(size_t(rows));
        for (uint32_t& count : rowCounts_)
            count = version == 2 ? HLStreamReadLong(stream, true, kHLBigEndian) : HLStreamReadShort(stream, true, kHLBigEndian);
        // Packed rows follow the table without gaps, so each offset is the sum of the counts
        // before it: counts 10, 12 and 8 from 1000 give 1000, 1010 and 1022.
        uint64_t offset = uint64_t(stream->Tell());
        const uint64_t end = uint64_t(fileLength);
        const uint64_t minimum = MinimumPackedRow(int32_t(width));
        for (size_t i = 0; i < rowCounts_.size(); ++i) {
            // offset never passes end, because each accepted count fits in what is left; the
            // subtraction therefore cannot wrap.
            if (rowCounts_[i] < minimum || rowCounts_[i] > end - offset)
                HLRaise(FormatErr, "packed row outside the file or too short for its width", kSource, 870);
            rowOffsets_[i] = offset;
            offset += rowCounts_[i];
            largestRowCount_ = std::max(largestRowCount_, int32_t(rowCounts_[i]));
        }
    }
    SetCompression(compression);
    // A mode 3 document with a single channel is an example: 1 is below the 3 channels of RGB, so
    // Allocate gets 0 in place of -1.
    if (compression == 0 || compression == 1) {
        // Channels the document lacks stay defined.
        Allocate(int32_t(width), int32_t(height), type, format, 0, channels < HLColorTypeChannels(type) ? 0 : -1);
    } else {
        // Nothing can be decoded; the geometry says what the document would hold.
        SetSize(int32_t(width), int32_t(height), type, format);
    }
    // For raw data this is the first sample, from which ReadChannelRow computes its positions;
    // packed rows use rowOffsets_.
    dataStart_ = uint64_t(stream->Tell());
    fileChannels_ = channels;
    SetStream(stream);
    // Only packed documents are offered for strips, as ReadRows leaves the buffer untouched for
    // the others.
    GetInfo()->SetBool("SupportsStreaming", compression == 1);
}

void HLPixMapPSD::ReadImage(HLProgress* progress)
{
    // File-backed pixels are filled one complete row after the other, with a seek per channel;
    // pixels held otherwise are filled in file order, channel by channel.
    const bool fileStorage = HasFileStorage();
    switch (GetCompression()) {
    case 0:
        if (fileStorage)
            ReadRawByRows(progress);
        else
            ReadRawPlanar(progress);
        break;
    case 1:
        if (fileStorage)
            ReadPackedByRows(progress);
        else
            ReadPackedPlanar(progress);
        break;
    case 2:
    case 3: HLRaise(UndefProc, "compressed image data of this kind is not read", kSource, 540);
    default: HLRaise(FormatErr, "unknown image-data compression", kSource, 541);
    }
    // Comes last, because the conversion reads the stored indices back from the finished map.
    ConvertIndexed();
}

// Brings one row of one channel into rowBuffer_, unpacked but still in file byte order and
// polarity. Each call seeks to an absolute position, so rows can be fetched in any order.
void HLPixMapPSD::ReadChannelRow(int32_t channel, int32_t row)
{
    HLStream* stream = RequireStream(490);
    const size_t width = size_t(GetWidth());
    const int32_t sampleBytes = GetSampleBytes();
    rowBuffer_.resize(width * sampleBytes);
    // Rows are numbered through all channels: at height 100, channel 2, row 5 is row 205.
    const size_t index = size_t(channel) * size_t(GetHeight()) + size_t(row);
    if (GetCompression() == 0) {
        // With 8-bit samples and a width of 50, row 205 starts 10250 bytes after dataStart_.
        stream->Seek(int64_t(dataStart_ + width * index * sampleBytes), kHLSeekStart);
        HLStreamReadBytes(stream, uint32_t(rowBuffer_.size()), rowBuffer_.data(), true);
        return;
    }
    if (index >= rowCounts_.size())
        HLRaise(IndexError, "packed row outside the row table", kSource, 491);
    packedBuffer_.resize(size_t(largestRowCount_));
    stream->Seek(int64_t(rowOffsets_[index]), kHLSeekStart);
    HLStreamReadBytes(stream, rowCounts_[index], packedBuffer_.data(), true);
    // UnpackRow fills exactly width bytes, which is a full row only for one-byte samples; the
    // packed readers refuse 16-bit data before they get here.
    HLPixMapPSDLocal::UnpackRow(packedBuffer_.data(), rowCounts_[index], rowBuffer_.data(), uint32_t(width));
}

void HLPixMapPSD::ReadRawPlanar(HLProgress* progress)
{
    // File order: channel after channel, each from top to bottom.
    const int32_t h = GetHeight();
    // Document channels beyond the map's type are not read, and map channels the document lacks
    // are not written.
    const int32_t channels = std::min(fileChannels_, GetChannels());
    HLPixMapPSDLocal::ProgressSteps steps{progress, double(fileChannels_) * h};
    for (int32_t k = 0; k < channels; ++k) {
        for (int32_t y = 0; y < h; ++y) {
            ReadChannelRow(k, y);
            // The first channel needs nothing of the old row; later ones must keep the samples
            // already stored beside theirs, hence the read-write access.
            uint8_t* pixels = k == 0 ? GetRowDataWrite(y) : GetRowDataReadWrite(y);
            StoreChannelRow(pixels, k);
            Unlock();
            steps.Report(double(k) * h + y + 1);
        }
    }
    // The total counts all document channels, also unread ones. A gray document with a second
    // channel ends the loop at one half, and this call brings it to 1.
    steps.Report(steps.total);
}

void HLPixMapPSD::ReadRawByRows(HLProgress* progress)
{
    const int32_t h = GetHeight();
    const int32_t channels = std::min(fileChannels_, GetChannels());
    HLPixMapPSDLocal::ProgressSteps steps{progress, double(h)};
    // The channel rows go to a copy first: the storage allows one lock at a time.
    std::vector<uint8_t> row(size_t(GetRowBytes()), 0);
    for (int32_t y = 0; y < h; ++y) {
        // Channels the document lacks are never touched here and keep the zeros that row began
        // with.
        for (int32_t k = 0; k < channels; ++k) {
            ReadChannelRow(k, y);
            StoreChannelRow(row.data(), k);
        }
        uint8_t* pixels = GetRowDataWrite(y);
        std::memcpy(pixels, row.data(), row.size());
        Unlock();
        steps.Report(y + 1);
    }
}

// Only the sample size is checked here; ReadRawPlanar serves packed data too, since ReadChannelRow
// tells the two forms apart.
void HLPixMapPSD::ReadPackedPlanar(HLProgress* progress)
{
    if (GetSampleBytes() != 1)
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 472);
    ReadRawPlanar(progress);
}

// The row-wise counterpart, with the same restriction to one-byte samples.
void HLPixMapPSD::ReadPackedByRows(HLProgress* progress)
{
    if (GetSampleBytes() != 1)
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 535);
    ReadRawByRows(progress);
}

// Fills the map's own storage through ReadRows, strip by strip, between BeginRead and EndRead.
void HLPixMapPSD::ReadAllRows(HLProgress* progress)
{
    const int32_t h = GetHeight();
    // At least one row per step, as a step of 0 would never end the loop.
    const int32_t step = std::max(1, GetRowsPerStep());
    for (int32_t r = 0; r < h; r += step) {
        // The last strip takes what is left: 10 rows in steps of 4 go as 4, 4 and 2.
        int32_t n = std::min(step, h - r);
        uint8_t* pixels = LockWrite(uint64_t(GetRowOffset(r)), uint64_t(n) * uint64_t(GetRowBytes()));
        try {
            // An error in a strip must not leave the storage locked, so the lock is given back
            // before it is passed on.
            ReadRows(pixels, r, n);
        } catch (...) {
            Unlock();
            throw;
        }
        Unlock();
        if (progress)
            progress->SetProgress(double(r + n) / h);
    }
}

// Decodes rowCount rows into a caller's buffer of rowCount times GetRowBytes() bytes, interleaved
// as in the map. Samples of channels the document lacks are left as the caller had them.
void HLPixMapPSD::ReadRows(uint8_t* buffer, int32_t firstRow, int32_t rowCount)
{
    if (GetCompression() != 1)
        return;
    if (GetSampleBytes() != 1)
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 1183);
    RequireStream(1184);
    // Compared without adding, so that large arguments cannot overflow. At height 100, ten rows
    // from 90 pass; eleven fail, as 90 is above 89.
    if (firstRow < 0 || rowCount < 0 || firstRow > GetHeight() - rowCount)
        HLRaise(IndexError, "rows outside the image", kSource, 1185);
    const int32_t channels = std::min(fileChannels_, GetChannels());
    // Channels are the outer loop because that is the file's order, so the seeks within a strip go
    // forward.
    for (int32_t k = 0; k < channels; ++k)
        for (int32_t i = 0; i < rowCount; ++i) {
            ReadChannelRow(k, firstRow + i);
            StoreChannelRow(buffer + size_t(i) * size_t(GetRowBytes()), k);
        }
}

// After this ReadChannelRow has no stream and raises PtrInvalid.
void HLPixMapPSD::EndRead()
{
    SetStream(nullptr);
}

void HLPixMapPSD::ConvertIndexed()
{
    // Leaves the map alone unless it came from an indexed document with a full palette.
    if (documentMode_ != 2 || colorTable_.size() != 768)
        return;
    // Row by row, so that neither storage is locked whole.
    const uint64_t w = uint64_t(GetWidth());
    HLObjectPtr<HLPixMapData> rgb(NewPixelData(3 * w * uint64_t(GetHeight()), -1), true);
    std::vector<uint8_t> grey(size_t(w), 0);
    for (int32_t y = 0; y < GetHeight(); ++y) {
        // The indices are copied out and the source unlocked before the new storage is locked.
        std::memcpy(grey.data(), GetRowData(y), grey.size());
        Unlock();
        uint8_t* out = rgb->LockWrite(3 * w * uint64_t(y), 3 * w);
        for (size_t x = 0; x < grey.size(); ++x) {
            // StoreChannelRow has inverted the gray samples, so this undoes it: file index 10 is
            // stored as 245, and 255 - 245 is 10 again.
            const uint8_t index = static_cast<uint8_t>(255 - grey[x]);
            out[3 * x] = colorTable_[index];
            out[3 * x + 1] = colorTable_[256 + index];
            out[3 * x + 2] = colorTable_[512 + index];
        }
        rgb->Unlock();
    }
    // The map changes type only now, as the loop still needed the old gray rows. documentMode_
    // stays 2, but a later write takes mode 3 from the RGB type.
    SetSize(GetWidth(), GetHeight(), HLColorTypes::kRGB, 0);
    SetData(rgb.GetPtr(), false, 0);
}

// ---- writing ----

int32_t HLPixMapPSD::GetWriteCompression() const
{
    // Two-byte samples are written raw even when packing is set, and so is any compression other
    // than 1. The header field and the choice of writer both come from here and so agree.
    return GetCompression() == 1 && GetSampleBytes() == 1 ? 1 : 0;
}

void HLPixMapPSD::Write(const HLFileSpec& spec, HLProgress* progress)
{
    HLDebugTimerStack timer("PSD WRITE", 8);
    // Stands before the try block because BeginWrite cleans up after its own errors.
    BeginWrite(spec);
    try {
        HLStream* stream = RequireStream(100);
        // File storage is read one row after the other, so that its window only moves forward.
        if (GetWriteCompression() == 1 && HasFileStorage())
            WritePackedByRows(stream, progress);
        else if (GetWriteCompression() == 1)
            WritePacked(stream, progress);
        else
            WriteRaw(stream, progress);
        // Inside the try block, so that a failing commit is abandoned like a failed write.
        FinishWrite();
    } catch (...) {
        AbandonWrite();
        throw;
    }
}

// stream_ lets go of the file before the commit. Without a replacement under way the call just
// clears the stream.
void HLPixMapPSD::FinishWrite()
{
    SetStream(nullptr);
    if (replacement_)
        replacement_->Commit();
    replacement_.reset();
}

// Drops the replacement without a commit. Each step accepts an empty state, so it may be called
// twice or with nothing open, as BeginWrite does.
void HLPixMapPSD::AbandonWrite()
{
    ReleaseChannelFiles();
    SetStream(nullptr);
    replacement_.reset();
}

void HLPixMapPSD::BeginWrite(const HLFileSpec& spec)
{
    using namespace HLPixMapPSDLocal;
    // Stands first, so that a colour type without a mode raises before any file is opened.
    int32_t mode = HLPSDModeForColorType(GetColorType());
    // An RGB document with five channels was read as a multi-colour type, which alone would give
    // 7; this writes it as mode 3 again.
    if (mode == 7 && (documentMode_ == 3 || documentMode_ == 4))
        mode = documentMode_;
    // The version is only ever raised: a document read as version 2 is written as version 2 even
    // when it is small.
    if (uint32_t(GetWidth()) > uint32_t(kMaxSizeVersion1) || uint32_t(GetHeight()) > uint32_t(kMaxSizeVersion1))
        version_ = 2;
    AbandonWrite();
    replacement_ = std::make_unique<HLFileReplacement>(spec);
    try {
        WriteHeader(mode);
    } catch (...) {
        AbandonWrite();
        throw;
    }
}

// Writes everything up to and including the compression field and leaves stream_ right behind it,
// where the row table or the raw samples begin.
void HLPixMapPSD::WriteHeader(int32_t mode)
{
    using namespace HLPixMapPSDLocal;
    HLStream* stream = replacement_->GetFile();

    HLStreamWriteLong(stream, kSignature, kHLBigEndian);
    HLStreamWriteShort(stream, uint16_t(version_), kHLBigEndian);
    const uint8_t zeros[6] = {};
    stream->Write(zeros, 6, nullptr);
    HLStreamWriteShort(stream, uint16_t(GetChannels()), kHLBigEndian);
    HLStreamWriteLong(stream, uint32_t(GetHeight()), kHLBigEndian);
    HLStreamWriteLong(stream, uint32_t(GetWidth()), kHLBigEndian);
    HLStreamWriteShort(stream, uint16_t(8 * GetSampleBytes()), kHLBigEndian);
    HLStreamWriteShort(stream, uint16_t(mode), kHLBigEndian);
    // Colour-mode data of length 0: no palette is written, as an indexed document has become RGB
    // on reading.
    HLStreamWriteLong(stream, 0, kHLBigEndian);

    // Image resources: none at all for a plain 72 dpi image.
    HLPhotoShopImageResource* resources = nullptr;
    if (HLObject* object = GetImageResources())
        resources = dynamic_cast<HLPhotoShopImageResource*>(object);
    HLICCProfile* profile = GetProfile(false);
    // An attached resource object of another class leaves resources null but fails this test, so
    // it is replaced by a new one below.
    if (!resources && GetImageResources() == nullptr && !profile && GetResolutionX() == 72.0 &&
        GetResolutionY() == 72.0) {
        HLStreamWriteLong(stream, 0, kHLBigEndian);
    } else {
        if (!resources) {
            HLObjectPtr<HLPhotoShopImageResource> created(new HLPhotoShopImageResource, true);
            SetImageResources(created.GetPtr(), false);
            // The local holder ends with this block; the pointer stays usable through the
            // reference held by the map.
            resources = created.GetPtr();
        }
        double x = 0;
        double y = 0;
        // A stored resolution that already agrees with the map is left as it is.
        if (!resources->GetResolution(&x, &y) || x != GetResolutionX() || y != GetResolutionY())
            resources->SetResolution(GetResolutionX(), GetResolutionY());
        if (profile) {
            // An existing profile block is overwritten, and a new one is added only when there is
            // none, so a repeated write does not pile up blocks.
            int32_t block = resources->FindBlock(kPSDProfileBlock);
            if (block < 0)
                block = resources->AddBlock(kPSDProfileBlock, HLString());
            HLObjectPtr<HLBuffer> bytes(new HLBuffer, true);
            profile->Write(bytes.GetPtr(), 0, true, true);
            uint32_t size = 0;
            const uint8_t* data = bytes->GetData(&size);
            resources->SetBlockData(block, static_cast<int32_t>(size), data);
        }
        // Goes through a buffer because the section's length has to stand in front of it.
        HLObjectPtr<HLBuffer> section(new HLBuffer, true);
        resources->Write(section.GetPtr());
        uint32_t size = 0;
        uint8_t* bytes = section->GetData(&size);
        HLStreamWriteLong(stream, size, kHLBigEndian);
        if (size > 0)
            stream->Write(bytes, size, nullptr);
    }

    // Layer and mask information: the first extra item of kind 2 as it stands.
    HLStream* layers = nullptr;
    for (int32_t i = 0; i < GetExtraCount(); ++i) {
        // The search ends at the first item of this kind, even if its object is no stream; the
        // section is then written empty.
        if (GetExtraKind(i) == 2) {
            if (HLObject* object = GetExtraObject(i))
                layers = dynamic_cast<HLStream*>(object);
            break;
        }
    }
    if (layers) {
        // From the start, the remaining bytes are the whole section, wherever an earlier use left
        // the position.
        layers->Seek(0, kHLSeekStart);
        int64_t length = HLStreamRemainingBytes(layers);
        // Version 1 has four bytes for this length, so a longer section is refused and not cut.
        if (length < 0 || (version_ == 1 && uint64_t(length) > 0xFFFFFFFFu))
            HLRaise(ArgErr, "layer section of unknown or too large size", kSource, 140);
        WriteLength(stream, version_, uint64_t(length));
        HLCopyStream(layers, stream, length, kCopyChunk);
    } else {
        WriteLength(stream, version_, 0);
    }
    HLStreamWriteShort(stream, uint16_t(GetWriteCompression()), kHLBigEndian);
    // Rows that no strip writes keep the count 0.
    rowCounts_.assign(size_t(GetChannels()) * size_t(GetHeight()), 0);
    // From here on the writers reach the file through RequireStream.
    SetStream(stream);
}

// Goes through the whole image once per channel: 3 channels of 100 rows fetch 300 pixel rows.
void HLPixMapPSD::WriteRaw(HLStream* stream, HLProgress* progress)
{
    const int32_t sampleBytes = GetSampleBytes();
    if (sampleBytes != 1 && sampleBytes != 2)
        HLRaise(UndefProc, "sample size without a raw form", kSource, 586);
    const int32_t h = GetHeight();
    HLPixMapPSDLocal::ProgressSteps steps{progress, double(GetChannels()) * h};
    for (int32_t k = 0; k < GetChannels(); ++k)
        for (int32_t y = 0; y < h; ++y) {
            LoadChannelRow(GetRowData(y), k);
            Unlock();
            stream->Write(rowBuffer_.data(), uint32_t(rowBuffer_.size()), nullptr);
            steps.Report(double(k) * h + y + 1);
        }
}

// Packs rowBuffer_ as one row at the stream's position and returns its packed size. Each row gets
// its own encoder, so no run crosses a row end, which UnpackRow would reject.
uint32_t HLPixMapPSD::PackChannelRow(HLStream* stream)
{
    int64_t before = stream->Tell();
    HLObjectPtr<RunLengthEncode> encoder(new RunLengthEncode, true);
    encoder->SetStream(stream);
    encoder->Write(rowBuffer_.data(), uint32_t(rowBuffer_.size()), nullptr);
    // Flushed before the position is taken, so that bytes still held by the encoder are counted.
    encoder->Flush();
    encoder->ReleaseStream();
    return uint32_t(stream->Tell() - before);
}

// Uses the same entry width as BeginRead, 2 or 4 bytes by version. The whole-image writers call it
// twice at one position, so the number of entries must not change in between.
void HLPixMapPSD::WriteRowCounts(HLStream* stream) const
{
    for (uint32_t count : rowCounts_) {
        if (version_ == 2)
            HLStreamWriteLong(stream, count, kHLBigEndian);
        else
            HLStreamWriteShort(stream, uint16_t(count), kHLBigEndian);
    }
}

void HLPixMapPSD::WritePacked(HLStream* stream, HLProgress* progress)
{
    const int32_t h = GetHeight();
    const int64_t tablePosition = stream->Tell();
    // The packed sizes are known only after packing, so a table of zeros keeps the place: 3
    // channels of 100 rows in version 1 take 600 bytes.
    rowCounts_.assign(size_t(GetChannels()) * size_t(h), 0);
    WriteRowCounts(stream);
    if (GetSampleBytes() != 1)
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 626);
    HLPixMapPSDLocal::ProgressSteps steps{progress, double(GetChannels()) * h};
    for (int32_t k = 0; k < GetChannels(); ++k)
        for (int32_t y = 0; y < h; ++y) {
            LoadChannelRow(GetRowData(y), k);
            Unlock();
            rowCounts_[size_t(k) * h + y] = PackChannelRow(stream);
            steps.Report(double(k) * h + y + 1);
        }
    const int64_t end = stream->Tell();
    // Goes back to put the real counts over the zeros, then returns to the end of the data.
    stream->Seek(tablePosition, kHLSeekStart);
    WriteRowCounts(stream);
    stream->Seek(end, kHLSeekStart);
}

// One temporary file per channel, needed because pixel rows bring all channels together while the
// document wants each channel whole. Each entry of channelFiles_ holds a reference that is
// released later.
void HLPixMapPSD::CreateChannelFiles()
{
    ReleaseChannelFiles();
    for (int32_t k = 0; k < GetChannels(); ++k) {
        HLString name;
        name.Format("PSDWRITE%d", k);
        HLFileSpec spec = HLFileSpec::MakeTempFileSpec(name, 0, true, false);
        channelFiles_.push_back(new HLTempFile(spec, 3));
    }
}

// Joins the channels in index order, the order of the row table, and releases each file as soon as
// it is copied.
void HLPixMapPSD::AppendChannelFiles(HLStream* stream)
{
    for (HLStream*& file : channelFiles_) {
        file->Seek(0, kHLSeekStart);
        HLCopyStream(file, stream, 0, HLPixMapPSDLocal::kCopyChunk);
        file->Release();
        // Set to null so that a later error, which leads to ReleaseChannelFiles, does not release
        // the file a second time.
        file = nullptr;
    }
    channelFiles_.clear();
}

void HLPixMapPSD::ReleaseChannelFiles()
{
    // Null entries are those AppendChannelFiles had finished before it was interrupted.
    for (HLStream* file : channelFiles_)
        if (file)
            file->Release();
    channelFiles_.clear();
}

// Same result layout as WritePacked, but each pixel row is fetched just once and its channels are
// parted into temporary files.
void HLPixMapPSD::WritePackedByRows(HLStream* stream, HLProgress* progress)
{
    const int32_t h = GetHeight();
    const int64_t tablePosition = stream->Tell();
    rowCounts_.assign(size_t(GetChannels()) * size_t(h), 0);
    WriteRowCounts(stream);
    if (GetSampleBytes() != 1)
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 684);
    CreateChannelFiles();
    HLPixMapPSDLocal::ProgressSteps steps{progress, double(h)};
    std::vector<uint8_t> row(static_cast<size_t>(GetRowBytes()));
    for (int32_t y = 0; y < h; ++y) {
        std::memcpy(row.data(), GetRowData(y), row.size());
        Unlock();
        for (int32_t k = 0; k < GetChannels(); ++k) {
            LoadChannelRow(row.data(), k);
            rowCounts_[size_t(k) * h + y] = PackChannelRow(channelFiles_[size_t(k)]);
        }
        steps.Report(y + 1);
    }
    // Nothing but the table has been written to the stream so far, so this is the position right
    // behind it, where the channel data belongs.
    const int64_t end = stream->Tell();
    stream->Seek(tablePosition, kHLSeekStart);
    WriteRowCounts(stream);
    stream->Seek(end, kHLSeekStart);
    AppendChannelFiles(stream);
}

// Takes the next strip of interleaved rows. Strips must come from top to bottom without gaps or
// overlaps, because each channel file is simply appended to. The document itself gets nothing
// until EndWrite.
void HLPixMapPSD::WriteRows(const uint8_t* buffer, int32_t firstRow, int32_t rowCount)
{
    const int32_t h = GetHeight();
    if (firstRow < 0 || rowCount < 0 || firstRow > h - rowCount)
        HLRaise(IndexError, "rows outside the image", kSource, 1000);
    if (GetWriteCompression() != 1) {
        if (GetCompression() != 1)
            HLRaise(UndefProc, "raw documents are written whole", kSource, 1005);
        HLRaise(UndefProc, "packed 16-bit image data", kSource, 1220);
    }
    // A strip at row 0 starts the image afresh and discards what earlier strips had packed.
    if (firstRow == 0) {
        rowCounts_.assign(size_t(GetChannels()) * size_t(h), 0);
        CreateChannelFiles();
    }
    if (rowCounts_.size() != size_t(GetChannels()) * size_t(h))
        HLRaise(IndexError, "strips must start at row 0", kSource, 1221);
    try {
        for (int32_t k = 0; k < GetChannels(); ++k) {
            // Reached when the first strip did not start at row 0, since the channel files are
            // created only there.
            if (size_t(k) >= channelFiles_.size())
                HLRaise(IndexError, "channel without a temporary file", kSource, 1222);
            for (int32_t i = 0; i < rowCount; ++i) {
                LoadChannelRow(buffer + size_t(i) * size_t(GetRowBytes()), k);
                // Entry for this row: at h 100, channel 1, strip start 20 and i 3 it is 123.
                rowCounts_[size_t(k) * h + firstRow + i] = PackChannelRow(channelFiles_[size_t(k)]);
            }
        }
    } catch (...) {
        // A failed strip ends the whole write; going on needs a new BeginWrite.
        AbandonWrite();
        throw;
    }
}

// Completes a write made in strips. All counts are known by now, so the table is written once,
// followed by the channel files, with no going back as in the whole-image writers.
void HLPixMapPSD::EndWrite()
{
    try {
        if (GetWriteCompression() == 1) {
            HLStream* stream = RequireStream(1030);
            // Keeps the table at one entry per channel row, the number a reader expects from the
            // header.
            rowCounts_.resize(size_t(GetChannels()) * size_t(GetHeight()), 0);
            WriteRowCounts(stream);
            AppendChannelFiles(stream);
        }
        FinishWrite();
    } catch (...) {
        AbandonWrite();
        throw;
    }
}
