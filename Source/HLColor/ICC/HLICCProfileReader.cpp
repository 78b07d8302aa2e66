// The ICC reader of HLICCProfileBasic: header, tag table and tag elements in three depths, with
// every count and extent from the file checked against the stream before anything is
// allocated.
#include <algorithm>
#include <cstring>

#include "HLColor/ICC/HLICCNumericTags.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTagFactory.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"

namespace HLICCProfileReaderLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";
constexpr uint32_t kMaxTags = 1000;

struct TableEntry
{
    uint32_t signature;
    uint32_t offset;
    uint32_t size;
};

[[noreturn]] void RaiseFormat(HLStream* stream, int32_t line)
{
    HLString detail = stream->GetName();
    HLRaise(FormatErr, detail.GetCString(), kSource, line);
}

// The byte count from the stream's start to its end; the stream stays where it was.
int64_t StreamEnd(HLStream* stream)
{
    int64_t here = stream->Tell();
    stream->Seek(0, kHLSeekFromEnd);
    int64_t end = stream->Tell();
    stream->Seek(here, kHLSeekStart);
    return end;
}

}  // namespace HLICCProfileReaderLocal

uint32_t HLNormalizeColorSpaceSignature(uint32_t signature)
{
    // 'MCH1' ... 'MCH9' and 'MCHA' ... 'MCHF' are the multichannel codes of 1 to 15 inks; 'MCH@'
    // is read as ten inks as well.
    if ((signature & 0xFFFFFF00u) != HLICCSig("MCH\0"))
        return signature;
    char c = static_cast<char>(signature & 0xFF);
    int32_t inks = 0;
    if (c >= '1' && c <= '9')
        inks = c - '0';
    else if (c >= 'A' && c <= 'F')
        inks = 10 + (c - 'A');
    else if (c == '@')
        inks = 10;
    else
        return signature;
    uint32_t digit = static_cast<uint32_t>(inks < 10 ? '0' + inks : 'A' + inks - 10);
    return (digit << 24) | HLICCSig("\0CLR");
}

void HLICCProfileBasic::Read(HLStream* stream, int32_t mode)
{
    using namespace HLICCProfileReaderLocal;
    int64_t start = stream->Tell();
    RemoveAllTags();

    uint8_t raw[sizeof(HLICCHeader)] = {};
    uint32_t got = 0;
    while (got < sizeof raw) {
        uint32_t now = 0;
        stream->Read(raw + got, static_cast<uint32_t>(sizeof raw) - got, &now);
        if (now == 0)
            break;
        got += now;
    }
    std::memcpy(&header_, raw, sizeof header_);
    HLSwapICCHeader(&header_);
    if (got < sizeof raw || header_.magic != HLICCSig("acsp"))
        RaiseFormat(stream, 1610);

    origin_ = stream->GetName();
    origin_ += HLString().Format("\tPos:%d", static_cast<int>(static_cast<int32_t>(stream->Tell())));
    header_.colorSpace = HLNormalizeColorSpaceSignature(header_.colorSpace);
    header_.pcs = HLNormalizeColorSpaceSignature(header_.pcs);
    if (mode != 1 && mode != 2)
        return;

    uint32_t count = HLStreamReadLong(stream, true, kHLBigEndian);
    if (count > kMaxTags)
        RaiseFormat(stream, 1630);
    TableEntry entries[kMaxTags];
    for (uint32_t k = 0; k < count; ++k) {
        entries[k].signature = HLStreamReadLong(stream, true, kHLBigEndian);
        entries[k].offset = HLStreamReadLong(stream, true, kHLBigEndian);
        entries[k].size = HLStreamReadLong(stream, true, kHLBigEndian);
    }
    int64_t behindTable = stream->Tell();
    // An element must lie inside the stream: a crafted size never turns into a block, and no
    // tag holds bytes that were never read.
    int64_t end = StreamEnd(stream);
    for (uint32_t k = 0; k < count; ++k) {
        int64_t elementEnd = start + static_cast<int64_t>(entries[k].offset) +
                             std::max<int64_t>(entries[k].size, 4);
        if (elementEnd > end)
            RaiseFormat(stream, 1645);
    }
    for (uint32_t k = 0; k < count; ++k) {
        stream->Seek(start + static_cast<int64_t>(entries[k].offset), kHLSeekStart);
        uint32_t type = HLStreamReadLong(stream, true, kHLBigEndian);
        HLICCTag* tag = HLCreateICCTag(type, entries[k].signature);
        if (!tag)
            HLRaise(MemFullErr, nullptr, kSource, 1652);
        HLObjectPtr<HLICCTag> holder(tag, true);
        // The factory chooses the class by signature as well as by type ('chad' of any type is
        // the adaptation matrix), so the object itself says whether it is a named-colour tag.
        if (HLCastBase* named = tag->DynamicCast("HLNamedColor2TypeTag"))
            static_cast<HLNamedColor2TypeTag*>(named)->SetColorTypes(header_.colorSpace, header_.pcs);
        tag->SetOffset(entries[k].offset);
        tag->SetSize(entries[k].size);
        tag->AddRef();
        AddTag(tag, true);
    }
    stream->Seek(behindTable, kHLSeekStart);
    if (mode != 2)
        return;

    for (int32_t k = 0; k < tags_.GetCount(); ++k) {
        HLICCTag* tag = tags_.GetAt(k);
        stream->Seek(start + static_cast<int64_t>(tag->GetOffset()), kHLSeekStart);
        ReadTagData(tag, stream);
    }
}

void HLICCProfileBasic::ReadFromFile(const HLFileSpec& spec, int32_t mode)
{
    RemoveAllTags();
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    file->Open(1);
    Read(file.Get(), mode);
    file->Close();
}

void HLICCProfileBasic::ReadTagData(HLICCTag* tag, HLStream* stream)
{
    if (tag)
        tag->Read(stream);
}
