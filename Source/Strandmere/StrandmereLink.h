// What the multicolour link exports share with the link exports: the grid of a quality code and
// the sampling of a transform into a link.
#pragma once
#include <cstdint>

class HLLinkGenericTrafo;
class HLTrafo;

// q above 0: 2^q + 1 grid points per input channel; 0 and below: the quality level itself.
int32_t HLLinkGridFromQuality(int32_t quality);
// The link's table replaced by the transform sampled on the quality's grid, with the engine's
// default link options and no progress.
void HLSampleIntoLink(HLLinkGenericTrafo* link, HLTrafo* trafo, int32_t quality);
