// Finding the indirect objects of a document whose object tree holds a value: anywhere, under a
// dictionary key or at an array index. Queries read "612", "/Type = /Page", "[0] = 5 0 R",
// "/ = 0" (any key) or "[] = 0" (any index).
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

struct PDFSearchPath
{
    PDFSearchPath() = default;
    PDFSearchPath(const PDFSearchPath&) = delete;
    PDFSearchPath& operator=(const PDFSearchPath&) = delete;

    // 0 any position, 1 array index, 2 dictionary key.
    int32_t mode = 0;
    // The array index for mode 1; -1 for any index.
    int32_t index = -1;
    // The dictionary key for mode 2; null for any key.
    PDFName key = nullptr;
    PDFObj target;
};

// The numbers, ascending, of the objects whose tree holds the query's value; an object is not
// listed for a query that is a reference to itself. ArgErr without a document or for a filter
// that is neither "/key" nor "[index]".
HLArray<int32_t> PDFFindReferringObjects(PDFDoc* doc, const HLString& query);
// Whether the tree below the object holds the target under the path's filter; references are
// compared but followed only at the top (depth 0).
bool PDFSearchObject(const PDFObj& object, const PDFSearchPath& path, int32_t depth);
