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
};

// An abstract profile: class 'abst', colour space and PCS 'XYZ '.
class HLICCProfileAbst : public HLICCProfile
{
public:
    HLICCProfileAbst();
};
