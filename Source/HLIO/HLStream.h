// The byte-stream interface of the engine and the stream functions that every reader and
// writer uses: copying, fixed-width integers in either byte order, length-prefixed strings,
// formatted text and reading a whole stream.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"

// Byte-order codes of the stream functions.
constexpr int32_t kHLBigEndian = 0;
constexpr int32_t kHLLittleEndian = 1;

// Seek origins.
constexpr int32_t kHLSeekStart = 0;
constexpr int32_t kHLSeekFromEnd = 1;  // the offset counts back from the end
constexpr int32_t kHLSeekRelative = 2;

class HLStream : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLStream";

    HL_DECLARE_CLASS(HLStream, HLObject)

    // A stream's name describes it in messages.
    HLString GetName() const override;

    // Delivers at most count bytes; fewer (down to none) means the end of the data.
    virtual void Read(void* buffer, uint32_t count, uint32_t* countRead) = 0;
    // Writes all bytes or raises.
    virtual void Write(const void* buffer, uint32_t count, uint32_t* countWritten) = 0;
    virtual void Seek(int64_t offset, int32_t origin) = 0;
    virtual int64_t Tell() = 0;
    // True when a relative seek by 0 succeeds.
    virtual bool CanSeek();
};

// Base of streams that support only some operations: the others raise UndefProc.
class HLStreamImplemented : public HLStream
{
public:
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
};

// A tee: every write goes to the first stream, then to the second (each when present).
class HLDupStream : public HLStreamImplemented
{
public:
    HL_DECLARE_CLASS(HLDupStream, HLStreamImplemented)

    HLDupStream(HLStream* first = nullptr, bool adoptFirst = false, HLStream* second = nullptr,
                bool adoptSecond = false);

    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;

    void SetFirst(HLStream* stream, bool adopt = false) { first_.Set(stream, adopt); }
    void SetSecond(HLStream* stream, bool adopt = false) { second_.Set(stream, adopt); }
    HLStream* GetFirst() const { return first_.GetPtr(); }
    HLStream* GetSecond() const { return second_.GetPtr(); }

private:
    // Declared in this order so that the second stream is released first.
    HLObjectPtr<HLStream> first_;
    HLObjectPtr<HLStream> second_;
};

// Copies count bytes (all remaining bytes for count <= 0) through a buffer of the given size.
// A positive count that the source cannot fill raises IOErr after copying what it had.
void HLCopyStream(HLStream* source, HLStream* destination, int64_t count, int32_t bufferSize);

// Text output; a null stream does nothing.
void HLStreamWriteString(HLStream* stream, const HLString& text);
void HLStreamWriteCString(HLStream* stream, const char* text);
// At most 4094 characters are written per call.
void HLStreamVPrintf(HLStream* stream, const char* format, va_list arguments);
void HLStreamPrintf(HLStream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

HLStream& operator<<(HLStream& stream, const HLString& value);
HLStream& operator<<(HLStream& stream, const char* value);
HLStream& operator<<(HLStream& stream, double value);  // "%7.2f"
HLStream& operator<<(HLStream& stream, int value);
HLStream& operator<<(HLStream& stream, long value);
HLStream& operator<<(HLStream& stream, long long value);
HLStream& operator<<(HLStream& stream, unsigned value);
HLStream& operator<<(HLStream& stream, unsigned long value);
HLStream& operator<<(HLStream& stream, unsigned long long value);

// Binary reads: with required set a short read raises FormatErr; otherwise the bytes that
// arrived are read over zeros. A null stream reads as an empty one.
uint8_t HLStreamReadByte(HLStream* stream, bool required);
uint16_t HLStreamReadShort(HLStream* stream, bool required, int32_t byteOrder);
uint32_t HLStreamReadLong(HLStream* stream, bool required, int32_t byteOrder);
uint64_t HLStreamReadLongLong(HLStream* stream, bool required, int32_t byteOrder);
// Fills count bytes; bytes that did not arrive are set to 0.
void HLStreamReadBytes(HLStream* stream, uint32_t count, void* buffer, bool required);
// A length byte, then that many bytes.
HLString HLStreamReadPString(HLStream* stream, bool required);
// A big-endian unit count, then that many 16-bit units in the given order; trailing zero units
// are dropped and inner ones read as blanks.
HLString HLStreamReadUnicodeString(HLStream* stream, int32_t byteOrder, bool required);

// Binary writes; a null stream does nothing.
void HLStreamWriteByte(HLStream* stream, uint8_t value);
void HLStreamWriteShort(HLStream* stream, uint16_t value, int32_t byteOrder);
void HLStreamWriteLong(HLStream* stream, uint32_t value, int32_t byteOrder);
void HLStreamWriteLongLong(HLStream* stream, uint64_t value, int32_t byteOrder);
// A length byte and the text; a text longer than 255 bytes is written as its first 255.
void HLStreamWritePString(HLStream* stream, const HLString& text);
void HLStreamWriteUnicodeString(HLStream* stream, const HLString& text, bool withTerminator, int32_t byteOrder);
void HLStreamWriteArray(HLStream* stream, const HLArray<uint8_t>& bytes);

// Bytes from the position to the end of a stream that can tell; -1 when it cannot, 0 for null.
int64_t HLStreamRemainingBytes(HLStream* stream);
// Every remaining byte of a stream.
HLString HLStreamReadAllString(HLStream* stream);
// count bytes, or every remaining byte for count <= 0; a count the stream cannot fill raises IOErr.
HLArray<uint8_t> HLStreamReadAllBytes(HLStream* stream, int64_t count);
