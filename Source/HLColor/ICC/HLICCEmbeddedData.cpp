#include "HLColor/ICC/HLICCEmbeddedData.h"

#include "HLColor/MeasCo/HLColorChart.h"
#include "HLColor/HLColors.h"
#include "HLColor/ICC/HLICCProfile.h"
#include "HLColor/MeasCo/HLIT8Format.h"
#include "HLCore/HLError.h"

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

}  // namespace HLICCEmbeddedDataLocal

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
    // Without a text the CxF3 fallback would follow; no CxF3 reader exists yet, so it finds nothing.
    if (!tag)
        return HLMatrix();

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
