#include "HLIO/HLFlateFilter.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace HLFlateFilterLocal {

z_stream* ZStream(void* p)
{
    return static_cast<z_stream*>(p);
}

// A block of the given size at first, then twice its size up to the largest when it was filled,
// and no larger than the largest when that falls. Its bytes were all used: it is released before
// the new one is made, so that the two are never held at once.
void GrowBlock(std::unique_ptr<uint8_t[]>& block, uint32_t& size, bool filled, uint32_t first, uint32_t largest)
{
    largest = std::max<uint32_t>(largest, 1);
    uint32_t wanted = !block ? std::min(first, largest) : filled && size < largest ? std::min(largest, 2 * size) : size;
    wanted = std::min(wanted, largest);
    if (block && wanted == size)
        return;
    block.reset();
    size = wanted;
    block.reset(new uint8_t[size]);
}

}  // namespace HLFlateFilterLocal

HLCastBase* HLFlateDecode::DynamicCast(const char* className)
{
    return HLClassNameEquals(className, "HLFlateDecode") || HLClassNameEquals(className, "FlateDecode")
               ? static_cast<HLCastBase*>(this)
               : HLFilter::DynamicCast(className);
}

HLFlateDecode::~HLFlateDecode()
{
    EndInflater();
}

void HLFlateDecode::EndInflater()
{
    if (!inflater_)
        return;
    inflateEnd(HLFlateFilterLocal::ZStream(inflater_));
    delete HLFlateFilterLocal::ZStream(inflater_);
    inflater_ = nullptr;
}

void HLFlateDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    EndInflater();
    aheadPos_ = aheadEnd_ = 0;
    fault_ = kNoFault;
    innerEnded_ = false;
    streamEnded_ = false;
    limit_.Reset();
}

void HLFlateDecode::RaiseFault() const
{
    switch (fault_) {
    case kLimitExceeded:
        HLRaise(FormatErr, "FlateDecode: output limit exceeded", kSource, 90);
    case kEndsEarly:
        HLRaise(FormatErr, "FlateDecode: data ends early", kSource, 100);
    case kEndsEarlyWithoutOutput:
        HLRaise(FormatErr, "FlateDecode: data ends early", kSource, 105);
    case kInvalidData:
    case kNoFault:
        break;
    }
    HLRaise(FormatErr, "FlateDecode: invalid compressed data", kSource, 103);
}

uint32_t HLFlateDecode::Inflate(uint8_t* out, uint32_t capacity)
{
    using namespace HLFlateFilterLocal;
    if (!inflater_) {
        auto* z = new z_stream();
        if (inflateInit(z) != Z_OK) {
            delete z;
            HLRaise(MemFullErr, "FlateDecode", kSource, 65);
        }
        inflater_ = z;
    }
    z_stream* z = ZStream(inflater_);
    uint32_t produced = 0;
    while (produced < capacity && !streamEnded_ && fault_ == kNoFault) {
        if (z->avail_in == 0 && !innerEnded_) {
            GrowBlock(input_, inputSize_, z->next_in == input_.get() + inputSize_, kFirstBlock, kInputBlock);
            uint32_t got = 0;
            stream_->Read(input_.get(), inputSize_, &got);
            if (got == 0)
                innerEnded_ = true;
            limit_.CountEncoded(got);
            z->next_in = input_.get();
            z->avail_in = got;
        }
        // Never more than the limit allows, so the excess is not even decoded into a buffer; at
        // the limit one byte more is tried, and its existence is the fault.
        const int64_t room = limit_.Room();
        if (room <= 0 && produced > 0)
            break;
        uint8_t probe = 0;
        const bool probing = room <= 0;
        const uint32_t ask = probing ? 1 : static_cast<uint32_t>(std::min<int64_t>(capacity - produced, room));
        z->next_out = probing ? &probe : out + produced;
        z->avail_out = ask;
        const int result = inflate(z, Z_NO_FLUSH);
        const uint32_t made = ask - z->avail_out;
        if (probing && made > 0) {
            fault_ = kLimitExceeded;
            break;
        }
        produced += made;
        limit_.CountDecoded(made);
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress: the input is used up (a cut stream) or the output was full.
            if (innerEnded_ && z->avail_in == 0)
                fault_ = kEndsEarly;
        } else if (result != Z_OK) {
            fault_ = kInvalidData;
        } else if (made == 0 && innerEnded_ && z->avail_in == 0) {
            fault_ = kEndsEarlyWithoutOutput;
        }
    }
    return produced;
}

void HLFlateDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    if (countRead)
        *countRead = 0;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kSource, 60);
    if (count == 0)
        return;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    for (;;) {
        if (aheadPos_ < aheadEnd_) {
            const uint32_t n = std::min(count - delivered, aheadEnd_ - aheadPos_);
            std::memcpy(out + delivered, ahead_.get() + aheadPos_, n);
            aheadPos_ += n;
            delivered += n;
        }
        if (delivered == count || streamEnded_ || fault_ != kNoFault)
            break;
        if (count - delivered >= kDirectRead) {
            delivered += Inflate(out + delivered, count - delivered);
        } else {
            // The block inflated ahead is held within the bound too: never larger than what the
            // limit still lets the stage deliver, so that what was delivered and what waits stay
            // within it at every read size.
            const int64_t room = std::max<int64_t>(limit_.Room(), 1);
            HLFlateFilterLocal::GrowBlock(ahead_, aheadSize_, aheadEnd_ == aheadSize_, kFirstBlock,
                                          static_cast<uint32_t>(std::min<int64_t>(kAheadBlock, room)));
            aheadPos_ = 0;
            aheadEnd_ = Inflate(ahead_.get(), aheadSize_);
        }
    }
    if (delivered < count && fault_ != kNoFault)
        RaiseFault();
    if (countRead)
        *countRead = delivered;
}

void* HLCreateFlateDecodeModule(intptr_t p)
{
    return HLCreateFilterModule<HLFlateDecode>(p);
}

void HLReleaseFlateDecodeModule(void* instance)
{
    HLReleaseFilterModule(instance);
}

// ---- FlateEncode ------------------------------------------------------------------------------

FlateEncode::~FlateEncode()
{
    EndDeflater();
}

void FlateEncode::EndDeflater()
{
    if (!deflater_)
        return;
    deflateEnd(HLFlateFilterLocal::ZStream(deflater_));
    delete HLFlateFilterLocal::ZStream(deflater_);
    deflater_ = nullptr;
}

void FlateEncode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    EndDeflater();
    finished_ = false;
}

void FlateEncode::Deflate(const void* buffer, uint32_t count, bool finish)
{
    using namespace HLFlateFilterLocal;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kSource, 160);
    if (!deflater_) {
        auto* z = new z_stream();
        if (deflateInit(z, Z_DEFAULT_COMPRESSION) != Z_OK) {
            delete z;
            HLRaise(MemFullErr, "FlateEncode", kSource, 165);
        }
        deflater_ = z;
    }
    z_stream* z = ZStream(deflater_);
    z->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z->avail_in = count;
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
        z->next_out = output_;
        z->avail_out = sizeof output_;
        const int result = deflate(z, flush);
        if (result == Z_STREAM_ERROR)
            HLRaise(IOErr, "FlateEncode", kSource, 178);
        const uint32_t produced = static_cast<uint32_t>(sizeof output_ - z->avail_out);
        if (produced > 0)
            stream_->Write(output_, produced, nullptr);
        if (finish ? result == Z_STREAM_END : z->avail_in == 0 && z->avail_out != 0)
            break;
    }
    if (finish)
        EndDeflater();
}

void FlateEncode::Write(const void* buffer, uint32_t count, uint32_t* countWritten)
{
    if (countWritten)
        *countWritten = 0;
    if (count > 0) {
        Deflate(buffer, count, false);
        finished_ = false;
    }
    if (countWritten)
        *countWritten = count;
}

void FlateEncode::Flush()
{
    // Also without data: an empty stream still gets its header and check sum.
    if (!finished_)
        Deflate(nullptr, 0, true);
    finished_ = true;
    HLFilter::Flush();
}
