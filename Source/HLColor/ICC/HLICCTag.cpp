#include "HLColor/ICC/HLICCTag.h"

#include <cstring>

#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLTrafo.h"

namespace HLICCTagLocal {

struct TypeRule
{
    uint32_t signatures[6];
    uint32_t types[4];
};

constexpr uint32_t S(const char (&code)[5]) { return HLICCSig(code); }

// The types the engine accepts per tag signature; zero entries end a row's lists.
constexpr TypeRule kRules[] = {
    {{S("A2B0"), S("A2B1"), S("A2B2"), S("B2A0"), S("B2A1"), S("B2A2")}, {S("mft1"), S("mft2"), S("mAB "), S("mBA ")}},
    {{S("gamt"), S("pre0"), S("pre1"), S("pre2")}, {S("mft1"), S("mft2"), S("mBA ")}},
    {{S("rTRC"), S("gTRC"), S("bTRC"), S("kTRC")}, {S("curv"), S("para")}},
    {{S("rXYZ"), S("gXYZ"), S("bXYZ"), S("wtpt"), S("bkpt"), S("lumi")}, {S("XYZ ")}},
    {{S("desc"), S("dmnd"), S("dmdd"), S("vued")}, {S("mluc"), S("desc"), S("csed")}},
    {{S("cprt")}, {S("mluc"), S("text")}},
    {{S("targ")}, {S("text"), S("CGAT")}},
    {{S("scrd")}, {S("desc")}},
    {{S("chad")}, {S("sf32")}},
    {{S("calt")}, {S("dtim")}},
    {{S("clrt"), S("clot")}, {S("clrt")}},
    {{S("clro")}, {S("clro")}},
    {{S("ncl2")}, {S("ncl2")}},
    {{S("pseq")}, {S("pseq")}},
    {{S("ps2i"), S("ps2s"), S("psd0"), S("psd1"), S("psd2"), S("psd3")}, {S("data")}},
    {{S("meas")}, {S("meas")}},
    {{S("bfd ")}, {S("bfd ")}},
    {{S("crdi")}, {S("crdi")}},
    {{S("scrn")}, {S("scrn")}},
    {{S("tech")}, {S("sig ")}},
    {{S("view")}, {S("view")}},
};

template <size_t N>
bool Contains(const uint32_t (&list)[N], uint32_t value)
{
    for (uint32_t entry : list)
        if (entry != 0 && entry == value)
            return true;
    return false;
}

}  // namespace HLICCTagLocal

HLString HLICCSignatureText(uint32_t signature)
{
    char text[5];
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>((signature >> (24 - 8 * i)) & 0xFF);
        text[i] = static_cast<uint8_t>(c) < 32 ? '?' : c;
    }
    text[4] = '\0';
    return HLString(text, 4);
}

bool HLIsValidICCTagType(uint32_t type, uint32_t signature)
{
    if (signature == 0)
        return false;
    for (const HLICCTagLocal::TypeRule& rule : HLICCTagLocal::kRules)
        if (HLICCTagLocal::Contains(rule.signatures, signature))
            return HLICCTagLocal::Contains(rule.types, type);
    return type != 0;
}

HLICCTag::HLICCTag(uint32_t signature) : signature_(signature), type_(HLICCSig("bina"))
{
}

HLICCTag::~HLICCTag()
{
    ClearData();
}

void HLICCTag::ClearData()
{
    if (data_)
        HLFree(data_);
    data_ = nullptr;
    dataLength_ = 0;
}

uint8_t* HLICCTag::GetData(uint32_t* length, int32_t byteOrder)
{
    if (byteOrder != byteOrder_)
        SwapByteOrder();
    if (length)
        *length = dataLength_;
    return data_;
}

void HLICCTag::SetData(const void* bytes, uint32_t length, int32_t byteOrder)
{
    uint8_t* block = length > 0 ? static_cast<uint8_t*>(HLAllocCopy(bytes, length)) : nullptr;
    if (block && !bytes)
        std::memset(block, 0, length);
    ClearData();
    data_ = block;
    dataLength_ = length;
    byteOrder_ = byteOrder;
    SetSize(length + 8);
}

uint32_t HLICCTag::SetSize(uint32_t size)
{
    size_ = size;
    padCount_ = (0u - size) & 3u;
    return padCount_;
}

void HLICCTag::SwapByteOrder()
{
    FlipByteOrder();
}

bool HLICCTag::ToHostOrder()
{
    if (!data_)
        return false;
    if (byteOrder_ != kHLICCHostOrder)
        SwapByteOrder();
    return true;
}

uint32_t HLICCTag::BlockWord32(uint32_t offset) const
{
    uint32_t v;
    std::memcpy(&v, data_ + offset, 4);
    return byteOrder_ == kHLICCFileOrder ? HLSwap32(v) : v;
}

uint16_t HLICCTag::BlockWord16(uint32_t offset) const
{
    uint16_t v;
    std::memcpy(&v, data_ + offset, 2);
    return byteOrder_ == kHLICCFileOrder ? HLSwap16(v) : v;
}

void HLICCTag::SwapWords32(uint32_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, data_ + offset + 4 * i, 4);
        v = HLSwap32(v);
        std::memcpy(data_ + offset + 4 * i, &v, 4);
    }
}

void HLICCTag::SwapWords16(uint32_t offset, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, data_ + offset + 2 * i, 2);
        v = HLSwap16(v);
        std::memcpy(data_ + offset + 2 * i, &v, 2);
    }
}

void HLICCTag::Read(HLStream* stream)
{
    ClearData();
    byteOrder_ = kHLICCFileOrder;
    uint32_t length = size_ >= 8 ? size_ - 8 : 0;
    if (size_ >= 4)
        type_ = HLStreamReadLong(stream, true, kHLBigEndian);
    if (size_ >= 8)
        HLStreamReadLong(stream, true, kHLBigEndian);
    if (length == 0)
        return;
    // A size from a file is believed only as far as the stream can back it.
    if (stream && stream->CanSeek()) {
        int64_t here = stream->Tell();
        stream->Seek(0, kHLSeekFromEnd);
        int64_t end = stream->Tell();
        stream->Seek(here, kHLSeekStart);
        if (end - here < static_cast<int64_t>(length))
            HLRaise(FormatErr, nullptr, kSource, 120);
    }
    HLScopedBuffer block(HLAlloc(length));
    HLStreamReadBytes(stream, length, block.Get(), true);
    data_ = static_cast<uint8_t*>(block.Detach());
    dataLength_ = length;
}

void HLICCTag::Write(HLStream* stream)
{
    HLStreamWriteLong(stream, type_, kHLBigEndian);
    HLStreamWriteLong(stream, 0, kHLBigEndian);
    uint32_t length = 0;
    uint8_t* data = GetData(&length, kHLICCFileOrder);
    if (data && length > 0) {
        uint32_t written = 0;
        stream->Write(data, length, &written);
    }
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    if (padCount_ > 0) {
        uint32_t written = 0;
        stream->Write(kZeros, padCount_, &written);
    }
}

void HLICCTag::WriteTableEntry(HLStream* stream)
{
    HLStreamWriteLong(stream, signature_, kHLBigEndian);
    HLStreamWriteLong(stream, offset_, kHLBigEndian);
    HLStreamWriteLong(stream, size_, kHLBigEndian);
}

void HLICCTag::Dump(HLXStream* stream)
{
    (void)stream;
}

void HLICCTag::SetText(const HLString& text)
{
    (void)text;
}

HLString HLICCTag::GetSummary()
{
    return HLString();
}

namespace HLICCTagLocal {

// Channel-info slots of a transform for the device side read forwards and backwards.
constexpr int32_t kForwardInfo = 4;
constexpr int32_t kBackwardInfo = 5;

bool IsDeviceToPCSTable(uint32_t signature)
{
    return signature == S("A2B0") || signature == S("A2B1") || signature == S("A2B2");
}

}  // namespace HLICCTagLocal

int32_t HLICCTag::SelectChannelInfo(HLTrafo* trafo) const
{
    if (!trafo)
        return 0;
    return trafo->GetChannelInfo(HLICCTagLocal::IsDeviceToPCSTable(signature_) ? HLICCTagLocal::kForwardInfo
                                                                                : HLICCTagLocal::kBackwardInfo);
}

int32_t HLICCTag::SelectOtherChannelInfo(HLTrafo* trafo) const
{
    if (!trafo)
        return 0;
    return trafo->GetChannelInfo(HLICCTagLocal::IsDeviceToPCSTable(signature_) ? HLICCTagLocal::kBackwardInfo
                                                                                : HLICCTagLocal::kForwardInfo);
}
