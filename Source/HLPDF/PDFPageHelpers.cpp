/*
 * Searches a list from the front by entry identity, returning the first match.
 */
#include "HLPDF/PDFPageHelpers.h"

int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value)
{
    for (int32_t i = 0, n = list.GetCount(); i < n; ++i)
        if (list.GetAt(i).IsSameEntry(value))
            return i;
    return -1;
}
