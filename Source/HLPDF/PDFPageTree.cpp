#include "HLPDF/PDFPageTree.h"

#include "HLCore/HLString.h"

namespace PDFPageTreeLocal {
constexpr const char* kSource = "Source/HLPDF/PDFPageTree";
}

PDFObj PDFGetRequiredEntry(const PDFObj& dict, PDFName key, int32_t kind)
{
    const PDFObj value = dict.Get(key);
    const int32_t found = value.Resolve().GetKind();
    if (found == kind)
        return value;
    HLString text;
    if (found == kPDFNull)
        text.Format("Entry \"%s\" not found or null - expected: %s", key, PDFObj::GetTypeName(kind));
    else
        text.Format("Entry \"%s\" has type %s - expected: %s", key, PDFObj::GetTypeName(found),
                    PDFObj::GetTypeName(kind));
    PDFRaiseError(kPDFErrMissingEntry, text.GetCString(), PDFPageTreeLocal::kSource, 100);
}
