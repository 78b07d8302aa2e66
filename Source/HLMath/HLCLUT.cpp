/*
 * Converts between grid indices, grid positions and stored elements. The channel counts, grid
 * sizes, element type and block are set independently, in any order, and are checked together only
 * when a point is accessed. Each access goes through PointAddress, which turns the index into a
 * byte address; the vector methods then scale the elements, while the byte and word methods copy
 * them raw. Writes go straight into the caller's block, so they show to everyone who uses it.
 */
#include "HLMath/HLCLUT.h"

#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLMath/HLMathTools.h"

namespace {

// Size 0 marks an unknown element type. PointAddress answers it with null, and GetGridPoint and
// SetGridPoint then return without doing anything.
size_t ElementSize(int32_t type)
{
    switch (type) {
    case HLCLUT::kBytes:
        return 1;
    case HLCLUT::kWords:
        return 2;
    case HLCLUT::kDoubles:
        return 8;
    default:
        return 0;
    }
}

template <typename T, int32_t kScale>
T HLCLUTQuantise(double v)
{
    if (!(v > 0.0))  // NaN stores 0 as well
        return 0;
    // Values from 1 up are settled before the cast, since converting a double outside the range of
    // T is undefined. Below 1 the cast truncates: 0.5 * 255 = 127.5 is stored as 127 and reads
    // back as about 0.498.
    if (v >= 1.0)
        return static_cast<T>(kScale);
    return static_cast<T>(v * kScale);
}

}  // namespace

void HLCLUT::SetInputChannels(int32_t n)
{
    const int32_t old = sizes_.GetCount();
    if (n == old)
        return;
    sizes_.SetCount(n);
    // New dimensions have no points until the caller sets them (the array leaves them unset).
    for (int32_t d = old; d < n; ++d)
        sizes_.ElementAt(d) = 0;
}

int32_t HLCLUT::GetGridPoints(int32_t dimension) const
{
    if (dimension < 0 || dimension >= sizes_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 88);
    return sizes_.GetAt(dimension);
}

void HLCLUT::SetGridPoints(int32_t dimension, int32_t n)
{
    if (dimension < 0 || dimension >= sizes_.GetCount())
        HLRaise(IndexError, nullptr, kSource, 96);
    sizes_.ElementAt(dimension) = n;
}

int32_t HLCLUT::GetGridPointCount() const
{
    return ArrayProduct(sizes_);
}

void HLCLUT::IndexToGridPosition(int32_t index, HLArray<int32_t>& positions) const
{
    const int32_t n = sizes_.GetCount();
    if (positions.GetCount() < n)
        HLRaise(IndexError, nullptr, kSource, 112);
    if (n == 0)
        return;
    int32_t* out = positions.GetData();
    const int32_t* sizes = sizes_.GetConstData();
    // c is the number of points that one step in dimension i spans. With sizes 2, 3, 4 and index
    // 17, the last position is 17 % 4 = 1, the middle one (17 / 4) % 3 = 1 and the first (17 / 12)
    // % 2 = 1.
    int32_t c = 1;
    // A dimension without points makes every earlier dimension's product 0: those positions
    // stay 0 rather than dividing by it.
    for (int32_t i = n - 1; i >= 0; --i) {
        out[i] = sizes[i] > 0 && c > 0 ? (index / c) % sizes[i] : 0;
        c *= sizes[i];
    }
}

int32_t HLCLUT::GridPositionToIndex(const HLArray<int32_t>& positions) const
{
    const int32_t n = sizes_.GetCount();
    if (positions.GetCount() < n)
        HLRaise(IndexError, nullptr, kSource, 128);
    int32_t index = 0;
    // Reverses IndexToGridPosition: sizes 2, 3, 4 and positions 1, 1, 1 give (1 * 3 + 1) * 4 + 1 =
    // 17. Positions are not checked against the sizes, so one that is too large runs into the next
    // point of an earlier dimension.
    for (int32_t i = 0; i < n; ++i)
        index = index * sizes_.GetAt(i) + positions.GetAt(i);
    return index;
}

HLVector HLCLUT::GridPositionToFractions(const HLArray<int32_t>& positions) const
{
    const int32_t n = sizes_.GetCount();
    if (positions.GetCount() < n)
        HLRaise(IndexError, nullptr, kSource, 139);
    HLVector v(n, 0, HLVector::Uninitialized{});
    double* out = v.GetData();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = sizes_.GetAt(i);
        // The first point maps to 0 and the last to 1; position 2 of 5 points gives 2 / 4 = 0.5. A
        // single point would divide by zero, hence the size test.
        out[i] = size > 1 ? static_cast<double>(positions.GetAt(i)) / (size - 1) : 0.0;
    }
    return v;
}

// The two line arguments are only passed on to HLRaise, so that an error carries the numbers of
// the calling method.
uint8_t* HLCLUT::PointAddress(int32_t index, int32_t indexLine, int32_t blockLine) const
{
    if (index < 0 || index >= GetGridPointCount())
        HLRaise(IndexError, nullptr, kSource, indexLine);
    const size_t element = ElementSize(elementType_);
    if (element == 0)
        return nullptr;
    // Every element of the point must lie inside the block, not only its first one.
    const size_t outputs = outputs_ > 0 ? static_cast<size_t>(outputs_) : 0;
    // With 3 outputs of 16 bits, point 4 starts at byte 4 * 3 * 2 = 24 and needs a block of at
    // least 30 bytes. A null block raises even when there are no outputs.
    const size_t start = static_cast<size_t>(index) * outputs * element;
    if (!data_ || start + outputs * element > size_)
        HLRaise(IndexError, nullptr, kSource, blockLine);
    return static_cast<uint8_t*>(data_) + start;
}

void HLCLUT::GetGridPoint(int32_t index, HLVector& v) const
{
    const uint8_t* p = PointAddress(index, 153, 172);
    if (!p)
        return;
    // The vector is not resized: it must already hold outputs_ values, and values beyond them stay
    // as they were.
    if (v.GetDim() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 176);
    v.Detach();
    double* out = v.GetData();
    switch (elementType_) {
    case kBytes:
        for (int32_t j = 0; j < outputs_; ++j)
            out[j] = p[j] / 255.0;
        break;
    case kWords:
        for (int32_t j = 0; j < outputs_; ++j) {
            uint16_t w;
            // The block comes from the caller and may have any alignment, so words are copied
            // bytewise rather than read through a uint16_t pointer.
            std::memcpy(&w, p + 2 * j, sizeof w);
            out[j] = w / 65535.0;
        }
        break;
    default:
        // Only kDoubles gets here, because PointAddress returned null for unknown types. Doubles
        // are copied without scaling or clamping.
        std::memcpy(out, p, static_cast<size_t>(std::max(outputs_, 0)) * sizeof(double));
        break;
    }
}

void HLCLUT::SetGridPoint(int32_t index, const HLVector& v)
{
    uint8_t* p = PointAddress(index, 213, 232);
    if (!p)
        return;
    // Checked before the first write, so a vector that is too short leaves the point unchanged.
    if (v.GetDim() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 236);
    const double* in = v.GetData();
    switch (elementType_) {
    case kBytes:
        for (int32_t j = 0; j < outputs_; ++j)
            p[j] = HLCLUTQuantise<uint8_t, 255>(in[j]);
        break;
    case kWords:
        for (int32_t j = 0; j < outputs_; ++j) {
            const uint16_t w = HLCLUTQuantise<uint16_t, 65535>(in[j]);
            std::memcpy(p + 2 * j, &w, sizeof w);
        }
        break;
    default:
        std::memcpy(p, in, static_cast<size_t>(std::max(outputs_, 0)) * sizeof(double));
        break;
    }
}

void HLCLUT::GetGridPointBytes(int32_t index, HLArray<uint8_t>& bytes) const
{
    if (index < 0 || index >= GetGridPointCount())
        HLRaise(IndexError, nullptr, kSource, 263);
    if (elementType_ != kBytes)
        HLRaise(ArgErr, nullptr, kSource, 265);
    // The element type is known to be kBytes by now, so the address cannot be null. PointAddress
    // repeats the index test and adds the test against the block.
    const uint8_t* p = PointAddress(index, 263, 267);
    if (bytes.GetCount() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 269);
    // The guard also keeps a negative count from becoming a huge copy length.
    if (outputs_ > 0)
        std::memcpy(bytes.GetData(), p, static_cast<size_t>(outputs_));
}

void HLCLUT::SetGridPointBytes(int32_t index, const HLArray<uint8_t>& bytes)
{
    if (index < 0 || index >= GetGridPointCount())
        HLRaise(IndexError, nullptr, kSource, 277);
    if (elementType_ != kBytes)
        HLRaise(ArgErr, nullptr, kSource, 279);
    uint8_t* p = PointAddress(index, 277, 281);
    if (bytes.GetCount() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 283);
    // Stores the bytes as given, without the clamping and truncation of SetGridPoint.
    if (outputs_ > 0)
        std::memcpy(p, bytes.GetConstData(), static_cast<size_t>(outputs_));
}

void HLCLUT::GetGridPointWords(int32_t index, HLArray<uint16_t>& words) const
{
    if (index < 0 || index >= GetGridPointCount())
        HLRaise(IndexError, nullptr, kSource, 291);
    if (elementType_ != kWords)
        HLRaise(ArgErr, nullptr, kSource, 293);
    const uint8_t* p = PointAddress(index, 291, 295);
    if (words.GetCount() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 297);
    // Words are copied in the machine's own byte order, and the length is in bytes: 3 outputs copy
    // 6.
    if (outputs_ > 0)
        std::memcpy(words.GetData(), p, static_cast<size_t>(outputs_) * sizeof(uint16_t));
}

void HLCLUT::SetGridPointWords(int32_t index, const HLArray<uint16_t>& words)
{
    if (index < 0 || index >= GetGridPointCount())
        HLRaise(IndexError, nullptr, kSource, 305);
    if (elementType_ != kWords)
        HLRaise(ArgErr, nullptr, kSource, 307);
    uint8_t* p = PointAddress(index, 305, 309);
    // As in the other setters, the length test comes before the copy, so a failed call changes
    // nothing in the block.
    if (words.GetCount() < outputs_)
        HLRaise(IndexError, nullptr, kSource, 311);
    if (outputs_ > 0)
        std::memcpy(p, words.GetConstData(), static_cast<size_t>(outputs_) * sizeof(uint16_t));
}
