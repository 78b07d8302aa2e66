/*
 * Answers questions about a PDF colour space by resolving it, reading its family name and
 * comparing that with predefined names. Names and arrays are separate cases, and several functions
 * first reduce a one-element array to its bare name so that both spellings take the same path. For
 * arrays, element 1 carries the detail: a dictionary or stream for the CIE-based families, the
 * colorants for Separation and DeviceN, the base space for Indexed. No state is kept between
 * calls. Unsuitable input is not treated uniformly: some functions raise a PDF error, others
 * return 0, null or an empty list, so they are not interchangeable as tests.
 */
#include "HLPDF/PDFColorSpaces.h"

#include "HLCore/HLError.h"
#include "HLIO/HLStream.h"

namespace PDFColorSpacesLocal {

constexpr const char* kTools = "Source/HLPDF/PDFTools";
// Bounds the recursion through ICCBased alternates, which would not end if an Alternate led back
// to its own space. Depths 0 to 100 are accepted and 101 raises.
constexpr int32_t kMaxDepth = 100;
// The most components a base space of an Indexed space may have.
constexpr int32_t kMaxIndexedBase = 32;

PDFName Atom(int32_t number)
{
    return PDFPredefinedName(number);
}

// The resolved family name of an array, or null when element 0 is not a name.
PDFName FamilyOf(const PDFObj& array)
{
    const PDFObj first = array.GetAt(0).Resolve();
    // The kind is tested before the name is read, so a malformed array gives null here, and
    // callers turn that into "no type" or "no colour".
    return first.GetKind() == kPDFName ? first.GetName() : nullptr;
}

// Being noreturn, it lets PDFGetColorSpaceChannels end both of its branches without a return
// value.
[[noreturn]] void RaiseUndefined()
{
    PDFRaiseError(kPDFErrInvalidContent, "HLUndefProc", kTools, 626);
}

// The dictionary of element 1 of an array (a stream's dictionary for a stream).
PDFObj DictAt1(const PDFObj& array)
{
    return array.GetAt(1).Resolve();
}

// Zero moved into [low, high] where the range excludes it.
float StartInRange(const PDFObj& range, int32_t i)
{
    // A Range array holds low and high in pairs, so component i uses elements 2i and 2i+1. With
    // [-100 100 5 80], component 0 starts at 0 and component 1 at 5.
    const double low = range.GetAt(2 * i).GetReal();
    if (low > 0)
        return static_cast<float>(low);
    const double high = range.GetAt(2 * i + 1).GetReal();
    if (high < 0)
        return static_cast<float>(high);
    return 0.0f;
}

void AddReals(HLArray<PDFObj>& out, int32_t count, float value)
{
    for (int32_t i = 0; i < count; ++i)
        out.Add(PDFObj::MakeReal(value));
}

}  // namespace PDFColorSpacesLocal

PDFObj PDFNormalizeColorSpace(const PDFObj& colorSpace)
{
    const PDFObj space = colorSpace.Resolve();
    if (space.GetKind() == kPDFArray && space.GetArraySize() == 1) {
        // The single element may itself be a reference, so it is resolved before its kind is
        // tested. An array that wraps another array is not unwrapped.
        const PDFObj only = space.GetAt(0).Resolve();
        if (only.GetKind() == kPDFName)
            return only;
    }
    // The argument goes back unresolved, which is why callers in this file resolve the result
    // again before testing its kind.
    return colorSpace;
}

PDFName PDFGetColorSpaceName(const PDFObj& colorSpace)
{
    const PDFObj space = colorSpace.Resolve();
    // No kind is tested on element 0, unlike in FamilyOf. Code that must tolerate malformed arrays
    // should use FamilyOf, which gives null.
    if (space.GetKind() == kPDFArray)
        return space.GetAt(0).GetName();
    return space.GetName();
}

PDFName PDFGetDeviceColorSpaceName(const PDFObj& colorSpace)
{
    using namespace PDFColorSpacesLocal;
    const PDFObj space = PDFNormalizeColorSpace(colorSpace).Resolve();
    // An array left after normalising is not a device space. An ICCBased space therefore gives
    // null even when its Alternate is DeviceRGB.
    if (space.GetKind() != kPDFName)
        return nullptr;
    const PDFName name = space.GetName();
    if (name == Atom(kPDFName_DeviceGray) || name == Atom(kPDFName_DeviceRGB) || name == Atom(kPDFName_DeviceCMYK))
        return name;
    return nullptr;
}

int32_t PDFGetColorSpaceChannels(const PDFObj& colorSpace)
{
    using namespace PDFColorSpacesLocal;
    const PDFObj space = PDFNormalizeColorSpace(colorSpace).Resolve();
    if (space.GetKind() != kPDFArray) {
        // Anything that is neither an array nor a name gets a null name, fails each comparison
        // below and ends in the error.
        const PDFName name = space.GetKind() == kPDFName ? space.GetName() : nullptr;
        if (name && name == Atom(kPDFName_DeviceGray))
            return 1;
        if (name && name == Atom(kPDFName_DeviceRGB))
            return 3;
        if (name && name == Atom(kPDFName_DeviceCMYK))
            return 4;
        if (name && name == Atom(kPDFName_Pattern))
            return 1;
        RaiseUndefined();
    }
    const PDFName family = space.GetAt(0).GetName();
    if (family == Atom(kPDFName_Lab) || family == Atom(kPDFName_CalRGB))
        return 3;
    // An Indexed colour is one table index however many components its base has, and a Pattern
    // array counts as 1 even when it names an underlying space.
    if (family == Atom(kPDFName_CalGray) || family == Atom(kPDFName_Indexed) || family == Atom(kPDFName_Pattern) ||
        family == Atom(kPDFName_Separation))
        return 1;
    // N is returned as the document states it. PDFGetIndexedLookup checks its upper bound before
    // using it to size a table.
    if (family == Atom(kPDFName_ICCBased))
        return DictAt1(space).Get(Atom(kPDFName_N)).GetInt();
    // The count is the length of the colorant list: [/Cyan /Spot] gives 2.
    if (family == Atom(kPDFName_DeviceN))
        return space.GetAt(1).GetArraySize();
    RaiseUndefined();
}

HLColorType PDFGetColorSpaceColorType(const PDFObj& colorSpace, int32_t depth)
{
    using namespace PDFColorSpacesLocal;
    if (depth > kMaxDepth)
        PDFRaiseError(kPDFErrInvalidContent, "Invalid colorspace", nullptr, 0);
    const PDFObj space = PDFNormalizeColorSpace(colorSpace).Resolve();
    if (space.GetKind() == kPDFName) {
        const PDFName name = space.GetName();
        if (name == Atom(kPDFName_DeviceGray))
            return HLColorTypes::kGray;
        if (name == Atom(kPDFName_DeviceRGB))
            return HLColorTypes::kRGB;
        if (name == Atom(kPDFName_DeviceCMYK))
            return HLColorTypes::kCMYK;
        return 0;
    }
    if (space.GetKind() != kPDFArray)
        return 0;
    const PDFName family = FamilyOf(space);
    if (!family)
        return 0;
    if (family == Atom(kPDFName_ICCBased)) {
        const PDFObj dict = DictAt1(space);
        const PDFObj alternate = dict.Get(Atom(kPDFName_Alternate));
        // The Alternate takes precedence over N: a profile with N 3 and a Lab alternate is
        // reported as Lab, not RGB. If the alternate has no engine type the result is 0, without
        // falling back to N.
        if (!alternate.IsNull())
            return PDFGetColorSpaceColorType(alternate, depth + 1);
        switch (dict.Get(Atom(kPDFName_N)).GetInt()) {
        case 1:
            return HLColorTypes::kGray;
        case 3:
            return HLColorTypes::kRGB;
        case 4:
            return HLColorTypes::kCMYK;
        default:
            return 0;
        }
    }
    if (family == Atom(kPDFName_CalRGB))
        return HLColorTypes::kRGB;
    if (family == Atom(kPDFName_CalGray))
        return HLColorTypes::kGray;
    if (family == Atom(kPDFName_Separation))
        return HLColorTypeForInks(1);
    // The type depends on the number of colorants, not their names, so a DeviceN space with one
    // colorant gets the same type as a Separation.
    if (family == Atom(kPDFName_DeviceN))
        return HLColorTypeForInks(space.GetAt(1).GetArraySize());
    if (family == Atom(kPDFName_Lab))
        return HLColorTypes::kLab;
    // Indexed and Pattern arrays end here. The type of an Indexed base is not looked up, so a
    // caller that wants it must ask for element 1 itself.
    return 0;
}

bool PDFIsInkColorSpace(const PDFObj& colorSpace)
{
    using namespace PDFColorSpacesLocal;
    // Null is answered first because PDFGetColorSpaceName expects a name or an array.
    if (colorSpace.IsNull())
        return false;
    const PDFName family = PDFGetColorSpaceName(colorSpace);
    return family == Atom(kPDFName_Separation) || family == Atom(kPDFName_DeviceN) ||
           family == Atom(kPDFName_DeviceCMYK);
}

bool PDFIsCIEBasedColorSpace(const PDFObj& colorSpace)
{
    using namespace PDFColorSpacesLocal;
    const PDFObj space = colorSpace.Resolve();
    // A bare name is never CIE-based. Leaving here also means that the family below is read from
    // an array only.
    if (space.GetKind() != kPDFArray)
        return false;
    const PDFName family = PDFGetColorSpaceName(space);
    return family == Atom(kPDFName_ICCBased) || family == Atom(kPDFName_Lab) || family == Atom(kPDFName_CalRGB) ||
           family == Atom(kPDFName_CalGray);
}

int32_t PDFGetProcessColorantIndices(const PDFObj& colorSpace, PDFProcessColorantIndices& indices)
{
    using namespace PDFColorSpacesLocal;
    // Cleared first, so that positions from an earlier call do not survive in a reused struct.
    indices = PDFProcessColorantIndices();
    const PDFObj space = colorSpace.Resolve();
    const bool separation = space.GetAt(0).IsName(Atom(kPDFName_Separation));
    const PDFObj list = space.GetAt(1).Resolve();
    // A Separation has a single name in element 1 instead of an array, so it is handled as a list
    // of one.
    const int32_t count = separation ? 1 : list.GetArraySize();
    // Counts down from the full number, losing one for each other colorant. [/Cyan /Spot /Black]
    // gives 3 - 1 = 2 with cyan 0 and black 2. A repeated name counts each time: [/Cyan /Cyan]
    // gives 2 with cyan 1.
    int32_t result = count;
    for (int32_t i = 0; i < count; ++i) {
        const PDFObj colorant = separation ? list : list.GetAt(i);
        if (colorant.IsName(Atom(kPDFName_Cyan)))
            indices.cyan = i;
        else if (colorant.IsName(Atom(kPDFName_Magenta)))
            indices.magenta = i;
        else if (colorant.IsName(Atom(kPDFName_Yellow)))
            indices.yellow = i;
        else if (colorant.IsName(Atom(kPDFName_Black)))
            indices.black = i;
        else
            --result;
    }
    return result;
}

int32_t PDFFindColorant(const PDFObj& colorSpace, PDFName colorant)
{
    using namespace PDFColorSpacesLocal;
    const PDFObj space = colorSpace.Resolve();
    const PDFName family = space.GetAt(0).GetName();
    const PDFObj list = space.GetAt(1).Resolve();
    if (family == Atom(kPDFName_DeviceN)) {
        // The first match wins here, while PDFGetProcessColorantIndices keeps the last one. The
        // two can differ when a colorant is repeated.
        for (int32_t i = 0, n = list.GetArraySize(); i < n; ++i) {
            if (list.GetAt(i).IsName(colorant))
                return i;
        }
        return -1;
    }
    // Every family other than DeviceN is read as a Separation, so callers should pass only these
    // two.
    return list.IsName(colorant) ? 0 : -1;
}

void PDFCollectChannelNames(const PDFObj& colorSpace, HLArray<HLString>& names)
{
    using namespace PDFColorSpacesLocal;
    const PDFObj space = colorSpace.Resolve();
    if (space.IsNull()) {
        names.RemoveAll();
        return;
    }
    const PDFName family = PDFGetColorSpaceName(space);
    if ((family == Atom(kPDFName_Separation) || family == Atom(kPDFName_DeviceN)) && space.GetKind() == kPDFArray) {
        const PDFObj list = space.GetAt(1).Resolve();
        // The shape of element 1 decides between list and single name, not the family.
        if (list.GetKind() == kPDFArray) {
            const int32_t n = list.GetArraySize();
            names.SetCount(n);
            for (int32_t i = 0; i < n; ++i)
                names[i] = PDFNameToString(list.GetAt(i).GetName());
        } else {
            names.SetCount(1);
            names[0] = PDFNameToString(list.GetName());
        }
    } else if (family == Atom(kPDFName_DeviceCMYK)) {
        // The order is that of the colour components, so a name's index is also its component
        // index.
        names.SetCount(4);
        names[0] = HLString("Cyan");
        names[1] = HLString("Magenta");
        names[2] = HLString("Yellow");
        names[3] = HLString("Black");
    } else if (family == Atom(kPDFName_DeviceRGB)) {
        names.SetCount(3);
        names[0] = HLString("RGB_R");
        names[1] = HLString("RGB_G");
        names[2] = HLString("RGB_B");
    }
}

HLChannelNames PDFGetChannelNames(const PDFObj& colorSpace)
{
    HLArray<HLString> names;
    // The list starts empty, so a family that has no names here, such as DeviceGray, yields a
    // result without channels. Color2PDFTrafo tests for that count.
    PDFCollectChannelNames(colorSpace, names);
    HLChannelNames result(names);
    result.SetColorType(0);
    return result;
}

HLArray<uint8_t> PDFGetIndexedLookup(const PDFObj& colorSpace)
{
    const PDFObj space = colorSpace.Resolve();
    const PDFObj base = space.GetAt(1);
    const int32_t hival = space.GetAt(2).GetInt();
    const PDFObj lookup = space.GetAt(3).Resolve();
    // The base is examined before hival, so a base of unknown family raises its own error first.
    const int32_t components = PDFGetColorSpaceChannels(base);
    // Checked before the size is formed, so that no count from the file can overflow it.
    if (hival < 0 || hival > 255 || components > PDFColorSpacesLocal::kMaxIndexedBase)
        PDFRaiseError(kPDFErrInvalidContent, "Indexed color space: invalid hival", nullptr, 0);
    // One entry for each index from 0 to hival: an RGB base with hival 255 needs 3 * 256 = 768
    // bytes. The limits above keep this at 32 * 256 = 8192 or less.
    const int32_t n = components * (hival + 1);
    HLArray<uint8_t> table;
    if (lookup.GetKind() == kPDFString) {
        table = lookup.GetStringData();
        if (table.GetCount() < n)
            PDFRaiseError(kPDFErrInvalidContent, "Indexed color space: lookup string too short", nullptr, 0);
        // A string longer than needed is returned whole, so the count may exceed n. A table read
        // from a stream has exactly n bytes.
        return table;
    }
    // A lookup that is neither string nor stream gives an empty table, not an error, so callers
    // must check the count before indexing.
    if (lookup.GetKind() != kPDFStream)
        return table;
    if (n < 1)
        return table;
    table.SetCount(n);
    HLStream* data = lookup.GetStreamData(2, 0);
    if (!data)
        PDFRaiseError(kPDFErrInvalidContent, "Indexed color space: lookup stream too short", nullptr, 0);
    uint32_t total = 0;
    try {
        // One Read may deliver fewer bytes than requested, so reading goes on until the table is
        // full or a read yields nothing.
        while (total < static_cast<uint32_t>(n)) {
            uint32_t got = 0;
            data->Read(&table[static_cast<int32_t>(total)], static_cast<uint32_t>(n) - total, &got);
            if (got == 0)
                break;
            total += got;
        }
    } catch (...) {
        // The stream is released by hand on both paths. Without this, an error while reading would
        // leak it.
        data->Release();
        throw;
    }
    data->Release();
    // Tested after the release, so that raising the error does not leave the stream behind.
    if (total < static_cast<uint32_t>(n))
        PDFRaiseError(kPDFErrInvalidContent, "Indexed color space: lookup stream too short", nullptr, 0);
    return table;
}

HLArray<PDFObj> PDFGetInitialColor(const PDFObj& colorSpace)
{
    using namespace PDFColorSpacesLocal;
    HLArray<PDFObj> out;
    const PDFObj space = PDFNormalizeColorSpace(colorSpace).Resolve();
    if (space.GetKind() == kPDFName) {
        const PDFName name = space.GetName();
        if (name == Atom(kPDFName_DeviceGray)) {
            AddReals(out, 1, 0.0f);
        } else if (name == Atom(kPDFName_DeviceRGB)) {
            AddReals(out, 3, 0.0f);
        } else if (name == Atom(kPDFName_DeviceCMYK)) {
            AddReals(out, 3, 0.0f);
            // Black in CMYK is 0 0 0 1: no coloured ink and full black.
            AddReals(out, 1, 1.0f);
        }
        return out;
    }
    if (space.GetKind() != kPDFArray)
        return out;
    const PDFName family = FamilyOf(space);
    if (!family)
        return out;
    if (family == Atom(kPDFName_Lab)) {
        const PDFObj range = DictAt1(space).Get(Atom(kPDFName_Range)).Resolve();
        const bool ranged = range.GetKind() == kPDFArray;
        // Lightness starts at 0 without consulting Range, whose pairs belong to a and b only. That
        // is why index 0 below is the second component.
        out.Add(PDFObj::MakeReal(0.0f));
        out.Add(PDFObj::MakeReal(ranged ? StartInRange(range, 0) : 0.0f));
        out.Add(PDFObj::MakeReal(ranged ? StartInRange(range, 1) : 0.0f));
    } else if (family == Atom(kPDFName_ICCBased)) {
        const PDFObj dict = DictAt1(space);
        const int32_t n = dict.Get(Atom(kPDFName_N)).GetInt();
        const PDFObj range = dict.Get(Atom(kPDFName_Range)).Resolve();
        const bool ranged = range.GetKind() == kPDFArray;
        // Each component has its own Range pair. An N of zero or less adds nothing and leaves the
        // colour empty.
        for (int32_t i = 0; i < n; ++i)
            out.Add(PDFObj::MakeReal(ranged ? StartInRange(range, i) : 0.0f));
    } else if (family == Atom(kPDFName_Indexed)) {
        // An integer, not a real, because the value is an index into the lookup table.
        out.Add(PDFObj::MakeInt(0));
    } else if (family == Atom(kPDFName_Separation)) {
        AddReals(out, 1, 1.0f);
    } else if (family == Atom(kPDFName_DeviceN)) {
        AddReals(out, space.GetAt(1).GetArraySize(), 1.0f);
    } else if (family == Atom(kPDFName_CalRGB)) {
        AddReals(out, 3, 0.0f);
    } else if (family == Atom(kPDFName_CalGray)) {
        AddReals(out, 1, 0.0f);
    }
    return out;
}

int32_t PDFGetRenderingIntentIndex(PDFName intent)
{
    using namespace PDFColorSpacesLocal;
    // A missing intent is treated like an unknown one, as relative colorimetric. The numbers are
    // those that ICC profiles use for rendering intents.
    if (!intent)
        return 1;
    if (intent == Atom(kPDFName_Perceptual))
        return 0;
    if (intent == Atom(kPDFName_RelativeColorimetric))
        return 1;
    if (intent == Atom(kPDFName_Saturation))
        return 2;
    if (intent == Atom(kPDFName_AbsoluteColorimetric))
        return 3;
    return 1;
}

bool PDFIsArrayOfFamily(const PDFObj& value, PDFName family, int32_t minSize)
{
    // The size is tested before element 0 is read. With minSize a caller also secures the elements
    // it reads next: PDFMakeTintTrafo asks for 4 and then uses elements 2 and 3.
    const PDFObj space = value.Resolve();
    if (space.GetKind() != kPDFArray || space.GetArraySize() < minSize)
        return false;
    const PDFObj first = space.GetAt(0).Resolve();
    return first.GetKind() == kPDFName && first.GetName() == family;
}
