// Geometry on vector points and plain coordinates: polar and spherical coordinates, the
// orientation of three points in the plane (chromaticities against a gamut polygon), triangle
// areas, projections onto lines and simplices, circumcentres, least-squares solutions and the
// completion of an orthonormal basis. Points of a set are the columns of a matrix; angles are
// in radians; null outputs are skipped.
#pragma once
#include <cstdint>

#include "HLMath/HLMatrix.h"
#include "HLMath/HLVector.h"

void CartesianToPolar(double x, double y, double* radius, double* angle);
void PolarToCartesian(double radius, double angle, double* x, double* y);
// The inclination is measured from the +z axis; 0 for the origin.
void CartesianToSpherical(double x, double y, double z, double* radius, double* azimuth, double* inclination);
void SphericalToCartesian(double radius, double azimuth, double inclination, double* x, double* y, double* z);

// +1 when p0, p1, p2 turn counter-clockwise, -1 clockwise; collinear points give -1 when p0
// lies between the others, +1 when p1 does, 0 when p2 lies on the segment p0 p1.
int32_t CounterClockwise(double x0, double y0, double x1, double y1, double x2, double y2);

double CosAngle(const HLVector& u, const HLVector& v);
bool InBox(const HLVector& v, const HLVector& low, const HLVector& high);
double TriangleArea(const HLVector& p, const HLVector& a, const HLVector& b);
// The foot of the perpendicular from p onto the line through a and b (not limited to the segment).
HLVector ProjectOntoLine(const HLVector& a, const HLVector& b, const HLVector& p);
// A vector at right angles to a 3-value vector, not normalised.
HLVector PerpendicularVector(const HLVector& v);
// Moves (v0, v1) by a and then (v2, the coordinate of the first pair nearer an edge) by b
// along the border of the unit square, the overshoot beyond a corner continuing along the next
// edge. Non-finite values, or coordinates so far outside the square that the walk does not
// settle, give the copy unchanged.
HLVector MoveAlongSquareBorder(const HLVector& v, double a, double b);

// Least-squares solution of M x = v; singular values below 1e-6 of the largest count as 0.
HLVector LeastSquaresSolve(const HLMatrix& m, const HLVector& v);
// n x n matrix whose first k columns are the k orthonormal columns of the n x k matrix.
HLMatrix CompleteOrthonormalBasis(const HLMatrix& m);
// Centre of the sphere through the points in the least-squares sense.
HLVector Circumcenter(const HLMatrix& points, double* radius);
// Projection of p onto the affine hull of the vertices; the barycentric weights follow the
// vertex order, and inside tells whether they are all non-negative.
HLVector ProjectOntoSimplex(const HLMatrix& vertices, const HLVector& p, bool* inside, HLVector* barycentric);
