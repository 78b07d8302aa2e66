// Conversion of whole pixel maps through colour transforms.
#include <algorithm>
#include <vector>

#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafo.h"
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

void HLPixMapConvertPlanes(HLPixMap& d, HLPixMap& s, HLTrafo* trafo, HLProgress* progress)
{
    using namespace HLPixMapConvertLocal;
    if (!trafo) {
        d.CopyFrom(&s);
        return;
    }
    const int32_t w = s.GetWidth();
    const int32_t h = s.GetHeight();
    if (w == 0 || h == 0)
        return;
    if (!trafo->CanConvertPixels8() && !trafo->CanConvertPixels16())
        HLRaise(ArgErr, "the transform converts no pixel planes", HLPixMapStream::kSource, 97);
    const HLColorType outType = trafo->DoTrafo(s.GetPixel(0, 0)).GetColorType();
    const int32_t outFormat = s.GetSampleBytes() == 2 ? HLPixMap::kFormat16 : HLPixMap::kFormat8;
    d.Allocate(w, h, outType, outFormat, 0, -1);
    d.SetResolutionX(s.GetResolutionX());
    d.SetResolutionY(s.GetResolutionY());
    const int32_t block = std::max(1, 1000000 / w);
    const int32_t format = s.GetFormat();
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
            if (h > 1)
                Report(progress, double(y) / (h - 1));
        }
    } else {
        if (!trafo->CanConvertPixels8())
            HLRaise(ArgErr, "the transform converts no 8-bit pixel planes", HLPixMapStream::kSource, 97);
        const size_t bytes = size_t(std::max(s.GetChannels(), d.GetChannels())) * size_t(w);
        std::vector<uint8_t> in(bytes);
        std::vector<uint8_t> out(bytes);
        uint32_t last = HLClock();
        for (int32_t y = 0; y < h; ++y) {
            s.ReadRect8(0, y, w, 1, in.data());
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
