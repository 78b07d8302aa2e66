// The fixed settings of the profile type "MergeDeviceLink" that follow from its options alone.
#pragma once
#include <cstdint>

#include "HLColor/HLColors.h"
#include "HLCore/HLTemplates.h"
#include "HLMath/HLTrafo.h"

// The colour-exception flag sets handed to a merged device link.
struct StrandMergeLinkExceptions
{
    int32_t flags = 0;
    int32_t optimisation = 0;
};

// Nothing for two different profiles; for one profile on both sides no linearisation, and
// without an abstract profile pure primaries, secondaries and paper besides; a non-RGB source
// separated with "KeepSeparation", "MaximizeBlack" or "Normalize" also keeps its duplex colours
// and primaries and its triplex colours below the total ink.
StrandMergeLinkExceptions StrandMergeLinkExceptionFlags(bool sameProfile, bool withAbstract, HLColorType sourceType,
                                                        int32_t method);

// The quality level of a link: 4 - the "DLQuality" value when that is set, else by the grid
// size of the link table (0 below 4 points, 3 for 4 and 5, 2 for 6, 1 from 7 on).
int32_t StrandLinkQualityLevel(int32_t option, int32_t gridPoints);

// Runs call with slot holding lent and puts the slot's earlier transform back afterwards, also
// when the call fails.
template <typename F>
void StrandWithLentTrafo(HLObjectPtr<HLTrafo>& slot, HLTrafo* lent, F&& call)
{
    const HLObjectPtr<HLTrafo> own = slot;
    slot = HLObjectPtr<HLTrafo>(lent);
    try {
        call();
    } catch (...) {
        slot = own;
        throw;
    }
    slot = own;
}
