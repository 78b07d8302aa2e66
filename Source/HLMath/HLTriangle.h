// A triangle in any dimension with the pseudo-inverse of its edge matrix kept, so that repeated
// barycentric coordinates, closest points and line intersections (gamut surfaces) cost one
// matrix-vector product each.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

struct HLTriangle
{
    HLTriangle() = default;
    HLTriangle(const HLVector& p0, const HLVector& p1, const HLVector& p2);

    void Set(const HLVector& p0, const HLVector& p1, const HLVector& p2);
    HLVector GetVertex(int32_t i) const;
    // (u, v) = edge inverse x (q - p0) and w = 1 - u - v weigh p1, p2 and p0 for the projection
    // of q onto the triangle's plane.
    void Weights(const HLVector& q, double& u, double& v, double& w) const;
    // True when the orthogonal projection of q onto the plane lies in the triangle (edges
    // included); the foot is that projection and the distance |q - foot|. Null outputs are skipped.
    bool Project(const HLVector& q, double* distance, HLVector* foot) const;
    // Where the line through q along the direction meets the triangle's plane; true when that
    // point lies in the triangle. Only three dimensions give a solvable system: otherwise, and
    // for a line parallel to the plane, the hit is empty and the result false.
    bool IntersectLine(const HLVector& q, const HLVector& direction, HLVector* hit) const;
    // Distance from q to the nearest point of the triangle, which the output receives.
    double ClosestPoint(const HLVector& q, HLVector* closest) const;

    HLMatrix edgeInverse;
    HLVector p0;
    HLVector p1;
    HLVector p2;
};
