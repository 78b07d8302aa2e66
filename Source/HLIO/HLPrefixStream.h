// A writing filter that puts a prefix before every line it passes on, so that a nested text can
// be indented as it is written.
#pragma once
#include "HLCore/HLString.h"
#include "HLIO/HLFilter.h"

class HLPrefixStream : public HLFilter
{
public:
    HLPrefixStream() = default;
    // Takes a reference to the inner stream unless adopt is set.
    HLPrefixStream(HLStream* inner, bool adopt, const HLString& prefix);
    ~HLPrefixStream() override;

    // Byte by byte: the prefix goes first whenever a byte starts a line; a line feed ends one.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;

    const HLString& GetPrefix() const { return prefix_; }

private:
    bool atLineStart_ = true;
    HLString prefix_;
};
