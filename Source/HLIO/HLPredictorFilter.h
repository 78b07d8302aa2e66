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
    // The room the rows read start with before they grow with their data.
    static constexpr size_t kFirstRowRoom = 4096;
    // The predicted rows are read from the inner stream as many whole rows as fit in this many
    // bytes (one row when it is larger).
    static constexpr uint32_t kRowBlock = 256 * 1024;

    HL_DECLARE_CLASS(PredictorDecode, HLFilter)

    PredictorDecode() = default;

    // Starts again at the first row.
    void SetStream(HLStream* stream, bool adopt = false) override;
    // A row cut short at the end of the data is delivered as far as it came. A PNG row type
    // above 4 raises FormatErr "PredictorDecode: invalid row type". Every whole row that fits
    // in the caller's buffer is undone straight into it.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // The module's own operation: predictor 1 (none), 2 (TIFF) or 10 to 15 (PNG, the row type
    // given by each row's first byte). ArgErr for any other predictor, colors outside 1 .. 256,
    // columns below 1, bits per component other than 1, 2, 4, 8 and 16, or a row above 256 MiB;
    // nothing changes then.
    virtual void SetParameters(int32_t predictor, int32_t colors, int32_t columns, int32_t bitsPerComponent);

private:
    // The next predicted row (after its PNG type byte) in the rows read, and its byte count
    // (short for a last row cut off); null at the end of the data.
    const uint8_t* NextRow(uint32_t& n, uint8_t& type);
    // Undoes one row of n bytes into out; above is the row decoded before it.
    void UndoRow(uint8_t type, const uint8_t* row, const uint8_t* above, uint8_t* out, uint32_t n) const;

    int32_t predictor_ = 1;
    int32_t colors_ = 1;
    int32_t columns_ = 1;
    int32_t bits_ = 8;
    uint32_t rowBytes_ = 1;
    // Bytes per pixel for the PNG filters: colors x bits rounded up to whole bytes.
    uint32_t pixelBytes_ = 1;
    // The size of a block of whole predicted rows, their PNG type bytes included.
    uint32_t blockBytes_ = 1;
    // Predicted rows as read, consumed from rawPos_ to rawEnd_.
    std::vector<uint8_t> raw_;
    uint32_t rawPos_ = 0;
    uint32_t rawEnd_ = 0;
    bool innerEnded_ = false;
    // The row decoded last, the row above the next (zeros above the first); what of it a read
    // has not taken yet runs from rowPos_ to rowLen_.
    std::vector<uint8_t> above_;
    // Room for a row that a read takes only in part.
    std::vector<uint8_t> spare_;
    uint32_t rowPos_ = 0;
    uint32_t rowLen_ = 0;
    bool ended_ = false;
};
