#include "HLPDF/PDFDoc.h"

#include "HLCore/HLError.h"

PDFObj PDFDoc::GetObject(int32_t)
{
    HLRaise(UndefProc, nullptr, kSource, 100);
}

bool PDFDoc::IsAvailable(int32_t) const
{
    HLRaise(UndefProc, nullptr, kSource, 110);
}

PDFObj PDFDoc::CopyObject(const PDFObj&, bool, bool, bool, bool)
{
    HLRaise(UndefProc, nullptr, kSource, 120);
}

void PDFDoc::SetModified(int32_t, bool)
{
    HLRaise(UndefProc, nullptr, kSource, 130);
}

void PDFDoc::DeleteObject(int32_t)
{
    HLRaise(UndefProc, nullptr, kSource, 140);
}
