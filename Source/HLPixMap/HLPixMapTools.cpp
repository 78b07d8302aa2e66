/*
 * Hands out a pixel map's bytes as a stream and draws chart samples as one-pixel patches. The
 * stream's constructor settles the length and one of two modes for good: Read either locks the
 * map's storage at the current position, or goes to ReadStrips, which refills a buffer of whole
 * rows through ReadRows. Both modes advance the same position, and Read cuts each request to the
 * bytes left before it. The chart writer picks an image class by file, fills the map and then
 * writes it.
 */
#include "HLPixMap/HLPixMapTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLMatrix.h"
#include "HLPixMap/HLPixMap.h"

// The byte stream.

HLPixMapStream::HLPixMapStream(HLPixMap* map, bool adopt, bool allowStreaming) : map_(map)
{
    // Without a map the length stays 0 and streaming stays off, so the failure comes at the first
    // Read, as PtrInvalid.
    if (!map_)
        return;
    // From here the stream owns one reference in either case, so the catch block below also gives
    // up an adopted one when the constructor raises.
    if (!adopt)
        map_->AddRef();
    try {
        if (map_->GetHeight() > 0)
            length_ = uint64_t(map_->GetHeight()) * uint64_t(map_->GetRowBytes());
        streaming_ = allowStreaming && map_->CanStream() && map_->GetInfo()->GetBool("SupportsStreaming", false);
    } catch (...) {
        // The destructor does not run for a stream that was never made.
        map_->Release();
        throw;
    }
}

HLPixMapStream::~HLPixMapStream()
{
    strip_.FreeData();
    if (map_)
        map_->Release();
}

void HLPixMapStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    // A position beyond the end (after a seek) delivers nothing.
    const uint64_t left = position_ < length_ ? length_ - position_ : 0;
    const uint64_t n = std::min<uint64_t>(count, left);
    if (countRead)
        *countRead = 0;
    if (streaming_) {
        ReadStrips(static_cast<uint8_t*>(buffer), n);
    } else {
        if (!map_)
            HLRaise(PtrInvalid, "stream without pixel map", kSource, 1430);
        // An empty read ends before the lock, with the count already set to 0.
        if (n == 0)
            return;
        const uint8_t* bytes = map_->LockRead(position_, n);
        position_ += n;
        std::memcpy(buffer, bytes, static_cast<size_t>(n));
        map_->Unlock();
    }
    if (countRead)
        *countRead = static_cast<uint32_t>(n);
}

// The caller has limited count to the bytes left, so a refill finds at least one byte before the
// end.
void HLPixMapStream::ReadStrips(uint8_t* out, uint64_t count)
{
    while (count > 0) {
        if (strip_.GetAvailable() <= 0) {
            const uint64_t rowBytes = static_cast<uint64_t>(map_->GetRowBytes());
            const uint64_t rows = static_cast<uint64_t>(std::max(1, map_->GetRowsPerStep()));
            uint64_t block = 0;
            // An overflowing product is replaced by the largest value, which the next minimum cuts
            // to the bytes left. With 10 rows of 100 bytes and 4 rows per step, the strips hold
            // 400, 400 and 200 bytes.
            if (__builtin_mul_overflow(rows, rowBytes, &block))
                block = UINT64_MAX;
            block = std::min(block, length_ - position_);
            if (block > UINT32_MAX)
                HLRaise(MemFullErr, "strip of rows too large", kSource, 1450);
            // A strip always holds whole rows; the position stands at a row boundary here.
            if (rowBytes == 0 || block < rowBytes || position_ % rowBytes != 0)
                HLRaise(GeneralErr, "stream position inside a row", kSource, 1452);
            if (strip_.GetCapacity() < block)
                strip_.Reserve(static_cast<uint32_t>(block));
            // Sized first: growing the size clears the bytes.
            strip_.SetSize(static_cast<uint32_t>(block));
            strip_.Seek(0, kHLSeekStart);
            map_->ReadRows(strip_.GetData(), static_cast<int32_t>(position_ / rowBytes),
                           static_cast<int32_t>(block / rowBytes));
        }
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(count, uint64_t(strip_.GetAvailable())));
        uint32_t got = 0;
        strip_.Read(out, take, &got);
        out += got;
        position_ += got;
        count -= got;
    }
}

void HLPixMapStream::Seek(int64_t offset, int32_t origin)
{
    // The strip buffer matches the position only while both move forward together, so a streaming
    // map refuses even a seek to where it stands.
    if (streaming_)
        HLRaise(UndefProc, "a streamed pixel map reads only forward", kSource, 1448);
    switch (origin) {
    case kHLSeekStart: position_ = static_cast<uint64_t>(offset); break;
    case kHLSeekFromEnd: position_ = length_ - static_cast<uint64_t>(offset); break;
    // A negative offset moves back through unsigned wrap-around: position 10 with offset -4 gives
    // 6.
    case kHLSeekRelative: position_ += static_cast<uint64_t>(offset); break;
    default: HLRaise(ArgErr, "unknown seek origin", kSource, 1462);
    }
}

// Chart images.

void HLPixMapFillFromSamples(HLPixMap& map, const HLMatrix& samples, int32_t layout)
{
    const int64_t n = samples.GetWidth();
    const HLColorType type = samples.GetColorType();
    int64_t width = 0;
    int64_t height = 0;
    const bool byRows = layout < 0;
    if (layout > 0) {
        height = layout;
        // Rounding up gives every sample a cell: 10 samples in 4 rows need 3 columns, and the last
        // 2 of the 12 cells become white.
        width = (n + height - 1) / height;
    } else if (layout < 0) {
        width = -int64_t(layout);
        height = (n + width - 1) / width;
    } else {
        // Adding 1 keeps the height at 1 or more for no samples, so the division below is defined;
        // 8 samples give 3 rows and 3 columns.
        height = static_cast<int64_t>(std::sqrt(static_cast<double>(n + 1)));
        width = (n + height - 1) / height;
    }
    map.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), type, 0, 0, -1);
    const HLVector white = HLWhiteOfType(type);
    for (int64_t k = 0; k < width * height; ++k) {
        // Sample 6 lands at x 1, y 2 with 4 rows, but at x 2, y 1 with 4 columns filled by rows.
        const int64_t x = byRows ? k % width : k / height;
        const int64_t y = byRows ? k / width : k % height;
        map.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y),
                     k < n ? samples.GetCol(static_cast<int32_t>(k)) : white);
    }
}

bool HLPixMapWriteChartImage(const HLMatrix& samples, int32_t rows, const HLFileSpec& spec)
{
    HLObjectPtr<HLPixMap> map(HLPixMap::CreateForFile(spec), true);
    if (!map.IsValid())
        return false;
    // The row count is passed on as the layout, so 0 and negative values keep their meaning from
    // there.
    HLPixMapFillFromSamples(*map.GetPtr(), samples, rows);
    map->Write(spec, nullptr);
    return true;
}
