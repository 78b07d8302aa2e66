// The split of a transform chain for a sampled table (a device link or an ICC LUT tag): the
// per-channel curves at its start go to the input tables, those at its end to the output
// tables, and the rest to the grid, with colour-type converters so that every part keeps the
// chain's own types at its ends.
#pragma once
#include <cstdint>

class HLTrafo;
class HLTrafoList;

// Empties the given lists (any may be null) and, for a transform, fills them: input curves
// (source type to source type), table part (source to destination type) and output curves
// (destination to destination type). Input curves are taken only while their own table grid
// fits the link's grid for the quality. Without any table member the table list gets an
// identity converter. An XYZ source with a non-XYZ, non-spectral destination and all three
// lists given gets gamma curves that put the D50 white at 0.875 of every grid axis. Members
// left for the table without a table list raise ArgErr.
void HLLinkFromTrafoList(HLTrafo* trafo, HLTrafoList* inputCurves, HLTrafoList* table, HLTrafoList* outputCurves,
                         int32_t quality);
