// The text layer over any byte stream: whitespace-separated words (quoted words kept whole),
// lines with any line-end convention, single characters, saved positions, and formatted output
// with optional line wrapping. Words and lines are read one byte per inner read, so readers put
// it over a buffered or memory stream.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLIO/HLFilter.h"

class HLXStream : public HLFilter
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLXStream";
    static constexpr int32_t kMaxPositions = 10;

    // Takes a reference to the stream unless adopt is set.
    explicit HLXStream(HLStream* stream = nullptr, bool adopt = false);

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Without an inner stream the bytes are dropped.
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
    void SetStream(HLStream* stream, bool adopt = false) override;

    // The next byte 0 .. 255, or -1 at the end or on any read error.
    virtual int32_t ReadChar();
    virtual int64_t PushPosition();
    virtual void PopPosition();
    // Reads words until one equals word; NotFound when the stream ends first.
    virtual void SkipTo(const char* word);
    // The next word into buffer (at most size - 1 characters and a zero); the separator that
    // ended it goes to terminator. In quoted mode a word beginning with a quote runs to the
    // closing quote, both kept, and a backslash inside makes the next byte ordinary.
    virtual void ReadWord(char* buffer, uint32_t size, char* terminator = nullptr, bool quoted = false);
    // The rest of the line without its end (LF, CR, CR LF or LF CR); a null buffer skips at
    // most size characters.
    virtual void ReadLine(char* buffer, uint32_t size);
    virtual void WriteText(const char* text);
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void VPrintf(const char* format, va_list arguments);
    virtual void WriteString(const HLString& text);
    virtual void SetWrapWidth(int32_t width) { wrapWidth_ = width; }
    virtual int32_t GetColumn() { return column_; }

    int32_t GetDepth() const { return depth_; }

private:
    // One byte; false at the end of the stream.
    bool ReadByte(uint8_t& c);

    int64_t positions_[kMaxPositions] = {};
    int32_t depth_ = 0;
    int32_t column_ = 0;
    int32_t wrapWidth_ = 0;
};
