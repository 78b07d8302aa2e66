// Grid sizes of the regular tables the engine samples from transforms (device links and the
// tables of profiles): the same number of grid points on every input channel, chosen by the
// number of input channels and a quality level.
#pragma once
#include <cstdint>

class HLTrafo;
class HLTrafoList;

// Quality levels; positive values are explicit grid-point counts.
enum HLLinkQuality : int32_t {
    kHLLinkStandard = 0,
    kHLLinkCoarse = -1,
    kHLLinkFine = -2,
    kHLLinkNoTable = -3,
    kHLLinkCoarsest = -4,
    kHLLinkFinest = -5,
    kHLLinkFineStandard = -6,
};

// Grid points per input channel: a positive quality is the count itself, -3 is returned as it
// is, the levels 0, -1, -2, -4, -5, -6 read the table (channel counts below 1 as 1, above 15 as
// 15); a quality below -6 raises ArgErr.
int32_t HLLinkGridPoints(int32_t channels, int32_t quality);

// The next grid of the form 2^k + 1 at or above the count (2 for 1 and 2, at most 65); counts
// below 1 are returned unchanged.
int32_t HLRoundUpGridPoints(int32_t count);
// 2^e + 1 for e > 0 (the shift taken modulo 32); 0 and the negative quality levels unchanged.
int32_t HLGridPointsFromExponent(int32_t e);
// The quality level whose grid for the channel count is nearest to the count, the finer level
// on ties; a channel count or count below 1 returns the count.
int32_t HLLinkQualityForGridPoints(int32_t channels, int32_t count);
// The grid of a link sampled from the transform: HLLinkGridPoints for its input count, widened
// so that its nodes include every node of the table the first matching member was read from
// (or that table's own grid when it is finer); 0 for null.
int32_t HLLinkGridPointsForTrafo(HLTrafo* trafo, int32_t quality);
// Appends the transform to the list, or its members when it is a list itself, nested lists
// flattened; each with a new reference. Null is ignored.
void HLAppendFlattened(HLTrafoList& list, HLTrafo* trafo);
