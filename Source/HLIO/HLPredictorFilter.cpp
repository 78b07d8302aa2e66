#include "HLIO/HLPredictorFilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "HLCore/HLError.h"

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
    pixelBytes_ = static_cast<uint32_t>(std::max(1, colors * bitsPerComponent / 8));
    row_.clear();
    above_.clear();
    rowPos_ = rowLen_ = 0;
}

void PredictorDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    above_.clear();
    rowPos_ = rowLen_ = 0;
    ended_ = false;
}

void PredictorDecode::UndoTiff(uint8_t* row, uint32_t n) const
{
    if (bits_ == 8) {
        for (uint32_t i = colors_; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - colors_]);
    } else if (bits_ == 16) {
        const uint32_t step = 2u * colors_;
        for (uint32_t i = step; i + 1 < n; i += 2) {
            const uint32_t sum = ((row[i] << 8) | row[i + 1]) + ((row[i - step] << 8) | row[i - step + 1]);
            row[i] = static_cast<uint8_t>(sum >> 8);
            row[i + 1] = static_cast<uint8_t>(sum);
        }
    } else {
        // Packed samples: sample k sits at bit k x bits from the row's first (high) bit.
        const uint32_t mask = (1u << bits_) - 1;
        const uint32_t samples = std::min(n * 8u / bits_, static_cast<uint32_t>(colors_) * columns_);
        auto get = [&](uint32_t k) { return (row[k * bits_ / 8] >> (8 - bits_ - (k * bits_) % 8)) & mask; };
        for (uint32_t k = colors_; k < samples; ++k) {
            const uint32_t shift = 8 - bits_ - (k * bits_) % 8;
            const uint32_t value = (get(k) + get(k - colors_)) & mask;
            uint8_t& byte = row[k * bits_ / 8];
            byte = static_cast<uint8_t>((byte & ~(mask << shift)) | (value << shift));
        }
    }
}

void PredictorDecode::UndoPng(int32_t type, uint8_t* row, const uint8_t* above, uint32_t n) const
{
    const uint32_t bpp = pixelBytes_;
    switch (type) {
    case 0:
        break;
    case 1:
        for (uint32_t i = bpp; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
    case 2:
        for (uint32_t i = 0; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + above[i]);
        break;
    case 3:
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t left = i >= bpp ? row[i - bpp] : 0;
            row[i] = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
        }
        break;
    case 4:
        for (uint32_t i = 0; i < n; ++i) {
            const int32_t a = i >= bpp ? row[i - bpp] : 0;
            const int32_t b = above[i];
            const int32_t c = i >= bpp ? above[i - bpp] : 0;
            const int32_t p = a + b - c;
            const int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int32_t pred = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
            row[i] = static_cast<uint8_t>(row[i] + pred);
        }
        break;
    default:
        HLRaise(FormatErr, "PredictorDecode: invalid row type", kSource, 100);
    }
}

bool PredictorDecode::NextRow()
{
    const bool png = predictor_ >= 10;
    const uint32_t want = rowBytes_ + (png ? 1u : 0u);
    // The row grows with the data actually read, so that a wide row of short data costs no
    // more than twice that data; a full row keeps its room for the next.
    uint32_t got = 0;
    while (got < want) {
        if (got == row_.size())
            row_.resize(std::min<size_t>(want, std::max<size_t>(kFirstRowRoom, 2 * row_.size())));
        uint32_t n = 0;
        stream_->Read(row_.data() + got, static_cast<uint32_t>(row_.size()) - got, &n);
        if (n == 0)
            break;
        got += n;
    }
    if (got == 0 || (png && got == 1)) {
        ended_ = true;
        return false;
    }
    if (got < want)
        ended_ = true;
    uint8_t* data = row_.data() + (png ? 1 : 0);
    const uint32_t n = got - (png ? 1u : 0u);
    if (predictor_ == 2)
        UndoTiff(data, n);
    else if (png) {
        // The row above the first is zeros, made as far as the first row reaches.
        if (above_.size() < n)
            above_.resize(n, 0);
        UndoPng(row_[0], data, above_.data(), n);
        std::memcpy(above_.data(), data, n);
    }
    rowPos_ = png ? 1 : 0;
    rowLen_ = got;
    return true;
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
    while (delivered < count) {
        if (rowPos_ == rowLen_ && (ended_ || !NextRow()))
            break;
        const uint32_t n = std::min(count - delivered, rowLen_ - rowPos_);
        std::memcpy(out + delivered, row_.data() + rowPos_, n);
        rowPos_ += n;
        delivered += n;
    }
    if (countRead)
        *countRead = delivered;
}
