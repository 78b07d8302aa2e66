// A convex polytope given as half-spaces x . a_j <= b_j, one constraint direction per column of
// the normals, for in-gamut tests and for moving colours onto the gamut surface.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

struct HLHalfSpaceSet
{
    // The caller fills the normals (see AppendCubeSurfaceDirections) and then fits the offsets.
    HLHalfSpaceSet() = default;

    // The k products x . a_j.
    HLVector ConstraintValues(const HLVector& x) const;
    // The tightest offsets for which every point (column) lies inside; the normals take the
    // points' colour type.
    void Fit(const HLMatrix& points);
    // b_j = the largest x_i . a_j over the columns x_i; no columns give -infinity.
    HLVector SupportValues(const HLMatrix& points) const;
    // The largest excess x . a_j - b_j: <= 0 inside, > 0 outside; -infinity without constraints.
    double MaxExcess(const HLVector& x) const;
    // Pushes or pulls x along the normal of its most violated (or least satisfied) constraint
    // until that constraint holds with equality, at most k times.
    HLVector MoveToBoundary(const HLVector& x) const;

    HLMatrix normals;
    HLVector offsets;
};

// Appends, as columns in grid order, the points of the grid with steps points per axis on
// [0, 1]^n that lie on the cube's surface, each mapped to [-1, 1]^n.
void AppendCubeSurfaceDirections(HLMatrix& matrix, int32_t n, int32_t steps);
