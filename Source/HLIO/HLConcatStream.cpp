/*
 * Presents several streams as one that can only be read forwards: Read drains the current part and
 * moves on to the next when it runs short.
 */
#include "HLIO/HLConcatStream.h"

#include "HLCore/HLError.h"

HLConcatStream::HLConcatStream(const HLArray<HLStream*>& streams, bool adopt)
{
    int32_t n = streams.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        HLStream* stream = streams.GetAt(i);
        // Null entries are dropped here, so Read and the destructor can use each stored pointer
        // unchecked.
        if (!stream)
            continue;
        if (!adopt)
            stream->AddRef();
        streams_.Add(stream);
    }
}

HLConcatStream::~HLConcatStream()
{
    int32_t n = streams_.GetCount();
    for (int32_t i = 0; i < n; ++i)
        streams_.GetAt(i)->Release();
}

void HLConcatStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    uint32_t delivered = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (count > 0 && current_ < streams_.GetCount()) {
        uint32_t got = 0;
        streams_.GetAt(current_)->Read(out + delivered, count - delivered, &got);
        delivered += got;
        position_ += static_cast<int32_t>(got);
        if (delivered >= count)
            break;
        // With parts of 3 and 5 bytes, a read of 6 takes 3 from the first, moves on and takes 3
        // from the second.
        ++current_;
    }
    if (countRead)
        *countRead = delivered;
}

void HLConcatStream::Seek(int64_t offset, int32_t origin)
{
    if ((origin == kHLSeekRelative && offset == 0) || (origin == kHLSeekStart && offset == position_))
        return;
    HLRaise(UndefProc, nullptr, kSource, 53);
}
