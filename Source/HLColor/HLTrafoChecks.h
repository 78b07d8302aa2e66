// Whether a transform reproduces expected results: one vector, a data set, and the 8-bit pixel
// paths against the same data quantised to bytes over the colour types' nominal ranges. Used to
// decide whether a conversion can be replaced by a simpler one. Every check answers true or
// false and raises ArgErr only for a missing transform or data.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

class HLTrafo;

// Flag bit of HLCheckTrafoPixels8: compare the pixels as colours of the destination type (a
// negative tolerance then compares only the two pixel paths); clear: compare the bytes.
constexpr int32_t kHLCheckPixelsAsColors = 0x80;

// The largest channel difference between the transformed input and the target is at most the
// tolerance.
bool HLTrafoMapsWithin(HLTrafo* trafo, const HLVector& input, const HLVector& target, double tolerance);
// The same for every column of src against the column of dst; the first miss answers false.
bool HLCheckTrafo(HLTrafo* trafo, const HLMatrix& src, const HLMatrix& dst, double tolerance);
// HLCheckTrafo, then, for a transform with a direct 8-bit path, that path on the quantised data:
// with tolerance 0 the bytes must match exactly, otherwise the colours within the tolerance.
bool HLCheckTrafo8Bit(HLTrafo* trafo, const HLMatrix& src, const HLMatrix& dst, double tolerance);
// count interleaved pixels of the source dimension against expected pixels of the destination
// dimension, converted once as an image row and once through the per-channel path; both paths
// must also give the same bytes. Bytes a path does not write keep the value 57.
bool HLCheckTrafoPixels8(HLTrafo* trafo, int32_t count, const uint8_t* srcBytes, const uint8_t* expectedBytes,
                         int32_t flags, double tolerance);
