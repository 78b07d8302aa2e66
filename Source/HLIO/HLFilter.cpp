#include "HLIO/HLFilter.h"

#include <algorithm>
#include <cstring>

#include "HLCore/HLError.h"
#include "HLCore/HLTemplates.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLGlobalData.h"
#include "HLIO/HLProgress.h"

namespace {

constexpr const char* kHLFilterSource = HLFilter::kSource;

void HLFilterSetCount(uint32_t* out, uint32_t n)
{
    if (out)
        *out = n;
}

}  // namespace

// ---- HLDecodeLimit ---------------------------------------------------------------------------

namespace {

int64_t HLDecodeLimitSetting(const char* key, int64_t def)
{
    // Settings are read as doubles so that limits above 2 GiB can be given.
    const double value = HLGetGlobalDouble(key, static_cast<double>(def), false);
    return value >= 1 && value < 9.0e18 ? static_cast<int64_t>(value) : def;
}

int64_t HLDecodeLimitBound(int64_t encoded, int64_t limitBytes, int64_t limitRatio)
{
    // Divided, not multiplied, so that a huge count cannot overflow.
    const int64_t byRatio = encoded > limitBytes / std::max<int64_t>(limitRatio, 1) ? limitBytes : encoded * limitRatio;
    // The floor lets small data of a high ratio through, but never past the byte limit.
    return std::max(std::min(HLDecodeLimit::kMinimumLimitBytes, limitBytes), std::min(limitBytes, byRatio));
}

}  // namespace

HLDecodeLimit::HLDecodeLimit()
    : limitBytes_(HLDecodeLimitSetting("DecodeLimitBytes", kDefaultLimitBytes)),
      limitRatio_(HLDecodeLimitSetting("DecodeLimitRatio", kDefaultLimitRatio))
{
}

void HLDecodeLimit::Reset()
{
    encoded_ = 0;
    decoded_ = 0;
}

int64_t HLDecodeLimit::Get() const
{
    return fixed_ > 0 ? fixed_ : HLDecodeLimitBound(encoded_, limitBytes_, limitRatio_);
}

int64_t HLDecodeLimit::ForEncodedSize(int64_t encoded)
{
    return HLDecodeLimitBound(std::max<int64_t>(encoded, 0),
                              HLDecodeLimitSetting("DecodeLimitBytes", kDefaultLimitBytes),
                              HLDecodeLimitSetting("DecodeLimitRatio", kDefaultLimitRatio));
}

void HLReleaseFilterModule(void* instance)
{
    if (instance)
        static_cast<HLFilter*>(instance)->Release();
}

// ---- HLFilter ---------------------------------------------------------------------------------

HLFilter::~HLFilter()
{
    ReleaseStream();
}

void HLFilter::Read(void*, uint32_t, uint32_t*)
{
    HLRaise(UndefProc, nullptr, kHLFilterSource, 49);
}

void HLFilter::Write(const void*, uint32_t, uint32_t*)
{
    HLRaise(UndefProc, nullptr, kHLFilterSource, 54);
}

void HLFilter::Seek(int64_t, int32_t)
{
    HLRaise(UndefProc, nullptr, kHLFilterSource, 59);
}

int64_t HLFilter::Tell()
{
    HLRaise(UndefProc, nullptr, kHLFilterSource, 64);
}

void HLFilter::SetStream(HLStream* stream, bool adopt)
{
    // The new reference comes first, so setting the same stream again keeps it alive.
    if (stream && !adopt)
        stream->AddRef();
    HLStream* old = stream_;
    stream_ = stream;
    if (old)
        old->Release();
}

void HLFilter::ReleaseStream()
{
    HLStream* old = stream_;
    stream_ = nullptr;
    if (old)
        old->Release();
}

void HLFilter::Flush()
{
    if (stream_) {
        if (HLCastBase* inner = stream_->DynamicCast("HLFilter"))
            static_cast<HLFilter*>(inner)->Flush();
    }
}

HLArray<uint8_t> HLFilter::FilterArray(const HLArray<uint8_t>& bytes, bool encode)
{
    int32_t n = bytes.GetCount();
    HLObjectPtr<HLBuffer> input(new HLBuffer(n > 0 ? &bytes.GetAt(0) : nullptr,
                                             static_cast<uint32_t>(n > 0 ? n : 0)), true);
    HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
    try {
        if (encode) {
            SetStream(output.GetPtr());
            HLCopyStream(input.GetPtr(), this, 0, 1024);
            Flush();
        } else {
            SetStream(input.GetPtr());
            HLCopyStream(this, output.GetPtr(), 0, 1024);
        }
    } catch (const HLError&) {
        ReleaseStream();
        throw;
    }
    ReleaseStream();
    return output->GetArray();
}

// ---- HLNoFilter -------------------------------------------------------------------------------

void HLNoFilter::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, 110);
    stream_->Read(buffer, count, countRead);
}

void HLNoFilter::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, 117);
    stream_->Write(buffer, count, countWritten);
}

void HLNoFilter::Seek(int64_t offset, int32_t origin)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, 124);
    stream_->Seek(offset, origin);
}

int64_t HLNoFilter::Tell()
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, 131);
    return stream_->Tell();
}

// ---- HLProgressFilter -------------------------------------------------------------------------

HLProgressFilter::HLProgressFilter(HLProgress* progress) : progress_(progress)
{
}

void HLProgressFilter::SetStream(HLStream* stream, bool adopt)
{
    HLNoFilter::SetStream(stream, adopt);
    if (!stream_)
        HLRaise(ArgErr, nullptr, kHLFilterSource, 826);
    int64_t position = stream_->Tell();
    stream_->Seek(0, kHLSeekFromEnd);
    total_ = stream_->Tell();
    stream_->Seek(position, kHLSeekStart);
    position_ = 0;
}

void HLProgressFilter::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(ArgErr, nullptr, kHLFilterSource, 839);
    uint32_t n = 0;
    stream_->Read(buffer, count, &n);
    HLFilterSetCount(countRead, n);
    if (!enabled_)
        return;
    int64_t before = position_;
    position_ += n;
    if (progress_ && position_ / 1000 != before / 1000) {
        fraction_ = static_cast<double>(position_) / static_cast<double>(total_);
        progress_->SetProgress(fraction_);
    }
}

void HLProgressFilter::Seek(int64_t offset, int32_t origin)
{
    HLNoFilter::Seek(offset, origin);
    // The step back of a line reader gives back the byte it read too far.
    if (offset == -1 && origin == kHLSeekRelative && position_ > 0)
        --position_;
}

// ---- HLBufferFilter ---------------------------------------------------------------------------

HLBufferFilter::HLBufferFilter(int32_t blockSize) : blockSize_(blockSize)
{
    // Seeks divide by the block size.
    if (blockSize < 1)
        HLRaise(ArgErr, nullptr, kHLFilterSource, 480);
    block_ = new uint8_t[static_cast<size_t>(blockSize)];
}

HLBufferFilter::~HLBufferFilter()
{
    delete[] block_;
}

HLStream* HLBufferFilter::Inner(int32_t line) const
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, line);
    return stream_;
}

void HLBufferFilter::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    // What the block held belongs to the previous stream.
    bytesInBlock_ = 0;
    positionInBlock_ = 0;
    blockStart_ = 0;
    innerLength_ = -1;
}

void HLBufferFilter::Fill()
{
    uint32_t n = 0;
    Inner(520)->Read(block_, static_cast<uint32_t>(blockSize_), &n);
    bytesInBlock_ = static_cast<int32_t>(n);
    positionInBlock_ = 0;
}

void HLBufferFilter::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    HLStream* inner = Inner(500);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count) {
        if (positionInBlock_ >= bytesInBlock_) {
            blockStart_ += bytesInBlock_;
            uint32_t n = 0;
            inner->Read(block_, static_cast<uint32_t>(blockSize_), &n);
            bytesInBlock_ = static_cast<int32_t>(n);
            positionInBlock_ = 0;
            if (n == 0)
                break;
        }
        uint32_t k = static_cast<uint32_t>(
            std::min<int64_t>(count - delivered, bytesInBlock_ - positionInBlock_));
        std::memcpy(out + delivered, block_ + positionInBlock_, k);
        positionInBlock_ += k;
        delivered += k;
    }
    HLFilterSetCount(countRead, delivered);
}

void HLBufferFilter::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    Inner(505)->Write(buffer, count, countWritten);
}

int64_t HLBufferFilter::Tell()
{
    return blockStart_ + positionInBlock_;
}

void HLBufferFilter::Seek(int64_t offset, int32_t origin)
{
    HLStream* inner = Inner(510);
    int64_t target;
    if (origin == kHLSeekFromEnd) {
        if (innerLength_ < 0) {
            int64_t position = inner->Tell();
            inner->Seek(0, kHLSeekFromEnd);
            innerLength_ = inner->Tell();
            inner->Seek(position, kHLSeekStart);
        }
        target = innerLength_ - offset;
    } else if (origin == kHLSeekRelative) {
        target = Tell() + offset;
    } else {
        target = offset;
    }
    if (target == Tell())
        return;
    int64_t aligned = (target / blockSize_) * blockSize_;
    // A block that holds nothing (none read yet, or the end was reached) is loaded as well:
    // otherwise a seek inside it would serve the bytes from the wrong place.
    if (aligned != blockStart_ || bytesInBlock_ == 0) {
        inner->Seek(aligned, kHLSeekStart);
        blockStart_ = aligned;
        Fill();
    }
    positionInBlock_ = target - aligned;
}

// ---- HLEchoStream -----------------------------------------------------------------------------

HLEchoStream::~HLEchoStream()
{
    HLStream* echo = echo_;
    echo_ = nullptr;
    if (echo)
        echo->Release();
}

void HLEchoStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kHLFilterSource, 620);
    uint32_t n = 0;
    stream_->Read(buffer, count, &n);
    if (echo_ && n > 0)
        echo_->Write(buffer, n, nullptr);
    HLFilterSetCount(countRead, n);
}

void HLEchoStream::SetEchoStream(HLStream* stream, bool adopt)
{
    if (stream && !adopt)
        stream->AddRef();
    HLStream* old = echo_;
    echo_ = stream;
    if (old)
        old->Release();
}

// ---- HLSeekableStream -------------------------------------------------------------------------

void HLSeekableStream::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!stream_) {
        HLFilterSetCount(countRead, 0);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    if (steppedBack_ && count > 0) {
        out[0] = lastByte_;
        steppedBack_ = false;
        uint32_t n = 0;
        stream_->Read(out + 1, count - 1, &n);
        delivered = n + 1;
    } else {
        stream_->Read(out, count, &delivered);
    }
    if (delivered > 0)
        lastByte_ = out[delivered - 1];
    position_ += delivered;
    HLFilterSetCount(countRead, delivered);
}

void HLSeekableStream::Seek(int64_t offset, int32_t origin)
{
    if (offset != -1 || origin != kHLSeekRelative)
        HLRaise(ArgErr, nullptr, kHLFilterSource, 933);
    // Nothing read yet means there is no byte to give back.
    if (steppedBack_ || position_ < 1)
        HLRaise(ArgErr, nullptr, kHLFilterSource, 935);
    --position_;
    steppedBack_ = true;
}
