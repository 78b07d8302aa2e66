#include "HLMath/HLSVDecomposition.h"

#include <algorithm>
#include <cmath>

#include "HLMath/HLVectorGeometry.h"

void HLSVDecomposition::Set(const HLMatrix& matrix)
{
    A = matrix;
    A.SVD(U, W, V);
}

int32_t HLSVDecomposition::Rank(double tolerance) const
{
    const int32_t m = std::min(W.GetWidth(), W.GetHeight());
    int32_t rank = 0;
    for (int32_t i = 0; i < m; ++i)
        if (std::fabs(W.GetUnchecked(i, i)) >= tolerance)
            ++rank;
    return rank;
}

HLMatrix HLSVDecomposition::NullSpace(double tolerance) const
{
    const int32_t n = A.GetWidth();
    auto small = [&](int32_t j) {
        return j >= W.GetHeight() || j >= W.GetWidth() || std::fabs(W.GetUnchecked(j, j)) < tolerance;
    };
    int32_t count = 0;
    for (int32_t j = 0; j < n; ++j)
        count += small(j) ? 1 : 0;
    if (count == 0)
        return HLMatrix(n, 0);
    const HLMatrix basis = CompleteOrthonormalBasis(V);
    HLMatrix result(n, count);
    int32_t column = 0;
    for (int32_t j = 0; j < n; ++j)
        if (small(j))
            result.SetCol(column++, basis.GetCol(j));
    return result;
}
