// Tools around the pixel maps: the pixel bytes of a pixel map as a read-only byte stream, and
// chart samples drawn as a grid of one-pixel patches.
#pragma once
#include <cstdint>

#include "HLIO/HLBuffer.h"
#include "HLIO/HLStream.h"

class HLFileSpec;
class HLMatrix;
class HLPixMap;

// The image data of a pixel map in its own layout, height x row bytes long. A pixel map whose
// class reads rows in strips, opened on a file that allows it, is streamed: strips are fetched
// through ReadRows as the reader advances, and the stream then only reads forward. Otherwise the
// bytes come from the pixel storage, and the stream can seek.
class HLPixMapStream : public HLStreamImplemented
{
public:
    static constexpr const char* kSource = "Source/HLPixMap/HLPixMapTools";

    // Holds the pixel map with a new reference unless adopt is set.
    HLPixMapStream(HLPixMap* map, bool adopt, bool allowStreaming);
    HLPixMapStream(const HLPixMapStream&) = delete;
    HLPixMapStream& operator=(const HLPixMapStream&) = delete;
    ~HLPixMapStream() override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Origin 0 from the start, 1 back from the end, 2 relative; the position may pass the end.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return static_cast<int64_t>(position_); }
    bool CanSeek() override { return !streaming_; }

    bool IsStreaming() const { return streaming_; }
    uint64_t GetLength() const { return length_; }

private:
    void ReadStrips(uint8_t* out, uint64_t count);

    uint64_t position_ = 0;
    uint64_t length_ = 0;
    HLPixMap* map_ = nullptr;
    bool streaming_ = false;
    HLBuffer strip_;
};

// Allocates the pixel map at 8 bits and draws the samples (one colour per column of the matrix,
// of its colour type) one pixel each. Layout a > 0: a rows, filled column by column; a < 0: -a
// columns, filled row by row; 0: about square, column by column. Cells without a sample are white.
void HLPixMapFillFromSamples(HLPixMap& map, const HLMatrix& samples, int32_t layout);

// A chart written as an image: the image class for the file, the samples drawn in a grid of the
// given rows, written to the file. False, with nothing written, when no class exists for it.
bool HLPixMapWriteChartImage(const HLMatrix& samples, int32_t rows, const HLFileSpec& spec);
