#include "HLPDF/PDFFilterNames.h"

namespace PDFFilterNamesLocal {

struct FilterAbbreviation
{
    int32_t name;
    int32_t abbreviation;
};

// The inline-image abbreviations of ISO 32000-1, table 94.
constexpr FilterAbbreviation kAbbreviations[] = {
    {kPDFName_ASCIIHexDecode, kPDFName_AHx}, {kPDFName_ASCII85Decode, kPDFName_A85},
    {kPDFName_CCITTFaxDecode, kPDFName_CCF}, {kPDFName_DCTDecode, kPDFName_DCT},
    {kPDFName_FlateDecode, kPDFName_Fl},     {kPDFName_LZWDecode, kPDFName_LZW},
    {kPDFName_RunLengthDecode, kPDFName_RL},
};

// Names of a document's own table compare by their text.
bool SameName(PDFName a, PDFName b)
{
    return a && b && (a == b || PDFNameToString(a) == PDFNameToString(b));
}

bool IsOrHolds(const PDFObj& value, PDFName name)
{
    if (value.GetKind() == kPDFName)
        return SameName(value.GetName(), name);
    if (value.GetKind() != kPDFArray)
        return false;
    for (int32_t i = 0, n = value.GetArraySize(); i < n; ++i) {
        const PDFObj element = value.GetAt(i).Resolve();
        if (element.GetKind() == kPDFName && SameName(element.GetName(), name))
            return true;
    }
    return false;
}

} // namespace PDFFilterNamesLocal

PDFName PDFGetFilterAbbreviation(PDFName filter)
{
    using namespace PDFFilterNamesLocal;
    for (const FilterAbbreviation& row : kAbbreviations)
        if (SameName(filter, PDFPredefinedName(row.name)))
            return PDFPredefinedName(row.abbreviation);
    return nullptr;
}

bool PDFUsesFilter(const PDFObj& filterValue, PDFName filter)
{
    using namespace PDFFilterNamesLocal;
    const PDFObj value = filterValue.Resolve();
    if (IsOrHolds(value, filter))
        return true;
    const PDFName abbreviation = PDFGetFilterAbbreviation(filter);
    return abbreviation && IsOrHolds(value, abbreviation);
}
