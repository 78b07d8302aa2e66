// A page's previous content kept in its page-piece dictionary ("PieceInfo" / "HLPDFTools" /
// "Private") so that a rewrite can be undone, the engine's private values on PDF objects
// (under "_HL_VALUES", never written to a file), and note annotations with their popups.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

// The clock of the page-piece dates: seconds since 1970 (UTC).
using PDFPieceClock = int64_t (*)();
// Replaces the clock (null: the system clock again) and returns the one before.
PDFPieceClock PDFSetPieceClock(PDFPieceClock clock);

// Moves the page's "Contents" and its own "Resources" (or a copy of the inherited ones) into
// "Private" and dates "LastModified" in UTC. A page that holds a stash already keeps it: only
// the date changes. PtrInvalid without a document.
void PDFSavePageToPiece(PDFDoc* doc, const PDFObj& page);
// Moves "Resources" and "Contents" back to the page and removes what becomes empty; nothing for
// a page without a stash.
void PDFRestorePageFromPiece(PDFDoc* doc, const PDFObj& page);

// A note annotation and its popup appended to the page's "Annots", at x, y (-1: the top left
// corner of the inherited MediaBox) in the colour (any type that converts to RGB). PtrInvalid for
// a page without document; a colour that does not convert raises before the page is touched.
void PDFAddNoteAnnotation(const PDFObj& page, double x, double y, const HLString& title, const HLString& contents,
                          const HLVector& color, bool open);

// The private value under the key of a dictionary or stream; null for any other object.
PDFObj PDFGetPrivateValue(const PDFObj& object, PDFName key);
// Stores the private value of a dictionary or stream; other objects are left alone.
void PDFSetPrivateValue(const PDFObj& object, PDFName key, const PDFObj& value);
