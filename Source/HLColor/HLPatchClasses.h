// Patch classes: what kind of colour a chart patch is (paper, a solid primary, an overprint of
// two or three inks, grey, a corner or an edge of the device cube), as a set of bits that data
// tools, filters and the look-up grid training select patches by.
#pragma once
#include <cstdint>
#include <vector>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

enum HLPatchClassFlags : int32_t {
    kPatchPrimary = 0x1,
    kPatchCMYPrimary = 0x2,
    kPatchSecondary = 0x4,
    kPatchDuplex = 0x8,
    kPatchTriplex = 0x10,
    kPatchVertice = 0x20,
    kPatchBorder = 0x40,
    kPatchGray = 0x80,
    kPatchWhite = 0x100,
    kPatchEdge = 0x200,
    kPatchChromaEdge = 0x400,
    kPatchFullPrimary = 0x800,
    kPatchCMYonly = 0x1000,
    kPatchCMYKonly = 0x2000,
    kPatchBlack = 0x4000,
};

// Device channels count as at 0 within the tolerance and as full within it of 100 (255 for
// RGB); other types compare with their nominal minimum and maximum.
int32_t HLGetPatchClasses(const HLVector& color, double tolerance);
// The name of a single bit; "Unknown" for anything else.
const char* HLGetPatchClassName(int32_t flag);
// The number of columns whose classes share a bit with the mask.
int32_t HLCountPatchClasses(const HLMatrix& data, int32_t mask, double tolerance);
// The classes of every column, in column order.
std::vector<int32_t> HLGetColumnPatchClasses(const HLMatrix& data, double tolerance);
