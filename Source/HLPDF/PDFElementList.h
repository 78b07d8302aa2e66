// The list of graphics elements a content stream paints. A text clip of a clipping path holds
// one; the elements themselves and their operations come with the graphics-element model.
#pragma once
#include "HLCore/HLObject.h"

class PDFElementList : public HLObject
{
public:
    HL_DECLARE_CLASS(PDFElementList, HLObject)

    PDFElementList() = default;
    PDFElementList(const PDFElementList&) = delete;
    PDFElementList& operator=(const PDFElementList&) = delete;
    ~PDFElementList() override = default;
};
