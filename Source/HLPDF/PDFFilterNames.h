// The standard PDF filter names and their inline-image abbreviations, and the test whether a
// Filter entry names a filter in either form.
#pragma once

#include "HLPDF/PDFNames.h"
#include "HLPDF/PDFObj.h"

// The abbreviation of a standard filter's full name ("AHx", "A85", "CCF", "DCT", "Fl", "LZW",
// "RL"); null for a name without one (JPXDecode and every other name).
PDFName PDFGetFilterAbbreviation(PDFName filter);
// Whether the Filter value (a name or an array of names; references resolved) is the full filter
// name or holds it, or, for a filter with an abbreviation, is or holds the abbreviation. Other
// kinds give false.
bool PDFUsesFilter(const PDFObj& filterValue, PDFName filter);
