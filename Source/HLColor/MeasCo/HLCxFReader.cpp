// The CxF3 reader: loading and the root check, file information and colour specifications,
// colour values, objects, custom resources and spot-ink characterisations.
#include "HLColor/MeasCo/HLCxFReader.h"

#include <cstring>
#include <tinyxml.h>

#include "HLColor/HLColors.h"
#include "HLCore/HLError.h"
#include "HLIO/HLFile.h"
#include "HLTools/HLDebug.h"

namespace HLCxFReaderLocal {

constexpr const char* kSource = HLCxFReader::kSource;
// The engine's spectral bands: 380 nm to 730 nm in steps of 10 nm.
constexpr int32_t kBands = 36;
constexpr int32_t kFirstBand = 380;
constexpr int32_t kBandStep = 10;

constinit HLCxFProfileTextFunc gProfileText = nullptr;

std::string Key(const HLString& text)
{
    return std::string(text.GetCString(), static_cast<size_t>(text.GetLength()));
}

bool Contains(const HLString& text, const char* part)
{
    return text.Find(part) >= 0;
}

bool StartsWith(const HLString& text, const char* part)
{
    return text.Find(part) == 0;
}

HLString Name(const TiXmlNode* node)
{
    return HLString(node->Value());
}

HLString Attribute(const TiXmlElement* element, const char* name)
{
    return HLTinyXMLWriter::GetAttribute(element, name);
}

bool HasAttribute(const TiXmlElement* element, const char* name)
{
    return element && element->Attribute(name) != nullptr;
}

// The first child node of that name that is an element.
TiXmlElement* Child(TiXmlNode* parent, const HLString& name)
{
    return parent ? parent->FirstChildElement(name.GetCString()) : nullptr;
}

// The node's first child when it is an element: lists whose first child is anything else
// (a comment, text) are empty.
TiXmlElement* FirstChildIfElement(TiXmlNode* parent)
{
    TiXmlNode* first = parent ? parent->FirstChild() : nullptr;
    return first ? first->ToElement() : nullptr;
}

void CopyAttributes(const TiXmlElement* element, HLDictionary<HLString>& attributes)
{
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        attributes.GetOrAdd(HLString(a->Name())) = HLString(a->Value());
}

HLString FilterKeyword(const HLString& filter)
{
    if (filter == "Filter_None")
        return "no";
    if (filter == "Filter_UVExcluded")
        return "uv";
    if (filter == "Filter_UVD65")
        return "d65";
    if (filter == "Filter_Partial")
        return "partial";
    return "custom";
}

HLString SourceKeyword(const HLString& illumination)
{
    static const char* const kNames[][2] = {
        {"M0", "incandescent"}, {"M1", "daylight"}, {"M2", "uvexcluded"}, {"M3", "polarized"}};
    for (const auto& name : kNames)
        if (StartsWith(illumination, name[0]))
            return name[1];
    return illumination;
}

HLString JoinNonEmpty(std::initializer_list<HLString> parts)
{
    HLString out;
    for (const HLString& part : parts) {
        if (part.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += ", ";
        out += part;
    }
    return out;
}

// Limits an extrapolated band to the range of the values read.
double LimitBand(double x, double maximum)
{
    return x < 0 ? 0 : x > maximum ? maximum : x;
}

HLVector ReadSpectrum(const TiXmlElement* element, const HLString& text, HLColorType type)
{
    HLVector read;
    read.FromString(text);
    const int32_t m = read.GetDim();
    HLVector result(kBands, type);
    if (m == kBands) {
        for (int32_t k = 0; k < kBands; ++k)
            result[k] = read[k];
        return result;
    }
    // A missing start wavelength is read as the first band; values below it have no band.
    HLString startText = Attribute(element, "StartWL");
    int64_t start = startText.IsEmpty() ? kFirstBand : startText.ToLong();
    int32_t skip = 0;
    if (start < kFirstBand) {
        int64_t below = (kFirstBand - start + kBandStep - 1) / kBandStep;
        skip = below > m ? m : static_cast<int32_t>(below);
    }
    const int64_t firstWavelength = start + int64_t(kBandStep) * skip;
    if (skip >= m || firstWavelength > kFirstBand + kBandStep * (kBands - 1))
        return HLVector();
    const int32_t offset = static_cast<int32_t>((firstWavelength - kFirstBand) / kBandStep);
    double maximum = read[0];
    for (int32_t j = 1; j < m; ++j)
        maximum = read[j] > maximum ? read[j] : maximum;
    int32_t last = offset - 1;
    for (int32_t j = skip; j < m; ++j) {
        int32_t band = offset + (j - skip);
        if (band >= kBands)
            break;
        result[band] = read[j];
        last = band;
    }
    // Straight-line extrapolation from the two nearest bands; a neighbour that does not exist
    // is taken as the band itself, so a single value is held.
    for (int32_t k = offset; k >= 1; --k) {
        double next = k + 1 <= last ? result[k + 1] : result[k];
        result[k - 1] = LimitBand(2 * result[k] - next, maximum);
    }
    for (int32_t k = last; k < kBands - 1; ++k) {
        double previous = k >= 1 ? result[k - 1] : result[k];
        result[k + 1] = LimitBand(2 * result[k] - previous, maximum);
    }
    return result;
}

}  // namespace HLCxFReaderLocal

// ---- small containers ----

int32_t HLCxFOrderedMap::IndexOf(const HLString& key) const
{
    auto it = index_.find(HLCxFReaderLocal::Key(key));
    return it == index_.end() ? -1 : it->second;
}

HLString HLCxFOrderedMap::Get(const HLString& key) const
{
    int32_t i = IndexOf(key);
    return i < 0 ? HLString() : values_[static_cast<size_t>(i)];
}

HLString& HLCxFOrderedMap::GetOrAdd(const HLString& key)
{
    int32_t i = IndexOf(key);
    if (i < 0) {
        i = GetCount();
        keys_.push_back(key);
        values_.emplace_back();
        index_.emplace(HLCxFReaderLocal::Key(key), i);
    }
    return values_[static_cast<size_t>(i)];
}

void HLCxFOrderedMap::Clear()
{
    keys_.clear();
    values_.clear();
    index_.clear();
}

void HLCxFCensus::Add(HLColorType type, int32_t count)
{
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == type) {
            counts[i] += count;
            return;
        }
    types.push_back(type);
    counts.push_back(count);
}

int32_t HLCxFCensus::CountOf(HLColorType type) const
{
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == type)
            return counts[i];
    return 0;
}

// ---- names and attributes ----

HLColorType HLCxFColorTypeFromElementName(const HLString& name)
{
    using namespace HLColorTypes;
    using HLCxFReaderLocal::Contains;
    static const struct {
        const char* part;
        HLColorType type;
    } kNames[] = {{"Reflectance", kRefl},        {"Emissive", kEmis},
                  {"Transmittance", kTran},
                  {"ColorCIEXYZ", kXYZ},         {"ColorCIELab", kLab},
                  {"ColorCIELCh", kLCh},         {"ColorCIELuv", kLuv},
                  {"ColorRGB", kRGB},            {"ColorCMYKPlusN", kHLCxFOtherColorType},
                  {"ColorCustom", kHLCxFOtherColorType}, {"ColorRecipe", kHLCxFOtherColorType},
                  {"ColorCMYK", kCMYK}};
    for (const auto& entry : kNames)
        if (Contains(name, entry.part))
            return entry.type;
    return 0;
}

HLString HLCxFElementNameFromColorType(HLColorType type, const HLDataBase* keywords)
{
    using namespace HLColorTypes;
    static const struct {
        HLColorType type;
        const char* name;
    } kNames[] = {{kCMYK, "ColorCMYK"},
                  {kLCh, "ColorCIELCh"},
                  {kLab, "ColorCIELab"},
                  {kLuv, "ColorCIELuv"},
                  {kRGB, "ColorRGB"},
                  {kXYZ, "ColorCIEXYZ"},
                  {kEmis, "EmissiveSpectrum"},
                  {kRefl, "ReflectanceSpectrum"},
                  {kTran, "TransmittanceSpectrum"}};
    for (const auto& entry : kNames)
        if (entry.type == type)
            return entry.name;
    if (HLIsCIEColorType(type))
        return "CustomColorSpace";
    if (HLIsMultiColorType(type) && keywords) {
        static const char* const kProcess[] = {"Cyan", "Magenta", "Yellow", "Black"};
        bool process = true;
        for (int32_t k = 0; k < 4 && process; ++k)
            process = keywords->GetString(HLString().Format("ChannelInfo%d", static_cast<int>(k))) == kProcess[k];
        if (process)
            return "ColorCMYKPlusN";
    }
    return "ColorRecipe";
}

HLString HLCxFMakeXMLName(const HLString& name)
{
    static const char kReserved[] = ":;,+/\\&%$@!?\"'#*(){}[]<>=^`|";
    HLString out;
    const char* s = name.GetCString();
    const int32_t n = name.GetLength();
    for (int32_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        // The acute accent U+00B4 is the one two-byte character of the set.
        if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(s[i + 1]) == 0xB4) {
            out += '_';
            ++i;
        } else if (c != 0 && std::strchr(kReserved, c)) {
            out += '_';
        } else {
            out += static_cast<char>(c);
        }
    }
    if (!out.IsEmpty()) {
        char first = out.GetAt(0);
        if ((first >= '0' && first <= '9') || first == '.' || first == '-')
            out = HLString("C") + out;
    }
    return out;
}

void HLCxFSetAttributes(const HLDataBase* level, TiXmlElement* element)
{
    if (!level || !element)
        return;
    for (int32_t i = 0; i < level->GetCount(); ++i)
        element->SetAttribute(level->GetKeyAt(i).GetCString(), level->GetValueAt(i).GetCString());
}

HLString HLCxFKeyPart(const HLString& text)
{
    return text.ReplaceChar('/', '_');
}

void HLConnectCxFProfiles(HLCxFProfileTextFunc function)
{
    HLCxFReaderLocal::gProfileText = function;
}

// ---- the reader: construction and loading ----

HLCxFReader::HLCxFReader()
{
    data_.SetGrowthStep(10000);
}

HLCxFReader::HLCxFReader(const HLTinyXMLWriter& document, bool raise) : HLCxFReader()
{
    document_ = document;
    if (CheckRoot(raise))
        Parse();
}

HLCxFReader::HLCxFReader(const HLFileSpec& spec, bool raise) : HLCxFReader()
{
    LoadFromFile(spec, raise);
}

HLCxFReader::HLCxFReader(const HLCxFReader& other)
    : HLCxFBase(other),
      source_(other.source_),
      objects_(other.objects_),
      mirror_(other.mirror_),
      data_(other.data_),
      censusKeys_(other.censusKeys_),
      census_(other.census_),
      censusIndex_(other.censusIndex_),
      typeDictionary_(other.typeDictionary_),
      typeList_(other.typeList_),
      status_(other.status_)
{
    document_ = other.document_;
}

HLCxFReader::~HLCxFReader() = default;

void HLCxFReader::Reset()
{
    objects_.clear();
    mirror_.Clear();
    data_.RemoveAll();
    censusKeys_.clear();
    census_.clear();
    censusIndex_.clear();
    typeDictionary_.Clear();
    typeList_.clear();
    objectIds_.clear();
    objectIdsBuilt_ = false;
    document_.Clear();
}

const HLCxFObject& HLCxFReader::GetObject(int32_t index) const
{
    if (index < 0 || index >= GetObjectCount())
        HLRaise(IndexError, nullptr, kSource, 200);
    return objects_[static_cast<size_t>(index)];
}

void HLCxFReader::RunParse(bool raise)
{
    if (CheckRoot(raise))
        Parse();
}

void HLCxFReader::LoadFromText(const HLString& text, bool raise)
{
    Reset();
    source_ = HLFileSpec();
    const char* rest = document_.Parse(text);
    if (!rest || !document_.GetDocumentRoot())
        ParseWithoutDocType(text);
    RunParse(raise);
}

void HLCxFReader::LoadFromXML(const HLTinyXMLWriter& document, bool raise)
{
    Reset();
    source_ = HLFileSpec();
    document_ = document;
    RunParse(raise);
}

void HLCxFReader::LoadFromFile(const HLFileSpec& spec, bool raise)
{
    using namespace HLCxFReaderLocal;
    Reset();
    source_ = spec;
    if (spec.GetFileType() == 2) {
        if (!gProfileText)
            HLRaise(UndefProc, "the profile code is not connected to the CxF3 reader", kSource, 300);
        HLString text = gProfileText(spec);
        if (text.IsEmpty()) {
            status_ = kHLCxFNoRootInFile;
            return;
        }
        try {
            LoadFromText(text, true);
        } catch (const HLError&) {
            Reset();
            status_ = kHLCxFNoRootInFile;
        }
        source_ = spec;
        return;
    }
    HLFile file(spec, 1);
    HLString text = file.ReadString();
    file.Close();
    const char* rest = document_.Parse(text);
    if (!rest || !document_.GetDocumentRoot())
        ParseWithoutDocType(text);
    RunParse(raise);
}

void HLCxFReader::SaveDocument(const HLString& path)
{
    if (!path.IsEmpty())
        document_.SaveFile(HLFileSpec(path));
}

int32_t HLCxFReader::Parse()
{
    ReadFileInformation();
    ReadColorSpecifications();
    ReadObjects();
    ReadCustomResources();
    return PruneColorSpecTypes();
}

bool HLCxFReader::CheckRoot(bool raise)
{
    const bool fromData = source_.GetPath().IsEmpty();
    TiXmlElement* root = document_.GetDocumentRoot();
    if (!root) {
        status_ = fromData ? kHLCxFNoRootInData : kHLCxFNoRootInFile;
    } else {
        HLString name = HLCxFReaderLocal::Name(root);
        const char* version = root->Attribute("Version");
        if (HLCxFReaderLocal::StartsWith(name, "CxF:CxF") || (version && version[0] != '3'))
            status_ = fromData ? kHLCxFFormerVersionInData : kHLCxFFormerVersionInFile;
        else if (name != "cc:CxF" && name != "CxF")
            status_ = kHLCxFWrongRoot;
        else
            status_ = kHLCxFNoError;
    }
    if (status_ == kHLCxFNoError)
        return true;
    if (raise)
        HLRaise(FormatErr, GetErrorText().GetCString(), kSource, 400);
    return false;
}

void HLCxFReader::ParseWithoutDocType(const HLString& text)
{
    HLString t = text;
    for (;;) {
        int32_t begin = t.Find("<!DOCTYPE");
        int32_t end = t.Find("]>");
        bool last = begin < 0 || end < 0;
        if (!last) {
            // A "]>" in front of the block cannot end it; the text is taken as it stands then.
            if (end < begin)
                last = true;
            else
                t = t.Left(begin) + t.Mid(end + 2);
        }
        const char* rest = document_.Parse(t);
        bool parsed = rest && document_.GetDocumentRoot();
        if (parsed || last) {
            // A document that broke half way holds nodes of the broken text: none is read.
            if (!parsed)
                document_.Clear();
            return;
        }
    }
}

HLString HLCxFReader::GetErrorText(int32_t code)
{
    switch (code) {
    case 0: return "CxF: No error occurred";
    case 1: return "CxF: The data provided is not in a valid CxF3 format!";
    case 2: return "CxF: The file loaded is not a valid CxF3 file!";
    case 3: return "CxF: The data provided is in a former version of the CxF format. Only CxF version >= 3 supported!";
    case 4: return "CxF: The file loaded is in a former version of the CxF format. Only CxF version >= 3 supported";
    case 5: return "CxF: The file loaded is not a valid CxF file";
    default: return HLString();
    }
}

HLString HLCxFReader::GetErrorText() const
{
    return GetErrorText(status_);
}

HLString HLCxFReader::ElementText(const TiXmlElement* element) const
{
    if (!element)
        return HLString();
    for (const TiXmlNode* c = element->FirstChild(); c; c = c->NextSibling())
        if (c->ToText())
            return HLString(c->Value());
    return HLString();
}

// ---- file information and colour specifications ----

HLString HLCxFReader::Prefix()
{
    TiXmlElement* root = document_.GetDocumentRoot();
    return root && HLCxFReaderLocal::StartsWith(HLCxFReaderLocal::Name(root), "cc:") ? "cc:" : "";
}

void HLCxFReader::ReadFileInformation()
{
    using namespace HLCxFReaderLocal;
    TiXmlElement* info = Child(document_.GetDocumentRoot(), Prefix() + "FileInformation");
    for (TiXmlElement* e = info ? info->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
        HLString name = Name(e);
        HLString text = ElementText(e);
        if (Contains(name, "Description"))
            mirror_.SetString("FILE_DESCRIPTOR", text);
        else if (Contains(name, "CreationDate"))
            mirror_.SetString("CREATED", text);
        else if (Contains(name, "Creator"))
            mirror_.SetString("ORIGINATOR", text);
        else if (Contains(name, "Tag"))
            mirror_.SetString(".CxF/FileInformation/Tags/" + HLCxFKeyPart(Attribute(e, "Name")), Attribute(e, "Value"));
        else
            mirror_.SetString(".CxF/FileInformation/" + name, text);
    }
}

void HLCxFReader::ReadColorSpecifications()
{
    using namespace HLCxFReaderLocal;
    TiXmlElement* root = document_.GetDocumentRoot();
    TiXmlElement* firstChild = root ? root->FirstChildElement() : nullptr;
    HLString prefix = firstChild && StartsWith(Name(firstChild), "cc:") ? "cc:" : "";
    TiXmlElement* collection = Child(Child(root, prefix + "Resources"), prefix + "ColorSpecificationCollection");
    int32_t customCounter = 1;
    int32_t index = 0;
    for (TiXmlElement* e = FirstChildIfElement(collection); e; e = e->NextSiblingElement(), ++index)
        ReadColorSpecification(e, index, customCounter, prefix);
}

void HLCxFReader::ReadColorSpecification(TiXmlElement* element, int32_t index, int32_t& customCounter,
                                         const HLString& prefix)
{
    using namespace HLCxFReaderLocal;
    HLString p = HLString().Format(".CxF/ColorSpec/%d/", static_cast<int>(index));
    HLString id = Attribute(element, "Id");
    mirror_.SetString(p + "Id", id);
    HLString name, spec, model;
    HLString illuminant = "D50";

    if (TiXmlElement* tristimulus = Child(element, prefix + "TristimulusSpec")) {
        HLString weighting;
        if (TiXmlElement* e = Child(tristimulus, prefix + "Illuminant")) {
            illuminant = ElementText(e);
            weighting = "ILLUMINANT, " + illuminant;
            mirror_.SetString(p + "TristimulusSpec/Illuminant", illuminant);
        }
        if (TiXmlElement* e = Child(tristimulus, prefix + "Observer")) {
            HLString observer = ElementText(e);
            HLString part = "OBSERVER, " + observer;
            weighting = weighting.IsEmpty() ? part : weighting + "; " + part;
            mirror_.SetString(p + "TristimulusSpec/Observer", observer);
        }
        if (TiXmlElement* e = Child(tristimulus, prefix + "Method"))
            mirror_.SetString(p + "TristimulusSpec/Method", ElementText(e));
        if (!weighting.IsEmpty())
            mirror_.SetString("WEIGHTING_FUNCTION", weighting);
    }

    if (TiXmlElement* measurement = Child(element, prefix + "MeasurementSpec")) {
        HLString q = p + "MeasurementSpec/";
        if (TiXmlElement* e = Child(measurement, prefix + "MeasurementType"))
            mirror_.SetString(q + "MeasurementType", ElementText(e));
        TiXmlElement* choice = Child(measurement, prefix + "GeometryChoice");
        if (TiXmlElement* g = choice ? choice->FirstChildElement() : nullptr) {
            HLString gname = Name(g);
            if (gname == prefix + "SingleAngle") {
                HLString s = q + "GeometryChoice/SingleAngle/";
                if (TiXmlElement* e = Child(g, prefix + "SingleAngleConfiguration"))
                    mirror_.SetString(s + "SingleAngleConfiguration", ElementText(e));
                TiXmlElement* illumination = Child(g, prefix + "IlluminationAngle");
                TiXmlElement* angle = Child(g, prefix + "MeasurementAngle");
                if (illumination && angle) {
                    HLString a = ElementText(illumination), b = ElementText(angle);
                    mirror_.SetString(s + "IlluminationAngle", a);
                    mirror_.SetString(s + "MeasurementAngle", b);
                    mirror_.SetString("MEASUREMENT_GEOMETRY", HLString().Format("%.1f/%.1f", a.ToDouble(), b.ToDouble()));
                }
            } else if (gname == prefix + "UnknownGeometry") {
                HLString text = ElementText(g);
                mirror_.SetString(q + "GeometryChoice/UnknownGeometry", text);
                if (text == "Target")
                    name = "Target";
            } else if (gname == prefix + "SphereType") {
                mirror_.SetString(q + "GeometryChoice/SphereType", ElementText(g));
            }
        }
        if (TiXmlElement* device = Child(measurement, prefix + "Device")) {
            static const char* const kDeviceNames[] = {"Manufacturer",  "Model",              "SerialNumber",
                                                       "DeviceFilter", "DeviceIllumination", "DevicePolarization"};
            HLString manufacturer, serial, filter, illumination, polarization;
            for (TiXmlElement* e = device->FirstChildElement(); e; e = e->NextSiblingElement()) {
                HLString ename = Name(e);
                for (const char* known : kDeviceNames) {
                    if (ename != prefix + known)
                        continue;
                    HLString text = ElementText(e);
                    mirror_.SetString(q + "Device/" + known, text);
                    HLString k(known);
                    if (k == "Manufacturer") {
                        manufacturer = text;
                    } else if (k == "Model") {
                        model = text;
                    } else if (k == "SerialNumber") {
                        serial = text;
                    } else if (k == "DeviceFilter") {
                        filter = text;
                        mirror_.SetString("FILTER", FilterKeyword(text));
                    } else if (k == "DeviceIllumination") {
                        illumination = text;
                        mirror_.SetString("MEASUREMENT_SOURCE", SourceKeyword(text));
                    } else {
                        polarization = text;
                        mirror_.SetString("POLARIZATION", text.CompareNoCase("true") == 0 ? "yes" : "none");
                    }
                }
            }
            if (polarization.ToBool() || Contains(illumination, "M3")) {
                name = "M3";
                spec = "Polarized";
            } else if (Contains(illumination, "M2") || filter == "Filter_UVExcluded") {
                name = "M2";
                spec = "UV excluded";
            } else if (Contains(illumination, "M1") || filter == "Filter_UVD65") {
                name = "M1";
                spec = "Daylight";
            } else if (Contains(illumination, "M0") ||
                       (illumination.IsEmpty() &&
                        (filter.IsEmpty() || filter == "Filter_None" || filter == "Filter_Custom"))) {
                name = "M0";
                spec = "Incandescent";
            } else {
                name.Format("Custom %d", static_cast<int>(customCounter++));
            }
            HLString instrument = JoinNonEmpty({manufacturer, model, serial});
            if (!instrument.IsEmpty())
                mirror_.SetString("INSTRUMENTATION", instrument);
        }
    }
    // A specification whose condition is named after its Id ("M1", as the writer names them) is
    // still that condition; only a name taken from the Id stands alone.
    const bool named = !name.IsEmpty();
    if (!named)
        name = id;

    HLDataBase level;
    level.SetString("Name", name);
    if (name != "Target" && named) {
        if (!illuminant.IsEmpty())
            level.SetString("Illu", illuminant);
        if (!spec.IsEmpty())
            level.SetString("Spec", spec);
        if (!model.IsEmpty())
            level.SetString("Model", model);
    }
    HLString type = level.ToText();
    typeDictionary_.Set(id, type);
    mirror_.SetString(p + "Type", type);
    bool known = false;
    for (const HLString& t : typeList_)
        known = known || t == type;
    if (!known)
        typeList_.push_back(type);
}

void HLCxFReader::SetChartKeywordsOf(const HLDataBase* spec)
{
    using namespace HLCxFReaderLocal;
    if (!spec)
        return;
    // A keyword the specification does not give must not stay from another one.
    auto set = [&](const char* keyword, const HLString& value) {
        if (value.IsEmpty())
            mirror_.Remove(keyword);
        else
            mirror_.SetString(keyword, value);
    };
    HLString weighting;
    if (spec->Contains("TristimulusSpec/Illuminant"))
        weighting = "ILLUMINANT, " + spec->GetString("TristimulusSpec/Illuminant");
    if (spec->Contains("TristimulusSpec/Observer")) {
        HLString part = "OBSERVER, " + spec->GetString("TristimulusSpec/Observer");
        weighting = weighting.IsEmpty() ? part : weighting + "; " + part;
    }
    set("WEIGHTING_FUNCTION", weighting);
    const HLString angles = "MeasurementSpec/GeometryChoice/SingleAngle/";
    HLString geometry;
    if (spec->Contains(angles + "IlluminationAngle") && spec->Contains(angles + "MeasurementAngle"))
        geometry.Format("%.1f/%.1f", spec->GetString(angles + "IlluminationAngle").ToDouble(),
                        spec->GetString(angles + "MeasurementAngle").ToDouble());
    set("MEASUREMENT_GEOMETRY", geometry);
    const HLString device = "MeasurementSpec/Device/";
    set("FILTER", spec->Contains(device + "DeviceFilter") ? FilterKeyword(spec->GetString(device + "DeviceFilter")) : HLString());
    set("MEASUREMENT_SOURCE", spec->Contains(device + "DeviceIllumination")
                                  ? SourceKeyword(spec->GetString(device + "DeviceIllumination"))
                                  : HLString());
    HLString polarization;
    if (spec->Contains(device + "DevicePolarization"))
        polarization = spec->GetString(device + "DevicePolarization").CompareNoCase("true") == 0 ? "yes" : "none";
    set("POLARIZATION", polarization);
    set("INSTRUMENTATION", JoinNonEmpty({spec->GetString(device + "Manufacturer"), spec->GetString(device + "Model"),
                                         spec->GetString(device + "SerialNumber")}));
}

HLString HLCxFReader::GetColorSpecType(int32_t index) const
{
    if (objects_.empty())
        return HLString();
    if (index < 0 || index >= GetColorSpecTypeCount())
        HLRaise(IndexError, nullptr, kSource, 500);
    return typeList_[static_cast<size_t>(index)];
}

HLString HLCxFReader::GetColorSpecTypesText() const
{
    if (objects_.empty())
        return HLString();
    HLObjectPtr<HLDataBase> list(new HLDataBase(), true);
    for (size_t i = 0; i < typeList_.size(); ++i)
        list->SetString(HLString().Format("%d", static_cast<int>(i)), typeList_[i]);
    HLString name = source_.GetFileName();
    if (name.IsEmpty())
        name = "0";
    HLDataBase out;
    out.SetString(name, HLString());
    out.SetSubDataBase(name, list.Get(), false);
    return out.ToText();
}

const HLCxFCensus* HLCxFReader::FindCensus(const HLString& type) const
{
    auto it = censusIndex_.find(HLCxFReaderLocal::Key(type));
    return it == censusIndex_.end() ? nullptr : &census_[static_cast<size_t>(it->second)];
}

HLCxFCensus& HLCxFReader::CensusOf(const HLString& type)
{
    auto it = censusIndex_.find(HLCxFReaderLocal::Key(type));
    if (it != censusIndex_.end())
        return census_[static_cast<size_t>(it->second)];
    censusIndex_.emplace(HLCxFReaderLocal::Key(type), static_cast<int32_t>(census_.size()));
    censusKeys_.push_back(type);
    census_.emplace_back();
    return census_.back();
}

// ---- colour values ----

HLVector HLCxFReader::ReadColorValue(TiXmlElement* element, HLColorType& type)
{
    using namespace HLCxFReaderLocal;
    if (type == 0 || !element)
        return HLVector();
    if (HLIsSpectralColorType(type))
        return ReadSpectrum(element, ElementText(element), type);
    TiXmlNode* first = element->FirstChild();
    if (!first || !first->ToElement())
        return HLVector();
    if (type == kHLCxFOtherColorType) {
        int32_t n = 0;
        for (TiXmlElement* c = first->ToElement(); c; c = c->NextSiblingElement())
            ++n;
        HLColorType resolved = HLColorTypeFromName(HLString().Format("%dCLR", static_cast<int>(n)));
        // Sixteen channels and more have no colour type of their own.
        if (resolved == 0 || HLColorTypeChannels(resolved) != n)
            return HLVector();
        type = resolved;
        HLVector result(n, resolved);
        HLString prefix = StartsWith(Name(first), "cc:") ? "cc:" : "";
        int32_t k = 0;
        for (TiXmlElement* c = first->ToElement(); c; c = c->NextSiblingElement(), ++k) {
            HLString local = Name(c);
            if (StartsWith(local, "cc:"))
                local = local.Mid(3);
            HLString key = HLString().Format("ChannelInfo%d", static_cast<int>(k));
            if (local == "Cyan" || local == "Magenta" || local == "Yellow" || local == "Black") {
                mirror_.SetString(key, local);
                result[k] = ElementText(c).ToDouble();
            } else if (TiXmlElement* name = Child(c, prefix + "Name")) {
                mirror_.SetString(key, ElementText(name));
                if (TiXmlElement* percentage = Child(c, prefix + "Percentage"))
                    result[k] = ElementText(percentage).ToDouble();
            }
        }
        return result;
    }
    const int32_t n = HLColorTypeChannels(type);
    HLVector result(n, type);
    int32_t i = 0;
    for (TiXmlNode* c = first; c && i < n; c = c->NextSibling(), ++i)
        if (c->ToElement())
            result[i] = ElementText(c->ToElement()).ToDouble();
    return result;
}

// ---- objects ----

void HLCxFReader::ReadObjects()
{
    using namespace HLCxFReaderLocal;
    HLString prefix = Prefix();
    TiXmlElement* collection = Child(Child(document_.GetDocumentRoot(), prefix + "Resources"), prefix + "ObjectCollection");
    TiXmlElement* first = FirstChildIfElement(collection);
    size_t count = 0;
    for (TiXmlElement* e = first; e; e = e->NextSiblingElement())
        ++count;
    objects_.resize(count);
    size_t i = 0;
    for (TiXmlElement* e = first; e; e = e->NextSiblingElement(), ++i)
        ReadObject(e, objects_[i]);
}

void HLCxFReader::ReadObject(TiXmlElement* element, HLCxFObject& object)
{
    using namespace HLCxFReaderLocal;
    CopyAttributes(element, object.attributes);
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        HLString name = Name(child);
        if (Contains(name, "CreationDate")) {
            object.creationDate = ElementText(child);
        } else if (Contains(name, "ColorValues")) {
            for (TiXmlElement* w = child->FirstChildElement(); w; w = w->NextSiblingElement())
                ReadColorElement(w, object);
        }
    }
}

void HLCxFReader::ReadColorElement(TiXmlElement* element, HLCxFObject& object)
{
    using namespace HLCxFReaderLocal;
    HLString name = Name(element);
    HLColorType type = HLCxFColorTypeFromElementName(name);
    if (type == 0)
        return;
    HLString specification = Attribute(element, "ColorSpecification");
    HLString condition = typeDictionary_.GetOrAdd(specification);
    HLVector values = ReadColorValue(element, type);
    // Elements without usable values (an empty spectrum, too many channels) are skipped.
    if (values.GetDim() == 0)
        return;
    if (HLIsSpectralColorType(type))
        condition = ApplyIlluminantRule(specification, condition);
    CensusOf(condition).Add(type, 1);
    HLCxFColorValue record;
    record.values = values;
    CopyAttributes(element, record.attributes);
    record.elementName = name;
    record.type = condition;
    if (HLIsDeviceColorType(type))
        object.deviceValues.Add(record);
    else
        object.values.Add(record);
}

HLString HLCxFReader::ApplyIlluminantRule(const HLString& specification, const HLString& type)
{
    int32_t k = -1;
    for (size_t i = 0; i < typeList_.size(); ++i)
        if (typeList_[i] == type) {
            k = static_cast<int32_t>(i);
            break;
        }
    HLDataBase level;
    level.FromText(type);
    if (!level.Contains("Illu"))
        return type;
    HLCxFCensus kept = CensusOf(type);
    level.Remove("Illu");
    HLString merged = level.ToText();
    bool known = false;
    for (const HLString& t : typeList_)
        known = known || t == merged;
    if (!known) {
        if (k >= 0)
            typeList_[static_cast<size_t>(k)] = merged;
        else
            typeList_.push_back(merged);
    } else if (k >= 0) {
        typeList_.erase(typeList_.begin() + k);
    }
    typeDictionary_.Set(specification, merged);
    HLCxFCensus& target = CensusOf(merged);
    for (size_t i = 0; i < kept.types.size(); ++i)
        target.Add(kept.types[i], kept.counts[i]);
    return merged;
}

int32_t HLCxFReader::PruneColorSpecTypes()
{
    std::unordered_map<std::string, int32_t> used;
    for (const HLCxFObject& object : objects_) {
        for (const auto* list : {&object.values, &object.deviceValues})
            for (int32_t i = 0; i < list->GetCount(); ++i)
                ++used[HLCxFReaderLocal::Key(list->GetAt(i).type)];
    }
    std::vector<HLString> kept;
    for (const HLString& type : typeList_)
        if (used.count(HLCxFReaderLocal::Key(type)))
            kept.push_back(type);
    typeList_.swap(kept);
    return GetColorSpecTypeCount();
}

// ---- custom resources ----

void HLCxFReader::ReadCustomResources()
{
    using namespace HLCxFReaderLocal;
    HLDataBase* cxf = mirror_.GetSubDataBase(".CxF", true);
    if (!cxf)
        HLRaise(UnexpectedErr, "Could not create CxF information database", kSource, 700);
    HLString prefix = Prefix();
    TiXmlElement* resources = Child(document_.GetDocumentRoot(), prefix + "CustomResources");
    bool mirrored = false;
    int32_t position = 0;
    for (TiXmlElement* e = FirstChildIfElement(resources); e; e = e->NextSiblingElement(), ++position) {
        if (Contains(Name(e), "SpotInkCharacterisation")) {
            ReadSpotInk(e);
        } else if (!mirrored) {
            // The generic mirror covers this element and all its following siblings at once.
            mirrored = true;
            HLDataBase* level = cxf->GetSubDataBase("CustomResources", true);
            if (!level)
                HLRaise(MemFullErr, "Unable to allocate memory for CxF custom resources database", kSource, 710);
            MirrorCustomResources(e, level, position);
        }
    }
}

void HLCxFReader::ReadSpotInk(TiXmlElement* element)
{
    using namespace HLCxFReaderLocal;
    HLString ink = HasAttribute(element, "SpotInkName") ? HLCxFKeyPart(Attribute(element, "SpotInkName")) : "Unnamed";
    if (ink.IsEmpty())
        ink = "Unnamed";
    HLString b = ".CxF/SpotInk/" + ink + "/";
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        HLString attribute(a->Name());
        HLString key = attribute == "SpotInkName" ? HLString("Name") : attribute;
        mirror_.SetString(b + "Attributes/" + HLCxFKeyPart(key), HLString(a->Value()));
    }
    for (TiXmlElement* set = element->FirstChildElement(); set; set = set->NextSiblingElement()) {
        HLString background = Attribute(set, "Background");
        for (TiXmlElement* m = set->FirstChildElement(); m; m = m->NextSiblingElement()) {
            HLString ref = Attribute(m, "ObjectRef");
            HLString spectrum = HasAttribute(m, "ReflectanceSpectrumNameRef") ? Attribute(m, "ReflectanceSpectrumNameRef")
                                                                             : Attribute(m, "ReflectanceSpectrumName");
            HLString key = b + HLCxFKeyPart(ref);
            CheckSpotInkReference(ref, spectrum);
            if (!spectrum.IsEmpty()) {
                key += " (" + HLCxFKeyPart(spectrum) + ")";
                mirror_.SetString(key + "/Attributes/RSNameRef", spectrum);
            }
            mirror_.SetString(key + "/Attributes/ObjectRef", ref);
            mirror_.SetString(key + "/TintLevel", Attribute(m, "TintLevel"));
            mirror_.SetString(key + "/Background", background);
        }
    }
}

void HLCxFReader::MirrorCustomResources(TiXmlElement* element, HLDataBase* level, int32_t position)
{
    using namespace HLCxFReaderLocal;
    if (!element || !level || Contains(Name(element), "SpotInkCharacterisation"))
        return;
    int32_t i = position;
    for (TiXmlElement* e = element; e; e = e->NextSiblingElement(), ++i) {
        HLString name = Name(e);
        if (Contains(name, "SpotInkCharacterisation"))
            continue;
        HLString index = HLString().Format("%d", static_cast<int>(i));
        level->SetString(index + "/__CrcTagName", name);
        for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
            level->SetString(index + "/Attributes/" + HLString(a->Name()), HLString(a->Value()));
        if (TiXmlElement* child = e->FirstChildElement())
            MirrorCustomResources(child, level->GetSubDataBase(index, true));
        HLString text = ElementText(e);
        if (!text.IsEmpty())
            level->SetString(index, text);
    }
}

int32_t HLCxFReader::FindObjectById(const HLString& id)
{
    if (!objectIdsBuilt_) {
        objectIdsBuilt_ = true;
        for (size_t i = 0; i < objects_.size(); ++i) {
            const HLDictionary<HLString>& attributes = objects_[i].attributes;
            if (attributes.Contains("Id"))
                objectIds_.emplace(HLCxFReaderLocal::Key(attributes.Get("Id")), static_cast<int32_t>(i));
        }
    }
    auto it = objectIds_.find(HLCxFReaderLocal::Key(id));
    return it == objectIds_.end() ? -1 : it->second;
}

void HLCxFReader::CheckSpotInkReference(const HLString& objectRef, const HLString& spectrumName)
{
    using namespace HLColorTypes;
    int32_t index = FindObjectById(objectRef);
    if (index < 0) {
        HLDebugPrintf(0, "CxFReader: Could not find the object \"%s\" that has been referenced in the spot ink "
                         "characterisation, this might result in undefined behaviour",
                      objectRef.GetCString());
        return;
    }
    const HLCxFObject& object = objects_[static_cast<size_t>(index)];
    if (spectrumName.IsEmpty()) {
        int32_t spectra = HLCxFCountSpectra(object.values);
        if (spectra > 1)
            HLDebugPrintf(0, "CxFReader: There is more than one remission data value in object\"%s\"; maybe we'll "
                             "encounter a named reference later.",
                          objectRef.GetCString());
        else if (spectra == 0)
            HLDebugPrintf(0, "CxFReader: There is no remission data in object \"%s\"; this might be spotty, since the "
                             "measurement data for the spot ink characterisation should per standard definition be "
                             "remission data",
                          objectRef.GetCString());
        return;
    }
    for (int32_t i = 0; i < object.values.GetCount(); ++i) {
        const HLCxFColorValue& value = object.values.GetAt(i);
        if (value.values.GetColorType() == kRefl && value.attributes.Contains("Name") &&
            value.attributes.Get("Name") == spectrumName)
            return;
    }
    HLDebugPrintf(0, "CxFReader: Could not find the remission data name \"%s\" for object \"%s\" that has been "
                     "referenced in the spot ink characterisation, this might result in undefined behaviour",
                  spectrumName.GetCString(), objectRef.GetCString());
}

int32_t HLCxFCountSpectra(const HLArray<HLCxFColorValue>& values)
{
    int32_t n = 0;
    for (int32_t i = 0; i < values.GetCount(); ++i)
        if (values.GetAt(i).values.GetColorType() == HLColorTypes::kRefl)
            ++n;
    return n;
}
