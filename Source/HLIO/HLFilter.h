// Streams that read from or write to an inner stream, transforming or observing the bytes on
// the way. A filter holds one reference to its inner stream; chains are kept alive by their
// outermost filter.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLIO/HLStream.h"

class HLProgress;

// The bound of what an expanding decoder may deliver: a fixed number of bytes, or the smaller of
// the byte limit and the ratio times the encoded bytes read so far, never below 1 MiB (or the byte limit when
// that is smaller). The byte
// limit and the ratio are read from the settings "DecodeLimitBytes" and "DecodeLimitRatio" when
// the bound is made.
class HLDecodeLimit
{
public:
    static constexpr int64_t kDefaultLimitBytes = int64_t(1) << 30;
    static constexpr int64_t kDefaultLimitRatio = 2000;
    static constexpr int64_t kMinimumLimitBytes = int64_t(1) << 20;

    HLDecodeLimit();

    // Starts counting again; a fixed limit stays.
    void Reset();
    // 0 or less returns to the bound by the encoded bytes.
    void SetFixed(int64_t bytes) { fixed_ = bytes; }
    int64_t Get() const;
    void CountEncoded(int64_t n) { encoded_ += n; }
    void CountDecoded(int64_t n) { decoded_ += n; }
    int64_t GetDecoded() const { return decoded_; }
    // Bytes that may still be delivered (0 or less: none).
    int64_t Room() const { return Get() - decoded_; }
    // The bound for a stored size known in advance, with the current settings.
    static int64_t ForEncodedSize(int64_t encoded);

private:
    int64_t fixed_ = 0;
    int64_t encoded_ = 0;
    int64_t decoded_ = 0;
    int64_t limitBytes_;
    int64_t limitRatio_;
};

class HLFilter : public HLStream
{
public:
    static constexpr const char* kSource = "Source/HLIO/HLFilter";

    HL_DECLARE_CLASS(HLFilter, HLStream)

    HLFilter() = default;
    HLFilter(const HLFilter&) = delete;
    HLFilter& operator=(const HLFilter&) = delete;
    ~HLFilter() override;

    // The base implements no direction: UndefProc.
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
    bool CanSeek() override { return false; }

    // Takes a reference to the new stream unless adopt is set, then releases the old one;
    // derived filters start a fresh coding state here.
    virtual void SetStream(HLStream* stream, bool adopt = false);
    virtual void ReleaseStream();
    virtual HLStream* GetStream() const { return stream_; }
    // Reaches an inner filter; an encoder writes what it holds and its end marker.
    virtual void Flush();

    // Runs the filter over bytes: encoding writes them through the filter, decoding reads them.
    HLArray<uint8_t> FilterArray(const HLArray<uint8_t>& bytes, bool encode);

protected:
    HLStream* stream_ = nullptr;
};

// The create and release functions that register a filter class as a module: the instance is
// handed out as an HLFilter pointer and released through its reference count.
template <class T>
void* HLCreateFilterModule(intptr_t)
{
    return static_cast<HLFilter*>(new T());
}
void HLReleaseFilterModule(void* instance);

// Passes everything to the inner stream unchanged.
class HLNoFilter : public HLFilter
{
public:
    HL_DECLARE_CLASS(HLNoFilter, HLFilter)

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;
};

// A pass-through reader that reports how far the inner stream has been read, at most once per
// 1000 bytes.
class HLProgressFilter : public HLNoFilter
{
public:
    HL_DECLARE_CLASS(HLProgressFilter, HLNoFilter)

    explicit HLProgressFilter(HLProgress* progress);

    // Measures the inner stream's length as the total and starts counting at 0.
    void SetStream(HLStream* stream, bool adopt = false) override;
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Seek(int64_t offset, int32_t origin) override;

    double GetFraction() const { return fraction_; }
    void SetPosition(int64_t position) { position_ = position; }
    void SetTotal(int64_t total) { total_ = total; }
    int64_t GetTotal() const { return total_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

private:
    int64_t total_ = 0;
    int64_t position_ = 0;
    HLProgress* progress_;
    double fraction_ = 0;
    bool enabled_ = true;
};

// Reads the inner stream in whole blocks and serves small reads and seeks from the block.
class HLBufferFilter : public HLFilter
{
public:
    explicit HLBufferFilter(int32_t blockSize);
    ~HLBufferFilter() override;

    void SetStream(HLStream* stream, bool adopt = false) override;
    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    void Write(const void* buffer, uint32_t count, uint32_t* countWritten) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t Tell() override;

    // One inner read refills the block from the inner stream's position.
    void Fill();

private:
    HLStream* Inner(int32_t line) const;

    int32_t blockSize_;
    int32_t bytesInBlock_ = 0;
    int64_t positionInBlock_ = 0;
    uint8_t* block_;
    int64_t blockStart_ = 0;
    int64_t innerLength_ = -1;
};

// A reader that copies every byte it reads to a second stream.
class HLEchoStream : public HLFilter
{
public:
    HLEchoStream() = default;
    ~HLEchoStream() override;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;

    // The stream may be null.
    void SetEchoStream(HLStream* stream, bool adopt = false);
    HLStream* GetEchoStream() const { return echo_; }

private:
    HLStream* echo_ = nullptr;
};

// Gives a forward-only stream the one-byte step back that line readers need.
class HLSeekableStream : public HLFilter
{
public:
    HLSeekableStream() = default;

    void Read(void* buffer, uint32_t count, uint32_t* countRead) override;
    // Only a relative seek by -1, once between reads.
    void Seek(int64_t offset, int32_t origin) override;
    // Bytes delivered since creation, less the steps back.
    int64_t Tell() override { return position_; }

private:
    uint8_t lastByte_ = 0;
    bool steppedBack_ = false;
    int64_t position_ = 0;
};
