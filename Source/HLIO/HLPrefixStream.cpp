#include "HLIO/HLPrefixStream.h"

#include "HLCore/HLError.h"

namespace {
constexpr const char* kPrefixStreamSource = "Source/HLIO/HLPrefixStream";
}

HLPrefixStream::HLPrefixStream(HLStream* inner, bool adopt, const HLString& prefix) : prefix_(prefix)
{
    SetStream(inner, adopt);
}

HLPrefixStream::~HLPrefixStream() = default;

void HLPrefixStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(PtrInvalid, "HLPrefixStream without a stream", kPrefixStreamSource, 18);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    const uint32_t prefixLength = static_cast<uint32_t>(prefix_.GetLength());
    for (uint32_t i = 0; i < count; ++i) {
        if (atLineStart_ && prefixLength > 0)
            stream_->Write(prefix_.GetCString(), prefixLength, nullptr);
        stream_->Write(bytes + i, 1, nullptr);
        atLineStart_ = bytes[i] == '\n';
    }
    if (countWritten)
        *countWritten = count;
}
