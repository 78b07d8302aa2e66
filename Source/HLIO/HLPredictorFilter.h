// The undoing of the TIFF and PNG predictors of PDF image data as a reading stream filter: rows
// of colors x columns samples of 1, 2, 4, 8 or 16 bits. Registered as the module
// "PredictorDecode".
#pragma once
#include <cstdint>

#include <vector>

#include "HLIO/HLFilter.h"

class PredictorDecode : public HLFilter
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLPredictorFilter";
    // Limits of the parameters, far beyond real images; a row holds at most 256 MiB.
    static constexpr int32_t kMaxColors = 256;
    static constexpr int64_t kMaxRowBytes = int64_t(1) << 28;
    // The room a row starts with before it grows with its data.
    static constexpr size_t kFirstRowRoom = 4096;

    HL_DECLARE_CLASS(PredictorDecode, HLFilter)

    PredictorDecode() = default;

    // Starts again at the first row.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // A row cut short at the end of the data is delivered as far as it came. A PNG row type
    // above 4 raises FormatErr "PredictorDecode: invalid row type".
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // The module's own operation: predictor 1 (none), 2 (TIFF) or 10 to 15 (PNG, the row type
    // given by each row's first byte). ArgErr for any other predictor, colors outside 1 .. 256,
    // columns below 1, bits per component other than 1, 2, 4, 8 and 16, or a row above 256 MiB;
    // nothing changes then.
    virtual void SetParameters(int32_t predictor, int32_t colors, int32_t columns, int32_t bitsPerComponent);

private:
    // Reads and undoes the next row; false at the end of the data.
    bool NextRow();
    void UndoTiff(uint8_t* row, uint32_t n) const;
    void UndoPng(int32_t type, uint8_t* row, const uint8_t* above, uint32_t n) const;

    int32_t predictor_ = 1;
    int32_t colors_ = 1;
    int32_t columns_ = 1;
    int32_t bits_ = 8;
    uint32_t rowBytes_ = 1;
    // Bytes per pixel for the PNG filters, at least 1.
    uint32_t pixelBytes_ = 1;
    std::vector<uint8_t> row_;
    std::vector<uint8_t> above_;
    uint32_t rowPos_ = 0;
    uint32_t rowLen_ = 0;
    bool ended_ = false;
};
