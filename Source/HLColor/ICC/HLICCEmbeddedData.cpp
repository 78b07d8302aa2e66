#include "HLColor/ICC/HLICCEmbeddedData.h"

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLColor/MeasCo/HLCxFReader.h"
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

// Step 7: the matrices of the first colour specification of the embedded CxF3 document.
HLMatrix EmbeddedCxFData(HLICCProfileBasic* profile, bool measured, HLDataBase* keywords)
{
    HLMatrix result;
    try {
        HLString text = HLGetEmbeddedCxFText(profile);
        if (text.IsEmpty())
            return result;
        HLObjectPtr<HLCxFReader> reader(new HLCxFReader(), true);
        reader->LoadFromText(text, true);
        reader->SelectColorSpecTypeAt(0);
        HLArray<HLMatrix> matrices = reader->GetData();
        if (measured) {
            for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
                if (HLIsCIEColorType(matrices.GetAt(i).GetColorType()))
                    result = matrices.GetAt(i);
        }
        HLColorType first = measured ? profile->GetPCS() : profile->GetColorSpace();
        HLColorType second = measured ? profile->GetColorSpace() : profile->GetPCS();
        for (HLColorType wanted : {first, second}) {
            for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
                if (matrices.GetAt(i).GetColorType() == wanted)
                    result = matrices.GetAt(i);
            for (int32_t i = 0; i < matrices.GetCount() && result.GetWidth() == 0; ++i)
                if (HLCompatibleColorTypes(matrices.GetAt(i).GetColorType(), wanted))
                    result = matrices.GetAt(i);
        }
        if (result.GetWidth() > 0 && keywords)
            keywords->Merge(&reader->GetDataBase(), false, false);
    } catch (const HLError&) {
        // An embedded document that does not read gives what was taken until then.
    }
    return result;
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
    HLObjectPtr<HLBuffer> output(new HLBuffer(), true);
    ModuleInstance module("FlateDecode");
    auto* filter = static_cast<HLFilter*>(module.Get());
    filter->SetStream(input.Get());
    try {
        HLCopyStream(filter, output.Get(), 0, 1024);
    } catch (const HLError&) {
        filter->ReleaseStream();
        throw;
    }
    filter->ReleaseStream();
    uint32_t size = 0;
    const uint8_t* bytes = output->GetData(&size);
    return HLString(reinterpret_cast<const char*>(bytes), static_cast<int32_t>(size));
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
