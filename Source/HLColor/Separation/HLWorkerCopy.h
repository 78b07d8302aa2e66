// Transforms for the workers of a parallel loop (HLParallelTrafo.h). A worker's transform shares
// every member that converts without changing itself and copies the rest: the chains, the colour
// searches (their targets, results and start finders change with every colour) and the members
// whose reference vector another member sets while converting. A member that two places of the
// chain hold stays one object in the copy.
#pragma once

#include "HLMath/HLParallelTrafo.h"

class HLTrafo;

// A transform that converts as the given one does, for another thread; one reference for the
// caller. Null for a null transform and for a chain holding a member that changes while
// converting and has no such copy (another kind of search, the multicolour generation, an
// ink-mixing model, a formula transform): that chain converts on one thread.
HLTrafo* HLCopyForWorker(HLTrafo* trafo);

// The maker that gives every worker such a copy of the transform; the transform must outlive it.
HLTrafoMaker HLWorkerCopyMaker(HLTrafo* trafo);
