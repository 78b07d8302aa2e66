// Strips for hand-held and strip-reading instruments: the patches of a chart are dealt into
// strips that each span the whole lightness range, and each strip is ordered so that
// neighbouring patches differ as much as possible.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"

class HLGenerateStrips
{
public:
    HLGenerateStrips();
    virtual ~HLGenerateStrips();

    // Shares the patches (device values, one per column); a strip length below 1 becomes the
    // integer part of the square root of the patch count.
    void SetData(const HLMatrix& patches, int32_t stripLength);
    // The patches, re-ordered once Generate has run.
    HLMatrix GetData() const { return chart; }
    int32_t GetStripLength() const { return stripLength; }

    // Sorts the patches by lightness, deals them in turn into strips of the strip length and
    // appends every strip as OrderStrip orders it.
    virtual void Generate();
    // The strip darkest last and spread so that lightness jumps between neighbours, then improved
    // by exchanges that raise the smaller outer neighbour difference. The number is not used.
    virtual HLMatrix OrderStrip(const HLMatrix& strip, int32_t stripNumber);

private:
    HLMatrix chart;
    int32_t stripLength;
};
