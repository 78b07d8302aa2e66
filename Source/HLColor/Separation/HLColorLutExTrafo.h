// The colour look-up grid of printer B2A tables: every node it stores passes the total ink limit
// first, so that fitting never leaves a node printing more ink than the printer takes.
#pragma once

#include "HLColor/HLColorLutTrafo.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLVector.h"

class HLInkLimitTrafo;

class HLColorLutExTrafo : public HLColorLutTrafo
{
public:
    // With an ink-type limit vector (its darkest allowed colour) nodes are limited to the total.
    HLColorLutExTrafo(HLColorType type, double totalInk, const HLVector& inkLimits);
    ~HLColorLutExTrafo() override;

    // The node limited when it has more than three channels; a channel outside 0-100 that the
    // limit only clipped to its bound keeps its unlimited value, so extrapolating fits survive.
    void SetNodeByIndex(int32_t node, const HLVector& value) override;

    HLInkLimitTrafo* GetInkLimit() const { return inkLimit_.GetPtr(); }

protected:
    // With the plain ink limit, once it is prepared for the grid's output type, limiting a node
    // only reads it: workers may store nodes side by side.
    bool StoresConcurrently() override;

private:
    HLObjectPtr<HLInkLimitTrafo> inkLimit_;
};
