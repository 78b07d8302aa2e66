// Transforms for the workers of a parallel loop (HLParallelTrafo.h). A worker's transform shares
// every member that converts without changing itself and copies the rest: the chains, the colour
// searches (their targets, results and start finders change with every colour) and the members
// whose reference vector another member sets while converting. A member that two places of the
// chain hold stays one object in the copy.
#pragma once

#include "HLMath/HLParallelTrafo.h"

class HLTrafo;

// A transform that converts as the given one does, for another thread; one reference for the
// caller. A null transform gives null.
HLTrafo* HLCopyForWorker(HLTrafo* trafo);

// The maker that gives every worker such a copy of the transform; the transform must outlive it.
HLTrafoMaker HLWorkerCopyMaker(HLTrafo* trafo);
