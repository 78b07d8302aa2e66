// Helpers for transform chains that contain an inverse colour transform: a colour sequence (a
// ramp or path) sent through such a chain so that the device values found change smoothly from
// one colour to the next, and a chain whose part up to the inverse is replaced by a sampled
// device link.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"

class HLProgress;
class HLTrafo;
class HLTrafoList;

// The transform's outputs for the columns of colours. More than two columns are resampled to the
// next count of the form 2^k + 1 and worked through HLSmoothInverseSequence, then resampled back;
// the weight pulls each device value towards the line between its neighbours. ArgErr for null.
HLMatrix& HLTransformSmoothSequence(HLMatrix& out, HLTrafo* trafo, const HLMatrix& colors, double weight);
// The worker for 2^k + 1 columns: the ends are transformed directly, then the midpoints level by
// level, each searched from between its neighbours and kept inside bounds they set. The chain's
// first inverse colour transform (if any) gets these bounds as its clip transform during the run;
// its clip transform, start vector, reference vector and distance weight are restored after it.
// Without an inverse each output is clamped to the bounds instead. ArgErr for null.
HLMatrix& HLSmoothInverseSequence(const HLMatrix& colors, double weight, HLMatrix& out, HLTrafo* trafo);

// Replaces the members up to and including the chain's last inverse colour transform (nested
// lists flattened) by a device link sampled from them: method 0 plain, 1 smoothed, 2 built by
// HLBuildInverseLink. The chain's input is carried past the remaining members before the inverse
// by an HLUseRefVectorTrafo, so those members still run. A chain without an inverse is left as
// it is; a method other than 0-2 raises ArgErr and leaves the chain unchanged. Nothing for null.
void HLReplaceInverseByLink(HLTrafoList* list, int32_t quality, int32_t method, HLProgress* progress);
