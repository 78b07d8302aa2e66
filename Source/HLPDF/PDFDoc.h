// The PDF document as the object values need it: resolution of references, the presence of an
// object, deep copies of bodies and the modified marks of objects. The document itself (object
// table, reading, writing) is built on this class; until then these operations raise UndefProc.
#pragma once
#include <cstdint>

#include "HLCore/HLObject.h"
#include "HLPDF/PDFObj.h"

class PDFDoc : public HLObject
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFDoc";

    PDFDoc() = default;
    PDFDoc(const PDFDoc&) = delete;
    PDFDoc& operator=(const PDFDoc&) = delete;

    // The object of that number.
    virtual PDFObj GetObject(int32_t number);
    // Whether the object is in memory or its place in the file is known.
    virtual bool IsAvailable(int32_t number) const;
    virtual PDFObj CopyObject(const PDFObj& source, bool deep, bool keepDirect, bool strict, bool copyDataAtOnce);
    virtual void SetModified(int32_t number, bool modified);
    virtual void DeleteObject(int32_t number);
};
