#include "HLColor/MeasCo/HLCxFWriter.h"

#include <tinyxml.h>

#include "HLColor/HLColors.h"
#include "HLColor/HLDensity.h"
#include "HLCore/HLDateTime.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLIO/HLFileServices.h"
#include "HLIO/HLGlobalData.h"

namespace HLCxFWriterLocal {

constexpr const char* kSource = HLCxFWriter::kSource;
constexpr const char* kPrefix = "cc:";

HLString Decimal(int32_t n)
{
    return HLString().Format("%d", static_cast<int>(n));
}

bool Has(const HLString& text, const char* part)
{
    return text.Find(part, 0, true) >= 0;
}

HLString Now()
{
    return HLDateTime::Now().FormatISO("-", ":");
}

// The entry of sample i of a per-sample level: at position i when the level is in sample
// order, as the chart and the reader keep it, else looked up.
const HLDataBase* IndexedLevel(const HLDataBase* level, int32_t i)
{
    if (!level)
        return nullptr;
    HLString key = Decimal(i);
    if (i < level->GetCount() && level->GetKeyAt(i) == key)
        return level->GetSubDataBaseAt(i);
    return level->FindSubDataBase(key);
}

HLString IndexedValue(const HLDataBase* level, int32_t i)
{
    if (!level)
        return HLString();
    HLString key = Decimal(i);
    if (i < level->GetCount() && level->GetKeyAt(i) == key)
        return level->GetValueAt(i);
    return level->GetString(key);
}

[[noreturn]] void ElementFailure(const HLString& name)
{
    HLString detail = "Could not create XML element " + name.Quote();
    HLRaise(MemFullErr, detail.GetCString(), kSource, 1100);
}

// The channel names of the CxF3 core schema: CIELab is L, A, B and CIELCh L, C, H.
HLString PlainChannelName(HLColorType type, int32_t channel)
{
    static const char* const kLab[] = {"L", "A", "B"};
    static const char* const kLCh[] = {"L", "C", "H"};
    if (type == HLColorTypes::kLab && channel < 3)
        return kLab[channel];
    if (type == HLColorTypes::kLCh && channel < 3)
        return kLCh[channel];
    return HLChannelName(type, channel, 2);
}

// Program names may hold characters that no XML name takes.
HLString ProgramElementName()
{
    HLString name = HLCxFMakeXMLName(HLGetExecutableFileSpec().GetBaseName()).ReplaceChar(' ', '_');
    return "hl:" + (name.IsEmpty() ? HLString("Program") : name);
}

}  // namespace HLCxFWriterLocal

int32_t HLMaxSampleCount(const HLArray<HLMatrix>& matrices)
{
    int32_t n = 0;
    for (int32_t i = 0; i < matrices.GetCount(); ++i)
        n = matrices.GetAt(i).GetWidth() > n ? matrices.GetAt(i).GetWidth() : n;
    return n;
}

// ---- construction ----

HLCxFWriter::HLCxFWriter()
{
    data_.SetGrowthStep(10000);
}

HLCxFWriter::HLCxFWriter(const HLArray<HLMatrix>& matrices, const HLDataBase* keywords) : data_(matrices)
{
    if (keywords)
        keywords_ = *keywords;
}

HLCxFWriter::HLCxFWriter(const HLArray<HLMatrix>& matrices, const HLDataBase& keywords)
    : HLCxFWriter(matrices, &keywords)
{
    OrderMatrices();
    BuildCurrentColorSpec();
}

HLCxFWriter::HLCxFWriter(const HLMatrix& first, const HLMatrix& second, const HLDataBase& keywords) : HLCxFWriter()
{
    keywords_ = keywords;
    for (const HLMatrix* m : {&first, &second})
        if (m->GetWidth() > 0)
            data_.Add(*m);
    BuildCurrentColorSpec();
}

HLCxFWriter::~HLCxFWriter() = default;

void HLCxFWriter::SetData(const HLArray<HLMatrix>& matrices, const HLDataBase& keywords)
{
    data_ = matrices;
    current_ = nullptr;
    keywords_ = keywords;
    BuildCurrentColorSpec();
}

void HLCxFWriter::OrderMatrices()
{
    for (int32_t i = 0; i + 1 < data_.GetCount(); ++i) {
        if (HLIsDeviceColorType(data_.GetAt(i).GetColorType()) && HLIsCIEColorType(data_.GetAt(i + 1).GetColorType())) {
            HLMatrix device = data_.GetAt(i);
            data_.SetAt(i, data_.GetAt(i + 1));
            data_.SetAt(i + 1, device);
        }
    }
}

// ---- outputs ----

void HLCxFWriter::SaveToFile(const HLFileSpec& spec)
{
    HLString text = ToText();
    HLSafeReplaceFile(spec, [&text](HLStream* stream) { HLStreamWriteString(stream, text); });
}

HLString HLCxFWriter::ToText()
{
    BuildDocument();
    return document_.ToText();
}

void HLCxFWriter::ToXMLWriter(HLTinyXMLWriter& target)
{
    BuildDocument();
    target = document_;
}

// ---- elements ----

TiXmlElement* HLCxFWriter::Add(const HLString& name, TiXmlElement* parent, const char* failure)
{
    TiXmlElement* e = document_.AddElement(name, parent);
    if (!e) {
        if (failure)
            HLRaise(MemFullErr, failure, kSource, 1000);
        HLCxFWriterLocal::ElementFailure(name);
    }
    return e;
}

TiXmlElement* HLCxFWriter::AddText(const HLString& name, const HLString& text, TiXmlElement* parent, const char* failure)
{
    TiXmlElement* e = document_.AddTextElement(name, text, parent);
    if (!e) {
        if (failure)
            HLRaise(MemFullErr, failure, kSource, 1010);
        HLCxFWriterLocal::ElementFailure(name);
    }
    return e;
}

void HLCxFWriter::AddTextElements(const HLDataBase* level, TiXmlElement* parent)
{
    for (int32_t i = 0; level && i < level->GetCount(); ++i)
        AddText(HLCxFWriterLocal::kPrefix + level->GetKeyAt(i), level->GetValueAt(i), parent, nullptr);
}

// ---- file information and the colour specification ----

void HLCxFWriter::WriteFileInformation(TiXmlElement* parent)
{
    using namespace HLCxFWriterLocal;
    HLString creator = HLGetGlobalString("CxFCreator", HLGetDefaultCreatorName(), true);
    TiXmlElement* info = Add(HLString(kPrefix) + "FileInformation", parent, nullptr);
    AddText(HLString(kPrefix) + "Creator", creator, info, nullptr);
    AddText(HLString(kPrefix) + "CreationDate", Now(), info, nullptr);
    AddText(HLString(kPrefix) + "Description", keywords_.GetString("FILE_DESCRIPTOR", "Unknown"), info, nullptr);
    if (const HLDataBase* tags = keywords_.FindSubDataBase(".CxF/FileInformation/Tags")) {
        for (int32_t i = 0; i < tags->GetCount(); ++i) {
            TiXmlElement* tag = Add(HLString(kPrefix) + "Tag", info, nullptr);
            document_.SetAttribute("Name", tags->GetKeyAt(i), tag);
            document_.SetAttribute("Value", tags->GetValueAt(i), tag);
        }
    }
}

void HLCxFWriter::BuildCurrentColorSpec()
{
    using namespace HLCxFWriterLocal;
    current_ = keywords_.GetSubDataBase(".CxF/ColorSpec/Current", true);
    if (!current_)
        HLRaise(MemFullErr, "Could not allocate memory for ColorSpec database", kSource, 1200);

    HLString weighting = keywords_.GetString("WEIGHTING_FUNCTION");
    if (!weighting.IsEmpty()) {
        HLString observer, illuminant;
        HLArray<HLString> fields;
        weighting.SplitAt(fields, ';');
        for (int32_t i = 0; i < fields.GetCount(); ++i) {
            const HLString& field = fields.GetAt(i);
            if (Has(field, "obs")) {
                observer = field.Find("2") >= 0 ? "2_Degree" : field.Find("10") >= 0 ? "10_Degree" : "Custom_CMF";
            } else if (Has(field, "illu")) {
                HLArray<HLString> parts;
                field.SplitAt(parts, ',');
                if (Has(field, "d50"))
                    illuminant = "D50";
                else if (Has(field, "d65"))
                    illuminant = "D65";
                else if (parts.GetCount() >= 2)
                    illuminant = parts.GetAt(1).Trim(" \t");
            }
        }
        current_->SetString("TristimulusSpec/Illuminant", illuminant);
        current_->SetString("TristimulusSpec/Observer", observer);
        // Always the ASTM E308 table 5 weighting, although the data may have been computed
        // otherwise: the chart keeps no record of the method.
        current_->SetString("TristimulusSpec/Method", "E308_Table5");
    }

    bool spectral = false;
    for (int32_t i = 0; i < data_.GetCount(); ++i)
        spectral = spectral || HLIsSpectralColorType(data_.GetAt(i).GetColorType());
    current_->SetString("MeasurementSpec/MeasurementType", spectral ? "Spectrum_Reflectance" : "Colorimetric_Reflectance");

    const HLString g = "MeasurementSpec/GeometryChoice/";
    auto defaults = [&] {
        current_->SetString(g + "SingleAngle/SingleAngleConfiguration", "Uniplanar");
        current_->SetString(g + "SingleAngle/IlluminationAngle", "45");
        current_->SetString(g + "SingleAngle/MeasurementAngle", "0");
    };
    HLString geometry = keywords_.GetString("MEASUREMENT_GEOMETRY");
    if (geometry.IsEmpty())
        defaults();
    HLArray<HLString> tokens;
    geometry.Split(tokens, " ");
    for (int32_t i = 0; i < tokens.GetCount(); ++i) {
        const HLString& w = tokens.GetAt(i);
        if (w.Find("45/0") >= 0 || w.Find("0/45") >= 0 || w.Find("45.0/0") >= 0 || w.Find("0.0/45") >= 0) {
            current_->SetString(g + "SingleAngle/SingleAngleConfiguration", "Uniplanar");
            int32_t slash = w.FindChar('/');
            HLString before = w.Left(slash), after = w.Mid(slash + 1);
            if (!before.IsEmpty() && !after.IsEmpty()) {
                current_->SetString(g + "SingleAngle/IlluminationAngle", before);
                current_->SetString(g + "SingleAngle/MeasurementAngle", after);
            }
        } else if (Has(w, "sphere") || Has(w, "specular")) {
            current_->SetString(g + "SphereGeometry", Has(w, "included")   ? "Specular_Included"
                                                      : Has(w, "excluded") ? "Specular_Excluded"
                                                                           : "Diffuse");
        } else {
            defaults();
        }
    }

    HLString source = keywords_.GetString("MEASUREMENT_SOURCE");
    bool polarized = keywords_.GetString("POLARIZATION").ToBool();
    static const char* const kConditions[][2] = {{"M0_Incandescent", "M0"}, {"M1_Daylight", "M1"},
                                                 {"M2_UVExcluded", "M2"},   {"M3_Polarized", "M3"},
                                                 {"Custom", "Custom"}};
    int32_t condition;
    if (source.IsEmpty())
        condition = keywords_.GetString("POLARIZATION").IsEmpty() ? 0 : polarized ? 3 : 4;
    else if (Has(source, "incandescent"))
        condition = 0;
    else if (Has(source, "daylight"))
        condition = 1;
    else if (Has(source, "uv") && Has(source, "exclude"))
        condition = 2;
    else if (Has(source, "polar") || polarized)
        condition = 3;
    else
        condition = 4;

    HLString filter = keywords_.GetString("FILTER");
    if (!filter.IsEmpty()) {
        // The reader's "uv" and "partial" name the filters they came from.
        const char* written = filter == "no" || Has(filter, "none")     ? "Filter_None"
                              : Has(filter, "uvexcl") || filter == "uv" ? "Filter_UVExcluded"
                              : Has(filter, "d65")                      ? "Filter_UVD65"
                              : filter == "partial"                     ? "Filter_Partial"
                                                                        : "Filter_Custom";
        current_->SetString("MeasurementSpec/Device/DeviceFilter", written);
    }
    current_->SetString("MeasurementSpec/Device/DeviceIllumination", kConditions[condition][0]);
    if (polarized)
        current_->SetString("MeasurementSpec/Device/DevicePolarization", "true");
    current_->SetString("Id", kConditions[condition][1]);
}

void HLCxFWriter::WriteColorSpecifications(TiXmlElement* parent)
{
    using namespace HLCxFWriterLocal;
    const HLString p(kPrefix);
    TiXmlElement* collection = Add(p + "ColorSpecificationCollection", parent, nullptr);
    TiXmlElement* spec = Add(p + "ColorSpecification", collection, nullptr);
    if (!current_)
        BuildCurrentColorSpec();
    document_.SetAttribute("Id", current_->GetString("Id"), spec);
    if (const HLDataBase* tristimulus = current_->FindSubDataBase("TristimulusSpec"))
        AddTextElements(tristimulus, Add(p + "TristimulusSpec", spec, "Could not create XML element \"TristimulusSpec\""));

    const HLDataBase* measurement = current_->FindSubDataBase("MeasurementSpec");
    if (!measurement)
        HLRaise(UnexpectedErr, "Unable to retrieve measurement specification from internal database", kSource, 1300);
    TiXmlElement* mspec = Add(p + "MeasurementSpec", spec, "Could not create XML element \"MeasurementSpec\"");
    AddText(p + "MeasurementType", measurement->GetString("MeasurementType"), mspec, nullptr);
    TiXmlElement* choice = Add(p + "GeometryChoice", mspec, "Could not create XML element \"GeometryChoice\"");
    const HLDataBase* geometry = measurement->FindSubDataBase("GeometryChoice");
    if (!geometry)
        HLRaise(UnexpectedErr, "Unable to retrieve geometry choice information from internal database", kSource, 1310);
    if (geometry->Contains("SingleAngle")) {
        const HLDataBase* single = geometry->FindSubDataBase("SingleAngle");
        if (!single)
            HLRaise(UnexpectedErr, "Unable to retrieve single angle configuration information from internal db", kSource, 1320);
        AddTextElements(single, Add(p + "SingleAngle", choice, "Could not create XML element \"SingleAngle\""));
    } else if (geometry->Contains("SphereGeometry")) {
        AddText(p + "SphereGeometry", geometry->GetString("SphereGeometry"), choice, nullptr);
    } else if (geometry->Contains("EmissiveMode")) {
        AddText(p + "EmissiveMode", geometry->GetString("EmissiveMode"), choice, nullptr);
    } else if (geometry->Contains("MultiAngle")) {
        const HLDataBase* multi = geometry->FindSubDataBase("MultiAngle");
        if (!multi)
            HLRaise(UnexpectedErr, "Unable to retrieve multi angle configuration information from internal db", kSource, 1330);
        const HLDataBase* brdf = multi->FindSubDataBase("BRDFAngle");
        if (!brdf)
            HLRaise(UnexpectedErr, "Unable to retrieve multi angle information from internal database", kSource, 1340);
        TiXmlElement* angles = Add(p + "MultiAngle", choice, "Could not create XML element \"MultiAngle\"");
        for (int32_t i = 0; i < multi->GetCount(); ++i)
            AddTextElements(brdf, Add(p + "BRDFAngle", angles, "Could not create XML element \"BRDFAngle\""));
    } else if (geometry->Contains("UnknownGeometry")) {
        AddText(p + "UnknownGeometry", geometry->GetString("UnknownGeometry"), choice, nullptr);
    } else {
        HLRaise(UnexpectedErr, "Unable to retrieve geometry information from internal database", kSource, 1350);
    }
    if (const HLDataBase* device = measurement->FindSubDataBase("Device"))
        AddTextElements(device, Add(p + "Device", mspec, "Could not create XML element \"Device\""));
}

// ---- the document ----

void HLCxFWriter::BuildDocument()
{
    using namespace HLCxFWriterLocal;
    document_.AddDeclaration("1.0", "UTF-8", "");
    TiXmlElement* root = document_.CreateRootElement(HLString(kPrefix) + "CxF");
    if (!root)
        ElementFailure("cc:CxF");
    document_.SetAttribute("xmlns:xsi", kHLCxFSchemaInstanceURI, root);
    document_.SetAttribute("xmlns:cc", kHLCxFCoreURI, root);
    if (keywords_.FindSubDataBase(".CxF/SpotInk"))
        document_.SetAttribute("xmlns:sic", kHLCxFSpotInkURI, root);
    WriteFileInformation(root);
    TiXmlElement* resources = Add(HLString(kPrefix) + "Resources", root, nullptr);
    WriteObjects(resources);
    WriteColorSpecifications(resources);
    WriteCustomResources(root);
}

void HLCxFWriter::WriteObjects(TiXmlElement* resources)
{
    using namespace HLCxFWriterLocal;
    const HLString p(kPrefix);
    TiXmlElement* collection = Add(p + "ObjectCollection", resources, nullptr);
    const int32_t n = HLMaxSampleCount(data_);
    const HLDataBase* objects = keywords_.FindSubDataBase(".CxF/Objects");
    const HLDataBase* names = keywords_.FindSubDataBase("SAMPLE_NAME");
    const HLDataBase* ids = keywords_.FindSubDataBase("SAMPLE_ID");
    for (int32_t i = 0; i < n; ++i) {
        TiXmlElement* object = Add(p + "Object", collection, nullptr);
        const HLDataBase* sample = IndexedLevel(objects, i);
        const HLDataBase* attributes = sample ? sample->FindSubDataBase("Attributes") : nullptr;
        if (attributes) {
            for (int32_t a = 0; a < attributes->GetCount(); ++a) {
                HLString key = attributes->GetKeyAt(a);
                HLString value = attributes->GetValueAt(a);
                document_.SetAttribute(key, key == "Id" ? HLCxFMakeXMLName(value) : value, object);
            }
        } else {
            HLString name = IndexedValue(names, i), id = IndexedValue(ids, i);
            if (name.IsEmpty() && id.IsEmpty()) {
                name = Decimal(i + 1);
                id = "C" + name;
            } else {
                if (name.IsEmpty())
                    name = id;
                id = HLCxFMakeXMLName(id.IsEmpty() ? name : id);
            }
            document_.SetAttribute("ObjectType", "Standard", object);
            document_.SetAttribute("Name", name.Unquote(), object);
            document_.SetAttribute("Id", id, object);
        }
        AddText(p + "CreationDate", Now(), object, nullptr);
        for (int32_t j = 0; j < data_.GetCount(); ++j) {
            const HLMatrix& matrix = data_.GetAt(j);
            if (matrix.GetWidth() <= i)
                continue;
            WriteColorValues(object, matrix, i);
            if (matrix.GetColorType() == HLColorTypes::kDENS) {
                if (TiXmlElement* tags = document_.AddElement(p + "TagCollection", object)) {
                    TiXmlElement* tag = document_.AddElement(p + "Tag", tags);
                    if (tag) {
                        document_.SetAttribute("Name", "Density Status", tag);
                        document_.SetAttribute("Value", HLDensityStandardName(gDensityMode), tag);
                    }
                }
            }
        }
    }
}

HLString HLCxFWriter::ChannelListName(HLColorType type, int32_t channel) const
{
    HLString key = HLString().Format("ChannelInfo%d", static_cast<int>(channel));
    if (keywords_.Contains(key)) {
        HLArray<HLString> parts;
        keywords_.GetString(key).SplitAt(parts, ',');
        return parts.GetCount() > 0 ? parts.GetAt(0) : HLString();
    }
    return HLChannelName(type, channel, 2);
}

void HLCxFWriter::WriteColorValues(TiXmlElement* object, const HLMatrix& matrix, int32_t sample)
{
    using namespace HLCxFWriterLocal;
    if (!current_)
        BuildCurrentColorSpec();
    const HLString p = HLString(object->Value()).Find("cc:") == 0 ? kPrefix : "";
    HLVector values = matrix.GetCol(sample);
    const HLColorType t = matrix.GetColorType();
    if (HLIsMultiColorType(t) && keywords_.FindSubDataBase(".CxF/SpotInk"))
        return;
    const HLString local = HLCxFElementNameFromColorType(t, &keywords_);
    const HLString e = p + local;
    const HLString g = p + (HLIsCIEColorType(t) ? "ColorValues" : "DeviceColorValues");
    const HLString s = current_->GetString("Id");
    TiXmlElement* group = object->FirstChildElement(g.GetCString());
    if (!group)
        group = Add(g, object, nullptr);
    TiXmlElement* element;
    if (HLIsSpectralColorType(t)) {
        HLString text, v;
        for (int32_t k = 0; k < values.GetDim(); ++k)
            text += v.Format(k ? " %f" : "%f", values.Get(k));
        element = AddText(e, text, group, nullptr);
        document_.SetAttribute("StartWL", "380", element);
        HLString date = keywords_.GetString(HLString().Format(".CxF/Objects/%d/", static_cast<int>(sample)) + local + "/MeasureDate");
        document_.SetAttribute("MeasureDate", date.IsEmpty() ? Now() : date, element);
    } else {
        element = Add(e, group, nullptr);
        HLString v;
        const bool plusN = e.Find("ColorCMYKPlusN") >= 0;
        for (int32_t c = 0; c < values.GetDim(); ++c) {
            // Four decimals: one would lose up to 0.05 per value on every read and write.
            v.Format("%.4f", values.Get(c));
            if (HLIsMultiColorType(t) || e.Find("ColorCustom") >= 0 || e.Find("ColorRecipe") >= 0) {
                HLString name = ChannelListName(t, c);
                if (plusN && (name == "Cyan" || name == "Magenta" || name == "Yellow" || name == "Black")) {
                    AddText(p + name, v, element, nullptr);
                } else {
                    TiXmlElement* spot = Add(p + "SpotColor", element, "Could not create XML element \"SpotColor\"");
                    AddText(p + "Name", name, spot, nullptr);
                    AddText(p + "Percentage", v, spot, nullptr);
                }
            } else if (e.Find("CustomColorSpace") >= 0) {
                TiXmlElement* value = AddText("Value", v, element, "Could not create XML element \"Value\"");
                document_.SetAttribute("Label", ChannelListName(t, c), value);
            } else {
                AddText(p + PlainChannelName(t, c), v, element, nullptr);
            }
        }
    }
    document_.SetAttribute("ColorSpecification", s, element);
}

// ---- custom resources ----

void HLCxFWriter::WriteCustomResources(TiXmlElement* root)
{
    using namespace HLCxFWriterLocal;
    const bool reference = keywords_.Contains("REFERENCE_PROFILE");
    const HLDataBase* custom = keywords_.FindSubDataBase(".CxF/CustomResources");
    const bool spot = keywords_.FindSubDataBase(".CxF/SpotInk") != nullptr;
    if (!reference && !custom && !spot)
        return;
    TiXmlElement* resources = Add(HLString(kPrefix) + "CustomResources", root, "MemFullErr");
    if (spot)
        WriteSpotInks(resources);
    if (reference) {
        TiXmlElement* program = Add(ProgramElementName(), resources, nullptr);
        document_.SetAttribute("xmlns:hl", kHLCxFCustomURI, program);
        AddText("hl:ReferenceProfile", keywords_.GetString("REFERENCE_PROFILE"), program, nullptr);
    }
    if (custom)
        WriteCustomResourceNode(custom, resources);
}

void HLCxFWriter::WriteSpotInks(TiXmlElement* resources)
{
    using namespace HLCxFWriterLocal;
    const HLDataBase* inks = keywords_.FindSubDataBase(".CxF/SpotInk");
    const HLDataBase* ids = keywords_.FindSubDataBase("SAMPLE_ID");
    struct Measurement {
        HLString background, tint, ref;
    };
    int32_t n = 0;
    for (int32_t k = 0; k < inks->GetCount(); ++k) {
        const HLDataBase* ink = inks->GetSubDataBaseAt(k);
        if (!ink)
            continue;
        // The ink's samples are one run of chart samples from where the previous ink's ended.
        std::vector<Measurement> measurements;
        for (HLString z = IndexedValue(ids, n); !z.IsEmpty() && ink->FindSubDataBase(HLCxFKeyPart(z));
             z = IndexedValue(ids, n)) {
            const HLDataBase* entry = ink->FindSubDataBase(HLCxFKeyPart(z));
            HLString b = entry->GetString("Background");
            ++n;
            if (b == "Substrate" || b == "Process_Black")
                measurements.push_back({b, entry->GetString("TintLevel"), z});
        }
        if (measurements.empty())
            continue;
        TiXmlElement* characterisation = Add("sic:SpotInkCharacterisation", resources, "MemFullErr");
        TiXmlElement* sets[2] = {Add("sic:MeasurementSet", characterisation, "MemFullErr"),
                                 Add("sic:MeasurementSet", characterisation, "MemFullErr")};
        static const char* const kAttributes[][2] = {{"SpotInkName", "Attributes/Name"},
                                                     {"SubstrateName", "Attributes/SubstrateName"},
                                                     {"InventoryID", "Attributes/InventoryID"},
                                                     {"PrintProcess", "Attributes/PrintProcess"}};
        for (const auto& attribute : kAttributes) {
            HLString value = ink->GetString(attribute[1]);
            if (!value.IsEmpty())
                document_.SetAttribute(attribute[0], value, characterisation);
        }
        document_.SetAttribute("Background", "Substrate", sets[0]);
        document_.SetAttribute("Background", "Process_Black", sets[1]);
        for (const Measurement& m : measurements) {
            TiXmlElement* e = Add("sic:Measurement", sets[m.background == "Substrate" ? 0 : 1], "MemFullErr");
            document_.SetAttribute("TintLevel", m.tint, e);
            document_.SetAttribute("ObjectRef", m.ref, e);
        }
    }
}

void HLCxFWriter::WriteCustomResourceNode(const HLDataBase* level, TiXmlElement* parent)
{
    if (!parent || !level || level->GetString("__CrcTagName").Find("SpotInkCharacterisation") >= 0)
        return;
    for (int32_t i = 0; i < level->GetCount(); ++i) {
        HLString key = level->GetKeyAt(i);
        const HLDataBase* sub = level->GetSubDataBaseAt(i);
        // Only the reader's element entries name an element.
        if (key == "Attributes" || key == "__CrcTagName" || !sub || sub->GetString("__CrcTagName").IsEmpty())
            continue;
        HLString name = sub->GetString("__CrcTagName");
        HLString value = level->GetValueAt(i);
        TiXmlElement* e = value.IsEmpty() ? document_.AddElement(name, parent) : document_.AddTextElement(name, value, parent);
        if (!e) {
            HLString detail = "Could not allocate memory for tag " + name.Quote();
            HLRaise(MemFullErr, detail.GetCString(), kSource, 1500);
        }
        WriteCustomResourceNode(sub, e);
    }
    HLCxFSetAttributes(level->FindSubDataBase("Attributes"), parent);
}
