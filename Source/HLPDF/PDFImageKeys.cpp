// Keys of image dictionaries in their full and inline forms, and the image parameters that the
// JPEG and JPEG 2000 encoders take from an image dictionary.
#include <algorithm>

#include "HLCore/HLError.h"
#include "HLIO/HLImageCodecFilters.h"
#include "HLPDF/PDFColorSpaces.h"
#include "HLPDF/PDFFilterChains.h"

namespace PDFImageKeysLocal {

// The integer under the key (inline abbreviation allowed), 0 for anything else.
int32_t Dimension(const PDFObj& image, int32_t key)
{
    const PDFObj value = PDFGetImageKey(image, PDFPredefinedName(key), true).Resolve();
    return value.GetKind() == kPDFInteger ? value.GetInt() : 0;
}

bool SetUp(HLFilter* encoder, const char* className, const PDFObj& image, bool privateQuality)
{
    const int32_t width = Dimension(image, kPDFName_Width);
    const int32_t height = Dimension(image, kPDFName_Height);
    const PDFObj colorSpace = image.Get(PDFPredefinedName(kPDFName_ColorSpace));
    const HLColorType type = PDFGetColorSpaceColorType(colorSpace, 0);
    const int32_t channels = PDFGetColorSpaceChannels(colorSpace);
    const int32_t quality = privateQuality ? image.GetInt(PDFPredefinedName(kPDFName__HL_DCTQUALITY), 90) : 90;
    HLCastBase* typed = encoder ? encoder->DynamicCast(className) : nullptr;
    if (!typed || width == 0 || height == 0 || type == 0 || channels == 0)
        return false;
    static_cast<HLImageEncoderFilter*>(typed)->SetImageParameters(width, height, channels,
                                                                  static_cast<int32_t>(type), quality);
    return true;
}

}  // namespace PDFImageKeysLocal

void PDFSetImageKey(PDFObj dict, PDFName key, const PDFObj& value, bool useAbbreviations)
{
    if (useAbbreviations) {
        const PDFName abbreviation = PDFGetImageKeyAbbreviation(key);
        if (abbreviation != key && dict.HasKey(abbreviation)) {
            dict.Set(abbreviation, value);
            return;
        }
    }
    dict.Set(key, value);
}

PDFObj PDFExpandInlineColorSpace(const PDFObj& colorSpace)
{
    const PDFObj value = colorSpace.Resolve();
    if (value.GetKind() == kPDFName) {
        static constexpr int32_t kNames[][2] = {{kPDFName_G, kPDFName_DeviceGray},
                                                {kPDFName_RGB, kPDFName_DeviceRGB},
                                                {kPDFName_CMYK, kPDFName_DeviceCMYK}};
        const PDFName name = value.GetName();
        for (const auto& row : kNames) {
            if (name == PDFPredefinedName(row[0]))
                return PDFObj::MakeName(PDFPredefinedName(row[1]), true);
        }
        return colorSpace;
    }
    if (value.GetKind() == kPDFArray && value.GetArraySize() > 0 && value.GetAt(0).IsName(PDFPredefinedName(kPDFName_I))) {
        PDFObj array = value;
        array.SetAt(0, PDFObj::MakeName(PDFPredefinedName(kPDFName_Indexed), true));
    }
    return colorSpace;
}

bool PDFSetupDCTEncoder(HLFilter* encoder, const PDFObj& image)
{
    return PDFImageKeysLocal::SetUp(encoder, "DCTEncode", image, true);
}

bool PDFSetupJPXEncoder(HLFilter* encoder, const PDFObj& image)
{
    return PDFImageKeysLocal::SetUp(encoder, "JPXEncode", image, false);
}

bool PDFSetupJPXDecoder(HLStream* decoder, const PDFObj& image)
{
    using namespace PDFImageKeysLocal;
    HLCastBase* typed = decoder ? decoder->DynamicCast("JPXDecode") : nullptr;
    if (!typed)
        return false;
    HLImageDecodeNeeds needs;
    needs.width = Dimension(image, kPDFName_Width);
    needs.height = Dimension(image, kPDFName_Height);
    // Without SMaskInData (or with 0) the standard has the opacity channels ignored.
    const PDFObj opacity = image.Get(PDFNameIntern(HLString("SMaskInData"), nullptr)).Resolve();
    needs.opacityInData = opacity.GetKind() == kPDFInteger && opacity.GetInt() != 0;
    const PDFObj colorSpace = image.Get(PDFPredefinedName(kPDFName_ColorSpace));
    if (!colorSpace.Resolve().IsNull()) {
        // A colour space the engine cannot count leaves the components to the code stream.
        try {
            needs.components = std::max(PDFGetColorSpaceChannels(colorSpace), 0);
        } catch (const HLError&) {
            needs.components = 0;
        }
    }
    static_cast<JPXDecode*>(typed)->SetImageNeeds(needs);
    return true;
}
