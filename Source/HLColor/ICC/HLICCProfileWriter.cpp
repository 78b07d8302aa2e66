// The ICC writer of HLICCProfileBasic: text-tag conversion, the fixed tag order, the contiguous
// element layout, the MD5 profile ID and the installation of files in the colour folder.
#include <algorithm>
#include <cstring>

#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLCore/HLMemoryCache.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLStream.h"
#include "HLIO/HLFileServices.h"
#include "HLSystem/Platform/HLPlatformFiles.h"
#include "HLTools/HLMD5.h"

namespace HLICCProfileWriterLocal {

constexpr const char* kSource = "Source/HLColor/HLICCProfile";

constexpr uint32_t kTagOrder[] = {
    HLICCSig("desc"), HLICCSig("cprt"), HLICCSig("wtpt"), HLICCSig("bkpt"), HLICCSig("kTRC"),
    HLICCSig("rXYZ"), HLICCSig("gXYZ"), HLICCSig("bXYZ"), HLICCSig("rTRC"), HLICCSig("gTRC"),
    HLICCSig("bTRC"), HLICCSig("A2B0"), HLICCSig("A2B1"), HLICCSig("A2B2"), HLICCSig("B2A0"),
    HLICCSig("B2A1"), HLICCSig("B2A2"), HLICCSig("gamt"),
};
constexpr int32_t kUnlistedRank = 18;

int32_t Rank(uint32_t signature)
{
    for (int32_t i = 0; i < kUnlistedRank; ++i)
        if (kTagOrder[i] == signature)
            return i;
    return kUnlistedRank;
}

uint32_t TargetVersion(int32_t flags, uint32_t current)
{
    if (flags & kHLICCWriteVersion2)
        return HLICCProfileBasic::kVersion2;
    if (flags & kHLICCWriteVersion4)
        return HLICCProfileBasic::kVersion4;
    return current;
}

uint32_t TableEnd(int32_t tagCount)
{
    return 132 + 12 * static_cast<uint32_t>(tagCount);
}

// The element data of two tags agree byte for byte in file order.
bool SameElement(HLICCTag* a, HLICCTag* b)
{
    if (a->GetType() != b->GetType() || a->GetSize() != b->GetSize())
        return false;
    uint32_t na = 0, nb = 0;
    const uint8_t* da = a->GetData(&na, kHLICCFileOrder);
    const uint8_t* db = b->GetData(&nb, kHLICCFileOrder);
    return na == nb && (na == 0 || std::memcmp(da, db, na) == 0);
}

// Gives the text tag of the signature the text type of the version: 'mluc' from version 4 on,
// the version-2 type below; the new tag goes to the end of the list.
template <typename Version2Tag>
void ConvertTextTag(HLICCProfileBasic& profile, uint32_t signature, uint32_t version2Type,
                    const char* version2Class, bool four)
{
    HLICCTag* tag = profile.FindTag(signature, true);
    if (!tag)
        return;
    if (four) {
        auto* old = static_cast<Version2Tag*>(tag->DynamicCast(version2Class));
        if (!old || tag->GetType() != version2Type)
            return;
        HLString text = old->GetText();
        auto* mluc = new HLICCMLUCTag(signature);
        profile.AddTag(mluc, true);
        mluc->SetText(text, 0);
    } else {
        auto* old = static_cast<HLICCMLUCTag*>(tag->DynamicCast("HLICCMLUCTag"));
        if (!old || tag->GetType() != HLICCSig("mluc"))
            return;
        HLString text = old->GetText();
        auto* v2 = new Version2Tag(signature);
        profile.AddTag(v2, true);
        v2->SetText(text);
    }
}

// The tag with the smallest offset above last, the first in list order among equals; each
// distinct offset is one element of the file.
HLICCTag* NextElement(const HLArray<HLICCTag*>& tags, uint32_t last)
{
    HLICCTag* next = nullptr;
    for (int32_t i = 0; i < tags.GetCount(); ++i) {
        HLICCTag* tag = tags.GetAt(i);
        if (tag->GetOffset() > last && (!next || tag->GetOffset() < next->GetOffset()))
            next = tag;
    }
    return next;
}

}  // namespace HLICCProfileWriterLocal

void HLICCProfileBasic::WriteTagData(HLICCTag* tag, HLStream* stream)
{
    if (tag)
        tag->Write(stream);
}

void HLICCProfileBasic::AssignOffsets()
{
    uint64_t offset = HLICCProfileWriterLocal::TableEnd(tags_.GetCount());
    for (int32_t i = 0; i < tags_.GetCount(); ++i) {
        HLICCTag* tag = tags_.GetAt(i);
        if (offset > 0xFFFFFFFFu)
            HLRaise(FormatErr, nullptr, HLICCProfileWriterLocal::kSource, 1410);
        tag->SetOffset(static_cast<uint32_t>(offset));
        offset += tag->GetPaddedSize();
    }
    if (offset > 0xFFFFFFFFu)
        HLRaise(FormatErr, nullptr, HLICCProfileWriterLocal::kSource, 1415);
    header_.size = static_cast<uint32_t>(offset);
}

void HLICCProfileBasic::SortTags()
{
    using HLICCProfileWriterLocal::Rank;
    int32_t n = tags_.GetCount();
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j) {
            HLICCTag* a = tags_.GetAt(i);
            HLICCTag* b = tags_.GetAt(j);
            if (Rank(b->GetSignature()) < Rank(a->GetSignature())) {
                tags_.SetAt(i, b);
                tags_.SetAt(j, a);
            }
        }
    }
}

void HLICCProfileBasic::ConvertTextTags(int32_t flags)
{
    uint32_t version = HLICCProfileWriterLocal::TargetVersion(flags, header_.version);
    header_.version = version;
    bool four = version >= 0x04000000;

    HLICCProfileWriterLocal::ConvertTextTag<HLICCDescriptionTag>(*this, HLICCSig("desc"), HLICCSig("desc"),
                                                                  "HLICCDescriptionTag", four);
    HLICCProfileWriterLocal::ConvertTextTag<HLICCTextTag>(*this, HLICCSig("cprt"), HLICCSig("text"), "HLICCTextTag", four);
}

bool HLICCProfileBasic::HasContiguousLayout()
{
    // Walks the distinct offsets in increasing order as the element writer does.
    uint64_t expected = HLICCProfileWriterLocal::TableEnd(tags_.GetCount());
    uint32_t last = 0;
    while (HLICCTag* next = HLICCProfileWriterLocal::NextElement(tags_, last)) {
        if (next->GetOffset() != expected)
            return false;
        for (int32_t i = 0; i < tags_.GetCount(); ++i) {
            HLICCTag* tag = tags_.GetAt(i);
            if (tag != next && tag->GetOffset() == next->GetOffset() &&
                !HLICCProfileWriterLocal::SameElement(tag, next))
                return false;
        }
        expected += next->GetPaddedSize();
        last = next->GetOffset();
    }
    for (int32_t i = 0; i < tags_.GetCount(); ++i)
        if (tags_.GetAt(i)->GetOffset() == 0)
            return false;
    return true;
}

void HLICCProfileBasic::Write(HLStream* stream, int32_t flags, bool sort, bool offsets)
{
    if (sort && !offsets)
        HLRaise(UndefProc, nullptr, HLICCProfileWriterLocal::kSource, 1500);
    ConvertTextTags(flags);
    // Offsets that do not describe the layout written below (tags made in memory, or changed
    // since reading) would give a file whose table points beside its elements.
    if (!offsets && !HasContiguousLayout())
        offsets = true;
    if (sort)
        SortTags();
    if (offsets)
        AssignOffsets();

    int32_t n = tags_.GetCount();
    uint64_t size = HLICCProfileWriterLocal::TableEnd(n);
    for (int32_t i = 0; i < n; ++i) {
        HLICCTag* tag = tags_.GetAt(i);
        bool shared = false;
        for (int32_t k = 0; k < i && !shared; ++k)
            shared = tags_.GetAt(k)->GetOffset() == tag->GetOffset();
        if (!shared)
            size += tag->GetPaddedSize();
    }
    if (size > 0xFFFFFFFFu)
        HLRaise(FormatErr, nullptr, HLICCProfileWriterLocal::kSource, 1520);

    HLICCHeader header = header_;
    header.size = static_cast<uint32_t>(size);
    std::memset(header.profileID, 0, sizeof header.profileID);
    HLSwapICCHeader(&header);
    uint32_t written = 0;
    stream->Write(&header, sizeof header, &written);
    HLStreamWriteLong(stream, static_cast<uint32_t>(n), kHLBigEndian);
    for (int32_t i = 0; i < n; ++i)
        tags_.GetAt(i)->WriteTableEntry(stream);

    uint32_t last = 0;
    while (HLICCTag* next = HLICCProfileWriterLocal::NextElement(tags_, last)) {
        WriteTagData(next, stream);
        last = next->GetOffset();
    }
}

void HLICCProfileBasic::WriteToFile(const HLFileSpec& spec, int32_t flags, bool sort, bool offsets)
{
    // The profile is laid out in memory first, so the file gets its ID before it appears and a
    // failure leaves the old file as it was.
    HLObjectPtr<HLBuffer> buffer(new HLBuffer(), true);
    Write(buffer.Get(), flags, sort, offsets);
    if (header_.version >= 0x04000000) {
        try {
            uint8_t id[16];
            HLComputeProfileID(buffer.Get(), id, nullptr);
            uint32_t size = 0;
            uint8_t* bytes = buffer->GetData(&size);
            if (size >= 100)
                std::memcpy(bytes + 84, id, 16);
        } catch (const HLError&) {
            // The file keeps a zero ID.
        }
    }
    uint32_t size = 0;
    const uint8_t* bytes = buffer->GetData(&size);
    HLSafeReplaceFile(spec, [&](HLStream* file) {
        uint32_t written = 0;
        file->Write(bytes, size, &written);
    });

    // Only a file whose folder is the colour folder itself is installed; the system keeps it
    // where it is, and any failure there does not undo the write.
    try {
        HLString folder = spec.GetFolder();
        HLString colorFolder = HLStringFromStd(HLPlatform::ColorProfileFolder());
        if (!colorFolder.IsEmpty() && HLPlatform::IsSameFolder(folder.GetCString(), colorFolder.GetCString()))
            HLInstallColorProfile(spec);
    } catch (const HLError&) {
    }
}

void HLComputeProfileID(HLStream* stream, uint8_t id[16], uint8_t digest[16])
{
    stream->Seek(0, kHLSeekFromEnd);
    int64_t length = stream->Tell();
    stream->Seek(0, kHLSeekStart);
    MD5Context idContext, plainContext;
    if (id)
        MD5Init(&idContext);
    if (digest)
        MD5Init(&plainContext);
    uint8_t chunk[1024];
    int64_t done = 0;
    bool first = true;
    while (done < length) {
        uint32_t want = static_cast<uint32_t>(std::min<int64_t>(sizeof chunk, length - done));
        uint32_t got = 0;
        stream->Read(chunk, want, &got);
        if (got == 0)
            break;
        if (digest)
            MD5Update(&plainContext, chunk, got);
        if (id) {
            if (first) {
                // Flags, rendering intent and the ID itself do not count.
                auto zero = [&](uint32_t from, uint32_t to) {
                    for (uint32_t k = from; k < to && k < got; ++k)
                        chunk[k] = 0;
                };
                zero(44, 48);
                zero(64, 68);
                zero(84, 100);
            }
            MD5Update(&idContext, chunk, got);
        }
        first = false;
        done += got;
    }
    if (id)
        MD5Final(id, &idContext);
    if (digest)
        MD5Final(digest, &plainContext);
}

// The one writer that changes a file in place, on purpose: only the 16 ID bytes of a complete
// profile change, and the file keeps its size. The write and the close are checked, so a failure
// is raised with its reason.
void HLWriteProfileIDToFile(const HLFileSpec& spec)
{
    HLObjectPtr<HLFile> file(new HLFile(spec, 3), true);
    file->Open(3);
    uint8_t id[16];
    HLComputeProfileID(file.Get(), id, nullptr);
    file->Seek(84, kHLSeekStart);
    uint32_t written = 0;
    file->Write(id, 16, &written);
    file->Close();
}

void HLComputeFileProfileID(const HLFileSpec& spec, uint8_t id[16], uint8_t digest[16])
{
    HLObjectPtr<HLFile> file(new HLFile(spec, 1), true);
    file->Open(1);
    HLComputeProfileID(file.Get(), id, digest);
    file->Close();
}
