// The processing operations of HLPixMap that change or move samples without filtering them:
// transforms applied to the rows in place, the one-channel operations and blends tabulated into
// device links, the copies, the combine rules and the mirror, transposition and rotation
// operations. Every row loop locks one row at a time, so file storage needs one window of a row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "HLColor/HLChannelBlendTrafo.h"
#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"
#include "HLColor/HLLinkGenericTrafo.h"
#include "HLCore/HLError.h"
#include "HLIO/HLProgress.h"
#include "HLMath/HLTrafo.h"
#include "HLPixMap/HLPixMap.h"

namespace {

// Unlocks a pixel map when the scope ends, also when the work in it raised.
class PixMapProcessingUnlock
{
public:
    // Construct it right after a successful lock call: a lock that raises then has no matching
    // unlock, and one that succeeds is undone at the end of the scope.
    explicit PixMapProcessingUnlock(HLPixMap& map) : map_(map) {}
    PixMapProcessingUnlock(const PixMapProcessingUnlock&) = delete;
    PixMapProcessingUnlock& operator=(const PixMapProcessingUnlock&) = delete;
    ~PixMapProcessingUnlock()
    {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program. An unlock failure is swallowed, and an error already unwinding stays the one
        // the caller sees.
        try {
            map_.Unlock();
        } catch (...) {
        }
    }

private:
    HLPixMap& map_;
};

bool PixMapIsValueFormat(int32_t format)
{
    return format == HLPixMap::kFormat8 || format == HLPixMap::kFormat16;
}

// The formats the copies and flips move by size: 1, 2, 10, 11, 20 and 30.
bool PixMapIsCopyFormat(int32_t format)
{
    return format == 1 || format == 2 || format == 10 || format == 11 || format == 20 || format == 30;
}

// The caller passes its own line number, so the error names the operation that was called and not
// this helper. A map is refused as its own source because CopyFrom and CopyRect allocate this map
// before they read the source.
void PixMapCheckSource(const HLPixMap* map, const HLPixMap* source, int32_t line)
{
    if (!source || source == map)
        HLRaise(ArgErr, "the source must be another pixel map", HLPixMap::kSource, line);
}

// Converts count pixels from the sample ptr on, one every step samples, through a one-row image
// conversion of the transform: the pixel's first sample is at ptr, the rest are extra samples.
void PixMapConvertRow(HLTrafo* trafo, int32_t format, uint8_t* row, int32_t first, int32_t width, int32_t inExtra,
                      int32_t outExtra)
{
    // Input and output are the same pointer, so the conversion works in place. For channel 2 of a
    // 4-channel row, first is 2 and both extras are 3: it starts at sample 2 and advances 1 + 3 =
    // 4 samples, which is one pixel.
    if (format == HLPixMap::kFormat8) {
        trafo->ConvertImage8(width, 1, row + first, row + first, inExtra, outExtra, nullptr);
    } else if (format == HLPixMap::kFormat16) {
        auto* words = reinterpret_cast<uint16_t*>(row) + first;
        trafo->ConvertImage16(width, 1, words, words, inExtra, outExtra, nullptr);
    } else {
        HLRaise(FormatErr, "sample format without values", HLPixMap::kSource, 70);
    }
}

// A transform over the unit range tabulated into a new device link with the given grid.
HLObjectPtr<HLLinkGenericTrafo> PixMapUnitLink(HLTrafo* trafo, int32_t inputs, int32_t grid)
{
    // The input range runs from 0 to 1 in each dimension. With a grid of 2 the link holds just the
    // two ends of each input, which is enough for a function that is a straight line between them.
    HLVector lo(inputs, 0), hi(inputs, 0);
    for (int32_t c = 0; c < inputs; ++c)
        hi[c] = 1.0;
    const HLVector outLo(1, 0, 0.0), outHi(1, 0, 1.0);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    link->BuildFromTrafoListsInRanges(nullptr, trafo, nullptr, lo, hi, outLo, outHi, grid, 0, nullptr);
    return link;
}

}  // namespace

// Transforms.

void HLPixMap::ApplyTrafo(HLTrafo* trafo)
{
    if (!trafo)
        HLRaise(ArgErr, "no transform", kSource, 900);
    // The channel counts are checked before ConvertFormat, so a transform that does not fit is
    // refused while the samples are still unchanged.
    const int32_t src = trafo->GetSrcDim();
    const int32_t dst = trafo->GetDstDim(0);
    if (src > channels_ || dst > channels_ || src < 1 || dst < 1)
        HLRaise(FormatErr, "the transform has more channels than the pixel map", kSource, 904);
    ConvertFormat(0);
    for (int32_t row = 0; row < height_; ++row) {
        uint8_t* bytes = GetRowDataReadWrite(row);
        PixMapProcessingUnlock unlock(*this);
        // Both extras fill the pixel up to channels_, so reading and writing advance in step. A
        // 3-to-1 transform on a 4-channel map gets extras 1 and 3, and the result lands in channel
        // 0.
        PixMapConvertRow(trafo, format_, bytes, 0, width_, channels_ - src, channels_ - dst);
    }
}

// A negative channel stands for every channel: the same one-to-one transform is then run once per
// channel over the locked row. A channel of channels_ or above is refused.
void HLPixMap::ApplyChannelTrafo(HLTrafo* trafo, int32_t channel)
{
    if (!trafo)
        HLRaise(ArgErr, "no transform", kSource, 915);
    if (trafo->GetSrcDim() != 1 || trafo->GetDstDim(0) != 1)
        HLRaise(FormatErr, "a channel transform takes one channel to one", kSource, 917);
    if (channel >= channels_)
        HLRaise(IndexError, "no such channel", kSource, 919);
    ConvertFormat(0);
    // On a 4-channel map, channel -1 gives the range 0 to 3, while channel 2 gives 2 to 2.
    const int32_t first = channel < 0 ? 0 : channel;
    const int32_t last = channel < 0 ? channels_ - 1 : channel;
    for (int32_t row = 0; row < height_; ++row) {
        uint8_t* bytes = GetRowDataReadWrite(row);
        PixMapProcessingUnlock unlock(*this);
        for (int32_t c = first; c <= last; ++c)
            PixMapConvertRow(trafo, format_, bytes, c, width_, channels_ - 1, channels_ - 1);
    }
}

// Blends one channel of the source into one channel of this map, row by row. The source may be
// wider or higher than needed, since just width_ pixels of the requested rows are read. Its range
// checks subtract the first row from the height because adding it to rowCount could overflow.
// Progress is reported per row: five rows give 0, 0.25, 0.5, 0.75 and 1.
void HLPixMap::MergeRows(HLPixMap* source, HLTrafo* trafo, int32_t channel, int32_t sourceChannel, int32_t firstRow,
                         int32_t sourceFirstRow, int32_t rowCount, HLProgress* progress)
{
    if (!source || !trafo)
        HLRaise(ArgErr, "no source or no transform", kSource, 935);
    if (trafo->GetSrcDim() != 2 || trafo->GetDstDim(0) != 1)
        HLRaise(FormatErr, "a merge transform takes two channels to one", kSource, 937);
    // This map takes on the source's sample format, so that one pointer type serves both inputs of
    // the transform. The format comparison further down confirms that the two really agree.
    ConvertFormat(source->GetSampleFormat());
    // Every row and sample read must lie inside both images.
    if (rowCount < 0 || channel < 0 || channel >= channels_ || sourceChannel < 0 ||
        sourceChannel >= source->GetChannels() || source->GetWidth() < width_ || firstRow < 0 ||
        sourceFirstRow < 0 || rowCount > height_ - firstRow || rowCount > source->GetHeight() - sourceFirstRow)
        HLRaise(IndexError, "rows or channels outside the images", kSource, 942);
    if (format_ != source->GetFormat() || !PixMapIsValueFormat(format_))
        HLRaise(FormatErr, "sample format without values", kSource, 944);
    // Steps are counted in samples, not bytes, and differ between the inputs when the maps have
    // different channel counts.
    const int32_t inSteps[2] = {channels_, source->GetChannels()};
    const int32_t outSteps[1] = {channels_};
    for (int32_t i = 0; i < rowCount; ++i) {
        const uint8_t* from = source->GetRowData(sourceFirstRow + i);
        PixMapProcessingUnlock unlockSource(*source);
        uint8_t* to = GetRowDataReadWrite(firstRow + i);
        PixMapProcessingUnlock unlockThis(*this);
        if (format_ == kFormat8) {
            // The first input is this map's own channel and is also the output, so the transform
            // overwrites the value it has just read. The order matters for blends that are not
            // symmetric: own value first, source value second.
            const uint8_t* in[2] = {to + channel, from + sourceChannel};
            uint8_t* out[1] = {to + channel};
            trafo->ConvertPixels8(width_, in, out, inSteps, outSteps, nullptr);
        } else {
            auto* words = reinterpret_cast<uint16_t*>(to);
            const uint16_t* in[2] = {words + channel, reinterpret_cast<const uint16_t*>(from) + sourceChannel};
            uint16_t* out[1] = {words + channel};
            trafo->ConvertPixels16(width_, in, out, inSteps, outSteps, nullptr);
        }
        // One row is all of the work: it reports 1.
        if (progress)
            progress->SetProgress(rowCount > 1 ? double(i) / double(rowCount - 1) : 1.0);
    }
}

// Tabulates the operation into a link once and then runs that link over the pixels. A negative
// channel is passed on and so applies the operation to all channels.
void HLPixMap::ApplyChannel(int32_t channel, double strength, int32_t mode, double operand)
{
    ConvertFormat(0);
    HLObjectPtr<HLApplyChannelTrafo> operation(new HLApplyChannelTrafo(strength, mode, operand), true);
    // The scaling and the identity are straight lines, exact on a grid of two points. A power or
    // a clipped sum is not: it goes into the link's input curves, which are tabulated finely
    // (a grid of two points alone would draw a straight line between its ends).
    HLObjectPtr<HLLinkGenericTrafo> link;
    if (mode == 2 || mode == 3) {
        link = HLObjectPtr<HLLinkGenericTrafo>(new HLLinkGenericTrafo(), true);
        operation->BuildLink(link.GetPtr());
    } else {
        link = PixMapUnitLink(operation.GetPtr(), 1, 2);
    }
    ApplyChannelTrafo(link.GetPtr(), channel);
}

// Covers all height_ rows of this map from row 0, so MergeRows raises IndexError if the source is
// narrower or lower than this map. A larger source contributes its top left part.
void HLPixMap::MergeChannel(HLPixMap* source, int32_t channel, int32_t sourceChannel, double strength,
                            int32_t blendMode, double operand)
{
    if (!source)
        HLRaise(ArgErr, "no source", kSource, 985);
    HLObjectPtr<HLMergeChannelTrafo> blend(new HLMergeChannelTrafo(strength, blendMode, operand), true);
    HLObjectPtr<HLLinkGenericTrafo> link(new HLLinkGenericTrafo(), true);
    blend->BuildLink(link.GetPtr());
    MergeRows(source, link.GetPtr(), channel, sourceChannel, 0, 0, height_, nullptr);
}

// Copies.

void HLPixMap::CopyFrom(HLPixMap* source)
{
    PixMapCheckSource(this, source, 1000);
    // A 16-bit source keeps its depth; any other format allocates 8-bit samples here, and a format
    // without values is then refused below, after the allocation.
    Allocate(source->GetWidth(), source->GetHeight(), source->GetColorType(),
             source->GetFormat() == kFormat16 ? kFormat16 : kFormat8, 0, -1);
    // An empty source ends the copy here: size and colour type are taken over, but resolution,
    // profile, extras and image resources are not.
    if (width_ == 0 || height_ == 0)
        return;
    resolutionX_ = source->GetResolutionX();
    resolutionY_ = source->GetResolutionY();
    if (!PixMapIsValueFormat(source->GetFormat()))
        HLRaise(FormatErr, "sample format without values", kSource, 1008);
    const uint64_t rowBytes = uint64_t(GetRowBytes());
    for (int32_t row = 0; row < height_; ++row) {
        const uint8_t* bytes = source->GetRowData(row);
        PixMapProcessingUnlock unlock(*source);
        // The row goes straight into the storage at its byte offset, so this map needs no row lock
        // and only the source row is held.
        data_->Write(bytes, uint64_t(GetRowOffset(row)), rowBytes);
    }
    SetProfile(source->GetProfile(true), false);
    CopyExtras(*source);
    SetImageResources(source->GetImageResources(), false);
}

// Unlike PasteRect, this clips the rectangle to the source and reallocates this map to the clipped
// size. Pixels are copied, but resolution, profile and image resources are not carried over as in
// CopyFrom.
void HLPixMap::CopyRect(HLPixMap* source, int32_t x, int32_t y, int32_t w, int32_t h)
{
    PixMapCheckSource(this, source, 1025);
    // A negative corner would read before the rectangle's rows.
    if (x < 0 || y < 0)
        HLRaise(IndexError, "rectangle outside the image", kSource, 1028);
    // The corner is clamped before the size, so the remaining width cannot be negative. In a
    // source 100 wide, x = 90 with w = 20 leaves w = 10, and x = 120 becomes 100 with w = 0. A
    // negative w or h also ends as 0.
    x = std::min(x, source->GetWidth());
    y = std::min(y, source->GetHeight());
    w = std::max(0, std::min(w, source->GetWidth() - x));
    h = std::max(0, std::min(h, source->GetHeight() - y));
    Allocate(w, h, source->GetColorType(), source->GetFormat(), 0, -1);
    if (w == 0 || h == 0)
        return;
    if (!source->GetData())
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1036);
    if (!PixMapIsCopyFormat(format_))
        HLRaise(FormatErr, "sample format without a size", kSource, 1038);
    // This map is exactly w pixels wide after the allocation and has the source's colour type and
    // format, so its row length is also the length of the run read from the source.
    const size_t rowBytes = size_t(GetRowBytes());
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* from = source->GetPixelData(x, y + i, w);
        PixMapProcessingUnlock unlockSource(*source);
        uint8_t* to = GetRowDataWrite(i);
        PixMapProcessingUnlock unlockThis(*this);
        std::memcpy(to, from, rowBytes);
    }
}

// Overwrites a rectangle of this map in place, keeping its size and the pixels around it. Both
// maps must already share format and channel count, because the bytes are moved without
// conversion.
void HLPixMap::PasteRect(HLPixMap* source, int32_t sourceX, int32_t sourceY, int32_t w, int32_t h, int32_t x,
                         int32_t y)
{
    PixMapCheckSource(this, source, 1050);
    if (!PixMapIsCopyFormat(format_))
        HLRaise(FormatErr, "sample format without a size", kSource, 1052);
    // Nothing is clipped: a rectangle outside either image or another pixel layout would move
    // bytes that belong to neither rectangle.
    if (source->GetFormat() != format_ || source->GetChannels() != channels_)
        HLRaise(FormatErr, "the pixel maps differ in their pixel layout", kSource, 1056);
    // The signs are tested first, so the subtractions cannot overflow, whereas sums such as
    // sourceX + w could. An empty rectangle on the edge passes.
    if (w < 0 || h < 0 || sourceX < 0 || sourceY < 0 || x < 0 || y < 0 || w > source->GetWidth() - sourceX ||
        h > source->GetHeight() - sourceY || w > width_ - x || h > height_ - y)
        HLRaise(IndexError, "rectangle outside the image", kSource, 1059);
    if (w == 0)
        return;
    const size_t runBytes = size_t(w) * size_t(GetPixelBytes());
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* from = source->GetPixelData(sourceX, sourceY + i, w);
        PixMapProcessingUnlock unlockSource(*source);
        uint8_t* to = GetPixelDataWrite(x, y + i, w);
        PixMapProcessingUnlock unlockThis(*this);
        std::memcpy(to, from, runBytes);
    }
}

// Lays the source over this map with its top left corner at (x, y), which may be negative. Modes 1
// to 5 work per channel, 6 and 7 scale by the source's grey, 8 and 9 darken by its black or grey,
// and above 9 the source pixel is stored without colour conversion.
void HLPixMap::Combine(int32_t x, int32_t y, HLPixMap* source, int32_t mode)
{
    PixMapCheckSource(this, source, 1075);
    const int32_t n = HLColorTypeChannels(colorType_);
    const bool ink = HLIsInkColorType(colorType_);
    for (int32_t i = 0; i < source->GetWidth(); ++i) {
        // With x = -2 the source columns 0 and 1 are skipped and column 2 lands in column 0. Past
        // the right edge the loop can stop, since dx only grows; rows are treated likewise.
        const int32_t dx = x + i;
        if (dx < 0)
            continue;
        if (dx >= width_)
            break;
        for (int32_t j = 0; j < source->GetHeight(); ++j) {
            const int32_t dy = y + j;
            if (dy < 0)
                continue;
            if (dy >= height_)
                break;
            HLVector s = source->GetPixel(i, j);
            if (mode > 9) {
                SetPixel(dx, dy, s);
                continue;
            }
            const HLVector d = GetPixel(dx, dy);
            if (mode == 6 || mode == 7) {
                // Components count from 0 to 100, hence the factor 0.01. A source grey of 25
                // multiplies the destination by 0.25 in mode 6 and by 0.75 in mode 7.
                const double g = HLColorConvert(HLColorTypes::kGray, s).At(0);
                const double f = mode == 6 ? g * 0.01 : 1.0 - g * 0.01;
                s = d;
                for (int32_t k = 0; k < s.GetDim(); ++k)
                    s[k] = d.At(k) * f;
            } else if (mode == 8 || mode == 9) {
                // The fourth component of the source serves as the amount when there is one,
                // otherwise its grey. An amount of 0 gives f = 1 and leaves the destination
                // unchanged.
                const double r = s.GetDim() >= 4 ? s.At(3) : HLColorConvert(HLColorTypes::kGray, s).At(0);
                const double f = 1.0 - r * 0.01;
                s = d;
                if (mode == 8 && n > 3) {
                    // Moves the fourth channel towards 100 by the amount: with r = 50 and a value
                    // of 20 the result is 100 - 0.5 * 80 = 60. The other channels stay as they
                    // are.
                    s[3] = 100.0 - f * (100.0 - s.At(3));
                } else {
                    // Ink values approach 100 and other values approach 0 by the same share: at f
                    // = 0.5, 80 becomes 90 as ink and 40 otherwise. A fourth channel is left
                    // alone, and a one-channel type stops after its only component.
                    for (int32_t k = 0; k < std::min(3, n); ++k)
                        s[k] = ink ? 100.0 - f * (100.0 - s.At(k)) : f * s.At(k);
                }
            } else {
                s = HLColorConvert(colorType_, s);
                // The bound is the smallest of the three counts, so neither vector is read beyond
                // its end.
                for (int32_t k = 0; k < std::min(n, std::min(s.GetDim(), d.GetDim())); ++k) {
                    const double sk = s.At(k), dk = d.At(k);
                    switch (mode) {
                    case 1: s[k] = std::min(sk, dk); break;
                    case 2: s[k] = std::max(sk, dk); break;
                    case 3: s[k] = 0.5 * sk + 0.5 * dk; break;
                    // Modes 4 and 5 treat a value of 0 or less as empty and differ in who wins
                    // when both are set: for source 10 and destination 30, mode 4 gives 10 and
                    // mode 5 gives 30.
                    case 4: s[k] = sk <= 0 ? dk : sk; break;
                    case 5: s[k] = dk > 0 ? dk : sk; break;
                    // Any other mode up to 9, such as 0, keeps the source value after its
                    // conversion to this map's colour type.
                    default: break;
                    }
                }
            }
            SetPixel(dx, dy, s);
        }
    }
}

// Geometry.

void HLPixMap::FlipVertical()
{
    if (!PixMapIsCopyFormat(format_))
        HLRaise(FormatErr, "sample format without a size", kSource, 1135);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1137);
    if (GetImageBytes() == 0)
        return;
    // The whole image is locked at once, because the exchange needs a row from each end at the
    // same time.
    uint8_t* bytes = GetAllDataReadWrite();
    PixMapProcessingUnlock unlock(*this);
    const size_t rowBytes = size_t(GetRowBytes());
    std::vector<uint8_t> spare(rowBytes);
    // With 5 rows, 0 trades with 4 and 1 with 3, and the middle row stays. Running to height_
    // would swap the pairs back again.
    for (int32_t k = 0; k < height_ / 2; ++k) {
        uint8_t* top = bytes + size_t(k) * rowBytes;
        uint8_t* bottom = bytes + size_t(height_ - 1 - k) * rowBytes;
        std::memcpy(spare.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, spare.data(), rowBytes);
    }
}

namespace {

// Exchanges the pixels k and count - 1 - k of a run of count pixels of size bytes each.
void PixMapReverseRun(uint8_t* run, int64_t count, size_t size)
{
    // Stopping at half the count keeps the two ranges apart, as swap_ranges requires. Bytes inside
    // a pixel keep their order, so channels are not reversed.
    for (int64_t k = 0; k < count / 2; ++k)
        std::swap_ranges(run + size_t(k) * size, run + size_t(k + 1) * size, run + size_t(count - 1 - k) * size);
}

}  // namespace

void HLPixMap::FlipHorizontal()
{
    if (!PixMapIsCopyFormat(format_))
        HLRaise(FormatErr, "sample format without a size", kSource, 1165);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1167);
    if (GetImageBytes() == 0)
        return;
    uint8_t* bytes = GetAllDataReadWrite();
    PixMapProcessingUnlock unlock(*this);
    const size_t rowBytes = size_t(GetRowBytes());
    for (int32_t row = 0; row < height_; ++row)
        PixMapReverseRun(bytes + size_t(row) * rowBytes, width_, size_t(GetPixelBytes()));
}

// Reversing the image as one run of pixels turns it by 180 degrees: in a 3 by 2 image, pixel (0,
// 0) at index 0 goes to index 5, which is (2, 1). This relies on rows following each other without
// padding.
void HLPixMap::Rotate180()
{
    if (!PixMapIsValueFormat(format_))
        ConvertFormat(kFormat16);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1182);
    if (GetImageBytes() == 0)
        return;
    uint8_t* bytes = GetAllDataReadWrite();
    PixMapProcessingUnlock unlock(*this);
    // The product is widened before multiplying, since width times height can exceed 32 bits.
    PixMapReverseRun(bytes, int64_t(width_) * height_, size_t(GetPixelBytes()));
}

// Builds the result in new storage, as a non-square image cannot be transposed by simple pairwise
// exchange. Until the copy is complete this map keeps its size and pixels, so a failure leaves
// both as they were.
void HLPixMap::Transpose()
{
    if (!PixMapIsCopyFormat(format_))
        HLRaise(FormatErr, "sample format without a size", kSource, 1192);
    if (!data_)
        HLRaise(GeneralErr, "pixel map without storage", kSource, 1194);
    const int32_t format = GetSampleBytes() == 2 ? kFormat16 : kFormat8;
    const uint64_t size = uint64_t(GetImageBytes());
    HLPixMapData* fresh = NewPixelData(size, -1);
    try {
        if (size) {
            uint8_t* out = fresh->LockWrite(0, size);
            if (!out)
                HLRaise(GeneralErr, "pixel storage refused the lock", kSource, 1202);
            // Declared inside the block, so the new storage is unlocked before SetData receives
            // it, and also before the handler releases it after a failure.
            struct FreshUnlock
            {
                HLPixMapData* data;
                ~FreshUnlock() { data->Unlock(); }
            } unlockFresh{fresh};
            const uint8_t* in = GetAllData();
            PixMapProcessingUnlock unlock(*this);
            const size_t pixel = size_t(GetPixelBytes());
            for (int32_t y = 0; y < height_; ++y) {
                const uint8_t* from = in + size_t(y) * size_t(width_) * pixel;
                // Pixel (x, y) moves to row x, column y, and a new row holds height_ pixels. In a
                // 3 by 2 image, (1, 0) goes from index 1 to 1 * 2 + 0 = 2.
                for (int32_t x = 0; x < width_; ++x)
                    std::memcpy(out + (size_t(x) * size_t(height_) + size_t(y)) * pixel, from + size_t(x) * pixel,
                                pixel);
            }
        }
    } catch (...) {
        fresh->Release();
        throw;
    }
    // The resolutions change places together with the sides, so the physical proportions stay
    // right. This also happens for an empty image: 0 by 5 becomes 5 by 0.
    std::swap(width_, height_);
    std::swap(resolutionX_, resolutionY_);
    SetData(fresh, true, format);
}

// Pixel (x, y) goes to (y, x) and then to (y, w - 1 - x) for the old width w, so the top right
// corner ends at the top left. Flipping before transposing would turn the image right instead.
void HLPixMap::RotateLeft()
{
    Transpose();
    FlipVertical();
}

// After the transposition the width is the old height h, so (x, y) ends at (h - 1 - y, x) and the
// top left corner arrives at the top right.
void HLPixMap::RotateRight()
{
    Transpose();
    FlipHorizontal();
}
