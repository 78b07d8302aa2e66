// The engine's in-memory ICC profile: the 128-byte header in host byte order, an ordered list of
// tags with one tag per signature, and an origin text naming the stream it was read from. The
// writer (HLICCProfileWriter.cpp) lays the profile out as version 2.4 or 4.2 with the MD5
// profile ID. A profile file spec reads its profile on first use and keeps it.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLData/HLArray.h"
#include "HLIO/HLFileSpec.h"

class HLStream;

// The header as in the file, every number in host order.
struct HLICCHeader
{
    uint32_t size;
    uint32_t cmm;
    uint32_t version;
    uint32_t deviceClass;
    uint32_t colorSpace;
    uint32_t pcs;
    uint16_t date[6];  // year, month, day, hour, minute, second
    uint32_t magic;
    uint32_t platform;
    uint32_t flags;
    uint32_t manufacturer;
    uint32_t model;
    uint32_t attributes[2];  // two words, the one at offset 56 first
    uint32_t intent;
    int32_t illuminant[3];  // s15Fixed16
    uint32_t creator;
    uint8_t profileID[16];
    uint8_t reserved[28];
};
static_assert(sizeof(HLICCHeader) == 128, "the ICC header is 128 bytes");

// Converts the numbers of a header between file and host order in place; the profile ID and the
// reserved bytes stay.
void HLSwapICCHeader(HLICCHeader* header);

// Writer flags.
constexpr int32_t kHLICCWriteVersion2 = 2;  // version 2.4
constexpr int32_t kHLICCWriteVersion4 = 4;  // version 4.2, unless 2 is set too

class HLICCProfileBasic : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLICCProfile";
    static constexpr uint32_t kVersion2 = 0x02400000;
    static constexpr uint32_t kVersion4 = 0x04200000;

    // The default header (version 2.4 display RGB profile over XYZ, D50, dated now), no tags.
    HLICCProfileBasic();
    // Header and origin copied, tags shared.
    HLICCProfileBasic(const HLICCProfileBasic& other);
    HLICCProfileBasic& operator=(const HLICCProfileBasic& other);
    ~HLICCProfileBasic() override;

    HL_DECLARE_CLASS(HLICCProfileBasic, HLObject)

    // The description: the text of the 'desc' tag.
    HLString GetName() const override;

    virtual HLICCHeader* GetHeader() { return &header_; }
    const HLICCHeader* GetHeader() const { return &header_; }
    // Appends the tag, replacing the one of the same signature; adopt takes over the caller's
    // reference. A null tag is ignored.
    virtual void AddTag(HLICCTag* tag, bool adopt);
    // The first tag of the signature, without a new reference; with validOnly a tag whose type is
    // not allowed for its signature counts as absent.
    virtual HLICCTag* FindTag(uint32_t signature, bool validOnly) const;
    virtual int32_t GetTagCount() const { return tags_.GetCount(); }
    virtual HLICCTag* GetTagAt(int32_t index) const;
    virtual void RemoveAllTags();
    virtual void RemoveTag(uint32_t signature);
    // remove true removes the listed signatures, false keeps only them; the rest keep their order.
    virtual void RemoveTags(const HLArray<uint32_t>& signatures, bool remove);

    // Read modes: 0 header only, 2 everything. The profile reader provides these; here they
    // raise UndefProc.
    virtual void Read(HLStream* stream, int32_t mode);
    virtual void ReadFromFile(const HLFileSpec& spec, int32_t mode);
    // Writes the whole profile at the stream's position. Sorting needs offset assignment.
    virtual void Write(HLStream* stream, int32_t flags, bool sort, bool offsets);
    // Replaces the file in one step with the written profile, the MD5 profile ID included for
    // version 4, and installs it when it lies in the system colour folder.
    virtual void WriteToFile(const HLFileSpec& spec, int32_t flags, bool sort, bool offsets);
    // 'desc' and 'cprt' take the text types of the version the flags (or the header) name.
    virtual void ConvertTextTags(int32_t flags);
    virtual HLString GetOrigin() const { return origin_; }
    virtual void SetOrigin(const HLString& origin) { origin_ = origin; }
    virtual void GetProfileID(uint8_t id[16]) const;
    virtual void SetProfileID(const uint8_t id[16]);
    virtual HLString GetSummary() const { return HLString(); }
    // Lays the elements out one after another behind the tag table, in list order.
    virtual void AssignOffsets();
    // Brings the tags into the writer's fixed order.
    virtual void SortTags();
    virtual void WriteTagData(HLICCTag* tag, HLStream* stream);

    uint32_t GetColorSpace() const { return header_.colorSpace; }
    uint32_t GetPCS() const { return header_.pcs; }
    uint32_t GetDeviceClass() const { return header_.deviceClass; }
    // Stores the ICC intent of an engine intent code and returns it.
    uint32_t SetRenderingIntent(int32_t intent);
    HLDateTime GetDate() const;
    void SetDate(const HLDateTime& date);

    // True when the offsets describe the contiguous layout the writer produces.
    bool HasContiguousLayout();

private:
    HLICCHeader header_;
    HLArray<HLICCTag*> tags_;
    HLString origin_;
};

// Every subclass answers the class name "HLICCProfile".
class HLICCProfile : public HLICCProfileBasic
{
public:
    HLICCProfile() = default;
    HLICCProfile(const HLICCProfile& other) = default;
    HLICCProfile& operator=(const HLICCProfile& other) = default;

    HL_DECLARE_CLASS(HLICCProfile, HLICCProfileBasic)
};

// MD5 digests over the whole stream from position 0: the profile ID (flags, intent and ID
// bytes zeroed) and the plain digest, each when asked for.
void HLComputeProfileID(HLStream* stream, uint8_t id[16], uint8_t digest[16]);
// Stores the profile ID of a written profile file in it.
void HLWriteProfileIDToFile(const HLFileSpec& spec);
void HLComputeFileProfileID(const HLFileSpec& spec, uint8_t id[16], uint8_t digest[16]);

// A file spec that keeps the profile of its file once read or set.
class HLProfileFileSpec : public HLFileSpec
{
public:
    HLProfileFileSpec() = default;
    explicit HLProfileFileSpec(const HLFileSpec& spec);
    HLProfileFileSpec(HLICCProfile* profile, bool adopt);
    HLProfileFileSpec(const HLProfileFileSpec& other) = default;
    HLProfileFileSpec& operator=(const HLProfileFileSpec& other) = default;
    ~HLProfileFileSpec() override;

    // The cached profile with a new reference for the caller, read from the file first when
    // none is cached; a read error caches nothing.
    HLICCProfile* GetProfile();
    // Reads the file again and replaces the cached profile.
    void ReadProfile();
    void SetProfile(HLICCProfile* profile, bool adopt);
    HLICCProfile* GetCachedProfile() const { return profile_.GetPtr(); }
    bool IsSet() const;
    bool operator==(const HLProfileFileSpec& other) const;
    bool operator!=(const HLProfileFileSpec& other) const { return !(*this == other); }
    // Takes path and type of another file spec and keeps the cached profile.
    void AssignFileSpec(const HLFileSpec& other);
    HLFileSpec Copy() const { return HLFileSpec(*this); }

private:
    HLObjectPtr<HLICCProfile> profile_;
};
