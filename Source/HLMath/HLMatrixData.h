// The abstract matrix interface: transforms and sinks read and write matrix-shaped data through
// it without knowing the storage. The dense matrix implements it; so can other tables.
#pragma once
#include <cstdint>

// Four-character colour-type code, first character in the most significant byte; 0 = none.
using HLColorType = uint32_t;

class HLMatrixData
{
public:
    virtual ~HLMatrixData() = default;

    // Copies size, colour type and values from another matrix.
    virtual void Assign(const HLMatrixData& source) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetSize(int32_t height, int32_t width) = 0;
    // Checked element read.
    virtual double Get(int32_t row, int32_t column) const = 0;
    // Checked, writable element reference.
    virtual double& GetRef(int32_t row, int32_t column) = 0;
    virtual HLColorType GetColorType() const = 0;
    virtual void SetColorType(HLColorType type) = 0;
};
