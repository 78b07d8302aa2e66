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

    // 'A2B0' applies the matrix to XYZ and 'B2A0' its inverse; a singular matrix raises
    // SingularMatrixErr with the new 'A2B0' already in place.
    void SetMatrix(const HLMatrix& matrix);
};

// An abstract profile: class 'abst', colour space and PCS 'XYZ '.
class HLICCProfileAbst : public HLICCProfile
{
public:
    HLICCProfileAbst();

    // The profile becomes XYZ to XYZ with an 'A2B0' that applies the matrix.
    void SetMatrix(const HLMatrix& matrix);
    // 'A2B0' sampled from the transform on a grid of the points, with 256-entry curves; colour
    // space and PCS become the transform's types. A null transform changes nothing.
    void SetTrafo(HLTrafo* trafo, int32_t gridPoints, HLProgress* progress);
};
