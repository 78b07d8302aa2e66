// Reads a list of streams one after another as one stream, for contents that are split over
// several stored streams.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLIO/HLStream.h"

class HLConcatStream : public HLStreamImplemented
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLConcatStream";

    // Null entries are skipped; each stored stream gains a reference unless adopt is set.
    HLConcatStream(const HLArray<HLStream*>& streams, bool adopt);
    HLConcatStream(const HLConcatStream&) = delete;
    HLConcatStream& operator=(const HLConcatStream&) = delete;
    ~HLConcatStream() override;

    // A part that delivers fewer bytes than asked counts as ended.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Only seeks that stay where the stream is are accepted.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override { return position_; }

    int32_t GetStreamCount() const { return streams_.GetCount(); }

private:
    HLArray<HLStream*> streams_;
    int32_t position_ = 0;
    int32_t current_ = 0;
};
