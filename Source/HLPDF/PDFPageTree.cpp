#include "HLPDF/PDFPageTree.h"

#include "HLCore/HLString.h"
#include "HLPDF/PDFDoc.h"

namespace PDFPageTreeLocal {
constexpr const char* kSource = "Source/HLPDF/PDFPageTree";
// Steps up a Parent chain of dictionaries that belong to no document: such a chain can loop only
// through a dictionary body shared in memory.
constexpr int32_t kDetachedChainSteps = 4096;

PDFName Parent()
{
    return PDFPredefinedName(kPDFName_Parent);
}

// The number of nodes a Parent walk from the node may examine: every node but a direct first
// one is an object of the document, so a chain that visits more has met one twice.
int32_t ChainSteps(const PDFObj& node)
{
    const PDFDoc* doc = node.GetDoc(false);
    if (!doc && !node.IsRef())
        return kDetachedChainSteps;
    return doc ? doc->GetObjectCount() + 1 : 1;
}

// The walk shared by the two lookups: the node and value of the first non-null entry.
bool FindInherited(const PDFObj& start, PDFName key, PDFObj& holder, PDFObj& value)
{
    PDFObj node = start;
    for (int32_t steps = ChainSteps(start); steps > 0 && !node.IsNull(); --steps) {
        const PDFObj dict = node.Resolve();
        const int32_t kind = dict.GetKind();
        if (kind != kPDFDictionary && kind != kPDFStream)
            return false;
        const PDFObj entry = dict.Get(key);
        if (!entry.IsNull()) {
            holder = node;
            value = entry;
            return true;
        }
        node = dict.Get(Parent());
    }
    return false;
}
}  // namespace PDFPageTreeLocal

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

PDFObj PDFFindInheritingNode(const PDFObj& node, PDFName key)
{
    PDFObj holder, value;
    if (PDFPageTreeLocal::FindInherited(node, key, holder, value))
        return holder;
    return PDFObj::GetNull();
}

PDFObj PDFGetInheritedValue(const PDFObj& node, PDFName key)
{
    PDFObj holder, value;
    if (PDFPageTreeLocal::FindInherited(node, key, holder, value))
        return value;
    return PDFObj::GetNull();
}
