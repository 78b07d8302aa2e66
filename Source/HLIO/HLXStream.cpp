/*
 * Reads and writes text through the stream held by the base filter. Words, lines and single
 * characters come in through ReadByte, which asks Read for one byte at a time. Text goes out
 * through Write, which tracks the column while wrapping is on. WriteText breaks lines by that
 * column, and Printf and VPrintf end in it, while WriteString goes straight to Write and adds no
 * break. Without a stream, Read, Seek and Tell raise EOFReached.
 */
#include "HLIO/HLXStream.h"

#include <cstring>

#include "HLCore/HLError.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLXStreamSource = HLXStream::kSource;

bool IsSeparator(uint8_t c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

HLXStream::HLXStream(HLStream* stream, bool adopt)
{
    if (stream)
        HLFilter::SetStream(stream, adopt);
}

void HLXStream::SetStream(HLStream* stream, bool adopt)
{
    // Saved positions belong to the old stream, so none may be popped onto the new one.
    depth_ = 0;
    HLFilter::SetStream(stream, adopt);
}

void HLXStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(EOFReached, nullptr, kHLXStreamSource, 119);
    stream_->Read(buffer, count, countRead);
}

void HLXStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    // Only the bytes after the last line end in the block count towards the column. For "ab", LF,
    // "cde" the count is 6 and k stops at 2, giving column 6 - 2 - 1 = 3. Without a line end k
    // runs down to -1 and the whole count is added. With wrapping off the column stands still.
    if (wrapWidth_ != 0 && count > 0) {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        int64_t k = static_cast<int64_t>(count) - 1;
        while (k >= 0 && bytes[k] != '\n' && bytes[k] != '\r')
            --k;
        if (k >= 0)
            column_ = static_cast<int32_t>(count - k - 1);
        else
            column_ += static_cast<int32_t>(count);
    }
    if (stream_)
        stream_->Write(buffer, count, countWritten);
    else if (countWritten)
        *countWritten = 0;
}

void HLXStream::Seek(int64_t offset, int32_t origin)
{
    if (!stream_)
        HLRaise(EOFReached, nullptr, kHLXStreamSource, 150);
    stream_->Seek(offset, origin);
}

int64_t HLXStream::Tell()
{
    if (!stream_)
        HLRaise(EOFReached, nullptr, kHLXStreamSource, 157);
    return stream_->Tell();
}

bool HLXStream::ReadByte(uint8_t& c)
{
    uint32_t n = 0;
    Read(&c, 1, &n);
    return n == 1;
}

int32_t HLXStream::ReadChar()
{
    try {
        uint8_t c = 0;
        return ReadByte(c) ? c : -1;
    } catch (...) {
        return -1;
    }
}

int64_t HLXStream::PushPosition()
{
    if (depth_ >= kMaxPositions)
        HLRaise(BufferError, nullptr, kHLXStreamSource, 41);
    // Tell may raise, so it runs before the slot and the depth change.
    int64_t position = Tell();
    positions_[depth_++] = position;
    return position;
}

void HLXStream::PopPosition()
{
    if (depth_ <= 0)
        HLRaise(BufferError, nullptr, kHLXStreamSource, 50);
    // The depth drops only after the seek succeeds; if Seek raises, the position stays saved and
    // can be popped again.
    Seek(positions_[depth_ - 1], kHLSeekStart);
    --depth_;
}

void HLXStream::SkipTo(const char* word)
{
    if (!word)
        HLRaise(ArgErr, nullptr, kHLXStreamSource, 63);
    char buffer[100];
    for (;;) {
        try {
            // An HLError from ReadWord, whether from the stream or from a word of 100 characters
            // or more, leaves here as NotFound. The end of the stream shows up as an empty word
            // instead, which the test below catches.
            ReadWord(buffer, sizeof buffer, nullptr, false);
        } catch (const HLError&) {
            HLRaise(NotFound, nullptr, kHLXStreamSource, 76);
        }
        if (!buffer[0])
            HLRaise(NotFound, nullptr, kHLXStreamSource, 76);
        if (std::strcmp(buffer, word) == 0)
            return;
    }
}

void HLXStream::ReadWord(char* buffer, uint32_t size, char* terminator, bool quoted)
{
    if (size == 0)
        HLRaise(BufferTooSmall, nullptr, kHLXStreamSource, 218);
    uint32_t n = 0;
    uint8_t last = 0;
    bool inQuote = false;
    bool escaped = false;
    auto store = [&](uint8_t c) {
        if (buffer)
            buffer[n] = static_cast<char>(c);
        // Keeps one place for the closing zero. With size 4, "abc" brings n to 3 and fits; a
        // fourth character brings n to 4, so the buffer is cut to "abc" and the call raises. The
        // limit holds for a null buffer too.
        if (++n >= size) {
            if (buffer)
                buffer[size - 1] = 0;
            HLRaise(BufferTooSmall, nullptr, kHLXStreamSource, 218);
        }
    };
    for (;;) {
        uint8_t c = 0;
        if (!ReadByte(c)) {
            // No separator ended the word here, so the last byte read is reported, or 0 if nothing
            // was read.
            if (terminator)
                *terminator = static_cast<char>(last);
            break;
        }
        last = c;
        if (inQuote) {
            // A zero byte ends an unclosed quoted word, even right after a backslash. The
            // terminator is not set on this path, nor after a closing quote.
            if (c == 0)
                break;
            if (escaped) {
                // The escape covers this one byte only.
                escaped = false;
                store(c);
                continue;
            }
            if (c == '\\') {
                escaped = true;
                continue;
            }
            store(c);
            if (c == '"')
                break;
            continue;
        }
        if (IsSeparator(c)) {
            if (n == 0)
                continue;
            if (terminator)
                *terminator = static_cast<char>(c);
            break;
        }
        // A quote opens quoted mode only as the first character; in the middle of a word it is an
        // ordinary byte.
        if (n == 0 && quoted && c == '"')
            inQuote = true;
        store(c);
    }
    if (buffer)
        buffer[n] = 0;
}

void HLXStream::ReadLine(char* buffer, uint32_t size)
{
    uint32_t i = 0;
    bool ended = false;
    while (i < size) {
        uint8_t c = 0;
        bool got;
        try {
            got = ReadByte(c);
        } catch (const HLError&) {
            // An error after some characters ends the line and keeps them; an error on the first
            // byte goes to the caller.
            if (i == 0)
                throw;
            ended = true;
            break;
        }
        if (!got) {
            ended = true;
            break;
        }
        if (c == '\n' || c == '\r') {
            uint8_t partner = c == '\n' ? '\r' : '\n';
            uint8_t d = 0;
            bool more = false;
            try {
                more = ReadByte(d);
            } catch (const HLError&) {
                more = false;
            }
            // The byte after the line end was read to look for the second half of a pair. For LF
            // LF it is no partner, so stepping back keeps the following empty line; this needs an
            // inner stream that can seek.
            if (more && d != partner)
                Seek(-1, kHLSeekRelative);
            ended = true;
            break;
        }
        if (c == 0) {
            ended = true;
            break;
        }
        if (buffer)
            buffer[i] = static_cast<char>(c);
        ++i;
    }
    if (!buffer)
        return;
    if (!ended) {
        // The terminator must stay inside the buffer: the line is cut by its last character.
        if (size > 0)
            buffer[size - 1] = 0;
        HLRaise(BufferTooSmall, nullptr, kHLXStreamSource, 273);
    }
    buffer[i] = 0;
}

void HLXStream::WriteText(const char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    // With width 72 and column 70, a text of 5 characters would reach 75, so a line end goes out
    // first and Write sets the column back to 0. The text itself is never split.
    if (wrapWidth_ != 0 && static_cast<int64_t>(column_) + static_cast<int64_t>(n) > wrapWidth_)
        Write("\n", 1, nullptr);
    Write(text, static_cast<uint32_t>(n), nullptr);
}

void HLXStream::Printf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    VPrintf(format, arguments);
    va_end(arguments);
}

void HLXStream::VPrintf(const char* format, va_list arguments)
{
    char buffer[4096];
    int n = HLPlatform::FormatV(buffer, sizeof buffer, format ? format : "", arguments);
    if (n < 0)
        n = 0;
    // Longer output is cut to 4094 characters, which keeps the zero below inside the buffer
    // whatever length FormatV returns.
    if (n > 4094)
        n = 4094;
    buffer[n] = 0;
    WriteText(buffer);
}

void HLXStream::WriteString(const HLString& text)
{
    Write(text.GetCString(), static_cast<uint32_t>(text.GetLength()), nullptr);
}
