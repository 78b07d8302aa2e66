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
#include "HLCore/HLArray.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLVector.h"

class HLColorLinearization;
class HLCurveLinearization;
class HLGrayTRCTrafo;
class HLProgress;
class HLRGBXYZBaseTrafo;
class HLStream;
class HLTrafo;
class HLVectorLinearization;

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

// 'MCH1' ... 'MCHF' and 'MCH@' become the 'nCLR' codes; every other code stays.
uint32_t HLNormalizeColorSpaceSignature(uint32_t signature);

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

    // The text of a text tag found by signature (valid types only); empty for others.
    virtual HLString GetText(uint32_t signature) const;
    // Rewrites the text of an existing text tag; nothing without one.
    virtual void SetText(uint32_t signature, const HLString& text);
    // Read modes: 0 header only, 1 header and tag table, 2 everything (HLICCProfileReader.cpp).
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
    // The header as one labelled line per field, and the reverse (size and ID are not read).
    virtual void DumpHeader(HLStream* stream) const;
    virtual void SetHeaderFromText(const HLString& text);
    // Lays the elements out one after another behind the tag table, in list order.
    virtual void AssignOffsets();
    // Brings the tags into the writer's fixed order.
    virtual void SortTags();
    virtual void ReadTagData(HLICCTag* tag, HLStream* stream);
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

    // Tag helpers (HLICCProfileTools.cpp). Builders replace a tag of the same signature.
    // Without a text tag of the signature, a new 'text' tag takes the text.
    void SetText(uint32_t signature, const HLString& text) override;
    void AddTextTag(uint32_t signature, const HLString& text);
    // 'desc' and 'cprt' of type 'mluc'; language 0 is the default.
    void SetDescription(const HLString& text, uint32_t language = 0);
    void SetCopyright(const HLString& text, uint32_t language = 0);
    // The colour as XYZ on the ICC scale (Y of the white 1.0); the media white and black
    // ('wtpt', 'bkpt') take no value below 0.
    void SetXYZTag(uint32_t signature, const HLVector& color);
    // One value is a gamma, more are samples of 0..1.
    void SetCurveTag(uint32_t signature, const HLVector& values);
    // A 'data' tag holding the whole file.
    void SetDataTagFromFile(uint32_t signature, const HLFileSpec& spec);
    HLString GetDescription() const { return GetText(HLICCSig("desc")); }
    // The primaries on the engine scale; MissingICCTag when one is missing.
    void GetPrimaries(HLVector& red, HLVector& green, HLVector& blue) const;
    // D50 for a display when display is set, else 'wtpt' (D50 without it), on the engine scale.
    HLVector GetWhitePoint(bool display) const;
    HLVector GetLuminance() const;

    // Transforms built from the tags (HLICCTagTrafos.cpp): new objects with one reference for
    // the caller; chains take and give the engine's colour types.
    // The 'kTRC' curve as a one-channel curve set, and as a transform gray to PCS (flag set) or
    // back.
    virtual HLColorLinearization* CreateGrayTRCLinearization();
    virtual HLGrayTRCTrafo* CreateGrayTRCTrafo(bool grayToPCS);
    // The matrix/TRC chains of an RGB profile; intents 17-19 take the 'bkpt' black.
    virtual HLTrafo* CreateRGBToXYZTrafo(int32_t intent);
    virtual HLTrafo* CreateXYZToRGBTrafo(int32_t intent);
    // The chain of an 'mft1'/'mft2'/'mAB '/'mBA ' tag; MissingICCTag without a valid one.
    virtual HLTrafo* CreateLutTrafo(uint32_t signature);
    // Grid points of a LUT tag (the largest over a CLUT's inputs); 0 without.
    virtual int32_t GetGridPoints(uint32_t signature);
    // The A2B tag of an intent ('A2B0' when the profile has no valid tag of the intent's
    // signature), and the matching B2A signature, which is not looked for.
    virtual uint32_t GetA2BSignature(int32_t intent);
    virtual uint32_t GetB2ASignature(int32_t intent);
    // Primaries (and for intents 17-19 the black) into the transform, clipping switched on.
    virtual void LoadRGBColorants(HLRGBXYZBaseTrafo* trafo, int32_t intent);
    virtual void LoadRGBTRC(HLVectorLinearization* curves);
    virtual void LoadGrayTRC(HLVectorLinearization* curves);
    // A 'curv' tag's samples or a 'para' tag's function; MissingICCTag for anything else.
    virtual void LoadCurve(HLCurveLinearization* curve, uint32_t signature);

    // Transforms per rendering intent (HLICCProfileTrafos.cpp), engine intent codes; 20 is the
    // header's intent. Grid points are a count per input or a link quality level; -3 returns the
    // exact chain, any other grid a sampled table with 'Lab ' on its CIE side. The used grid (0
    // for the chain) goes to the pointer when one is given. Bit 0x40 of the PCS-to-device intent
    // marks colours outside the gamut.
    virtual HLTrafo* CreateDeviceToPCSTrafo(int32_t intent, int32_t gridPoints, int32_t* usedGridPoints);
    virtual HLTrafo* CreatePCSToDeviceTrafo(int32_t intent, int32_t gridPoints, int32_t* usedGridPoints);
    // The device-to-PCS transform fitted to the measurement data the profile carries (method 1
    // the many-ink model, any other the sample model); the exact transform of the intent when the
    // data are missing or unusable or the fit fails. A progress, when given, ends at 1.0, and its
    // abort is raised, not replaced by the exact transform.
    virtual HLTrafo* CreateSampledDeviceToPCSTrafo(int32_t intent, int32_t method, HLProgress* progress);
    // The tag of the ICC intent, or its fall-back: A2B1/A2B2 and B2A1/B2A2 fall back to the
    // perceptual tables, those to the matrix/TRC or gray chains.
    virtual HLTrafo* GetA2B0Trafo(int32_t intent);
    virtual HLTrafo* GetB2A0Trafo(int32_t intent);
    virtual HLTrafo* GetA2B1Trafo(int32_t intent);
    virtual HLTrafo* GetB2A1Trafo(int32_t intent);
    virtual HLTrafo* GetA2B2Trafo(int32_t intent);
    virtual HLTrafo* GetB2A2Trafo(int32_t intent);
    // The colorimetric tables between D50 and the media white (device profiles with a CIE PCS).
    virtual HLTrafo* GetAbsoluteA2BTrafo(int32_t intent);
    virtual HLTrafo* GetAbsoluteB2ATrafo(int32_t intent);
    // The other intents: a table and the XYZ rendering transform of the code between them.
    virtual HLTrafo* GetRenderingA2BTrafo(int32_t intent);
    virtual HLTrafo* GetRenderingB2ATrafo(int32_t intent);

    // Black values (HLICCBlackPoint.cpp). Black points are 'Lab ' with L* at most 50 ('XYZ ' 0 0 0
    // without a CIE PCS); device, when given, receives the device colour of the black point. The
    // global "UseOldBPC" switches to the earlier algorithms.
    virtual HLVector& DetectBlackPoint(HLVector& out, int32_t intent, HLVector* device, bool neutral);
    virtual HLVector& DetectDestinationBlackPoint(HLVector& out, int32_t intent, HLVector* device, bool neutral);
    virtual HLVector& DetectBlackPointOld(HLVector& out, int32_t intent, HLVector* device);
    virtual HLVector& DetectDestinationBlackPointOld(HLVector& out, int32_t intent, HLVector* device);
    // The destination black point with the device read back through the device-to-PCS table of
    // readBack, where the two above read it back through the colorimetric one (1): what a
    // rewritten perceptual or saturation table makes of the black.
    HLVector& DetectDestinationBlackPointThrough(HLVector& out, int32_t intent, int32_t readBack, HLVector* device,
                                                 bool neutral);
    // 'bkpt' on the engine scale; without it the round-trip black when compute is set, else 0 0 0.
    virtual HLVector GetBlackPoint(bool compute);
    // PCS 0 0 0 through PCS-to-device (intent a) and back (intent b); 0 0 0 on any error.
    virtual HLVector CalcRoundTripBlack(int32_t intentA, int32_t intentB);
    // The device value of the PCS black; total ink, when asked for, is the largest ink sum the
    // profile prints (for RGB 300 less the black's value sum in percent).
    virtual HLVector GetDeviceBlack(int32_t intent, double* totalInk);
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
