// The chart as an ISO 28178 (CGATS XML) document: the writer fills an empty document from the
// chart's matrices and keywords, the reader fills a fresh chart from a parsed document.
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLCore/HLError.h"
#include "HLTools/HLTinyXMLWriter.h"

namespace HLCGATSXMLLocal {

constexpr const char* kSource = HLColorChart::kSource;
// Both are written on the root and ignored when reading.
constexpr const char* kCGATSXMLSchemaInstanceURI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kCGATSXMLNamespaceURI = "urn:iso:std:iso:28178";

HLString CGATSXMLText(const TiXmlElement* element)
{
    return HLString(element ? element->GetText() : nullptr);
}

HLString CGATSXMLAttribute(const TiXmlElement* element, const char* name)
{
    return HLTinyXMLWriter::GetAttribute(element, name);
}

bool CGATSXMLNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Keywords become element names; one that is no XML name would make the document unreadable.
bool CGATSXMLIsName(const HLString& name)
{
    if (name.IsEmpty() || !CGATSXMLNameStart(name[0]))
        return false;
    for (int32_t i = 1; i < name.GetLength(); ++i) {
        char c = name[i];
        if (!CGATSXMLNameStart(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool CGATSXMLSkippedKeyword(const HLString& key)
{
    static const char* const kSkipped[] = {"CREATED", "FILE_DESCRIPTOR", "ORIGINATOR", "CGATS.17",
                                           "ISO28178", "IS12642", "NUMBER_OF_FIELDS", "NUMBER_OF_SETS"};
    for (const char* skipped : kSkipped)
        if (key == skipped)
            return true;
    return false;
}

HLString CGATSXMLJoin(const TiXmlElement* e, std::initializer_list<const char*> names)
{
    HLString out;
    bool first = true;
    for (const char* name : names) {
        if (!first)
            out += ", ";
        out += CGATSXMLAttribute(e, name);
        first = false;
    }
    return out;
}

// The colour type and channel of a data-format field name; type 0 for none.
struct CGATSXMLField {
    int32_t kind = 0;  // 0 colour, 1 SAMPLE_ID, 2 SAMPLE_NAME, 3 SAMPLE_LOC, 4 STRING
    HLColorType type = 0;
    int32_t channel = 0;
};

// "nan", "inf" and numbers beyond the double range have no place in a chart: no other reader
// takes them back, and no colour computation survives them.
[[noreturn]] void CGATSXMLRaiseNotFinite(HLColorType type, int32_t channel, const HLString& text, int32_t line)
{
    HLString detail = HLString("not a finite number in field ") + HLChannelName(type, channel, 0).ToUpper();
    if (!text.IsEmpty())
        detail += HLString(": ") + text.Left(64);
    HLRaise(FormatErr, detail.GetCString(), kSource, line);
}

CGATSXMLField CGATSXMLClassify(const HLString& field)
{
    CGATSXMLField f;
    static const char* const kSampleFields[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC", "STRING"};
    for (int32_t k = 0; k < 4; ++k) {
        if (field == kSampleFields[k]) {
            f.kind = k + 1;
            return f;
        }
    }
    HLString upper = field.ToUpper();
    int32_t count = 0;
    const HLColorType* types = IT8FieldColorTypes(count);
    for (int32_t t = 0; t < count; ++t) {
        int32_t channels = HLColorTypeChannels(types[t]);
        for (int32_t i = 0; i < channels; ++i) {
            if (HLChannelName(types[t], i, 0).ToUpper() == upper) {
                f.type = types[t];
                f.channel = i;
                return f;
            }
        }
    }
    return f;
}

}  // namespace HLCGATSXMLLocal

void HLColorChart::WriteCGATSXML(HLTinyXMLWriter* writer) const
{
    using namespace HLCGATSXMLLocal;
    if (!writer)
        HLRaise(ArgErr, nullptr, kSource, 1000);
    const HLString rootName = "iso28178";
    const HLString prefix = rootName + ".";
    writer->AddDeclaration("1.0", "UTF-8", HLString());
    TiXmlElement* root = writer->CreateRootElement(rootName);
    writer->SetAttribute("std_version", "1.0", root);
    writer->SetAttribute("schema_version", "1.0", root);
    writer->SetAttribute("xmlns:xsi", kCGATSXMLSchemaInstanceURI, root);
    writer->SetAttribute("xmlns:iso28178", kCGATSXMLNamespaceURI, root);

    TiXmlElement* preamble = writer->AddElement(prefix + "preamble", root);
    writer->AddTextElement("standard", "ISO28178", preamble);
    static const char* const kPreamble[][2] = {
        {"ORIGINATOR", "originator"}, {"FILE_DESCRIPTOR", "file_descriptor"}, {"CREATED", "created"}};
    for (const auto& entry : kPreamble)
        if (keywords_->Contains(entry[0]))
            writer->AddTextElement(entry[1], keywords_->GetString(entry[0]), preamble);

    TiXmlElement* section = writer->AddElement(prefix + "data_section", root);
    TiXmlElement* header = writer->AddElement(prefix + "data_section_header", section);
    for (int32_t i = 0; i < keywords_->GetCount(); ++i) {
        HLString key = keywords_->GetKeyAt(i);
        if (key.IsEmpty() || key[0] == '.')
            continue;
        HLDataBase* sub = keywords_->GetSubDataBaseAt(i);
        if (key == "KEYWORD") {
            for (int32_t k = 0; sub && k < sub->GetCount(); ++k)
                writer->AddTextElement("keyword", sub->GetValueAt(k), header);
            continue;
        }
        if (sub || CGATSXMLSkippedKeyword(key))
            continue;
        HLString name = key.ToLower();
        if (CGATSXMLIsName(name))
            writer->AddTextElement(name, keywords_->GetValueAt(i), header);
    }

    TiXmlElement* data = writer->AddElement(prefix + "data_section_data", section);
    writer->AddTextElement("number_of_fields", keywords_->GetString("NUMBER_OF_FIELDS"), data);
    TiXmlElement* format = writer->AddElement("data_format", data);
    writer->AddTextElement("number_of_sets", keywords_->GetString("NUMBER_OF_SETS"), data);
    HLArray<HLString> fields;
    HLArray<HLString> sampleFields;
    static const char* const kSampleFields[] = {"SAMPLE_ID", "SAMPLE_NAME", "SAMPLE_LOC"};
    for (const char* field : kSampleFields) {
        if (keywords_->Contains(field)) {
            fields.Add(field);
            sampleFields.Add(field);
        }
    }
    HLDataBase* strings = keywords_->FindSubDataBase("STRING");
    int32_t stringCount = strings ? strings->GetCount() : 0;
    for (int32_t j = 0; j < stringCount; ++j)
        fields.Add("STRING");
    int32_t rows = 0;
    for (int32_t m = 0; m < data_.GetCount(); ++m) {
        const HLMatrix& matrix = data_.GetAt(m);
        rows = std::max(rows, matrix.GetWidth());
        for (int32_t c = 0; c < matrix.GetHeight(); ++c)
            fields.Add(HLChannelName(matrix.GetColorType(), c, 0).ToUpper());
    }
    HLString number;
    for (int32_t k = 0; k < fields.GetCount(); ++k) {
        TiXmlElement* info = writer->AddElement("field_info", format);
        writer->SetAttribute("pos", number.Format("%d", static_cast<int>(k)), info);
        writer->SetAttribute("name", fields.GetAt(k), info);
    }

    TiXmlElement* table = writer->AddElement("table", data);
    HLString key;
    for (int32_t n = 0; n < rows; ++n) {
        TiXmlElement* row = writer->AddElement("tr", table);
        for (int32_t s = 0; s < sampleFields.GetCount(); ++s)
            writer->AddTextElement("td", HLGetIndexedValue(keywords_.GetPtr(), n, sampleFields.GetAt(s)), row);
        for (int32_t j = 0; j < stringCount; ++j)
            writer->AddTextElement(
                "td", keywords_->GetString(key.Format("STRING/%d/%d", static_cast<int>(j), static_cast<int>(n))), row);
        for (int32_t m = 0; m < data_.GetCount(); ++m) {
            const HLMatrix& matrix = data_.GetAt(m);
            if (matrix.GetWidth() <= n)
                continue;
            for (int32_t c = 0; c < matrix.GetHeight(); ++c) {
                const double value = matrix.GetUnchecked(c, n);
                if (!std::isfinite(value))
                    CGATSXMLRaiseNotFinite(matrix.GetColorType(), c, HLString(), 1020);
                writer->AddTextElement("td", number.Format("%f", value), row);
            }
        }
    }
}

void HLColorChart::ReadCGATSXML(HLTinyXMLWriter* writer)
{
    using namespace HLCGATSXMLLocal;
    TiXmlElement* root = writer ? writer->GetDocumentRoot() : nullptr;
    if (!root)
        HLRaise(FormatErr, nullptr, kSource, 1100);
    HLString prefix = HLString(root->Value()) + ".";
    TiXmlElement* preamble = root->FirstChildElement((prefix + "preamble").GetCString());
    for (const char* other : {"cgats17.", "iso28178."}) {
        if (preamble)
            break;
        prefix = other;
        preamble = root->FirstChildElement((prefix + "preamble").GetCString());
    }

    for (TiXmlElement* e = preamble ? preamble->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        HLString name = e->Value();
        if (name == "standard") {
            HLString standard = CGATSXMLText(e);
            if (!standard.IsEmpty())
                SetKeyword(standard, HLString());
        } else if (name == "created") {
            // Our own writer puts the date into the text.
            HLString date = CGATSXMLAttribute(e, "date");
            SetKeyword("CREATED", date.IsEmpty() ? CGATSXMLText(e) : date);
        } else {
            SetKeyword(HLCGATSKeywordCase(name), CGATSXMLText(e));
        }
    }

    TiXmlElement* section = root->FirstChildElement((prefix + "data_section").GetCString());
    TiXmlElement* header = section ? section->FirstChildElement((prefix + "data_section_header").GetCString()) : nullptr;
    int32_t keywordCount = 0, parameterCount = 0;
    HLString key;
    for (TiXmlElement* e = header ? header->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        HLString name = e->Value();
        if (name == "instrumentation") {
            HLString text = CGATSXMLText(e);
            SetKeyword("INSTRUMENTATION",
                       text.IsEmpty() ? CGATSXMLJoin(e, {"manufacturer", "model", "serial_number"}) : text);
        } else if (name == "keyword") {
            HLString keyword = CGATSXMLAttribute(e, "name");
            if (keyword.IsEmpty())
                keyword = CGATSXMLText(e);
            HLString path = key.Format("KEYWORD/%d", static_cast<int>(keywordCount++));
            SetKeyword(path, keyword);
            HLString type = CGATSXMLAttribute(e, "data_type");
            if (!type.IsEmpty())
                SetKeyword(path + "/DataType", type);
            HLString value = CGATSXMLAttribute(e, "value");
            if (!value.IsEmpty() && !keyword.IsEmpty())
                SetKeyword(keyword, value);
        } else if (name == "data_format_identifier") {
            SetKeyword("DATA_FORMAT_IDENTIFIER/0", CGATSXMLAttribute(e, "name"));
        } else if (name == "spot_id") {
            SetKeyword("SPOT_ID/" + CGATSXMLAttribute(e, "number"), CGATSXMLAttribute(e, "color"));
        } else if (name == "processcolor_id") {
            SetKeyword("SPOT_ID/" + CGATSXMLAttribute(e, "color_number"), CGATSXMLAttribute(e, "color"));
        } else if (name == "computational_parameter") {
            SetKeyword(key.Format("COMPUTATIONAL_PARAMETER/%d", static_cast<int>(parameterCount++)),
                       CGATSXMLJoin(e, {"name", "parameter", "value"}));
        } else if (name == "weighting_function") {
            SetKeyword("WEIGHTING_FUNCTION/0", CGATSXMLJoin(e, {"name", "value"}));
        } else if (name == "prod_date") {
            HLString month = CGATSXMLAttribute(e, "month");
            if (month.GetLength() < 2)
                month = HLString("0") + month;
            SetKeyword("PROD_DATE", CGATSXMLAttribute(e, "year") + ":" + month);
        } else if (name != "comment") {
            SetKeyword(name.ToUpper(), CGATSXMLText(e));
        }
    }

    TiXmlElement* data = section ? section->FirstChildElement((prefix + "data_section_data").GetCString()) : nullptr;
    if (!data)
        return;
    TiXmlElement* fieldCount = data->FirstChildElement("number_of_fields");
    TiXmlElement* setCount = data->FirstChildElement("number_of_sets");
    if (fieldCount)
        SetKeyword("NUMBER_OF_FIELDS", CGATSXMLText(fieldCount));
    if (setCount)
        SetKeyword("NUMBER_OF_SETS", CGATSXMLText(setCount));
    TiXmlElement* format = data->FirstChildElement("data_format");
    TiXmlElement* table = data->FirstChildElement("table");
    std::vector<CGATSXMLField> fields;
    for (TiXmlElement* e = format ? format->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        HLString name = CGATSXMLAttribute(e, "name");
        if (name.IsEmpty())
            name = CGATSXMLText(e);
        if (name == "SampleID")
            name = "SAMPLE_ID";
        else if (name == "SampleName")
            name = "SAMPLE_NAME";
        fields.push_back(CGATSXMLClassify(name));
    }
    if (!table)
        return;
    std::vector<TiXmlElement*> rows;
    for (TiXmlElement* e = table->FirstChildElement(); e; e = e->NextSiblingElement())
        rows.push_back(e);
    int32_t rowCount = static_cast<int32_t>(rows.size());
    int32_t fieldTotal = static_cast<int32_t>(fields.size());
    if (keywords_->GetString("NUMBER_OF_FIELDS") != HLString().SetLong(fieldTotal))
        SetKeyword("NUMBER_OF_FIELDS", HLString().SetLong(fieldTotal));
    if (keywords_->GetString("NUMBER_OF_SETS") != HLString().SetLong(rowCount))
        SetKeyword("NUMBER_OF_SETS", HLString().SetLong(rowCount));

    // One matrix per colour type met, in the order the types are met; its index per field.
    std::vector<int32_t> matrixOf(fields.size(), -1);
    std::vector<HLColorType> types;
    std::vector<HLMatrix> matrices;
    for (size_t k = 0; k < fields.size(); ++k) {
        if (fields[k].kind != 0 || fields[k].type == 0)
            continue;
        size_t m = 0;
        while (m < types.size() && types[m] != fields[k].type)
            ++m;
        if (m == types.size()) {
            types.push_back(fields[k].type);
            HLMatrix matrix(HLColorTypeChannels(fields[k].type), rowCount, fields[k].type);
            matrix.Fill(0);
            matrices.push_back(matrix);
        }
        matrixOf[k] = static_cast<int32_t>(m);
    }

    for (int32_t r = 0; r < rowCount; ++r) {
        TiXmlElement* cell = rows[static_cast<size_t>(r)]->FirstChildElement("td");
        int32_t stringField = 0;
        for (size_t k = 0; k < fields.size(); ++k, cell = cell->NextSiblingElement()) {
            if (!cell)
                HLRaise(IndexError, "a row has fewer cells than fields", kSource, 1200);
            HLString text = CGATSXMLText(cell);
            const CGATSXMLField& f = fields[k];
            if (f.kind >= 1 && f.kind <= 3) {
                SetSampleValue(f.kind - 1, r, text);
            } else if (f.kind == 4) {
                SetKeyword(key.Format("STRING/%d/%d", static_cast<int>(stringField++), static_cast<int>(r)), text);
            } else if (matrixOf[k] >= 0) {
                const double value = text.ToDouble();
                if (!std::isfinite(value))
                    CGATSXMLRaiseNotFinite(f.type, f.channel, text, 1210);
                matrices[static_cast<size_t>(matrixOf[k])].GetRef(f.channel, r) = value;
            }
        }
    }
    for (const HLMatrix& matrix : matrices)
        if (rowCount > 0)
            AppendData(matrix);
}
