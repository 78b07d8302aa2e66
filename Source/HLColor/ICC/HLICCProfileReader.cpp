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

// What the stream is, as a reader of the message knows it: a file by its path.
HLString StreamLabel(HLStream* stream)
{
    if (HLCastBase* file = stream->DynamicCast("HLFile"))
        return static_cast<HLFile*>(file)->GetFileSpec().GetPath();
    return stream->GetName();
}

// The stream and, in words, what is wrong with the profile it holds.
[[noreturn]] void RaiseFormat(HLStream* stream, const HLString& reason, int32_t line)
{
    const HLString detail = StreamLabel(stream) + " " + reason;
    HLRaise(FormatErr, detail.GetCString(), kSource, line);
}

// The profile ends before the byte it needs; its header tells how long it should be.
[[noreturn]] void RaiseCutShort(HLStream* stream, int64_t length, uint32_t declared, const HLString& need,
                                int32_t line)
{
    HLString reason;
    reason.Format("is cut short at byte %lld", static_cast<long long>(length));
    if (declared > length)
        reason += HLString().Format(" of the %lu its header gives", static_cast<unsigned long>(declared));
    RaiseFormat(stream, reason + ": " + need, line);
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
    if (got == 0)
        RaiseFormat(stream, "is empty, not an ICC profile", 1610);
    if (got < 40)
        RaiseFormat(stream, HLString().Format("holds %u bytes, too few for an ICC profile", got), 1610);
    if (header_.magic != HLICCSig("acsp"))
        RaiseFormat(stream, "is not an ICC profile: it has no signature 'acsp' at byte 36", 1610);
    if (got < sizeof raw)
        RaiseCutShort(stream, got, header_.size, "the header takes 128 bytes", 1610);

    origin_ = stream->GetName();
    origin_ += HLString().Format("\tPos:%d", static_cast<int>(static_cast<int32_t>(stream->Tell())));
    header_.colorSpace = HLNormalizeColorSpaceSignature(header_.colorSpace);
    header_.pcs = HLNormalizeColorSpaceSignature(header_.pcs);
    if (mode != 1 && mode != 2)
        return;

    // An element must lie inside the stream: a crafted size never turns into a block, and no
    // tag holds bytes that were never read.
    const int64_t length = StreamEnd(stream) - start;
    if (length < 132)
        RaiseCutShort(stream, length, header_.size, "the tag count follows the header at byte 128", 1630);
    uint32_t count = HLStreamReadLong(stream, true, kHLBigEndian);
    if (count > kMaxTags)
        RaiseFormat(stream, HLString().Format("announces %lu tags, more than the %lu a profile may hold",
                                              static_cast<unsigned long>(count), static_cast<unsigned long>(kMaxTags)),
                    1630);
    if (132 + 12 * static_cast<int64_t>(count) > length)
        RaiseCutShort(stream, length, header_.size,
                      HLString().Format("its table of %lu tags runs to byte %lld", static_cast<unsigned long>(count),
                                        static_cast<long long>(132 + 12 * static_cast<int64_t>(count))),
                      1640);
    TableEntry entries[kMaxTags];
    for (uint32_t k = 0; k < count; ++k) {
        entries[k].signature = HLStreamReadLong(stream, true, kHLBigEndian);
        entries[k].offset = HLStreamReadLong(stream, true, kHLBigEndian);
        entries[k].size = HLStreamReadLong(stream, true, kHLBigEndian);
    }
    int64_t behindTable = stream->Tell();
    for (uint32_t k = 0; k < count; ++k) {
        int64_t elementEnd = static_cast<int64_t>(entries[k].offset) + std::max<int64_t>(entries[k].size, 4);
        if (elementEnd > length)
            RaiseCutShort(stream, length, header_.size,
                          "its tag '" + HLICCSignatureText(entries[k].signature) + "' runs to byte " +
                              HLString().Format("%lld", static_cast<long long>(elementEnd)),
                          1645);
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
