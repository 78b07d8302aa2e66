// Page-tree and colour-space helpers that the analysis and the PDF tools share.
#pragma once
#include "HLCore/HLArray.h"
#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFColorSpaces.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

// Appends the leaf pages of the page tree in document order, as the Kids arrays hold them. Each
// node is visited once, so a Kids cycle ends. ArgErr without a document.
void PDFGetPages(PDFDoc* doc, HLArray<PDFObj>& pages);
// The page's Resources dictionary, or the first found going up its Parent chain (within the
// document's object count, so a looping chain ends); else the Resources value of the last node
// visited, as a rule null. Defined with the page tree (PDFPageTree.h).
PDFObj PDFGetInheritedResources(const PDFObj& page);
// The position of the same stored value in the list (PDFObj::IsSameEntry), -1 when absent.
int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value);
