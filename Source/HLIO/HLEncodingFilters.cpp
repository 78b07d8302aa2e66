/*
 * Converts bytes between raw and encoded form while they pass between a caller and the inner
 * stream_. The decoders pull: Read empties a small store, group_ or queue_, and refills it by
 * DecodeGroup or Refill, while the hexadecimal decoder builds each byte straight from two
 * ReadDigit calls. The encoders push: Write gathers bytes in group_ or bytes_ until a group or run
 * is complete, so base-85 and run-length output is whole only after Flush. The decoders' end and
 * error flags outlive a Read and decide how the next call starts, until SetStream clears them.
 */
#include "HLIO/HLEncodingFilters.h"

#include <cstring>

#include "HLCore/HLError.h"

namespace {

constexpr const char* kHLEncodingFiltersSource = HLFilter::kSource;

void SetCount(uint32_t* out, uint32_t n)
{
    if (out)
        *out = n;
}

// One byte from the stream; false at its end.
bool ReadChar(HLStream* stream, uint8_t& c)
{
    uint32_t got = 0;
    stream->Read(&c, 1, &got);
    return got == 1;
}

[[noreturn]] void RaiseDecode(const char* message)
{
    HLRaise(DecodeErr, message, nullptr, 0);
}

uint32_t WriteCounted(HLStream* stream, const void* bytes, uint32_t n)
{
    uint32_t written = 0;
    stream->Write(bytes, n, &written);
    return written;
}

}  // namespace

// ---- ASCII85Decode ----------------------------------------------------------------------------

void ASCII85Decode::SetStream(HLStream* stream, bool adopt)
{
    // The flags and unread group bytes belong to the old stream; left in place, they would end the
    // new data early or mix old bytes into it.
    HLFilter::SetStream(stream, adopt);
    endSeen_ = false;
    innerEnded_ = false;
    inGroup_ = 0;
    readIndex_ = 0;
}

// Leaves inGroup_ at 0 when no more bytes follow, which is what Read tests. Otherwise group_ holds
// 1 to 4 bytes and readIndex_ is back at 0.
void ASCII85Decode::DecodeGroup()
{
    inGroup_ = 0;
    readIndex_ = 0;
    if (endSeen_)
        return;
    uint32_t digits[5];
    int32_t k = 0;
    while (k < 5) {
        uint8_t c = 0;
        if (!ReadChar(stream_, c)) {
            innerEnded_ = true;
            break;
        }
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        // z stands alone for four zero bytes, so it is accepted only where a group starts.
        if (c == 'z') {
            if (k != 0)
                RaiseDecode("ASCII85Decode: z in the middle of a group");
            std::memset(group_, 0, 4);
            inGroup_ = 4;
            return;
        }
        if (c == '~') {
            uint8_t next = 0;
            if (!ReadChar(stream_, next) || next != '>')
                RaiseDecode("ASCII85Decode: ~ not followed by >");
            endSeen_ = true;
            break;
        }
        if (c < '!' || c > 'u') {
            HLString message;
            message.Format("ASCII85Decode: Invalid character %d", c);
            RaiseDecode(message.GetCString());
        }
        digits[k++] = c - 33u;
    }
    if (k == 0)
        return;
    // One digit cannot carry a byte: n bytes are written as n + 1 digits, so a final group has at
    // least two.
    if (k == 1)
        RaiseDecode("ASCII85Decode: Final partial group contains only 1 char");
    // Missing digits are filled with the highest value, 84, because the encoder cut off the low
    // digits and filling with zeros could lower the last byte. The byte 77 is encoded as the
    // digits 24 and 63; filled with 84 they give 1292118999, whose top byte is 77 again, while
    // zeros would give 1291504875 and a top byte of 76.
    for (int32_t i = k; i < 5; ++i)
        digits[i] = 84;
    uint64_t value = 0;
    for (uint32_t d : digits)
        value = value * 85 + d;
    // Five digits reach beyond 32 bits; such a group encodes no bytes.
    if (value > 0xFFFFFFFFu)
        RaiseDecode("ASCII85Decode: Group value out of range");
    for (int32_t i = 0; i < 4; ++i)
        group_[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    // k digits hold k - 1 bytes: five give four, two give one. The rest of group_ is filler that
    // Read does not deliver.
    inGroup_ = k - 1;
}

void ASCII85Decode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 349);
    SetCount(countRead, 0);
    bool usedUp = readIndex_ >= inGroup_;
    // After the end marker a Read reports 0 bytes and does not raise, unlike data that stops
    // without the marker.
    if (endSeen_ && usedUp)
        return;
    // Bytes of the last group are still delivered after the inner stream has ended.
    if (innerEnded_ && usedUp)
        HLRaise(EOFReached, nullptr, kHLEncodingFiltersSource, 358);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        if (readIndex_ >= inGroup_) {
            DecodeGroup();
            if (inGroup_ == 0)
                break;
        }
        out[delivered++] = group_[readIndex_++];
    }
    SetCount(countRead, delivered);
}

// ---- ASCII85Encode ----------------------------------------------------------------------------

void ASCII85Encode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    column_ = 0;
}

void ASCII85Encode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 400);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        if (inGroup_ == 4)
            EncodeGroup();
        group_[inGroup_++] = in[i];
    }
    SetCount(countWritten, count);
}

void ASCII85Encode::EncodeGroup()
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 421);
    uint32_t v = 0;
    // The first byte becomes the highest of the 32-bit value; a short group is filled with zero
    // bytes at the low end.
    for (int32_t i = 0; i < 4; ++i)
        v = (v << 8) | (i < inGroup_ ? group_[i] : 0u);
    char digits[5];
    for (int32_t i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(v % 85 + 33);
        v /= 85;
    }
    // The break comes before a group, not inside one, so a line can pass 80 characters by up to
    // four: 79 plus a group of 5 is 84.
    if (column_ >= 80) {
        stream_->Write("\n", 1, nullptr);
        column_ = 0;
    }
    if (inGroup_ == 4) {
        // Five '!' are five digits of 0, which means four zero bytes. A short group does not use
        // z, because z decodes to four bytes and not to fewer.
        if (std::memcmp(digits, "!!!!!", 5) == 0) {
            stream_->Write("z", 1, nullptr);
            column_ += 1;
        } else {
            stream_->Write(digits, 5, nullptr);
            column_ += 5;
        }
    } else {
        stream_->Write(digits, static_cast<uint32_t>(inGroup_ + 1), nullptr);
    }
    inGroup_ = 0;
}

void ASCII85Encode::Flush()
{
    if (inGroup_ > 0)
        EncodeGroup();
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 421);
    stream_->Write("~>", 2, nullptr);
}

// ---- ASCIIHexDecode ---------------------------------------------------------------------------

void ASCIIHexDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    endSeen_ = false;
    innerEnded_ = false;
    invalid_ = false;
}

int32_t ASCIIHexDecode::ReadDigit()
{
    for (;;) {
        uint8_t c = 0;
        if (!ReadChar(stream_, c)) {
            innerEnded_ = true;
            return 0;
        }
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ')
            continue;
        if (c == '>')
            endSeen_ = true;
        else
            invalid_ = true;
        return 0;
    }
}

void ASCIIHexDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 597);
    SetCount(countRead, 0);
    if (endSeen_)
        return;
    if (innerEnded_ || invalid_)
        HLRaise(EOFReached, nullptr, kHLEncodingFiltersSource, 606);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        int32_t high = ReadDigit();
        if (endSeen_ || innerEnded_)
            break;
        if (invalid_)
            HLRaise(EOFReached, nullptr, kHLEncodingFiltersSource, 615);
        int32_t low = ReadDigit();
        // Within a pair only the marker may end the data: "4>" gives the byte 0x40, but a 4
        // followed by the inner stream's end raises, and countRead then stays 0.
        if (innerEnded_ || invalid_)
            HLRaise(EOFReached, nullptr, kHLEncodingFiltersSource, 621);
        // A final odd digit counts as followed by 0.
        out[delivered++] = static_cast<uint8_t>(high * 16 + (endSeen_ ? 0 : low));
        if (endSeen_)
            break;
    }
    SetCount(countRead, delivered);
}

// ---- ASCIIHexEncode ---------------------------------------------------------------------------

void ASCIIHexEncode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    column_ = 0;
}

void ASCIIHexEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 499);
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t encoded = 0;
    for (; encoded < count; ++encoded) {
        // The line break is written only when another byte follows, so data of exactly 40 bytes,
        // which is 80 digits, gets none.
        if (column_ >= 80) {
            if (WriteCounted(stream_, "\n", 1) != 1)
                break;
            column_ = 0;
        }
        const char pair[2] = {kDigits[in[encoded] >> 4], kDigits[in[encoded] & 15]};
        if (WriteCounted(stream_, pair, 2) != 2)
            break;
        column_ += 2;
    }
    SetCount(countWritten, encoded);
}

void ASCIIHexEncode::Flush()
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 499);
    stream_->Write(">", 1, nullptr);
}

// ---- RunLengthDecode --------------------------------------------------------------------------

void RunLengthDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    // A new inner stream must not see bytes decoded from the previous one.
    queue_.SetMode(HLBuffer::kModeReadWrite);
    queue_.Clear();
    endSeen_ = false;
    limit_.Reset();
}

void RunLengthDecode::ReleaseStream()
{
    HLFilter::ReleaseStream();
    queue_.FreeData();
}

// An empty queue_ afterwards means the end of the data, reached by the byte 128 or by the inner
// stream's end. A decoded run has at least one byte, so the two cases cannot be confused.
void RunLengthDecode::Refill()
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, kHLEncodingFiltersSource, 780);
    queue_.Clear();
    uint8_t length = 0;
    if (endSeen_ || !ReadChar(stream_, length))
        return;
    uint8_t run[128];
    if (length == 128) {
        endSeen_ = true;
        return;
    }
    if (length < 128) {
        // A length byte of 0 to 127 announces that many plus one literal bytes, at most 128, which
        // is the size of run.
        uint32_t n = length + 1u;
        uint32_t got = 0;
        stream_->Read(run, n, &got);
        if (got < n)
            HLRaise(GeneralErr, nullptr, kHLEncodingFiltersSource, 795);
        Admit(1 + n, n);
        queue_.Write(run, n, nullptr);
    } else {
        uint8_t c = 0;
        if (!ReadChar(stream_, c))
            HLRaise(GeneralErr, nullptr, kHLEncodingFiltersSource, 803);
        // 129 to 255 stand for 128 down to 2 copies of the next byte: 254 gives 257 - 254 = 3.
        uint32_t n = 257u - length;
        Admit(2, n);
        std::memset(run, c, n);
        queue_.Write(run, n, nullptr);
    }
    queue_.Seek(0, kHLSeekStart);
}

// Called before a run enters queue_, so no byte of a run over the limit is delivered.
void RunLengthDecode::Admit(uint32_t encoded, uint32_t decoded)
{
    limit_.CountEncoded(encoded);
    if (decoded > limit_.Room())
        HLRaise(FormatErr, "RunLengthDecode: output limit exceeded", kHLEncodingFiltersSource, 810);
    limit_.CountDecoded(decoded);
}

void RunLengthDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        uint32_t got = 0;
        queue_.Read(out + delivered, count - delivered, &got);
        delivered += got;
        if (delivered >= count)
            break;
        Refill();
        if (queue_.GetSize() == 0)
            break;
    }
    SetCount(countRead, delivered);
}

// ---- RunLengthEncode --------------------------------------------------------------------------

void RunLengthEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 653);
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    // For A B B B C the third B makes Emit write A as the bytes 0, A; the three Bs become a repeat
    // run. C then makes Emit write 254, B, and C itself goes out as 0, C on the flush.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t c = in[i];
        // Emit leaves repeat_ as it was, so the first byte of each new run has to clear it.
        if (pending_ == 0) {
            bytes_[pending_++] = c;
            repeat_ = false;
        } else if (repeat_) {
            if (c != bytes_[pending_ - 1]) {
                Emit();
                bytes_[pending_++] = c;
                repeat_ = false;
            } else {
                bytes_[pending_++] = c;
            }
        } else if (pending_ >= 2 && c == bytes_[pending_ - 1] && c == bytes_[pending_ - 2]) {
            // Three equal bytes start a repeat run; the literal bytes before them go out first.
            pending_ -= 2;
            if (pending_ > 0)
                Emit();
            // Emit writes only the first byte of a repeat run, but the comparison for the next
            // input byte looks at bytes_[pending_ - 1], so all three are set.
            std::memset(bytes_, c, 3);
            pending_ = 3;
            repeat_ = true;
        } else {
            bytes_[pending_++] = c;
        }
        // 128 is the size of bytes_ and the longest run a length byte can express. Of 200 equal
        // bytes the first 128 go out here, and the other 72 must be recognised as a repeat anew.
        if (pending_ == 128)
            Emit();
    }
    SetCount(countWritten, count);
}

void RunLengthEncode::Emit()
{
    if (pending_ == 0)
        return;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLEncodingFiltersSource, 653);
    if (repeat_) {
        // A repeat run holds 3 to 128 bytes, so this byte lies between 254 and 129 and cannot
        // become 128, which the decoder takes as the end of the data.
        const uint8_t run[2] = {static_cast<uint8_t>(257 - pending_), bytes_[0]};
        stream_->Write(run, 2, nullptr);
    } else {
        const uint8_t length = static_cast<uint8_t>(pending_ - 1);
        stream_->Write(&length, 1, nullptr);
        stream_->Write(bytes_, static_cast<uint32_t>(pending_), nullptr);
    }
    pending_ = 0;
}

void RunLengthEncode::Flush()
{
    Emit();
}
