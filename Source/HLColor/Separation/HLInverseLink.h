// The sampled device link of a chain that contains an inverse colour transform. The table grows
// from a coarse grid by halving its spacing, and every node is searched again from the value the
// coarser table predicts, taking the new value over only as far as it improves the colour error
// relative to how far it moves the node: neighbouring nodes come from neighbouring starts, so the
// table stays smooth where independent searches would jump between black solutions.
#pragma once
#include <cstdint>

class HLInvColorTrafo;
class HLLinkGenericTrafo;
class HLProgress;
class HLTrafo;

// A new link (one reference for the caller), null when the chain or the inverse is null. The
// quality is a link quality code; -3 fills the table from the model without any node search.
// The inverse is changed during the build and left with the precision, start step and error
// limit it had, and an empty start vector, also when the build fails.
HLLinkGenericTrafo* HLBuildInverseLink(HLTrafo* chain, HLInvColorTrafo* inverse, int32_t quality,
                                       HLProgress* progress);
