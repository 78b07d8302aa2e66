// Shared helpers of the maths tests: vectors and point matrices from literals, and near-equality
// of vectors.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>

#include "HLMath/HLMatrix.h"
#include "HLCore/HLRandom.h"
#include "HLMath/HLVector.h"

inline HLVector Vec(std::initializer_list<double> values)
{
    HLVector v(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

// Columns given point by point.
inline HLMatrix Columns(int32_t height, std::initializer_list<std::initializer_list<double>> points)
{
    HLMatrix m(height, static_cast<int32_t>(points.size()));
    int32_t c = 0;
    for (auto& p : points) {
        int32_t r = 0;
        for (double x : p)
            m.GetRef(r++, c) = x;
        ++c;
    }
    return m;
}

inline void ExpectNear(const HLVector& a, const HLVector& b, double tolerance = 1e-12)
{
    ASSERT_EQ(a.GetDim(), b.GetDim());
    for (int32_t i = 0; i < a.GetDim(); ++i)
        EXPECT_NEAR(a.Get(i), b.Get(i), tolerance) << "index " << i;
}

// k x n points uniform in [0, 1), reproducible from the seed, column by column.
// The n x n identity matrix.
inline HLMatrix Identity(int32_t n)
{
    HLMatrix m(n, n);
    m.SetIdentity();
    return m;
}

inline HLMatrix RandomPoints(int32_t k, int32_t n, int32_t seed, HLColorType type = 0)
{
    HLRandom random(seed);
    HLMatrix m(k, n, type);
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r < k; ++r)
            m.GetRef(r, c) = random.Uniform();
    return m;
}
