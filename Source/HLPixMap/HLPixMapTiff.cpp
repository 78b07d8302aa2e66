#include "HLPixMap/HLPixMapTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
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

// The pixel maps' debug channel.
constexpr int32_t kDebugChannel = 8;
// Strips of about this many bytes.
constexpr int64_t kStripTarget = 64 * 1024;

// One libtiff handle's link to the engine: the stream libtiff reads or writes through, the first
// error text libtiff reported, and an engine error that a client procedure caught. libtiff is C:
// nothing may unwind through its frames, so both are raised once the libtiff call has returned.
struct Session
{
    HLFile* file = nullptr;
    int64_t length = 0;
    std::string error;
    std::exception_ptr pending;
    // libtiff replaced byte counts that reach past the end of the file, or fall short of the
    // image, by estimates.
    bool countsRepaired = false;
};

std::string FormatMessage(const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format ? format : "", arguments);
    return module && *module ? std::string(module) + ": " + text : std::string(text);
}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
    auto* session = static_cast<Session*>(user);
    if (session && session->error.empty())
        session->error = FormatMessage(module, format, arguments);
    return 1;
}

int OnWarning(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
    try {
        const std::string text = FormatMessage(module, format, arguments);
        auto* session = static_cast<Session*>(user);
        if (session && text.find("Bogus") != std::string::npos && text.find("ByteCounts") != std::string::npos)
            session->countsRepaired = true;
        if (HLDebugIsChannelOn(kDebugChannel))
            HLDebugPrintf(kDebugChannel, "TIFF warning %s\n", text.c_str());
    } catch (...) {
        // Debug output that fails is no reason to stop reading.
    }
    return 1;
}

// Messages libtiff gives without a handle would go to its process-wide handlers, which print
// on stderr: those are silenced once.
void SilenceGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

template <typename F>
auto Guarded(Session* session, F&& body, decltype(body()) failure) -> decltype(body())
{
    try {
        return body();
    } catch (...) {
        if (!session->pending)
            session->pending = std::current_exception();
        return failure;
    }
}

// Moves size bytes in pieces the engine's streams take; a short piece ends the transfer.
template <typename Move>
tmsize_t Transfer(thandle_t handle, tmsize_t size, Move move)
{
    auto* session = static_cast<Session*>(handle);
    return Guarded(
        session,
        [&]() -> tmsize_t {
            tmsize_t total = 0;
            while (total < size) {
                const uint32_t part = uint32_t(std::min<tmsize_t>(size - total, tmsize_t(1) << 30));
                uint32_t done = part;
                move(session->file, size_t(total), part, &done);
                total += done;
                if (done < part)
                    break;
            }
            return total;
        },
        tmsize_t(-1));
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    return Transfer(handle, size, [buffer](HLFile* file, size_t at, uint32_t part, uint32_t* done) {
        file->Read(static_cast<uint8_t*>(buffer) + at, part, done);
    });
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    return Transfer(handle, size, [buffer](HLFile* file, size_t at, uint32_t part, uint32_t* done) {
        file->Write(static_cast<const uint8_t*>(buffer) + at, part, done);
    });
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* session = static_cast<Session*>(handle);
    return Guarded(
        session,
        [&]() -> toff_t {
            int64_t target = int64_t(offset);
            if (whence == SEEK_CUR)
                target += session->file->Tell();
            else if (whence == SEEK_END)
                target += session->file->Length();
            if (target < 0)
                return toff_t(-1);
            session->file->Seek(target, kHLSeekStart);
            return toff_t(target);
        },
        toff_t(-1));
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    auto* session = static_cast<Session*>(handle);
    return Guarded(session, [&]() -> toff_t { return toff_t(session->file->Length()); }, toff_t(0));
}

int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// A libtiff handle over the session's file with the session's message handlers.
class Handle
{
public:
    // A largest block above 0 bounds every single request libtiff makes for the file.
    Handle(Session& session, const char* name, const char* mode, int64_t largestBlock = 0)
    {
        SilenceGlobalHandlers();
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options)
            HLRaise(MemFullErr, "no memory for the TIFF options", HLPixMapTiff::kSource, 170);
        TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &session);
        TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &session);
        if (largestBlock > 0)
            TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(largestBlock));
        tif_ = TIFFClientOpenExt(name, mode, &session, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options);
        TIFFOpenOptionsFree(options);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    TIFF* Get() const { return tif_; }
    void Close()
    {
        if (tif_)
            TIFFClose(tif_);
        tif_ = nullptr;
    }

private:
    TIFF* tif_ = nullptr;
};

// After a libtiff call: the caught engine error again, else libtiff's own error as FormatErr,
// else FormatErr with the caller's text when the call failed without saying why.
void Check(Session& session, bool ok, const char* what, int32_t line)
{
    if (session.pending) {
        std::exception_ptr pending = session.pending;
        session.pending = nullptr;
        std::rethrow_exception(pending);
    }
    if (!session.error.empty()) {
        const std::string text = session.error;
        session.error.clear();
        HLRaise(FormatErr, text.c_str(), HLPixMapTiff::kSource, line);
    }
    if (!ok)
        HLRaise(FormatErr, what, HLPixMapTiff::kSource, line);
}

[[noreturn]] void Fail(const char* what, int32_t line)
{
    HLRaise(FormatErr, what, HLPixMapTiff::kSource, line);
}

HLColorType ColorTypeOf(uint32_t photometric, uint32_t samples, uint32_t inkSet)
{
    using namespace HLColorTypes;
    HLColorType type = 0;
    if ((photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) && samples == 1)
        type = kGray;
    else if (photometric == PHOTOMETRIC_RGB && samples == 3)
        type = kRGB;
    else if (photometric == PHOTOMETRIC_SEPARATED && samples == 4 && inkSet != INKSET_MULTIINK)
        type = kCMYK;
    else if (photometric == PHOTOMETRIC_SEPARATED && samples >= 2)
        type = HLColorTypeForInks(int32_t(samples));
    if (type == 0)
        HLRaise(UndefProc, "TIFF colour form other than grey, RGB or separated", HLPixMapTiff::kSource, 200);
    return type;
}

// From libtiff's samples (16-bit ones in the machine's order) to the pixel map's bytes: 16-bit
// samples little-endian, MinIsBlack grey inverted into ink.
void ToMapSamples(uint8_t* bytes, size_t count, bool wide, bool invert)
{
    if (wide && std::endian::native == std::endian::big)
        for (size_t i = 0; i + 1 < count; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    if (invert)
        for (size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

double Resolution(TIFF* tif, uint32_t tag, double fallback)
{
    float value = 0;
    if (!TIFFGetField(tif, tag, &value) || !(value > 0) || !(value < 1e7))
        return fallback;
    return value;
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
        return PHOTOMETRIC_MINISWHITE;
    if (type == kRGB)
        return PHOTOMETRIC_RGB;
    if (type == kCMYK || HLIsMultiColorType(type))
        return PHOTOMETRIC_SEPARATED;
    HLRaise(UndefProc, "colour type without a TIFF form", HLPixMapTiff::kSource, 250);
}

void HLPixMapTiff::Read(const HLFileSpec& spec, HLProgress* progress)
{
    using namespace HLPixMapTiffLocal;
    HLDebugTimerStack timer("TIFF READ", 8);
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    Session session;
    session.file = file.GetPtr();
    // Opens the file: a missing or unreadable one raises the file layer's error.
    session.length = file->Length();
    // "c": no strip chopping, so the strips are those the file names.
    // libtiff's blocks (directory arrays, raw strips, codec tables) take at most half the decode
    // bound of the file, so that they and the engine's own stay within the bound together.
    Handle handle(session, spec.GetFileName().GetCString(), "rc", HLDecodeLimit::ForEncodedSize(session.length) / 2);
    Check(session, handle.Get() != nullptr, "not a TIFF file", 260);
    TIFF* tif = handle.Get();
    // Byte counts that libtiff had to estimate are damage, whatever the estimate would read.
    if (session.countsRepaired)
        Fail("strip byte counts that fit neither the file nor the image", 264);

    uint32_t width = 0;
    uint32_t height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width < 1 || height < 1 || width > uint32_t(kMaxSize) || height > uint32_t(kMaxSize))
        Fail("image size missing or too large", 270);
    uint16_t samples = 1;
    uint16_t bits = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    uint16_t inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    Check(session, true, nullptr, 272);
    if (samples < 1 || samples > kMaxSamples)
        Fail("sample count outside 1 to 16", 274);
    if (bits != 8 && bits != 16)
        HLRaise(UndefProc, "sample depth other than 8 or 16 bits", kSource, 276);
    if (sampleFormat != SAMPLEFORMAT_UINT)
        HLRaise(UndefProc, "TIFF samples other than unsigned integers", kSource, 278);
    if (!TIFFIsCODECConfigured(compression))
        HLRaise(UndefProc, "TIFF compression that libtiff does not decode", kSource, 280);
    if (planar != PLANARCONFIG_CONTIG)
        HLRaise(UndefProc, "planar TIFF samples", kSource, 282);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        Fail("photometric interpretation missing", 284);
    const HLColorType type = ColorTypeOf(photometric, samples, inkSet);

    // Where the strips or tiles lie: inside the file, and able to hold the image.
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    const bool placed = TIFFGetField(tif, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) &&
                        TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts);
    Check(session, placed && offsets && counts && chunks > 0, "strip offsets or byte counts missing", 290);
    const uint64_t length = uint64_t(session.length);
    uint64_t encoded = 0;
    for (uint32_t i = 0; i < chunks; ++i) {
        if (offsets[i] > length || counts[i] > length - offsets[i])
            Fail("strip beyond the end of the file", 296);
        encoded += counts[i];
    }
    const uint64_t sampleBytes = bits / 8u;
    const uint64_t pixelBytes = uint64_t(samples) * sampleBytes;
    const uint64_t rowBytes = uint64_t(width) * pixelBytes;
    const uint64_t imageBytes = rowBytes * height;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    uint64_t chunkBytes = 0;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight) ||
            tileWidth < 1 || tileHeight < 1 || tileWidth > uint32_t(kMaxSize) || tileHeight > uint32_t(kMaxSize))
            Fail("tile size missing or too large", 306);
        chunkBytes = uint64_t(tileWidth) * tileHeight * pixelBytes;
    }
    // Nothing is allocated for pixels the strips cannot hold: stored bytes one for one, coded
    // bytes up to the decoders' bound of their sum.
    const uint64_t decoded = tiled ? std::max(imageBytes, chunkBytes * chunks) : imageBytes;
    if (compression == COMPRESSION_NONE ? decoded > encoded
                                        : decoded > uint64_t(HLDecodeLimit::ForEncodedSize(int64_t(encoded))))
        Fail("image larger than its strips can hold", 313);

    HLObjectPtr<HLICCProfile> profile;
    uint32_t iccSize = 0;
    void* iccData = nullptr;
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &iccData) && iccData && iccSize >= 128) {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer(static_cast<const uint8_t*>(iccData), iccSize), true);
        profile = HLObjectPtr<HLICCProfile>(new HLICCProfile(), true);
        profile->Read(buffer.GetPtr(), 2);
    }
    const bool wide = bits == 16;
    const bool invert = photometric == PHOTOMETRIC_MINISBLACK;

    Clear();
    Allocate(int32_t(width), int32_t(height), type, wide ? kFormat16 : kFormat8, 0, -1);
    try {
        if (!tiled) {
            uint32_t rowsPerStrip = height;
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
            for (uint32_t s = 0; s < chunks; ++s) {
                const uint64_t firstRow = uint64_t(s) * rowsPerStrip;
                if (firstRow >= height)
                    break;
                const uint64_t rows = std::min<uint64_t>(rowsPerStrip, height - firstRow);
                const uint64_t size = rows * rowBytes;
                uint8_t* target = LockWrite(GetRowOffset(int32_t(firstRow)), size);
                const tmsize_t got = TIFFReadEncodedStrip(tif, s, target, tmsize_t(size));
                if (got == tmsize_t(size))
                    ToMapSamples(target, size_t(size), wide, invert);
                Unlock();
                Check(session, got == tmsize_t(size), "strip shorter than its rows", 340);
                if (progress)
                    progress->SetProgress(double(s + 1) / chunks);
            }
        } else {
            std::vector<uint8_t> tile(static_cast<size_t>(chunkBytes));
            uint32_t done = 0;
            for (uint32_t y = 0; y < height; y += tileHeight) {
                for (uint32_t x = 0; x < width; x += tileWidth) {
                    const tmsize_t got =
                        TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), tmsize_t(chunkBytes));
                    Check(session, got == tmsize_t(chunkBytes), "tile shorter than its pixels", 350);
                    const uint32_t columns = std::min(tileWidth, width - x);
                    const uint32_t rows = std::min(tileHeight, height - y);
                    const size_t run = size_t(columns * pixelBytes);
                    for (uint32_t r = 0; r < rows; ++r) {
                        uint8_t* target = LockWrite(GetPixelOffset(int32_t(x), int32_t(y + r)), run);
                        std::memcpy(target, tile.data() + size_t(r) * tileWidth * pixelBytes, run);
                        ToMapSamples(target, run, wide, invert);
                        Unlock();
                    }
                    if (progress)
                        progress->SetProgress(double(++done) / chunks);
                }
            }
        }
    } catch (...) {
        // A damaged file leaves no half-read image behind.
        Clear();
        throw;
    }

    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double x = Resolution(tif, TIFFTAG_XRESOLUTION, 72.0);
    double y = Resolution(tif, TIFFTAG_YRESOLUTION, x);
    if (unit == RESUNIT_CENTIMETER) {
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
        HLRaise(UndefProc, "TIFF images hold 8- or 16-bit samples", kSource, 400);
    if (GetWidth() < 1 || GetHeight() < 1)
        HLRaise(ArgErr, "empty pixel map", kSource, 402);
    const uint16_t compression = GetCompression() == 1   ? COMPRESSION_PACKBITS
                                 : GetCompression() == 2 ? COMPRESSION_ADOBE_DEFLATE
                                                         : COMPRESSION_NONE;
    const int32_t samples = GetChannels();
    const int64_t rowBytes = GetRowBytes();
    const bool wide = GetSampleBytes() == 2;
    const uint32_t rowsPerStrip = uint32_t(std::clamp<int64_t>(kStripTarget / rowBytes, 1, GetHeight()));
    const uint32_t strips = (uint32_t(GetHeight()) - 1) / rowsPerStrip + 1;

    std::vector<uint8_t> profileBytes;
    if (HLICCProfile* profile = GetProfile(false)) {
        HLObjectPtr<HLBuffer> buffer(new HLBuffer, true);
        profile->Write(buffer.GetPtr(), 0, true, true);
        uint32_t size = 0;
        uint8_t* bytes = buffer->GetData(&size);
        profileBytes.assign(bytes, bytes + size);
    }
    // Classic TIFF offsets are 32 bits; stored strips can be sized in advance.
    if (compression == COMPRESSION_NONE &&
        uint64_t(GetImageBytes()) + profileBytes.size() + 16 * uint64_t(strips) + 4096 > 0xFFFFFFF0u)
        HLRaise(ArgErr, "image too large for a classic TIFF file", kSource, 420);

    // Reserves the new file beside the target: a folder that cannot be written raises the file
    // layer's error. The target is replaced only once the whole file is written.
    HLFileReplacement replacement(spec);
    Session session;
    session.file = replacement.GetFile();
    Handle handle(session, spec.GetFileName().GetCString(), "wl");
    Check(session, handle.Get() != nullptr, "TIFF file not created", 430);
    TIFF* tif = handle.Get();
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(GetWidth())) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(GetHeight())) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * GetSampleBytes())) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples)) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(GetResolutionX())) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(GetResolutionY())) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    if (ok && photometric == PHOTOMETRIC_SEPARATED)
        ok = TIFFSetField(tif, TIFFTAG_INKSET,
                          uint16_t(GetColorType() == HLColorTypes::kCMYK ? INKSET_CMYK : INKSET_MULTIINK)) &&
             TIFFSetField(tif, TIFFTAG_NUMBEROFINKS, uint16_t(samples));
    if (ok && !profileBytes.empty())
        ok = TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(profileBytes.size()), profileBytes.data());
    Check(session, ok, "TIFF field not set", 450);

    // libtiff may change the bytes it is given (byte order), so each strip goes through a copy.
    std::vector<uint8_t> strip;
    for (uint32_t s = 0; s < strips; ++s) {
        const int32_t firstRow = int32_t(s * rowsPerStrip);
        const int32_t rows = std::min(int32_t(rowsPerStrip), GetHeight() - firstRow);
        strip.resize(size_t(rows * rowBytes));
        std::memcpy(strip.data(), LockRead(GetRowOffset(firstRow), strip.size()), strip.size());
        Unlock();
        if (wide && std::endian::native == std::endian::big)
            for (size_t i = 0; i + 1 < strip.size(); i += 2)
                std::swap(strip[i], strip[i + 1]);
        const tmsize_t written = TIFFWriteEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
        Check(session, written >= 0, "TIFF strip not written", 470);
        if (progress)
            progress->SetProgress(double(s + 1) / strips);
    }
    const bool flushed = TIFFFlush(tif) != 0;
    Check(session, flushed, "TIFF directory not written", 480);
    handle.Close();
    Check(session, true, nullptr, 482);
    replacement.Commit();
}
