// Optional-content layers: one membership dictionary (OCMD) per layer a content tool uses, and
// the catalog's optional-content properties that list the layers for a viewer's layer panel.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLCore/HLString.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

class PDFOptionalContent
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFLayers";

    PDFOptionalContent();

    // The membership dictionary of the layer; a key met before gets its dictionary back and the
    // name is then ignored. PtrInvalid without a document.
    PDFObj GetMembership(uintptr_t key, const HLString& name);
    // Replaces the catalog's "OCProperties" with the groups of all memberships in the order they
    // were made and in panel order; nothing without memberships. PtrInvalid without a document.
    void WriteProperties();

    // Not owned; set by the user of the record.
    PDFDoc* document = nullptr;

private:
    // Parallel arrays in the order the memberships were made.
    HLArray<uintptr_t> keys_;
    HLArray<PDFObj> memberships_;
};
