// Grid sizes of the regular tables the engine samples from transforms (device links and the
// tables of profiles): the same number of grid points on every input channel, chosen by the
// number of input channels and a quality level.
#pragma once
#include <cstdint>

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
