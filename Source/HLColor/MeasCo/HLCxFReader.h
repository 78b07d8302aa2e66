// CxF3 documents (the XML colour exchange format, version 3) read into the engine: the base the
// reader and the writer share, the reader with its object records, and the key/value mirror
// of a document that colour charts merge into their keywords. The mirror's key layout:
//   top level       chart keywords (FILE_DESCRIPTOR, CREATED, ..., ChannelInfo<k>) and the
//                   per-sample levels SAMPLE_ID, SAMPLE_NAME, SPOT_ID;
//   .CxF/FileInformation, .CxF/ColorSpec/<i> and .CxF/ColorSpec/Current, .CxF/Objects/<n>,
//   .CxF/SpotInk/<ink>, .CxF/CustomResources/<j>: the CxF3 information without a CGATS
//   counterpart.
// The reader takes hostile input: sizes follow what the document holds, never a count it states.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "HLCore/HLArray.h"
#include "HLCore/HLObject.h"
#include "HLCore/HLString.h"
#include "HLData/HLDataBase.h"
#include "HLData/HLDictionary.h"
#include "HLIO/HLFileSpec.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"
#include "HLTools/HLTinyXMLWriter.h"

class TiXmlElement;

// Colour type of the colour elements ColorCMYKPlusN, ColorCustom and ColorRecipe before their
// channels are counted.
constexpr HLColorType kHLCxFOtherColorType = 0x4F544852;  // 'OTHR'

class HLCxFBase : public HLObject
{
public:
    HL_DECLARE_CLASS(HLCxFBase, HLObject)

    HLCxFBase() = default;
    HLCxFBase(const HLCxFBase& other) = default;
    ~HLCxFBase() override = default;
};

// A key/value list in insertion order with hashed look-up, for the per-document dictionaries
// whose size a hostile file decides.
class HLCxFOrderedMap
{
public:
    int32_t GetCount() const { return static_cast<int32_t>(keys_.size()); }
    int32_t IndexOf(const HLString& key) const;
    bool Contains(const HLString& key) const { return IndexOf(key) >= 0; }
    // The value of the key; empty when missing.
    HLString Get(const HLString& key) const;
    HLString& GetOrAdd(const HLString& key);
    void Set(const HLString& key, const HLString& value) { GetOrAdd(key) = value; }
    const HLString& GetKeyAt(int32_t index) const { return keys_.at(static_cast<size_t>(index)); }
    const HLString& GetValueAt(int32_t index) const { return values_.at(static_cast<size_t>(index)); }
    void Clear();

private:
    std::vector<HLString> keys_;
    std::vector<HLString> values_;
    std::unordered_map<std::string, int32_t> index_;
};

// One colour element of an object.
struct HLCxFColorValue
{
    HLVector values;
    HLDictionary<HLString> attributes;
    HLString elementName;
    // The measurement-condition type of its ColorSpecification when it was read.
    HLString type;
};

// One object element.
struct HLCxFObject
{
    HLArray<HLCxFColorValue> values;
    HLArray<HLCxFColorValue> deviceValues;
    HLDictionary<HLString> attributes;
    HLString creationDate;
};

// How many colour values of each colour type refer to one measurement-condition type.
struct HLCxFCensus
{
    std::vector<int32_t> counts;
    std::vector<HLColorType> types;

    void Add(HLColorType type, int32_t count);
    int32_t CountOf(HLColorType type) const;
};

// Status codes of the last root check.
enum HLCxFStatus : int32_t {
    kHLCxFNoError = 0,
    kHLCxFNoRootInData = 1,
    kHLCxFNoRootInFile = 2,
    kHLCxFFormerVersionInData = 3,
    kHLCxFFormerVersionInFile = 4,
    kHLCxFWrongRoot = 5
};

class HLCxFReader : public HLCxFBase
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCxF";

    HL_DECLARE_CLASS(HLCxFReader, HLCxFBase)

    HLCxFReader();
    HLCxFReader(const HLTinyXMLWriter& document, bool raise);
    HLCxFReader(const HLFileSpec& spec, bool raise);
    HLCxFReader(const HLCxFReader& other);
    ~HLCxFReader() override;

    // Empties everything the document gave; the status and the source stay.
    void Reset();
    // Every load starts with Reset. With raise a document that is not CxF3 raises FormatErr
    // with the status text; without it the reader stays empty.
    void LoadFromText(const HLString& text, bool raise);
    void LoadFromXML(const HLTinyXMLWriter& document, bool raise);
    // An ICC profile (file kind 2) gives the CxF3 document it carries; one without gives status
    // 2 and no error.
    void LoadFromFile(const HLFileSpec& spec, bool raise);
    // The reading steps; the number of measurement-condition types left.
    int32_t Parse();
    void SaveDocument(const HLString& path);

    // Root and version of the parsed document.
    bool CheckRoot(bool raise);
    // Parses the text with its DOCTYPE blocks (internal subsets) cut out, one after the other.
    void ParseWithoutDocType(const HLString& text);
    int32_t GetErrorCode() const { return status_; }
    HLString GetErrorText() const;
    static HLString GetErrorText(int32_t code);
    void ClearError() { status_ = kHLCxFNoError; }

    HLDataBase& GetDataBase() { return mirror_; }
    const HLDataBase& GetDataBase() const { return mirror_; }
    bool HasObjects() const { return !objects_.empty(); }
    int32_t GetObjectCount() const { return static_cast<int32_t>(objects_.size()); }
    const HLCxFObject& GetObject(int32_t index) const;
    HLArray<HLMatrix> GetData() const { return data_; }
    const HLFileSpec& GetSource() const { return source_; }

    // File information and colour specifications.
    void ReadFileInformation();
    void ReadColorSpecifications();
    int32_t GetColorSpecTypeCount() const { return static_cast<int32_t>(typeList_.size()); }
    // Empty without objects; IndexError outside the list.
    HLString GetColorSpecType(int32_t index) const;
    HLString GetColorSpecTypesText() const;
    // The measurement-condition type of a specification Id (empty when unknown).
    HLString GetColorSpecTypeOf(const HLString& id) const { return typeDictionary_.Get(id); }
    const HLCxFCensus* FindCensus(const HLString& type) const;

    // One colour element's values; 'OTHR' is replaced by the type its channels give. An empty
    // vector for an unknown type or an element without usable values.
    HLVector ReadColorValue(TiXmlElement* element, HLColorType& type);

    void ReadObjects();
    void ReadCustomResources();
    // Keys count the siblings in front of the element, spot-ink characterisations included.
    void MirrorCustomResources(TiXmlElement* element, HLDataBase* level, int32_t position = 0);
    void CheckSpotInkReference(const HLString& objectRef, const HLString& spectrumName);
    int32_t PruneColorSpecTypes();

    // Selection of one measurement condition: the data matrices, the sample keys and the
    // current colour specification.
    void SelectColorSpecTypeAt(int32_t index);
    void SelectColorSpecType(const HLString& type);
    void BuildMatrices(const HLString& type, HLColorType measured, HLColorType device);
    void BuildSpotInkMatrices(const HLString& type, HLColorType measured);
    void MirrorObjectAttributes(const HLCxFObject& object, int32_t sample);
    void ClearSampleKeys();
    void RemoveEmptySampleKeys();

private:
    HLString Prefix();
    HLString ElementText(const TiXmlElement* element) const;
    void ReadColorSpecification(TiXmlElement* element, int32_t index, int32_t& customCounter,
                                const HLString& prefix);
    void ReadObject(TiXmlElement* element, HLCxFObject& object);
    void ReadColorElement(TiXmlElement* element, HLCxFObject& object);
    HLString ApplyIlluminantRule(const HLString& specification, const HLString& type);
    void ReadSpotInk(TiXmlElement* element);
    int32_t FindObjectById(const HLString& id);
    void BuildCurrentColorSpec(const HLString& type);
    // The chart keywords of one specification level; a selection makes them describe the
    // selected condition instead of the last one read, so that a written chart keeps it.
    void SetChartKeywordsOf(const HLDataBase* spec);
    // The keys of one measurement sample; its level below ".CxF/Objects".
    HLDataBase* MirrorMeasurement(const HLCxFObject& object, const HLCxFColorValue& value, int32_t sample);
    HLCxFCensus& CensusOf(const HLString& type);
    void RunParse(bool raise);

    HLTinyXMLWriter document_;
    HLFileSpec source_;
    std::vector<HLCxFObject> objects_;
    HLDataBase mirror_;
    HLArray<HLMatrix> data_;
    std::vector<HLString> censusKeys_;
    std::vector<HLCxFCensus> census_;
    std::unordered_map<std::string, int32_t> censusIndex_;
    HLCxFOrderedMap typeDictionary_;
    std::vector<HLString> typeList_;
    std::unordered_map<std::string, int32_t> objectIds_;
    bool objectIdsBuilt_ = false;
    int32_t status_ = kHLCxFNoError;
};

// Colour elements and engine colour types.
HLColorType HLCxFColorTypeFromElementName(const HLString& name);
// The element name without prefix; keywords decides ColorCMYKPlusN for multi-colour types.
HLString HLCxFElementNameFromColorType(HLColorType type, const HLDataBase* keywords);
// A text usable as an XML name: reserved characters become "_", a leading digit, "." or "-"
// gets "C" in front.
HLString HLCxFMakeXMLName(const HLString& name);
// The entries of one level become attributes of the element; nothing when either is null.
void HLCxFSetAttributes(const HLDataBase* level, TiXmlElement* element);
// A key part from document text: "/" would open mirror levels, so it becomes "_".
HLString HLCxFKeyPart(const HLString& text);

// Helpers of the selection.
HLArray<int32_t> HLCxFSelectValues(const HLArray<HLCxFColorValue>& values, const HLString& type,
                                   HLColorType colorType);
bool HLAllSameDimension(const std::vector<HLVector>& vectors);
int32_t HLCxFCountSpectra(const HLArray<HLCxFColorValue>& values);

// CxF3 documents that ICC profiles carry. The profile code, above the measurement data,
// connects the function that gives the document text of a profile file (empty when none).
using HLCxFProfileTextFunc = HLString (*)(const HLFileSpec& spec);
void HLConnectCxFProfiles(HLCxFProfileTextFunc function);
