/*
 * Translates between colour vectors and a record of a space id plus four 16-bit words. RGB, HSV
 * and CMYK words are scaled over the type's encoded range by a pair of helpers, while Lab and grey
 * are stored as hundredths. Both directions use the same id and scaling for a space, so a change
 * to one must be made in the other.
 */
#include "HLColor/HLPhotoShopImageResource.h"

#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLColor/HLColors.h"

namespace HLPhotoShopImageResourceLocal {

HLVector PSColorFromWords(HLColorType type, const uint16_t* words, bool inverted)
{
    HLVector low = HLMinColorOfTypeEncoded(type, 0);
    HLVector high = HLMaxColorOfTypeEncoded(type, 0);
    HLVector color(low.GetDim(), type);
    // Swapping the two limits reverses the scale, so that for CMYK a word of 0 becomes full ink.
    if (inverted)
        color.FromWords(words, high, low);
    else
        color.FromWords(words, low, high);
    color.SetColorType(type);
    return color;
}

void PSColorToWords(uint16_t* words, const HLVector& color, bool inverted)
{
    HLColorType type = color.GetColorType();
    HLVector low = HLMinColorOfTypeEncoded(type, 0);
    HLVector high = HLMaxColorOfTypeEncoded(type, 0);
    HLVector c = color;
    // Works on a copy, cut or extended to the channel count of the type so that it matches the
    // limits.
    c.SetDim(low.GetDim());
    if (inverted)
        c.ToWords(words, high, low);
    else
        c.ToWords(words, low, high);
}

uint16_t PSColorHundredths(double value, bool isSigned)
{
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined. Signed values are kept as two's complement: -12.34 becomes -1234, stored as
    // 64302, while an unsigned 700 stops at 65535.
    double scaled = std::round(value * 100);
    if (isSigned)
        return static_cast<uint16_t>(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, scaled))));
    return static_cast<uint16_t>(std::max(0.0, std::min(65535.0, scaled)));
}

}  // namespace HLPhotoShopImageResourceLocal

HLVector HLPSColorToVector(const HLPSColor& record)
{
    using namespace HLColorTypes;
    const uint16_t* v = record.values;
    switch (record.space) {
    case 0: return HLPhotoShopImageResourceLocal::PSColorFromWords(kRGB, v, false);
    case 1: return HLPhotoShopImageResourceLocal::PSColorFromWords(kHSV, v, false);
    case 2: return HLPhotoShopImageResourceLocal::PSColorFromWords(kCMYK, v, true);
    case 7:
        // The casts to int16_t bring back the sign of a and b: 64302 reads as -1234, hence -12.34.
        return HLVector(3, kLab, v[0] * 0.01, static_cast<int16_t>(v[1]) * 0.01, static_cast<int16_t>(v[2]) * 0.01);
    case 8: return HLVector(1, kGray, v[0] * 0.01);
    default: return HLVector();
    }
}

void HLVectorToPSColor(HLPSColor& record, const HLVector& color)
{
    using namespace HLColorTypes;
    // Cleared first, as the record may hold an earlier colour and grey, for one, writes only the
    // first word.
    for (uint16_t& value : record.values)
        value = 0;
    switch (color.GetColorType()) {
    case kRGB:
        record.space = 0;
        HLPhotoShopImageResourceLocal::PSColorToWords(record.values, color, false);
        return;
    case kHSV:
        record.space = 1;
        HLPhotoShopImageResourceLocal::PSColorToWords(record.values, color, false);
        return;
    case kCMYK:
        record.space = 2;
        HLPhotoShopImageResourceLocal::PSColorToWords(record.values, color, true);
        return;
    case kGray:
        record.space = 8;
        record.values[0] = HLPhotoShopImageResourceLocal::PSColorHundredths(color.Get(0), false);
        return;
    case kLab:
        record.space = 7;
        record.values[0] = HLPhotoShopImageResourceLocal::PSColorHundredths(color.Get(0), false);
        record.values[1] = HLPhotoShopImageResourceLocal::PSColorHundredths(color.Get(1), true);
        record.values[2] = HLPhotoShopImageResourceLocal::PSColorHundredths(color.Get(2), true);
        return;
    default: {
        HLVector cmyk = HLColorConvert(kCMYK, color);
        // Guarantees a CMYK vector even when the conversion returns another type; without this the
        // call below could come back to this branch without end.
        if (cmyk.GetColorType() != kCMYK)
            cmyk = HLVector(4, kCMYK);
        HLVectorToPSColor(record, cmyk);
    }
    }
}
