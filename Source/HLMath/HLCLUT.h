// Description of a colour look-up grid: grid points per input dimension, output values per point
// stored as 8-bit, 16-bit or double elements in a block that belongs to the caller. Points are
// read and written as vectors of values 0..1, the last input dimension varying fastest.
#pragma once
#include <cstddef>
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLVector.h"

class HLCLUT
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCLUT";
    // Element types.
    static constexpr int32_t kBytes = 1;
    static constexpr int32_t kWords = 2;
    static constexpr int32_t kDoubles = 8;

    HLCLUT() = default;

    int32_t GetOutputChannels() const { return outputs_; }
    void SetOutputChannels(int32_t n) { outputs_ = n; }
    int32_t GetInputChannels() const { return sizes_.GetCount(); }
    // Existing dimensions keep their sizes; the caller sets the sizes of new ones.
    void SetInputChannels(int32_t n);

    const HLArray<int32_t>& GetGridSizes() const { return sizes_; }
    // Shares the other array (copy on write).
    void SetGridSizes(const HLArray<int32_t>& sizes) { sizes_ = sizes; }
    int32_t GetGridPoints(int32_t dimension) const;
    void SetGridPoints(int32_t dimension, int32_t n);
    // Product of the grid sizes; 0 without input dimensions.
    int32_t GetGridPointCount() const;

    int32_t GetElementType() const { return elementType_; }
    void SetElementType(int32_t type) { elementType_ = type; }

    // The block is not owned: the caller keeps it alive and frees it.
    void* GetData() const { return data_; }
    size_t GetDataSize() const { return size_; }
    void SetData(void* data, size_t sizeInBytes)
    {
        data_ = data;
        size_ = sizeInBytes;
    }

    void IndexToGridPosition(int32_t index, HLArray<int32_t>& positions) const;
    int32_t GridPositionToIndex(const HLArray<int32_t>& positions) const;
    // position / (size - 1) per dimension, 0 for a dimension of one point or fewer.
    HLVector GridPositionToFractions(const HLArray<int32_t>& positions) const;

    // The point's values scaled to 0..1 into the first output-count values of v.
    void GetGridPoint(int32_t index, HLVector& v) const;
    // Integer elements store trunc(clamp(v, 0, 1) * 255 or 65535); doubles are stored as given.
    void SetGridPoint(int32_t index, const HLVector& v);
    // Raw elements of one point, unscaled; the element type must match.
    void GetGridPointBytes(int32_t index, HLArray<uint8_t>& bytes) const;
    void SetGridPointBytes(int32_t index, const HLArray<uint8_t>& bytes);
    void GetGridPointWords(int32_t index, HLArray<uint16_t>& words) const;
    void SetGridPointWords(int32_t index, const HLArray<uint16_t>& words);

private:
    // Address of the point's first element after checking the index and that the whole point
    // lies inside the block; null for an element type without elements.
    uint8_t* PointAddress(int32_t index, int32_t indexLine, int32_t blockLine) const;

    int32_t outputs_ = 0;
    HLArray<int32_t> sizes_;
    int32_t elementType_ = 0;
    void* data_ = nullptr;
    size_t size_ = 0;
};
