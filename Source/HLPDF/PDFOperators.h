// What kind of content-stream operator a name is, and the overprint listing: one line per
// painting operator with the colours it uses and the overprint settings in force.
#pragma once
#include <cstdint>

#include "HLCore/HLString.h"
#include "HLPDF/PDFNames.h"

class PDFGraphicState;

// The set predicates compare names of the global table by identity, so a name interned only in
// a document's own context is not one of theirs.
bool PDFIsPathConstructionOperator(PDFName op);
// n (end the path without painting) counts as painting.
bool PDFIsPathPaintingOperator(PDFName op);
bool PDFIsTextShowingOperator(PDFName op);
// Path painting, text showing, sh, Do and BI.
bool PDFIsMarkingOperator(PDFName op);
// Graphics-state and text-state operators; the clipping operators W and W* among them.
bool PDFIsStateOperator(PDFName op);
// One of the 73 operators of ISO 32000-1 Annex A, compared by text (case-sensitive).
bool PDFIsContentOperator(PDFName op);

class PDFOverprintListing
{
public:
    explicit PDFOverprintListing(int32_t firstNumber = 1) : number_(firstNumber) {}

    // "<number>. <op>, <colours> OP=<stroke>,op=<fill>,OPM=<mode>\n" into the result (emptied
    // first); nothing for n, whose number is not used up.
    HLString& PDFDescribeOverprint(HLString& result, PDFName op, const PDFGraphicState& state);

    int32_t GetNumber() const { return number_; }
    void SetNumber(int32_t number) { number_ = number; }

private:
    int32_t number_;
};
