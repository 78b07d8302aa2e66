// The document information dictionary transferred into a document's XMP packet.
#pragma once

#include "HLCore/HLString.h"
#include "HLPDF/PDFXMPMetadata.h"

class PDFDoc;

// Sets "pdfxid:GTS_PDFXVersion" to the version; keeps an existing "xmpMM:DocumentID" (else a new
// "uuid:" one), gives a new "xmpMM:InstanceID", keeps or adds RenditionClass "default" and
// VersionID "1"; then transfers the information dictionary (made empty when the document has
// none): Title, Author, Subject, Keywords, Creator and Producer strings as dc:title, dc:creator,
// dc:description, pdf:Keywords, xmp:CreatorTool and pdf:Producer where not present yet (UTF-16
// text with a byte-order mark, other strings Latin-1, both to UTF-8); CreationDate and ModDate as
// xmp:CreateDate, xmp:ModifyDate and xmp:MetadataDate in ISO form, replacing; the Trapped name
// as pdf:Trapped. Entries of another kind are skipped. Nothing happens without packet or document.
void PDFSetXMPFromInfo(PDFXMPMetadata* packet, PDFDoc* doc, const HLString& version);
// The text of a PDF text string in UTF-8: UTF-16 big-endian after the byte-order mark FE FF,
// every other string read as Latin-1.
HLString PDFTextStringToUTF8(const HLArray<uint8_t>& bytes);
