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
