// Conversion of whole pixel maps through colour transforms.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafo.h"
#include "HLPixMap/HLPhotoShopImageResource.h"
#include "HLPixMap/HLPixMap.h"
#include "HLPixMap/HLPixMapTools.h"
#include "HLSystem/HLSystem.h"

namespace HLPixMapConvertLocal {

// Progress at most every 200 ms on the per-pixel paths.
constexpr uint32_t kReportTicks = 200;

void Report(HLProgress* progress, double fraction)
{
    if (progress)
        progress->SetProgress(fraction);
}

}  // namespace HLPixMapConvertLocal

// Finds the output colour type by converting one colour, sizes d for it, then takes one of two
// routes: blocks of rows at the source's own depth, or single rows through 8-bit buffers. With a
// transform, d and s have to be different maps, since d is allocated while s is still to be read.
void HLPixMapConvertPlanes(HLPixMap& d, HLPixMap& s, HLTrafo* trafo, HLProgress* progress)
{
    using namespace HLPixMapConvertLocal;
    if (!trafo) {
        d.CopyFrom(&s);
        return;
    }
    const int32_t w = s.GetWidth();
    const int32_t h = s.GetHeight();
    // An empty source leaves d as it is, and the division by w below relies on this return.
    if (w == 0 || h == 0)
        return;
    if (!trafo->CanConvertPixels8() && !trafo->CanConvertPixels16())
        HLRaise(ArgErr, "the transform converts no pixel planes", HLPixMapStream::kSource, 97);
    const int32_t format = s.GetFormat();
    const bool values = format == HLPixMap::kFormat8 || format == HLPixMap::kFormat16;
    // The formats carried by size only have no pixel values: their output type follows from the
    // colour type's own range.
    const HLColorType outType =
        trafo->DoTrafo(values ? s.GetPixel(0, 0) : HLMinColorOfType(s.GetColorType())).GetColorType();
    const int32_t outFormat = s.GetSampleBytes() == 2 ? HLPixMap::kFormat16 : HLPixMap::kFormat8;
    d.Allocate(w, h, outType, outFormat, 0, -1);
    d.SetResolutionX(s.GetResolutionX());
    d.SetResolutionY(s.GetResolutionY());
    // A block holds up to about a million pixels, but at least one row: width 4000 gives 250 rows,
    // a width above 1000000 gives 1.
    const int32_t block = std::max(1, 1000000 / w);
    // Source and destination share one depth here, so the transform works on their samples
    // directly. It must support exactly this depth; the earlier check accepted either.
    if ((format == HLPixMap::kFormat8 || format == HLPixMap::kFormat16) && outFormat == format) {
        const bool wide = format == HLPixMap::kFormat16;
        if (wide ? !trafo->CanConvertPixels16() : !trafo->CanConvertPixels8())
            HLRaise(ArgErr, "the transform converts no pixel planes of this depth", HLPixMapStream::kSource, 97);
        for (int32_t y = 0; y < h; y += block) {
            const int32_t rows = std::min(block, h - y);
            // The source rows are copied, as only one lock of each map is held at a time.
            const uint8_t* in = s.LockRead(s.GetRowOffset(y), uint64_t(rows * s.GetRowBytes()));
            std::vector<uint8_t> source(in, in + rows * s.GetRowBytes());
            s.Unlock();
            uint8_t* out = d.LockWrite(d.GetRowOffset(y), uint64_t(rows * d.GetRowBytes()));
            if (wide)
                trafo->ConvertImage16(w, rows, reinterpret_cast<const uint16_t*>(source.data()),
                                      reinterpret_cast<uint16_t*>(out), 0, 0, nullptr);
            else
                trafo->ConvertImage8(w, rows, source.data(), out, 0, 0, nullptr);
            d.Unlock();
            // With a single row the divisor would be 0, so that case gets only the final report.
            if (h > 1)
                Report(progress, double(y) / (h - 1));
        }
    } else {
        // This route hands 8-bit samples to the transform even when the output map is 16-bit, so
        // the 8-bit ability is needed for both depths.
        if (!trafo->CanConvertPixels8())
            HLRaise(ArgErr, "the transform converts no 8-bit pixel planes", HLPixMapStream::kSource, 97);
        // Both buffers are sized for the larger channel count, so going from 3 to 4 channels or
        // back fits either way.
        const size_t bytes = size_t(std::max(s.GetChannels(), d.GetChannels())) * size_t(w);
        std::vector<uint8_t> in(bytes);
        std::vector<uint8_t> out(bytes);
        uint32_t last = HLClock();
        const size_t rowSamples = size_t(s.GetChannels()) * size_t(w);
        for (int32_t y = 0; y < h; ++y) {
            if (values) {
                s.ReadRect8(0, y, w, 1, in.data());
            } else {
                // Samples of the size-only formats are taken as they are, the high byte of
                // two-byte ones.
                const uint8_t* row = s.GetRowData(y);
                // Two-byte samples lose their low byte: 0xABCD becomes 0xAB.
                if (s.GetSampleBytes() == 1)
                    std::memcpy(in.data(), row, rowSamples);
                else
                    for (size_t i = 0; i < rowSamples; ++i)
                        in[i] = uint8_t(reinterpret_cast<const uint16_t*>(row)[i] >> 8);
                s.Unlock();
            }
            trafo->ConvertImage8(w, 1, in.data(), out.data(), 0, 0, nullptr);
            d.WriteRect8(0, y, w, 1, out.data());
            if (HLElapsedTicks(last) > kReportTicks) {
                last = HLClock();
                Report(progress, double(y) / h);
            }
        }
    }
    Report(progress, 1.0);
}

// Accepts transforms without pixel planes too: those are applied pixel by pixel through DoTrafo,
// and the result is then stored as 8-bit whatever the source's depth. The others go to
// HLPixMapConvertPlanes.
void HLPixMapConvert(HLPixMap& d, HLPixMap& s, HLTrafo* trafo, HLProgress* progress)
{
    using namespace HLPixMapConvertLocal;
    if (!trafo) {
        d.CopyFrom(&s);
        return;
    }
    if (trafo->CanConvertPixels8() || trafo->CanConvertPixels16()) {
        HLPixMapConvertPlanes(d, s, trafo, progress);
        return;
    }
    const int32_t w = s.GetWidth();
    const int32_t h = s.GetHeight();
    uint32_t last = HLClock();
    for (int32_t x = 0; x < w; ++x) {
        if (HLElapsedTicks(last) > kReportTicks) {
            last = HLClock();
            Report(progress, double(x) / w);
        }
        for (int32_t y = 0; y < h; ++y) {
            const HLVector v = trafo->DoTrafo(s.GetPixel(x, y));
            // The output colour type is known only from the first converted pixel, so d is
            // allocated here, just before the first SetPixel. An empty source does not get this
            // far and leaves d as it was.
            if (x == 0 && y == 0) {
                d.Allocate(w, h, v.GetColorType(), HLPixMap::kFormat8, 0, -1);
                d.SetResolutionX(s.GetResolutionX());
                d.SetResolutionY(s.GetResolutionY());
            }
            d.SetPixel(x, y, v);
        }
    }
    Report(progress, 1.0);
}

// Moves the image through in steps of rows. A streaming map passes its rows through a buffer held
// here, the other kind is locked and accessed in its own memory, and one loop serves every pairing
// of the two. The checks come first, then the destination's setup, then the rows.
void HLPixMapConvertStreamed(const HLFileSpec& spec, HLPixMap& d, HLPixMap& s, HLTrafo* trafo, HLProgress* progress)
{
    using namespace HLPixMapConvertLocal;
    const int32_t w = s.GetWidth();
    const int32_t h = s.GetHeight();
    if (w == 0 || h == 0)
        return;
    const int32_t z = s.GetSampleBytes();
    const int32_t outFormat = z == 2 ? HLPixMap::kFormat16 : HLPixMap::kFormat8;
    // The output type is found with a colour made from the source's type, not with a pixel, so no
    // row has to be read before the transfer starts.
    HLVector probe = HLMaxColorOfTypeEncoded(s.GetColorType(), 0);
    if (trafo)
        probe = trafo->DoTrafo(probe);
    const HLColorType outType = probe.GetColorType();
    const bool sourceStreams = s.CanStream() && s.GetInfo()->GetBool("SupportsStreaming");
    const bool destinationStreams = d.CanStream();
    // The conversion is chosen before the destination is touched: no file is begun for a
    // conversion that cannot run. Without a transform the bytes are copied, so a destination
    // given another colour type cannot be served.
    const bool wide = z == 2;
    if (trafo) {
        if (z != 1 && z != 2)
            HLRaise(UndefProc, "samples of this size are not converted", HLPixMapStream::kSource, 269);
        if (wide ? !trafo->CanConvertPixels16() : !trafo->CanConvertPixels8())
            HLRaise(UndefProc, "the transform converts no pixel planes of this depth", HLPixMapStream::kSource, 269);
    } else if (outType != s.GetColorType() || (d.GetColorType() != 0 && d.GetColorType() != outType)) {
        // A colour type of 0 in the destination counts as not yet chosen and is accepted.
        HLRaise(UndefProc, "different colour types without a transform", HLPixMapStream::kSource, 278);
    }

    if (destinationStreams)
        d.SetSize(w, h, outType, outFormat);
    else
        d.Allocate(w, h, outType, outFormat, 0, -1);
    d.SetResolutionX(s.GetResolutionX());
    d.SetResolutionY(s.GetResolutionY());
    // Compression carries over only between maps of the same class; string_view compares the names
    // by content, not by pointer.
    if (std::string_view(d.GetClassName()) == s.GetClassName())
        d.SetCompression(s.GetCompression());
    // Comes after size, type, resolution and compression are set, and before the first WriteRows.
    if (destinationStreams)
        d.BeginWrite(spec);
    // The source sets the step and a streaming destination is given the same one, so each block
    // read is written in one piece. A source that does not stream goes row by row.
    const int32_t step = sourceStreams ? std::max(1, s.GetRowsPerStep()) : 1;
    if (destinationStreams)
        d.SetRowsPerStep(step);

    // Row sizes are taken only now, because the destination's depends on the size and type set
    // above.
    const uint64_t inRow = uint64_t(s.GetRowBytes());
    const uint64_t outRow = uint64_t(d.GetRowBytes());
    // Only a streaming side needs a buffer, sized for one full step; otherwise the vector stays
    // empty.
    std::vector<uint8_t> input(sourceStreams ? size_t(inRow * uint64_t(step)) : 0);
    std::vector<uint8_t> output(destinationStreams ? size_t(outRow * uint64_t(step)) : 0);
    for (int32_t y = 0; y < h; y += step) {
        // The last step may be shorter: 10 rows in steps of 4 go as 4, 4 and 2.
        const int32_t n = std::min(step, h - y);
        const uint8_t* in = nullptr;
        if (sourceStreams) {
            s.ReadRows(input.data(), y, n);
            in = input.data();
        } else {
            in = s.LockRead(uint64_t(s.GetRowOffset(y)), inRow * uint64_t(n));
        }
        uint8_t* out = destinationStreams ? output.data() : d.LockWrite(uint64_t(d.GetRowOffset(y)), outRow * uint64_t(n));
        if (!trafo)
            std::memcpy(out, in, size_t(inRow * uint64_t(n)));
        else if (wide)
            trafo->ConvertImage16(w, n, reinterpret_cast<const uint16_t*>(in), reinterpret_cast<uint16_t*>(out), 0, 0,
                                  nullptr);
        else
            trafo->ConvertImage8(w, n, in, out, 0, 0, nullptr);
        if (!sourceStreams)
            s.Unlock();
        if (destinationStreams)
            d.WriteRows(output.data(), y, n);
        else
            d.Unlock();
        Report(progress, double(y) / h);
    }
    Report(progress, 1.0);
}

// Returns a newly created transform that the caller has to take over, as HLPixMapConvertColorType
// does with its HLObjectPtr. For multi-colour maps the ink colours come from the Photoshop channel
// settings, if the map has them.
HLDefaultColorTrafo* HLPixMapCreateColorTrafo(const HLPixMap& map, HLColorType type)
{
    auto* trafo = new HLDefaultColorTrafo(map.GetColorType(), type);
    if (!HLIsMultiColorType(map.GetColorType()))
        return trafo;
    // The cast gives null both for a map without image resources and for resources of another
    // kind; the transform is then returned without ink colours set here.
    const auto* resources = dynamic_cast<const HLPhotoShopImageResource*>(map.GetImageResources());
    if (!resources)
        return trafo;
    // The settings describe the last channels.
    const std::vector<HLPSChannelSettings> settings = resources->GetChannelSettings();
    // With 6 channels and 2 settings, first is 4 and the settings go to inks 4 and 5.
    const int32_t first = std::max(0, HLColorTypeChannels(map.GetColorType()) - int32_t(settings.size()));
    for (size_t i = 0; i < settings.size(); ++i)
        trafo->SetInkColor(first + int32_t(i), HLPSColorToVector(settings[i].color));
    return trafo;
}

// Converts the map in place by way of a second one, so an error raised during the conversion comes
// before the map is changed. The unnamed int32_t parameter has no effect.
void HLPixMapConvertColorType(HLPixMap& map, HLColorType type, int32_t, HLProgress* progress)
{
    if (map.GetColorType() == type)
        return;
    // Remembered before SetSize replaces it; the comparison further down decides whether the
    // channel resources still fit.
    const int32_t oldChannels = map.GetChannels();
    HLObjectPtr<HLDefaultColorTrafo> trafo(HLPixMapCreateColorTrafo(map, type), true);
    // HLPixMapConvertPlanes accepts only transforms that handle pixel planes, so the colour
    // transform is first built into a link.
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafo(trafo.GetPtr(), -1, 0, nullptr);
    HLPixMap converted;
    HLPixMapConvertPlanes(converted, map, link.GetPtr(), progress);
    // The converted pixels replace the old ones; the extras, attributes and image resources stay.
    // Only the profile, which described the old colours, goes.
    map.SetSize(converted.GetWidth(), converted.GetHeight(), converted.GetColorType(), converted.GetFormat());
    map.SetData(converted.GetData(), false, converted.GetFormat());
    map.SetProfile(nullptr, true);
    const auto* resources = dynamic_cast<const HLPhotoShopImageResource*>(map.GetImageResources());
    // An unchanged channel count keeps the image resources whole, channel names included.
    if (!resources || map.GetChannels() == oldChannels)
        return;
    // Channel names and display settings no longer fit the channels. The blocks may be shared
    // with other maps, so the map gets its own copy without them.
    HLObjectPtr<HLPhotoShopImageResource> kept(new HLPhotoShopImageResource(), true);
    for (int32_t i = 0; i < resources->GetBlockCount(); ++i) {
        const int32_t id = resources->GetBlockId(i);
        if (id == HLPhotoShopImageResource::kChannelNames || id == HLPhotoShopImageResource::kChannelSettings ||
            id == HLPhotoShopImageResource::kUnicodeChannelNames ||
            id == HLPhotoShopImageResource::kChannelSettingsVersioned)
            continue;
        // Skipped blocks shift the numbering, so the data go to the index AddBlock returned and
        // not to i.
        const int32_t index = kept->AddBlock(id, resources->GetBlockName(i));
        kept->SetBlockData(index, resources->GetBlockSize(i), resources->GetBlockData(i));
    }
    // The old resources were only read, so other maps holding them keep their channel blocks.
    map.SetImageResources(kept.GetPtr(), false);
}
