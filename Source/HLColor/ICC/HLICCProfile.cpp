/*
 * Keeps a profile as a plain header plus a list of reference-counted tags, and wraps such a
 * profile in a file spec that caches it. The list owns one reference per tag: adding takes or
 * adopts one, removing gives it back, and copies of a profile share the tag objects, so a change
 * made inside a tag shows in every profile holding it. Lookup and removal go by signature and stop
 * at the first match, which relies on additions going through AddTag. The file spec fills its
 * cache on demand and hands out profiles with an extra reference that the caller must release.
 */
#include "HLColor/ICC/HLICCProfile.h"

#include <cstring>

#include "HLColor/HLCIETools.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLByteOrder.h"
#include "HLCore/HLError.h"

void HLSwapICCHeader(HLICCHeader* header)
{
    // The run of six covers size to pcs, 24 bytes up to the date, whose fields are 16 bits wide
    // and need their own swap. Four-character codes are swapped too, since they are compared as
    // host numbers. Swapping twice restores the header, so one function serves both directions.
    uint32_t* words = &header->size;
    HLSwap32Array(words, 6);
    HLSwap16Array(header->date, 6);
    HLSwap32Array(&header->magic, 5);
    HLSwap32Array(header->attributes, 2);
    HLSwap32Array(&header->intent, 1);
    HLSwap32Array(header->illuminant, 3);
    HLSwap32Array(&header->creator, 1);
}

HLICCProfileBasic::HLICCProfileBasic()
{
    std::memset(&header_, 0, sizeof header_);
    header_.cmm = HLICCSig("MSFT");
    header_.version = kVersion2;
    header_.deviceClass = HLICCSig("mntr");
    header_.colorSpace = HLICCSig("RGB ");
    header_.pcs = HLICCSig("XYZ ");
    SetDate(HLDateTime::Now());
    header_.magic = HLICCSig("acsp");
    header_.platform = HLICCSig("MSFT");
    // In s15Fixed16 the value is the number divided by 65536: 0xF6D6 is 63190, giving 0.9642, then
    // 1.0, and 0xD32D is 54061, giving 0.8249.
    header_.illuminant[0] = 0x0000F6D6;
    header_.illuminant[1] = 0x00010000;
    header_.illuminant[2] = 0x0000D32D;
    header_.creator = HLICCSig("Hrln");
    tags_.SetGrowthStep(10000);
}

HLICCProfileBasic::HLICCProfileBasic(const HLICCProfileBasic& other)
    : HLObject(other), header_(other.header_), origin_(other.origin_)
{
    tags_.SetGrowthStep(10000);
    for (int32_t i = 0; i < other.tags_.GetCount(); ++i) {
        HLICCTag* tag = other.tags_.GetAt(i);
        tag->AddRef();
        tags_.Add(tag);
    }
}

HLICCProfileBasic& HLICCProfileBasic::operator=(const HLICCProfileBasic& other)
{
    if (this == &other)
        return *this;
    // The other list is taken first: it may hold the tags this one releases.
    HLArray<HLICCTag*> shared;
    shared.SetGrowthStep(10000);
    for (int32_t i = 0; i < other.tags_.GetCount(); ++i) {
        HLICCTag* tag = other.tags_.GetAt(i);
        tag->AddRef();
        shared.Add(tag);
    }
    RemoveAllTags();
    HLObject::operator=(other);
    header_ = other.header_;
    // The references taken in the loop pass to the member with the pointers, so no further AddRef
    // follows.
    tags_ = shared;
    origin_ = other.origin_;
    return *this;
}

HLICCProfileBasic::~HLICCProfileBasic()
{
    RemoveAllTags();
}

HLString HLICCProfileBasic::GetName() const
{
    // An invalid type counts as no description, and the three casts then pick the text class. A
    // missing tag or another class gives an empty string.
    HLICCTag* tag = FindTag(HLICCSig("desc"), true);
    if (!tag)
        return HLString();
    if (auto* desc = static_cast<HLICCDescriptionTag*>(tag->DynamicCast("HLICCDescriptionTag")))
        return desc->GetText();
    if (auto* mluc = static_cast<HLICCMLUCTag*>(tag->DynamicCast("HLICCMLUCTag")))
        return mluc->GetText();
    if (auto* csed = static_cast<HLCSEDTag*>(tag->DynamicCast("HLCSEDTag")))
        return csed->GetText();
    return HLString();
}

void HLICCProfileBasic::AddTag(HLICCTag* tag, bool adopt)
{
    if (!tag)
        return;
    // The reference is taken before the old tag goes: the old one may be this very tag.
    if (!adopt)
        tag->AddRef();
    // A replaced tag loses its place: the new one goes to the end of the list.
    RemoveTag(tag->GetSignature());
    tags_.Add(tag);
}

HLICCTag* HLICCProfileBasic::FindTag(uint32_t signature, bool validOnly) const
{
    for (int32_t i = 0; i < tags_.GetCount(); ++i) {
        HLICCTag* tag = tags_.GetAt(i);
        // The search ends at this signature even when the type check fails; the result is then
        // null.
        if (tag->GetSignature() == signature)
            return !validOnly || tag->IsValidType() ? tag : nullptr;
    }
    return nullptr;
}

HLICCTag* HLICCProfileBasic::GetTagAt(int32_t index) const
{
    return tags_.GetAt(index);
}

void HLICCProfileBasic::RemoveAllTags()
{
    // The member list is emptied before the first Release, so it never holds a pointer to a
    // destroyed tag.
    HLArray<HLICCTag*> tags = tags_;
    tags_.RemoveAll();
    for (int32_t i = 0; i < tags.GetCount(); ++i)
        tags.GetAt(i)->Release();
}

void HLICCProfileBasic::RemoveTag(uint32_t signature)
{
    for (int32_t i = 0; i < tags_.GetCount(); ++i) {
        HLICCTag* tag = tags_.GetAt(i);
        if (tag->GetSignature() == signature) {
            tags_.RemoveAt(i);
            tag->Release();
            return;
        }
    }
}

void HLICCProfileBasic::RemoveTags(const HLArray<uint32_t>& signatures, bool remove)
{
    // Walking backwards keeps the indexes still to be visited valid after RemoveAt.
    for (int32_t i = tags_.GetCount() - 1; i >= 0; --i) {
        HLICCTag* tag = tags_.GetAt(i);
        bool listed = false;
        for (int32_t k = 0; k < signatures.GetCount() && !listed; ++k)
            listed = signatures.GetAt(k) == tag->GetSignature();
        // With only 'desc' listed and remove false, 'desc' gives true against false and stays,
        // while 'cprt' gives false against false and goes. An empty list therefore clears
        // everything when remove is false and nothing when it is true.
        if (listed == remove) {
            tags_.RemoveAt(i);
            tag->Release();
        }
    }
}

void HLICCProfileBasic::Read(HLStream* stream, int32_t mode)
{
    (void)stream;
    (void)mode;
    HLRaise(UndefProc, nullptr, kSource, 1200);
}

void HLICCProfileBasic::ReadFromFile(const HLFileSpec& spec, int32_t mode)
{
    (void)spec;
    (void)mode;
    HLRaise(UndefProc, nullptr, kSource, 1210);
}

void HLICCProfileBasic::GetProfileID(uint8_t id[16]) const
{
    std::memcpy(id, header_.profileID, 16);
}

void HLICCProfileBasic::SetProfileID(const uint8_t id[16])
{
    std::memcpy(header_.profileID, id, 16);
}

uint32_t HLICCProfileBasic::SetRenderingIntent(int32_t intent)
{
    header_.intent = static_cast<uint32_t>(HLICCRenderingIntent(intent));
    return header_.intent;
}

HLDateTime HLICCProfileBasic::GetDate() const
{
    return HLDateTime(header_.date[0], header_.date[1], header_.date[2], header_.date[3],
                      header_.date[4], header_.date[5]);
}

void HLICCProfileBasic::SetDate(const HLDateTime& date)
{
    header_.date[0] = static_cast<uint16_t>(date.GetYear());
    header_.date[1] = static_cast<uint16_t>(date.GetMonth());
    header_.date[2] = static_cast<uint16_t>(date.GetDay());
    header_.date[3] = static_cast<uint16_t>(date.GetHour());
    header_.date[4] = static_cast<uint16_t>(date.GetMinute());
    header_.date[5] = static_cast<uint16_t>(date.GetSecond());
}

// ---- profile file spec ----

HLProfileFileSpec::HLProfileFileSpec(const HLFileSpec& spec) : HLFileSpec(spec)
{
}

HLProfileFileSpec::HLProfileFileSpec(HLICCProfile* profile, bool adopt) : profile_(profile, adopt)
{
}

HLProfileFileSpec::~HLProfileFileSpec() = default;

HLICCProfile* HLProfileFileSpec::GetProfile()
{
    if (!profile_.IsValid())
        ReadProfile();
    HLICCProfile* profile = profile_.Get();
    profile->AddRef();
    return profile;
}

void HLProfileFileSpec::ReadProfile()
{
    // The local pointer adopts the new object's reference and frees it if reading raises; the
    // cache is assigned only after success, so an earlier profile survives an error.
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(*this, 2);
    profile_ = profile;
}

void HLProfileFileSpec::SetProfile(HLICCProfile* profile, bool adopt)
{
    profile_.Set(profile, adopt);
}

bool HLProfileFileSpec::IsSet() const
{
    return profile_.IsValid() || HasFileName();
}

bool HLProfileFileSpec::operator==(const HLProfileFileSpec& other) const
{
    // The validity check matters: two empty caches both hold null and would otherwise compare
    // equal whatever their files. Distinct profile objects are compared by file spec alone, not by
    // content.
    if (profile_.IsValid() && profile_.GetPtr() == other.profile_.GetPtr())
        return true;
    return HLFileSpec::operator==(other);
}

void HLProfileFileSpec::AssignFileSpec(const HLFileSpec& other)
{
    // Only the base part is assigned, so GetProfile goes on returning the kept profile until
    // ReadProfile or SetProfile replaces it.
    HLFileSpec::operator=(other);
}
