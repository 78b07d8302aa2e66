/*
 * Converts colour values between PDF components and engine colours, one class for each direction,
 * and chains both kinds of step into the tint transform of a Separation or DeviceN space. The base
 * classes do the scaling, while the classes here settle the colour type, invert gray and pass
 * types such as Lab through with their values unchanged. Both directions have to stay exact
 * inverses in which types they scale and in where gray is inverted. A colour type is fixed at
 * construction and steers every later DoTrafo call.
 */
#include "HLPDF/PDFColorTrafos.h"

#include "HLColor/HLColors.h"
#include "HLColor/HLSimpleColorTrafos.h"
#include "HLMath/HLTrafoList.h"
#include "HLPDF/PDFFunctions.h"
#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFPageHelpers.h"

namespace PDFColorTrafosLocal {

// The family name of a name or of a one-element array; null for anything else.
PDFName BareFamily(const PDFObj& colorSpace)
{
    const PDFObj space = colorSpace.Resolve();
    if (space.GetKind() == kPDFName)
        return space.GetName();
    // Accepts [/DeviceGray] as well as /DeviceGray. Longer arrays carry parameters and are not
    // bare families.
    if (space.GetKind() == kPDFArray && space.GetArraySize() == 1) {
        const PDFObj first = space.GetAt(0).Resolve();
        if (first.GetKind() == kPDFName)
            return first.GetName();
    }
    return nullptr;
}

// The engine type of a colour space, with DeviceGray as 'GRAY'.
HLColorType SpaceColorType(const PDFObj& colorSpace)
{
    const HLColorType type = PDFGetColorSpaceColorType(colorSpace);
    if (type == 0 && BareFamily(colorSpace) == PDFPredefinedName(kPDFName_DeviceGray))
        return HLColorTypes::kGray;
    return type;
}

// 'RGB ' for a CalRGB array, 'GRAY' for a CalGray array, else 0.
HLColorType CalibratedType(const PDFObj& colorSpace)
{
    if (PDFIsArrayOfFamily(colorSpace, PDFPredefinedName(kPDFName_CalRGB), 1))
        return HLColorTypes::kRGB;
    if (PDFIsArrayOfFamily(colorSpace, PDFPredefinedName(kPDFName_CalGray), 1))
        return HLColorTypes::kGray;
    return 0;
}

// The scaling steps of both directions apply to these types; the others pass unchanged.
bool IsScaledType(HLColorType type)
{
    // Gray is left out because it is scaled too but also needs inverting, so both DoTrafo methods
    // handle it separately.
    return type == HLColorTypes::kRGB || type == HLColorTypes::kCMYK || HLIsMultiColorType(type);
}

}  // namespace PDFColorTrafosLocal

// ---- PDF to engine ------------------------------------------------------------------------

PDF2ColorTrafo::PDF2ColorTrafo(HLColorType type) : HLNorm2ColorTrafo(type) {}

PDF2ColorTrafo::PDF2ColorTrafo(const PDFObj& colorSpace) : HLNorm2ColorTrafo(0)
{
    using namespace PDFColorTrafosLocal;
    HLColorType type = SpaceColorType(colorSpace);
    if (type == 0)
        type = CalibratedType(colorSpace);
    // The base is constructed with type 0 because the type is known only once the colour space has
    // been read.
    SetColorType(type);
}

PDF2ColorTrafo::~PDF2ColorTrafo() = default;

HLVector PDF2ColorTrafo::DoTrafo(const HLVector& in)
{
    using namespace PDFColorTrafosLocal;
    if (IsScaledType(colorType_))
        return HLNorm2ColorTrafo::DoTrafo(in);
    if (colorType_ == HLColorTypes::kGray) {
        // PDF gray is brightness, engine gray an ink amount.
        HLVector ink = in;
        // Inverted while the value is still in 0..1, before the base class scales it: PDF gray
        // 0.25 becomes ink 0.75. An empty vector is passed on as it is.
        if (ink.GetDim() > 0)
            ink[0] = 1 - ink.Get(0);
        return HLNorm2ColorTrafo::DoTrafo(ink);
    }
    HLVector out = in;
    // The type is set only when the component count fits it, so a vector of another size keeps the
    // type it came with. The values are not changed.
    if (HLColorTypeChannels(colorType_) == out.GetDim())
        out.SetColorType(colorType_);
    return out;
}

// ---- engine to PDF ------------------------------------------------------------------------

Color2PDFTrafo::Color2PDFTrafo(HLColorType type) : HLColor2NormTrafo(type) {}

Color2PDFTrafo::Color2PDFTrafo(HLColorType type, const PDFObj& colorSpace) : HLColor2NormTrafo(0)
{
    using namespace PDFColorTrafosLocal;
    // A given type takes precedence. With 0 only CalRGB and CalGray supply one, and for other
    // spaces the type stays 0 and DoTrafo returns its input.
    if (type == 0)
        type = CalibratedType(colorSpace);
    else if (HLIsMultiColorType(type))
        names_ = PDFGetChannelNames(colorSpace);
    SetColorType(type);
}

Color2PDFTrafo::~Color2PDFTrafo() = default;

HLVector Color2PDFTrafo::DoTrafo(const HLVector& in)
{
    using namespace PDFColorTrafosLocal;
    // With names, each channel has its own scale: an RGB channel of 127.5 becomes 127.5 / 255 =
    // 0.5, an ink of 50 becomes 50 / 100 = 0.5. Name i must belong to component i. Without names
    // the base class scales the vector.
    if (HLIsMultiColorType(colorType_) && names_.GetCount() > 0) {
        const int32_t n = in.GetDim();
        HLVector out = in;
        for (int32_t i = 0; i < n; ++i)
            out[i] = in.Get(i) / (HLIsRGBChannelName(names_.GetName(i)) ? 255.0 : 100.0);
        return out;
    }
    if (IsScaledType(colorType_))
        return HLColor2NormTrafo::DoTrafo(in);
    if (colorType_ == HLColorTypes::kGray) {
        HLVector out = HLColor2NormTrafo::DoTrafo(in);
        // The reverse order of PDF2ColorTrafo: scaled to 0..1 first, then inverted, so ink 0.75
        // becomes PDF gray 0.25.
        if (out.GetDim() > 0)
            out[0] = 1 - out.Get(0);
        return out;
    }
    return in;
}

// ---- tint transform -----------------------------------------------------------------------

HLTrafoList* PDFMakeTintTrafo(const PDFObj& colorSpace)
{
    using namespace PDFColorTrafosLocal;
    const PDFObj space = colorSpace.Resolve();
    // Four elements are needed: family, colorants, alternate space and tint function. A shorter
    // array or another family gives null, which callers must handle.
    if (!PDFIsArrayOfFamily(space, PDFPredefinedName(kPDFName_Separation), 4) &&
        !PDFIsArrayOfFamily(space, PDFPredefinedName(kPDFName_DeviceN), 4))
        return nullptr;
    const HLChannelNames names = PDFGetChannelNames(space);
    const PDFObj alternate = space.GetAt(2);
    HLObjectPtr<HLTrafoList> chain(new HLTrafoList, true);
    // The steps run in the order in which they are appended: engine inks to 0..1 tints, tints
    // through the function to alternate components, and these to an engine colour.
    chain->Append(new HLColor2NormTrafo(HLColorTypeForInks(names.GetCount())), true);
    chain->Append(PDFCreateFunctionTrafo(space.GetAt(3), nullptr, false), true);
    // Lab components from the function keep their values, since PDF2ColorTrafo does not scale Lab.
    // This step only concerns the colour type.
    if (SpaceColorType(alternate) == HLColorTypes::kLab)
        chain->Append(new HLSetColorTypeTrafo(0, HLColorTypes::kLab), true);
    chain->Append(new PDF2ColorTrafo(alternate), true);
    HLTrafoList* result = chain.GetPtr();
    // The local holder drops its reference on return, so the caller needs one of its own, which it
    // must release.
    result->AddRef();
    return result;
}
