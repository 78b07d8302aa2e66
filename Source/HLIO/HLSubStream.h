// A read-only window on another stream: length bytes from a start position. Several windows on
// one inner stream may be read in turn; each positions the inner stream before it reads.
#pragma once
#include <cstdint>

#include "HLIO/HLStream.h"

class HLSubStream : public HLStreamImplemented
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLSubStream";

    // Holds a reference to the inner stream (taken over when adopt is set); positioned at 0.
    HLSubStream(HLStream* inner, int64_t start, int64_t length, bool adopt);
    HLSubStream(const HLSubStream&) = delete;
    HLSubStream& operator=(const HLSubStream&) = delete;
    ~HLSubStream() override;

    // Nothing outside the window; never past its end.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Origin 0 from the window's start, 1 back from its end (a negative offset counts as its
    // amount), 2 from the position; other origins change nothing. The position is not limited.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return position_; }

    HLStream* GetInner() const { return inner_; }
    int64_t GetStart() const { return start_; }
    int64_t GetLength() const { return length_; }

private:
    HLStream* inner_;
    int64_t start_;
    int64_t length_;
    int64_t position_ = 0;
};
