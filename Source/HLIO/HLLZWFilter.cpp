/*
 * Decodes LZW data on demand: Read copies out the bytes of one decoded string after another and
 * asks Decode for the next when none are pending. Decode takes codes from NextCode, extends the
 * string table and leaves one string in the pending buffer, so a string can be spread over several
 * reads. SetStream must come first, as it sets the state that all of them share.
 */
#include "HLIO/HLLZWFilter.h"

#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"

void LZWDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    ResetTable();
    ended_ = false;
    bits_ = 0;
    bitCount_ = 0;
    inputPos_ = inputLen_ = 0;
    pendingPos_ = pendingLen_ = 0;
    limit_.Reset();
}

// Codes 256 and 257 are control codes, so new strings start at 258. Older entries may stay behind,
// since Decode rejects codes beyond next_.
void LZWDecode::ResetTable()
{
    for (int32_t i = 0; i < 256; ++i) {
        suffix_[i] = first_[i] = static_cast<uint8_t>(i);
        length_[i] = 1;
        prefix_[i] = 0;
    }
    width_ = 9;
    next_ = 258;
    previous_ = -1;
}

int32_t LZWDecode::NextCode()
{
    // Codes are packed high bit first: at width 9, the bytes 0x80 0x0B give 256 and leave 7 bits
    // for the next code.
    while (bitCount_ < width_) {
        if (inputPos_ == inputLen_) {
            uint32_t got = 0;
            stream_->Read(input_, sizeof input_, &got);
            limit_.CountEncoded(got);
            inputPos_ = 0;
            inputLen_ = got;
            if (got == 0)
                return -1;
        }
        bits_ = (bits_ << 8) | input_[inputPos_++];
        bitCount_ += 8;
    }
    bitCount_ -= width_;
    return static_cast<int32_t>((bits_ >> bitCount_) & ((1u << width_) - 1));
}

void LZWDecode::Decode()
{
    while (pendingLen_ == 0 && !ended_) {
        const int32_t code = NextCode();
        if (code < 0 || code == 257) {
            ended_ = true;
            return;
        }
        if (code == 256) {
            ResetTable();
            continue;
        }
        // A code one past the table is the previous string and its own first byte.
        if (code > next_ || (code == next_ && previous_ < 0) || (code == next_ && next_ >= kTableSize))
            HLRaise(FormatErr, "LZWDecode: invalid code", kSource, 70);
        // The first code after a reset has no predecessor and adds no entry. The entry must be
        // made before the output: after code 65, code 258 names the very entry made here, "AA".
        if (previous_ >= 0 && next_ < kTableSize) {
            const uint8_t firstByte = code < next_ ? first_[code] : first_[previous_];
            prefix_[next_] = static_cast<uint16_t>(previous_);
            suffix_[next_] = firstByte;
            first_[next_] = first_[previous_];
            length_[next_] = static_cast<uint16_t>(length_[previous_] + 1);
            ++next_;
            // With early_ 1 the width becomes 10 when next_ reaches 511, with 0 at 512.
            if (next_ + early_ >= (1 << width_) && width_ < 12)
                ++width_;
        }
        // The string of a code ends with its suffix; walk the prefixes back to its first byte.
        uint32_t n = length_[code];
        // A string has at most 3839 bytes, one more per entry from 2 at 258, so it fits pending_.
        for (int32_t c = code, i = static_cast<int32_t>(n) - 1; i >= 0; c = prefix_[c], --i)
            pending_[i] = suffix_[c];
        pendingPos_ = 0;
        pendingLen_ = n;
        previous_ = code;
    }
}

void LZWDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kSource, 100);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        Decode();
        if (pendingLen_ == 0)
            break;
        // Tested only once bytes are pending, so data that end exactly at the limit raise nothing.
        const int64_t room = limit_.Room();
        if (room <= 0)
            HLRaise(FormatErr, "LZWDecode: output limit exceeded", kSource, 110);
        const uint32_t n = static_cast<uint32_t>(std::min<int64_t>({count - delivered, pendingLen_, room}));
        std::memcpy(out + delivered, pending_ + pendingPos_, n);
        pendingPos_ += n;
        pendingLen_ -= n;
        delivered += n;
        limit_.CountDecoded(n);
    }
    if (countRead)
        *countRead = delivered;
}
