// The text tags of a profile: the version-2 text description 'desc', the version-4 localised
// text 'mluc', plain 'text', the engine's private 'csed' text, the empty profile sequence 'pseq'
// and the profile sequence identifier 'psid'. Each keeps the raw block of its type and decodes or
// builds it on demand; engine strings are UTF-8.
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCTag.h"
#include "HLCore/HLTemplates.h"

class HLICCProfileBasic;

class HLICCDescriptionTag : public HLICCTag
{
public:
    explicit HLICCDescriptionTag(uint32_t signature = HLICCSig("desc"));
    HL_DECLARE_CLASS(HLICCDescriptionTag, HLICCTag)

    // The Unicode text when the block has one, else the 8-bit text; empty without data.
    HLString GetText();
    void SetText(const HLString& text) override;
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
    HLString GetSummary() override { return GetText(); }
};

class HLICCMLUCTag : public HLICCTag
{
public:
    // Language code "en", country code "US".
    static constexpr uint32_t kDefaultLanguage = 0x656E5553;

    explicit HLICCMLUCTag(uint32_t signature = HLICCSig("desc"));
    HL_DECLARE_CLASS(HLICCMLUCTag, HLICCTag)

    // The first record's text, whatever its language; empty without data.
    HLString GetText();
    // One record; the language in the high 16 bits, the country in the low; 0 is en-US.
    void SetText(const HLString& text, uint32_t language);
    void SetText(const HLString& text) override { SetText(text, 0); }
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;
    HLString GetSummary() override { return GetText(); }

    // The record code of a language name: "de", "de_DE" or "de-DE" (two lower-case letters, then
    // optionally two upper-case ones) gives the letters' codes; any other text, the empty one
    // too, gives 0.
    static uint32_t LanguageCode(const HLString& name);

    // Swaps an 'mluc' block of length bytes in place; false, with nothing swapped, when the
    // block is too short for its records. fileOrder tells the order the block is in now.
    static bool SwapBlock(uint8_t* block, uint64_t length, bool fileOrder);
};

class HLICCTextTag : public HLICCTag
{
public:
    explicit HLICCTextTag(uint32_t signature = HLICCSig("cprt"));
    HL_DECLARE_CLASS(HLICCTextTag, HLICCTag)

    // The block without its terminating zero, bytes as they are.
    HLString GetText();
    void SetText(const HLString& text) override;
    void Dump(HLXStream* stream) override;
    // The first line of at most 255 bytes, " ..." appended when more follows.
    HLString GetSummary() override;
};

// The engine's private text type: read as 'csed', never built by the engine.
class HLCSEDTag : public HLICCTag
{
public:
    explicit HLCSEDTag(uint32_t signature = HLICCSig("desc"));
    HL_DECLARE_CLASS(HLCSEDTag, HLICCTag)

    HLString GetText();
    // Raises UndefProc.
    void SetText(const HLString& text) override;
    void Dump(HLXStream* stream) override;
    HLString GetSummary() override;
};

// An empty profile sequence description: one count of 0.
class HLICCSequenceDescTag : public HLICCTag
{
public:
    explicit HLICCSequenceDescTag(uint32_t signature = HLICCSig("pseq"));
    HL_DECLARE_CLASS(HLICCSequenceDescTag, HLICCTag)

    void SwapByteOrder() override;
};

class HLICCSequenceIdentifierTag : public HLICCTag
{
public:
    static constexpr int32_t kMaxEntries = 10;

    explicit HLICCSequenceIdentifierTag(uint32_t signature = HLICCSig("psid"));
    HL_DECLARE_CLASS(HLICCSequenceIdentifierTag, HLICCTag)

    void SetData(const void* bytes, uint32_t length, int32_t byteOrder) override;
    void Read(HLStream* stream) override;
    void SwapByteOrder() override;
    void Dump(HLXStream* stream) override;

    // Rebuilds the entries from the block; entries that do not lie within it, and those after
    // the tenth, are left out while the block stays as it is.
    virtual void ParseEntries();
    // Rebuilds the block from the entries.
    virtual void BuildData();

    // Appends the profile's ID and description; a null profile does nothing, a full tag raises
    // IndexError.
    void AddProfile(HLICCProfileBasic* profile);
    void AddEntry(const HLString& text);
    void Clear();
    int32_t GetCount() const { return count_; }
    void GetProfileID(int32_t index, uint8_t id[16]) const;
    // The entry's description, without a new reference.
    HLICCMLUCTag* GetDescription(int32_t index) const;

private:
    struct Entry
    {
        uint8_t id[16] = {};
        HLObjectPtr<HLICCMLUCTag> description;
    };
    const Entry& EntryAt(int32_t index) const;
    Entry& NextEntry();

    Entry entries_[kMaxEntries];
    int32_t count_ = 0;
};
