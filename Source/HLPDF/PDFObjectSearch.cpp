#include "HLPDF/PDFObjectSearch.h"

#include "HLCore/HLError.h"
#include "HLPDF/PDFDoc.h"

namespace PDFObjectSearchLocal {

constexpr const char* kSource = "Source/HLPDF/PDFObjectSearch";

// The first object of the text, the null object for a text that spells none.
PDFObj ParseTarget(PDFDoc& doc, const HLString& text)
{
    return doc.ParseObject(HLString("[ ") + text + " ]").GetAt(0);
}

}  // namespace PDFObjectSearchLocal

HLArray<int32_t> PDFFindReferringObjects(PDFDoc* doc, const HLString& query)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFObjectSearchLocal::kSource, 20);
    PDFSearchPath path;
    const int32_t equals = query.FindChar('=');
    if (equals < 0) {
        path.target = PDFObjectSearchLocal::ParseTarget(*doc, query);
    } else {
        const HLString filter = query.Left(equals).Trim();
        if (filter.Left(1) == "/") {
            path.mode = 2;
            const HLString key = filter.Mid(1);
            if (!key.IsEmpty())
                path.key = doc->GetName(key);
        } else if (filter.Left(1) == "[") {
            if (filter.Right(1) != "]" || filter.GetLength() < 2)
                HLRaise(ArgErr, nullptr, PDFObjectSearchLocal::kSource, 40);
            path.mode = 1;
            const HLString index = filter.Mid(1, filter.GetLength() - 2).Trim();
            if (!index.IsEmpty())
                path.index = index.ToLong();
        } else {
            HLRaise(ArgErr, nullptr, PDFObjectSearchLocal::kSource, 50);
        }
        path.target = PDFObjectSearchLocal::ParseTarget(*doc, query.Mid(equals + 1).Trim());
    }

    HLArray<int32_t> found;
    const int32_t self = path.target.IsRef() ? path.target.GetRefObjNum() : 0;
    for (int32_t i = 1, n = doc->GetObjectCount(); i < n; ++i) {
        if (i == self)
            continue;
        if (PDFSearchObject(doc->GetObjectRef(i), path, 0))
            found.Add(i);
    }
    return found;
}

bool PDFSearchObject(const PDFObj& object, const PDFSearchPath& path, int32_t depth)
{
    if (path.mode == 0 || depth >= 1) {
        if (object.IsEqual(path.target))
            return true;
        if (depth >= 1 && object.IsRef())
            return false;
    }
    const PDFObj value = object.Resolve();
    switch (value.GetKind()) {
    case kPDFArray:
        if (path.mode == 2)
            return false;
        for (int32_t i = 0, n = value.GetArraySize(); i < n; ++i) {
            if ((path.mode == 0 || path.index == -1 || path.index == i) &&
                PDFSearchObject(value.GetAt(i), path, depth + 1))
                return true;
        }
        return false;
    case kPDFDictionary:
    case kPDFStream:
        if (path.mode == 1)
            return false;
        for (int32_t p = value.GetFirstKeyPos(); value.IsValidKeyPos(p); p = value.GetNextKeyPos(p)) {
            if ((path.mode == 0 || !path.key || path.key == value.GetKeyAt(p)) &&
                PDFSearchObject(value.GetValueAt(p), path, depth + 1))
                return true;
        }
        return false;
    default:
        return false;
    }
}
