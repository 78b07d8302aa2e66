#include "HLColor/ICC/HLICCEmbeddedData.h"

#include <algorithm>
#include <cstring>

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLColor/MeasCo/HLCxFReader.h"
#include "HLColor/HLOutputConditions.h"
#include "HLColor/ICC/HLICCTextTags.h"
#include "HLCore/HLError.h"
#include "HLIO/HLBuffer.h"
#include "HLIO/HLFilter.h"
#include "HLTools/HLModuleMgr.h"

namespace HLICCEmbeddedDataLocal {

HLMatrix EmbeddedRead(const HLString& text, HLColorType type, HLDataBase* keywords, bool exact)
{
    HLMatrix m;
    IT8Format2MatrixReader reader(&m, type, keywords, exact);
    reader.ParseText(text);
    return m;
}

// The tag's whole data as 8-bit text; the terminating zeros of a text tag are left out.
HLString EmbeddedTagText(HLICCTag* tag)
{
    uint32_t length = 0;
    const uint8_t* data = tag->GetData(&length, kHLICCHostOrder);
    if (!data)
        return HLString();
    while (length > 0 && data[length - 1] == 0)
        --length;
    return HLString(reinterpret_cast<const char*>(data), static_cast<int32_t>(length));
}

// The bound of an embedded document's decoded text: deflate packs at most about 1032 bytes
// into one, so a ratio below that lets the bound fire on inflated input, and the byte cap lies
// far above any real characterisation document.
constexpr int64_t kEmbeddedCxFRatio = 1000;
constexpr int64_t kEmbeddedCxFMaximumBytes = int64_t(64) << 20;
constexpr int64_t kEmbeddedCxFMinimumBytes = int64_t(1) << 20;

int64_t EmbeddedCxFTextBound(int64_t compressed)
{
    const int64_t byRatio = compressed > kEmbeddedCxFMaximumBytes / kEmbeddedCxFRatio ? kEmbeddedCxFMaximumBytes
                                                                                       : compressed * kEmbeddedCxFRatio;
    return std::max(kEmbeddedCxFMinimumBytes, byRatio);
}

// Inflates the whole stream through the filter, appending to text when given; the number of
// decoded bytes. Past bound: FormatErr, before the bytes past it are kept.
int64_t InflatedText(HLFilter* filter, HLStream* input, int64_t bound, HLString* text)
{
    filter->SetStream(input);
    int64_t total = 0;
    try {
        char chunk[16384];
        for (;;) {
            uint32_t got = 0;
            filter->Read(chunk, sizeof chunk, &got);
            total += got;
            if (total > bound)
                HLRaise(FormatErr, "FlateDecode: output limit exceeded", HLICCProfileBasic::kSource, 2655);
            if (got > 0 && text)
                text->AppendBytes(chunk, static_cast<int32_t>(got));
            if (got < sizeof chunk)
                break;
        }
    } catch (const HLError&) {
        filter->ReleaseStream();
        throw;
    }
    filter->ReleaseStream();
    return total;
}

// Releases a module instance through its manager, whatever the copy raises.
class ModuleInstance
{
public:
    explicit ModuleInstance(const char* name) : name_(name), instance_(HLGetModuleMgr()->CreateModule(name_)) {}
    ~ModuleInstance() { HLGetModuleMgr()->ReleaseModule(name_, instance_); }
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;
    void* Get() const { return instance_; }

private:
    HLString name_;
    void* instance_;
};

// The text of the embedded document; empty when the profile has none or when the inflater that
// a compressed one needs is not installed.
HLString EmbeddedCxFTextIfReadable(HLICCProfileBasic* profile)
{
    try {
        return HLGetEmbeddedCxFText(profile);
    } catch (const HLError& e) {
        if (e.GetCode() == CreateObjectErr)
            return HLString();
        throw;
    }
}

// Step 7: the matrices of the first colour specification of the embedded CxF3 document. A
// document that does not read is an error of the profile; one without objects gives nothing.
HLMatrix EmbeddedCxFData(HLICCProfileBasic* profile, bool measured, HLDataBase* keywords)
{
    HLMatrix result;
    HLString text = EmbeddedCxFTextIfReadable(profile);
    if (text.IsEmpty())
        return result;
    HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
    reader->LoadFromText(text, true);
    text = HLString();
    if (reader->GetColorSpecTypeCount() == 0)
        return result;
    reader->SelectColorSpecTypeAt(0);
    HLArray<HLMatrix> matrices = reader->GetData();
    if (measured) {
        for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
            if (HLIsCIEColorType(matrices.GetAt(i).GetColorType()))
                result = matrices.GetAt(i);
    }
    // The device side takes device values only: measurements are no device data of a profile.
    HLArray<HLColorType> wantedTypes;
    wantedTypes.Add(measured ? profile->GetPCS() : profile->GetColorSpace());
    if (measured)
        wantedTypes.Add(profile->GetColorSpace());
    for (int32_t w = 0; w < wantedTypes.GetCount(); ++w) {
        const HLColorType wanted = wantedTypes.GetAt(w);
        auto usable = [&](HLColorType type) { return measured || HLIsDeviceColorType(type); };
        for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
            if (matrices.GetAt(i).GetColorType() == wanted && usable(wanted))
                result = matrices.GetAt(i);
        for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
            if (HLCompatibleColorTypes(matrices.GetAt(i).GetColorType(), wanted) &&
                usable(matrices.GetAt(i).GetColorType()))
                result = matrices.GetAt(i);
    }
    if (result.GetWidth() > 0 && keywords)
        keywords->Merge(&reader->GetDataBase(), false, false);
    return result;
}

// The names that published characterisation data sets use besides the FOGRA series, in the
// order they are searched.
constexpr const char* kRegisteredCharacterizations[] = {
    "CGATS21-2-CRPC7", "JCS2011",         "CGATS TR 006",    "JC200103",     "EUROSB104",
    "CGATS21-2-CRPC6", "CGATS21-2-CRPC5", "CGATS TR 001",    "CGATS TR 003", "CGATS TR 005",
    "JCW2003",         "EUROSB204",       "CGATS21-2-CRPC3", "JC200104",     "CGATS21-2-CRPC4",
    "CGATS21-2-CRPC2", "CGATS21-2-CRPC1", "IFRA26",          "JCN2002",      "CGATS TR 002"};

bool BeginsWith(const HLString& text, const char* prefix)
{
    const int32_t n = static_cast<int32_t>(std::strlen(prefix));
    return text.GetLength() >= n && std::strncmp(text.GetCString(), prefix, static_cast<size_t>(n)) == 0;
}

bool AllDigits(const HLString& text)
{
    for (int32_t i = 0; i < text.GetLength(); ++i)
        if (text.GetCString()[i] < '0' || text.GetCString()[i] > '9')
            return false;
    return true;
}

// The value of a keyword line: what follows the keyword, without blanks, tabs and quotes.
HLString KeywordValue(const HLString& line, int32_t keywordLength)
{
    return line.Mid(keywordLength).Trim(" \t\"");
}

// The scan of the 'targ' keyword lines up to the data block. The descriptor keywords name a
// condition only when the name is registered; the CGATS standard spells one of them
// "FILE_DESCRIPTOR", which published data sets use, so both spellings are read.
HLString ReferenceFromTarget(const HLString& block)
{
    const HLString text(block.GetCString());  // a zero byte ends the text
    struct Keyword {
        const char* name;
        bool registeredOnly;
    };
    static constexpr Keyword kKeywords[] = {
        {"ICCHDAT", false}, {"DESCRIPTOR", true}, {"FILEDESCRIPTOR", true}, {"FILE_DESCRIPTOR", true}};
    int32_t position = 0;
    HLString line;
    while (position < text.GetLength()) {
        text.GetToken(line, position, true, "\n\r");
        if (line.IsEmpty())
            break;
        line = line.Trim(" \t");
        if (BeginsWith(line, "BEGIN_DATA"))
            break;
        for (const Keyword& keyword : kKeywords) {
            if (!BeginsWith(line, keyword.name))
                continue;
            HLString value = KeywordValue(line, static_cast<int32_t>(std::strlen(keyword.name)));
            if (keyword.registeredOnly && !HLIsRegisteredCharacterization(value))
                value = HLString();
            return value;
        }
    }
    return HLString();
}

// Both tags' data in the first tag's current byte order, equal in length and bytes.
bool SameTagData(HLICCTag* a, HLICCTag* b)
{
    if (!a || !b)
        return false;
    const int32_t order = a->GetByteOrder();
    uint32_t lengthA = 0, lengthB = 0;
    const uint8_t* dataA = a->GetData(&lengthA, order);
    const uint8_t* dataB = b->GetData(&lengthB, order);
    if (lengthA != lengthB)
        return false;
    return lengthA == 0 || (dataA && dataB && std::memcmp(dataA, dataB, lengthA) == 0);
}

// The early answers of the printing-condition mode: 1 same, 0 different, -1 undecided.
int32_t SameCondition(HLICCProfileBasic* first, HLICCProfileBasic* second)
{
    const HLOutputConditionList* list = HLGetOutputConditionList();
    const HLOutputCondition* a = list->FindByProfileDescription(first->GetText(HLICCSig("desc")));
    const HLOutputCondition* b = list->FindByProfileDescription(second->GetText(HLICCSig("desc")));
    if (a && b)
        return a->GetOutputConditionIdentifier() == b->GetOutputConditionIdentifier() ? 1 : 0;
    const HLString reference = HLGetCharacterizationReference(first);
    if (!reference.IsEmpty()) {
        const HLString other = HLGetCharacterizationReference(second);
        if (other == reference)
            return 1;
        if (!other.IsEmpty())
            return 0;
    }
    for (uint32_t signature : {HLICCSig("A2B1"), HLICCSig("targ")}) {
        HLICCTag* tagA = first->FindTag(signature, false);
        HLICCTag* tagB = second->FindTag(signature, false);
        if (tagA && tagB && SameTagData(tagA, tagB))
            return 1;
    }
    return -1;
}

}  // namespace HLICCEmbeddedDataLocal

HLString HLGetEmbeddedCxFText(HLICCProfileBasic* profile)
{
    using namespace HLICCEmbeddedDataLocal;
    if (!profile)
        HLRaise(ArgErr, nullptr, HLICCProfileBasic::kSource, 2650);
    HLICCTag* tag = profile->FindTag(HLICCSig("CxF "), false);
    if (!tag)
        return HLString();
    if (tag->GetType() != HLICCSig("ZXML"))
        return EmbeddedTagText(tag);
    uint32_t length = 0;
    const uint8_t* data = tag->GetData(&length, kHLICCHostOrder);
    uint32_t start = 0;
    while (data && start < length && data[start] != 0x78)
        ++start;
    if (!data || start >= length)
        return HLString();
    HLObjectPtr<HLBuffer> input(new HLBuffer(data + start, length - start), true);
    ModuleInstance module("FlateDecode");
    auto* filter = static_cast<HLFilter*>(module.Get());
    // Measured first, then decoded into a block of its size: a text grown while decoding would
    // leave each of its smaller blocks in the string cache, several times the text in all.
    const int64_t size = InflatedText(filter, input.Get(), EmbeddedCxFTextBound(length - start), nullptr);
    HLString text(HLString::Reserve{static_cast<int32_t>(size)});
    input->Seek(0, kHLSeekStart);
    InflatedText(filter, input.Get(), size, &text);
    return text;
}

HLString HLGetEmbeddedCxFFileText(const HLFileSpec& spec)
{
    HLObjectPtr<HLICCProfile> profile(new HLICCProfile(), true);
    profile->ReadFromFile(spec, 2);
    return HLGetEmbeddedCxFText(profile.Get());
}

HLMatrix HLGetProfileMeasurementData(HLICCProfileBasic* profile, int32_t flags, HLDataBase* keywords)
{
    using namespace HLICCEmbeddedDataLocal;
    if (!profile)
        HLRaise(ArgErr, nullptr, HLICCProfileBasic::kSource, 2600);
    bool measured = (flags & kHLMeasurementMeasured) != 0;
    HLICCTag* tag = nullptr;
    if (flags & kHLMeasurementTarget2First)
        tag = profile->FindTag(HLICCSig("trg2"), true);
    if (!tag)
        tag = profile->FindTag(HLICCSig("targ"), true);
    if (!tag)
        tag = profile->FindTag(measured ? HLICCSig("CIED") : HLICCSig("DevD"), true);
    if (!tag)
        return (flags & kHLMeasurementCxFFallback) ? EmbeddedCxFData(profile, measured, keywords) : HLMatrix();

    HLString text = EmbeddedTagText(tag);
    IT8FormatInfoReader info(nullptr);
    info.ParseText(text);
    HLArray<HLColorType> types = info.GetColorTypes();
    HLMatrix result;
    if (measured) {
        for (int32_t i = 0; i < types.GetCount(); ++i) {
            if (HLIsCIEColorType(types.GetAt(i))) {
                result = EmbeddedRead(text, HLColorTypes::kCIEClass, keywords, false);
                break;
            }
        }
    }
    HLColorType first = measured ? profile->GetPCS() : profile->GetColorSpace();
    HLColorType second = measured ? profile->GetColorSpace() : profile->GetPCS();
    for (HLColorType wanted : {first, second}) {
        if (result.GetWidth() > 0)
            break;
        for (int32_t i = 0; i < types.GetCount() && result.GetWidth() == 0; ++i)
            if (types.GetAt(i) == wanted) {
                result = EmbeddedRead(text, types.GetAt(i), keywords, true);
                break;
            }
        for (int32_t i = 0; i < types.GetCount() && result.GetWidth() == 0; ++i)
            if (HLCompatibleColorTypes(types.GetAt(i), wanted)) {
                result = EmbeddedRead(text, types.GetAt(i), keywords, true);
                break;
            }
    }
    return HLNormalizeSpectralPercent(result);
}

HLString HLGetCharacterizationReference(HLICCProfileBasic* profile)
{
    if (!profile)
        HLRaise(ArgErr, nullptr, HLICCProfileBasic::kSource, 2700);
    HLICCTag* tag = profile->FindTag(HLICCSig("targ"), false);
    HLString result;
    if (tag && std::strcmp(tag->GetClassName(), "HLICCTextTag") == 0)
        result = HLICCEmbeddedDataLocal::ReferenceFromTarget(static_cast<HLICCTextTag*>(tag)->GetText());
    if (HLICCEmbeddedDataLocal::BeginsWith(result, "FOGRA") && result.GetLength() > 5 &&
        result.GetCString()[result.GetLength() - 1] == 'L')
        result = result.Left(result.GetLength() - 1);
    return result;
}

bool HLIsRegisteredCharacterization(const HLString& name)
{
    using namespace HLICCEmbeddedDataLocal;
    if (BeginsWith(name, "FOGRA")) {
        HLString rest = name.Mid(5);
        if (rest.GetLength() > 0 && rest.GetCString()[rest.GetLength() - 1] == 'L')
            rest = rest.Left(rest.GetLength() - 1);
        // A dash stands before a number only: "FOGRA-" names nothing.
        if (BeginsWith(rest, "-"))
            rest = rest.GetLength() > 1 ? rest.Mid(1) : HLString("-");
        if (AllDigits(rest))
            return true;
    }
    for (const char* registered : kRegisteredCharacterizations)
        if (name == registered)
            return true;
    return false;
}

bool HLCompareProfiles(HLICCProfileBasic* first, HLICCProfileBasic* second, int32_t mode)
{
    using namespace HLICCEmbeddedDataLocal;
    if (!first || !second)
        HLRaise(ArgErr, nullptr, HLICCProfileBasic::kSource, 2750);
    if (mode != kHLCompareExact && mode != kHLCompareContent && mode != kHLCompareCondition)
        HLRaise(ArgErr, nullptr, HLICCProfileBasic::kSource, 2752);
    if (first == second)
        return true;
    const HLICCHeader* a = first->GetHeader();
    const HLICCHeader* b = second->GetHeader();
    if (mode == kHLCompareExact) {
        if (std::memcmp(a, b, sizeof(HLICCHeader)) != 0)
            return false;
    } else if (a->deviceClass != b->deviceClass || a->colorSpace != b->colorSpace || a->pcs != b->pcs) {
        return false;
    }
    if (mode == kHLCompareCondition) {
        const int32_t decided = SameCondition(first, second);
        if (decided >= 0)
            return decided == 1;
    }
    if (first->GetTagCount() != second->GetTagCount() ||
        first->GetText(HLICCSig("desc")) != second->GetText(HLICCSig("desc")))
        return false;
    for (int32_t i = 0; i < first->GetTagCount(); ++i) {
        HLICCTag* tag = first->GetTagAt(i);
        if (mode == kHLCompareContent && tag->GetSignature() == HLICCSig("desc"))
            continue;
        if (!SameTagData(tag, second->FindTag(tag->GetSignature(), false)))
            return false;
    }
    return true;
}
