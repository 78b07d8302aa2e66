// A matrix kept with its singular value decomposition A = U W V^T, for rank and null space.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"

struct HLSVDecomposition
{
    void Set(const HLMatrix& matrix);
    // Number of singular values of magnitude at least the tolerance.
    int32_t Rank(double tolerance) const;
    // Orthonormal columns spanning the directions that A maps to (almost) nothing: one column
    // per index j of A's width whose singular value is missing or below the tolerance.
    HLMatrix NullSpace(double tolerance) const;

    HLMatrix U;
    HLMatrix V;
    HLMatrix W;
    HLMatrix A;
};
