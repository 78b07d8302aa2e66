/*
 * Converts between vectors and PDF number arrays, tests a text for digits and makes UUID bytes.
 * The two converters with an output parameter build their result in a local value and assign it
 * last, so an error raised on the way leaves the caller's value untouched.
 */
#include "HLPDF/PDFNumberArrays.h"

#include "HLCore/HLError.h"
#include "HLPDF/PDFDoc.h"
#include "HLPDF/PDFXMPValues.h"

namespace PDFNumberArraysLocal {
constexpr const char* kSource = "Source/HLPDF/PDFNumberArrays";
constexpr int32_t kListGrowth = 10000;
}  // namespace PDFNumberArraysLocal

void PDFMakeRealArray(PDFObj& out, PDFDoc* doc, const HLVector& values, bool indirect)
{
    if (!doc)
        HLRaise(ArgErr, nullptr, PDFNumberArraysLocal::kSource, 20);
    const int32_t n = values.GetDim();
    PDFObj array;
    doc->NewArray(array, indirect, n);
    for (int32_t i = 0; i < n; ++i) {
        PDFObj real;
        doc->NewReal(real, false, static_cast<float>(values.Get(i)));
        array.SetAt(i, real);
    }
    out = array;
}

void PDFArrayToVector(HLVector& out, const PDFObj& array)
{
    const int32_t n = array.GetArraySize();
    HLVector values(n, 0);
    // GetReal takes integers as well as reals and follows references, so mixed arrays convert; the
    // first element of another kind ends the call with an error.
    for (int32_t i = 0; i < n; ++i)
        values[i] = array.GetAt(i).GetReal();
    out = values;
}

HLArray<PDFObj> PDFVectorToObjArray(const HLVector& values)
{
    HLArray<PDFObj> list;
    list.SetGrowthStep(PDFNumberArraysLocal::kListGrowth);
    list.SetCount(values.GetDim());
    for (int32_t i = 0; i < values.GetDim(); ++i)
        list.SetAt(i, PDFObj::MakeReal(static_cast<float>(values.Get(i))));
    return list;
}

bool HLIsAllDigits(const HLString& text)
{
    for (int32_t i = 0, n = text.GetLength(); i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

void PDFFillUUIDBytes(uint8_t bytes[16], PDFRandomByteSource& source)
{
    source.Fill(bytes, 16);
    // The version bits go in last, since the fill covers all 16 bytes.
    PDFSetUUIDVersionBits(bytes);
}
