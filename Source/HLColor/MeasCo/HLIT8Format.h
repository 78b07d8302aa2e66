// Measurement text files of the CGATS family ("CGATS.17", "IS12642", "ISO28178"): one parser
// whose results go to virtual operations, a reader that lists the colour types of a data format,
// a reader that fills one matrix of one colour type, and a writer of up to three matrices.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLCore/HLString.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLIO/HLStream.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

// The lightest L* a print measures: papers with optical brighteners reach about 103 under D50 and
// some measurement modes more. XYZ on a scale of 1 is known by a paper below it, and the printer
// road refuses a lighter patch.
constexpr double kHLMaxPrintLightness = 110;

// The data-format field name of one channel. Flag 1 turns the multi-colour types into "SPOT_1"
// (one channel), "SPOT_n" (flag 2) or "PCn_i" (flag 4).
HLString IT8FieldName(int32_t channel, HLColorType type, int32_t flags);
// The 36 colour types of the data-format table, in the order a field name is looked up.
const HLColorType* IT8FieldColorTypes(int32_t& count);

class IT8FormatReader
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCo/HLIT8Format";
    // The column map covers the 36 spectral bands and at most that many device channels.
    static constexpr int32_t kMaxChannels = 36;
    // Words and header lines are limited to this many bytes.
    static constexpr int32_t kMaxWord = 9999;

    IT8FormatReader(HLColorType wanted, bool exact);
    virtual ~IT8FormatReader();

    virtual void SetWantedType(HLColorType type, bool exact);
    virtual void Parse(HLStream* stream);
    virtual void ParseFile(const HLFileSpec& spec);
    virtual void ParseText(const HLString& text);
    virtual HLArray<HLColorType> GetColorTypes() const { return foundTypes_; }
    virtual void Begin() = 0;
    virtual void Finish() = 0;
    virtual void SetColorType(HLColorType type);
    virtual void AddSample(const HLVector& sample) = 0;
    virtual void SetKeyword(const HLString& key, const HLString& value) = 0;

protected:
    // The keyword storage shared by both readers: layout, Latin-1 repair, joined weighting lines.
    static void StoreKeyword(HLDataBase* db, const HLString& key, const HLString& value);
    void ParseBytes(const char* bytes, int32_t length);
    // The database SetKeyword stores into through StoreKeyword, or null.
    virtual HLDataBase* KeywordStore() const { return nullptr; }

    int32_t channelCount_ = 0;
    HLColorType wantedType_ = 0;
    bool exactType_ = false;
    HLArray<HLColorType> foundTypes_;

private:
    // One pass over one table of the text (from its header to its END_DATA). A scan only lists
    // the table's colour types and finds its end; a reading pass hands on its samples.
    struct TablePass
    {
        int32_t start = 0;                // the byte where the table begins
        bool scan = false;
        bool header = true;               // its header keywords are stored
        int32_t firstSample = 0;          // the number of its first sample within the text
        int32_t end = -1;                 // out: the byte after its END_DATA, -1 without one
        int32_t samples = 0;              // out: the samples it held
        bool reachedData = false;         // out: its BEGIN_DATA was met
        bool stopped = false;             // out: the reader takes no samples (ended at BEGIN_DATA)
        HLArray<HLColorType> types;       // out (scan): its colour types in the order met
        HLArray<HLString> channelNames;   // out: the channel names its header and fields give
    };
    void ParseTable(const char* bytes, int32_t length, TablePass& pass);
    // A sample's identifier, name or location (field 0, 1, 2) as the keyword "SAMPLE_ID/<n>" and
    // so on. A list the table started empty holds its samples in order, so the next one is
    // appended without searching the list's keys.
    void SetSampleKeyword(int32_t field, int32_t sample, const HLString& value);
    struct SampleList
    {
        HLDataBase* list = nullptr;  // within the keyword store
        int32_t next = 0;
    };
    SampleList sampleLists_[3];
};

class IT8Format2MatrixReader : public IT8FormatReader
{
public:
    IT8Format2MatrixReader(HLMatrix* matrix, HLColorType wanted, HLDataBase* keywords, bool exact);

    void Begin() override;
    void Finish() override;
    void SetColorType(HLColorType type) override;
    void AddSample(const HLVector& sample) override;
    void SetKeyword(const HLString& key, const HLString& value) override;

protected:
    HLDataBase* KeywordStore() const override { return keywords_; }

private:
    HLMatrix* matrix_;       // borrowed
    int32_t sampleCount_ = 0;
    HLDataBase* keywords_;   // borrowed, may be null
};

class IT8FormatInfoReader : public IT8FormatReader
{
public:
    explicit IT8FormatInfoReader(HLDataBase* keywords);

    void Begin() override {}
    void Finish() override {}
    void SetColorType(HLColorType type) override;
    void AddSample(const HLVector&) override {}
    void SetKeyword(const HLString& key, const HLString& value) override;

protected:
    HLDataBase* KeywordStore() const override { return keywords_; }

private:
    HLDataBase* keywords_;  // borrowed, may be null
};

class IT8FormatWriter
{
public:
    static constexpr const char* kSource = "Source/HLColor/MeasCo/HLIT8Format";

    IT8FormatWriter(HLDataBase* keywords, int32_t precision) : precision_(precision), keywords_(keywords) {}
    virtual ~IT8FormatWriter() = default;

    virtual void Write(HLStream* stream);
    // The whole text is made first and then replaces the file in one step, so a failure never
    // leaves a destroyed or half-written file.
    virtual void WriteFile(const HLFileSpec& spec);
    virtual HLString WriteToString();
    virtual void WriteHeader(HLStream* stream);
    virtual void WriteFooter(HLStream* stream);
    virtual HLColorType GetColorType() const = 0;
    virtual int32_t GetSampleCount() const = 0;
    virtual HLString FormatSample(int32_t sample) = 0;
    virtual HLColorType GetExtraColorType(int32_t) const { return 0; }
    virtual HLString FormatValues(const HLVector& values);

protected:
    // The sample-key levels whose entry count equals the sample count, in field order;
    // "SAMPLE_NAME" as well when any sample has a name.
    HLArray<HLString> SampleKeyFields() const;
    bool AnySampleNamed() const;

    int32_t precision_;
    HLDataBase* keywords_;  // borrowed, may be null
};

class IT8FormatMatrixWriter : public IT8FormatWriter
{
public:
    IT8FormatMatrixWriter(const HLMatrix& first, const HLMatrix& second, const HLMatrix& third,
                          HLDataBase* keywords, int32_t precision);

    void WriteHeader(HLStream* stream) override;
    HLColorType GetColorType() const override { return main_.GetColorType(); }
    int32_t GetSampleCount() const override { return main_.GetWidth(); }
    HLString FormatSample(int32_t sample) override;
    HLColorType GetExtraColorType(int32_t n) const override;

private:
    HLMatrix main_;
    HLMatrix extra_[2];
    HLArray<HLString> sampleFields_;
    bool sampleFieldsKnown_ = false;
};
