#include "HLPDF/PDFPageHelpers.h"

#include <algorithm>
#include <cmath>

#include "HLColor/HLColorTrafo.h"
#include "HLCore/HLError.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFNames.h"

namespace {

constexpr const char* kSource = "Source/HLPDF/PDFPageHelpers";

PDFName Name(const char* text)
{
    return PDFNameIntern(text, nullptr);
}

// The numbers of an array entry of the function, or the default when the entry is absent.
HLArray<double> NumbersOf(const PDFObj& function, const char* key, double def)
{
    HLArray<double> out;
    PDFObj dict = function.Resolve();
    PDFObj array = dict.Get(Name(key)).Resolve();
    if (array.GetKind() != kPDFArray) {
        out.Add(def);
        return out;
    }
    for (int32_t i = 0, n = array.GetArraySize(); i < n; ++i)
        out.Add(array.GetAt(i).GetReal());
    return out;
}

}  // namespace

int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value)
{
    for (int32_t i = 0, n = list.GetCount(); i < n; ++i)
        if (list.GetAt(i).IsSameEntry(value))
            return i;
    return -1;
}

PDFName PDFGetColorSpaceName(const PDFObj& colorSpace)
{
    PDFObj space = colorSpace.Resolve();
    if (space.GetKind() == kPDFArray)
        return space.GetAt(0).GetName();
    return space.GetName();
}

bool PDFIsArrayOfFamily(const PDFObj& value, PDFName family, int32_t minSize)
{
    PDFObj space = value.Resolve();
    if (space.GetKind() != kPDFArray || space.GetArraySize() < minSize)
        return false;
    PDFObj first = space.GetAt(0).Resolve();
    return first.GetKind() == kPDFName && first.GetName() == family;
}

HLChannelNames PDFGetChannelNames(const PDFObj& colorSpace)
{
    static const PDFName kSeparation = Name("Separation"), kDeviceN = Name("DeviceN"),
                         kCMYK = Name("DeviceCMYK"), kRGB = Name("DeviceRGB");
    HLChannelNames names;
    PDFName family = PDFGetColorSpaceName(colorSpace);
    PDFObj space = colorSpace.Resolve();
    if (family == kSeparation && space.GetKind() == kPDFArray) {
        names.Append(PDFNameToString(space.GetAt(1).GetName()));
    } else if (family == kDeviceN && space.GetKind() == kPDFArray) {
        PDFObj list = space.GetAt(1).Resolve();
        if (list.GetKind() == kPDFArray)
            for (int32_t i = 0, n = list.GetArraySize(); i < n; ++i)
                names.Append(PDFNameToString(list.GetAt(i).GetName()));
    } else if (family == kCMYK) {
        names = HLGetCMYKChannelNames();
    } else if (family == kRGB) {
        names = HLChannelNames("RGB_R", "RGB_G", "RGB_B");
    }
    return names;
}

HLColorType PDFGetColorSpaceColorType(const PDFObj& colorSpace)
{
    static const PDFName kLabName = Name("Lab"), kCMYK = Name("DeviceCMYK"), kRGB = Name("DeviceRGB");
    PDFObj space = colorSpace.Resolve();
    if (space.GetKind() != kPDFName && space.GetKind() != kPDFArray)
        return 0;
    PDFName family = PDFGetColorSpaceName(space);
    if (family == kLabName)
        return HLColorTypes::kLab;
    if (family == kCMYK)
        return HLColorTypes::kCMYK;
    if (family == kRGB)
        return HLColorTypes::kRGB;
    return 0;
}

bool PDFEvaluateTint(const PDFObj& colorSpace, const HLVector& tints, HLVector& out)
{
    static const PDFName kFunctionType = Name("FunctionType");
    PDFObj space = colorSpace.Resolve();
    if (space.GetKind() != kPDFArray || space.GetArraySize() < 4)
        return false;
    HLColorType type = PDFGetColorSpaceColorType(space.GetAt(2));
    PDFObj function = space.GetAt(3).Resolve();
    if (type == 0 || (function.GetKind() != kPDFDictionary && function.GetKind() != kPDFStream))
        return false;
    int32_t functionType = function.Get(kFunctionType).GetInt();
    if (functionType == 0 || functionType == 3 || functionType == 4)
        HLRaise(UndefProc, nullptr, kSource, 170);
    // An exponential function takes one input.
    if (functionType != 2 || tints.GetDim() != 1)
        return false;
    HLArray<double> c0 = NumbersOf(function, "C0", 0.0), c1 = NumbersOf(function, "C1", 1.0);
    int32_t channels = HLColorTypeChannels(type);
    if (c0.GetCount() != c1.GetCount() || c0.GetCount() != channels)
        return false;
    double exponent = function.Get(Name("N")).GetReal();
    double t = std::pow(std::clamp(tints.Get(0), 0.0, 1.0), exponent);
    HLVector values(channels, type == HLColorTypes::kLab ? type : HLNormColorType(channels));
    for (int32_t j = 0; j < channels; ++j)
        values[j] = c0.GetAt(j) + t * (c1.GetAt(j) - c0.GetAt(j));
    // PDF device values run 0..1; Lab values are in their own units already.
    out = type == HLColorTypes::kLab ? values : HLNormToColor(values, type);
    return true;
}
