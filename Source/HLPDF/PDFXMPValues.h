// The values the XMP properties of a document are made of: namespace URIs of the schemas the
// packet uses, dates read from PDF date strings, and random UUIDs for document and instance IDs.
#pragma once
#include <cstdint>

#include "HLCore/HLDateTime.h"
#include "HLCore/HLString.h"

// Namespace URIs of the schemas, byte-exact: XMP readers match them literally. The RDF syntax
// namespace is kXMPRDFNamespace of PDFXMPMetadata.h.
extern const char* const kPDFXMPNamespaceXMP;     // xmp, XMP basic schema
extern const char* const kPDFXMPNamespacePDF;     // pdf, PDF schema
extern const char* const kPDFXMPNamespaceDC;      // dc, Dublin Core elements 1.1
extern const char* const kPDFXMPNamespaceXMPMM;   // xmpMM, XMP media management
extern const char* const kPDFXMPNamespacePDFXID;  // pdfxid, PDF/X identification

// The namespace URI of a prefix "xmp", "pdf", "dc", "xmpMM" or "pdfxid"; the empty text for any
// other prefix.
const char* PDFXMPNamespaceURI(const HLString& prefix);

// Random bytes from the system's random source (getrandom), so that two processes started at the
// same moment draw different bytes.
class PDFRandomByteSource
{
public:
    static constexpr const char* kSource = "Source/HLPDF/PDFXMPValues";
    // SystemError when the system cannot deliver the bytes.
    void Fill(uint8_t* bytes, int32_t count);
};

// The date of a PDF date string "D:YYYYMMDDHHmmSS" with an optional zone "Z", "+HH'mm'" or
// "-HH'mm'": each field only when all of its digits are there; year 0, January 1, 00:00:00 and no
// zone for what is missing. Never fails.
HLDateTime PDFParseDate(const HLString& text);

// Sets the version (4) and variant (10) bits of 16 random bytes.
void PDFSetUUIDVersionBits(uint8_t bytes[16]);
// 16 fresh random bytes with the version and variant bits of a random UUID.
void PDFMakeUUIDBytes(uint8_t bytes[16]);
// The 8-4-4-4-12 form in lower-case hexadecimal digits.
HLString PDFFormatUUID(const uint8_t bytes[16]);
// A new random UUID as text (36 characters).
HLString PDFMakeUUIDString();
