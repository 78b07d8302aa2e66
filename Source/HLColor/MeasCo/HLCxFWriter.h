// The CxF3 writer: a colour chart's data matrices and keywords as a CxF3 document, one object
// per sample, the current colour specification, file information and the custom resources
// (spot-ink characterisations, the reference profile, what a CxF3 source carried). What it
// knows of a CxF3 source comes from the mirror keys below ".CxF" (HLCxFReader.h).
#pragma once
#include <cstdint>

#include "HLColor/MeasCo/HLCxFReader.h"

class TiXmlElement;

// Namespaces of the written documents: the W3C schema instance, the CxF3 core and spot-ink
// characterisation schemas (ISO 17972-1), and the engine's own custom resources.
constexpr const char* kHLCxFSchemaInstanceURI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kHLCxFCoreURI = "http://colorexchangeformat.com/CxF3-core";
constexpr const char* kHLCxFSpotInkURI = "http://colorexchangeformat.com/CxF3-SpotInkCharacterisation";
constexpr const char* kHLCxFCustomURI = "urn:tonalyst:cxf:custom-resources";

// The largest width over the matrices; 0 for none.
int32_t HLMaxSampleCount(const HLArray<HLMatrix>& matrices);

class HLCxFWriter : public HLCxFBase
{
public:
    static constexpr const char* kSource = "Source/HLColor/HLCxF";

    HL_DECLARE_CLASS(HLCxFWriter, HLCxFBase)

    HLCxFWriter();
    // Shares the list and copies the keywords; no set-up step runs.
    HLCxFWriter(const HLArray<HLMatrix>& matrices, const HLDataBase* keywords);
    // The chart's writer: measured data before device data, then the current colour specification.
    HLCxFWriter(const HLArray<HLMatrix>& matrices, const HLDataBase& keywords);
    // The matrices in the given order (those of width 0 left out).
    HLCxFWriter(const HLMatrix& first, const HLMatrix& second, const HLDataBase& keywords);
    HLCxFWriter(const HLCxFWriter&) = delete;
    HLCxFWriter& operator=(const HLCxFWriter&) = delete;
    ~HLCxFWriter() override;

    void SetData(const HLArray<HLMatrix>& matrices, const HLDataBase& keywords);
    // Each output builds into the writer's document: a writer serves one output.
    void SaveToFile(const HLFileSpec& spec);
    HLString ToText();
    // A deep copy of the document into the holder (a holder's copy constructor would not copy a
    // document built in memory).
    void ToXMLWriter(HLTinyXMLWriter& target);

    HLDataBase& GetKeywords() { return keywords_; }
    const HLArray<HLMatrix>& GetData() const { return data_; }

    // Set-up and the steps of the document.
    void OrderMatrices();
    void BuildCurrentColorSpec();
    void BuildDocument();
    void WriteFileInformation(TiXmlElement* parent);
    void WriteColorSpecifications(TiXmlElement* parent);
    void WriteObjects(TiXmlElement* resources);
    void WriteColorValues(TiXmlElement* object, const HLMatrix& matrix, int32_t sample);
    void WriteCustomResources(TiXmlElement* root);
    void WriteCustomResourceNode(const HLDataBase* level, TiXmlElement* parent);

private:
    TiXmlElement* Add(const HLString& name, TiXmlElement* parent, const char* failure);
    TiXmlElement* AddText(const HLString& name, const HLString& text, TiXmlElement* parent, const char* failure);
    // One text element per entry of the level, named with the prefix.
    void AddTextElements(const HLDataBase* level, TiXmlElement* parent);
    HLString ChannelListName(HLColorType type, int32_t channel) const;
    void WriteSpotInks(TiXmlElement* resources);

    HLTinyXMLWriter document_;
    HLArray<HLMatrix> data_;
    HLDataBase keywords_;
    HLDataBase* current_ = nullptr;
};
