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

bool Listed(const HLArray<PDFObj>& list, const PDFObj& value)
{
    return PDFIndexOfEntry(list, value) >= 0;
}

void CollectKids(const PDFObj& node, HLArray<PDFObj>& visited, HLArray<PDFObj>& pages, int32_t depth)
{
    static const PDFName kKids = Name("Kids"), kType = Name("Type"), kPages = Name("Pages"), kPage = Name("Page");
    PDFObj kids = node.Resolve().Get(kKids).Resolve();
    if (kids.GetKind() != kPDFArray || depth > 256)
        return;
    for (int32_t i = 0, n = kids.GetArraySize(); i < n; ++i) {
        PDFObj kid = kids.GetAt(i);
        if (kid.IsRef()) {
            if (Listed(visited, kid))
                continue;
            visited.Add(kid);
        }
        PDFObj value = kid.Resolve();
        if (value.GetKind() != kPDFDictionary)
            continue;
        PDFObj type = value.Get(kType).Resolve();
        if (type.IsName(kPages))
            CollectKids(kid, visited, pages, depth + 1);
        else if (type.IsName(kPage))
            pages.Add(kid);
    }
}

}  // namespace

int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value)
{
    for (int32_t i = 0, n = list.GetCount(); i < n; ++i)
        if (list.GetAt(i).IsSameEntry(value))
            return i;
    return -1;
}

void PDFGetPages(PDFDoc* doc, HLArray<PDFObj>& pages)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, kSource, 40);
    static const PDFName kPages = Name("Pages");
    PDFObj root = doc->GetRoot().Resolve();
    if (root.GetKind() != kPDFDictionary)
        return;
    PDFObj top = root.Get(kPages);
    HLArray<PDFObj> visited;
    if (top.IsRef())
        visited.Add(top);
    CollectKids(top, visited, pages, 0);
}

PDFObj PDFGetInheritedResources(const PDFObj& page)
{
    static const PDFName kResources = Name("Resources"), kParent = Name("Parent");
    HLArray<PDFObj> visited;
    PDFObj node = page;
    for (int32_t depth = 0; depth < 256; ++depth) {
        PDFObj dict = node.Resolve();
        if (dict.GetKind() != kPDFDictionary)
            break;
        PDFObj resources = dict.Get(kResources);
        if (!resources.Resolve().IsNull())
            return resources;
        PDFObj parent = dict.Get(kParent);
        if (!parent.IsRef() || Listed(visited, parent))
            break;
        visited.Add(parent);
        node = parent;
    }
    return PDFObj::GetNull();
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
