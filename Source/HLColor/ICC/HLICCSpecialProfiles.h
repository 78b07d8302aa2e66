// Ready-made kinds of profile for the profiler: colour-space and abstract profiles that start
// empty over XYZ and take their table from a matrix or a transform. Their tables are 'mft2'
// tags filled by sampling. Like every profile subclass they answer the class name "HLICCProfile".
#pragma once
#include <cstdint>

#include "HLColor/ICC/HLICCProfile.h"

class HLMatrix;
class HLProgress;
class HLTrafo;

// A colour-space profile: class 'spac', colour space and PCS 'XYZ '.
class HLICCProfileSpace : public HLICCProfile
{
public:
    HLICCProfileSpace();

    // An 'A2B0' applying the 3 x 3 matrix to XYZ and a 'B2A0' applying its inverse. The 'A2B0'
    // is in place before the inverse is taken: a singular matrix raises SingularMatrixErr and
    // leaves an older 'B2A0'.
    void SetMatrix(const HLMatrix& matrix);
};

// An abstract profile: class 'abst', colour space and PCS 'XYZ '.
class HLICCProfileAbst : public HLICCProfile
{
public:
    HLICCProfileAbst();

    // The profile becomes XYZ to XYZ with an 'A2B0' that applies the 3 x 3 matrix.
    void SetMatrix(const HLMatrix& matrix);
    // An 'A2B0' sampled from the transform on the grid points per input, its per-channel ends in
    // 256-entry tables; colour space and PCS become the transform's types. Null does nothing.
    void SetTrafo(HLTrafo* trafo, int32_t gridPoints, HLProgress* progress);
};
