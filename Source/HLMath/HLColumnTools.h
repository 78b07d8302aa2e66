// Tools over data sets stored one sample per column: the sample nearest to a colour, comparing
// and appending sample sets, resampling, removing repeated samples, merging repeated
// measurements of one patch by averaging, and a robust centre of a point cloud. Stateless.
#pragma once
#include <cstdint>

#include "HLCore/HLArray.h"
#include "HLMath/HLMatrix.h"
#include "HLMath/HLStatistic.h"
#include "HLMath/HLVector.h"

// The first column with the smallest distance to the vector (an exact hit ends the search),
// with its Euclidean distance; -1 and the largest double for no columns or another height.
int32_t FindNearestColumn(const HLMatrix& m, const HLVector& v, double* distance);
// Distance of column i of a to column i of b, for every column of a.
HLVector ColumnDistances(const HLMatrix& a, const HLMatrix& b);
HLStatistic ColumnDistanceStatistic(const HLMatrix& a, const HLMatrix& b);
// ColumnDistanceStatistic(a, b).GetRMS() with the same numbers, without a vector per column.
double ColumnDistanceRMS(const HLMatrix& a, const HLMatrix& b);
// Same size, and corresponding columns differ by at most the tolerance in every row.
bool ColumnsWithinTolerance(const HLMatrix& a, const HLMatrix& b, double tolerance);
// Every column of b lies within the tolerance (Euclidean) of some column of a.
bool AllColumnsMatched(const HLMatrix& a, const HLMatrix& b, double tolerance);
// The names the chart tools use for the two comparisons: the same samples in the same order, and
// every sample of b found in a.
inline bool HLMatricesEqual(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    return ColumnsWithinTolerance(a, b, tolerance);
}
inline bool HLMatrixContains(const HLMatrix& a, const HLMatrix& b, double tolerance)
{
    return AllColumnsMatched(a, b, tolerance);
}
// The columns of a followed by those of b (a shared copy when either has none).
HLMatrix ConcatColumns(const HLMatrix& a, const HLMatrix& b);
// The listed columns of m in the list's order, with m's colour type; an index outside m raises
// IndexError.
HLMatrix SelectColumns(const HLMatrix& m, const HLArray<int32_t>& columns);
void ClearMatrix(HLMatrix& m);
// Every row resampled to n values by linear interpolation (a copy when the width is n).
HLMatrix ResampleColumns(const HLMatrix& m, int32_t n);

// Groups of two or more columns within the tolerance, in lexicographic column order, each
// group led by its first column in that order.
HLArray<int> FindDuplicateColumns(const HLMatrix& m, double tolerance);
// Drops every later column within the tolerance (in every row) of a kept earlier one, and the
// same columns of the paired matrix, which may be m itself.
void RemoveDuplicateColumns(HLMatrix& m, HLMatrix& paired, double tolerance);
// Replaces the value columns of every group of key columns within the tolerance of the group's
// first by their average. Columns keep their places; every output may be null.
void MergeDuplicateColumns(const HLMatrixData& keys, HLMatrix& values, double tolerance,
                           const HLAverageMethod& method, int32_t* merged, int32_t* groups,
                           double* meanDistance, double* maxDistance);
// The centroid of the points; for more than two, the inverse-square-distance mean around it,
// so that outliers weigh less than points near the centre.
HLVector RobustCentre(const HLMatrix& points);
