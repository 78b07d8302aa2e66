#include "HLIO/HLFlateFilter.h"

#include <algorithm>
#include <zlib.h>

#include "HLCore/HLError.h"
#include "HLIO/HLGlobalData.h"

namespace HLFlateFilterLocal {

z_stream* Inflater(void* p)
{
    return static_cast<z_stream*>(p);
}

int64_t GlobalLimit(const char* key, int64_t def)
{
    // Settings are read as doubles so that limits above 2 GiB can be given.
    double value = HLGetGlobalDouble(key, static_cast<double>(def), false);
    return value >= 1 && value < 9.0e18 ? static_cast<int64_t>(value) : def;
}

}  // namespace HLFlateFilterLocal

HLFlateDecode::HLFlateDecode()
    : limitBytes_(HLFlateFilterLocal::GlobalLimit("DecodeLimitBytes", kDefaultLimitBytes)),
      limitRatio_(HLFlateFilterLocal::GlobalLimit("DecodeLimitRatio", kDefaultLimitRatio))
{
}

HLFlateDecode::~HLFlateDecode()
{
    EndInflater();
}

void HLFlateDecode::EndInflater()
{
    if (!inflater_)
        return;
    inflateEnd(HLFlateFilterLocal::Inflater(inflater_));
    delete HLFlateFilterLocal::Inflater(inflater_);
    inflater_ = nullptr;
}

void HLFlateDecode::SetStream(HLStream* stream, bool adopt)
{
    HLFilter::SetStream(stream, adopt);
    EndInflater();
    innerEnded_ = false;
    streamEnded_ = false;
    compressed_ = 0;
    decoded_ = 0;
}

int64_t HLFlateDecode::GetOutputLimit() const
{
    if (fixedLimit_ > 0)
        return fixedLimit_;
    int64_t byRatio = compressed_ > limitBytes_ / std::max<int64_t>(limitRatio_, 1) ? limitBytes_
                                                                                      : compressed_ * limitRatio_;
    return std::max(kMinimumLimitBytes, std::min(limitBytes_, byRatio));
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
    z_stream* z = Inflater(inflater_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t delivered = 0;
    while (delivered < count && !streamEnded_) {
        if (z->avail_in == 0 && !innerEnded_) {
            uint32_t got = 0;
            stream_->Read(input_, sizeof input_, &got);
            if (got == 0)
                innerEnded_ = true;
            compressed_ += got;
            z->next_in = input_;
            z->avail_in = got;
        }
        // Never more than the limit allows, so the excess is not even decoded into the buffer.
        int64_t room = GetOutputLimit() - decoded_;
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
            decoded_ += produced;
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

void* HLCreateFlateDecodeModule(intptr_t)
{
    return static_cast<HLFilter*>(new HLFlateDecode());
}

void HLReleaseFlateDecodeModule(void* instance)
{
    if (instance)
        static_cast<HLFilter*>(instance)->Release();
}
