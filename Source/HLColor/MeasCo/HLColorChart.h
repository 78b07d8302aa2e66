// A colour chart: measurement and device data sets with their keywords and the file they came
// from; its patch layout, its channel (ink) information, and its CGATS text form. The engine keeps
// one empty chart from load to unload as the answer for a chart index outside a list.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"

#include "HLCore/HLObject.h"
#include "HLCore/HLTemplates.h"
#include "HLCore/HLArray.h"
#include "HLData/HLDataBase.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"

// The CxF3 source a chart holds (HLCxFReader.h); a chart without one holds null.
class HLCxFReader;
class HLTinyXMLWriter;

// Per-sample key kinds.
enum HLSampleKeyKind : int32_t {
    kHLSampleID = 0,
    kHLSampleName = 1,
    kHLSampleLoc = 2,
    kHLSampleGUID = 3,
    kHLSampleTint = 4,
    kHLSampleBackground = 5
};
// The key path of a per-sample value; empty for an unknown kind.
HLString HLSampleKey(int32_t kind, int32_t sample);

// Keyword codes 1-15 and 256-258; any other raises ArgErr.
HLString HLChartKeywordName(int32_t code);
// Layout values: positive = patches per row, negative = number of rows.
int32_t HLDefaultChartLayout(int32_t count);
void HLChartLayoutSize(int32_t& rows, int32_t& columns, int32_t count, int32_t layout);
void HLChartPatchPosition(int32_t& row, int32_t& column, int32_t patch, int32_t count, int32_t layout);
// Removes the per-sample entries of index count and above from levels that hold more.
void HLRemoveSampleKeysFrom(HLDataBase* db, int32_t count);
HLString HLGetIndexedValue(const HLDataBase* db, int32_t index, const HLString& base);
void HLSetIndexedValue(HLDataBase* db, int32_t index, const HLString& base, const HLString& value);
bool HLIsStandardCGATSKeyword(const HLString& keyword);
HLString HLCGATSKeywordCase(const HLString& keyword);

// Channel information kept in a keyword database. Flag 1: derived (".ChannelInfo%d" unless an
// exported entry exists); flag 2: keep the given name.
void HLSetChannelInfo(HLDataBase* db, int32_t channel, const HLString& name, const HLVector& color,
                      HLColorType deviceType, int32_t flags);
HLString HLGetChannelInfoName(const HLDataBase* db, int32_t channel);
HLVector HLGetChannelInfoColor(const HLDataBase* db, int32_t channel);

// One sample of a chart as texts for reports and user interfaces.
struct HLSampleDescription {
    HLString number, channels, space, values, name, coverage, difference, summary;
};
// Spectral samples are shown as the target type ('DENS': densities over the lightest sample's);
// the difference to a non-empty reference is dE (both colorimetric) or a raw distance (same type).
HLSampleDescription HLDescribeSample(int32_t sample, const HLMatrix& matrix, HLColorType target,
                                     const HLVector& reference, const HLDataBase* db);
HLString HLSampleText(int32_t sample, const HLMatrix& matrix, const HLDataBase* db);

// The matrix, or 0.01 x the matrix for reflectance in percent (middle band above 5).
HLMatrix HLNormalizeSpectralPercent(const HLMatrix& matrix);

// The column nearest to the colour by the colour-difference method; -1 for an empty matrix.
int32_t HLFindNearestColor(const HLMatrix& matrix, const HLVector& color, double* distance, int32_t method);

class HLColorChart : public HLObject
{
public:
    // An empty chart: no data, no keywords, no file.
    HLColorChart();
    HLColorChart(const HLMatrix& device, const HLMatrix& cie, const HLDataBase* keywords);
    explicit HLColorChart(const HLString& text);
    explicit HLColorChart(const char* text) : HLColorChart(HLString(text)) {}
    // Reads the file when the file spec names one.
    explicit HLColorChart(const HLFileSpec& spec);
    HLColorChart(const HLColorChart& other);
    ~HLColorChart() override;
    HL_DECLARE_CLASS(HLColorChart, HLObject)

    static constexpr const char* kSource = "Source/HLColor/HLColorChart";

    // Per-sample keyword kinds.
    static constexpr int32_t kSampleID = kHLSampleID;
    static constexpr int32_t kSampleName = kHLSampleName;

    int32_t GetDataCount() const { return data_.GetCount(); }
    HLMatrix GetDataAt(int32_t index) const;
    HLColorType FindColorType(HLColorType type) const;
    HLDataBase* GetKeywords() const { return keywords_.GetPtr(); }
    HLDataBase* GetDataBase() const { return keywords_.GetPtr(); }
    const HLFileSpec& GetFileSpec() const { return spec_; }
    void SetFileSpec(const HLFileSpec& spec) { spec_ = spec; }

    // A copy of the matrix of the type; 0 and 'CIE ' prefer spectral reflectance, then 'Lab ';
    // a class code takes the first matrix of that class. Empty when none fits.
    HLMatrix GetData(uint32_t type) const;
    // Without replaceFamily the matrix replaces the one of its exact type in place; with it every
    // matrix of the same class goes and the new one is appended.
    void AddData(const HLMatrix& matrix, bool replaceFamily = false);
    void AppendData(const HLMatrix& matrix);
    void RemoveData(HLColorType keep, HLColorType remove);
    void Clear();

    HLString GetKeyword(const HLString& path, const HLString& def = HLString()) const;
    HLString GetKeyword(int32_t code, const HLString& def = HLString()) const;
    void SetKeyword(const HLString& path, const HLString& value);
    void SetKeyword(int32_t code, const HLString& value);
    void SetIntKeyword(int32_t code, int32_t value);
    void SetLayoutKeyword(const HLString& path, int32_t layout);
    void MergeKeywords(const HLDataBase* db);
    HLString GetSampleValue(int32_t kind, int32_t sample, const HLString& def = HLString()) const;
    void SetSampleValue(int32_t kind, int32_t sample, const HLString& value);
    int32_t GetLayout(bool computeDefault);
    void GetLayoutSize(int32_t& rows, int32_t& columns);
    void TrimSampleKeys();

    void SetChannelInfo(int32_t channel, const HLString& name, const HLVector& color, HLColorType deviceType,
                        int32_t flags);
    HLArray<HLString> GetChannelNames() const;
    HLArray<HLVector> GetChannelColors(HLColorType target) const;
    void SetChannelInfoFromNames(const HLArray<HLString>& names);
    void DeriveChannelInfo();
    // Flag 1 merges the device channels by name.
    void AppendChart(const HLColorChart& other, int32_t flags);

    // Chart text: CxF3, CGATS XML, CSC or CGATS text; kind 0 unknown, 1 text, 21 CSC, 23 CSV.
    void ReadText(const HLString& text, int32_t kind);
    HLString WriteText() const;

    // Files, by the file kind of the file spec (HLColorChartFiles.cpp). Reading keeps the data
    // matrices, so what is read is added by the AddData rules, and replaces the keywords.
    void ReadFile(const HLFileSpec& spec);
    // The chart's own file spec stays as it is.
    void WriteFile(const HLFileSpec& spec) const;
    void ReadCGATSXMLFile(const HLFileSpec& spec);
    void WriteCGATSXMLFile(const HLFileSpec& spec) const;
    // The ISO 28178 document (HLCGATSXML.cpp). Reading expects a chart without matrices.
    void ReadCGATSXML(HLTinyXMLWriter* document);
    void WriteCGATSXML(HLTinyXMLWriter* document) const;
    // CxF3 documents, read strictly: a document that is not CxF3 raises FormatErr. The chart
    // keeps the reader as its CxF3 source; TakeCxFData replaces the matrices by those of its
    // first colour specification and merges its mirror into the keywords (nothing without
    // objects), SelectCxFColorSpec does the same for the named one. Writing rebuilds the
    // document from the matrices and keywords, the CxF3 keys among them.
    void ReadCxF(const HLFileSpec& spec);
    void ReadCxF(HLTinyXMLWriter* document);
    void WriteCxF(const HLFileSpec& spec) const;
    void WriteCxF(HLTinyXMLWriter* document) const;
    void TakeCxFData();
    void SelectCxFColorSpec(const HLString& name);
    int32_t GetCxFColorSpecCount() const;
    HLString GetCxFColorSpecList() const;
    const HLCxFReader* GetCxFSource() const { return cxfSource_.GetPtr(); }

    // Profiles, swatch files and PDF files (HLColorChartSources.cpp).
    void ReadProfile(const HLFileSpec& spec);
    void WriteNamedColorProfile(const HLFileSpec& spec) const;
    void ReadSwatches(const HLFileSpec& spec);
    // Type 0 writes the main measured data; all writes every matrix.
    void WriteSwatches(const HLFileSpec& spec, HLColorType type, bool all) const;
    // The charts of the output intents' spectral data merged into one (extension "cxf"), or,
    // without such data, one colour per spot colour of the document.
    void ReadPDF(const HLFileSpec& spec);

private:
    HLArray<HLMatrix> data_;
    HLObjectPtr<HLDataBase> keywords_;
    HLFileSpec spec_;
    // Takes the source's matrices of the colour specification and merges its mirror.
    void TakeCxFSelection();

    HLObjectPtr<HLCxFReader> cxfSource_;

    friend HLArray<HLObjectPtr<HLColorChart>> HLReadPDFSpectralCharts(const HLFileSpec& spec);
};

// One chart per colour specification of the CxF3 texts in a PDF file's spectral output-intent
// data, each keeping its CxF3 source, named after the file, the specification's Name and Model
// and the spot inks; empty when the file holds no such data.
HLArray<HLObjectPtr<HLColorChart>> HLReadPDFSpectralCharts(const HLFileSpec& spec);

// A text from a document made fit for a part of a chart's file name: HLMakeFileNameSafe, and
// every other control character becomes "_" as well.
HLString HLMakeChartFileNamePart(const HLString& text);

// Charts read from PDF files. The PDF code sits above the charts and connects these at load:
// spectral gives the decoded texts of the SpectralData entries of every output intent, in
// document order; spots gives the document's spot-colour names with their colours at full tint,
// in 'Lab ' where a colour space gives it, else in the type its tint transform ends in. Both
// raise the PDF errors of the file, a document that needs a password among them.
struct HLChartPDFHandlers
{
    void (*spectral)(const HLFileSpec& spec, HLArray<HLString>& texts);
    void (*spots)(const HLFileSpec& spec, HLArray<HLString>& names, HLArray<HLVector>& colors);
};
void HLConnectChartPDF(const HLChartPDFHandlers& handlers);

// Charts read from and written as ICC profiles. The profile code sits above the charts and
// connects these at load: read fills the chart with a named-colour profile's colours, or gives
// the device and measured data another profile carries (its keywords go to the chart's);
// write saves the chart as a named-colour profile.
struct HLChartProfileHandlers
{
    void (*read)(HLColorChart& chart, const HLFileSpec& spec, HLMatrix& device, HLMatrix& measured);
    void (*write)(const HLColorChart& chart, const HLFileSpec& spec);
};
void HLConnectChartProfiles(const HLChartProfileHandlers& handlers);

// Charts written as images. The pixel maps sit above the charts and connect this at load: it
// creates the image class for the file, draws the samples one pixel each in a grid of the given
// rows and writes the file; false, with nothing written, when no image class exists for the file.
using HLChartImageWriter = bool (*)(const HLMatrix& samples, int32_t rows, const HLFileSpec& spec);
void HLConnectChartImages(HLChartImageWriter writer);

// The empty chart of the engine's load-time objects.
const HLColorChart& HLGetEmptyColorChart();
