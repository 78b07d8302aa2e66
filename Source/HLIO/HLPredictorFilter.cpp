#include "HLIO/HLPredictorFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "HLCore/HLError.h"

namespace HLPredictorFilterLocal {

// Calls f with the pixel size as a constant for the sizes of real images (gray to CMYK at 8 and
// 16 bits), so that the bytes of one pixel stay in registers; 0 for any other size.
template <class F>
void WithPixelBytes(uint32_t bytes, F&& f)
{
    switch (bytes) {
    case 1:
        return f(std::integral_constant<uint32_t, 1>());
    case 2:
        return f(std::integral_constant<uint32_t, 2>());
    case 3:
        return f(std::integral_constant<uint32_t, 3>());
    case 4:
        return f(std::integral_constant<uint32_t, 4>());
    case 6:
        return f(std::integral_constant<uint32_t, 6>());
    case 8:
        return f(std::integral_constant<uint32_t, 8>());
    default:
        return f(std::integral_constant<uint32_t, 0>());
    }
}

// The PNG filters undone from row into out, n bytes, with bpp bytes per pixel; B is bpp as a
// constant (0 for any other size), and the pixel to the left is then held in registers rather
// than read back from out. A row shorter than a pixel takes the general road.

// Each byte plus the byte one pixel to its left (also the TIFF predictor of 8-bit samples).
template <uint32_t B>
void UndoSub(const uint8_t* row, uint8_t* out, uint32_t n, uint32_t bpp)
{
    if constexpr (B != 0) {
        if (n >= B) {
            uint32_t left[B] = {};
            uint32_t i = 0;
            for (; i + B <= n; i += B) {
                for (uint32_t k = 0; k < B; ++k) {
                    left[k] = (row[i + k] + left[k]) & 0xFF;
                    out[i + k] = static_cast<uint8_t>(left[k]);
                }
            }
            for (; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] + out[i - B]);
            return;
        }
    }
    const uint32_t first = std::min(n, bpp);
    std::memcpy(out, row, first);
    for (uint32_t i = first; i < n; ++i)
        out[i] = static_cast<uint8_t>(row[i] + out[i - bpp]);
}

void UndoUp(const uint8_t* row, const uint8_t* above, uint8_t* out, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(row[i] + above[i]);
}

template <uint32_t B>
void UndoAverage(const uint8_t* row, const uint8_t* above, uint8_t* out, uint32_t n, uint32_t bpp)
{
    if constexpr (B != 0) {
        if (n >= B) {
            uint32_t left[B] = {};
            uint32_t i = 0;
            for (; i + B <= n; i += B) {
                for (uint32_t k = 0; k < B; ++k) {
                    left[k] = (row[i + k] + ((left[k] + above[i + k]) >> 1)) & 0xFF;
                    out[i + k] = static_cast<uint8_t>(left[k]);
                }
            }
            for (; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] + ((out[i - B] + above[i]) >> 1));
            return;
        }
    }
    const uint32_t first = std::min(n, bpp);
    for (uint32_t i = 0; i < first; ++i)
        out[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
    for (uint32_t i = first; i < n; ++i)
        out[i] = static_cast<uint8_t>(row[i] + ((out[i - bpp] + above[i]) >> 1));
}

// The neighbour (left a, above b, upper left c) nearest to a + b - c, ties in that order. The
// distances are |b - c|, |a - c| and their signed sum's size, and the choice is made with
// selects, since the branches would follow the picture's noise.
inline uint32_t Paeth(int32_t a, int32_t b, int32_t c)
{
    const int32_t towardsB = b - c, towardsA = a - c;
    const int32_t pa = std::abs(towardsB), pb = std::abs(towardsA), pc = std::abs(towardsA + towardsB);
    const int32_t nearer = pb <= pc ? b : c;
    return static_cast<uint32_t>(pa <= pb && pa <= pc ? a : nearer);
}

template <uint32_t B>
void UndoPaeth(const uint8_t* row, const uint8_t* above, uint8_t* out, uint32_t n, uint32_t bpp)
{
    if constexpr (B != 0) {
        if (n >= B) {
            int32_t left[B] = {}, upperLeft[B] = {};
            uint32_t i = 0;
            for (; i + B <= n; i += B) {
                for (uint32_t k = 0; k < B; ++k) {
                    const int32_t up = above[i + k];
                    left[k] = static_cast<int32_t>((row[i + k] + Paeth(left[k], up, upperLeft[k])) & 0xFF);
                    upperLeft[k] = up;
                    out[i + k] = static_cast<uint8_t>(left[k]);
                }
            }
            for (; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] + Paeth(out[i - B], above[i], above[i - B]));
            return;
        }
    }
    const uint32_t first = std::min(n, bpp);
    for (uint32_t i = 0; i < first; ++i)
        out[i] = static_cast<uint8_t>(row[i] + above[i]);
    for (uint32_t i = first; i < n; ++i)
        out[i] = static_cast<uint8_t>(row[i] + Paeth(out[i - bpp], above[i], above[i - bpp]));
}

// The TIFF predictor of 16-bit samples, big-endian, in place; a byte that ends a cut row
// half-way through a sample stays as it is.
void UndoTiff16(uint8_t* row, uint32_t n, uint32_t colors)
{
    const uint32_t step = 2 * colors;
    for (uint32_t i = step; i + 1 < n; i += 2) {
        const uint32_t sum = ((row[i] << 8) | row[i + 1]) + ((row[i - step] << 8) | row[i - step + 1]);
        row[i] = static_cast<uint8_t>(sum >> 8);
        row[i + 1] = static_cast<uint8_t>(sum);
    }
}

// The TIFF predictor of packed samples of 1, 2 or 4 bits, in place: sample k sits at bit k x bits
// from the row's first (high) bit; the bits after the last sample stay as they are.
void UndoTiffPacked(uint8_t* row, uint32_t n, uint32_t colors, uint32_t samples, uint32_t bits)
{
    const uint32_t mask = (1u << bits) - 1;
    uint8_t previous[PredictorDecode::kMaxColors] = {};
    uint32_t color = 0;
    uint32_t bit = 0;
    samples = std::min(samples, n * 8 / bits);
    for (uint32_t k = 0; k < samples; ++k, bit += bits) {
        uint8_t& byte = row[bit >> 3];
        const uint32_t shift = 8 - bits - (bit & 7);
        uint32_t value = (byte >> shift) & mask;
        if (k >= colors) {
            value = (value + previous[color]) & mask;
            byte = static_cast<uint8_t>((byte & ~(mask << shift)) | (value << shift));
        }
        previous[color] = static_cast<uint8_t>(value);
        color = color + 1 == colors ? 0 : color + 1;
    }
}

}  // namespace HLPredictorFilterLocal

void PredictorDecode::SetParameters(int32_t predictor, int32_t colors, int32_t columns, int32_t bitsPerComponent)
{
    const bool known = predictor == 1 || predictor == 2 || (predictor >= 10 && predictor <= 15);
    const bool bitsOk = bitsPerComponent == 1 || bitsPerComponent == 2 || bitsPerComponent == 4 ||
                        bitsPerComponent == 8 || bitsPerComponent == 16;
    if (!known || !bitsOk || colors < 1 || colors > kMaxColors || columns < 1)
        HLRaise(ArgErr, "PredictorDecode", kSource, 20);
    // colors x bits stays below 2^13, so the product with the columns fits in 64 bits.
    const int64_t rowBits = int64_t(colors) * bitsPerComponent * columns;
    const int64_t rowBytes = (rowBits + 7) / 8;
    if (rowBytes > kMaxRowBytes)
        HLRaise(ArgErr, "PredictorDecode", kSource, 26);
    predictor_ = predictor;
    colors_ = colors;
    columns_ = columns;
    bits_ = bitsPerComponent;
    rowBytes_ = static_cast<uint32_t>(rowBytes);
    // A pixel of 12 bits (three 4-bit samples) reaches into a second byte, so the PNG filters
    // look two bytes back.
    pixelBytes_ = static_cast<uint32_t>((colors * bitsPerComponent + 7) / 8);
    const uint32_t stride = rowBytes_ + (predictor >= 10 ? 1u : 0u);
    blockBytes_ = stride >= kRowBlock ? stride : kRowBlock / stride * stride;
    raw_.clear();
    spare_.clear();
    above_.clear();
    rawPos_ = rawEnd_ = 0;
    rowPos_ = rowLen_ = 0;
}

void PredictorDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    above_.clear();
    rawPos_ = rawEnd_ = 0;
    innerEnded_ = false;
    rowPos_ = rowLen_ = 0;
    ended_ = false;
}

void PredictorDecode::UndoRow(uint8_t type, const uint8_t* row, const uint8_t* above, uint8_t* out, uint32_t n) const
{
    using namespace HLPredictorFilterLocal;
    if (predictor_ == 2) {
        if (bits_ == 8) {
            const uint32_t colors = static_cast<uint32_t>(colors_);
            WithPixelBytes(colors, [&](auto b) { UndoSub<decltype(b)::value>(row, out, n, colors); });
            return;
        }
        std::memcpy(out, row, n);
        if (bits_ == 16)
            UndoTiff16(out, n, static_cast<uint32_t>(colors_));
        else
            UndoTiffPacked(out, n, static_cast<uint32_t>(colors_), static_cast<uint32_t>(colors_) * columns_,
                           static_cast<uint32_t>(bits_));
        return;
    }
    const uint32_t bpp = pixelBytes_;
    switch (type) {
    case 0:
        std::memcpy(out, row, n);
        break;
    case 1:
        WithPixelBytes(bpp, [&](auto b) { UndoSub<decltype(b)::value>(row, out, n, bpp); });
        break;
    case 2:
        UndoUp(row, above, out, n);
        break;
    case 3:
        WithPixelBytes(bpp, [&](auto b) { UndoAverage<decltype(b)::value>(row, above, out, n, bpp); });
        break;
    case 4:
        WithPixelBytes(bpp, [&](auto b) { UndoPaeth<decltype(b)::value>(row, above, out, n, bpp); });
        break;
    default:
        HLRaise(FormatErr, "PredictorDecode: invalid row type", kSource, 100);
    }
}

const uint8_t* PredictorDecode::NextRow(uint32_t& n, uint8_t& type)
{
    if (ended_)
        return nullptr;
    const uint32_t lead = predictor_ >= 10 ? 1u : 0u;
    const uint32_t stride = rowBytes_ + lead;
    if (rawEnd_ - rawPos_ < stride && !innerEnded_) {
        // The start of a row moves to the front and whole rows are read behind it. The room
        // grows with the data actually read, so that a wide row of short data costs no more
        // than twice that data.
        const bool wasFull = !raw_.empty() && rawEnd_ == raw_.size();
        const uint32_t rest = rawEnd_ - rawPos_;
        if (rest > 0 && rawPos_ > 0)
            std::memmove(raw_.data(), raw_.data() + rawPos_, rest);
        rawPos_ = 0;
        rawEnd_ = rest;
        auto grow = [this] {
            raw_.resize(std::min<size_t>(blockBytes_, std::max<size_t>(kFirstRowRoom, 2 * raw_.size())));
        };
        if (raw_.empty() || (wasFull && raw_.size() < blockBytes_))
            grow();
        while (rawEnd_ < stride && !innerEnded_) {
            if (rawEnd_ == raw_.size())
                grow();
            uint32_t got = 0;
            stream_->Read(raw_.data() + rawEnd_, static_cast<uint32_t>(raw_.size()) - rawEnd_, &got);
            if (got == 0)
                innerEnded_ = true;
            rawEnd_ += got;
        }
    }
    const uint32_t available = rawEnd_ - rawPos_;
    if (available == 0 || available == lead) {
        ended_ = true;
        return nullptr;
    }
    // A row cut short is the last.
    if (available < stride)
        ended_ = true;
    const uint8_t* row = raw_.data() + rawPos_;
    const uint32_t taken = std::min(available, stride);
    rawPos_ += taken;
    type = lead ? row[0] : 0;
    n = taken - lead;
    return row + lead;
}

void PredictorDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kSource, 150);
    if (predictor_ == 1) {
        stream_->Read(buffer, count, countRead);
        return;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    if (rowPos_ < rowLen_) {
        delivered = std::min(count, rowLen_ - rowPos_);
        std::memcpy(out, above_.data() + rowPos_, delivered);
        rowPos_ += delivered;
    }
    // While rows are undone straight into the caller's buffer, the row above the next is the one
    // before it there; the last of them is kept once the read ends, however it ends.
    const bool png = predictor_ >= 10;
    const uint8_t* above = above_.data();
    uint32_t aboveInBuffer = 0;
    auto keepAbove = [&] {
        if (aboveInBuffer == 0)
            return;
        if (above_.size() < aboveInBuffer)
            above_.resize(aboveInBuffer);
        std::memcpy(above_.data(), above, aboveInBuffer);
        rowPos_ = rowLen_ = 0;
    };
    try {
        while (delivered < count) {
            uint32_t n = 0;
            uint8_t type = 0;
            const uint8_t* row = NextRow(n, type);
            if (!row)
                break;
            if (png && aboveInBuffer == 0 && above_.size() < n) {
                // Only the first row finds no row above: it is undone over zeros.
                above_.resize(n, 0);
                above = above_.data();
            }
            if (count - delivered >= n) {
                uint8_t* target = out + delivered;
                UndoRow(type, row, above, target, n);
                delivered += n;
                if (png) {
                    above = target;
                    aboveInBuffer = n;
                }
            } else {
                // A row that this read takes only in part: the rest stays for the next reads.
                if (spare_.size() < n)
                    spare_.resize(n);
                UndoRow(type, row, above, spare_.data(), n);
                spare_.swap(above_);
                above = above_.data();
                aboveInBuffer = 0;
                rowLen_ = n;
                rowPos_ = count - delivered;
                std::memcpy(out + delivered, above_.data(), rowPos_);
                delivered = count;
            }
        }
    } catch (...) {
        keepAbove();
        throw;
    }
    keepAbove();
    if (countRead)
        *countRead = delivered;
}
