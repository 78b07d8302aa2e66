#include "HLIO/HLStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLSystem/HLSystem.h"
#include "HLSystem/Platform/HLPlatform.h"

namespace {

constexpr const char* kHLStreamSource = HLStream::kSource;

// Reads up to n bytes (n <= 8) over zeros; raises FormatErr at the given line when fewer
// arrive and the value is required.
void ReadValueBytes(HLStream* stream, void* value, uint32_t n, bool required, int32_t line)
{
    std::memset(value, 0, n);
    uint32_t got = 0;
    if (stream)
        stream->Read(value, n, &got);
    if (got < n && required)
        HLRaise(FormatErr, nullptr, kHLStreamSource, line);
}

void WriteBytes(HLStream* stream, const void* bytes, uint32_t n)
{
    if (stream && n > 0)
        stream->Write(bytes, n, nullptr);
}

template <typename T>
T InOrder(T value, int32_t byteOrder)
{
    if (byteOrder == HLGetHostByteOrder())
        return value;
    if constexpr (sizeof(T) == 2)
        return HLSwap16(value);
    else if constexpr (sizeof(T) == 4)
        return HLSwap32(value);
    else
        return HLSwap64(value);
}

void HLStreamAppendFormatted(HLStream& stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
void HLStreamAppendFormatted(HLStream& stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    HLString text;
    text.FormatV(format, arguments);
    va_end(arguments);
    HLStreamWriteString(&stream, text);
}

}  // namespace

HLString HLStream::GetName() const
{
    return HLString("HLStream");
}

bool HLStream::CanSeek()
{
    try {
        Seek(0, kHLSeekRelative);
        return true;
    } catch (const HLError&) {
        return false;
    }
}

void HLStreamImplemented::Read(void*, uint32_t, uint32_t*)
{
    HLRaise(UndefProc, nullptr, kHLStreamSource, 196);
}

void HLStreamImplemented::Write(const void*, uint32_t, uint32_t*)
{
    HLRaise(UndefProc, nullptr, kHLStreamSource, 201);
}

void HLStreamImplemented::Seek(int64_t, int32_t)
{
    HLRaise(UndefProc, nullptr, kHLStreamSource, 206);
}

int64_t HLStreamImplemented::Tell()
{
    HLRaise(UndefProc, nullptr, kHLStreamSource, 211);
}

HLDupStream::HLDupStream(HLStream* first, bool adoptFirst, HLStream* second, bool adoptSecond)
    : first_(first, adoptFirst), second_(second, adoptSecond)
{
}

void HLDupStream::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (first_.IsValid())
        first_->Write(buffer, count, countWritten);
    if (second_.IsValid())
        second_->Write(buffer, count, countWritten);
}

void HLCopyStream(HLStream* source, HLStream* destination, int64_t count, int32_t bufferSize)
{
    // Without both streams and room to copy through there is nothing to do but loop forever.
    if (!source || !destination || bufferSize < 1)
        HLRaise(ArgErr, nullptr, kHLStreamSource, 58);
    auto size = static_cast<uint32_t>(bufferSize);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    if (count > 0) {
        while (count > 0) {
            uint32_t ask = static_cast<uint32_t>(std::min<int64_t>(size, count));
            uint32_t got = 0;
            source->Read(buffer.get(), ask, &got);
            if (got == 0)
                HLRaise(IOErr, nullptr, kHLStreamSource, 65);
            destination->Write(buffer.get(), got, nullptr);
            count -= got;
        }
        return;
    }
    for (;;) {
        uint32_t got = 0;
        source->Read(buffer.get(), size, &got);
        if (got > 0)
            destination->Write(buffer.get(), got, nullptr);
        if (got < size)
            return;
    }
}

void HLStreamWriteString(HLStream* stream, const HLString& text)
{
    WriteBytes(stream, text.GetCString(), static_cast<uint32_t>(text.GetLength()));
}

void HLStreamWriteCString(HLStream* stream, const char* text)
{
    if (text)
        WriteBytes(stream, text, static_cast<uint32_t>(std::strlen(text)));
}

void HLStreamVPrintf(HLStream* stream, const char* format, va_list arguments)
{
    if (!stream)
        return;
    char buffer[4096];
    int n = HLPlatform::FormatV(buffer, 4095, format ? format : "", arguments);
    if (n < 0)
        return;
    WriteBytes(stream, buffer, static_cast<uint32_t>(std::min(n, 4094)));
}

void HLStreamPrintf(HLStream* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    HLStreamVPrintf(stream, format, arguments);
    va_end(arguments);
}

HLStream& operator<<(HLStream& stream, const HLString& value)
{
    HLStreamWriteString(&stream, value);
    return stream;
}

HLStream& operator<<(HLStream& stream, const char* value)
{
    HLStreamWriteCString(&stream, value);
    return stream;
}

HLStream& operator<<(HLStream& stream, double value)
{
    HLStreamAppendFormatted(stream, "%7.2f", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, int value)
{
    HLStreamAppendFormatted(stream, "%d", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, long value)
{
    HLStreamAppendFormatted(stream, "%ld", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, long long value)
{
    HLStreamAppendFormatted(stream, "%lld", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, unsigned value)
{
    HLStreamAppendFormatted(stream, "%u", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, unsigned long value)
{
    HLStreamAppendFormatted(stream, "%lu", value);
    return stream;
}

HLStream& operator<<(HLStream& stream, unsigned long long value)
{
    HLStreamAppendFormatted(stream, "%llu", value);
    return stream;
}

uint8_t HLStreamReadByte(HLStream* stream, bool required)
{
    uint8_t value;
    ReadValueBytes(stream, &value, 1, required, 536);
    return value;
}

uint16_t HLStreamReadShort(HLStream* stream, bool required, int32_t byteOrder)
{
    uint16_t value;
    ReadValueBytes(stream, &value, 2, required, 548);
    return InOrder(value, byteOrder);
}

uint32_t HLStreamReadLong(HLStream* stream, bool required, int32_t byteOrder)
{
    uint32_t value;
    ReadValueBytes(stream, &value, 4, required, 477);
    return InOrder(value, byteOrder);
}

uint64_t HLStreamReadLongLong(HLStream* stream, bool required, int32_t byteOrder)
{
    uint64_t value;
    ReadValueBytes(stream, &value, 8, required, 462);
    return InOrder(value, byteOrder);
}

void HLStreamReadBytes(HLStream* stream, uint32_t count, void* buffer, bool required)
{
    uint32_t got = 0;
    if (stream && count > 0)
        stream->Read(buffer, count, &got);
    if (got < count) {
        if (required)
            HLRaise(FormatErr, nullptr, kHLStreamSource, 562);
        if (buffer)
            std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
    }
}

HLString HLStreamReadPString(HLStream* stream, bool required)
{
    uint8_t length = 0;
    uint32_t got = 0;
    if (stream)
        stream->Read(&length, 1, &got);
    if (got < 1) {
        if (required)
            HLRaise(FormatErr, nullptr, kHLStreamSource, 516);
        return HLString();
    }
    char bytes[255];
    got = 0;
    if (length > 0)
        stream->Read(bytes, length, &got);
    if (got < length && required)
        HLRaise(FormatErr, nullptr, kHLStreamSource, 521);
    return HLString(bytes, static_cast<int32_t>(got));
}

HLString HLStreamReadUnicodeString(HLStream* stream, int32_t byteOrder, bool required)
{
    uint32_t count = HLStreamReadLong(stream, required, kHLBigEndian);
    if (count == 0 || !stream)
        return HLString();
    // The count comes from the data: never trust it beyond what the stream holds.
    uint64_t wanted = static_cast<uint64_t>(count) * 2;
    int64_t remaining = HLStreamRemainingBytes(stream);
    if (remaining >= 0 && static_cast<uint64_t>(remaining) < wanted) {
        if (required)
            HLRaise(FormatErr, nullptr, kHLStreamSource, 548);
        wanted = static_cast<uint64_t>(remaining);
    }
    std::vector<uint16_t> units;
    units.reserve(static_cast<size_t>(std::min<uint64_t>(wanted, 1u << 20) / 2 + 1));
    uint8_t chunk[8192];
    while (wanted > 0) {
        uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, wanted));
        uint32_t got = 0;
        stream->Read(chunk, ask, &got);
        if (got < ask && required)
            HLRaise(FormatErr, nullptr, kHLStreamSource, 548);
        // A unit cut short reads as the byte that arrived over a zero byte.
        uint32_t bytes = got;
        if (bytes % 2 != 0)
            chunk[bytes++] = 0;
        for (uint32_t i = 0; i < bytes; i += 2) {
            uint16_t unit;
            std::memcpy(&unit, chunk + i, 2);
            units.push_back(InOrder(unit, byteOrder));
        }
        if (got < ask)
            break;
        wanted -= got;
    }
    // Units that never arrived read as zeros, and zeros at the end are dropped anyway.
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    for (uint16_t& unit : units)
        if (unit == 0)
            unit = 32;
    HLString text;
    text.SetFromEncoded(units.data(), static_cast<int32_t>(2 * units.size()), 2, HLGetHostByteOrder());
    return text;
}

void HLStreamWriteByte(HLStream* stream, uint8_t value)
{
    WriteBytes(stream, &value, 1);
}

void HLStreamWriteShort(HLStream* stream, uint16_t value, int32_t byteOrder)
{
    value = InOrder(value, byteOrder);
    WriteBytes(stream, &value, 2);
}

void HLStreamWriteLong(HLStream* stream, uint32_t value, int32_t byteOrder)
{
    value = InOrder(value, byteOrder);
    WriteBytes(stream, &value, 4);
}

void HLStreamWriteLongLong(HLStream* stream, uint64_t value, int32_t byteOrder)
{
    value = InOrder(value, byteOrder);
    WriteBytes(stream, &value, 8);
}

void HLStreamWritePString(HLStream* stream, const HLString& text)
{
    if (!stream)
        return;
    // One length byte can only count to 255: a longer text is cut, not its length wrapped.
    auto length = static_cast<uint8_t>(std::min(text.GetLength(), 255));
    HLStreamWriteByte(stream, length);
    WriteBytes(stream, text.GetCString(), length);
}

void HLStreamWriteUnicodeString(HLStream* stream, const HLString& text, bool withTerminator, int32_t byteOrder)
{
    if (!stream)
        return;
    HLArray<uint16_t> units = text.ToUTF16Array(byteOrder, false);
    auto n = static_cast<uint32_t>(units.GetCount());
    if (n > 0 && !withTerminator)
        --n;
    HLStreamWriteLong(stream, n, kHLBigEndian);
    WriteBytes(stream, units.GetConstData(), 2 * n);
}

void HLStreamWriteArray(HLStream* stream, const HLArray<uint8_t>& bytes)
{
    if (bytes.GetCount() > 0)
        WriteBytes(stream, bytes.GetConstData(), static_cast<uint32_t>(bytes.GetCount()));
}

namespace {

// The whole rest of a stream (or count bytes of it) copied into a buffer that grows by half its
// size each time: the buffer's own step of a megabyte would copy a stream of tens of megabytes
// dozens of times over.
void HLStreamCopyWhole(HLStream* stream, HLBuffer& buffer, int64_t count)
{
    buffer.SetGrowthStep(INT32_MAX);
    HLCopyStream(stream, &buffer, count, 1024);
}

}  // namespace

HLString HLStreamReadAllString(HLStream* stream)
{
    if (!stream)
        return HLString();
    HLBuffer buffer;
    HLStreamCopyWhole(stream, buffer, 0);
    return buffer.GetString();
}

HLArray<uint8_t> HLStreamReadAllBytes(HLStream* stream, int64_t count)
{
    if (!stream)
        return HLArray<uint8_t>();
    HLBuffer buffer;
    HLStreamCopyWhole(stream, buffer, count);
    return buffer.GetArray();
}

int64_t HLStreamRemainingBytes(HLStream* stream)
{
    if (!stream)
        return 0;
    try {
        int64_t position = stream->Tell();
        stream->Seek(0, kHLSeekFromEnd);
        int64_t end = stream->Tell();
        stream->Seek(position, kHLSeekStart);
        return end >= position ? end - position : 0;
    } catch (const HLError&) {
        return -1;
    }
}
