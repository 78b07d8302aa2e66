// Page-tree and colour-space helpers that the analysis and the PDF tools share.
#pragma once
#include "HLCore/HLArray.h"
#include "HLColor/HLChannelNames.h"
#include "HLColor/HLColors.h"
#include "HLMath/HLVector.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

// Appends the leaf pages of the page tree in document order, as the Kids arrays hold them. Each
// node is visited once, so a Kids cycle ends. ArgErr without a document.
void PDFGetPages(PDFDoc* doc, HLArray<PDFObj>& pages);
// The page's Resources dictionary, or the first found going up its Parent chain (within the
// document's object count, so a looping chain ends); else the Resources value of the last node
// visited, as a rule null. Defined with the page tree (PDFPageTree.h).
PDFObj PDFGetInheritedResources(const PDFObj& page);
// The family of a colour space: the name itself, or element 0 of an array; PDF error otherwise.
PDFName PDFGetColorSpaceName(const PDFObj& colorSpace);
// The channel names of a Separation, DeviceN, DeviceCMYK or DeviceRGB space; empty for other
// families.
HLChannelNames PDFGetChannelNames(const PDFObj& colorSpace);
// Whether the value resolves to an array of at least minSize elements whose element 0 is the name.
bool PDFIsArrayOfFamily(const PDFObj& value, PDFName family, int32_t minSize);
// The position of the same stored value in the list (PDFObj::IsSameEntry), -1 when absent.
int32_t PDFIndexOfEntry(const HLArray<PDFObj>& list, const PDFObj& value);
// The engine colour type of a colour space: 'Lab ', 'CMYK', 'RGB ' for Lab, DeviceCMYK and
// DeviceRGB; 0 for other families.
HLColorType PDFGetColorSpaceColorType(const PDFObj& colorSpace);
