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
// The page's Resources, or the first found going up its Parent chain (a Parent met before ends
// the walk); null when none.
PDFObj PDFGetInheritedResources(const PDFObj& page);
// The position of the same stored value in the list (PDFObj::IsSameEntry), -1 when absent.
int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value);
// The colour of a Separation or DeviceN space for the tints (0..1 each): its tint transform into
// the alternate space, in the engine's units of that space. False when the alternate space or
// the function is not one that can be evaluated here; functions of type 0, 3 and 4 raise UndefProc.
bool PDFEvaluateTint(const PDFObj& colorSpace, const HLVector& tints, HLVector& out);
