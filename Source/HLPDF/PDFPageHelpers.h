// Page-tree and colour-space helpers that the analysis and the PDF tools share.
#pragma once
#include "HLCore/HLArray.h"
#include "HLColor/HLChannelNames.h"
#include "HLPDF/PDFObj.h"

class PDFDoc;

// Appends the leaf pages of the page tree in document order, as the Kids arrays hold them. Each
// node is visited once, so a Kids cycle ends. ArgErr without a document.
void PDFGetPages(PDFDoc* doc, HLArray<PDFObj>& pages);
// The page's Resources, or the first found going up its Parent chain (a Parent met before ends
// the walk); null when none.
PDFObj PDFGetInheritedResources(const PDFObj& page);
// The family of a colour space: the name itself, or element 0 of an array; PDF error otherwise.
PDFName PDFGetColorSpaceName(const PDFObj& colorSpace);
// The channel names of a Separation, DeviceN, DeviceCMYK or DeviceRGB space; empty for other
// families.
HLChannelNames PDFGetChannelNames(const PDFObj& colorSpace);
// Whether the value resolves to an array of at least minSize elements whose element 0 is the name.
bool PDFIsArrayOfFamily(const PDFObj& value, PDFName family, int32_t minSize);
