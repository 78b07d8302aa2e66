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
