// Convex hull of a point cloud in any dimension, built incrementally (beneath-beyond) as a set
// of simplices that triangulate the hull's interior, linked to their neighbours across shared
// facets. The hull's surface is the set of facets without a neighbour.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLSortClasses.h"
#include "HLMath/HLVector.h"

// A simplex over columns of a point matrix. Copies share their arrays and matrices.
struct HLSimplex
{
    HLSimplex() = default;
    HLSimplex(const HLArray<int>& vertexIndices, const HLMatrix& points);

    // Takes the indices sorted ascending and recomputes the base point and edge inverse.
    void SetVertices(const HLArray<int>& vertexIndices, const HLMatrix& points);
    void Update(const HLMatrix& points);
    // One weight per vertex; the last vertex gets 1 minus the others' sum.
    HLVector Barycentric(const HLVector& p) const;
    // The same for a point given as n values stride apart (a column of a row-major matrix).
    void Barycentric(const double* p, int64_t stride, double* weights) const;
    double SmallestWeight(const double* p, int64_t stride) const;
    void SetNeighbour(int32_t position, int32_t simplex);
    // The simplex across the facet opposite the vertex at the position, -1 for none.
    int32_t GetNeighbour(int32_t position) const;
    bool IsBoundaryFacet(int32_t position) const { return GetNeighbour(position) < 0; }
    int32_t GetVertexCount() const { return vertices.GetCount(); }

    HLArray<int> vertices;
    // Empty means no neighbour anywhere.
    HLArray<int> neighbours;
    // The point of the last vertex.
    HLVector basePoint;
    // Pseudo-inverse of the matrix whose column i is point(vertex i) - base point.
    HLMatrix edgeInverse;
};

struct HLTriangulation
{
    HLTriangulation();

    void Clear() { simplices.RemoveAll(); }
    void Build(const HLMatrix& pointSet);
    // Dimension + 1 well-spread candidates: the smallest and the largest coordinate sum, then
    // each time the point farthest from the affine hull of those chosen.
    HLArray<int> InitialSimplex(const HLMatrix& pointSet, const HLArray<int>& candidates) const;
    // Adds the cone from the point to every boundary facet that sees it; old simplices stay.
    void AddPoint(int32_t pointIndex);
    // Links two simplices with sorted vertex lists across their shared facet; false when they
    // differ in more than one vertex.
    bool LinkNeighbours(int32_t a, int32_t b);
    // The first simplex in first .. last (negative: 0, the last) that contains p within the
    // tolerance, or -1.
    int32_t Locate(const HLVector& p, int32_t first = -1, int32_t last = -1) const;
    // The candidate position to add next, or -1 when the first candidate sees no boundary facet
    // or none lies beyond the tolerance.
    int32_t FarthestOutsideCandidate(const HLArray<int>& candidates) const;
    void Append(const HLSimplex& simplex) { simplices.Add(simplex); }
    int32_t GetSimplexCount() const { return simplices.GetCount(); }
    const HLSimplex& GetSimplex(int32_t i) const { return simplices.GetAt(i); }
    // The vertices of the boundary facets, each once, in order of discovery.
    HLArray<int> HullVertices() const;
    // The sorted unique edges of the boundary facets.
    HLArray<HLEdge> BoundaryEdges() const;

    HLArray<HLSimplex> simplices;
    HLMatrix points;
    double tolerance;

private:
    int32_t LocateColumn(int32_t column, int32_t first, int32_t last) const;
};
