// Page content streams that page-wise tools can rewrite: a page's "Contents" array joined into
// one stream, content streams shared between pages copied so that each page owns its own, and a
// page's content turned into a form XObject that a new, minimal content paints.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLPDF/PDFObj.h"

class HLReport;
class PDFDoc;

// A "Contents" array becomes one new stream of the decoded parts, each after the first behind a
// line feed; read now puts the joined data into memory at once (without it they can be read
// once, by the writer or by one reader). A single stream or no content stays. PtrInvalid without
// a document; PDF error 18 for a part that cannot be decoded.
void PDFMergePageContents(PDFDoc* doc, const PDFObj& page, bool readNow);
// Every content stream used by an earlier page of the list is replaced, on each later page, by a
// copy of its own; the report's "Convert" list says so once per kind. A page or content stream
// that is no reference is PDF error 9.
void PDFResolveDuplicatePageStreams(PDFDoc* doc, const HLArray<PDFObj>& pages, HLReport* report);
// The page's content (joined, in memory) becomes a form XObject, returned in form, that a new content paints
// as /Fm0 after filling an A4 rectangle with white; the form takes the page's own Resources (or a
// copy of the inherited ones) and the (inherited) MediaBox as BBox. ArgErr without a document.
void PDFPageToFormXObject(PDFDoc* doc, const PDFObj& page, PDFObj& form);
// The bytes of packed image data: rows padded to whole bytes.
int64_t PDFImageDataSize(int32_t width, int32_t height, int32_t components, int32_t bits);
