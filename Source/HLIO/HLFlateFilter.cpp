#include "HLIO/HLFlateFilter.h"

#include <algorithm>
#include <zlib.h>

#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace HLFlateFilterLocal {

z_stream* ZStream(void* p)
{
    return static_cast<z_stream*>(p);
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
    innerEnded_ = false;
    streamEnded_ = false;
    limit_.Reset();
}

void HLFlateDecode::Read(void* buffer, uint32_t count, uint32_t* countRead)
{
    using namespace HLFlateFilterLocal;
    if (countRead)
        *countRead = 0;
    if (!stream_)
        HLRaise(PtrInvalid, nullptr, kSource, 60);
    if (streamEnded_ || count == 0)
        return;
    if (!inflater_) {
        auto* z = new z_stream();
        if (inflateInit(z) != Z_OK) {
            delete z;
            HLRaise(MemFullErr, "FlateDecode", kSource, 65);
        }
        inflater_ = z;
    }
    z_stream* z = ZStream(inflater_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count && !streamEnded_) {
        if (z->avail_in == 0 && !innerEnded_) {
            uint32_t got = 0;
            stream_->Read(input_, sizeof input_, &got);
            if (got == 0)
                innerEnded_ = true;
            limit_.CountEncoded(got);
            z->next_in = input_;
            z->avail_in = got;
        }
        // Never more than the limit allows, so the excess is not even decoded into the buffer.
        int64_t room = limit_.Room();
        uint32_t ask = static_cast<uint32_t>(std::min<int64_t>(count - delivered, std::max<int64_t>(room, 1)));
        uint8_t probe = 0;
        bool probing = room <= 0;
        z->next_out = probing ? &probe : out + delivered;
        z->avail_out = probing ? 1 : ask;
        int result = inflate(z, Z_NO_FLUSH);
        uint32_t produced = (probing ? 1 : ask) - z->avail_out;
        if (probing && produced > 0)
            HLRaise(FormatErr, "FlateDecode: output limit exceeded", kSource, 90);
        if (!probing) {
            delivered += produced;
            limit_.CountDecoded(produced);
        }
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (result == Z_BUF_ERROR) {
            // No progress: either the input is used up (a cut stream) or the output was full.
            if (innerEnded_ && z->avail_in == 0)
                HLRaise(FormatErr, "FlateDecode: data ends early", kSource, 100);
        } else if (result != Z_OK) {
            HLRaise(FormatErr, "FlateDecode: invalid compressed data", kSource, 103);
        } else if (produced == 0 && innerEnded_ && z->avail_in == 0) {
            HLRaise(FormatErr, "FlateDecode: data ends early", kSource, 105);
        }
    }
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
