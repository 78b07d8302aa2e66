#include "HLMath/HLSVDecomposition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HLCore/HLRandom.h"

namespace {

HLMatrix Rows(int32_t height, int32_t width, std::initializer_list<double> values)
{
    HLMatrix m(height, width);
    int32_t i = 0;
    for (double x : values) {
        m.GetRef(i / width, i % width) = x;
        ++i;
    }
    return m;
}

// Every column has unit length, the columns are orthogonal, and A maps each to (almost) 0.
void ExpectNullSpace(const HLSVDecomposition& d, const HLMatrix& null, double tolerance)
{
    ASSERT_EQ(null.GetHeight(), d.A.GetWidth());
    const HLMatrix gram = Transpose(null) * null;
    for (int32_t i = 0; i < gram.GetHeight(); ++i)
        for (int32_t j = 0; j < gram.GetWidth(); ++j)
            EXPECT_NEAR(gram.Get(i, j), i == j ? 1 : 0, 1e-9);
    const HLMatrix image = d.A * null;
    EXPECT_LE(image.MaxAbs(), tolerance);
}

}  // namespace

TEST(HLSVDecomposition, RankAndNullSpaceOfADiagonal)
{
    HLSVDecomposition d;
    d.Set(Rows(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(d.Rank(1e-6), 2);
    const HLMatrix null = d.NullSpace(1e-6);
    ASSERT_EQ(null.GetHeight(), 3);
    ASSERT_EQ(null.GetWidth(), 1);
    EXPECT_NEAR(null.Get(0, 0), 0, 1e-12);
    EXPECT_NEAR(null.Get(1, 0), 0, 1e-12);
    EXPECT_NEAR(std::fabs(null.Get(2, 0)), 1, 1e-12);
    // A tolerance above every singular value leaves the whole space.
    EXPECT_EQ(d.Rank(2), 0);
    EXPECT_EQ(d.NullSpace(2).GetWidth(), 3);
    EXPECT_EQ(d.NullSpace(1e-6).GetWidth() + d.Rank(1e-6), 3);
}

TEST(HLSVDecomposition, FullRankHasNoNullSpace)
{
    HLSVDecomposition d;
    d.Set(Rows(2, 2, {2, 1, 1, 3}));
    EXPECT_EQ(d.Rank(1e-9), 2);
    const HLMatrix null = d.NullSpace(1e-9);
    EXPECT_EQ(null.GetHeight(), 2);
    EXPECT_EQ(null.GetWidth(), 0);
}

TEST(HLSVDecomposition, WideAndRankDeficientMatrices)
{
    // Two rows in three unknowns: the third direction is missing from W altogether.
    HLSVDecomposition wide;
    wide.Set(Rows(2, 3, {1, 2, 3, 0, 1, 1}));
    EXPECT_EQ(wide.Rank(1e-9), 2);
    const HLMatrix null = wide.NullSpace(1e-9);
    ASSERT_EQ(null.GetWidth(), 1);
    ExpectNullSpace(wide, null, 1e-9);

    // A 5 x 4 matrix of rank 2 built from random factors.
    HLRandom random(2024);
    HLMatrix left(5, 2), right(2, 4);
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 2; ++j)
            left.GetRef(i, j) = random.UniformRange(-1, 1);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 4; ++j)
            right.GetRef(i, j) = random.UniformRange(-1, 1);
    HLSVDecomposition tall;
    tall.Set(left * right);
    EXPECT_EQ(tall.Rank(1e-9), 2);
    const HLMatrix tallNull = tall.NullSpace(1e-9);
    EXPECT_EQ(tallNull.GetWidth(), 2);
    ExpectNullSpace(tall, tallNull, 1e-9);
}
